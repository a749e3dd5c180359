#include "dbkeeper/window/FrmMain.h"

#include "dbkeeper/window/TestMail.h"
#include "platform/DataFolders.h"
#include "platform/IniFile.h"
#include "protocol/ServiceSettings.h"
#include "widgets/GridDataController.h"
#include "widgets/GridView.h"
#include "widgets/TableCheckController.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace zel::dbkeeper {

using namespace protocol;

namespace {

QString Q(const std::string &S) { return QString::fromStdString(S); }
std::string S(const QString &Q) { return Q.toStdString(); }

// The registration fields a register and an edit request share.
template <class TRequest> void FillRequest(TRequest &R, const TDatabaseParams &P) {
  R.Name = P.Name;
  R.Path = P.Path;
  R.Host = P.Host;
  R.User = P.User;
  R.Password = P.Password;
  R.Blocked = P.Blocked;
}

template <class T> T *Named(T *W, const QString &Name) {
  W->setAccessibleName(Name);
  return W;
}

void FillLanguageCombo(QComboBox &Combo) {
  Combo.clear();
  for (const TDatabaseLanguage &L : DatabaseLanguages)
    Combo.addItem(QCoreApplication::translate(MainWindowContext, L.Name),
                  QString::fromLatin1(L.Code));
}

} // namespace

TFrmMain::TFrmMain(TDbKeeperMain &Keeper, TWindowUI &UI, QWidget *Parent)
    : client::TFrmBase(Parent), FKeeper(Keeper), FUI(UI),
      FTableController(std::make_unique<widgets::TTableCheckController>()) {
  setWindowTitle(tr(ApplicationTitle));
  auto *Layout = new QVBoxLayout(this);
  Pages = Named(new QTabWidget(this), tr("Pages"));
  Layout->addWidget(Pages);
  BuildGeneral();
  BuildDatabases();
  BuildSmtp();

  auto *Buttons = new QHBoxLayout;
  Buttons->addStretch();
  bClose = Named(new QPushButton(tr("Close"), this), tr("Close"));
  bApply = Named(new QPushButton(tr("Apply"), this), tr("Apply"));
  bClose->setAutoDefault(false);
  bApply->setAutoDefault(false);
  Buttons->addWidget(bClose);
  Buttons->addWidget(bApply);
  Layout->addLayout(Buttons);

  ActionApply = new QAction(tr("Apply"), this);
  connect(ActionApply, &QAction::triggered, this, [this] { ApplyChanges(); });
  connect(bApply, &QPushButton::clicked, ActionApply, &QAction::trigger);
  connect(bClose, &QPushButton::clicked, this, &TFrmMain::CloseClicked);
  connect(Pages, &QTabWidget::currentChanged, this, &TFrmMain::UpdateActions);

  FKeeper.OnConnectionLost = [this] { reject(); };
  OnEditParams = [this](TDatabaseParams &P, const std::string &Folder) {
    return EditDatabaseParams(this, P, Folder);
  };
  Pages->setCurrentIndex(spGeneral);
  setFixedSize(560, 460);
  UpdateActions();
}

TFrmMain::~TFrmMain() { FKeeper.OnConnectionLost = nullptr; }

namespace {
constexpr const char *PlacementSection = "Default";
constexpr const char *PlacementKey = "Placement";
} // namespace

void TFrmMain::RestoreMainPlacement() {
  if (PlacementFileName.empty())
    return;
  try {
    const platform::TIniFile Ini(PlacementFileName);
    const std::string Text = Ini.ReadString(PlacementSection, PlacementKey, "");
    if (!Text.empty())
      restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(Text)));
  } catch (const std::exception &) {
    // an unreadable placement leaves the designed one
  }
}

void TFrmMain::SaveMainPlacement() {
  if (PlacementFileName.empty())
    return;
  try {
    const std::string Folder = PlacementFileName.substr(0, PlacementFileName.rfind('/') + 1);
    if (!Folder.empty())
      platform::ForceDirectories(Folder, 0700);
    platform::TIniFile Ini(PlacementFileName);
    Ini.WriteString(PlacementSection, PlacementKey, saveGeometry().toBase64().toStdString());
    Ini.UpdateFile(0600);
  } catch (const std::exception &) {
    // the next start uses the designed placement
  }
}

void TFrmMain::showEvent(QShowEvent *Event) {
  if (!FPlaced) {
    FPlaced = true;
    RestoreMainPlacement();
  }
  client::TFrmBase::showEvent(Event);
}

void TFrmMain::done(int Result) {
  if (isVisible())
    SaveMainPlacement();
  client::TFrmBase::done(Result);
}

void TFrmMain::BuildGeneral() {
  auto *Page = new QWidget(Pages);
  auto *Layout = new QVBoxLayout(Page);
  auto *Group = new QGroupBox(tr("Default parameters"), Page);
  auto *Form = new QFormLayout(Group);
  eDefHost = Named(new QLineEdit(Group), tr("Host"));
  Form->addRow(tr("Host:"), eDefHost);
  eDefUsername = Named(new QLineEdit(Group), tr("Username"));
  eDefUsername->setPlaceholderText(tr(UnchangedHint));
  Form->addRow(tr("Username:"), eDefUsername);
  eDefPassword = Named(new QLineEdit(Group), tr("Password"));
  eDefPassword->setEchoMode(QLineEdit::Password);
  eDefPassword->setPlaceholderText(tr(UnchangedHint));
  Form->addRow(tr("Password:"), eDefPassword);
  eDefDBPath = Named(new QLineEdit(Group), tr("Database path"));
  eDefDBPath->setToolTip(tr("Path for creating new databases"));
  bDefDBPath = Named(new QPushButton(QStringLiteral("..."), Group), tr("Choose database path"));
  bDefDBPath->setMaximumWidth(bDefDBPath->fontMetrics().horizontalAdvance(QStringLiteral("....")) +
                              16);
  auto *PathRow = new QHBoxLayout;
  PathRow->addWidget(eDefDBPath);
  PathRow->addWidget(bDefDBPath);
  Form->addRow(tr("Database path:"), PathRow);
  eDefLanguage = Named(new QComboBox(Group), tr("Language"));
  Form->addRow(tr("Language:"), eDefLanguage);
  Layout->addWidget(Group);
  Layout->addStretch();
  Pages->addTab(Page, tr("General"));

  for (QLineEdit *E : {eDefHost, eDefUsername, eDefPassword, eDefDBPath})
    connect(E, &QLineEdit::textChanged, this, &TFrmMain::Changed);
  connect(eDefLanguage, &QComboBox::currentIndexChanged, this, &TFrmMain::Changed);
  connect(bDefDBPath, &QPushButton::clicked, this, [this] {
    const QString D =
        QFileDialog::getExistingDirectory(this, tr("Database path:"), eDefDBPath->text());
    if (!D.isEmpty())
      eDefDBPath->setText(D.endsWith('/') ? D : D + '/');
  });
}

void TFrmMain::BuildDatabases() {
  auto *Page = new QWidget(Pages);
  auto *Layout = new QVBoxLayout(Page);
  auto *Bar = Named(new QToolBar(tr("Databases"), Page), tr("Databases"));
  ActionDBRegister = new QAction(tr("Register"), this);
  ActionDBRegister->setToolTip(tr("Register existing database"));
  ActionDBRegister->setShortcut(QKeySequence(Qt::Key_Insert));
  ActionDBEdit = new QAction(tr("Edit"), this);
  ActionDBEdit->setToolTip(tr("Edit registration info"));
  ActionDBEdit->setShortcut(QKeySequence(Qt::Key_F4));
  ActionDBRemove = new QAction(tr("Remove"), this);
  ActionDBRemove->setToolTip(tr("Remove registration info"));
  ActionDBRemove->setShortcut(QKeySequence(Qt::Key_Delete));
  ActionBatchUpdate = new QAction(tr("Update databases..."), this);
  // a tool button drops the ellipsis of the plain text
  ActionBatchUpdate->setIconText(ActionBatchUpdate->text());
  for (QAction *A : {ActionDBRegister, ActionDBEdit, ActionDBRemove, ActionBatchUpdate})
    A->setShortcutContext(Qt::WindowShortcut);
  addActions({ActionDBRegister, ActionDBEdit, ActionDBRemove});
  Bar->addActions({ActionDBRegister, ActionDBEdit, ActionDBRemove});
  Bar->addSeparator();
  Bar->addAction(ActionBatchUpdate);
  Layout->addWidget(Bar);

  widgets::TTableCheckDataSource *Source = FTableController->DataSource();
  Source->AddColumn({}, QString());
  Source->AddColumn({}, tr("ID"));
  Source->AddColumn({}, tr("Name"));
  Source->AddColumn({}, tr("Host"));
  Source->AddColumn({}, tr("Path"));
  Source->AddColumn({}, tr("Connection Url"));
  Source->AddColumn({}, QString());
  GridData = new widgets::TGridDataController(Source, this);
  Grid = Named(new widgets::TGridView(GridData, Page), tr("Databases"));
  FTableController->SetData(&TableData);
  FTableController->SetTableView(Grid);
  // read-only: no cell, the check included, takes an edit
  for (int C = 0; C < Source->ColumnCount(); ++C)
    Source->Column(C).EditorKind = widgets::TEditorKind::ekReadOnly;
  Grid->SetGroupByBoxVisible(false);
  Grid->SetBuiltInMenus(false);
  for (int C : {dcCheck, dcID, dcHost, dcPath, dcUrl, dcDeleted})
    Grid->SetColumnVisible(C, false);
  Grid->SetColumnAutoWidth(true);
  Grid->SetPreviewColumn(dcUrl);
  Grid->SetPreviewLines(1);
  Grid->SetPreviewVisible(true);
  Layout->addWidget(Grid);
  Pages->addTab(Page, tr("Databases"));

  auto *Menu = new QMenu(this);
  Menu->addActions({ActionDBRegister, ActionDBEdit, ActionDBRemove});
  connect(Grid, &widgets::TGridView::ContextMenuRequested, this,
          [Menu](const widgets::TGridHitInfo &, const QPoint &At) { Menu->popup(At); });
  connect(Grid, &widgets::TGridView::DoubleClicked, this, [this](const widgets::TGridHitInfo &Hit) {
    if (Hit.IsRecord())
      Edit();
  });
  connect(Grid, &widgets::TGridView::FocusedRecordChanged, this, &TFrmMain::UpdateActions);
  connect(ActionDBRegister, &QAction::triggered, this, &TFrmMain::Register);
  connect(ActionDBEdit, &QAction::triggered, this, &TFrmMain::Edit);
  connect(ActionDBRemove, &QAction::triggered, this, &TFrmMain::Remove);
  connect(ActionBatchUpdate, &QAction::triggered, this, [this] {
    if (OnBatchUpdate)
      OnBatchUpdate();
  });
}

void TFrmMain::BuildSmtp() {
  auto *Page = new QWidget(Pages);
  auto *Layout = new QVBoxLayout(Page);
  eSMTPEnabled =
      Named(new QCheckBox(tr("Enable E-Mail sending"), Page), tr("Enable E-Mail sending"));
  Layout->addWidget(eSMTPEnabled);
  auto *Group = new QGroupBox(tr("E-Mail sending params"), Page);
  auto *Form = new QFormLayout(Group);
  eSMTPHost = Named(new QLineEdit(Group), tr("Host"));
  Form->addRow(tr("Host:"), eSMTPHost);
  eSMTPPort = Named(new QSpinBox(Group), tr("Port"));
  eSMTPPort->setRange(0, 99999);
  Form->addRow(tr("Port (Default: 25):"), eSMTPPort);
  eSMTPType = Named(new QComboBox(Group), tr("Authentication"));
  eSMTPType->addItems({tr("None"), tr("Login"), tr("Login (TLS)")});
  Form->addRow(tr("Authentication:"), eSMTPType);
  eSMTPUser = Named(new QLineEdit(Group), tr("User"));
  Form->addRow(tr("User:"), eSMTPUser);
  eSMTPPassword = Named(new QLineEdit(Group), tr("Password"));
  eSMTPPassword->setEchoMode(QLineEdit::Password);
  Form->addRow(tr("Password:"), eSMTPPassword);
  eSMTPSenderEMail = Named(new QLineEdit(Group), tr("Sender's E-Mail"));
  Form->addRow(tr("Sender's E-Mail:"), eSMTPSenderEMail);
  eSMTPSenderName = Named(new QLineEdit(Group), tr("Sender name"));
  Form->addRow(tr("Sender name:"), eSMTPSenderName);
  bSMTPTest = Named(new QPushButton(tr("Test"), Group), tr("Test"));
  bSMTPTest->setAutoDefault(false);
  eSMTPDispatchPeriod = Named(new QSpinBox(Group), tr("Check every (min)"));
  eSMTPDispatchPeriod->setRange(1, 99999);
  auto *Row = new QHBoxLayout;
  Row->addWidget(bSMTPTest);
  Row->addStretch();
  Form->addRow(Row);
  Form->addRow(tr("Check every (min):"), eSMTPDispatchPeriod);
  Layout->addWidget(Group);
  Layout->addStretch();
  Pages->addTab(Page, tr("SMTP"));

  for (QLineEdit *E : {eSMTPHost, eSMTPUser, eSMTPPassword, eSMTPSenderEMail, eSMTPSenderName})
    connect(E, &QLineEdit::textChanged, this, &TFrmMain::Changed);
  for (QSpinBox *E : {eSMTPPort, eSMTPDispatchPeriod})
    connect(E, &QSpinBox::valueChanged, this, &TFrmMain::Changed);
  connect(eSMTPEnabled, &QCheckBox::toggled, this, &TFrmMain::EnablePropertiesChange);
  connect(eSMTPType, &QComboBox::currentIndexChanged, this, &TFrmMain::TypePropertiesChange);
  connect(bSMTPTest, &QPushButton::clicked, this, &TFrmMain::TestMail);
}

void TFrmMain::Changed() {
  if (FLoading)
    return;
  FModified = true;
  UpdateActions();
}

void TFrmMain::UpdateActions() {
  const bool OnDatabases = Pages->currentIndex() == spDatabases;
  ActionDBRegister->setEnabled(OnDatabases);
  const bool Focused = OnDatabases && GridData->FocusedRecord() >= 0;
  ActionDBEdit->setEnabled(Focused);
  ActionDBRemove->setEnabled(Focused);
  ActionBatchUpdate->setEnabled(FKeeper.Client().GetActive() &&
                                FKeeper.Client().DatabaseCount() > 0);
  bApply->setEnabled(FModified);
}

QWidget *TFrmMain::FieldWidget(TSettingsField Field) const {
  switch (Field) {
  case sfDefHost: return eDefHost;
  case sfDefUsername: return eDefUsername;
  case sfDefPassword: return eDefPassword;
  case sfDefDBPath: return eDefDBPath;
  case sfDefLanguage: return eDefLanguage;
  case sfSmtpEnabled: return eSMTPEnabled;
  case sfSmtpHost: return eSMTPHost;
  case sfSmtpPort: return eSMTPPort;
  case sfSmtpType: return eSMTPType;
  case sfSmtpUser: return eSMTPUser;
  case sfSmtpPassword: return eSMTPPassword;
  case sfSmtpSenderEMail: return eSMTPSenderEMail;
  case sfSmtpSenderName: return eSMTPSenderName;
  case sfSmtpTest: return bSMTPTest;
  case sfSmtpDispatchPeriod: return eSMTPDispatchPeriod;
  }
  return nullptr;
}

void TFrmMain::EnablePropertiesChange() {
  const TKeeperSettings Now = Settings();
  for (TSettingsField F : {sfSmtpHost, sfSmtpType, sfSmtpSenderEMail, sfSmtpSenderName, sfSmtpTest,
                           sfSmtpDispatchPeriod})
    FieldWidget(F)->setEnabled(Now.Enabled(F));
  TypePropertiesChange();
}

void TFrmMain::TypePropertiesChange() {
  TKeeperSettings Now = Settings();
  Now.SetSmtpType(eSMTPType->currentIndex());
  if (Now.SmtpPort != eSMTPPort->value())
    eSMTPPort->setValue(Now.SmtpPort);
  for (TSettingsField F : {sfSmtpUser, sfSmtpPassword, sfSmtpPort})
    FieldWidget(F)->setEnabled(Now.Enabled(F));
  Changed();
}

TKeeperSettings TFrmMain::Settings() const {
  TKeeperSettings K = FLoaded;
  K.DefHost = S(eDefHost->text());
  K.DefUsername = S(eDefUsername->text());
  K.DefPassword = S(eDefPassword->text());
  K.DefDBPath = S(eDefDBPath->text());
  K.DefLanguage =
      eDefLanguage->currentIndex() >= 0 ? S(eDefLanguage->currentData().toString()) : "";
  K.SmtpEnabled = eSMTPEnabled->isChecked();
  K.SmtpHost = S(eSMTPHost->text());
  K.SmtpPort = eSMTPPort->value();
  K.SmtpType = eSMTPType->currentIndex();
  K.SmtpUser = S(eSMTPUser->text());
  K.SmtpPassword = S(eSMTPPassword->text());
  K.SmtpSenderEMail = S(eSMTPSenderEMail->text());
  K.SmtpSenderName = S(eSMTPSenderName->text());
  K.DispatchMinutes = eSMTPDispatchPeriod->value();
  return K;
}

void TFrmMain::LoadSettings() {
  FLoading = true;
  FLoaded = FKeeper.CurrentSettings();
  FillLanguageCombo(*eDefLanguage);
  eDefHost->setText(Q(FLoaded.DefHost));
  eDefUsername->clear();
  eDefPassword->clear();
  eDefDBPath->setText(Q(FLoaded.DefDBPath));
  eDefLanguage->setCurrentIndex(eDefLanguage->findData(Q(FLoaded.DefLanguage)));
  LoadDatabaseList();
  eSMTPHost->setText(Q(FLoaded.SmtpHost));
  eSMTPPort->setValue(FLoaded.SmtpPort);
  eSMTPType->setCurrentIndex(FLoaded.SmtpType);
  eSMTPUser->setText(Q(FLoaded.SmtpUser));
  eSMTPPassword->setText(Q(FLoaded.SmtpPassword));
  eSMTPSenderEMail->setText(Q(FLoaded.SmtpSenderEMail));
  eSMTPSenderName->setText(Q(FLoaded.SmtpSenderName));
  eSMTPEnabled->setChecked(FLoaded.SmtpEnabled);
  eSMTPDispatchPeriod->setValue(FLoaded.DispatchMinutes);
  EnablePropertiesChange();
  FLoading = false;
  FModified = false;
  UpdateActions();
}

void TFrmMain::LoadDatabaseList() {
  TableData.Clear();
  TFBBridgeClient &C = FKeeper.Client();
  for (int I = 0; I < C.DatabaseCount(); ++I) {
    const TFBDBRegistryInfo E = C.GetDatabase(I);
    TableData.SetChecked(I, false);
    TableData.SetCell(I, dcID, E.GetID());
    TableData.SetCell(I, dcName, E.Name);
    TableData.SetCell(I, dcHost, E.Host);
    TableData.SetCell(I, dcPath, E.Path);
    TableData.SetCell(I, dcUrl, E.Host + ":" + E.Path);
    if (TableData.GetCell(I, dcDeleted).empty())
      TableData.SetCell(I, dcDeleted, "0");
  }
  TableData.DataChanged();
  // as a list opens: on its first entry, so that Edit and Remove apply
  if (GridData->FocusedRecord() < 0 && TableData.RowCount() > 0)
    GridData->SetFocusedRecord(0);
}

std::string TFrmMain::GetSelectedDatabaseId() const {
  const int Row = GridData->FocusedRecord();
  TFBBridgeClient &C = FKeeper.Client();
  if (Row < 0 || Row >= C.DatabaseCount())
    return {};
  return C.GetDatabase(Row).GetID();
}

void TFrmMain::SelectDatabase(const std::string &ID) {
  if (ID.empty())
    return;
  const int Index = FKeeper.Client().IndexOfDatabaseID(ID);
  if (Index >= 0)
    GridData->SetFocusedRecord(Index);
  UpdateActions();
}

bool TFrmMain::ValidateSettings() {
  const std::optional<TSettingsProblem> P = dbkeeper::ValidateSettings(Settings());
  if (!P)
    return true;
  Pages->setCurrentIndex(P->Page);
  FieldWidget(P->Field)->setFocus();
  FUI.ShowMessage(S(tr(FillFieldText).replace(QStringLiteral("%s"), tr(P->Caption.c_str()))));
  return false;
}

void TFrmMain::ShowError(const std::exception &E) { FUI.ShowMessage(E.what()); }

bool TFrmMain::ApplyChanges() {
  if (!FKeeper.Client().GetActive() || !FModified || !ValidateSettings())
    return false;
  try {
    FKeeper.ApplySettings(Settings());
    LoadSettings();
    return true;
  } catch (const std::exception &E) {
    ShowError(E);
    return false;
  }
}

void TFrmMain::Register() {
  TDatabaseParams P;
  const TKeeperSettings Now = Settings();
  P.Host = Now.DefHost;
  P.User = Now.DefUsername;
  P.Password = Now.DefPassword;
  P.Language = Now.DefLanguage;
  try {
    if (!OnEditParams(P, Now.DefDBPath))
      return;
    TRegisterRequest R;
    FillRequest(R, P);
    DatabaseSaved(FKeeper.Client().RegisterDatabase(R), P);
  } catch (const std::exception &E) {
    ShowError(E);
  }
}

void TFrmMain::DatabaseSaved(const std::string &ID, const TDatabaseParams &P) {
  LoadSettings();
  SelectDatabase(ID);
  if (P.LanguageEnabled && !P.Language.empty())
    FKeeper.SetDatabaseLanguage(ID, P.Language, true);
}

void TFrmMain::Edit() {
  const std::string ID = GetSelectedDatabaseId();
  if (ID.empty())
    return;
  try {
    const TFBDBRegistryInfo E = FKeeper.Client().DatabaseByID(ID);
    TDatabaseParams P;
    P.Registered = true;
    P.Name = E.Name;
    P.Host = E.Host;
    P.Path = E.Path;
    P.Blocked = E.Blocked;
    P.LanguageEnabled = FKeeper.GetDatabaseLanguage(ID, P.Language);
    if (!OnEditParams(P, S(eDefDBPath->text())))
      return;
    TRegEditRequest R;
    R.DatabaseID = ID;
    FillRequest(R, P);
    FKeeper.Client().EditDatabase(R);
    DatabaseSaved(ID, P);
  } catch (const std::exception &E) {
    ShowError(E);
  }
}

void TFrmMain::Remove() {
  const std::string ID = GetSelectedDatabaseId();
  if (ID.empty() || !FUI.Ask(tr(DeleteRecordText)))
    return;
  try {
    FKeeper.Client().UnregisterDatabase(ID);
    LoadSettings();
  } catch (const std::exception &E) {
    ShowError(E);
  }
}

void TFrmMain::TestMail() {
  SendTestMail(Settings(), FKeeper.SmtpProperties, FUI, ImplicitTlsPort);
}

void TFrmMain::CloseClicked() {
  if (FModified && FUI.Ask(tr(SaveChangesText)) && !ApplyChanges())
    return;
  accept();
}

} // namespace zel::dbkeeper
