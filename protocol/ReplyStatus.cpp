#include "protocol/ReplyStatus.h"

namespace zel::protocol {

namespace {

// The client shows its own wording for these codes, whatever the server wrote.
const char *OwnText(int Code) {
  switch (Code) {
  case fbeDBUpdated: return "Database is now updated.";
  case fbeDBCorapted: return "Database is Corrupted.";
  case fbeDatabaseBlocked: return "Database is blocked.";
  case fbeDBNeedUpdate: return "Need update database";
  case fbeSQLResultError: return "Database is not opened.";
  default: return nullptr;
  }
}

} // namespace

int ReadReplyStatus(TArch &Arch, std::initializer_list<int> Accepted) {
  const int32_t Code = Arch.ReadInteger();
  std::string Message = Arch.ReadString();
  for (int A : Accepted)
    if (A == (Code & 0xFF))
      return Code;
  if (const char *Text = OwnText(Code & 0xFF))
    Message = Text;
  throw EFBException(Code, Message);
}

void CheckReplyStatus(TArch &Arch) { ReadReplyStatus(Arch, {fbeOK}); }

void WriteReplyStatus(TArch &Arch, int Code, const std::string &Message) {
  Arch.WriteInteger(Code);
  Arch.WriteString(Message);
}

std::string FormatStreamTag(const TArch &Arch, int Kind, int RequestId) {
  return "Tag(" + FBDataTypeName(Kind) + ") / StreamSize(" +
         std::to_string(Arch.GetStream().Size()) + ") / Id(" + std::to_string(RequestId) + ")";
}

} // namespace zel::protocol
