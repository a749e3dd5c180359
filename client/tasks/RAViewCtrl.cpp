#include "client/tasks/RAViewCtrl.h"

#include "client/connection/SchedulerText.h"
#include "client/connection/Session.h"
#include "client/core/AppPropertiesMng.h"
#include "widgets/GridView.h"
#include "widgets/Scheduler.h"
#include "widgets/TreeList.h"

#include <QCoreApplication>

#include <algorithm>

namespace zel::client {

namespace {

std::string Tr(const char *Text) {
  return QCoreApplication::translate("TOVRAViewCtrl", Text).toStdString();
}

std::vector<int64_t> ParseIDs(const std::string &Text) {
  std::vector<int64_t> IDs;
  std::string Item;
  const auto Flush = [&] {
    const size_t B = Item.find_first_not_of(' '), E = Item.find_last_not_of(' ');
    if (B != std::string::npos) {
      const std::string T = Item.substr(B, E - B + 1);
      if (std::all_of(T.begin(), T.end(), [](char C) { return C >= '0' && C <= '9'; }) &&
          T.size() < 19)
        IDs.push_back(std::stoll(T));
    }
    Item.clear();
  };
  for (char C : Text) {
    if (C == ',' || C == ';')
      Flush();
    else
      Item += C;
  }
  Flush();
  return IDs;
}

} // namespace

std::string ChangedResourceList(const std::string &Old, const std::vector<int32_t> &IDs, bool Add) {
  std::vector<int64_t> List = ParseIDs(Old);
  for (int32_t ID : IDs) {
    const auto It = std::find(List.begin(), List.end(), int64_t(ID));
    if (Add && It == List.end())
      List.push_back(ID);
    else if (!Add)
      List.erase(std::remove(List.begin(), List.end(), int64_t(ID)), List.end());
  }
  return ResourceIDsToSchedulerText(List);
}

TOVRAViewCtrl::TOVRAViewCtrl(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Manager,
                             TConnectionUI &UI, const TOVAppPropertiesMng &Settings, QObject *Owner)
    : TOVResourceViewCtrl(Module, Manager, UI, Owner), FSettings(Settings) {
  SetMasterEventKind(ekFocusedTaskChanged);
  // 20 and 22 are assignment kinds the bus does not name yet.
  for (int K : {20, 21, 22})
    RegisterEventHandler(static_cast<TBusEventKind>(K),
                         [this](TBusEventKind, const TOVEventData &, const std::string &) {
                           ChangeMasterID(MasterID());
                         });
  for (int K : {7, 9, 10})
    RegisterEventHandler(static_cast<TBusEventKind>(K),
                         [this](TBusEventKind Kind, const TOVEventData &D, const std::string &T) {
                           RecordChanged(Kind, D, T);
                         });
}

bool TOVRAViewCtrl::IsAdmin() const { return Session() && Session()->CurrentUserIsAdmin(); }

TOVBaseViewCtrl *TOVRAViewCtrl::MasterView() const {
  return dynamic_cast<TOVBaseViewCtrl *>(MasterViewCtrl());
}

void TOVRAViewCtrl::PrepareQuery() {
  TOVResourceViewCtrl::PrepareQuery();
  TSQLQueryData &Q = SQLQueryData();
  Q.SetSelectItem("is_assigned",
                  "(select count(*) from assignments A where A.id_resource=" + Q.GetViewSQLName() +
                      ".id and A.id_task=" + std::to_string(MasterID()) + ")");
  Q.HardWhereItems.SetValue("resource_only", "is_resource=1");
  Q.HardWhereItems.SetValue("root_id",
                            std::to_string(MasterID()) + "<>" + std::to_string(RootTaskID()));
}

void TOVRAViewCtrl::ActionNewUpdate(TCommandAction &A) {
  A.Visible = IsAdmin();
  A.Enabled = false;
  if (A.Visible)
    TOVResourceViewCtrl::ActionNewUpdate(A);
}

void TOVRAViewCtrl::ActionEditUpdate(TCommandAction &A) {
  A.Visible = IsAdmin();
  A.Enabled = false;
  if (A.Visible)
    TOVResourceViewCtrl::ActionEditUpdate(A);
}

void TOVRAViewCtrl::ActionDeleteUpdate(TCommandAction &A) {
  A.Visible = IsAdmin();
  A.Enabled = false;
  if (A.Visible)
    TOVResourceViewCtrl::ActionDeleteUpdate(A);
}

void TOVRAViewCtrl::ToggleAssignment(std::vector<int32_t> TaskIDs, std::vector<int32_t> ResourceIDs,
                                     int State) {
  if (!GridView() || MasterID() <= 0)
    return;
  if (TaskIDs.empty()) {
    if (TOVBaseViewCtrl *M = MasterView())
      M->GetSelectedIDs(TaskIDs);
    if (TaskIDs.empty())
      TaskIDs.push_back(MasterID());
  }
  if (ResourceIDs.empty()) {
    GetSelectedIDs(ResourceIDs);
    if (ResourceIDs.empty() && GetFocusedID() > 0)
      ResourceIDs.push_back(GetFocusedID());
  }
  if (State == -1) {
    const protocol::TFieldValue V = GetFocusedValue("is_assigned");
    const int64_t *N = std::get_if<int64_t>(&V);
    State = N ? int(*N) : 0;
  }
  if (!TaskIDs.empty() && !ResourceIDs.empty())
    ChangeAssignments(TaskIDs, ResourceIDs, State != 1);
}

void TOVRAViewCtrl::ChangeAssignments(const std::vector<int32_t> &TaskIDs,
                                      const std::vector<int32_t> &ResourceIDs, bool Add) {
  if (TaskIDs.empty() || ResourceIDs.empty() || FSettings.ArchiveMode())
    return;
  std::string NewList;
  for (int32_t ID : ResourceIDs)
    NewList += (NewList.empty() ? "" : ",") + std::to_string(ID);
  TOVBaseViewCtrl *Master = MasterView();
  BeginPacket();
  try {
    protocol::TFBSQLQuery &Q = CurrentCommand().AddSQL(
        "select result, id_task_out from sp_change_assignments(:id_task, :id_user, :r_list_new, "
        ":r_list_old, :ce_resources, :is_add)",
        nullptr, AssignResultName);
    for (int32_t Task : TaskIDs) {
      std::string Old;
      if (Master) {
        const protocol::TFieldValue V = Master->GetRecordValue("RESOURCE_ID_LIST", Task);
        if (const std::string *S = std::get_if<std::string>(&V))
          Old = *S;
      }
      protocol::TFBParamList &L = Q.AddParamList();
      SetIDParam(L.ParamByName("id_task"), Task);
      SetIDParam(L.ParamByName("id_user"), CurrentUserID());
      L.ParamByName("r_list_new").SetAsString(NewList);
      L.ParamByName("r_list_old").SetAsString(Old);
      L.ParamByName("ce_resources").SetAsString(ChangedResourceList(Old, ResourceIDs, Add));
      L.ParamByName("is_add").SetAsInteger(Add ? 1 : 0);
    }
    if (TOVEventManager *M = Listener().Manager()) {
      TOVEventBracket B(*M);
      for (int32_t Task : TaskIDs) {
        M->PostEvent(ekAssignmentChanged, {});
        M->PostEvent(ekTaskEdited, Task);
      }
    }
    // Both views keep focus and selection across their refresh.
    TOVFocuseAndSelectData &Own = FocusKeeper();
    const int32_t OwnFocus = Own.FocusedID();
    Own.Clear(false);
    Own.SetFocusedID(OwnFocus);
    Own.AddSelectedList(ResourceIDs);
    if (Master) {
      TOVFocuseAndSelectData &Theirs = Master->FocusKeeper();
      const int32_t Focus = Theirs.FocusedID();
      Theirs.Clear(false);
      Theirs.SetFocusedID(Focus);
      Theirs.AddSelectedList(TaskIDs);
    }
    ExecutePacket();
  } catch (...) {
    EndPacket();
    throw;
  }
  protocol::TMemData *R = nullptr;
  if (protocol::TFBResultItem *Item = ResultContainer().ItemByName(AssignResultName))
    R = Item->GetDataSet();
  bool Refused = false;
  if (R)
    for (R->First(); !R->Eof() && !Refused; R->Next()) {
      const protocol::TField *F = R->FindField("result");
      Refused = !F || F->IsNull() || F->AsInteger() != 1;
    }
  EndPacket();
  if (Refused)
    UI().ShowInformation(
        Tr("You don't have privileges to edit, delete or move the selected task(s)."));
}

void TOVRAViewCtrl::CheckColumnClick(const std::string &ColumnName) {
  std::string Name = ColumnName;
  std::transform(Name.begin(), Name.end(), Name.begin(), ::tolower);
  if (Name == "is_assigned")
    ToggleAssignment({}, {}, -1);
}

void TOVRAViewCtrl::ViewKeyDown(int Key, Qt::KeyboardModifiers Modifiers, bool &Handled) {
  if (Key == Qt::Key_Space && Modifiers == Qt::NoModifier && GetFocusedID() > 0)
    ToggleAssignment({}, {}, -1);
  TOVResourceViewCtrl::ViewKeyDown(Key, Modifiers, Handled);
}

bool TOVRAViewCtrl::FromTaskView(const QMimeData *Data) const {
  const TOVBaseTGViewDragObject *Drag = TOVBaseTGViewDragObject::From(Data);
  if (!Drag || !FTaskDragSourceView)
    return false;
  TOVBaseTGViewCtrl *Source = Drag->SourceCtrl();
  if (!Source)
    return false;
  QWidget *From = FTaskDragSourceView;
  return From == Source->GridView() || From == Source->TreeList() || From == Source->Scheduler();
}

bool TOVRAViewCtrl::ViewDragOver(const QMimeData *Data) { return FromTaskView(Data); }

void TOVRAViewCtrl::ViewAttached() {
  TOVResourceViewCtrl::ViewAttached();
  disconnect(FDropConnection);
  widgets::TGridView *View = GridView();
  if (!View)
    return;
  // The framework passes drops on without the record under them: take
  // the grid's own hit information here.
  View->SetDragOverHook([this](const widgets::TGridHitInfo &Hit, const QMimeData *Data) {
    return Hit.IsRecord() && ViewDragOver(Data);
  });
  FDropConnection = connect(View, &widgets::TGridView::Dropped, this,
                            [this](const widgets::TGridHitInfo &Hit, const QMimeData *Data) {
                              try {
                                DropOnRecord(Data, Hit.IsRecord() ? Hit.Record : -1);
                              } catch (const std::exception &E) {
                                UI().ShowError(E.what());
                              }
                            });
}

void TOVRAViewCtrl::DropOnRecord(const QMimeData *Data, int Record) {
  if (Record < 0 || !FromTaskView(Data) || !GridView())
    return;
  const int64_t Resource = GridView()->Model()->KeyOfRow(Record);
  if (Resource <= 0)
    return;
  ToggleAssignment(TOVBaseTGViewDragObject::From(Data)->IDs(), {int32_t(Resource)}, 0);
}

} // namespace zel::client
