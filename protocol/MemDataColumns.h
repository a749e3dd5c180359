// Internal to TMemData: the storage of one column. Fixed values lie side by
// side in one byte string; strings and blobs lie in one heap string with an
// offset and length per record (a longer new value goes to the end of the
// heap; the heap is compacted when more than half of it is garbage).
#pragma once

#include "protocol/MemData.h"

#include <cstring>

namespace zel::protocol {

struct TMemData::TColumn {
  TValueClass Class = TValueClass::Fixed;
  int DataSize = 0;
  std::vector<uint8_t> Present;
  std::string Fixed;
  // strings and blobs
  std::string Heap;
  std::vector<uint64_t> Offset;
  std::vector<uint32_t> Length;
  size_t Garbage = 0;

  bool IsFixed() const { return Class == TValueClass::Fixed; }

  std::string_view FixedAt(int Row) const {
    return {Fixed.data() + static_cast<size_t>(Row) * DataSize, static_cast<size_t>(DataSize)};
  }
  // Valid until the column changes.
  std::string_view VarAt(int Row) const { return {Heap.data() + Offset[Row], Length[Row]}; }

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
      std::memmove(Heap.data() + Offset[Row], Bytes.data(), Bytes.size());
      Garbage += Length[Row] - Bytes.size();
    } else {
      const std::string Copy(Bytes); // Bytes may lie in the heap itself
      Garbage += Length[Row];
      Offset[Row] = Heap.size();
      Heap += Copy;
    }
    Length[Row] = static_cast<uint32_t>(Bytes.size());
    if (Garbage > (1u << 20) && Garbage > Heap.size() / 2)
      Compact();
  }
  void InsertNull(int Row) {
    Present.insert(Present.begin() + Row, 0);
    if (IsFixed()) {
      Fixed.insert(static_cast<size_t>(Row) * DataSize, static_cast<size_t>(DataSize), '\0');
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
      if (Bytes.size() == static_cast<size_t>(DataSize))
        Fixed.append(Bytes);
      else
        Fixed.append(static_cast<size_t>(DataSize), '\0');
    } else {
      Offset.push_back(Heap.size());
      Length.push_back(static_cast<uint32_t>(Bytes.size()));
      Heap.append(Bytes);
    }
  }
  void Compact() {
    std::string Packed;
    Packed.reserve(Heap.size() - Garbage);
    for (size_t R = 0; R < Offset.size(); ++R) {
      const uint64_t At = Packed.size();
      Packed.append(Heap, Offset[R], Length[R]);
      Offset[R] = At;
    }
    Heap.swap(Packed);
    Garbage = 0;
  }
};

} // namespace zel::protocol
