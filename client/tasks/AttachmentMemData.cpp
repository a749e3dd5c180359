#include "client/tasks/AttachmentMemData.h"

#include "widgets/GridView.h"

#include <algorithm>
#include <filesystem>

namespace zel::client {

using protocol::TFieldValue;

void TAttachment::SetState(TAttachmentState Value) {
  if (FState == asUnchanged || Value == asDeleted)
    FState = Value;
}

void TAttachment::SetName(const std::string &Value) {
  FName = Value;
  SetState(asModified);
}

void TAttachment::SetIsFile(bool Value) {
  FIsFile = Value;
  SetState(asModified);
}

void TAttachment::SetId(int64_t Value) {
  FId = Value;
  SetState(asModified);
}

void TAttachment::SetDescription(const std::string &Value) {
  FDescription = Value;
  SetState(asModified);
}

std::string TAttachment::DisplayName() const {
  if (!FIsFile)
    return FName;
  return std::filesystem::path(FName).filename().string();
}

TAttachment *TAttachmentList::Items(int Index) const {
  return Index >= 0 && Index < Count() ? FItems[size_t(Index)].get() : nullptr;
}

TAttachment &TAttachmentList::Insert(int Index) {
  Index = std::clamp(Index, 0, Count());
  auto It = FItems.insert(FItems.begin() + Index, std::make_unique<TAttachment>());
  return **It;
}

void TAttachmentList::Delete(int Index) {
  TAttachment *Item = Items(Index);
  if (!Item)
    return;
  if (Item->State() == asNew)
    FItems.erase(FItems.begin() + Index);
  else
    Item->SetState(asDeleted);
}

int TAttachmentList::VisibleCount() const {
  return int(std::count_if(FItems.begin(), FItems.end(),
                           [](const auto &I) { return I->State() != asDeleted; }));
}

TAttachment *TAttachmentList::VisibleItems(int Index) const {
  if (Index < 0)
    return nullptr;
  for (const auto &I : FItems)
    if (I->State() != asDeleted && Index-- == 0)
      return I.get();
  return nullptr;
}

int TAttachmentList::IndexOf(const TAttachment *Item) const {
  for (int I = 0; I < Count(); ++I)
    if (FItems[size_t(I)].get() == Item)
      return I;
  return -1;
}

int TAttachmentList::VisibleIndexOf(const TAttachment *Item) const {
  int Visible = 0;
  for (const auto &I : FItems) {
    if (I->State() == asDeleted) {
      if (I.get() == Item)
        return -1;
      continue;
    }
    if (I.get() == Item)
      return Visible;
    ++Visible;
  }
  return -1;
}

bool TAttachmentList::AllFilesExist() const {
  for (const auto &I : FItems) {
    if (I->State() != asNew || !I->IsFile())
      continue;
    std::error_code Error;
    if (!std::filesystem::is_regular_file(I->Name(), Error))
      return false;
  }
  return true;
}

TAttachmentListDataSource::TAttachmentListDataSource(TAttachmentList &List, QObject *Parent)
    : TDataSetTableModel(Parent), FList(List) {
  FRecords.Open();
  // Columns get their value hook as they are added, before a grid reads
  // them; the hook follows the column's Tag when it is read.
  connect(this, &QAbstractItemModel::columnsInserted, this,
          [this](const QModelIndex &, int First, int Last) { HookColumns(First, Last); });
  SetCommitHook([](int, int, const QVariant &) { return false; });
  SetDataSet(&FRecords);
  DataChanged();
}

TAttachmentListDataSource::~TAttachmentListDataSource() { SetDataSet(nullptr); }

void TAttachmentListDataSource::HookColumns(int First, int Last) {
  for (int C = First; C <= Last; ++C)
    Column(C).OnGetValue = [this, C](int Row, TFieldValue &Value) {
      Value = ItemValue(Row, Column(C).Tag);
    };
}

TFieldValue TAttachmentListDataSource::ItemValue(int Record, int Item) const {
  const TAttachment *A = FList.VisibleItems(Record);
  if (!A)
    return {};
  switch (Item) {
  case aiId: return A->Id();
  case aiDisplayName: return A->DisplayName();
  case aiKind: return int64_t(A->Kind());
  case aiIcon:
    if (A->Icon().empty())
      return {};
    return A->Icon();
  case aiDescription: return A->Description();
  default: return {};
  }
}

int TAttachmentListDataSource::AppendRecord() {
  TAttachment &A = FList.Add();
  DataChanged();
  return FList.VisibleIndexOf(&A);
}

void TAttachmentListDataSource::DeleteRecord(int Record) {
  const TAttachment *A = FList.VisibleItems(Record);
  if (!A)
    return;
  FList.Delete(FList.IndexOf(A));
  DataChanged();
}

void TAttachmentListDataSource::DataChanged() {
  const int Rows = FList.VisibleCount();
  FRecords.DisableControls();
  while (FRecords.RecordCount() > Rows) {
    FRecords.Last();
    FRecords.Delete();
  }
  while (FRecords.RecordCount() < Rows) {
    FRecords.Append();
    FRecords.Post();
  }
  FRecords.EnableControls(); // one reset: every value may have changed
}

TAttachmentMemData::TAttachmentMemData(QObject *Parent)
    : QObject(Parent), FDataSource(std::make_unique<TAttachmentListDataSource>(FList)) {}

TAttachmentMemData::~TAttachmentMemData() = default;

bool TAttachmentMemData::SetView(widgets::TGridView *View) {
  if (View == FView)
    return true;
  if (View && View->Model() != FDataSource.get())
    return false;
  FView = View;
  return true;
}

TAttachment *TAttachmentMemData::FocuseAttachment() const {
  if (!FView)
    return nullptr;
  const int Record = FView->Controller()->FocusedRecord();
  return FList.VisibleItems(Record);
}

void TAttachmentMemData::SetFocuseAttachment(const TAttachment *Item) {
  const int Record = FList.VisibleIndexOf(Item);
  if (!FView || Record < 0)
    return;
  widgets::TGridDataController &G = *FView->Controller();
  G.SetFocusedRecord(Record);
  G.ClearSelection();
  G.SetSelected(Record, true);
}

} // namespace zel::client
