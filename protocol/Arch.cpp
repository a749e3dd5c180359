#include "protocol/Arch.h"

namespace zel::protocol {

void RaiseInvalidStreamSize() { throw Exception("Invalid stream size."); }

namespace {

// Reads the length of a string or block and checks that its bytes are there;
// 0 for a negative length.
int32_t ReadCheckedLength(TMemoryStream &Stream) {
  int32_t N;
  if (Stream.Remaining() < 4)
    RaiseInvalidStreamSize();
  Stream.Read(&N, 4);
  if (N > 0 && Stream.Remaining() < N)
    RaiseInvalidStreamSize();
  return N < 0 ? 0 : N;
}

} // namespace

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

void ReadLenString(TMemoryStream &Stream, std::string &Value) {
  const int32_t N = ReadCheckedLength(Stream);
  Value.assign(Stream.Data() + Stream.Position(), static_cast<size_t>(N));
  Stream.SetPosition(Stream.Position() + N);
}

void TArch::ReadStream(TMemoryStream &Dest) {
  const int32_t N = ReadCheckedLength(*FStream);
  Dest.Write(FStream->Data() + FStream->Position(), N);
  FStream->SetPosition(FStream->Position() + N);
}

} // namespace zel::protocol
