#include "protocol/DataSetBlock.h"

namespace zel::protocol {

bool ReadDataSetFromArch(TArch &Arch, TMemData *DataSet, bool CreateStructure) {
  TMemoryStream &S = Arch.GetStream();
  const int64_t Start = S.Position();
  Arch.ReadInteger(); // field count
  const int32_t Records = Arch.ReadInteger();
  const int32_t Size = Arch.ReadInteger();
  if (Size <= 0)
    return false;
  if (S.Remaining() < Size) {
    S.SetPosition(Start);
    RaiseInvalidStreamSize();
  }
  if (!DataSet) {
    S.SetPosition(Start);
    return true;
  }
  const std::string_view Image(S.Data() + S.Position(), static_cast<size_t>(Size));
  DataSet->Close();
  DataSet->LoadFromImage(Image, CreateStructure, Records);
  S.SetPosition(S.Position() + Size);
  DataSet->First();
  return true;
}

void WriteDataSetToArch(TArch &Arch, const TMemData *DataSet) {
  const bool Has = DataSet && DataSet->Active();
  Arch.WriteInteger(Has ? DataSet->FieldCount() : 0);
  Arch.WriteInteger(Has ? DataSet->RecordCount() : 0);
  TMemoryStream &S = Arch.GetStream();
  const int64_t SizeAt = S.Position();
  Arch.WriteInteger(0);
  if (!Has)
    return;
  DataSet->SaveDataToStream(S);
  const int64_t End = S.Position();
  const int32_t Size = static_cast<int32_t>(End - SizeAt - 4);
  S.SetPosition(SizeAt);
  Arch.WriteInteger(Size);
  S.SetPosition(End);
}

} // namespace zel::protocol
