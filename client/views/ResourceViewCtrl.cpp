#include "client/views/ResourceViewCtrl.h"

#include "client/connection/Session.h"
#include "protocol/Packet.h"
#include "widgets/DataSetTableModel.h"

#include <QCoreApplication>

namespace zel::client {

namespace {

std::string Tr(const char *Text) {
  return QCoreApplication::translate("TOVResourceViewCtrl", Text).toStdString();
}

// Text with its "%s" replaced by Value (once: Value may hold "%s" itself).
std::string WithName(const char *Text, const std::string &Value) {
  std::string Out = Tr(Text);
  if (const size_t At = Out.find("%s"); At != std::string::npos)
    Out.replace(At, 2, Value);
  return Out;
}

} // namespace

void AddResourceListColumns(widgets::TDataSetTableModel &Model) {
  const auto Caption = [](const char *Text) {
    return QCoreApplication::translate("TOVResourceViewCtrl", Text);
  };
  const std::pair<const char *, const char *> Shown[] = {
      {"NAME", "Name"},          {"EMAIL", "E-Mail"},    {"DEPARTMENT", "Department"},
      {"JOBTITLE", "Job title"}, {"ADDRESS", "Address"}, {"PHONE", "Phone"}};
  for (const auto &[Field, Text] : Shown)
    Model.AddColumn(Field, Caption(Text)).EditorKind = widgets::TEditorKind::ekReadOnly;
  const std::pair<const char *, const char *> Checks[] = {
      {"IS_USER", "User"}, {"IS_RESOURCE", "Resource"}, {"IS_ADMIN", "Administrator"}};
  for (const auto &[Field, Text] : Checks) {
    widgets::TDataColumn &C = Model.AddColumn(Field, Caption(Text));
    C.EditorKind = widgets::TEditorKind::ekCheck;
    C.Visible = false;
    C.Width = 70;
  }
}

TOVResourceViewCtrl::TOVResourceViewCtrl(Tdm_bridge_client &Module,
                                         TBaseSimpleViewCtrlManager &Manager, TConnectionUI &UI,
                                         QObject *Owner)
    : TOVBaseTGViewCtrl(Module, Manager, UI, Owner) {
  FocusEventKind = ekResourceFocusChanged;
  TrackFocus = true;
  for (TBusEventKind Kind : {ekResourceInserted, ekResourceEdited, ekResourceDeleted,
                             ekRoleInserted, ekRoleEdited, ekRoleDeleted})
    RegisterEventHandler(
        Kind, [this](TBusEventKind, const TOVEventData &, const std::string &) { QueueRefresh(); });
  TSQLQueryData &Q = SQLQueryData();
  Q.View = "mv_resources";
  Q.Table = "resources";
  Q.SetDeleteProcedureName("sp_mark_resource_as_delete");
  Commands().RegisterCommand(
      cmdDeletePresetFilters, [this](TCommandAction &A) { ActionDeletePresetFiltersUpdate(A); },
      [this](TCommandAction &) { DeletePresetFilters(); });
  Commands().RegisterCommand(
      cmdRecalcPermissions, [this](TCommandAction &A) { ActionRecalcPermissionsUpdate(A); },
      [this](TCommandAction &) { RecalcPermissions(); });
}

void TOVResourceViewCtrl::CanExecuteActions(bool &Allow) {
  if (!FSession || !FSession->CurrentUserIsAdmin()) {
    Allow = false;
    return;
  }
  TOVBaseTGViewCtrl::CanExecuteActions(Allow);
}

void TOVResourceViewCtrl::PrepareQuery() {
  TSQLQueryData &Q = SQLQueryData();
  if (MemData())
    SetSelectFromMemData(Q, *MemData());
  // The dataset keeps a PSWD field for its readers, but digests never
  // leave the service: the column comes back null.
  if (!Q.GetSelectItem("PSWD").empty())
    Q.SetSelectItem("PSWD", "0");
  Q.HardWhereItems.SetValue("is_delete", "is_delete = 0");
  TOVBaseTGViewCtrl::PrepareQuery();
}

void TOVResourceViewCtrl::ActionEditUpdate(TCommandAction &A) {
  if (GetFocusedID() == BuiltInAdminID && CurrentUserID() != BuiltInAdminID) {
    A.Enabled = false;
    return;
  }
  TOVBaseTGViewCtrl::ActionEditUpdate(A);
}

void TOVResourceViewCtrl::ActionDeleteUpdate(TCommandAction &A) {
  const int32_t ID = GetFocusedID();
  if (ID == BuiltInAdminID || (ID > 0 && ID == CurrentUserID())) {
    A.Enabled = false;
    return;
  }
  TOVBaseTGViewCtrl::ActionDeleteUpdate(A);
}

void TOVResourceViewCtrl::MaintenanceUpdate(TCommandAction &A) {
  const bool Admin = CurrentUserID() == BuiltInAdminID;
  A.Visible = Admin;
  A.Enabled = Admin && GetFocusedID() > 0;
}

bool TOVResourceViewCtrl::EditCurrentUser() {
  int32_t ID = FSession ? FSession->CurrentUserID() : 0;
  if (ID <= 0)
    return false;
  return EditRecord(ID, false);
}

void TOVResourceViewCtrl::SendForResource(const std::vector<const char *> &SQL, int32_t ID,
                                          const std::string &Done) {
  BeginPacket();
  try {
    for (const char *Text : SQL) {
      protocol::TFBSQLQuery &Q = CurrentCommand().AddQuery();
      Q.SetSQL(Text);
      Q.AddParamList().ParamByName("id_resource").SetAsInteger(ID);
    }
    ExecutePacket();
    UI().ShowInformation(Done);
  } catch (...) {
    EndPacket();
    throw;
  }
  EndPacket();
}

void TOVResourceViewCtrl::DeletePresetFilters() {
  const int32_t ID = GetFocusedID();
  if (ID <= 0)
    return;
  if (!UI().Confirm(
          WithName("Are you sure you want to delete all preset filters for resource '%s'?",
                   GetFocusedName())))
    return;
  SendForResource({"delete from filters where id_resource = :id_resource"}, ID,
                  Tr("All filters have been deleted successfully."));
}

void TOVResourceViewCtrl::RecalcPermissions() {
  const int32_t ID = GetFocusedID();
  if (ID <= 0 || CurrentUserID() != BuiltInAdminID)
    return;
  if (!UI().Confirm(WithName("Are you sure you want to recalculate permissions for resource '%s'?",
                             GetFocusedName())))
    return;
  // Both calls ride in one batch, so the server runs them in one
  // transaction, the full pass (1) first.
  SendForResource({"execute procedure sp_update_access_resource_wrap(:id_resource,null,null,1)",
                   "execute procedure sp_update_access_resource_wrap(:id_resource,null,null,0)"},
                  ID, Tr("Permissions have been recalculated successfully."));
}

} // namespace zel::client
