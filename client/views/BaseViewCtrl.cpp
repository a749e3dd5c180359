#include "client/views/BaseViewCtrl.h"

#include "client/core/Convert.h"
#include "client/filters/FilterManager.h"
#include "client/ui/FrmInputText.h"
#include "client/views/FrmRecordView.h"
#include "platform/Text.h"
#include "protocol/Packet.h"
#include "protocol/ResultContainer.h"

#include <QCoreApplication>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace zel::client {

using protocol::TField;
using protocol::TFieldValue;
using protocol::TMemData;

namespace {

std::string Tr(const char *Text) {
  return QCoreApplication::translate("TOVBaseViewCtrl", Text).toStdString();
}

void ReplaceAll(std::string &Text, const std::string &From, const std::string &To) {
  if (From.empty())
    return;
  for (size_t At = Text.find(From); At != std::string::npos; At = Text.find(From, At + To.size()))
    Text.replace(At, From.size(), To);
}

bool IsOne(const TField *F, int Row) {
  if (!F)
    return false;
  const TFieldValue V = F->ValueAt(Row);
  if (const auto *I = std::get_if<int64_t>(&V))
    return *I == 1;
  if (const auto *B = std::get_if<bool>(&V))
    return *B;
  if (const auto *D = std::get_if<double>(&V))
    return *D == 1;
  if (const auto *S = std::get_if<std::string>(&V))
    return *S == "1";
  return false;
}

bool IsZero(const TField *F, int Row) {
  const TFieldValue V = F->ValueAt(Row);
  if (const auto *I = std::get_if<int64_t>(&V))
    return *I == 0;
  if (const auto *B = std::get_if<bool>(&V))
    return !*B;
  if (const auto *D = std::get_if<double>(&V))
    return *D == 0;
  if (const auto *S = std::get_if<std::string>(&V))
    return *S == "0";
  return false;
}

std::optional<int64_t> KeyValue(const TFieldValue &V) {
  if (const auto *I = std::get_if<int64_t>(&V))
    return *I;
  if (const auto *D = std::get_if<double>(&V))
    return static_cast<int64_t>(*D);
  if (const auto *S = std::get_if<std::string>(&V)) {
    try {
      return std::stoll(*S);
    } catch (...) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

} // namespace

TOVBaseViewCtrl::TOVBaseViewCtrl(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Manager,
                                 TConnectionUI &UI, QObject *Owner)
    : TBaseSimpleViewCtrl(Module, Manager, Owner), FUI(UI) {
  auto Reg = [this](int32_t ID, void (TOVBaseViewCtrl::*Update)(TCommandAction &),
                    void (TOVBaseViewCtrl::*Execute)(TCommandAction &)) {
    Commands().RegisterCommand(
        ID, [this, Update](TCommandAction &A) { (this->*Update)(A); },
        [this, Execute](TCommandAction &A) { (this->*Execute)(A); });
  };
  Reg(cmdNew, &TOVBaseViewCtrl::ActionNewUpdate, &TOVBaseViewCtrl::ActionNewExecute);
  Reg(cmdEdit, &TOVBaseViewCtrl::ActionEditUpdate, &TOVBaseViewCtrl::ActionEditExecute);
  Reg(cmdDelete, &TOVBaseViewCtrl::ActionDeleteUpdate, &TOVBaseViewCtrl::ActionDeleteExecute);
  Reg(cmdRefresh, &TOVBaseViewCtrl::ActionRefreshUpdate, &TOVBaseViewCtrl::ActionRefreshExecute);
  Reg(cmdCopy, &TOVBaseViewCtrl::ActionCopyUpdate, &TOVBaseViewCtrl::ActionCopyExecute);
  Reg(cmdRecordView, &TOVBaseViewCtrl::ActionRecordViewUpdate,
      &TOVBaseViewCtrl::ActionRecordViewExecute);
}

TOVBaseViewCtrl::~TOVBaseViewCtrl() {
  for (const QPointer<QWidget> &Form : FRecordViews)
    delete Form.data();
}

TSQLQueryData &TOVBaseViewCtrl::SQLQueryData() {
  if (!FSQLQueryData)
    FSQLQueryData = std::make_unique<TSQLQueryData>();
  return *FSQLQueryData;
}

void TOVBaseViewCtrl::SetSelectFromMemData(TSQLQueryData &Model, const TMemData &DataSet) {
  Model.ClearSelectItems();
  for (int I = 0; I < DataSet.FieldCount(); ++I) {
    const TField &F = DataSet.Field(I);
    if (!F.IsStreamed())
      continue;
    const std::string Upper = platform::UpperAscii(F.FieldName());
    if (Upper.compare(0, 3, "CF_") == 0)
      continue;
    Model.SetSelectItem(F.FieldName(), "1");
  }
}

std::string TOVBaseViewCtrl::GetViewSQLName() const {
  return FSQLQueryData ? FSQLQueryData->GetViewSQLName() : std::string();
}

// --- refresh ---

std::string TOVBaseViewCtrl::FullRefreshName() const {
  return InstanceGUID() + "_UpdateData(" + Name() + ")";
}
std::string TOVBaseViewCtrl::DiffRefreshName() const {
  return InstanceGUID() + "_UpdateDataDiff(" + Name() + ")";
}
std::string TOVBaseViewCtrl::StampName() const { return InstanceGUID() + "_UpdateStamp"; }

void TOVBaseViewCtrl::RefreshIfPending() {
  if (FViewRefreshPending && CanRefresh())
    QueueRefresh();
}

bool TOVBaseViewCtrl::CanRefresh() const {
  if (ActivePageIndex() != -1 && ActivePageIndex() != CurrentPageIndex())
    return false;
  if (FRefreshLocked)
    return false;
  return IsShowing();
}

void TOVBaseViewCtrl::QueueRefresh() {
  if (HasQueuedPacket())
    return;
  // Without an open batch there is nothing to ride in: keep it for later.
  if (CanRefresh() && InPacket()) {
    QueueRefreshQuery();
    FViewRefreshPending = false;
    FQueuedPacket = FLastToken;
    FQueuedQueryID = FLastQueryID;
    FLastToken.reset();
  } else {
    FViewRefreshPending = true;
  }
}

void TOVBaseViewCtrl::RefreshData() {
  if (IsShowing())
    QueueRefresh();
}

void TOVBaseViewCtrl::PageChanging(int32_t OldPage, int32_t NewPage) {
  TBaseSimpleViewCtrl::PageChanging(OldPage, NewPage);
  RefreshIfPending();
}

void TOVBaseViewCtrl::UserChanged(TBusEventKind Kind, const TOVEventData &Data,
                                  const std::string &Text) {
  TSQLQueryData &Q = SQLQueryData();
  Q.SetLastModifiedDate(0);
  if (Q.UpdateMode() == ovuDiff)
    Q.SetUpdateMode(ovuAllRecordsNextOnly);
  TBaseSimpleViewCtrl::UserChanged(Kind, Data, Text);
}

std::string TOVBaseViewCtrl::FilterWhereText() const {
  return FFilterManager ? FFilterManager->GetWhereText() : std::string();
}

void TOVBaseViewCtrl::PrepareQuery() {
  TSQLQueryData &Q = SQLQueryData();
  Q.WhereItems.Remove("Filter");
  const std::string Filter = FilterWhereText();
  if (!Filter.empty())
    Q.WhereItems.SetValue("Filter", Filter);
  const std::string Arch = Q.HardWhereItems.Value("is_arch");
  std::string C;
  if (!Filter.empty() && !Arch.empty())
    C = "(" + Filter + ") and (" + Arch + ")";
  else if (!Arch.empty())
    C = "(" + Arch + ")";
  else
    C = Filter;
  Q.HardWhereItems.Remove("MODIFIED_stamp");
  if (Q.UpdateMode() != ovuDiff || Q.LastModifiedDate() <= 0)
    return;
  Q.HardWhereItems.Remove("is_arch");
  Q.HardWhereItems.Remove("is_delete");
  const double Since = Q.LastModifiedDate() - DiffOverlapSeconds / 86400.0;
  Q.HardWhereItems.SetValue("MODIFIED_stamp",
                            "MODIFIED_stamp>'" + DateTimeToFixedText(Since) + "'");
  Q.SetSelectItem("is_delete", "is_delete");
  Q.WhereItems.Remove("Filter");
  Q.SetSelectItem("is_filtered", "0");
  if (!C.empty()) {
    if (Q.ViewSynonim.empty())
      Q.ViewSynonim = "MainView";
    ReplaceAll(C, Q.View, "FCHECK");
    Q.SetSelectItem("is_filtered", "(case when (not exists(select * from " + Q.View +
                                       " FCHECK where " + Q.ViewSynonim + ".id=FCHECK.id and (" +
                                       C + "))) then 1 else 0 end)");
  }
}

void TOVBaseViewCtrl::QueueRefreshQuery() {
  if (!FMemData)
    return;
  PrepareQuery();
  TSQLQueryData &Q = SQLQueryData();
  protocol::TFBCommand &Cmd = CurrentCommand();
  // The stamp is read first: a row committed after it carries a later
  // stamp and comes with the next incremental refresh.
  if (Q.UpdateMode() != ovuAllRecords)
    Cmd.AddSQL(StampSQL, nullptr, StampName());
  protocol::TFBSQLQuery *Data;
  if (Q.UpdateMode() == ovuDiff) {
    BeforeQueueDiff();
    Data = &Cmd.AddSQL(Q.Text(), nullptr, DiffRefreshName());
    Data->SetCreateFields(true);
  } else {
    Data = &Cmd.AddSQL(Q.Text(), FMemData, FullRefreshName());
  }
  FLastQueryID = Data->ID();
  FLastToken = std::make_shared<int>(0);
  QPointer<TOVBaseViewCtrl> Self(this);
  Data->OnBeforeLoad = [Self, Token = FLastToken](protocol::TFBSQLQuery &, TMemData &) {
    if (Self)
      Self->BeginDataUpdate();
  };
  Data->OnAfterLoad = [Self](protocol::TFBSQLQuery &, TMemData &DataSet) {
    if (Self)
      Self->EndDataUpdate(&DataSet);
  };
}

void TOVBaseViewCtrl::BeginDataUpdate() {
  if (!FMemData)
    return;
  FUpdating = true;
  SaveFocusAndSelection();
  BeginViewUpdate();
  if (TOVEventManager *M = Listener().Manager()) {
    M->BeginUpdate();
    FBracketOpen = true;
  }
  FMemData->DisableControls();
}

void TOVBaseViewCtrl::EndDataUpdate(TMemData *Result) {
  if (!FMemData)
    return;
  if (Result != FMemData)
    MergeDiffResult(Result);
  FMemData->EnableControls();
  TSQLQueryData &Q = SQLQueryData();
  if (Q.UpdateMode() == ovuAllRecordsNextOnly)
    Q.SetUpdateMode(ovuDiff);
  TOVEventManager *M = Listener().Manager();
  if (FBracketOpen) {
    FBracketOpen = false;
    if (M)
      M->EndUpdate();
  }
  if (FFilterManager && FFilterManager->GetModified()) {
    FFilterManager->ResetModified();
    FFilterManager->SaveToXML();
  }
  EndViewUpdate();
  RestoreFocusAndSelection();
  if (M) {
    TOVEventBracket B(*M);
    M->PostEvent(ekViewRefreshed, static_cast<TBaseSimpleViewCtrl *>(this));
  }
  FUpdating = false;
  FQueuedPacket.reset();
}

void TOVBaseViewCtrl::AfterReadResult() {
  protocol::TFBPacket *Read = Module().dbc.PacketBuilder().GetCurrentPacket();
  if (HasQueuedPacket() && Read && Read->FindQuery(FQueuedQueryID))
    FQueuedPacket.reset();
  if (!InPacket())
    return;
  protocol::TFBResultItem *Item = ResultContainer().ItemByName(StampName());
  if (!Item)
    return;
  TMemData *D = Item->GetDataSet();
  if (!D || D->IsEmpty())
    return;
  D->First();
  if (TField *F = D->FindField("last_modified_date"); F && !F->IsNull())
    SQLQueryData().SetLastModifiedDate(F->AsDateTime());
}

void TOVBaseViewCtrl::PacketExecuteError() {
  FQueuedPacket.reset();
  if (FUpdating) {
    // The reply broke off while rows loaded: give the view back.
    FUpdating = false;
    if (FMemData)
      FMemData->EnableControls();
    if (FBracketOpen) {
      FBracketOpen = false;
      if (TOVEventManager *M = Listener().Manager())
        M->EndUpdate();
    }
    EndViewUpdate();
  }
}

void TOVBaseViewCtrl::MergeDiffResult(TMemData *Result) {
  if (!Result || Result == FMemData || !FMemData)
    return;
  TMemData &M = *FMemData;
  const TField *Key = Result->FindField(GetKeyFieldName());
  const TField *MKey = M.FindField(GetKeyFieldName());
  if (!Key || !MKey)
    return;
  const TField *Deleted = Result->FindField("is_delete");
  const TField *Filtered = Result->FindField("is_filtered");
  const TField *Grant = Result->FindField("grant_view");
  // Which result column goes into which field, worked out once.
  std::vector<std::pair<const TField *, TField *>> Copy;
  for (int I = 0; I < Result->FieldCount(); ++I) {
    const TField &F = Result->Field(I);
    const std::string Upper = platform::UpperAscii(F.FieldName());
    if (Upper == "RECID" || Upper == "IS_DELETE" || Upper == "IS_FILTERED")
      continue;
    if (TField *To = M.FindField(F.FieldName()); To && To->FieldKind() == protocol::fkData)
      Copy.emplace_back(&F, To);
  }
  // Key index of MemData, built once for the whole merge.
  std::unordered_map<int64_t, int> RowOf;
  RowOf.reserve(static_cast<size_t>(M.RecordCount()) * 2);
  for (int R = M.RecordCount() - 1; R >= 0; --R)
    if (auto K = KeyValue(MKey->ValueAt(R)))
      RowOf[*K] = R; // the first row of a key wins, as a locate would find it
  std::unordered_set<int64_t> ToDelete;
  if (!M.Active())
    M.Open();
  for (int R = 0; R < Result->RecordCount(); ++R) {
    const auto K = KeyValue(Key->ValueAt(R));
    if (!K)
      continue;
    const bool Remove = IsOne(Deleted, R) || IsOne(Filtered, R) || (Grant && IsZero(Grant, R));
    if (Remove) {
      if (RowOf.count(*K))
        ToDelete.insert(*K);
      continue;
    }
    ToDelete.erase(*K);
    auto It = RowOf.find(*K);
    if (It != RowOf.end()) {
      M.SetRecNo(It->second + 1);
      M.Edit();
    } else {
      M.Append();
    }
    for (const auto &[From, To] : Copy)
      To->SetAsVariant(From->ValueAt(R));
    M.Post();
    if (It == RowOf.end())
      RowOf[*K] = M.RecNo() - 1;
  }
  // Deleting from the last row up keeps the rows of the index valid.
  std::vector<int> Rows;
  for (int64_t K : ToDelete)
    Rows.push_back(RowOf[K]);
  std::sort(Rows.rbegin(), Rows.rend());
  for (int R : Rows) {
    M.SetRecNo(R + 1);
    M.Delete();
  }
}

// --- focus and selection ---

int32_t TOVBaseViewCtrl::SelectedID(int Index) const {
  return Index >= 0 && Index < SelectedCount() ? FSelectedIDs[static_cast<size_t>(Index)] : -1;
}

void TOVBaseViewCtrl::SaveFocusAndSelection() {
  UpdateSelectedIDs(true);
  FFocusKeeper.SetNeighbourID(FindNeighbourID(FSelectedIDs));
  if (!FFocusKeeper.Changed()) {
    FFocusKeeper.SetFocusedID(GetFocusedID());
    FFocusKeeper.AddSelectedList(FSelectedIDs);
  } else {
    const int32_t Focused = GetFocusedID();
    if (FFocusKeeper.FocusedID() == -1 && Focused == -1 && FFocusKeeper.SelectedCount() > 0) {
      FFocusKeeper.SetFocusedID(FFocusKeeper.Selected().front());
    } else {
      FFocusKeeper.SetFocusedID(Focused);
      FFocusKeeper.AddSelectedID(Focused);
    }
  }
}

void TOVBaseViewCtrl::RestoreFocusAndSelection() {
  ClearSelection();
  SetFocusedID(FFocusKeeper.FocusedID());
  if (GetFocusedID() != FFocusKeeper.FocusedID() && FFocusKeeper.NeighbourID() > 0) {
    SetFocusedID(FFocusKeeper.NeighbourID());
    FFocusKeeper.AddSelectedID(FFocusKeeper.NeighbourID());
  }
  SelectFocused();
  SelectIDs(FFocusKeeper.Selected());
  FFocusKeeper.Clear(true);
}

int32_t TOVBaseViewCtrl::FindNeighbourID(const std::vector<int32_t> &IDs) {
  TOVDataController *DC = GetDataController();
  if (!DC || !FMemData || !FMemData->Active())
    return -1;
  const auto Fits = [&](int Row) {
    if (DC->IsGroupRow(Row))
      return false;
    const int64_t K = DC->RowKey(Row);
    return K >= 0 && std::find(IDs.begin(), IDs.end(), static_cast<int32_t>(K)) == IDs.end();
  };
  const int Focused = DC->FocusedRow();
  const int Count = DC->RowCount();
  for (int R = Focused < 0 ? Count : DC->RowAfterFocusedPart(); R < Count; ++R)
    if (Fits(R))
      return static_cast<int32_t>(DC->RowKey(R));
  for (int R = Focused - 1; R >= 0; --R)
    if (Fits(R))
      return static_cast<int32_t>(DC->RowKey(R));
  return -1;
}

void TOVBaseViewCtrl::UpdateSelectedIDs(bool IncludeFocused) {
  FSelectedIDs.clear();
  TOVDataController *DC = GetDataController();
  if (!DC || !FMemData || !FMemData->Active())
    return;
  const std::vector<int64_t> Keys = DC->SelectedKeys();
  const int32_t Focused = GetFocusedID();
  if (Keys.empty() && Focused <= 0)
    return;
  for (int64_t K : Keys)
    if (K >= 0)
      FSelectedIDs.push_back(static_cast<int32_t>(K));
  if (IncludeFocused && Focused > 0 &&
      std::find(FSelectedIDs.begin(), FSelectedIDs.end(), Focused) == FSelectedIDs.end())
    FSelectedIDs.push_back(Focused);
}

void TOVBaseViewCtrl::SelectIDs(const std::vector<int32_t> &IDs) {
  TOVDataController *DC = GetDataController();
  if (!DC || !FMemData || !FMemData->Active() || IDs.empty())
    return;
  for (int32_t ID : IDs)
    DC->SelectKey(ID);
}

void TOVBaseViewCtrl::SelectFocused() {
  if (TOVDataController *DC = GetDataController())
    DC->SelectFocused();
}

bool TOVBaseViewCtrl::HasSelection() {
  TOVDataController *DC = GetDataController();
  return DC && !DC->SelectedKeys().empty();
}

bool TOVBaseViewCtrl::IsIDSelected(int32_t ID) const {
  return std::find(FSelectedIDs.begin(), FSelectedIDs.end(), ID) != FSelectedIDs.end();
}

void TOVBaseViewCtrl::ClearSelection() {
  if (TOVDataController *DC = GetDataController())
    DC->ClearSelection();
}

void TOVBaseViewCtrl::MakeFocusedVisible() {
  if (TOVDataController *DC = GetDataController())
    DC->MakeFocusedVisible();
}

int32_t TOVBaseViewCtrl::GetFocusedID() {
  TOVDataController *DC = GetDataController();
  if (!DC || !FMemData || !FMemData->Active())
    return -1;
  return static_cast<int32_t>(DC->FocusedKey());
}

void TOVBaseViewCtrl::SetFocusedID(int32_t ID) {
  TOVDataController *DC = GetDataController();
  if (!DC || !FMemData || !FMemData->Active())
    return;
  if (!FUpdating)
    BeginViewUpdate();
  DC->ClearFocus();
  DC->FocusKey(ID);
  if (!FUpdating)
    EndViewUpdate();
  MakeFocusedVisible();
}

int32_t TOVBaseViewCtrl::FocusedRecordID() const {
  return const_cast<TOVBaseViewCtrl *>(this)->GetFocusedID();
}

std::string TOVBaseViewCtrl::FocusedDisplayName() const {
  return const_cast<TOVBaseViewCtrl *>(this)->GetFocusedName();
}

// --- records ---

int TOVBaseViewCtrl::RowOfKey(int32_t ID) const {
  if (!FMemData || !FMemData->Active())
    return -1;
  const TField *Key = FMemData->FindField(GetKeyFieldName());
  if (!Key)
    return -1;
  for (int R = 0; R < FMemData->RecordCount(); ++R)
    if (auto K = KeyValue(Key->ValueAt(R)); K && *K == ID)
      return R;
  return -1;
}

TFieldValue TOVBaseViewCtrl::GetRecordValue(const std::string &FieldName, int32_t ID) const {
  const int Row = RowOfKey(ID);
  if (Row < 0)
    return {};
  const TField *F = FMemData->FindField(FieldName);
  return F ? F->ValueAt(Row) : TFieldValue();
}

TFieldValue TOVBaseViewCtrl::GetFocusedValue(const std::string &FieldName) {
  const int32_t ID = GetFocusedID();
  if (ID <= 0 || !FMemData || !FMemData->FindField(FieldName))
    return {};
  return GetRecordValue(FieldName, ID);
}

std::string TOVBaseViewCtrl::GetFocusedName() {
  const int32_t ID = GetFocusedID();
  if (ID <= 0 || !FMemData || !FMemData->FindField("Name"))
    return {};
  const TFieldValue V = GetRecordValue("name", ID);
  if (const auto *S = std::get_if<std::string>(&V))
    return *S;
  const int Row = RowOfKey(ID);
  return Row < 0 ? std::string() : GetRecordDisplayText("name", ID);
}

std::string TOVBaseViewCtrl::GetRecordDisplayText(const std::string &FieldName, int32_t ID) const {
  const int Row = RowOfKey(ID);
  if (Row < 0)
    return {};
  const TField *F = FMemData->FindField(FieldName);
  if (!F)
    return {};
  const TFieldValue V = F->ValueAt(Row);
  if (const auto *S = std::get_if<std::string>(&V))
    return *S;
  if (const auto *I = std::get_if<int64_t>(&V))
    return std::to_string(*I);
  if (const auto *D = std::get_if<double>(&V))
    return FloatToText(*D);
  if (const auto *B = std::get_if<bool>(&V))
    return *B ? "True" : "False";
  return {};
}

void TOVBaseViewCtrl::GetSelectedIDs(std::vector<int32_t> &IDs) {
  IDs.clear();
  UpdateSelectedIDs(true);
  IDs = FSelectedIDs;
}

bool TOVBaseViewCtrl::IsRootTask(int32_t ID) const {
  const int64_t Root = RootTaskID();
  return Root > 0 && ID == Root;
}

void TOVBaseViewCtrl::PostInBracket(
    const std::vector<std::pair<TBusEventKind, TOVEventData>> &Events) {
  TOVEventManager *M = Listener().Manager();
  if (!M)
    return;
  TOVEventBracket B(*M);
  for (const auto &[Kind, Data] : Events)
    M->PostEvent(Kind, Data);
}

void TOVBaseViewCtrl::InBatch(const std::function<void()> &Work) {
  BeginPacket();
  try {
    Work();
    ExecutePacket();
  } catch (...) {
    EndPacket();
    throw;
  }
  EndPacket();
}

std::unique_ptr<TOVRecordEditor> TOVBaseViewCtrl::CreateEditForm() {
  return FEditFormFactory ? FEditFormFactory(*this) : nullptr;
}

bool TOVBaseViewCtrl::AskRootName(std::string &Text) {
  QString T = QString::fromStdString(Text);
  if (!InputTextDialog(
          T, QCoreApplication::translate("TOVBaseViewCtrl", "Name"),
          QCoreApplication::translate("TOVBaseViewCtrl", "Enter the name of root task")))
    return false;
  Text = T.toStdString();
  return !Text.empty();
}

bool TOVBaseViewCtrl::EditRecord(int32_t &ID, bool AsCopy) {
  if (IsRootTask(ID)) {
    if (CurrentUserID() != 2)
      return false;
    std::string Name;
    const TFieldValue V = GetRecordValue("name", ID);
    if (const auto *S = std::get_if<std::string>(&V))
      Name = *S;
    if (!AskRootName(Name))
      return false;
    TSQLBuilder B;
    B.SetTableName("tasks");
    B.AddString("name", Name);
    B.SetWhere("id=" + std::to_string(ID));
    const int32_t Root = ID;
    InBatch([&] {
      CurrentCommand().AddSQL(B.GetUpdateSQL());
      PostInBracket({{ekTaskEdited, Root}});
    });
    return true;
  }
  BeforeEditRecord(ID);
  std::unique_ptr<TOVRecordEditor> Editor = CreateEditForm();
  if (!Editor)
    return false;
  PrepareEditForm(*Editor);
  Editor->SetEventManager(Listener().Manager());
  if (AsCopy)
    Editor->LoadAsCopy(ID);
  else
    Editor->LoadRecord(ID);
  if (Editor->RecordID() == ID || AsCopy) {
    if (Editor->ExecModal()) {
      ID = Editor->RecordID();
      return true;
    }
  }
  // A record that failed to load, or a new one left unsaved.
  if (Editor->RecordID() == 0 && !AsCopy) {
    // The record is gone (or a new one was not saved): every view drops it.
    const int32_t Gone = ID;
    InBatch([&] { PostInBracket({{GetChangeEventKind(), Gone}}); });
  }
  return false;
}

std::string TOVBaseViewCtrl::GetDeleteQuestion() const {
  std::string Q = Tr("Do you really want to delete selected records(%u)?");
  ReplaceAll(Q, "%u", std::to_string(FSelectedIDs.size()));
  return Q;
}

void TOVBaseViewCtrl::QueueDelete() {
  std::vector<int32_t> IDs;
  for (int32_t ID : FSelectedIDs)
    if (!IsRootTask(ID)) // the root group is never deleted, even when selected
      IDs.push_back(ID);
  if (IDs.empty())
    return;
  TSQLQueryData &Q = SQLQueryData();
  protocol::TFBSQLQuery &D = CurrentCommand().AddQuery();
  D.SetName(DeleteResultName);
  if (!Q.DeleteProcedureName().empty())
    D.SetSQL("select id_out,result from " + Q.DeleteProcedureName() + "(:ID,:id_user)");
  else
    D.SetSQL("delete from " + Q.Table + " where " + GetKeyFieldName() + "=:ID");
  for (int32_t ID : IDs) {
    protocol::TFBParamList &L = D.AddParamList();
    L.ParamByName("id").SetAsInteger(ID);
    L.ParamByName("id_user").SetAsInteger(CurrentUserID());
  }
}

void TOVBaseViewCtrl::CheckDeleteResult(const std::string &ResultName) {
  protocol::TFBResultItem *Item = ResultContainer().ItemByName(ResultName);
  TMemData *D = Item ? Item->GetDataSet() : nullptr;
  if (!D)
    return;
  const TField *Out = D->FindField("id_out");
  const TField *Res = D->FindField("result");
  if (!Out || !Res)
    return;
  std::vector<int32_t> Refused;
  for (int R = 0; R < D->RecordCount(); ++R)
    if (IsZero(Res, R))
      if (auto K = KeyValue(Out->ValueAt(R)))
        Refused.push_back(static_cast<int32_t>(*K));
  if (Refused.empty())
    return;
  SelectIDs(Refused);
  FUI.ShowError(Tr("Some records were not deleted"));
}

void TOVBaseViewCtrl::FocusEdited(int32_t ID) {
  ClearSelection();
  SetFocusedID(ID);
  SelectFocused();
}

void TOVBaseViewCtrl::ActionNewExecute(TCommandAction &) {
  int32_t ID = 0;
  if (EditRecord(ID, false))
    FocusEdited(ID);
}
void TOVBaseViewCtrl::ActionNewUpdate(TCommandAction &A) { A.Enabled = FMemData != nullptr; }

void TOVBaseViewCtrl::ActionEditExecute(TCommandAction &) {
  int32_t ID = GetFocusedID();
  if (EditRecord(ID, false))
    FocusEdited(ID);
}
void TOVBaseViewCtrl::ActionEditUpdate(TCommandAction &A) {
  const int32_t ID = GetFocusedID();
  A.Enabled = FMemData && ID > 0 && (!IsRootTask(ID) || CurrentUserID() == 2);
}

void TOVBaseViewCtrl::ActionDeleteExecute(TCommandAction &) {
  if (!FMemData || (GetFocusedID() <= 0 && !HasSelection()))
    return;
  UpdateSelectedIDs(true);
  if (FSelectedIDs.empty())
    return;
  if (!FUI.Confirm(GetDeleteQuestion()))
    return;
  BeginPacket();
  try {
    QueueDelete();
    AfterQueueDelete();
    if (TOVEventManager *M = Listener().Manager()) {
      TOVEventBracket B(*M);
      for (int32_t ID : FSelectedIDs)
        M->PostEvent(GetChangeEventKind(), ID);
      AfterPostDeleteEvents();
    } else {
      AfterPostDeleteEvents();
    }
    ExecutePacket();
    CheckDeleteResult(DeleteResultName);
  } catch (...) {
    EndPacket();
    throw;
  }
  EndPacket();
}
void TOVBaseViewCtrl::ActionDeleteUpdate(TCommandAction &A) {
  const int32_t ID = GetFocusedID();
  A.Enabled = FMemData && (ID > 0 || HasSelection()) && !IsRootTask(ID);
}

void TOVBaseViewCtrl::ActionRefreshExecute(TCommandAction &) {
  InBatch([this] { QueueRefresh(); });
}
void TOVBaseViewCtrl::ActionRefreshUpdate(TCommandAction &A) { A.Enabled = FMemData != nullptr; }

void TOVBaseViewCtrl::ActionCopyExecute(TCommandAction &) {
  int32_t ID = GetFocusedID();
  if (EditRecord(ID, true))
    FocusEdited(ID);
}
void TOVBaseViewCtrl::ActionCopyUpdate(TCommandAction &A) {
  const int32_t ID = GetFocusedID();
  A.Enabled = FMemData && ID > 0 && !IsRootTask(ID);
}

void TOVBaseViewCtrl::ActionRecordViewExecute(TCommandAction &) {
  const int32_t ID = GetFocusedID();
  if (ID < 0 || !FMemData)
    return;
  const int Row = RowOfKey(ID);
  if (Row >= 0 && FMemData->RecNo() != Row + 1) {
    FMemData->DisableControls();
    FMemData->First();
    FMemData->SetRecNo(Row + 1);
    FMemData->EnableControls();
  }
  auto *Form = new TFrmRecordView(nullptr);
  Form->SetDataSet(FMemData);
  FRecordViews.erase(std::remove_if(FRecordViews.begin(), FRecordViews.end(),
                                    [](const QPointer<QWidget> &F) { return F.isNull(); }),
                     FRecordViews.end());
  FRecordViews.emplace_back(Form);
  Form->show();
}
void TOVBaseViewCtrl::ActionRecordViewUpdate(TCommandAction &A) { A.Enabled = GetFocusedID() >= 0; }

} // namespace zel::client
