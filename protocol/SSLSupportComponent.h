// TFBSSLSupportComponent: what the client and server components share about
// TLS: where the key and certificate files are, the key password, the
// legacy TLS setting and the bridge protocol version.
#pragma once

#include "protocol/TLS.h"

#include <functional>
#include <memory>
#include <string>

namespace zel::protocol {

// File names the programs use in their key folders.
inline constexpr const char *ClientKeyFileName = "cca.key";
inline constexpr const char *ClientCertFileName = "cca.crt";
inline constexpr const char *ServerKeyFileName = "ca.key";
inline constexpr const char *ServerCertFileName = "ca.crt";
// Default of the key password setting.
inline constexpr const char *DefaultSSLKeyPassword = "7305";
// The bridge protocol version of this system's programs.
inline constexpr int BridgeProtocolVersion = 35;

// Settings holder; one owner (the component's thread), read by it when it
// builds a connection.
class TFBSSLSupportComponent {
public:
  virtual ~TFBSSLSupportComponent() = default;

  std::string SSLKeyPath; // folder of the key and certificate files
  std::string KeyFile;    // plain names or paths with a folder
  std::string CertFile;
  std::string RootCertFile; // client: CA file for the service's certificate
  // The key password setting; OnGetSSLPassword may replace it per call.
  std::string SSLKeyPassword = DefaultSSLKeyPassword;
  std::function<void(std::string &Password)> OnGetSSLPassword;
  // Allows TLS 1.0 and 1.1 for legacy peers; off: TLS 1.2 or newer only.
  bool AllowLegacyTLS = false;
  // The bridge protocol version; the owning program sets it.
  int Version = 0;

  // The file as given when its name holds a folder; otherwise SSLKeyPath
  // with a trailing "/" and the name; empty when the name is empty.
  std::string GetKeyFilePath() const { return ResolvePath(KeyFile); }
  std::string GetCertFilePath() const { return ResolvePath(CertFile); }
  std::string GetRootCertFilePath() const { return ResolvePath(RootCertFile); }
  // SSLKeyPassword as OnGetSSLPassword leaves it.
  std::string GetSSLPassword() const;

  // Options for a context from these settings.
  TFBTLSOptions TLSOptions() const;
  // A client context: the resolved files (loaded when present), the
  // password, TLS 1.2+ unless legacy is allowed, and the CA file when set.
  // Throws EFBTLSError as TFBTLSContext::CreateClient.
  std::shared_ptr<TFBTLSContext> CreateClientSSLHandler() const;
  // A service context; creates the key and a self-signed certificate for
  // CommonName first when they do not exist. Throws EFBTLSError.
  std::shared_ptr<TFBTLSContext> CreateServerSSLHandler(const std::string &CommonName) const;

private:
  std::string ResolvePath(const std::string &Name) const;
};

} // namespace zel::protocol
