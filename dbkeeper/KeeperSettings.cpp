#include "dbkeeper/KeeperSettings.h"

#include "protocol/Arch.h"

#include <string_view>

namespace zel::dbkeeper {

using namespace protocol;

namespace {
constexpr int32_t ImplicitTlsPort = 465;
}

std::string TSettingsProblem::Text() const {
  const std::string_view Format = FillFieldText;
  const size_t At = Format.find("%s");
  return std::string(Format.substr(0, At)) + Caption + std::string(Format.substr(At + 2));
}

TKeeperSettings TKeeperSettings::Load(const std::string &DefaultHost,
                                      const std::string &DefaultPath,
                                      const std::string &DefaultLanguage, uint8_t SmtpActive,
                                      int32_t SmtpDispatchPeriod, const TSmtpProperties &Smtp) {
  TKeeperSettings S;
  S.DefHost = DefaultHost;
  S.DefDBPath = DefaultPath;
  S.DefLanguage = DefaultLanguage;
  S.SmtpEnabled = SmtpActive != 0;
  S.SmtpHost = Smtp.Host;
  S.SmtpPort = Smtp.Port;
  S.SmtpType = Smtp.AuthenticationType;
  S.SmtpUser = Smtp.Username;
  S.SmtpPassword = Smtp.Password;
  S.SmtpSenderEMail = Smtp.SenderEMail;
  S.SmtpSenderName = Smtp.SenderName;
  S.LoadedDispatchPeriod = SmtpDispatchPeriod;
  S.DispatchMinutes = MinutesOf(SmtpDispatchPeriod);
  return S;
}

int32_t TKeeperSettings::MinutesOf(int32_t Period) {
  if (Period <= MillisecondsPerMinute)
    return 1;
  return Period / MillisecondsPerMinute + (Period % MillisecondsPerMinute != 0 ? 1 : 0);
}

bool TKeeperSettings::Enabled(TSettingsField Field) const {
  switch (Field) {
  case sfSmtpHost:
  case sfSmtpType:
  case sfSmtpSenderEMail:
  case sfSmtpSenderName:
  case sfSmtpTest:
  case sfSmtpDispatchPeriod: return SmtpEnabled;
  case sfSmtpPort: return SmtpEnabled && SmtpType != satLoginTLS;
  case sfSmtpUser:
  case sfSmtpPassword: return SmtpEnabled && (SmtpType == satLogin || SmtpType == satLoginTLS);
  default: return true;
  }
}

void TKeeperSettings::SetSmtpType(int32_t Index) {
  SmtpType = Index;
  if (Index == satLoginTLS)
    SmtpPort = ImplicitTlsPort;
}

int32_t TKeeperSettings::DispatchPeriod() const {
  if (DispatchMinutes == MinutesOf(LoadedDispatchPeriod))
    return LoadedDispatchPeriod;
  return DispatchMinutes * MillisecondsPerMinute;
}

TSmtpProperties TKeeperSettings::SmtpProperties(const TSmtpProperties &Base) const {
  TSmtpProperties P = Base;
  P.Host = SmtpHost;
  P.Port = SmtpPort;
  P.Username = SmtpUser;
  P.Password = SmtpPassword;
  P.SenderName = SmtpSenderName;
  P.SenderEMail = SmtpSenderEMail;
  P.AuthenticationType = SmtpType;
  return P;
}

TMemoryStream TKeeperSettings::SmtpBody(const TSmtpProperties &Base) const {
  TMemoryStream Body;
  TArch A(Body);
  A.WriteByte(SmtpEnabled ? 1 : 0);
  A.WriteInteger(DispatchPeriod());
  SmtpProperties(Base).SaveToArch(A);
  return Body;
}

TSetDefParamRequest TKeeperSettings::DefaultParams() const {
  TSetDefParamRequest R;
  R.Host = DefHost;
  R.Path = DefDBPath;
  R.User = DefUsername;
  R.Password = DefPassword;
  R.Language = DefLanguage;
  return R;
}

std::optional<TSettingsProblem> ValidateSettings(const TKeeperSettings &S) {
  struct TCheck {
    TSettingsPage Page;
    TSettingsField Field;
    const char *Caption;
    const std::string &Value;
  };
  const TCheck General[] = {
      {spGeneral, sfDefHost, "Host", S.DefHost},
      {spGeneral, sfDefDBPath, "Database path", S.DefDBPath},
  };
  for (const TCheck &C : General)
    if (C.Value.empty())
      return TSettingsProblem{C.Page, C.Field, C.Caption};
  if (!S.SmtpEnabled)
    return std::nullopt;
  const TCheck Smtp[] = {
      {spSmtp, sfSmtpHost, "Host", S.SmtpHost},
      {spSmtp, sfSmtpSenderName, "Sender name", S.SmtpSenderName},
      {spSmtp, sfSmtpSenderEMail, "Sender EMail", S.SmtpSenderEMail},
      {spSmtp, sfSmtpUser, "Username", S.SmtpUser},
      {spSmtp, sfSmtpPassword, "Password", S.SmtpPassword},
  };
  for (const TCheck &C : Smtp)
    if (S.Enabled(C.Field) && C.Value.empty())
      return TSettingsProblem{C.Page, C.Field, C.Caption};
  return std::nullopt;
}

} // namespace zel::dbkeeper
