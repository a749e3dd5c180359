// Typed SQL parameter values and the parameter list of one execution.
#pragma once

#include "protocol/Arch.h"

#include <string>
#include <vector>

namespace zel::protocol {

// One typed parameter value: a name, a kind and the value bytes (vkInteger
// 4 bytes, vkFloat and vkDateTime 8, vkString a length-prefixed string,
// vkBlob the raw bytes, vkNull and vkNone nothing). Owned by its list; the
// thread rule of its batch.
class TFBParam {
public:
  explicit TFBParam(std::string Name = {}) : FName(std::move(Name)) {}

  const std::string &Name() const { return FName; }
  void SetName(const std::string &Name) { FName = Name; }
  TFBParamKind Kind() const { return FKind; }

  void SetAsInteger(int32_t Value);
  void SetAsFloat(double Value);
  // Days since 1899-12-30, time of day as the fraction.
  void SetAsDateTime(double Value);
  void SetAsString(const std::string &Value);
  // The value becomes the whole of Source (from its start); kind vkBlob.
  void LoadFromStream(const TMemoryStream &Source);
  void SetAsBlob(std::string_view Bytes);
  // The bytes of FileName; kind vkBlob. Raises Exception
  // "Cannot open file \"%s\"" when it cannot be read (the value is kept).
  void LoadFromFile(const std::string &FileName);
  // SQL NULL: no bytes, kind vkNull.
  void Clear();

  // The value when the kind matches; otherwise EFBException code 2
  // "FBValue '<name>' could not convert type <kind> to <asked kind>".
  std::string GetAsString() const;
  int32_t GetAsInteger() const;
  double GetAsFloat() const;
  double GetAsDateTime() const;
  // The raw value bytes, whatever the kind (the blob of vkBlob).
  const std::string &GetValueStream() const { return FValue; }

  // Name (string), kind (integer), value (block).
  void SaveToArch(TArch &Arch) const;
  // Replaces name, kind and value. Any failure (a short archive, a kind
  // outside 0 to 6) raises EFBException code 2 "FBValue '<name read so
  // far>' cannot read".
  void LoadFromArch(TArch &Arch);

private:
  void CheckKind(TFBParamKind Wanted) const;

  std::string FName;
  TFBParamKind FKind = vkNone;
  std::string FValue;
};

// The ordered parameters of one execution of a query. Owned by its query.
class TFBParamList {
public:
  // The last parameter of that name (without regard to case); a new one of
  // kind vkNone is appended when none matches.
  TFBParam &ParamByName(const std::string &Name);
  // nullptr when none matches.
  TFBParam *FindParam(const std::string &Name) const;
  int Count() const { return FCount; }
  // EFBException code 3 "ParamValueList: Index out of bounds" outside.
  TFBParam &GetItem(int Index) const;
  void Clear();

  // Count, then every parameter.
  void SaveToArch(TArch &Arch) const;
  // Clears the list first.
  void LoadFromArch(TArch &Arch);

private:
  TFBParam &Append();
  TFBParam &At(int Index) const;

  // Blocks that never grow past the capacity they were made with, so every
  // parameter stays where it is while more are appended; a list read from
  // an archive is the first block alone, which costs one allocation.
  mutable std::vector<TFBParam> FFirst;               // mutable: as for GetItem
  mutable std::vector<std::vector<TFBParam>> FBlocks; // the blocks after the first
  int FCount = 0;
};

} // namespace zel::protocol
