#include "protocol/SSLSupportComponent.h"

namespace zel::protocol {

std::string TFBSSLSupportComponent::ResolvePath(const std::string &Name) const {
  if (Name.empty())
    return "";
  if (Name.find('/') != std::string::npos)
    return Name;
  if (SSLKeyPath.empty())
    return Name;
  return SSLKeyPath.back() == '/' ? SSLKeyPath + Name : SSLKeyPath + "/" + Name;
}

std::string TFBSSLSupportComponent::GetSSLPassword() const {
  std::string Password = SSLKeyPassword;
  if (OnGetSSLPassword)
    OnGetSSLPassword(Password);
  return Password;
}

TFBTLSOptions TFBSSLSupportComponent::TLSOptions() const {
  TFBTLSOptions O;
  O.KeyFile = GetKeyFilePath();
  O.CertFile = GetCertFilePath();
  O.RootCertFile = GetRootCertFilePath();
  O.AllowLegacyTLS = AllowLegacyTLS;
  // A copy of the settings, so that the context never reaches back into
  // a component that may be gone.
  const TFBSSLSupportComponent Self = *this;
  O.GetPassword = [Self] { return Self.GetSSLPassword(); };
  return O;
}

std::shared_ptr<TFBTLSContext> TFBSSLSupportComponent::CreateClientSSLHandler() const {
  return TFBTLSContext::CreateClient(TLSOptions());
}

std::shared_ptr<TFBTLSContext>
TFBSSLSupportComponent::CreateServerSSLHandler(const std::string &CommonName) const {
  EnsureKeyAndCertificate(GetKeyFilePath(), GetCertFilePath(), GetSSLPassword(), CommonName);
  TFBTLSOptions O = TLSOptions();
  O.RootCertFile.clear();
  return TFBTLSContext::CreateServer(O);
}

} // namespace zel::protocol
