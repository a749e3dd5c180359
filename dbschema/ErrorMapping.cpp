#include "dbschema/ErrorMapping.h"

#include <cctype>
#include <vector>

#include "dbschema/SqlText.h"
#include "platform/Text.h"

namespace zel::db {

namespace {

// The engine's status text as lines: the text after its first "." without
// its last character, trimmed; the second line when there are several.
std::string MessageFromStatusText(const std::string &Text) {
  const size_t Dot = Text.find('.');
  if (Dot == std::string::npos || Text.size() < Dot + 2)
    return Text;
  const std::string Rest = Text.substr(Dot + 1, Text.size() - Dot - 2);
  const std::string Trimmed = platform::Trim(Rest);
  std::vector<std::string> Lines;
  size_t Start = 0;
  for (size_t I = 0; I <= Trimmed.size(); ++I) {
    if (I == Trimmed.size() || Trimmed[I] == '\r' || Trimmed[I] == '\n') {
      Lines.push_back(Trimmed.substr(Start, I - Start));
      if (I + 1 < Trimmed.size() && Trimmed[I] == '\r' && Trimmed[I + 1] == '\n')
        ++I;
      Start = I + 1;
    }
  }
  return Lines.size() > 1 ? Lines[1] : Rest;
}

} // namespace

std::optional<protocol::EFBException> MapEngineError(const EFBEngineError &E) {
  if (E.ErrorCode() == fbUserException) {
    std::string Text = E.UserExceptionText();
    if (Text.empty()) {
      Text = MessageFromStatusText(E.what());
    } else {
      // as the status lines word it: a capital first letter, a final "."
      Text[0] = platform::UpperAscii(Text[0]);
      if (Text.back() != '.')
        Text += '.';
    }
    return protocol::EFBException(protocol::fbeDBUserException, Text);
  }
  if (E.HasCode(fbLockConflict) || E.HasCode(fbDeadlock) || E.HasCode(fbUpdateConflict))
    return protocol::EFBException(protocol::fbeDBUserException, kLockConflictText);
  return std::nullopt;
}

} // namespace zel::db
