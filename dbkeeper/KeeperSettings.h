// The values of the main window's General and SMTP pages as one value,
// without widgets: loaded from the service, the pages' enabling rules,
// their checks before an apply, and the bodies the apply sends. The window
// mirrors its fields into one of these; TDbKeeperMain sends what it makes.
#pragma once

#include "protocol/CommandBodies.h"
#include "protocol/SmtpProperties.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zel::dbkeeper {

inline constexpr const char *FillFieldText = "You want to fill '%s'";
inline constexpr int32_t MillisecondsPerMinute = 60000;

enum TSettingsPage { spGeneral = 0, spDatabases = 1, spSmtp = 2 };

enum TSettingsField {
  sfDefHost,
  sfDefUsername,
  sfDefPassword,
  sfDefDBPath,
  sfDefLanguage,
  sfSmtpEnabled,
  sfSmtpHost,
  sfSmtpPort,
  sfSmtpType,
  sfSmtpUser,
  sfSmtpPassword,
  sfSmtpSenderEMail,
  sfSmtpSenderName,
  sfSmtpTest,
  sfSmtpDispatchPeriod,
};

// The field that stops an apply: where it is, and the caption the error
// box names.
struct TSettingsProblem {
  TSettingsPage Page;
  TSettingsField Field;
  std::string Caption;
  // FillFieldText with the caption.
  std::string Text() const;
  bool operator==(const TSettingsProblem &) const = default;
};

// A value type.
struct TKeeperSettings {
  // General. The service never hands out the defaults' user and password:
  // both open empty, and empty is sent as "unchanged".
  std::string DefHost, DefUsername, DefPassword, DefDBPath, DefLanguage;

  bool SmtpEnabled = false;
  std::string SmtpHost;
  int32_t SmtpPort = 25;
  int32_t SmtpType = protocol::satNone; // the authentication list's index
  std::string SmtpUser, SmtpPassword, SmtpSenderEMail, SmtpSenderName;
  int32_t DispatchMinutes = 1;
  // The period the service gave; kept exactly while the minutes stay as
  // they were shown, so a period that is no whole number of minutes
  // survives an apply that did not touch it.
  int32_t LoadedDispatchPeriod = MillisecondsPerMinute;

  // The General fields from the registry defaults; the SMTP fields from
  // the mail settings as "getsmtpprop" gave them.
  static TKeeperSettings Load(const std::string &DefaultHost, const std::string &DefaultPath,
                              const std::string &DefaultLanguage, uint8_t SmtpActive,
                              int32_t SmtpDispatchPeriod, const protocol::TSmtpProperties &Smtp);
  // The minutes shown for a period: rounded up, at least 1.
  static int32_t MinutesOf(int32_t Period);

  // Enabling rules of the SMTP page: host, port, authentication, senders,
  // Test and the minutes while sending is on; user and password while the
  // authentication (itself enabled) is a login; the port not for
  // "Login (TLS)", whose port is fixed.
  bool Enabled(TSettingsField Field) const;
  // Choosing an authentication; "Login (TLS)" sets the port to 465.
  void SetSmtpType(int32_t Index);

  // The period to store: LoadedDispatchPeriod while the minutes are
  // unchanged, else minutes x 60000.
  int32_t DispatchPeriod() const;
  // The properties to store: Base (what the service has, for what the
  // pages do not show) with the page's fields.
  protocol::TSmtpProperties SmtpProperties(const protocol::TSmtpProperties &Base) const;
  // "setsmtpprop": byte active, int32 period, then the seven properties.
  protocol::TMemoryStream SmtpBody(const protocol::TSmtpProperties &Base) const;
  // "setdefparam" from the General fields.
  protocol::TSetDefParamRequest DefaultParams() const;

  bool operator==(const TKeeperSettings &) const = default;
};

// The checks before an apply, in order, stopping at the first empty field:
// General host and database path; then, with sending on, SMTP host, sender
// name, sender e-mail, and user and password while they are enabled.
std::optional<TSettingsProblem> ValidateSettings(const TKeeperSettings &S);

} // namespace zel::dbkeeper
