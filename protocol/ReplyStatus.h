// The head of every reply (integer code, string message) and the log text of
// a message kind.
#pragma once

#include "protocol/Arch.h"

#include <initializer_list>
#include <string>

namespace zel::protocol {

// Reads the reply head at the archive's position. Returns the code when its
// low byte is one of Accepted; otherwise raises EFBException(code, message),
// the message replaced by the client's own text for codes 12, 13, 15, 22
// and 28. A short head raises "Invalid stream size.".
int ReadReplyStatus(TArch &Arch, std::initializer_list<int> Accepted);
// ReadReplyStatus accepting only 0.
void CheckReplyStatus(TArch &Arch);
// Writes a reply head (service side).
void WriteReplyStatus(TArch &Arch, int Code, const std::string &Message);

// "Tag(%s) / StreamSize(%d) / Id(%d)": the kind's name, the archive's size
// in bytes and the request id.
std::string FormatStreamTag(const TArch &Arch, int Kind, int RequestId);

} // namespace zel::protocol
