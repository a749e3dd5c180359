#include "protocol/ResultContainer.h"

#include "platform/Text.h"
#include "protocol/DataSetBlock.h"
#include "protocol/PacketBuilder.h"

namespace zel::protocol {

// --- TFBResultItem ---

TMemData *TFBResultItem::GetDataSet() const {
  if (TMemData *D = FContainer ? FContainer->FindQueryDataSet(FQueryID) : nullptr)
    return D;
  return FDataSet.get();
}

TMemData &TFBResultItem::EnsureDataSet() {
  if (TMemData *D = GetDataSet())
    return *D;
  FDataSet = std::make_unique<TMemData>();
  return *FDataSet;
}

std::string TFBResultItem::GetQueryName() const {
  const TFBSQLQuery *Q =
      FContainer && FContainer->Packet() ? FContainer->Packet()->FindQuery(FQueryID) : nullptr;
  return Q ? Q->Name() : std::string();
}

void TFBResultItem::SaveToArch(TArch &Arch) const {
  Arch.WriteInteger(FQueryID);
  Arch.WriteByte(FSuccess ? 1 : 0);
  if (!FSuccess)
    Arch.WriteString(FErrorText);
  WriteDataSetToArch(Arch, GetDataSet());
}

void TFBResultItem::LoadFromArch(TArch &Arch) {
  FQueryID = Arch.ReadInteger();
  FSuccess = Arch.ReadByte() != 0;
  FErrorText = FSuccess ? std::string() : Arch.ReadString();
  // Look first: an empty block leaves every dataset as it was.
  if (!ReadDataSetFromArch(Arch, nullptr, false))
    return;
  TMemData &D = EnsureDataSet();
  TFBPacket *Packet = FContainer ? FContainer->Packet() : nullptr;
  TFBSQLQuery *Query = Packet ? Packet->FindQuery(FQueryID) : nullptr;
  if (Query && Query->OnBeforeLoad)
    Query->OnBeforeLoad(*Query, D);
  try {
    ReadDataSetFromArch(Arch, &D, Query ? Query->CreateFields() : true);
    if (Query && Packet->Builder().OnQueryLoadMemData)
      Packet->Builder().OnQueryLoadMemData(*Query, D);
  } catch (...) {
    if (Query && Query->OnAfterLoad)
      Query->OnAfterLoad(*Query, D);
    throw;
  }
  if (Query && Query->OnAfterLoad)
    Query->OnAfterLoad(*Query, D);
}

// --- TFBResultContainer ---

TFBResultItem *TFBResultContainer::ItemByName(const std::string &Name) const {
  for (const auto &I : FItems) {
    const TFBSQLQuery *Q = FPacket ? FPacket->FindQuery(I->QueryID()) : nullptr;
    if (Q && platform::SameTextAscii(Q->Name(), Name))
      return I.get();
  }
  return nullptr;
}

TFBResultItem *TFBResultContainer::FindItem(int32_t QueryID) const {
  for (const auto &I : FItems)
    if (I->QueryID() == QueryID)
      return I.get();
  return nullptr;
}

TFBResultItem &TFBResultContainer::ItemForQuery(const TFBSQLQuery &Query) {
  if (TFBResultItem *I = FindItem(Query.ID()))
    return *I;
  return *FItems.emplace_back(std::make_unique<TFBResultItem>(this, Query.ID()));
}

void TFBResultContainer::SetQueryDataSet(int32_t QueryID, TMemData *DataSet) {
  if (DataSet)
    FDataSets[QueryID] = DataSet;
  else
    FDataSets.erase(QueryID);
}

TMemData *TFBResultContainer::FindQueryDataSet(int32_t QueryID) const {
  auto It = FDataSets.find(QueryID);
  return It == FDataSets.end() ? nullptr : It->second;
}

TFBResultCommandItem &TFBResultContainer::GetCommandItem(int32_t Key) {
  TFBResultCommandItem &I = FCommandItems[Key];
  I.Key = Key;
  return I;
}

TFBResultCommandItem *TFBResultContainer::FindCommandItem(int32_t Key) {
  auto It = FCommandItems.find(Key);
  return It == FCommandItems.end() ? nullptr : &It->second;
}

void TFBResultContainer::SaveToArch(TArch &Arch) const {
  Arch.WriteInteger(static_cast<int32_t>(FCommandItems.size()));
  for (const auto &[Key, I] : FCommandItems) {
    Arch.WriteInteger(Key);
    Arch.WriteInteger(I.Value1);
    Arch.WriteInteger(I.Value2);
    Arch.WriteString(I.Text);
  }
  Arch.WriteInteger(ItemCount());
  for (const auto &I : FItems)
    I->SaveToArch(Arch);
}

void TFBResultContainer::LoadFromArch(TArch &Arch) {
  Clear();
  const int32_t Commands = Arch.ReadInteger();
  for (int32_t N = 0; N < Commands; ++N) {
    const int32_t Key = Arch.ReadInteger();
    TFBResultCommandItem &I = GetCommandItem(Key);
    I.Value1 = Arch.ReadInteger();
    I.Value2 = Arch.ReadInteger();
    I.Text = Arch.ReadString();
  }
  const int32_t Results = Arch.ReadInteger();
  for (int32_t N = 0; N < Results; ++N)
    FItems.emplace_back(std::make_unique<TFBResultItem>(this))->LoadFromArch(Arch);
}

} // namespace zel::protocol
