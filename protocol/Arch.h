// TArch: the one binary serialisation primitive of the bridge. Fixed-width
// little-endian values and length-prefixed byte strings, no tags: the order
// of calls is the format.
#pragma once

#include "protocol/MemoryStream.h"
#include "protocol/ProtocolTypes.h"

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace zel::protocol {

static_assert(std::endian::native == std::endian::little,
              "the archive writes host order; a big-endian host needs byte swaps here");

// The codec's only failure, "Invalid stream size." (a general Exception).
[[noreturn]] void RaiseInvalidStreamSize();

// String encoding on a plain stream: signed 32-bit length N, then N bytes.
// ReadLenString: a negative N gives ""; fewer than 4 or N bytes left raises
// "Invalid stream size." (after the length when it was readable).
std::string ReadLenString(TMemoryStream &Stream);
// Reads the length of a string or block and checks that its bytes are
// there; 0 for a negative length.
inline int32_t ReadCheckedLength(TMemoryStream &Stream) {
  int32_t N;
  if (Stream.Remaining() < 4)
    RaiseInvalidStreamSize();
  Stream.Read(&N, 4);
  if (N > 0 && Stream.Remaining() < N)
    RaiseInvalidStreamSize();
  return N < 0 ? 0 : N;
}
// The same into Value (its buffer reused), for hot readers.
inline void ReadLenString(TMemoryStream &Stream, std::string &Value) {
  const int32_t N = ReadCheckedLength(Stream);
  Value.assign(Stream.Data() + Stream.Position(), static_cast<size_t>(N));
  Stream.SetPosition(Stream.Position() + N);
}
inline void WriteLenString(TMemoryStream &Stream, std::string_view Value) {
  const int32_t N = static_cast<int32_t>(Value.size());
  Stream.Write(&N, 4);
  Stream.Write(Value.data(), N);
}

// A cursor over one stream, owned (Create) or borrowed (from a caller's
// stream, used at its current position and never freed). Every read checks
// what remains first and raises "Invalid stream size." leaving the position
// where the read began (for strings and blocks: after a readable length).
// Writes only grow the stream. Not thread-safe: one owner.
class TArch {
public:
  TArch() : FOwned(std::make_unique<TMemoryStream>()), FStream(FOwned.get()) {}
  explicit TArch(TMemoryStream &Stream) : FStream(&Stream) {}
  TArch(const TArch &) = delete;
  TArch &operator=(const TArch &) = delete;

  static std::unique_ptr<TArch> Create() { return std::make_unique<TArch>(); }
  static std::unique_ptr<TArch> CreateFromStream(TMemoryStream &Stream) {
    return std::make_unique<TArch>(Stream);
  }

  // The stream in use: the owned one, else the caller's.
  TMemoryStream &GetStream() const { return *FStream; }
  // Whether the archive owns its stream.
  bool OwnsStream() const { return FOwned != nullptr; }

  void WriteInteger(int32_t Value) { FStream->Write(&Value, 4); }
  void WriteByte(uint8_t Value) { FStream->Write(&Value, 1); }
  void WriteDouble(double Value) { FStream->Write(&Value, 8); }
  void WriteString(std::string_view Value) { WriteLenString(*FStream, Value); }
  // Block: the source's whole size, then its bytes (the source's position
  // is not used nor changed).
  void WriteStream(const TMemoryStream &Source) { WriteBlock(Source.View()); }
  void WriteBlock(std::string_view Bytes) { WriteString(Bytes); }

  int32_t ReadInteger() { return ReadFixed<int32_t>(); }
  uint8_t ReadByte() { return ReadFixed<uint8_t>(); }
  double ReadDouble() { return ReadFixed<double>(); }
  std::string ReadString() { return ReadLenString(*FStream); }
  void ReadString(std::string &Value) { ReadLenString(*FStream, Value); }
  // Reads a block and writes its bytes at Dest's position.
  void ReadStream(TMemoryStream &Dest);
  // Reads a block into a string (same rules as ReadString).
  std::string ReadBlock() { return ReadLenString(*FStream); }
  void ReadBlock(std::string &Value) { ReadLenString(*FStream, Value); }

private:
  template <typename T> T ReadFixed() {
    T Value;
    if (FStream->Remaining() < static_cast<int64_t>(sizeof(T)))
      RaiseInvalidStreamSize();
    FStream->Read(&Value, sizeof(T));
    return Value;
  }

  std::unique_ptr<TMemoryStream> FOwned;
  TMemoryStream *FStream;
};

} // namespace zel::protocol
