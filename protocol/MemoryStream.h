// A growable byte stream in memory with a cursor: the stream that archives,
// parameters, datasets and the transport hand each other.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>

namespace zel::protocol {

// Bytes [0, Size()) with a position in [0, Size()] (a seek past the end is
// allowed; the next write fills the gap with zeros). One owner at a time;
// not thread-safe.
class TMemoryStream {
public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string_view Bytes) {
    Write(Bytes.data(), Bytes.size());
    FPosition = 0;
  }
  ~TMemoryStream() { std::free(FData); }
  TMemoryStream(const TMemoryStream &Other) : TMemoryStream(Other.View()) {
    FPosition = Other.FPosition;
  }
  TMemoryStream &operator=(const TMemoryStream &Other) {
    if (this != &Other) {
      Clear();
      Write(Other.View());
      FPosition = Other.FPosition;
    }
    return *this;
  }
  TMemoryStream(TMemoryStream &&Other) noexcept
      : FData(std::exchange(Other.FData, nullptr)), FCapacity(std::exchange(Other.FCapacity, 0)),
        FSize(std::exchange(Other.FSize, 0)), FPosition(std::exchange(Other.FPosition, 0)) {}
  TMemoryStream &operator=(TMemoryStream &&Other) noexcept {
    std::swap(FData, Other.FData);
    std::swap(FCapacity, Other.FCapacity);
    std::swap(FSize, Other.FSize);
    std::swap(FPosition, Other.FPosition);
    return *this;
  }

  int64_t Size() const { return FSize; }
  int64_t Position() const { return FPosition; }
  void SetPosition(int64_t Pos) { FPosition = Pos < 0 ? 0 : Pos; }
  // Bytes left from the position to the end (0 when past the end).
  int64_t Remaining() const { return FPosition < FSize ? FSize - FPosition : 0; }

  // Copies up to Count bytes to Dest and advances; returns the bytes copied.
  int64_t Read(void *Dest, int64_t Count) {
    const int64_t N = Count < Remaining() ? (Count < 0 ? 0 : Count) : Remaining();
    if (N > 0)
      std::memcpy(Dest, FData + FPosition, static_cast<size_t>(N));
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
      std::memset(FData + FSize, 0, static_cast<size_t>(FPosition - FSize));
    std::memcpy(FData + FPosition, Src, static_cast<size_t>(Count));
    FPosition = End;
    if (End > FSize)
      FSize = End;
  }
  void Write(std::string_view Bytes) { Write(Bytes.data(), static_cast<int64_t>(Bytes.size())); }
  // As Write of Count bytes that the caller fills at once through the
  // pointer returned (valid until the next change of the stream): for
  // writers that put several small values in one step.
  char *Claim(int64_t Count) {
    if (Count <= 0)
      return FData + FPosition;
    const int64_t End = FPosition + Count;
    Reserve(End);
    if (FPosition > FSize)
      std::memset(FData + FSize, 0, static_cast<size_t>(FPosition - FSize));
    char *At = FData + FPosition;
    FPosition = End;
    if (End > FSize)
      FSize = End;
    return At;
  }

  // Cuts or zero-extends the stream; the position is kept within it.
  void SetSize(int64_t NewSize) {
    if (NewSize < 0)
      NewSize = 0;
    Reserve(NewSize);
    if (NewSize > FSize)
      std::memset(FData + FSize, 0, static_cast<size_t>(NewSize - FSize));
    FSize = NewSize;
    if (FPosition > FSize)
      FPosition = FSize;
  }
  void Clear() {
    FSize = 0;
    FPosition = 0;
  }
  // Makes room for Capacity bytes without changing Size().
  // Growth doubles and never zero-fills: only [0, Size()) is ever read.
  void Reserve(int64_t Capacity) {
    if (Capacity > FCapacity) {
      const int64_t Grown =
          FCapacity * 2 > Capacity ? FCapacity * 2 : (Capacity < 64 ? 64 : Capacity);
      char *Data = static_cast<char *>(std::realloc(FData, static_cast<size_t>(Grown)));
      if (!Data)
        throw std::bad_alloc();
      FData = Data;
      FCapacity = Grown;
    }
  }

  // The bytes [0, Size()); valid until the next write.
  const char *Data() const { return FData; }
  char *Data() { return FData; }
  std::string_view View() const {
    return FData ? std::string_view(FData, static_cast<size_t>(FSize)) : std::string_view();
  }
  std::string Bytes() const { return std::string(View()); }

private:
  char *FData = nullptr; // FCapacity bytes; only [0, FSize) is content
  int64_t FCapacity = 0;
  int64_t FSize = 0;
  int64_t FPosition = 0;
};

} // namespace zel::protocol
