#include "client/views/TaskViewCtrl.h"

#include "client/connection/RunGuarded.h"
#include "client/core/AppPropertiesMng.h"
#include "client/core/RecurrenceManager.h"
#include "client/core/StatusManager.h"
#include "client/filters/CustomField.h"
#include "client/filters/FilterConditions.h"
#include "client/filters/FilterItem.h"
#include "client/filters/FilterManager.h"
#include "client/views/Layout.h"
#include "client/views/LayoutManager.h"
#include "client/views/TaskTreeViewCtrl.h"
#include "protocol/Arch.h"
#include "protocol/Packet.h"
#include "protocol/ResultContainer.h"
#include "widgets/GridView.h"
#include "widgets/TreeList.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace zel::client {

using protocol::TField;
using protocol::TFieldValue;
using protocol::TMemData;

namespace {

std::string Tr(const char *Text) {
  return QCoreApplication::translate("TOVBaseTaskViewCtrl", Text).toStdString();
}

std::optional<int64_t> AsInt(const TFieldValue &V) {
  if (const auto *I = std::get_if<int64_t>(&V))
    return *I;
  if (const auto *D = std::get_if<double>(&V))
    return static_cast<int64_t>(*D);
  if (const auto *B = std::get_if<bool>(&V))
    return *B ? 1 : 0;
  if (const auto *S = std::get_if<std::string>(&V)) {
    try {
      return std::stoll(*S);
    } catch (...) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<double> AsDate(const TFieldValue &V) {
  if (const auto *D = std::get_if<double>(&V))
    return *D;
  if (const auto *I = std::get_if<int64_t>(&V))
    return static_cast<double>(*I);
  return std::nullopt;
}

std::string AsText(const TFieldValue &V) {
  if (const auto *S = std::get_if<std::string>(&V))
    return *S;
  if (const auto *I = std::get_if<int64_t>(&V))
    return std::to_string(*I);
  return {};
}

void SetStampParam(protocol::TFBParam &P, const TFieldValue &Stamp) {
  if (const auto *S = std::get_if<double>(&Stamp))
    P.SetAsDateTime(*S);
  else
    P.Clear();
}

void ReplaceAll(std::string &Text, const std::string &From, const std::string &To) {
  for (size_t At = Text.find(From); At != std::string::npos; At = Text.find(From, At + To.size()))
    Text.replace(At, From.size(), To);
}

// Custom-field ids become part of SQL names: only positive decimals do.
bool IsPositiveDecimal(const std::string &ID) {
  if (ID.empty() || ID.size() > 9 || ID[0] == '0')
    return false;
  return std::all_of(ID.begin(), ID.end(), [](char C) { return C >= '0' && C <= '9'; });
}

const char *ValueTable(TCFFieldKind Kind) {
  switch (Kind) {
  case TCFFieldKind::cfkInteger: return "CF_INTEGER";
  case TCFFieldKind::cfkString: return "CF_STRING";
  case TCFFieldKind::cfkDate: return "CF_DATE";
  case TCFFieldKind::cfkTime: return "CF_TIME";
  case TCFFieldKind::cfkDateTime: return "CF_DATETIME";
  case TCFFieldKind::cfkList: return "CF_ARRAY";
  default: return "CF_CURRENCY";
  }
}

protocol::TFieldType FieldType(TCFFieldKind Kind) {
  switch (Kind) {
  case TCFFieldKind::cfkInteger:
  case TCFFieldKind::cfkList: return protocol::ftInteger;
  case TCFFieldKind::cfkString: return protocol::ftString;
  case TCFFieldKind::cfkDate: return protocol::ftDate;
  case TCFFieldKind::cfkTime: return protocol::ftTime;
  case TCFFieldKind::cfkDateTime: return protocol::ftDateTime;
  default: return protocol::ftFloat;
  }
}

constexpr const char *AccessJoin =
    "left join task_access_resource TAR_%AT% on TAR_%AT%.id_task = %VIEW%.%ID% and "
    "TAR_%AT%.id_resource = %ID_RESOURCE% and TAR_%AT%.access_type = %AT%";
constexpr const char *DuplicateTasksSQL =
    "select id_task_new,name,task_type from sp_duplicate_tasks(:id_task, :id_new_parent, "
    ":id_user, :new_date, :date_kind, :is_copy_permissions)";
constexpr const char *AccessItems[] = {"grant_create", "grant_edit", "grant_delete",
                                       "grant_editgrant", "grant_view"};

} // namespace

bool NextPriority(int Value, bool Up, int &NewValue, std::string &OldName, std::string &NewName) {
  constexpr int N = static_cast<int>(std::size(PrioritySteps));
  int Index = -1;
  for (int I = 0; I < N; ++I)
    if (PrioritySteps[I].Value == Value)
      Index = I;
  int Next = -1;
  if (Index >= 0) {
    OldName = PrioritySteps[Index].Name;
    Next = Up ? Index + 1 : Index - 1;
  } else {
    // Not one of the six: the nearest standard one in the asked direction.
    OldName = std::to_string(Value);
    if (Up) {
      for (int I = 0; I < N && Next < 0; ++I)
        if (PrioritySteps[I].Value > Value)
          Next = I;
    } else {
      for (int I = N - 1; I >= 0 && Next < 0; --I)
        if (PrioritySteps[I].Value < Value)
          Next = I;
    }
  }
  if (Next < 0 || Next >= N)
    return false;
  NewValue = PrioritySteps[Next].Value;
  NewName = PrioritySteps[Next].Name;
  return true;
}

TOVBaseTaskViewCtrl::TOVBaseTaskViewCtrl(Tdm_bridge_client &Module,
                                         TBaseSimpleViewCtrlManager &Manager, TConnectionUI &UI,
                                         QObject *Owner)
    : TOVBaseTGViewCtrl(Module, Manager, UI, Owner) {
  std::vector<int> Kinds;
  for (int K = 1; K <= 47; ++K)
    if (K != 8 && !(K >= 27 && K <= 32) && K != 34 && K != 39 && K != 40)
      Kinds.push_back(K);
  SubscribeTaskEvents(Kinds);
  RegisterEventHandler(ekLocateTask, [this](TBusEventKind, const TOVEventData &D,
                                            const std::string &) {
    if (auto ID = RecordIdOf(D)) {
      ClearSelection();
      SetFocusedID(*ID);
      SelectFocused();
      if (GetFocusedID() != *ID)
        this->UI().ShowInformation(Tr("The task is not found.\rIt might have been hidden by one "
                                      "of the applied filters."));
    }
  });
  // Only tree views with a group filter act on it (AddSavedGroupToFilter).
  RegisterEventHandler(ekTaskGroupSaved,
                       [this](TBusEventKind, const TOVEventData &, const std::string &Text) {
                         int32_t ID = 0, Parent = 0;
                         std::string Name;
                         try {
                           protocol::TMemoryStream Stream(Text);
                           protocol::TArch A(Stream);
                           ID = A.ReadInteger();
                           Parent = A.ReadInteger();
                           Name = A.ReadString();
                         } catch (const std::exception &) {
                           return; // not the editor's archive: nothing to add
                         }
                         AddSavedGroupToFilter(ID, Parent, Name);
                       });
  RegisterTaskCommands();
  TSQLQueryData &Q = SQLQueryData();
  Q.Table = "tasks";
  Q.View = "mv_tasks";
  Q.ViewSynonim = "T";
  Q.ClearSelectItems();
  Q.SetSelectItem("*", "1");
  Q.SetDeleteProcedureName("SP_MARK_TASK_AS_DELETE");
  Q.SetFollowProcedureName("sp_change_follow");
  Q.SetUpdateMode(ovuAllRecordsNextOnly);
  FollowEventKind = ekTaskOrderChanged;
}

void TOVBaseTaskViewCtrl::SubscribeTaskEvents(const std::vector<int> &Kinds) {
  const std::unordered_set<int> On(Kinds.begin(), Kinds.end());
  for (int K = 1; K <= 54; ++K) {
    const auto Kind = static_cast<TBusEventKind>(K);
    if (On.count(K))
      RegisterEventHandler(Kind, [this](TBusEventKind Ev, const TOVEventData &D,
                                        const std::string &T) { TaskDataChanged(Ev, D, T); });
    else
      RegisterEventHandler(Kind, nullptr);
  }
}

void TOVBaseTaskViewCtrl::SetCFManager(TCFManager *Manager) { FCFManager = Manager; }

bool TOVBaseTaskViewCtrl::ArchiveMode() const { return FProps && FProps->ArchiveMode(); }

void TOVBaseTaskViewCtrl::HideInArchive(TCommandAction &A, bool EnabledOutside) {
  const bool Arch = ArchiveMode();
  A.Visible = !Arch;
  A.Enabled = !Arch && EnabledOutside;
}

// --- reading rows ---

int TOVBaseTaskViewCtrl::RowIndex(int32_t ID) const { return RowOfKey(ID); }

TFieldValue TOVBaseTaskViewCtrl::RowValue(int32_t ID, const char *Field) const {
  return GetRecordValue(Field, ID);
}

int TOVBaseTaskViewCtrl::GetFocusedTaskType() {
  auto V = AsInt(GetFocusedValue("TASK_TYPE"));
  return V ? static_cast<int>(*V) : -1;
}

int TOVBaseTaskViewCtrl::GetFocusedPriority() {
  auto V = AsInt(GetFocusedValue("PRIORITY"));
  return V ? static_cast<int>(*V) : -1;
}

std::vector<int32_t> TOVBaseTaskViewCtrl::Selection() {
  UpdateSelectedIDs(true);
  return SelectedIDs();
}

int32_t TOVBaseTaskViewCtrl::GetNewTaskParent() {
  int32_t Parent = -1;
  if (!MemData())
    return Parent;
  if (TreeList()) {
    const int Type = GetFocusedTaskType();
    if (Type == 1)
      Parent = GetFocusedID();
    else if (Type == 2) {
      auto P = AsInt(GetFocusedValue("ID_PARENT"));
      Parent = P ? static_cast<int32_t>(*P) : static_cast<int32_t>(GetRootID());
    }
  }
  return Parent;
}

// --- events ---

void TOVBaseTaskViewCtrl::TaskDataChanged(TBusEventKind Kind, const TOVEventData &Data,
                                          const std::string &) {
  // Rights changes stamp no task either: a diff would miss rows that became
  // visible or hidden.
  if (Kind == ekGrantsChanged || (Kind >= ekTaskFilterApplied && Kind <= ekCustomFieldDeleted)) {
    if (SQLQueryData().UpdateMode() != ovuAllRecords)
      SQLQueryData().SetUpdateMode(ovuAllRecordsNextOnly);
  }
  QueueRefresh();
  // Changed and inserted items stay selected after the refresh.
  const int K = static_cast<int>(Kind);
  if (K == 4 || K == 5 || K == 7 || K == 9 || K == 11 || K == 12)
    if (auto ID = RecordIdOf(Data); ID && *ID > 0)
      FocusKeeper().AddSelectedID(*ID);
}

void TOVBaseTaskViewCtrl::FocusedRecordChanged() {
  TOVEventManager *M = Listener().Manager();
  if (!M)
    return;
  TOVEventBracket B(*M);
  if (GetFocusedTaskType() == 2)
    M->PostEvent(ekFocusedTaskChanged, static_cast<TBaseSimpleViewCtrl *>(this));
  else
    M->PostEvent(ekFocusedTaskChanged, int32_t(-1));
  M->PostEvent(ekFocusedRecordChanged, static_cast<TBaseSimpleViewCtrl *>(this));
}

// --- the task select ---

void TOVBaseTaskViewCtrl::PrepareQuery() {
  TSQLQueryData &Q = SQLQueryData();
  if (MemData())
    SetSelectFromMemData(Q, *MemData());
  std::string Template = AccessJoin;
  ReplaceAll(Template, "%ID%", GetKeyFieldName());
  ReplaceAll(Template, "%VIEW%", Q.GetViewSQLName());
  ReplaceAll(Template, "%ID_RESOURCE%", std::to_string(CurrentUserID()));
  Q.RemoveJoins("TAR_");
  for (int N = 1; N <= 5; ++N) {
    std::string J = Template;
    ReplaceAll(J, "%AT%", std::to_string(N));
    Q.SetJoin("TAR_" + std::to_string(N), J);
    Q.SetSelectItem(AccessItems[N - 1], "COALESCE(cast(TAR_" + std::to_string(N) +
                                            ".is_data as integer),cast(0 as integer))");
  }
  if ((GridView() || TreeList()) && LayoutManager()) {
    uint8_t Mode = 0;
    try {
      Mode = LayoutManager()->Current(LayoutKind()).Preview();
    } catch (const std::exception &) {
      Mode = 0;
    }
    const std::string NoBlob = "(select data from get_blob_null)";
    if (!Q.GetSelectItem("note").empty())
      Q.SetSelectItem("note", Mode == 1 ? "note_plain" : Mode == 2 ? "1" : NoBlob);
    else if (!Q.GetSelectItem("CFVIEW_LIST").empty())
      Q.SetSelectItem("CFVIEW_LIST", Mode == 3 ? "1" : NoBlob);
  }
  if (!TreeList())
    Q.HardWhereItems.SetValue("is_arch", ArchiveMode() ? "is_arch=1" : "is_arch=0");
  Q.HardWhereItems.SetValue("is_delete", "is_delete=0");
  Q.HardWhereItems.Remove("is_view");
  if (!(Q.UpdateMode() == ovuDiff && Q.LastModifiedDate() > 0))
    Q.HardWhereItems.SetValue("is_view", "(TAR_5.is_data = 1)");
  TOVBaseTGViewCtrl::PrepareQuery();
  SetCustomFieldJoins();
}

void TOVBaseTaskViewCtrl::SetCustomFieldJoins() {
  if (!FCFManager)
    return;
  TSQLQueryData &Q = SQLQueryData();
  Q.RemoveJoins("CFT_");
  const std::string ViewID = Q.GetViewSQLName() + "." + GetKeyFieldName();
  for (int I = 0; I < FCFManager->GetFieldCount(); ++I) {
    const TCFField *F = FCFManager->GetField(I);
    if (!F || !IsPositiveDecimal(F->ID()))
      continue;
    const std::string &ID = F->ID();
    Q.SetJoin("CFT_" + ID, std::string("left join ") + ValueTable(F->Kind()) + " CFT_" + ID +
                               " on CFT_" + ID + ".id_task=" + ViewID + " and CFT_" + ID +
                               ".id_cf=" + ID);
    Q.SetSelectItem("CF_" + ID, "CFT_" + ID + ".val");
  }
}

void TOVBaseTaskViewCtrl::BeginDataUpdate() {
  TOVBaseTGViewCtrl::BeginDataUpdate();
  TMemData *D = MemData();
  if (!FCFManager || !D)
    return;
  for (int I = 0; I < FCFManager->GetFieldCount(); ++I) {
    const TCFField *F = FCFManager->GetField(I);
    if (!F || !IsPositiveDecimal(F->ID()) || D->FindField("CF_" + F->ID()))
      continue;
    D->AddField("CF_" + F->ID(), FieldType(F->Kind()),
                F->Kind() == TCFFieldKind::cfkString ? 255 : 0);
  }
}

void TOVBaseTaskViewCtrl::EndDataUpdate(TMemData *Result) {
  TOVBaseTGViewCtrl::EndDataUpdate(Result);
  FLoaded = true;
}

void TOVBaseTaskViewCtrl::ResetToFullReload(bool Visible) {
  if (!Visible || !FLoaded)
    return;
  SQLQueryData().SetUpdateMode(ovuAllRecordsNextOnly);
  QueueRefresh();
  FLoaded = false;
}

// --- results ---

void TOVBaseTaskViewCtrl::CheckTaskResult(const std::string &ResultName) {
  protocol::TFBResultItem *Item = ResultContainer().ItemByName(ResultName);
  TMemData *D = Item ? Item->GetDataSet() : nullptr;
  const TField *Res = D ? D->FindField("result") : nullptr;
  if (!Res)
    return;
  for (int R = 0; R < D->RecordCount(); ++R) {
    auto V = AsInt(Res->ValueAt(R));
    if (!V)
      continue;
    const char *Text = nullptr;
    if (*V == 0)
      Text = "You don't have privileges to edit, delete or move the selected task(s).";
    else if (*V == 3)
      Text = "Some task(s) have been modfied by another user. You need to refresh view.";
    else if (*V == 4)
      Text = "Invaild task group.";
    if (Text) {
      UI().ShowInformation(Tr(Text));
      return;
    }
  }
}

void TOVBaseTaskViewCtrl::RemoveNestedIDs(std::vector<int32_t> &IDs) const {
  const std::unordered_set<int32_t> In(IDs.begin(), IDs.end());
  std::vector<int32_t> Out;
  for (int32_t ID : IDs) {
    bool Nested = false;
    std::unordered_set<int32_t> Seen{ID};
    for (auto P = AsInt(GetRecordValue("ID_PARENT", ID)); P && !Nested;) {
      const auto Parent = static_cast<int32_t>(*P);
      if (!Seen.insert(Parent).second)
        break; // a cycle in the data: stop walking
      // The root never moves nor goes, so it holds nothing back.
      if (In.count(Parent) && !IsRootTask(Parent))
        Nested = true;
      else
        P = AsInt(GetRecordValue("ID_PARENT", Parent));
    }
    if (!Nested)
      Out.push_back(ID);
  }
  IDs = std::move(Out);
}

void TOVBaseTaskViewCtrl::PostEdited(const std::vector<int32_t> &IDs) {
  // A listener hears only the last event of a kind in a bracket, and the
  // detail panels (history, notes, resources) follow the focused task:
  // its event goes last so that they reload.
  const int32_t Focused = GetFocusedID();
  std::vector<std::pair<TBusEventKind, TOVEventData>> Events;
  for (int32_t ID : IDs)
    if (ID != Focused)
      Events.push_back({ekTaskEdited, ID});
  if (std::find(IDs.begin(), IDs.end(), Focused) != IDs.end())
    Events.push_back({ekTaskEdited, Focused});
  PostInBracket(Events);
}

void TOVBaseTaskViewCtrl::AddRecalcCommand() { Module().AddRecalcTask(false); }

// --- commands ---

void TOVBaseTaskViewCtrl::ChangeStatus(int32_t StatusID, const std::vector<int32_t> &IDs) {
  if (StatusID <= 0 || IDs.empty())
    return;
  BeginPacket();
  try {
    protocol::TFBSQLQuery &Q = CurrentCommand().AddSQL(ChangeStatusSQL, nullptr, "ChangeStatus");
    TOVFocuseAndSelectData &K = FocusKeeper();
    K.ClearSelected();
    K.SetFocusedID(GetFocusedID());
    for (int32_t ID : IDs) {
      K.AddSelectedID(ID);
      protocol::TFBParamList &L = Q.AddParamList();
      L.ParamByName("id_task").SetAsInteger(ID);
      L.ParamByName("id_user").SetAsInteger(CurrentUserID());
      L.ParamByName("id_status").SetAsInteger(StatusID);
      L.ParamByName("is_recurrence").SetAsInteger(0);
      SetStampParam(L.ParamByName("modified_stamp"), GetRecordValue("modified_stamp", ID));
      for (const char *N : {"begin_date", "end_date", "recurrence_data", "actual_start",
                            "actual_finish", "recurrence_info"})
        L.ParamByName(N).Clear();
      double Offset = 0, Duration = 0;
      if (std::unique_ptr<TRecurrenceManager> R = LoadRecurrence(ID, Offset, Duration))
        Module().SetDuplicateRecurrenceParams(CurrentUserID(), ID, *R, Q, Offset, Duration);
    }
    AddRecalcCommand();
    PostEdited(IDs);
    ExecutePacket();
    CheckTaskResult("ChangeStatus");
  } catch (...) {
    EndPacket();
    throw;
  }
  EndPacket();
}

bool TOVBaseTaskViewCtrl::ChangeParent(int32_t NewParentID, std::vector<int32_t> IDs) {
  if (ArchiveMode() || IDs.empty())
    return true;
  RemoveNestedIDs(IDs);
  BeginPacket();
  try {
    Module().AddCheckCreate(NewParentID, CurrentUserID());
    protocol::TFBSQLQuery &Q = CurrentCommand().AddSQL(ChangeParentSQL, nullptr, "ChangeParent");
    for (int32_t ID : IDs) {
      if (IsRootTask(ID))
        continue;
      protocol::TFBParamList &L = Q.AddParamList();
      L.ParamByName("id_task").SetAsInteger(ID);
      L.ParamByName("id_user").SetAsInteger(CurrentUserID());
      L.ParamByName("id_parent_new").SetAsInteger(NewParentID);
    }
    AddRecalcCommand();
    PostEdited(IDs);
    TOVFocuseAndSelectData &K = FocusKeeper();
    K.ClearSelected();
    K.SetFocusedID(GetFocusedID());
    K.AddSelectedList(IDs);
    ExecutePacket();
    CheckTaskResult("ChangeParent");
  } catch (...) {
    EndPacket();
    throw;
  }
  EndPacket();
  return true;
}

bool TOVBaseTaskViewCtrl::ChangeArchiveFlag(std::vector<int32_t> IDs, bool Archive) {
  if (IDs.empty())
    return true;
  BeginPacket();
  try {
    protocol::TFBSQLQuery &Q =
        CurrentCommand().AddSQL(ChangeArchiveFlagSQL, nullptr, "ChangeArchiveFlag");
    for (int32_t ID : IDs) {
      if (IsRootTask(ID))
        continue;
      protocol::TFBParamList &L = Q.AddParamList();
      L.ParamByName("is_process_subtasks").SetAsInteger(1);
      L.ParamByName("is_check_grants").SetAsInteger(1);
      L.ParamByName("id_task").SetAsInteger(ID);
      L.ParamByName("id_user").SetAsInteger(CurrentUserID());
      L.ParamByName("val").SetAsInteger(Archive ? 1 : 0);
    }
    AddRecalcCommand();
    PostEdited(IDs);
    FocusKeeper().ClearSelected();
    FocusKeeper().SetFocusedID(GetFocusedID());
    ExecutePacket();
    CheckTaskResult("ChangeArchiveFlag");
  } catch (...) {
    EndPacket();
    throw;
  }
  EndPacket();
  return true;
}

void TOVBaseTaskViewCtrl::ChangePriority(std::vector<int32_t> IDs, bool Up) {
  if (!MemData() || GetFocusedID() <= 0 || GetFocusedTaskType() != 2)
    return;
  if (FPriorityChanging || IDs.empty())
    return;
  FPriorityChanging = true;
  struct TGuard {
    bool &Flag;
    ~TGuard() { Flag = false; }
  } Guard{FPriorityChanging};
  BeginPacket();
  try {
    protocol::TFBSQLQuery &Q =
        CurrentCommand().AddSQL(ChangePrioritySQL, nullptr, "ChangePriority");
    std::vector<int32_t> Kept;
    for (auto It = IDs.rbegin(); It != IDs.rend(); ++It) {
      const int32_t ID = *It;
      if (AsInt(GetRecordValue("TASK_TYPE", ID)).value_or(-1) != 2)
        continue;
      const int64_t P = AsInt(GetRecordValue("PRIORITY", ID)).value_or(-1);
      int NewValue = 0;
      std::string OldName, NewName;
      if (P <= 0 || !NextPriority(static_cast<int>(P), Up, NewValue, OldName, NewName))
        continue;
      protocol::TFBParamList &L = Q.AddParamList();
      L.ParamByName("id_task").SetAsInteger(ID);
      L.ParamByName("id_user").SetAsInteger(CurrentUserID());
      L.ParamByName("pvalue").SetAsInteger(NewValue);
      L.ParamByName("disp_old").SetAsString(OldName);
      L.ParamByName("disp_new").SetAsString(NewName);
      const TFieldValue Stamp = GetRecordValue("modified_stamp", ID);
      if (const auto *S = std::get_if<double>(&Stamp))
        L.ParamByName("modified_stamp").SetAsDateTime(*S);
      else
        L.ParamByName("modified_stamp").Clear();
      Kept.insert(Kept.begin(), ID);
    }
    AddRecalcCommand();
    for (int32_t ID : Kept)
      PostInBracket({{ekTaskEdited, ID}});
    FocusKeeper().ClearSelected();
    FocusKeeper().SetFocusedID(GetFocusedID());
    FocusKeeper().AddSelectedList(Kept);
    ExecutePacket();
    CheckTaskResult("ChangePriority");
  } catch (...) {
    EndPacket();
    throw;
  }
  EndPacket();
}

void TOVBaseTaskViewCtrl::SetFollowByAnsi() {
  const int32_t Focused = GetFocusedID();
  if (Focused <= 0 || !IsFollowSorted())
    return;
  int64_t Parent = Focused;
  if (GetFocusedTaskType() == 2)
    Parent = AsInt(GetFocusedValue("ID_PARENT")).value_or(GetRootID());
  InBatch([&] {
    protocol::TFBSQLQuery &Q = CurrentCommand().AddSQL(FollowByAnsiSQL, nullptr, "FollowByAnsi");
    protocol::TFBParamList &L = Q.AddParamList();
    L.ParamByName("id_user").SetAsInteger(CurrentUserID());
    L.ParamByName("id_parent").SetAsInteger(static_cast<int32_t>(Parent));
    AddRecalcCommand();
    PostInBracket({{ekTaskOrderChanged, TOVEventData{}}});
    FocusKeeper().ClearSelected();
    FocusKeeper().SetFocusedID(Focused);
    FocusKeeper().AddSelectedID(Focused);
  });
}

std::unique_ptr<TRecurrenceManager> TOVBaseTaskViewCtrl::LoadRecurrence(int32_t ID, double &Offset,
                                                                        double &Duration) {
  if (AsInt(GetRecordValue("IS_RECURRENCE", ID)).value_or(0) != 1)
    return nullptr;
  const std::string Stored = AsText(GetRecordValue("RECURRENCE", ID));
  if (Stored.empty())
    return nullptr; // counts as not recurring
  auto R = std::make_unique<TRecurrenceManager>();
  R->SetXMLDoc(&Module().xml);
  protocol::TMemoryStream Stream(Stored);
  const bool Read = R->LoadFromStream(&Stream);
  R->SetXMLDoc(nullptr);
  if (!Read)
    return nullptr;
  const std::optional<double> Begin = AsDate(GetRecordValue("BEGIN_DATE", ID));
  const std::optional<double> End = AsDate(GetRecordValue("END_DATE", ID));
  Offset = Begin ? *Begin - std::floor(*Begin) : 0;
  Duration = Begin && End ? *End - *Begin : 0;
  return R;
}

void TOVBaseTaskViewCtrl::RollUpRecurrence(int32_t ID) {
  if (ID < 0)
    return;
  double Offset = 0, Duration = 0;
  std::unique_ptr<TRecurrenceManager> R = LoadRecurrence(ID, Offset, Duration);
  if (!R)
    return;
  InBatch([&] {
    protocol::TFBParamList &L = CurrentCommand().AddSQL(CheckModifiedStampSQL).AddParamList();
    L.ParamByName("id_task").SetAsInteger(ID);
    SetStampParam(L.ParamByName("modified_stamp"), GetRecordValue("modified_stamp", ID));
    Module().AddDuplicateRecurrenceTask(ID, CurrentUserID(), Offset, Duration, R.get());
    AddRecalcCommand();
    PostInBracket({{ekTaskEdited, ID}});
  });
}

void TOVBaseTaskViewCtrl::TasksReport() {
  const std::vector<int32_t> IDs = Selection();
  if (FTaskReport && !IDs.empty())
    FTaskReport(IDs);
}

void TOVBaseTaskViewCtrl::SendTasks() {
  if (ArchiveMode() || !FSendTasks)
    return;
  const std::vector<int32_t> IDs = Selection();
  std::vector<std::string> Resources;
  for (int32_t ID : IDs)
    Resources.push_back(AsText(GetRecordValue("RESOURCE_ID_LIST", ID)));
  FSendTasks(IDs, Resources, *this);
}

std::vector<int32_t> TOVBaseTaskViewCtrl::GetAncestorIDs(int32_t ID) const {
  std::vector<int32_t> Out;
  std::unordered_set<int32_t> Seen{ID};
  for (auto P = AsInt(GetRecordValue("ID_PARENT", ID)); P;
       P = AsInt(GetRecordValue("ID_PARENT", static_cast<int32_t>(*P)))) {
    const auto Parent = static_cast<int32_t>(*P);
    if (!Seen.insert(Parent).second)
      break; // a cycle in the data
    Out.push_back(Parent);
  }
  return Out;
}

void TOVBaseTaskViewCtrl::AddSavedGroupToFilter(int32_t GroupID, int32_t ParentID,
                                                const std::string &Name) {
  auto *Tree = dynamic_cast<TOVBaseTaskTreeViewCtrl *>(this);
  TOVFilterManager *M = Tree ? Tree->GroupFilterManager() : nullptr;
  if (!TreeList() || !M || !M->GetCurrentItem())
    return;
  TOVFilterCondition_Array *C = Tree->GroupFilterCondition();
  if (!C || C->GetValueCount() == 0 || C->HasValue(std::to_string(GroupID)))
    return;
  std::vector<int32_t> Chain = GetAncestorIDs(ParentID);
  Chain.insert(Chain.begin(), ParentID);
  const bool Inside = std::any_of(Chain.begin(), Chain.end(),
                                  [C](int32_t ID) { return C->HasValue(std::to_string(ID)); });
  if (!Inside)
    return;
  TOVFilterUpdate U(M);
  C->AddValue(std::to_string(GroupID), Name);
}

void TOVBaseTaskViewCtrl::DuplicateTasks(int32_t Target, std::vector<int32_t> IDs) {
  TSelectTaskGroupValue Picked;
  if (Target <= 0) {
    if (!FSelectTaskGroup || !FSelectTaskGroup(Picked, {}))
      return;
    Target = Picked.GroupID;
  } else if (IDs.empty()) {
    std::string Caption = Tr("Select Group to be inserted");
    const TFieldValue N = GetRecordValue("name", Target);
    if (const auto *S = std::get_if<std::string>(&N))
      Caption += " " + Tr("into") + " '" + *S + "'";
    TSelectTaskGroupValue Source;
    if (!FSelectTaskGroup || !FSelectTaskGroup(Source, Caption) || Source.GroupID <= 0)
      return;
    IDs = {Source.GroupID};
  }
  if (Target <= 0 || IDs.empty())
    return;
  RemoveNestedIDs(IDs);
  BeginPacket();
  try {
    protocol::TFBSQLQuery &Q =
        CurrentCommand().AddSQL(DuplicateTasksSQL, nullptr, "DuplicateTasks");
    for (int32_t ID : IDs) {
      if (IsRootTask(ID))
        continue;
      protocol::TFBParamList &L = Q.AddParamList();
      L.ParamByName("id_task").SetAsInteger(ID);
      L.ParamByName("id_new_parent").SetAsInteger(Target);
      L.ParamByName("id_user").SetAsInteger(CurrentUserID());
      L.ParamByName("is_copy_permissions").SetAsInteger(Picked.CopyPermissions ? 1 : 0);
      if (Picked.Date) {
        L.ParamByName("date_kind").SetAsInteger(Picked.DateKind);
        L.ParamByName("new_date").SetAsDateTime(*Picked.Date);
      } else {
        L.ParamByName("new_date").Clear();
        L.ParamByName("date_kind").Clear();
      }
    }
    AddRecalcCommand();
    PostInBracket({{ekTaskInserted, TOVEventData{}}});
    ExecutePacket();
    std::vector<int32_t> New;
    if (protocol::TFBResultItem *Item = ResultContainer().ItemByName("DuplicateTasks"))
      if (protocol::TMemData *D = Item->GetDataSet())
        if (const protocol::TField *F = D->FindField("id_task_new"))
          for (int R = 0; R < D->RecordCount(); ++R)
            if (auto V = AsInt(F->ValueAt(R)); V && *V > 0)
              New.push_back(static_cast<int32_t>(*V));
    if (!New.empty()) {
      FocusKeeper().ClearSelected();
      FocusKeeper().SetFocusedID(New.front());
      FocusKeeper().AddSelectedList(New);
      RestoreFocusAndSelection();
    }
  } catch (...) {
    EndPacket();
    throw;
  }
  EndPacket();
}

void TOVBaseTaskViewCtrl::QueueDelete() {
  std::vector<int32_t> IDs = SelectedIDs();
  RemoveNestedIDs(IDs);
  // The delete sends the view's own list, so that list must become the one
  // without the nested items (selecting them again only adds to the view).
  ClearSelection();
  SelectIDs(IDs);
  UpdateSelectedIDs(false);
  TOVBaseTGViewCtrl::QueueDelete();
}

void TOVBaseTaskViewCtrl::BeforeEditRecord(int32_t ID) {
  InBatch([&] {
    PostInBracket({{ekTaskBeforeEdit, ID}});
    AddRecalcCommand();
  });
}

std::string TOVBaseTaskViewCtrl::GetDeleteQuestion() const {
  const int Type = const_cast<TOVBaseTaskViewCtrl *>(this)->GetFocusedTaskType();
  std::string Q = Type == 2
                      ? Tr("Are you sure you want to delete all(%u) selected task(s)?")
                      : Tr("Are you sure you want to delete all(%u) selected task group(s)?\rAll "
                           "tasks within selected task group(s) will be removed too!");
  ReplaceAll(Q, "%u", std::to_string(SelectedIDs().size()));
  return Q;
}

std::string TOVBaseTaskViewCtrl::GetFocusedName() {
  const std::string Name = TOVBaseTGViewCtrl::GetFocusedName();
  const auto Number = AsInt(GetFocusedValue("TASK_NUMBER"));
  if (GetFocusedID() > 0 && Number && GetFocusedTaskType() != 1)
    return " " + Tr("Task") + ": #" + std::to_string(*Number) + " - '" + Name + "'";
  return " " + Tr("Task group") + ": '" + Name + "'";
}

// --- editors ---

std::unique_ptr<TOVTaskEditor> TOVBaseTaskViewCtrl::CreateTaskEditor(int TaskType) {
  if ((TaskType != 1 && TaskType != 2) || !FTaskEditorFactory)
    return nullptr;
  return FTaskEditorFactory(TaskType, *this);
}

std::unique_ptr<TOVRecordEditor> TOVBaseTaskViewCtrl::CreateEditForm() {
  return CreateTaskEditor(GetFocusedTaskType());
}

void TOVBaseTaskViewCtrl::PrepareEditForm(TOVRecordEditor &Editor) {
  TOVBaseTGViewCtrl::PrepareEditForm(Editor);
  if (auto *E = dynamic_cast<TOVTaskEditor *>(&Editor)) {
    E->OnGetNewParent = [this] { return GetNewTaskParent(); };
    E->OnGetNewStatus = [this] { return ChosenNewTaskStatus; };
    E->ChangeLog = FChangeLog;
  }
}

void TOVBaseTaskViewCtrl::NewTask(int TaskType) {
  if (!MemData() || ArchiveMode())
    return;
  std::unique_ptr<TOVTaskEditor> E = CreateTaskEditor(TaskType);
  if (!E)
    return;
  PrepareEditForm(*E);
  E->SetEventManager(Listener().Manager());
  E->LoadRecord(0);
  if (E->ExecModal()) {
    ClearSelection();
    SetFocusedID(E->RecordID());
    SelectFocused();
  }
}

bool TOVBaseTaskViewCtrl::LocateTaskNumber(int64_t Number) {
  const TMemData *D = MemData();
  const TField *N = D ? D->FindField("task_number") : nullptr;
  const TField *Key = D ? D->FindField(GetKeyFieldName()) : nullptr;
  if (!N || !Key)
    return false;
  for (int R = 0; R < D->RecordCount(); ++R) {
    if (AsInt(N->ValueAt(R)) != Number)
      continue;
    const auto ID = AsInt(Key->ValueAt(R));
    TCommandAction *Edit = GetActionByIndex(cmdEdit);
    if (!ID || !Edit)
      return false;
    SetFocusedID(static_cast<int32_t>(*ID));
    if (GetFocusedID() != *ID)
      return false;
    SelectFocused();
    Edit->Execute();
    return true;
  }
  return false;
}

void TOVBaseTaskViewCtrl::FindTaskByNumber(int64_t Number) {
  TOVFilterManager *M = GetFilterManager();
  if (!M || !MemData() || Number <= 0)
    return;
  UI().RaiseApplication();
  if (LocateTaskNumber(Number))
    return;
  M->EnsureCurrentItem();
  TOVFilterItem *Item = M->GetCurrentItem();
  if (!Item)
    return;
  // The number condition is exclusive and clears the user's conditions:
  // keep them to put back when the task cannot be shown.
  TOVFilterItem Saved(M);
  Saved.Assign(*Item, true);
  InBatch([&] {
    {
      TOVFilterUpdate U(M);
      TOVFilterCondition *C = Item->FindCondition("TaskNumber");
      if (!C)
        C = Item->AddCondition("TaskNumber", "TOVFilterCondition_Integer");
      if (auto *I = dynamic_cast<TOVFilterCondition_Integer *>(C))
        I->SetIntValue(static_cast<int32_t>(Number));
    }
    M->Apply();
  });
  if (LocateTaskNumber(Number))
    return;
  bool Toggled = false;
  if (OnToggleArchiveMode) {
    OnToggleArchiveMode();
    Toggled = true;
    if (LocateTaskNumber(Number))
      return;
  }
  if (Toggled)
    OnToggleArchiveMode();
  InBatch([&] {
    {
      TOVFilterUpdate U(M);
      Item->Assign(Saved, true);
    }
    M->Apply();
  });
  std::string Text = Tr("Task #%u is not found.");
  ReplaceAll(Text, "%u", std::to_string(Number));
  UI().ShowInformation(Text);
}

void TOVBaseTaskViewCtrl::SetStatusMenu(QMenu *Menu, TOVStatusManager *Statuses) {
  if (FStatusMenu)
    FStatusMenu->disconnect(this);
  FStatusMenu = Menu;
  FStatuses = Statuses;
  if (Menu)
    connect(Menu, &QMenu::aboutToShow, this, [this] { StatusMenuPopup(); });
}

void TOVBaseTaskViewCtrl::StatusMenuPopup() {
  if (!FStatusMenu)
    return;
  FStatusMenu->clear();
  if (!FStatuses)
    return;
  std::vector<TOVStatusGroup *> Groups;
  FStatuses->GetGroups(Groups, true);
  for (TOVStatusGroup *G : Groups) {
    QMenu *Target = FStatusMenu;
    if (Groups.size() > 1) {
      Target = FStatusMenu->addMenu(QString::fromStdString(G->Name()));
      Target->menuAction()->setData(G->Id());
    }
    std::vector<TOVStatusData *> List;
    FStatuses->GetGroupStatuses(List, G->Id(), true);
    for (TOVStatusData *St : List) {
      QAction *A = Target->addAction(QString::fromStdString(St->Name()));
      A->setData(St->Id());
      const int32_t ID = St->Id();
      connect(A, &QAction::triggered, this,
              [this, ID] { RunGuarded([&] { ChangeStatus(ID, Selection()); }); });
    }
  }
}

void TOVBaseTaskViewCtrl::SetNewTaskMenu(QMenu *Menu) {
  if (FNewTaskMenu)
    FNewTaskMenu->disconnect(this);
  FNewTaskMenu = Menu;
  if (!Menu)
    return;
  // One view answers the shared menu: the one set last.
  disconnect(Menu, &QMenu::aboutToShow, nullptr, nullptr);
  connect(Menu, &QMenu::aboutToShow, this, [this] { NewTaskMenuPopup(); });
}

void TOVBaseTaskViewCtrl::NewTaskMenuPopup() {
  if (!FNewTaskMenu)
    return;
  for (QAction *A : FNewTaskMenu->actions()) {
    if (A->isSeparator() || A->menu())
      continue;
    disconnect(A, &QAction::triggered, nullptr, nullptr);
    connect(A, &QAction::triggered, this, [this, A] {
      const int32_t Chosen = A->data().toInt();
      RunGuarded([&] {
        struct TReset {
          int32_t &Status;
          ~TReset() { Status = -1; }
        } Reset{ChosenNewTaskStatus};
        ChosenNewTaskStatus = Chosen;
        NewTask(2);
      });
    });
  }
}

void TOVBaseTaskViewCtrl::SetPreviewModeMenu(QMenu *Menu) {
  if (FPreviewMenu)
    FPreviewMenu->disconnect(this);
  FPreviewMenu = Menu;
  if (Menu)
    connect(Menu, &QMenu::aboutToShow, this, [this] { PreviewMenuPopup(); });
}

void TOVBaseTaskViewCtrl::PreviewMenuPopup() {
  if (!FPreviewMenu)
    return;
  FPreviewMenu->clear();
  if (!LayoutManager() || LayoutKind() == 0)
    return;
  const uint8_t Kind = LayoutKind();
  const uint8_t Current = LayoutManager()->Current(Kind).Preview();
  const char *Names[] = {"None", "Note as plain", "Note as RTF", "Custom fields info"};
  for (uint8_t Mode = 0; Mode < 4; ++Mode) {
    QAction *A =
        FPreviewMenu->addAction(QCoreApplication::translate("TOVBaseTaskViewCtrl", Names[Mode]));
    A->setCheckable(true);
    A->setChecked(Mode == Current);
    A->setData(Mode);
    connect(A, &QAction::triggered, this, [this, Kind, Mode] {
      if (OnSetLayoutPreview)
        RunGuarded([&] { OnSetLayoutPreview(Kind, Mode); });
    });
  }
}

void TOVBaseTaskViewCtrl::ViewDblClick() {
  if (GetFocusedID() > 0) {
    if (TCommandAction *A = GetActionByIndex(cmdEdit))
      A->Execute();
  } else if (TCommandAction *A = GetActionByIndex(cmdNewTask)) {
    A->Execute();
  }
}

// --- command updates ---

void TOVBaseTaskViewCtrl::ActionNewUpdate(TCommandAction &A) {
  TOVBaseTGViewCtrl::ActionNewUpdate(A);
  HideInArchive(A, A.Enabled);
}
void TOVBaseTaskViewCtrl::ActionEditUpdate(TCommandAction &A) {
  TOVBaseTGViewCtrl::ActionEditUpdate(A);
  HideInArchive(A, A.Enabled);
}
void TOVBaseTaskViewCtrl::ActionDeleteUpdate(TCommandAction &A) {
  TOVBaseTGViewCtrl::ActionDeleteUpdate(A);
  HideInArchive(A, A.Enabled);
}

void TOVBaseTaskViewCtrl::ActionCopyExecute(TCommandAction &A) {
  if (ArchiveMode())
    return;
  if (GetFocusedTaskType() != 1) {
    TOVBaseTGViewCtrl::ActionCopyExecute(A);
    return;
  }
  const int32_t ID = GetFocusedID();
  if (ID > 0 && !IsRootTask(ID))
    DuplicateTasks(0, Selection());
}

void TOVBaseTaskViewCtrl::ActionCopyUpdate(TCommandAction &A) {
  if (GetFocusedTaskType() == 1) {
    const int32_t ID = GetFocusedID();
    A.Enabled = ID > 0 && !IsRootTask(ID);
  } else {
    TOVBaseTGViewCtrl::ActionCopyUpdate(A);
  }
  A.Enabled = A.Enabled && !ArchiveMode();
}

void TOVBaseTaskViewCtrl::RegisterTaskCommands() {
  auto Reg = [this](int32_t ID, std::function<void(TCommandAction &)> Update,
                    std::function<void(TCommandAction &)> Execute) {
    Commands().RegisterCommand(ID, std::move(Update), std::move(Execute));
  };
  auto Nothing = [](TCommandAction &) {};
  Reg(
      cmdNewTask, [this](TCommandAction &A) { HideInArchive(A, MemData() != nullptr); },
      [this](TCommandAction &) { NewTask(2); });
  Reg(
      cmdFollowSort,
      [this](TCommandAction &A) {
        HideInArchive(A, MemData() != nullptr);
        A.Checked = IsFollowSorted();
      },
      [this](TCommandAction &) { ToggleFollowSort(); });
  Reg(
      cmdPriorityUp,
      [this](TCommandAction &A) {
        HideInArchive(A, GetFocusedTaskType() == 2 && GetFocusedPriority() < 1000);
      },
      [this](TCommandAction &) { ChangePriority(Selection(), true); });
  Reg(
      cmdPriorityDown,
      [this](TCommandAction &A) {
        HideInArchive(A, GetFocusedTaskType() == 2 && GetFocusedPriority() > 100);
      },
      [this](TCommandAction &) { ChangePriority(Selection(), false); });
  Reg(
      cmdChangeStatus, [this](TCommandAction &A) { HideInArchive(A, GetFocusedTaskType() == 2); },
      Nothing);
  Reg(
      cmdSetFollowByAnsi,
      [this](TCommandAction &A) { HideInArchive(A, GetFocusedID() > 0 && IsFollowSorted()); },
      [this](TCommandAction &) { SetFollowByAnsi(); });
  Reg(
      cmdMoveToArchive,
      [this](TCommandAction &A) {
        const int32_t ID = GetFocusedID();
        HideInArchive(A, ID > 0 && !IsRootTask(ID) &&
                             AsInt(GetFocusedValue("is_arch")).value_or(0) == 0);
      },
      [this](TCommandAction &) { ChangeArchiveFlag(Selection(), true); });
  Reg(
      cmdRestoreFromArchive,
      [this](TCommandAction &A) {
        const int32_t ID = GetFocusedID();
        A.Visible = ArchiveMode();
        A.Enabled = ArchiveMode() && ID > 0 && !IsRootTask(ID) &&
                    AsInt(GetFocusedValue("is_arch")).value_or(0) == 1;
      },
      [this](TCommandAction &) { ChangeArchiveFlag(Selection(), false); });
  Reg(
      cmdDuplicateTasks,
      [this](TCommandAction &A) {
        const int32_t ID = GetFocusedID();
        HideInArchive(A, GetFocusedTaskType() == 1 && ID > 0 && !IsRootTask(ID));
      },
      [this](TCommandAction &) {
        const int32_t ID = GetFocusedID();
        if (GetFocusedTaskType() == 1 && ID > 0 && !IsRootTask(ID))
          DuplicateTasks(0, Selection());
      });
  Reg(
      cmdInsertDuplicateGroup, [this](TCommandAction &A) { HideInArchive(A, GetFocusedID() > 0); },
      [this](TCommandAction &) {
        const int32_t ID = GetFocusedID();
        if (ID <= 0)
          return;
        int32_t Target = ID;
        if (GetFocusedTaskType() == 2)
          if (auto P = AsInt(GetFocusedValue("ID_PARENT")))
            Target = static_cast<int32_t>(*P);
        DuplicateTasks(Target, {});
      });
  Reg(
      cmdGridPreview, [this](TCommandAction &A) { GridHelper().PreviewUpdate(A); },
      [this](TCommandAction &) {
        InBatch([this] {
          GridHelper().TogglePreview();
          ResetToFullReload(GridView() && GridView()->PreviewVisible());
        });
      });
  Reg(
      cmdTreePreview, [this](TCommandAction &A) { TreeHelper().PreviewUpdate(A); },
      [this](TCommandAction &) {
        InBatch([this] {
          TreeHelper().TogglePreview();
          ResetToFullReload(TreeList() && TreeList()->PreviewVisible());
        });
      });
  Reg(
      cmdRollUpRecurrence,
      [this](TCommandAction &A) {
        HideInArchive(A, GetFocusedID() > 0 &&
                             AsInt(GetFocusedValue("IS_RECURRENCE")).value_or(0) == 1);
      },
      [this](TCommandAction &) {
        if (GetFocusedID() > 0)
          RollUpRecurrence(GetFocusedID());
      });
  Reg(
      cmdTasksReport,
      [this](TCommandAction &A) {
        A.Visible = true;
        A.Enabled = GetFocusedID() > 0 || !SelectedIDs().empty();
      },
      [this](TCommandAction &) { TasksReport(); });
  Reg(
      cmdPreviewMode,
      [this](TCommandAction &A) {
        A.Visible = true;
        A.Enabled = Module().dbc.State() == protocol::csConnected;
      },
      Nothing);
  Reg(
      cmdEditCFOptions,
      [this](TCommandAction &A) {
        const bool Group = GetFocusedTaskType() == 1;
        A.Visible = Group && !ArchiveMode();
        A.Enabled = A.Visible && GetFocusedID() > 0 &&
                    AsInt(GetFocusedValue("grant_edit")).value_or(0) == 1 && FCFManager &&
                    FCFManager->GetFieldCount() > 0;
      },
      [this](TCommandAction &) {
        const int32_t ID = GetFocusedID();
        if (ID >= 1 && GetFocusedTaskType() == 1 && FEditCFOptions)
          FEditCFOptions(ID, *this);
      });
  Reg(
      cmdSendTasks,
      [this](TCommandAction &A) {
        A.Visible = true;
        A.Enabled = !ArchiveMode() && GetFocusedID() > 0;
      },
      [this](TCommandAction &) { SendTasks(); });
  Reg(
      cmdSorting, [this](TCommandAction &A) { HideInArchive(A, true); }, Nothing);
}

} // namespace zel::client
