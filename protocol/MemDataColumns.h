// Internal to TMemData: the storage of one column. Fixed values lie side by
// side in one buffer; strings and blobs lie in one heap buffer with an
// offset and length per record (a longer new value goes to the end of the
// heap; the heap is compacted when more than half of it is garbage). The
// buffers grow without filling, so that the stream reader writes records
// straight into the room it made.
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

// memcpy of N bytes that moves short texts (most values of a select) with
// two overlapping loads and stores instead of a library call; it reads and
// writes only [0, N) of each side.
inline void CopyBytes(char *Dest, const char *Src, size_t N) {
  if (N > 16) {
    std::memcpy(Dest, Src, N);
  } else if (N >= 8) {
    uint64_t Head, Tail;
    std::memcpy(&Head, Src, 8);
    std::memcpy(&Tail, Src + N - 8, 8);
    std::memcpy(Dest, &Head, 8);
    std::memcpy(Dest + N - 8, &Tail, 8);
  } else if (N >= 4) {
    uint32_t Head, Tail;
    std::memcpy(&Head, Src, 4);
    std::memcpy(&Tail, Src + N - 4, 4);
    std::memcpy(Dest, &Head, 4);
    std::memcpy(Dest + N - 4, &Tail, 4);
  } else if (N > 0) {
    const char First = Src[0], Middle = Src[N / 2], Last = Src[N - 1];
    Dest[0] = First;
    Dest[N / 2] = Middle;
    Dest[N - 1] = Last;
  }
}

// A growable array of plain values that, unlike std::vector, grows without
// filling, so that a loader can write rows straight into its room and then
// take them in with extend_to.
template <typename T> class TPodBuffer {
public:
  TPodBuffer() = default;
  TPodBuffer(const TPodBuffer &) = delete;
  TPodBuffer &operator=(const TPodBuffer &) = delete;
  TPodBuffer(TPodBuffer &&O) noexcept
      : FData(std::exchange(O.FData, nullptr)), FSize(std::exchange(O.FSize, 0)),
        FCap(std::exchange(O.FCap, 0)) {}
  ~TPodBuffer() { std::free(FData); }

  T *data() { return FData; }
  const T *data() const { return FData; }
  size_t size() const { return FSize; }
  size_t capacity() const { return FCap; }
  T &operator[](size_t I) { return FData[I]; }
  const T &operator[](size_t I) const { return FData[I]; }

  void reserve(size_t N) {
    if (N <= FCap)
      return;
    T *P = static_cast<T *>(std::realloc(FData, N * sizeof(T)));
    if (!P)
      throw std::bad_alloc();
    FData = P;
    FCap = N;
  }
  // Grows by N values, left unset; returns where they begin.
  T *grow(size_t N) {
    if (FSize + N > FCap)
      reserve(std::max(FCap * 2, FSize + N + 64));
    T *At = FData + FSize;
    FSize += N;
    return At;
  }
  // Takes in [size(), N) as written through data(); N is within capacity().
  void extend_to(size_t N) { FSize = N; }
  void resize(size_t N) { // new values are zero
    if (N > FSize)
      std::memset(static_cast<void *>(grow(N - FSize)), 0, (N - FSize) * sizeof(T));
    FSize = N;
  }
  void insert(size_t At, size_t N) { // N zero values at At
    grow(N);
    std::memmove(static_cast<void *>(FData + At + N), FData + At, (FSize - N - At) * sizeof(T));
    std::memset(static_cast<void *>(FData + At), 0, N * sizeof(T));
  }
  void erase(size_t At, size_t N) {
    std::memmove(static_cast<void *>(FData + At), FData + At + N, (FSize - At - N) * sizeof(T));
    FSize -= N;
  }
  void push_back(T V) { *grow(1) = V; }
  void append(const T *Src, size_t N) {
    if (N)
      std::memcpy(static_cast<void *>(grow(N)), Src, N * sizeof(T));
  }
  void clear() { FSize = 0; }
  void swap(TPodBuffer &O) noexcept {
    std::swap(FData, O.FData);
    std::swap(FSize, O.FSize);
    std::swap(FCap, O.FCap);
  }

private:
  T *FData = nullptr;
  size_t FSize = 0;
  size_t FCap = 0;
};

using TByteBuffer = TPodBuffer<char>;

struct TMemData::TColumn {
  TValueClass Class = TValueClass::Fixed;
  int DataSize = 0;
  TPodBuffer<uint8_t> Present; // 1 for a value, 0 for null
  TByteBuffer Fixed;
  // strings and blobs
  TByteBuffer Heap;
  TPodBuffer<uint64_t> Offset;
  TPodBuffer<uint32_t> Length;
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
  // Takes in rows [size, Rows) that a loader wrote through the buffers
  // (within what Reserve made room for).
  void ExtendTo(int Rows) {
    Present.extend_to(Rows);
    if (IsFixed()) {
      Fixed.extend_to(static_cast<size_t>(Rows) * DataSize);
    } else {
      Offset.extend_to(Rows);
      Length.extend_to(Rows);
    }
  }
  // The Put functions store the value of Row for a loader that made room
  // with Reserve and takes the rows in with ExtendTo; they check nothing.
  // A string or blob value (empty for null), appended to the heap.
  void PutVar(int Row, bool IsPresent, std::string_view Bytes) {
    Present.data()[Row] = IsPresent ? 1 : 0;
    Offset.data()[Row] = Heap.size();
    Length.data()[Row] = static_cast<uint32_t>(Bytes.size());
    if (!Bytes.empty())
      CopyBytes(Heap.grow(Bytes.size()), Bytes.data(), Bytes.size());
  }
  // Any value as Push takes it.
  void Put(int Row, bool IsPresent, std::string_view Bytes) {
    if (!IsFixed()) {
      PutVar(Row, IsPresent, Bytes);
      return;
    }
    Present.data()[Row] = IsPresent ? 1 : 0;
    char *At = Fixed.data() + static_cast<size_t>(Row) * DataSize;
    if (Bytes.size() == static_cast<size_t>(DataSize))
      CopyValue(At, Bytes.data(), Bytes.size());
    else
      std::memset(At, 0, static_cast<size_t>(DataSize));
  }
  void Set(int Row, bool IsPresent, std::string_view Bytes) {
    Present[Row] = IsPresent ? 1 : 0;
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
    Present.insert(Row, 1);
    if (IsFixed()) {
      Fixed.insert(static_cast<size_t>(Row) * DataSize, static_cast<size_t>(DataSize));
    } else {
      Offset.insert(Row, 1);
      Offset[Row] = Heap.size();
      Length.insert(Row, 1);
    }
  }
  void Erase(int Row) {
    Present.erase(Row, 1);
    if (IsFixed()) {
      Fixed.erase(static_cast<size_t>(Row) * DataSize, static_cast<size_t>(DataSize));
    } else {
      Garbage += Length[Row];
      Offset.erase(Row, 1);
      Length.erase(Row, 1);
    }
  }
  // Appends one value at the end (Bytes must hold DataSize bytes for a
  // fixed column, or be empty for a null one).
  void Push(bool IsPresent, std::string_view Bytes) {
    Present.push_back(IsPresent ? 1 : 0);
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
