// A growable byte stream in memory with a cursor: the stream that archives,
// parameters, datasets and the transport hand each other.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace zel::protocol {

// Bytes [0, Size()) with a position in [0, Size()] (a seek past the end is
// allowed; the next write fills the gap with zeros). One owner at a time;
// not thread-safe.
class TMemoryStream {
public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string_view Bytes) { Write(Bytes.data(), Bytes.size()); FPosition = 0; }

  int64_t Size() const { return FSize; }
  int64_t Position() const { return FPosition; }
  void SetPosition(int64_t Pos) { FPosition = Pos < 0 ? 0 : Pos; }
  // Bytes left from the position to the end (0 when past the end).
  int64_t Remaining() const { return FPosition < FSize ? FSize - FPosition : 0; }

  // Copies up to Count bytes to Dest and advances; returns the bytes copied.
  int64_t Read(void *Dest, int64_t Count) {
    const int64_t N = Count < Remaining() ? (Count < 0 ? 0 : Count) : Remaining();
    if (N > 0)
      std::memcpy(Dest, FData.data() + FPosition, static_cast<size_t>(N));
    FPosition += N;
    return N;
  }
  // Writes Count bytes at the position, growing the stream, and advances.
  void Write(const void *Src, int64_t Count) {
    if (Count <= 0)
      return;
    const int64_t End = FPosition + Count;
    Reserve(End);
    if (FPosition > FSize)
      std::memset(FData.data() + FSize, 0, static_cast<size_t>(FPosition - FSize));
    std::memcpy(FData.data() + FPosition, Src, static_cast<size_t>(Count));
    FPosition = End;
    if (End > FSize)
      FSize = End;
  }
  void Write(std::string_view Bytes) { Write(Bytes.data(), static_cast<int64_t>(Bytes.size())); }

  // Cuts or zero-extends the stream; the position is kept within it.
  void SetSize(int64_t NewSize) {
    if (NewSize < 0)
      NewSize = 0;
    Reserve(NewSize);
    if (NewSize > FSize)
      std::memset(FData.data() + FSize, 0, static_cast<size_t>(NewSize - FSize));
    FSize = NewSize;
    if (FPosition > FSize)
      FPosition = FSize;
  }
  void Clear() { FSize = 0; FPosition = 0; }
  // Makes room for Capacity bytes without changing Size().
  void Reserve(int64_t Capacity) {
    if (Capacity > static_cast<int64_t>(FData.size())) {
      size_t Grown = FData.size() * 2;
      FData.resize(Grown > static_cast<size_t>(Capacity) ? Grown : static_cast<size_t>(Capacity));
    }
  }

  // The bytes [0, Size()); valid until the next write.
  const char *Data() const { return FData.data(); }
  char *Data() { return FData.data(); }
  std::string_view View() const { return {FData.data(), static_cast<size_t>(FSize)}; }
  std::string Bytes() const { return std::string(View()); }

private:
  std::string FData; // capacity; only [0, FSize) is content
  int64_t FSize = 0;
  int64_t FPosition = 0;
};

} // namespace zel::protocol
