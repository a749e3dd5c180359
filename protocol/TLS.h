// TLS of bridge connections on OpenSSL 3: contexts for the client and the
// service, the TLS connection as a TFBIOHandler, the creation of a key and
// self-signed certificate, and certificate fingerprints with their pinning
// store for the client.
//
// Threads: a TFBTLSIOHandler is read by one thread and written by another
// at once; every call into its SSL object is made under the handler's SSL
// lock, so one thread at a time owns the SSL object, and waits for the
// socket happen outside the lock.
#pragma once

#include "protocol/SocketIOHandler.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

struct ssl_ctx_st;
struct ssl_st;
struct x509_st;

namespace zel::protocol {

// A TLS failure: handshake refused, files unreadable, certificate refused.
// what() says which, with OpenSSL's reason where it gives one.
class EFBTLSError : public EFBSocketError {
public:
  using EFBSocketError::EFBSocketError;
  const char *ClassName() const override { return "EFBTLSError"; }
};

// The suites TLS 1.2 may use on both ends: ECDHE key exchange (forward
// secrecy) with AEAD ciphers. TLS 1.3 keeps its own suites.
inline constexpr const char *TLS12CipherList =
    "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
    "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305:"
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256";

struct TFBTLSOptions {
  std::string KeyFile;  // PEM private key; empty: none
  std::string CertFile; // PEM certificate; empty: none
  // Client: a CA file to verify the service's certificate against; empty
  // leaves verification to fingerprint pinning.
  std::string RootCertFile;
  // Supplies the private key's password.
  std::function<std::string()> GetPassword;
  // Allows TLS 1.0 and 1.1 (legacy peers) with OpenSSL's default suites;
  // otherwise TLS 1.2 is the floor and TLS 1.2 offers TLS12CipherList only.
  bool AllowLegacyTLS = false;
};

// An SSL_CTX with the options applied. Safe from any thread once made.
// Making the first one sets SIGPIPE to be ignored in the process (OpenSSL
// writes to sockets without MSG_NOSIGNAL).
class TFBTLSContext {
public:
  // Client side. Key and certificate are loaded when both files exist (the
  // service does not ask for them). Throws EFBTLSError when a given file
  // cannot be loaded (a wrong key password included).
  static std::shared_ptr<TFBTLSContext> CreateClient(const TFBTLSOptions &Options);
  // Service side; key and certificate are required. Throws EFBTLSError.
  static std::shared_ptr<TFBTLSContext> CreateServer(const TFBTLSOptions &Options);
  ~TFBTLSContext();
  TFBTLSContext(const TFBTLSContext &) = delete;
  TFBTLSContext &operator=(const TFBTLSContext &) = delete;

  ssl_ctx_st *Native() const { return FCtx; }
  bool IsServer() const { return FServer; }

  // Test hook: caps the highest protocol version (an OpenSSL version
  // number such as TLS1_VERSION) to play an old peer.
  void SetMaxProtocolVersion(int Version);

private:
  TFBTLSContext(ssl_ctx_st *Ctx, bool Server, std::function<std::string()> GetPassword);
  ssl_ctx_st *FCtx;
  bool FServer;
  std::function<std::string()> FGetPassword;
  friend int PasswordCallback(char *, int, int, void *);
};

// A TLS connection over a TCP socket. Thread rule as TFBIOHandler.
class TFBTLSIOHandler : public TFBSocketIOHandler {
public:
  // Connects to Host:Port and completes the TLS handshake, both within
  // TimeoutMs. Throws EFBSocketError (TCP) or EFBTLSError (TLS).
  static std::unique_ptr<TFBTLSIOHandler> Connect(const std::string &Host, int Port, int TimeoutMs,
                                                  std::shared_ptr<TFBTLSContext> Context);
  // Takes over an accepted socket and completes the service's side of the
  // handshake within TimeoutMs. Throws EFBTLSError; the socket is closed.
  static std::unique_ptr<TFBTLSIOHandler> Accept(int Fd, const std::string &PeerHost, int PeerPort,
                                                 int TimeoutMs,
                                                 std::shared_ptr<TFBTLSContext> Context);
  ~TFBTLSIOHandler() override;

  // Sends the TLS close notice (best effort) and ends the connection.
  void Close() override;
  // The negotiated protocol ("TLSv1.3", ...).
  std::string ProtocolVersion();
  // SHA-256 fingerprint of the peer's certificate; empty without one.
  std::string PeerFingerprint();

protected:
  int64_t DoRead(char *Dest, int64_t Count, int TimeoutMs) override;
  void DoWrite(const char *Data, int64_t Count) override;

private:
  TFBTLSIOHandler(int Fd, std::string PeerHost, int PeerPort,
                  std::shared_ptr<TFBTLSContext> Context);
  void Handshake(bool Server, int TimeoutMs);

  std::shared_ptr<TFBTLSContext> FContext;
  std::mutex FSSLLock;
  // guarded by FSSLLock
  ssl_st *FSSL = nullptr;
};

// SHA-256 of the certificate's DER bytes as upper-case hex pairs joined by ":".
std::string CertificateFingerprint(x509_st *Cert);
// The fingerprint of the first certificate in a PEM file; throws EFBTLSError.
std::string CertificateFileFingerprint(const std::string &CertFile);

// Creates a private key (RSA 2048, PEM encrypted with Password by
// AES-256-CBC, mode 0600) and a self-signed certificate for CommonName
// valid ten years (PEM, mode 0644) when either file is missing, whose
// subject alternative names are this computer's host name (when it is a
// plain DNS name), 127.0.0.1 and ::1, so that a client may check the name
// as well as the pin; the
// folders are made when needed. Returns true when it created them, false
// when both existed. Throws EFBTLSError when writing fails.
bool EnsureKeyAndCertificate(const std::string &KeyFile, const std::string &CertFile,
                             const std::string &Password, const std::string &CommonName);

// Fingerprints of services' certificates pinned by the client on first use,
// kept in an INI file (mode 0600) under [Fingerprints] by "host:port".
// Not thread-safe: one owner (the client's main thread).
class TFBFingerprintPins {
public:
  explicit TFBFingerprintPins(std::string FileName);
  // Pins Fingerprint for Peer on first use (and saves the file) and returns
  // true then; returns false when it matches the pinned one. Throws
  // EFBTLSError with a message naming the peer and both fingerprints when
  // it differs.
  bool Check(const std::string &Peer, const std::string &Fingerprint);
  // Forgets Peer's pin (the user accepts a new certificate).
  void Forget(const std::string &Peer);
  std::string Pinned(const std::string &Peer) const;

private:
  std::string FFileName;
};

} // namespace zel::protocol
