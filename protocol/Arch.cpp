#include "protocol/Arch.h"

namespace zel::protocol {

void RaiseInvalidStreamSize() { throw Exception("Invalid stream size."); }

std::string ReadLenString(TMemoryStream &Stream) {
  const int32_t N = ReadCheckedLength(Stream);
  if (N == 0)
    return {};
  // The length is checked against the bytes present before anything is
  // allocated, so a lying length never reserves its claimed size.
  std::string Value(Stream.Data() + Stream.Position(), static_cast<size_t>(N));
  Stream.SetPosition(Stream.Position() + N);
  return Value;
}

void TArch::ReadStream(TMemoryStream &Dest) {
  const int32_t N = ReadCheckedLength(*FStream);
  Dest.Write(FStream->Data() + FStream->Position(), N);
  FStream->SetPosition(FStream->Position() + N);
}

} // namespace zel::protocol
