#include "dbschema/FbEngine.h"

#include "platform/DateTime.h"
#include "platform/Text.h"

#include <ibase.h>

#include <cmath>

namespace zel::db {

EFBEngineError::EFBEngineError(std::vector<intptr_t> Codes, std::vector<std::string> Strings,
                               int SqlCode, int Errno, std::vector<std::string> Lines,
                               std::string UserText)
    : protocol::Exception([&] {
        std::string Text;
        for (const std::string &L : Lines) {
          std::string Line = L;
          if (!Line.empty())
            Line[0] = platform::UpperAscii(Line[0]);
          if (Line.empty() || Line.back() != '.')
            Line += '.';
          if (!Text.empty())
            Text += "\r\n";
          Text += Line;
        }
        return Text;
      }()),
      FCodes(std::move(Codes)), FStrings(std::move(Strings)), FSqlCode(SqlCode), FErrno(Errno),
      FLines(std::move(Lines)), FUserText(std::move(UserText)) {}

bool EFBEngineError::HasCode(intptr_t Code) const {
  for (intptr_t C : FCodes)
    if (C == Code)
      return true;
  return false;
}

namespace fb {

Firebird::IMaster *Master() {
  static Firebird::IMaster *M = Firebird::fb_get_master_interface();
  return M;
}

Firebird::IProvider *Provider() {
  // One dispatcher for the process; the engine keeps it until exit.
  static Firebird::IProvider *P = Master()->getDispatcher();
  return P;
}

Firebird::IUtil *Util() { return Master()->getUtilInterface(); }

TStatus::TStatus() : FStatus(Master()->getStatus()), FWrapper(FStatus) {}

TStatus::~TStatus() { FStatus->dispose(); }

EFBEngineError ToEngineError(const Firebird::FbException &E) {
  const ISC_STATUS *V = E.getStatus()->getErrors();
  std::vector<intptr_t> Codes;
  std::vector<std::string> Strings;
  int Errno = 0;
  std::string UserText;
  int UserStrings = -1; // string arguments seen since isc_except
  for (const ISC_STATUS *P = V; P && *P != isc_arg_end;) {
    const ISC_STATUS Tag = *P++;
    switch (Tag) {
    case isc_arg_gds:
      Codes.push_back(*P);
      if (*P == isc_except)
        UserStrings = 0;
      ++P;
      break;
    case isc_arg_number:
    case isc_arg_warning:
    case isc_arg_vms:
    case isc_arg_win32: ++P; break;
    case isc_arg_unix: Errno = static_cast<int>(*P++); break;
    case isc_arg_string:
    case isc_arg_interpreted:
    case isc_arg_sql_state: {
      const char *S = reinterpret_cast<const char *>(*P++);
      Strings.emplace_back(S ? S : "");
      // isc_except, number, isc_random name, isc_random message: the second
      // string after the exception code is the raised text
      if (Tag == isc_arg_string && UserStrings >= 0 && ++UserStrings == 2)
        UserText = Strings.back();
      break;
    }
    case isc_arg_cstring: {
      const auto Len = static_cast<size_t>(*P++);
      const char *S = reinterpret_cast<const char *>(*P++);
      Strings.emplace_back(S ? std::string(S, Len) : std::string());
      break;
    }
    default: ++P; break;
    }
  }
  std::vector<std::string> Lines;
  char Buf[1024];
  const ISC_STATUS *PV = V;
  while (fb_interpret(Buf, sizeof Buf, &PV) > 0)
    Lines.emplace_back(Buf);
  if (Codes.empty() || Codes.front() != isc_except)
    UserText.clear();
  return EFBEngineError(std::move(Codes), std::move(Strings), static_cast<int>(isc_sqlcode(V)),
                        Errno, std::move(Lines), std::move(UserText));
}

std::string ConnectionString(const std::string &Host, const std::string &Path) {
  return Host.empty() ? Path : Host + ":" + Path;
}

void EncodeDateTime(double Value, ISC_DATE &Date, ISC_TIME &Time) {
  // negative values count days back, the fraction is still the time of day
  platform::TDay Day = 0;
  int64_t Units = 0;
  platform::SplitDateTime(Value, platform::FirebirdTimeUnitsPerDay, Day, Units);
  Date = static_cast<ISC_DATE>(Day + platform::FirebirdDayOfDayZero);
  Time = static_cast<ISC_TIME>(Units);
}

double DecodeDateTime(ISC_DATE Date, ISC_TIME Time) {
  return platform::ComposeDateTime(static_cast<int64_t>(Date) - platform::FirebirdDayOfDayZero,
                                   static_cast<double>(Time) /
                                       static_cast<double>(platform::FirebirdTimeUnitsPerDay));
}

} // namespace fb
} // namespace zel::db
