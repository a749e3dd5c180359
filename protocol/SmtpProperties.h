// The service's SMTP settings as they travel in "getsmtpprop" and
// "setsmtpprop" and stand in [SmtpProps] of the settings file.
#pragma once

#include <cstdint>
#include <string>

namespace zel::platform {
class TIniFile;
}

namespace zel::protocol {

class TArch;

// How the mail client logs in to the relay.
enum TSmtpAuthenticationType : int32_t {
  satNone = 0,     // no authentication
  satLogin = 1,    // user name and password
  satLoginTLS = 2, // the same over TLS: implicit on port 465, elsewhere STARTTLS (required)
};

// The SMTP settings. A value type; its owner's lock guards it.
struct TSmtpProperties {
  std::string Host;
  int32_t Port = 25;
  int32_t AuthenticationType = satNone;
  std::string Username;
  std::string Password;
  std::string SenderName;
  std::string SenderEMail;
  // Settings file only (not in the archive): a PEM file of certificates
  // that the relay's certificate is verified against in place of the
  // system's store, for a relay with a self-signed certificate.
  std::string CAFile;

  // The seven archive fields in order: Host, Port, AuthenticationType,
  // Username, Password, SenderName, SenderEMail. LoadFromArch raises the
  // archive's read error when the archive ends early.
  void LoadFromArch(TArch &Arch);
  void SaveToArch(TArch &Arch) const;
  // Keys of Section named as the fields (CAFile too); absent keys give the
  // defaults. SaveToIni writes the seven archive keys only and leaves the
  // rest of the section as it stands; it raises EIniError for a value
  // holding CR or LF.
  void LoadFromIni(const platform::TIniFile &Ini, const std::string &Section);
  void SaveToIni(platform::TIniFile &Ini, const std::string &Section) const;

  bool operator==(const TSmtpProperties &) const = default;
};

} // namespace zel::protocol
