#include "client/manage/EditResource.h"

#include "client/connection/BridgeClientModule.h"
#include "client/connection/Session.h"
#include "client/core/SQLBuilder.h"
#include "client/manage/EditRole.h"
#include "protocol/Command.h"
#include "protocol/PasswordDigest.h"
#include "protocol/SQLQuery.h"
#include "widgets/GridDataController.h"
#include "widgets/GridView.h"
#include "widgets/TableCheckController.h"

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace zel::client {

using protocol::TFBCommand;
using protocol::TMemData;
using protocol::TTableCheckData;

namespace {

// The resource whose tasks nobody is assigned to, and the first
// administrator, whose flags stay as they are.
constexpr int32_t UnassignedResourceID = 1;
constexpr int32_t FirstAdminID = 2;
// The built-in role nobody edits or deletes.
constexpr const char *BuiltInRoleID = "3";
// A role whose creation is queued.
constexpr const char *QueuedRoleID = "-1";

const std::pair<const char *, const char *> EventTypeCaptions[] = {
    {"_global_", QT_TRANSLATE_NOOP("zel::client::TFrmEditResource", "Task (Create/Delete)")},
    {"name", QT_TRANSLATE_NOOP("zel::client::TFrmEditResource", "Task (Change \"Name\")")},
    {"priority", QT_TRANSLATE_NOOP("zel::client::TFrmEditResource", "Task (Change \"Priority\")")},
    {"id_parent", QT_TRANSLATE_NOOP("zel::client::TFrmEditResource", "Task (Change \"Parent\")")},
    {"id_status", QT_TRANSLATE_NOOP("zel::client::TFrmEditResource", "Task (Change \"Status\")")},
    {"complete", QT_TRANSLATE_NOOP("zel::client::TFrmEditResource", "Task (Change \"Complete\")")},
    {"due_date", QT_TRANSLATE_NOOP("zel::client::TFrmEditResource", "Task (Change \"Due Date\")")},
    {"estimated_time",
     QT_TRANSLATE_NOOP("zel::client::TFrmEditResource", "Task (Change \"Estimated time\")")},
    {"actual_time",
     QT_TRANSLATE_NOOP("zel::client::TFrmEditResource", "Task (Change \"Actual time\")")},
    {"begin_date",
     QT_TRANSLATE_NOOP("zel::client::TFrmEditResource", "Task (Change \"Start time\")")},
    {"end_date",
     QT_TRANSLATE_NOOP("zel::client::TFrmEditResource", "Task (Change \"Finish time\")")},
    {"note", QT_TRANSLATE_NOOP("zel::client::TFrmEditResource", "Task (Change \"Note\")")},
    {"attachment",
     QT_TRANSLATE_NOOP("zel::client::TFrmEditResource", "Task (Change \"Attachments\")")},
    {"assigned", QT_TRANSLATE_NOOP("zel::client::TFrmEditResource", "Task (Change \"Assigned\")")},
    {"unassigned",
     QT_TRANSLATE_NOOP("zel::client::TFrmEditResource", "Task (Change \"UnAssigned\")")},
    {"comment", QT_TRANSLATE_NOOP("zel::client::TFrmEditResource", "Task (Change \"Comments\")")},
    {"arch",
     QT_TRANSLATE_NOOP("zel::client::TFrmEditResource", "Task (Change \"Archive status\")")},
};

std::string FieldText(const TMemData &Data, const char *Name) {
  const auto *F = Data.FindField(Name);
  return F && !F->IsNull() ? F->AsString() : std::string();
}
bool FieldNull(const TMemData &Data, const char *Name) {
  const auto *F = Data.FindField(Name);
  return !F || F->IsNull();
}

QLineEdit *TextBox(QWidget *Parent, int MaxLength, const QString &Name) {
  auto *Box = new QLineEdit(Parent);
  Box->setMaxLength(MaxLength);
  Box->setAccessibleName(Name);
  return Box;
}

// A check grid over Controller's table: the check column, then one
// caption per further cell shown.
widgets::TGridView *CheckGrid(widgets::TTableCheckController &Controller, TTableCheckData &Table,
                              const QStringList &Captions, const QString &Name, QWidget *Parent,
                              widgets::TGridDataController **DataOut = nullptr) {
  widgets::TTableCheckDataSource *Source = Controller.DataSource();
  Source->AddColumn({}, QString()).Width = 24;
  for (const QString &Caption : Captions)
    Source->AddColumn({}, Caption).Width = 260;
  auto *Data = new widgets::TGridDataController(Source, Parent);
  auto *Grid = new widgets::TGridView(Data, Parent);
  Grid->setAccessibleName(Name);
  Controller.SetData(&Table);
  Controller.SetTableView(Grid);
  for (int C = 1; C < Source->columnCount(); ++C)
    Source->Column(C).EditorKind = widgets::TEditorKind::ekReadOnly;
  Grid->SetGroupByBoxVisible(false);
  Grid->SetBuiltInMenus(false);
  Grid->SetColumnAutoWidth(true);
  if (DataOut)
    *DataOut = Data;
  return Grid;
}

// A page holding Grid under a tool bar with "Check All" and "Uncheck All"
// bound to Controller; BarOut receives the tool bar for further actions.
QWidget *CheckPage(QWidget *Parent, widgets::TGridView *Grid,
                   widgets::TTableCheckController &Controller, const QString &BarName,
                   QToolBar **BarOut = nullptr) {
  auto *Page = new QWidget(Parent);
  auto *Layout = new QVBoxLayout(Page);
  auto *Bar = new QToolBar(BarName, Page);
  Bar->setAccessibleName(BarName);
  Bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  QAction *All = Bar->addAction(TFrmEditResource::tr("Check All"));
  QAction *None = Bar->addAction(TFrmEditResource::tr("Uncheck All"));
  Controller.SetActionCheckAll(All);
  Controller.SetActionUnCheckAll(None);
  Layout->addWidget(Bar);
  Grid->setParent(Page);
  Layout->addWidget(Grid, 1);
  if (BarOut)
    *BarOut = Bar;
  return Page;
}

void SetRows(TTableCheckData &Table, const std::vector<std::string> &Rows) {
  Table.Clear();
  for (size_t R = 0; R < Rows.size(); ++R) {
    const auto Cells = protocol::SplitCommaText(Rows[R]);
    for (size_t C = 0; C < Cells.size(); ++C)
      Table.SetCell(int(R), int(C), Cells[C]);
  }
  Table.DataChanged();
}

} // namespace

QString EventTypeCaption(const std::string &Code, const std::string &Name) {
  for (const auto &[Known, Caption] : EventTypeCaptions)
    if (Code == Known)
      return TFrmEditResource::tr(Caption);
  return QString::fromStdString(Name);
}

std::optional<int64_t> WholeNumber(const std::string &Text) {
  size_t I = Text.size() > 1 && (Text[0] == '-' || Text[0] == '+') ? 1 : 0;
  if (I == Text.size() || Text.size() - I > 18)
    return std::nullopt;
  for (size_t J = I; J < Text.size(); ++J)
    if (Text[J] < '0' || Text[J] > '9')
      return std::nullopt;
  return std::stoll(Text);
}

TFrmEditResource::TFrmEditResource(QWidget *Parent) : TFrmBaseEdit(Parent) {
  TableName = "resources";
  ViewName = "mv_resources";
  ExistsCheckProc = "SP_RESOURCES_EXISTS_CHECK";
  InsertEventKind = ekResourceInserted;
  EditEventKind = ekResourceEdited;
  NewCaption = tr("New Resource");
  EditCaption = tr("Edit Resource");
  setWindowTitle(NewCaption);

  FRolesCtrl = new widgets::TTableCheckController(this);
  FEventTypesCtrl = new widgets::TTableCheckController(this);
  FWatchCtrl = new widgets::TTableCheckController(this);

  auto *MainLayout = new QVBoxLayout(pMain);
  MainLayout->setContentsMargins(0, 0, 0, 0);
  Pages = new QTabWidget(pMain);
  Pages->setAccessibleName(tr("Pages"));
  MainLayout->addWidget(Pages);

  // General
  tsGeneral = new QWidget(Pages);
  auto *Form = new QFormLayout(tsGeneral);
  eName = TextBox(tsGeneral, 255, tr("Name"));
  eName->setMinimumWidth(300);
  eEmail = TextBox(tsGeneral, 255, tr("E-Mail"));
  eDepartment = TextBox(tsGeneral, 255, tr("Department"));
  eJobtitle = TextBox(tsGeneral, 255, tr("Job title"));
  eAddress = TextBox(tsGeneral, 512, tr("Address"));
  ePhone = TextBox(tsGeneral, 32, tr("Phone"));
  ePassword = TextBox(tsGeneral, 20, tr("Password"));
  ePassword->setEchoMode(QLineEdit::Password);
  lPassword = new QLabel(tr("Password:"), tsGeneral);
  lPassword->setBuddy(ePassword);
  Form->addRow(tr("Name:"), eName);
  Form->addRow(tr("E-Mail:"), eEmail);
  Form->addRow(tr("Department:"), eDepartment);
  Form->addRow(tr("Job title:"), eJobtitle);
  Form->addRow(tr("Address:"), eAddress);
  Form->addRow(tr("Phone:"), ePhone);
  Form->addRow(lPassword, ePassword);
  auto *Rights = new QGroupBox(tr("Permissions"), tsGeneral);
  auto *RightsLayout = new QHBoxLayout(Rights);
  eIsUser = new QCheckBox(tr("Login"), Rights);
  eIsUser->setAccessibleName(tr("Login"));
  eIsResource = new QCheckBox(tr("Assignment"), Rights);
  eIsResource->setAccessibleName(tr("Assignment"));
  eIsAdmin = new QCheckBox(tr("Administration"), Rights);
  eIsAdmin->setAccessibleName(tr("Administration"));
  RightsLayout->addWidget(eIsUser);
  RightsLayout->addWidget(eIsResource);
  RightsLayout->addWidget(eIsAdmin);
  RightsLayout->addStretch(1);
  Form->addRow(Rights);
  Pages->addTab(tsGeneral, tr("General"));

  // Notifications
  gridEventTypes =
      CheckGrid(*FEventTypesCtrl, EventTypes, {tr("Event Types")}, tr("Event Types"), this);
  tsNotifications = CheckPage(Pages, gridEventTypes, *FEventTypesCtrl, tr("Notifications"));
  eNotifyToEmail = new QCheckBox(tr("Sending notifications by E-mail"), tsNotifications);
  eNotifyToEmail->setAccessibleName(tr("Sending notifications by E-mail"));
  tsNotifications->layout()->addWidget(eNotifyToEmail);
  Pages->addTab(tsNotifications, tr("Notifications"));

  // Roles
  gridGrants =
      CheckGrid(*FRolesCtrl, Roles, {tr("Role"), QString()}, tr("Roles"), this, &FRolesData);
  gridGrants->SetColumnVisible(rcDeleted, false);
  tsRoles = CheckPage(Pages, gridGrants, *FRolesCtrl, tr("Grants"), &tbGrants);
  tbGrants->addSeparator();
  ActionNewRole = tbGrants->addAction(tr("New Role"));
  ActionEditRole = tbGrants->addAction(tr("Edit Role"));
  ActionDeleteRole = tbGrants->addAction(tr("Delete Role"));
  Pages->addTab(tsRoles, tr("Roles"));
  // Rows deleted in the dialog stay in the table until the save.
  FRolesData->SetRecordFilter([this](int Row) { return Roles.GetCell(Row, rcDeleted) != "1"; });

  // Watch List
  gridWatchList = CheckGrid(*FWatchCtrl, WatchList, {tr("List of supervised resources")},
                            tr("List of supervised resources"), this);
  tsWatchList = CheckPage(Pages, gridWatchList, *FWatchCtrl, tr("Watch List"));
  Pages->addTab(tsWatchList, tr("Watch List"));

  const auto Changed = [this] {
    if (!FFilling)
      SetModified(true);
  };
  for (QLineEdit *Box : {eName, eEmail, eDepartment, eJobtitle, eAddress, ePhone, ePassword})
    connect(Box, &QLineEdit::textChanged, this, Changed);
  for (QCheckBox *Box : {eIsUser, eIsResource, eIsAdmin, eNotifyToEmail})
    connect(Box, &QCheckBox::toggled, this, Changed);
  connect(ePassword, &QLineEdit::textEdited, this, [this] { FPasswordTyped = true; });
  for (widgets::TTableCheckController *C : {FRolesCtrl, FEventTypesCtrl, FWatchCtrl})
    connect(C, &widgets::TTableCheckController::OnDataChanged, this, [this] { SetModified(true); });

  connect(ActionNewRole, &QAction::triggered, this, &TFrmEditResource::ActionNewRoleExecute);
  connect(ActionEditRole, &QAction::triggered, this, &TFrmEditResource::ActionEditRoleExecute);
  connect(ActionDeleteRole, &QAction::triggered, this, &TFrmEditResource::ActionDeleteRoleExecute);
  connect(Pages, &QTabWidget::currentChanged, this, &TFrmEditResource::UpdateRoleActions);
  connect(FRolesData, &widgets::TGridDataController::FocusChanged, this,
          &TFrmEditResource::UpdateRoleActions);
  connect(gridGrants, &widgets::TGridView::DoubleClicked, this,
          [this](const widgets::TGridHitInfo &Hit) {
            if (Hit.IsRecord() && Hit.Column != 0)
              ActionEditRoleExecute();
          });
  resize(520, 440);
  ClearControls();
}

TFrmEditResource::~TFrmEditResource() {
  // The controllers' data sources point at the tables, which go first.
  for (widgets::TTableCheckController *C : {FRolesCtrl, FEventTypesCtrl, FWatchCtrl}) {
    C->SetTableView(nullptr);
    C->SetData(nullptr);
  }
}

bool TFrmEditResource::RolesTabVisible() const { return FRolesShown; }
bool TFrmEditResource::WatchListTabVisible() const { return FRolesShown; }

void TFrmEditResource::SetRoleTabsShown(bool Shown) {
  FRolesShown = Shown;
  for (QWidget *Page : {tsRoles, tsWatchList}) {
    Page->setEnabled(Shown);
    Pages->setTabVisible(Pages->indexOf(Page), Shown);
  }
}

void TFrmEditResource::SetAdminLayout(bool IsAdmin) {
  const bool FirstAdmin = RecordID == FirstAdminID;
  eIsAdmin->setEnabled(!FirstAdmin);
  eIsUser->setEnabled(!FirstAdmin);
  for (QCheckBox *Box : {eIsUser, eIsResource, eIsAdmin})
    Box->setVisible(IsAdmin);
  eIsUser->parentWidget()->setVisible(IsAdmin);
  Pages->setCurrentWidget(tsGeneral);
  SetRoleTabsShown(IsAdmin);
}

void TFrmEditResource::showEvent(QShowEvent *Event) {
  TFrmBaseEdit::showEvent(Event);
  Pages->setCurrentWidget(tsGeneral);
  eName->setFocus();
}

// --- loading ---

void TFrmEditResource::AddLoadCommands() {
  TFBCommand *Command = GetCurrentCommand();
  if (!Command)
    return;
  const std::string ID = std::to_string(RecordID);
  const auto Add = [Command](const std::string &SQL, TMemData &Into, const char *Name) {
    Into.Close();
    Into.ClearFields();
    Command->AddSQL(SQL, &Into, Name).SetCreateFields(true);
  };
  if (WatchListTabVisible())
    Add("select R.id as id, R.name as name,RW.id as id_rw from resources R left join "
        "resource_watch RW on RW.id_resource_watch = R.id and RW.id_resource=" +
            ID + " where R.id<>1 and R.is_delete = 0 and R.id<>" + ID,
        qWatchList, "qWatchList");
  Add("select E.id id,E.name name,RE.id id_re, E.task_log_fn code from event_types E left join "
      "resources_event_types RE on RE.id_event_type = E.id and RE.id_resource=" +
          ID + " order by E.name",
      qEventTypes, "qEventTypes");
  if (RolesTabVisible())
    Add("select AG.id id, AG.name name, RG.id id_rg from access_groups AG left join resource_ag "
        "RG on RG.id_ag = AG.id and RG.id_resource = " +
            ID + " where AG.is_default<>1",
        qGrants, "qGrants");
}

void TFrmEditResource::FillRoles() {
  Roles.Clear();
  if (qGrants.Active())
    for (qGrants.First(); !qGrants.Eof(); qGrants.Next()) {
      const int Row = Roles.RowCount();
      const bool Linked = !FieldNull(qGrants, "id_rg");
      Roles.SetChecked(Row, Linked);
      Roles.SetCell(Row, rcName, FieldText(qGrants, "name"));
      Roles.SetCell(Row, rcDeleted, "0");
      Roles.SetCell(Row, rcRoleID, FieldText(qGrants, "id"));
      Roles.SetCell(Row, rcLinkID, Linked ? FieldText(qGrants, "id_rg") : std::string());
      Roles.SetCell(Row, rcRenamed, "");
    }
  Roles.DataChanged();
  FRolesData->Refresh();
}

void TFrmEditResource::FillEventTypes(bool New) {
  EventTypes.Clear();
  if (qEventTypes.Active())
    for (qEventTypes.First(); !qEventTypes.Eof(); qEventTypes.Next()) {
      const int Row = EventTypes.RowCount();
      const auto *Link = qEventTypes.FindField("id_re");
      const bool Checked = New || (Link && !Link->IsNull() && Link->AsLargeInt() > 0);
      EventTypes.SetChecked(Row, Checked);
      EventTypes.SetCell(
          Row, ecCaption,
          EventTypeCaption(FieldText(qEventTypes, "code"), FieldText(qEventTypes, "name"))
              .toStdString());
      EventTypes.SetCell(Row, ecTypeID, FieldText(qEventTypes, "id"));
      EventTypes.SetCell(Row, ecLinkID,
                         Checked && !New ? FieldText(qEventTypes, "id_re") : std::string());
    }
  EventTypes.DataChanged();
}

void TFrmEditResource::FillWatchList(bool New) {
  WatchList.Clear();
  if (qWatchList.Active())
    for (qWatchList.First(); !qWatchList.Eof(); qWatchList.Next()) {
      const int Row = WatchList.RowCount();
      const bool Checked = !New && !FieldNull(qWatchList, "id_rw");
      WatchList.SetChecked(Row, Checked);
      WatchList.SetCell(Row, wcName, FieldText(qWatchList, "name"));
      WatchList.SetCell(Row, wcResourceID, FieldText(qWatchList, "id"));
      WatchList.SetCell(Row, wcLinkID, Checked ? FieldText(qWatchList, "id_rw") : std::string());
    }
  WatchList.DataChanged();
}

void TFrmEditResource::ClearControls() {
  FFilling = true;
  for (QLineEdit *Box : {eName, eEmail, eDepartment, eJobtitle, eAddress, ePhone, ePassword})
    Box->clear();
  FPasswordTyped = false;
  FStoredRoles.reset();
  eIsUser->setChecked(true);
  eIsResource->setChecked(true);
  eIsAdmin->setChecked(false);
  eNotifyToEmail->setChecked(false);
  Pages->setCurrentWidget(tsGeneral);
  if (IsEditRecord()) {
    lPassword->setText(tr("Set password:"));
  } else {
    FillRoles();
    FillEventTypes(true);
    FillWatchList(true);
    lPassword->setText(tr("Password:"));
  }
  FFilling = false;
  UpdateRoleActions();
}

void TFrmEditResource::LoadControls() {
  FFilling = true;
  const auto Text = [this](const char *Name) {
    return QString::fromStdString(FieldText(qr, Name));
  };
  const auto Flag = [this](const char *Name) {
    const auto *F = qr.FindField(Name);
    return F && !F->IsNull() && F->AsInteger() == 1;
  };
  eName->setText(Text("name"));
  eEmail->setText(Text("email"));
  eDepartment->setText(Text("department"));
  eJobtitle->setText(Text("jobtitle"));
  eAddress->setText(Text("address"));
  ePhone->setText(Text("phone"));
  eIsUser->setChecked(Flag("is_user"));
  eIsResource->setChecked(Flag("is_resource"));
  eIsAdmin->setChecked(Flag("is_admin"));
  eNotifyToEmail->setChecked(Flag("is_send_to_email"));
  SetAdminLayout(CurrentUserIsAdmin);
  if (RolesTabVisible())
    FillRoles();
  FillEventTypes(false);
  if (WatchListTabVisible())
    FillWatchList(false);
  FFilling = false;
  UpdateRoleActions();
}

// --- role commands ---

int TFrmEditResource::FocusedRoleRow() const {
  const int Row = FRolesData->FocusedRecord();
  return Row >= 0 && Row < Roles.RowCount() && Roles.GetCell(Row, rcDeleted) != "1" ? Row : -1;
}

void TFrmEditResource::FocusRoleRow(int Row) { FRolesData->SetFocusedRecord(Row); }

void TFrmEditResource::UpdateRoleActions() {
  const bool OnPage = Pages->currentWidget() == tsRoles;
  const int Row = FocusedRoleRow();
  const bool Editable = OnPage && Row >= 0 && Roles.GetCell(Row, rcRoleID) != BuiltInRoleID;
  ActionNewRole->setEnabled(OnPage);
  ActionEditRole->setEnabled(Editable);
  ActionDeleteRole->setEnabled(Editable);
}

bool TFrmEditResource::AskRoleName(std::string &Name) { return EditRoleName(Name, this); }

void TFrmEditResource::ActionNewRoleExecute() {
  std::string Name;
  if (!AskRoleName(Name))
    return;
  const int Row = Roles.RowCount();
  Roles.SetChecked(Row, false);
  Roles.SetCell(Row, rcName, Name);
  Roles.SetCell(Row, rcDeleted, "0");
  Roles.SetCell(Row, rcRenamed, "");
  Roles.DataChanged();
  FRolesData->Refresh();
  FocusRoleRow(Row);
  SetModified(true);
  UpdateRoleActions();
}

void TFrmEditResource::ActionEditRoleExecute() {
  const int Row = FocusedRoleRow();
  if (Row < 0 || Roles.GetCell(Row, rcRoleID) == BuiltInRoleID)
    return;
  std::string Name = Roles.GetCell(Row, rcName);
  if (!AskRoleName(Name))
    return;
  Roles.SetCell(Row, rcName, Name);
  Roles.SetCell(Row, rcRenamed, "1");
  Roles.DataChanged();
  FRolesData->Refresh();
  FocusRoleRow(Row);
  SetModified(true);
}

void TFrmEditResource::ActionDeleteRoleExecute() {
  const int Row = FocusedRoleRow();
  if (Row < 0 || Roles.GetCell(Row, rcRoleID) == BuiltInRoleID)
    return;
  const int Position = FRolesData->RowOfRecord(Row);
  if (Roles.GetCell(Row, rcRoleID).empty())
    Roles.DeleteRow(Row);
  else
    Roles.SetCell(Row, rcDeleted, "1");
  Roles.DataChanged();
  FRolesData->Refresh();
  const auto &Shown = FRolesData->SortedRecords();
  if (!Shown.empty())
    FocusRoleRow(Shown[size_t(std::min<int>(Position, int(Shown.size()) - 1))]);
  SetModified(true);
  UpdateRoleActions();
}

// --- validation and saving ---

bool TFrmEditResource::AskPersonalFolder() {
  return QMessageBox::question(this, windowTitle(),
                               tr("Do you want to create personal task group for this user?"),
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool TFrmEditResource::AccountHasNoPassword() {
  return BridgeClient && BridgeClient->dbc.CheckUser(RecordID, std::string());
}

void TFrmEditResource::Validate(bool &OK, QString &Message, bool ShowErrors) {
  const auto Fail = [&](const QString &Field, QWidget *Focus) {
    OK = false;
    Message = tr("You need to enter '%1'").arg(Field);
    Pages->setCurrentWidget(tsGeneral);
    if (ShowErrors)
      Focus->setFocus();
  };
  if (eName->text().isEmpty())
    return Fail(tr("Name"), eName);
  if (eIsUser->isChecked() && ePassword->text().isEmpty()) {
    if (IsNewRecord() || AccountHasNoPassword())
      return Fail(tr("Password"), ePassword);
  }
  if (eNotifyToEmail->isChecked() && eEmail->text().isEmpty())
    return Fail(tr("E-Mail"), eEmail);
}

void TFrmEditResource::StoreControls() {
  SQLBuilder.AddString("name", eName->text().toStdString());
  // A new record's box holds the empty text from the start; an existing
  // record's password changes only when the box was typed into.
  if (IsNewRecord() || FPasswordTyped) {
    SQLBuilder.AddParam("pswd");
    if (TFBCommand *Command = GetCurrentCommand())
      Command->GetCurrentQuery().ParamByName("pswd").SetAsString(
          protocol::Pbkdf2Digest(ePassword->text().toStdString()));
  }
  SQLBuilder.AddString("email", eEmail->text().toStdString());
  SQLBuilder.AddInteger("is_user", eIsUser->isChecked() ? 1 : 0);
  SQLBuilder.AddInteger("is_resource", eIsResource->isChecked() ? 1 : 0);
  const int32_t ID = IsEditRecord() ? RecordID : NewID;
  if (ID != FirstAdminID)
    SQLBuilder.AddInteger("is_admin", eIsAdmin->isChecked() ? 1 : 0);
  SQLBuilder.AddString("department", eDepartment->text().toStdString());
  SQLBuilder.AddString("jobtitle", eJobtitle->text().toStdString());
  SQLBuilder.AddString("address", eAddress->text().toStdString());
  SQLBuilder.AddString("phone", ePhone->text().toStdString());
  SQLBuilder.AddInteger("is_send_to_email", eNotifyToEmail->isChecked() ? 1 : 0);
}

void TFrmEditResource::StoreRoles(TFBCommand &Command, TTableCheckData &Table, int64_t ResourceID) {
  TSQLBuilder B;
  for (int Row = 0; Row < Table.RowCount(); ++Row) {
    B.Clear();
    B.SetTableName("access_groups");
    const std::string RoleText = Table.GetCell(Row, rcRoleID);
    const std::string LinkText = Table.GetCell(Row, rcLinkID);
    const bool Deleted = Table.GetCell(Row, rcDeleted) == "1";
    const bool Checked = Table.IsChecked(Row);
    const auto RoleID = WholeNumber(RoleText);
    const auto LinkID = WholeNumber(LinkText);
    if (Deleted && !RoleText.empty()) {
      if (RoleID && *RoleID > 0) {
        B.SetWhere("id=" + std::to_string(*RoleID));
        Command.AddSQL(B.GetDeleteSQL());
      }
    } else if (!RoleText.empty() && Table.GetCell(Row, rcRenamed) == "1") {
      if (RoleID && *RoleID > 0) {
        B.AddString("name", Table.GetCell(Row, rcName));
        B.SetWhere("id=" + std::to_string(*RoleID));
        Command.AddSQL(B.GetUpdateSQL());
      }
      Table.SetCell(Row, rcRenamed, "");
    } else if (RoleText.empty() && !Deleted) {
      protocol::TFBSQLQuery &Q =
          Command.AddSQL("select id from sp_w_role(:name, :is_default, :id_resource)");
      Q.ParamByName("name").SetAsString(Table.GetCell(Row, rcName));
      Q.ParamByName("is_default").SetAsInteger(0);
      if (Checked)
        SetIDParam(Q.ParamByName("id_resource"), ResourceID);
      else
        Q.ParamByName("id_resource").Clear();
      Table.SetCell(Row, rcRoleID, QueuedRoleID);
      continue;
    }
    if (RoleText == QueuedRoleID || RoleText.empty())
      continue;
    B.Clear();
    B.SetTableName("resource_ag");
    if (!LinkText.empty() && !Checked) {
      if (LinkID && *LinkID > 0) {
        B.SetWhere("id=" + std::to_string(*LinkID));
        Command.AddSQL(B.GetDeleteSQL());
      }
    } else if (LinkText.empty() && !Deleted && Checked && RoleID && *RoleID > 0) {
      B.AddValue("id_resource", TVariant(static_cast<long long>(ResourceID)));
      B.AddValue("id_ag", TVariant(static_cast<long long>(*RoleID)));
      Command.AddSQL(B.GetInsertSQL());
    }
  }
}

void TFrmEditResource::AddTableStatements(TFBCommand &Command) {
  TSQLBuilder B;
  const auto Links = [&](TTableCheckData &Table, const char *LinkTable, int LinkCell,
                         int TargetCell, const char *TargetField) {
    for (int Row = 0; Row < Table.RowCount(); ++Row) {
      B.Clear();
      B.SetTableName(LinkTable);
      const std::string LinkText = Table.GetCell(Row, LinkCell);
      const bool Checked = Table.IsChecked(Row);
      if (!Checked && !LinkText.empty()) {
        if (const auto Link = WholeNumber(LinkText)) {
          B.SetWhere("id=" + std::to_string(*Link));
          Command.AddSQL(B.GetDeleteSQL());
        }
      } else if (Checked && LinkText.empty()) {
        if (const auto Target = WholeNumber(Table.GetCell(Row, TargetCell))) {
          B.AddValue(TargetField, TVariant(static_cast<long long>(*Target)));
          B.AddValue("id_resource", TVariant(static_cast<long long>(RecordID)));
          Command.AddSQL(B.GetInsertSQL());
        }
      }
    }
  };
  if (WatchListTabVisible())
    Links(WatchList, "resource_watch", wcLinkID, wcResourceID, "id_resource_watch");
  if (RolesTabVisible()) {
    // The table changes only once the batch went through, so that a retry
    // after a refusal sends every statement again.
    TTableCheckData Copy;
    SetRows(Copy, Roles.Rows());
    StoreRoles(Command, Copy, RecordID);
    FStoredRoles = Copy.Rows();
  }
  Links(EventTypes, "resources_event_types", ecLinkID, ecTypeID, "id_event_type");
}

void TFrmEditResource::AfterSaveQueries() {
  TFBCommand *Command = GetCurrentCommand();
  if (!Command)
    return;
  AddTableStatements(*Command);
  if (IsNewRecord() && AskPersonalFolder())
    Command->AddSQL("execute procedure SP_CREATE_PERSONAL_FOLDER(" + std::to_string(RecordID) +
                    ")");
  if (BridgeClient)
    BridgeClient->AddRecalcTask(false);
}

void TFrmEditResource::PostAfterEvents() {
  if (!EventManager)
    return;
  for (TBusEventKind Kind : {ekRoleEdited, ekRoleDeleted, ekRoleInserted, ekGrantsChanged})
    EventManager->PostEvent(Kind, TOVEventData());
}

void TFrmEditResource::Save() {
  const bool WasModified = Modified;
  const bool OwnRecord = IsEditRecord() && RecordID == CurrentUserID && CurrentUserID > 0;
  FStoredRoles.reset();
  TFrmBaseEdit::Save();
  if (!WasModified || Modified)
    return;
  if (FStoredRoles) {
    SetRows(Roles, *FStoredRoles);
    FStoredRoles.reset();
    FRolesData->Refresh();
  }
  // After the batch, so that the user's data read back is the saved one.
  if (OwnRecord && OnSetCurrentUser)
    OnSetCurrentUser(RecordID);
}

TResourceEditorFactory ResourceEditorFactory(Tdm_prop &Session, Tdm_bridge_client &Module) {
  return [&Session, &Module](QWidget *Parent) {
    auto *D = new TFrmEditResource(Parent);
    D->BridgeClient = &Module;
    D->EventManager = &Session.GetEventManager();
    D->CurrentUserID = Session.CurrentUserID();
    D->CurrentUserIsAdmin = Session.CurrentUserIsAdmin();
    D->OnSetCurrentUser = [&Session](int32_t ID) { Session.SetCurrentUser(ID); };
    return D;
  };
}

} // namespace zel::client
