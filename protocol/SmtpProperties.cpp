#include "protocol/SmtpProperties.h"

#include "platform/IniFile.h"
#include "protocol/Arch.h"

namespace zel::protocol {

void TSmtpProperties::LoadFromArch(TArch &Arch) {
  TSmtpProperties P = *this; // nothing changes unless the whole set reads
  P.Host = Arch.ReadString();
  P.Port = Arch.ReadInteger();
  P.AuthenticationType = Arch.ReadInteger();
  P.Username = Arch.ReadString();
  P.Password = Arch.ReadString();
  P.SenderName = Arch.ReadString();
  P.SenderEMail = Arch.ReadString();
  *this = std::move(P);
}

void TSmtpProperties::SaveToArch(TArch &Arch) const {
  Arch.WriteString(Host);
  Arch.WriteInteger(Port);
  Arch.WriteInteger(AuthenticationType);
  Arch.WriteString(Username);
  Arch.WriteString(Password);
  Arch.WriteString(SenderName);
  Arch.WriteString(SenderEMail);
}

void TSmtpProperties::LoadFromIni(const platform::TIniFile &Ini, const std::string &Section) {
  const TSmtpProperties D;
  Host = Ini.ReadString(Section, "Host", D.Host);
  Port = static_cast<int32_t>(Ini.ReadInteger(Section, "Port", D.Port));
  AuthenticationType =
      static_cast<int32_t>(Ini.ReadInteger(Section, "AuthenticationType", D.AuthenticationType));
  Username = Ini.ReadString(Section, "Username", D.Username);
  Password = Ini.ReadString(Section, "Password", D.Password);
  SenderName = Ini.ReadString(Section, "SenderName", D.SenderName);
  SenderEMail = Ini.ReadString(Section, "SenderEMail", D.SenderEMail);
  CAFile = Ini.ReadString(Section, "CAFile", D.CAFile);
}

void TSmtpProperties::SaveToIni(platform::TIniFile &Ini, const std::string &Section) const {
  Ini.WriteString(Section, "Host", Host);
  Ini.WriteInteger(Section, "Port", Port);
  Ini.WriteInteger(Section, "AuthenticationType", AuthenticationType);
  Ini.WriteString(Section, "Username", Username);
  Ini.WriteString(Section, "Password", Password);
  Ini.WriteString(Section, "SenderName", SenderName);
  Ini.WriteString(Section, "SenderEMail", SenderEMail);
}

} // namespace zel::protocol
