// Internal to TMemData: the storage of one column. Fixed values lie side by
// side in one byte string; strings and blobs lie in one heap string with an
// offset and length per record (a longer new value goes to the end of the
// heap; the heap is compacted when more than half of it is garbage).
#pragma once

#include "protocol/MemData.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace zel::protocol {

// memcpy of the usual value sizes with a constant count, so that the
// compiler moves them inline instead of calling the library.
inline void CopyValue(char *Dest, const char *Src, size_t N) {
  switch (N) {
  case 2: std::memcpy(Dest, Src, 2); break;
  case 4: std::memcpy(Dest, Src, 4); break;
  case 8: std::memcpy(Dest, Src, 8); break;
  case 0: break; // Src may then be a null pointer, which memcpy must not get
  default: std::memcpy(Dest, Src, N); break;
  }
}

// A growable byte buffer that, unlike std::string, grows without filling
// and appends small values inline.
class TByteBuffer {
public:
  TByteBuffer() = default;
  TByteBuffer(const TByteBuffer &) = delete;
  TByteBuffer &operator=(const TByteBuffer &) = delete;
  TByteBuffer(TByteBuffer &&O) noexcept
      : FData(std::exchange(O.FData, nullptr)), FSize(std::exchange(O.FSize, 0)),
        FCap(std::exchange(O.FCap, 0)) {}
  ~TByteBuffer() { std::free(FData); }

  char *data() { return FData; }
  const char *data() const { return FData; }
  size_t size() const { return FSize; }
  void reserve(size_t N) {
    if (N <= FCap)
      return;
    char *P = static_cast<char *>(std::realloc(FData, N));
    if (!P)
      throw std::bad_alloc();
    FData = P;
    FCap = N;
  }
  // Grows by N bytes, left unset; returns where they begin.
  char *grow(size_t N) {
    if (FSize + N > FCap)
      reserve(std::max(FCap * 2, FSize + N + 64));
    char *At = FData + FSize;
    FSize += N;
    return At;
  }
  void resize(size_t N) {
    if (N > FSize)
      std::memset(grow(N - FSize), 0, N - FSize);
    FSize = N;
  }
  void insert(size_t At, size_t N) { // N zero bytes at At
    grow(N);
    std::memmove(FData + At + N, FData + At, FSize - N - At);
    std::memset(FData + At, 0, N);
  }
  void append(const char *Src, size_t N) {
    if (N)
      std::memcpy(grow(N), Src, N);
  }
  void clear() { FSize = 0; }
  void swap(TByteBuffer &O) noexcept {
    std::swap(FData, O.FData);
    std::swap(FSize, O.FSize);
    std::swap(FCap, O.FCap);
  }
  void erase(size_t At, size_t N) {
    std::memmove(FData + At, FData + At + N, FSize - At - N);
    FSize -= N;
  }

private:
  char *FData = nullptr;
  size_t FSize = 0;
  size_t FCap = 0;
};

struct TMemData::TColumn {
  TValueClass Class = TValueClass::Fixed;
  int DataSize = 0;
  std::vector<uint8_t> Present;
  TByteBuffer Fixed;
  // strings and blobs
  TByteBuffer Heap;
  std::vector<uint64_t> Offset;
  std::vector<uint32_t> Length;
  size_t Garbage = 0;

  bool IsFixed() const { return Class == TValueClass::Fixed; }

  std::string_view FixedAt(int Row) const {
    return {Fixed.data() + static_cast<size_t>(Row) * DataSize, static_cast<size_t>(DataSize)};
  }
  // Valid until the column changes.
  std::string_view VarAt(int Row) const {
    return Length[Row] ? std::string_view(Heap.data() + Offset[Row], Length[Row])
                       : std::string_view();
  }

  void Resize(int Rows) {
    Present.resize(Rows);
    if (IsFixed()) {
      Fixed.resize(static_cast<size_t>(Rows) * DataSize);
    } else {
      Offset.resize(Rows);
      Length.resize(Rows);
      if (Rows == 0) {
        Heap.clear();
        Garbage = 0;
      }
    }
  }
  void Reserve(int Rows) {
    Present.reserve(Rows);
    if (IsFixed()) {
      Fixed.reserve(static_cast<size_t>(Rows) * DataSize);
    } else {
      Offset.reserve(Rows);
      Length.reserve(Rows);
    }
  }
  void Set(int Row, bool IsPresent, std::string_view Bytes) {
    Present[Row] = IsPresent;
    if (IsFixed()) {
      std::memcpy(Fixed.data() + static_cast<size_t>(Row) * DataSize, Bytes.data(),
                  std::min(Bytes.size(), static_cast<size_t>(DataSize)));
      return;
    }
    if (!IsPresent)
      Bytes = {};
    if (Bytes.size() <= Length[Row]) {
      if (!Bytes.empty())
        std::memmove(Heap.data() + Offset[Row], Bytes.data(), Bytes.size());
      Garbage += Length[Row] - Bytes.size();
    } else {
      Garbage += Length[Row];
      Offset[Row] = Heap.size();
      const bool InHeap = Bytes.data() >= Heap.data() && Bytes.data() < Heap.data() + Heap.size();
      if (InHeap) {
        const std::string Copy(Bytes); // the heap may move as it grows
        Heap.append(Copy.data(), Copy.size());
      } else {
        Heap.append(Bytes.data(), Bytes.size());
      }
    }
    Length[Row] = static_cast<uint32_t>(Bytes.size());
    if (Garbage > (1u << 20) && Garbage > Heap.size() / 2)
      Compact();
  }
  void InsertNull(int Row) {
    Present.insert(Present.begin() + Row, 0);
    if (IsFixed()) {
      Fixed.insert(static_cast<size_t>(Row) * DataSize, static_cast<size_t>(DataSize));
    } else {
      Offset.insert(Offset.begin() + Row, Heap.size());
      Length.insert(Length.begin() + Row, 0);
    }
  }
  void Erase(int Row) {
    Present.erase(Present.begin() + Row);
    if (IsFixed()) {
      Fixed.erase(static_cast<size_t>(Row) * DataSize, static_cast<size_t>(DataSize));
    } else {
      Garbage += Length[Row];
      Offset.erase(Offset.begin() + Row);
      Length.erase(Length.begin() + Row);
    }
  }
  // Appends one value at the end (Bytes must hold DataSize bytes for a
  // fixed column, or be empty for a null one).
  void Push(bool IsPresent, std::string_view Bytes) {
    Present.push_back(IsPresent);
    if (IsFixed()) {
      char *At = Fixed.grow(static_cast<size_t>(DataSize));
      if (Bytes.size() == static_cast<size_t>(DataSize))
        CopyValue(At, Bytes.data(), Bytes.size());
      else
        std::memset(At, 0, static_cast<size_t>(DataSize));
    } else {
      Offset.push_back(Heap.size());
      Length.push_back(static_cast<uint32_t>(Bytes.size()));
      Heap.append(Bytes.data(), Bytes.size());
    }
  }
  void Compact() {
    TByteBuffer Packed;
    Packed.reserve(Heap.size() - Garbage);
    for (size_t R = 0; R < Offset.size(); ++R) {
      const uint64_t At = Packed.size();
      Packed.append(Heap.data() + Offset[R], Length[R]);
      Offset[R] = At;
    }
    Heap.swap(Packed);
    Garbage = 0;
  }
};

} // namespace zel::protocol
