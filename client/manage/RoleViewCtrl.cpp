#include "client/manage/RoleViewCtrl.h"

#include "client/connection/RunGuarded.h"
#include "client/connection/Session.h"
#include "client/manage/EditRole.h"
#include "client/views/RecordEditor.h"
#include "platform/Text.h"
#include "protocol/Packet.h"
#include "widgets/DataSetTableModel.h"
#include "widgets/GridView.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <algorithm>
#include <functional>

namespace zel::client {

namespace {

constexpr const char *LinkField = "IS_LINK";

// Hands the left-button releases of a grid's viewport to a callback; lives
// as long as the viewport.
class TReleaseWatcher : public QObject {
public:
  TReleaseWatcher(QWidget *Viewport, std::function<void(const QPoint &)> OnRelease)
      : QObject(Viewport), FOnRelease(std::move(OnRelease)) {
    Viewport->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject *, QEvent *Event) override {
    if (Event->type() == QEvent::MouseButtonRelease) {
      auto *M = static_cast<QMouseEvent *>(Event);
      if (M->button() == Qt::LeftButton)
        FOnRelease(M->position().toPoint());
    }
    return false;
  }

private:
  std::function<void(const QPoint &)> FOnRelease;
};

} // namespace

void AddRoleColumns(widgets::TDataSetTableModel &Model) {
  const auto Caption = [](const char *Text) {
    return QCoreApplication::translate("TOVRoleViewCtrl", Text);
  };
  widgets::TDataColumn &Link = Model.AddColumn(LinkField, Caption("..."));
  Link.EditorKind = widgets::TEditorKind::ekCheck;
  Link.Width = 30;
  Link.HiddenFromCustomisation = true;
  widgets::TDataColumn &Name = Model.AddColumn("NAME", Caption("Name"));
  Name.EditorKind = widgets::TEditorKind::ekReadOnly;
  Name.Width = 180;
}

TOVRoleViewCtrl::TOVRoleViewCtrl(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Manager,
                                 TConnectionUI &UI, QObject *Owner)
    : TOVBaseTGViewCtrl(Module, Manager, UI, Owner) {
  SetName("qAG");
  StoreSettings = false;
  SetMemData(&Module.DataSets.qAG.Data());
  TSQLQueryData &Q = SQLQueryData();
  Q.View = "mv_access_groups";
  Q.Table = "access_groups";
  Q.SetDeleteProcedureName("SP_ROLE_delete");
  SetMasterEventKind(ekResourceFocusChanged);
  for (TBusEventKind Kind : {ekRoleInserted, ekRoleEdited, ekRoleDeleted})
    RegisterEventHandler(Kind, [this](TBusEventKind, const TOVEventData &, const std::string &) {
      ChangeMasterID(MasterID());
    });
  for (TBusEventKind Kind : {ekResourceInserted, ekResourceEdited, ekResourceDeleted})
    RegisterEventHandler(Kind, [this](TBusEventKind K, const TOVEventData &D,
                                      const std::string &T) { RecordChanged(K, D, T); });
}

std::unique_ptr<TOVRecordEditor> TOVRoleViewCtrl::CreateEditForm() {
  return std::make_unique<TFrmBaseEditRecordEditor>(std::make_unique<TFrmEditRoleDB>());
}

void TOVRoleViewCtrl::PrepareQuery() {
  TSQLQueryData &Q = SQLQueryData();
  const std::string View = Q.GetViewSQLName();
  Q.ClearSelectItems();
  Q.SetSelectItem("*", "1");
  // The master id is a number we hold, never text from outside.
  Q.SetSelectItem(LinkField, "(select count(*) from resource_AG RG where RG.id_ag=" + View +
                                 ".id and RG.id_resource=" +
                                 std::to_string(static_cast<uint32_t>(MasterID())) + ")");
  Q.HardWhereItems.SetValue("is_default", "is_default<>1");
  Q.HardWhereItems.SetValue("resource_id", std::to_string(MasterID()) + ">0");
  TOVBaseTGViewCtrl::PrepareQuery();
}

void TOVRoleViewCtrl::CanExecuteActions(bool &Allow) {
  Allow = FSession && FSession->CurrentUserIsAdmin() && MasterID() >= 0;
}

bool TOVRoleViewCtrl::BuiltInRoleChosen() {
  if (GetFocusedID() == BuiltInRoleID)
    return true;
  UpdateSelectedIDs(false);
  const std::vector<int32_t> &IDs = SelectedIDs();
  return std::find(IDs.begin(), IDs.end(), BuiltInRoleID) != IDs.end();
}

void TOVRoleViewCtrl::ActionEditUpdate(TCommandAction &A) {
  if (GetFocusedID() == BuiltInRoleID) {
    A.Enabled = false;
    return;
  }
  TOVBaseTGViewCtrl::ActionEditUpdate(A);
}

void TOVRoleViewCtrl::ActionDeleteUpdate(TCommandAction &A) {
  // A delete takes the selected roles too.
  if (BuiltInRoleChosen()) {
    A.Enabled = false;
    return;
  }
  TOVBaseTGViewCtrl::ActionDeleteUpdate(A);
}

// The keys run the commands without asking their update rule first.
void TOVRoleViewCtrl::ActionEditExecute(TCommandAction &A) {
  if (GetFocusedID() != BuiltInRoleID)
    TOVBaseTGViewCtrl::ActionEditExecute(A);
}

void TOVRoleViewCtrl::ActionDeleteExecute(TCommandAction &A) {
  if (!BuiltInRoleChosen())
    TOVBaseTGViewCtrl::ActionDeleteExecute(A);
}

void TOVRoleViewCtrl::CheckColumnClick(const std::string &ColumnName) {
  if (platform::SameTextAscii(ColumnName, LinkField))
    LinkResources(nullptr, nullptr, -1);
}

void TOVRoleViewCtrl::ViewKeyDown(int Key, Qt::KeyboardModifiers Modifiers, bool &Handled) {
  if (Key == Qt::Key_Space && Modifiers == Qt::NoModifier && GetFocusedID() > 0) {
    LinkResources(nullptr, nullptr, -1);
    Handled = true;
    return;
  }
  TOVBaseTGViewCtrl::ViewKeyDown(Key, Modifiers, Handled);
}

bool TOVRoleViewCtrl::ViewDragOver(const QMimeData *Data) {
  const TOVBaseTGViewDragObject *Drag = TOVBaseTGViewDragObject::From(Data);
  return FDropRoleID > 0 && Drag && FDragSource && Drag->SourceCtrl() == FDragSource.data();
}

void TOVRoleViewCtrl::ViewDragDrop(const QMimeData *Data) {
  if (!ViewDragOver(Data))
    return;
  const std::vector<int32_t> Roles{FDropRoleID};
  const std::vector<int32_t> Resources = TOVBaseTGViewDragObject::From(Data)->IDs();
  LinkResources(&Roles, &Resources, 1);
}

void TOVRoleViewCtrl::ViewAttached() {
  widgets::TGridView *View = GridView();
  if (!View)
    return;
  // The base hook does not say what lies under the mouse; a drop needs
  // the role it lands on.
  View->SetDragOverHook([this](const widgets::TGridHitInfo &Hit, const QMimeData *Data) {
    FDropRoleID = -1;
    if (Hit.IsRecord() && GridView())
      FDropRoleID = static_cast<int32_t>(GridView()->Model()->KeyOfRow(Hit.Record));
    return ViewDragOver(Data);
  });
  delete FClickWatcher.data();
  FClickWatcher = new TReleaseWatcher(View->viewport(), [this](const QPoint &Pos) {
    widgets::TGridView *G = GridView();
    if (!G)
      return;
    const widgets::TGridHitInfo Hit = G->HitTest(Pos);
    if (Hit.Kind != widgets::TGridHitKind::htCell)
      return;
    const std::string Name = G->Model()->Column(Hit.Column).FieldName.toStdString();
    RunGuarded([&] { CheckColumnClick(Name); });
  });
}

void TOVRoleViewCtrl::GetLinkResourceIDs(std::vector<int32_t> &IDs) {
  IDs.clear();
  if (auto *Master = dynamic_cast<TOVBaseViewCtrl *>(MasterViewCtrl()))
    Master->GetSelectedIDs(IDs);
  if (MasterID() >= 0 && std::find(IDs.begin(), IDs.end(), MasterID()) == IDs.end())
    IDs.push_back(MasterID());
}

void TOVRoleViewCtrl::LinkResources(const std::vector<int32_t> *Roles,
                                    const std::vector<int32_t> *Resources, int Flag) {
  // Memberships decide rights: only administrators change them, whichever
  // way (click, key, drop) the change comes.
  if (!GridView() || MasterID() < 0 || !FSession || !FSession->CurrentUserIsAdmin())
    return;
  std::vector<int32_t> RoleIDs, ResourceIDs;
  if (Roles) {
    RoleIDs = *Roles;
  } else {
    UpdateSelectedIDs(true);
    RoleIDs = SelectedIDs();
  }
  if (Resources)
    ResourceIDs = *Resources;
  else
    GetLinkResourceIDs(ResourceIDs);
  if (Flag < 0) {
    const protocol::TFieldValue V = GetFocusedValue(LinkField);
    const auto *N = std::get_if<int64_t>(&V);
    Flag = N && *N != 0 ? 0 : 1;
  }
  if (RoleIDs.empty() || ResourceIDs.empty())
    return;
  InBatch([&] {
    protocol::TFBSQLQuery &Q = CurrentCommand().AddQuery();
    Q.SetSQL("execute procedure sp_process_link_rr(:id_resource,:id_role,:is_link)");
    for (int32_t Resource : ResourceIDs)
      for (int32_t Role : RoleIDs) {
        auto &P = Q.AddParamList();
        P.ParamByName("id_resource").SetAsInteger(Resource);
        P.ParamByName("id_role").SetAsInteger(Role);
        P.ParamByName("is_link").SetAsInteger(Flag);
      }
    std::vector<std::pair<TBusEventKind, TOVEventData>> Events;
    for (int32_t Resource : ResourceIDs)
      Events.emplace_back(ekResourceEdited, Resource);
    for (int32_t Role : RoleIDs)
      Events.emplace_back(ekRoleEdited, Role);
    PostInBracket(Events);
  });
}

} // namespace zel::client
