// Internal to TMemData: the storage of one column. Fixed values lie side by
// side in one byte string; strings and blobs one string per record.
#pragma once

#include "protocol/MemData.h"

#include <cstring>

namespace zel::protocol {

struct TMemData::TColumn {
  TValueClass Class = TValueClass::Fixed;
  int DataSize = 0;
  std::vector<uint8_t> Present;
  std::string Fixed;
  std::vector<std::string> Var;

  void Resize(int Rows) {
    Present.resize(Rows);
    if (Class == TValueClass::Fixed)
      Fixed.resize(static_cast<size_t>(Rows) * DataSize);
    else
      Var.resize(Rows);
  }
  void Reserve(int Rows) {
    Present.reserve(Rows);
    if (Class == TValueClass::Fixed)
      Fixed.reserve(static_cast<size_t>(Rows) * DataSize);
    else
      Var.reserve(Rows);
  }
  void Set(int Row, bool IsPresent, std::string_view Bytes) {
    Present[Row] = IsPresent;
    if (Class == TValueClass::Fixed)
      std::memcpy(Fixed.data() + static_cast<size_t>(Row) * DataSize, Bytes.data(),
                  std::min(Bytes.size(), static_cast<size_t>(DataSize)));
    else
      Var[Row].assign(Bytes);
  }
  void InsertNull(int Row) {
    Present.insert(Present.begin() + Row, 0);
    if (Class == TValueClass::Fixed)
      Fixed.insert(static_cast<size_t>(Row) * DataSize, static_cast<size_t>(DataSize), '\0');
    else
      Var.insert(Var.begin() + Row, std::string());
  }
  void Erase(int Row) {
    Present.erase(Present.begin() + Row);
    if (Class == TValueClass::Fixed)
      Fixed.erase(static_cast<size_t>(Row) * DataSize, static_cast<size_t>(DataSize));
    else
      Var.erase(Var.begin() + Row);
  }
  // Appends one value at the end (Bytes must hold DataSize bytes for a
  // fixed column, or be empty for a null one).
  void Push(bool IsPresent, std::string_view Bytes) {
    Present.push_back(IsPresent);
    if (Class == TValueClass::Fixed) {
      if (Bytes.size() == static_cast<size_t>(DataSize))
        Fixed.append(Bytes);
      else
        Fixed.append(static_cast<size_t>(DataSize), '\0');
    } else {
      Var.emplace_back(Bytes);
    }
  }
};

} // namespace zel::protocol
