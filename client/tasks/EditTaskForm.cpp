#include "client/tasks/EditTaskForm.h"

#include "client/connection/BridgeClientModule.h"
#include "client/core/EventKinds.h"
#include "client/core/EventListener.h"
#include "client/core/Settings.h"
#include "client/filters/CustomField.h"
#include "client/filters/gui/CFValueEditors.h"
#include "client/tasks/EditAttachment.h"
#include "client/tasks/EditRecurrence.h"
#include "client/tasks/EditResourceCheckList.h"
#include "client/tasks/TaskHistoryFilterHelper.h"
#include "client/ui/SmallControls.h"
#include "client/ui/StatusFillers.h"
#include "client/views/PopupTreeCtrl.h"
#include "protocol/MemData.h"
#include "widgets/GridDataController.h"
#include "widgets/GridView.h"
#include "widgets/PopupEdit.h"
#include "widgets/TableCheckController.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace zel::client {

namespace {

const QDate kEpoch(1899, 12, 30);

double DayOf(const QDate &D) { return static_cast<double>(kEpoch.daysTo(D)); }
QDate DateOf(double Day) { return kEpoch.addDays(static_cast<qint64>(std::floor(Day))); }
double FractionOf(const QTime &T) { return T.msecsSinceStartOfDay() / 86400000.0; }
QTime TimeOf(double Value) {
  const double F = Value - std::floor(Value);
  return QTime::fromMSecsSinceStartOfDay(static_cast<int>(std::lround(F * 86400000.0)) % 86400000);
}

template <class W> W *Named(W *Widget, const QString &Name) {
  Widget->setAccessibleName(Name);
  return Widget;
}

// Whether Item holds a widget not hidden by its own flag.
bool AnyShown(QLayoutItem *Item) {
  if (!Item)
    return false;
  if (QWidget *W = Item->widget())
    return !W->isHidden();
  if (QLayout *L = Item->layout())
    for (int i = 0; i < L->count(); ++i)
      if (AnyShown(L->itemAt(i)))
        return true;
  return false;
}

QWidget *LabelWidget(QFormLayout *Form, int Row) {
  QLayoutItem *Item = Form->itemAt(Row, QFormLayout::LabelRole);
  return Item ? Item->widget() : nullptr;
}

} // namespace

TFrmBaseEditItem::TFrmBaseEditItem(int TaskType, QWidget *Parent) : TFrmBaseEdit(Parent) {
  Data.TaskType = TaskType;
  // without a document the recurrence neither stores nor loads
  Recurrence.SetXMLDoc(&RecurrenceDoc);
  TableName = "tasks";
  ViewName = "mv_tasks";
  ExistsCheckProc = "yes";
  InsertEventKind = ekTaskInserted;
  EditEventKind = ekTaskEdited;
  NewCaption = TaskType == 1 ? tr("New task group") : tr("New task");
  EditCaption = TaskType == 1 ? tr("Task group") : tr("Task");
  OnEditRecurrence = [](TRecurrenceManager &R, double &S, double &D, bool &Rm, QWidget *P) {
    return ExecuteRecurrenceDialog(R, S, D, Rm, P);
  };
  OnEditAttachment = [](int &Kind, std::string &Url, std::string &Description, bool Lock,
                        QWidget *P) {
    return ShowAttachmentDialog(Kind, Url, Description, Lock, 20, P);
  };
  OnOpenUrl = [](const QUrl &Url) { QDesktopServices::openUrl(Url); };
  OnChooseFolder = [](QWidget *P) {
    return QFileDialog::getExistingDirectory(P, tr("Save attachment")).toStdString();
  };
  OnPickReminderResources = [](TEditResourceCheckListDataObject &List, QWidget *P) {
    TFrmEditResourceCheckList Picker(P);
    Picker.SetDataObject(&List);
    return Picker.exec() == QDialog::Accepted;
  };
  // A task group has no period, reminder, resources or progress of its own.
  if (TaskType == 1)
    for (TEditItemControl C :
         {ecEstimatedTime,      ecActualTime,       ecStatus,         ecComplete,
          ecIsHaveDueDate,      ecDueDate,          ecIsHaveTime,     ecStartDate,
          ecStartTime,          ecFinishDate,       ecFinishTime,     ecIsAllDay,
          ecIsReminder,         ecReminderAtDate,   ecReminderAtTime, ecReminderBeforeValue,
          ecReminderBeforeType, ecRemindeResources, ecReminderMsg,    ecResourceGrid,
          ecGridComments,       ecComments,         ecGridWatch})
      Data.Tags[C] = 2;
  Data.Tags[ecName] = 0;
  // The item's group is always stored: without it the server takes a new
  // item for a second root.
  Data.Tags[ecParent] = 1;
  for (TEditItemControl C : {ecIsHaveDefAssignments, ecCurrentDefAssignments})
    Data.Tags[C] = 2; // their editors are not on the form yet
  Data.Tags[ecCustomFields] = 1;
  Data.CheckRequiredCF = [this](const std::vector<std::string> &IDs, QString &Message,
                                std::string &FieldID) {
    FRequiredCFEditor = nullptr;
    if (!CFManager || !lcCF)
      return true;
    const bool OK = CheckRequiredCFValues(CFManager, lcCF, Message, IDs, FRequiredCFEditor);
    (void)FieldID;
    return OK;
  };
  BuildPages();
  WriteControls();
  UpdateControlStates();
  OnRestorePlacement = [this](TFrmBase &) { RestoreRememberedValues(); };
  OnSavePlacement = [this](TFrmBase &) { SaveRememberedValues(); };
  resize(840, 460);
}

TFrmBaseEditItem::~TFrmBaseEditItem() {
  // The controllers' data sources point at the tables of Data.
  for (widgets::TTableCheckController *C : {RAController, WController}) {
    C->SetTableView(nullptr);
    C->SetData(nullptr);
  }
  // The grids go before the models they read.
  delete gridAttachments;
  delete FAttachmentGridData;
  delete gridTaskLog;
  delete FTaskLogGridData;
  delete gridComments;
  delete FCommentsGridData;
}

void TFrmBaseEditItem::BuildPages() {
  auto *MainLayout = new QVBoxLayout(pMain);
  MainLayout->setContentsMargins(0, 0, 0, 0);
  pcPages = Named(new QTabWidget(pMain), tr("Pages"));
  MainLayout->addWidget(pcPages);
  const QString Titles[epPageCount] = {tr("General"),     tr("Reminder"), tr("Resources"),
                                       tr("Attachments"), tr("Note"),     tr("Comments"),
                                       tr("Watch list"),  tr("History"),  tr("Custom fields")};
  for (int P = 0; P < epPageCount; ++P) {
    FPages[P] = new QWidget(pcPages);
    FPages[P]->setAccessibleName(Titles[P]);
    lPageError[P] = new QLabel(FPages[P]);
    lPageError[P]->setStyleSheet("color: #b00020");
    lPageError[P]->setWordWrap(true);
    lPageError[P]->hide();
  }
  auto PageLayout = [this](TEditItemPage P) {
    auto *V = new QVBoxLayout(FPages[P]);
    V->addWidget(lPageError[P]);
    return V;
  };

  // General
  {
    auto *V = PageLayout(epGeneral);
    auto *Form = FGeneralForm = new QFormLayout;
    V->addLayout(Form);
    edName = Named(new QLineEdit, tr("Name"));
    Form->addRow(tr("&Name:"), edName);
    eParent = new widgets::TPopupEdit;
    eParent->setObjectName("eParent");
    eParent->setAccessibleName(tr("Task group"));
    eParent->Button()->setAccessibleName(tr("Choose the task group"));
    // without a picker the group is only shown
    eParent->Button()->hide();
    edParent = Named(eParent->LineEdit(), tr("Task group"));
    edParent->setReadOnly(true);
    Form->addRow(tr("Task &group:"), eParent);
    cbWorkflow = Named(new TOVImageComboBox, tr("Workflow"));
    Form->addRow(tr("&Workflow:"), cbWorkflow);
    cbStatus = Named(new TOVImageComboBox, tr("Status"));
    Form->addRow(tr("S&tatus:"), cbStatus);
    sePriority = Named(new QSpinBox, tr("Priority"));
    sePriority->setRange(0, 1000);
    Form->addRow(tr("&Priority:"), sePriority);
    seEstimated = Named(new QDoubleSpinBox, tr("Estimated time"));
    seActual = Named(new QDoubleSpinBox, tr("Actual time"));
    for (QDoubleSpinBox *S : {seEstimated, seActual}) {
      S->setRange(0, 100000);
      S->setSuffix(tr(" d"));
    }
    Form->addRow(tr("&Estimated time:"), seEstimated);
    Form->addRow(tr("&Actual time:"), seActual);
    seComplete = Named(new QSpinBox, tr("Complete"));
    seComplete->setRange(0, 100);
    seComplete->setSuffix(tr(" %"));
    Form->addRow(tr("&Complete:"), seComplete);
    cbIsHaveDueDate = Named(new QCheckBox(tr("&Due date:")), tr("Has due date"));
    deDueDate = Named(new QDateEdit, tr("Due date"));
    deDueDate->setCalendarPopup(true);
    Form->addRow(cbIsHaveDueDate, deDueDate);
    cbIsHaveTime = Named(new QCheckBox(tr("Date && &Time")), tr("Has date and time"));
    cbAllDay = Named(new QCheckBox(tr("All d&ay")), tr("All day"));
    auto *TimeRow = new QHBoxLayout;
    TimeRow->addWidget(cbIsHaveTime);
    TimeRow->addWidget(cbAllDay);
    TimeRow->addStretch();
    Form->addRow(TimeRow);
    deStart = Named(new QDateEdit, tr("Start date"));
    teStart = Named(new QTimeEdit, tr("Start time"));
    deFinish = Named(new QDateEdit, tr("Finish date"));
    teFinish = Named(new QTimeEdit, tr("Finish time"));
    auto *StartRow = new QHBoxLayout;
    StartRow->addWidget(deStart, 1);
    StartRow->addWidget(teStart);
    auto *FinishRow = new QHBoxLayout;
    FinishRow->addWidget(deFinish, 1);
    FinishRow->addWidget(teFinish);
    deStart->setCalendarPopup(true);
    deFinish->setCalendarPopup(true);
    // Rows of two editors get their label's buddy by hand.
    auto *lStart = new QLabel(tr("&Start:"));
    lStart->setBuddy(deStart);
    auto *lFinish = new QLabel(tr("&Finish:"));
    lFinish->setBuddy(deFinish);
    Form->addRow(lStart, StartRow);
    Form->addRow(lFinish, FinishRow);
    for (QTimeEdit *T : {teStart, teFinish})
      T->setDisplayFormat("HH:mm");
    bRecurrence = Named(new QPushButton(tr("&Recurrence...")), tr("Recurrence"));
    lRecurrence = new QLabel;
    lRecurrence->setWordWrap(true);
    Form->addRow(bRecurrence, lRecurrence);
    cbPrivate = Named(new QCheckBox(tr("Pri&vate")), tr("Private"));
    Form->addRow(cbPrivate);
    V->addStretch();
  }
  // Reminder
  {
    auto *V = PageLayout(epReminder);
    cbReminder = Named(new QCheckBox(tr("&Remind")), tr("Remind"));
    V->addWidget(cbReminder);
    auto *Form = new QFormLayout;
    V->addLayout(Form);
    rbAt = Named(new QRadioButton(tr("&At")), tr("Remind at"));
    deReminderAt = Named(new QDateEdit, tr("Reminder date"));
    deReminderAt->setCalendarPopup(true);
    teReminderAt = Named(new QTimeEdit, tr("Reminder time"));
    auto *AtRow = new QHBoxLayout;
    AtRow->addWidget(deReminderAt, 1);
    AtRow->addWidget(teReminderAt);
    teReminderAt->setDisplayFormat("HH:mm");
    Form->addRow(rbAt, AtRow);
    rbBefore = Named(new QRadioButton(tr("&Before")), tr("Remind before"));
    seBeforeMinutes = Named(new QSpinBox, tr("Minutes before"));
    seBeforeMinutes->setRange(0, 525600);
    seBeforeMinutes->setSuffix(tr(" min"));
    cbBeforeType = Named(new QComboBox, tr("Before what"));
    auto *BeforeRow = new QHBoxLayout;
    BeforeRow->addWidget(seBeforeMinutes, 1);
    BeforeRow->addWidget(cbBeforeType, 1);
    Form->addRow(rbBefore, BeforeRow);
    edRemindeResources = Named(new QLineEdit, tr("Resources to remind"));
    edRemindeResources->setReadOnly(true);
    bRemindeResources = Named(new QToolButton, tr("Choose resources to remind"));
    bRemindeResources->setText(tr("..."));
    auto *ResourcesRow = new QHBoxLayout;
    ResourcesRow->addWidget(edRemindeResources, 1);
    ResourcesRow->addWidget(bRemindeResources);
    auto *lResources = new QLabel(tr("Re&sources:"));
    lResources->setBuddy(bRemindeResources);
    Form->addRow(lResources, ResourcesRow);
    edReminderMsg = Named(new QLineEdit, tr("Reminder message"));
    Form->addRow(tr("&Message text:"), edReminderMsg);
    V->addStretch();
  }
  // Note
  {
    auto *V = PageLayout(epNote);
    meNote = Named(new widgets::TRichTextEdit, tr("Note"));
    V->addWidget(meNote);
  }
  BuildResourcePages();
  BuildAttachmentsPage();
  BuildHistoryAndCommentsPages();
  {
    auto *V = PageLayout(epCustomFields);
    V->addWidget(new QLabel(tr("Custom fields:")));
    lcCF = new TCFLayoutControl;
    lcCF->setObjectName("lcCF");
    lcCF->setAccessibleName(tr("Custom fields"));
    V->addWidget(lcCF);
    V->addStretch();
  }
  pHistory = FPages[epHistory];
  pComments = FPages[epComments];
  pCustomFields = FPages[epCustomFields];

  for (int P = 0; P < epPageCount; ++P) {
    const bool Shown = Data.TaskType == 2 ||
                       (P != epReminder && P != epResources && P != epComments && P != epWatchList);
    if (Shown)
      pcPages->addTab(FPages[P], FPages[P]->accessibleName());
    else
      FPages[P]->hide();
  }

  connect(edName, &QLineEdit::textEdited, this, [this] { Changed(); });
  connect(edReminderMsg, &QLineEdit::textEdited, this, [this] { Changed(); });
  connect(meNote, &QTextEdit::textChanged, this, [this] { Changed(); });
  for (QSpinBox *S : {sePriority, seComplete, seBeforeMinutes})
    connect(S, &QSpinBox::valueChanged, this, [this] { Changed(); });
  for (QDoubleSpinBox *S : {seEstimated, seActual})
    connect(S, &QDoubleSpinBox::valueChanged, this, [this] { Changed(); });
  for (QCheckBox *C : {cbIsHaveDueDate, cbIsHaveTime, cbAllDay, cbPrivate, cbReminder})
    connect(C, &QCheckBox::toggled, this, [this] { Changed(); });
  for (QRadioButton *R : {rbAt, rbBefore})
    connect(R, &QRadioButton::toggled, this, [this] { Changed(); });
  for (QDateEdit *D : {deDueDate, deReminderAt})
    connect(D, &QDateEdit::dateChanged, this, [this] { Changed(); });
  for (QTimeEdit *T : {teStart, teFinish, teReminderAt})
    connect(T, &QTimeEdit::timeChanged, this, [this] { Changed(); });
  connect(cbBeforeType, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
  connect(deStart, &QDateEdit::dateChanged, this, [this] { PeriodDateChanged(true); });
  connect(deFinish, &QDateEdit::dateChanged, this, [this] { PeriodDateChanged(false); });
  connect(bRecurrence, &QPushButton::clicked, this, [this] { RecurrenceClick(); });
  connect(bRemindeResources, &QToolButton::clicked, this, [this] { PickReminderResources(); });
  connect(cbWorkflow, &QComboBox::currentIndexChanged, this, [this] { WorkflowChanged(); });
  connect(cbStatus, &QComboBox::currentIndexChanged, this, [this] { StatusChanged(); });
  connect(seComplete, &QSpinBox::valueChanged, this, [this] { CompleteChanged(); });
}

namespace {

// A check grid over Controller's table: the check column and the names.
widgets::TGridView *CheckGrid(widgets::TTableCheckController &Controller,
                              protocol::TTableCheckData &Table, const QString &Caption,
                              const QString &Name, QWidget *Parent,
                              widgets::TGridDataController *&DataOut) {
  widgets::TTableCheckDataSource *Source = Controller.DataSource();
  Source->AddColumn({}, QString()).Width = 24;
  Source->AddColumn({}, Caption).Width = 260;
  DataOut = new widgets::TGridDataController(Source, Parent);
  auto *Grid = new widgets::TGridView(DataOut, Parent);
  Grid->setAccessibleName(Name);
  Controller.SetData(&Table);
  Controller.SetTableView(Grid);
  Source->Column(1).EditorKind = widgets::TEditorKind::ekReadOnly;
  Grid->SetGroupByBoxVisible(false);
  Grid->SetBuiltInMenus(false);
  Grid->SetColumnAutoWidth(true);
  return Grid;
}

} // namespace

void TFrmBaseEditItem::BuildResourcePages() {
  RAController = new widgets::TTableCheckController(this);
  WController = new widgets::TTableCheckController(this);
  {
    auto *V = new QVBoxLayout(FPages[epResources]);
    V->addWidget(lPageError[epResources]);
    cbIsHaveDefAssignments =
        Named(new QCheckBox(tr("Default assignments:")), tr("Default assignments"));
    V->addWidget(cbIsHaveDefAssignments);
    gridResources = CheckGrid(*RAController, Data.RAData, tr("Name"), tr("Assigned resources"),
                              FPages[epResources], FRAGridData);
    V->addWidget(gridResources, 1);
    lDefAssignments = new QLabel(FPages[epResources]);
    lDefAssignments->setWordWrap(true);
    V->addWidget(lDefAssignments);
  }
  {
    auto *V = new QVBoxLayout(FPages[epWatchList]);
    V->addWidget(lPageError[epWatchList]);
    auto *Bar = new QToolBar(tr("Watch List"), FPages[epWatchList]);
    Bar->setAccessibleName(tr("Watch List"));
    Bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ActionWCheckAll = Bar->addAction(tr("Check All"));
    ActionWUnCheckAll = Bar->addAction(tr("Uncheck All"));
    WController->SetActionCheckAll(ActionWCheckAll);
    WController->SetActionUnCheckAll(ActionWUnCheckAll);
    for (QToolButton *B : Bar->findChildren<QToolButton *>())
      B->setAccessibleName(B->defaultAction() ? B->defaultAction()->text() : tr("More tools"));
    V->addWidget(Bar);
    gridWatch = CheckGrid(*WController, Data.WData, tr("List of supervisors"), tr("Watch list"),
                          FPages[epWatchList], FWGridData);
    V->addWidget(gridWatch, 1);
  }
  connect(RAController, &widgets::TTableCheckController::OnDataChanged, this, [this] {
    Data.ResourcesTouched = true;
    SetModified(true);
  });
  connect(WController, &widgets::TTableCheckController::OnDataChanged, this,
          [this] { SetModified(true); });
  connect(cbIsHaveDefAssignments, &QCheckBox::toggled, this, [this] { Changed(); });
}

void TFrmBaseEditItem::BuildAttachmentsPage() {
  auto *V = new QVBoxLayout(FPages[epAttachments]);
  V->addWidget(lPageError[epAttachments]);
  auto *Bar = new QToolBar(tr("Attachment"), FPages[epAttachments]);
  Bar->setAccessibleName(tr("Attachment"));
  Bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  ActionNewAttachment = Bar->addAction(tr("New Attachment"));
  ActionEditAttachment = Bar->addAction(tr("Edit Attachment"));
  ActionDeleteAttachment = Bar->addAction(tr("Delete Attachment"));
  ActionOpenAttachment = Bar->addAction(tr("Open Attachment"));
  ActionSaveAttachment = Bar->addAction(tr("Save..."));
  for (QToolButton *B : Bar->findChildren<QToolButton *>())
    B->setAccessibleName(B->defaultAction() ? B->defaultAction()->text() : tr("More tools"));
  V->addWidget(Bar);
  FAttachmentSource = std::make_unique<TAttachmentListDataSource>(Data.Attachments);
  FAttachmentSource->AddColumn({}, tr("Name")).Tag = aiDisplayName;
  FAttachmentSource->Column(0).Width = 320;
  FAttachmentSource->AddColumn({}, tr("Description")).Tag = aiDescription;
  FAttachmentSource->Column(1).Width = 320;
  FAttachmentGridData = new widgets::TGridDataController(FAttachmentSource.get());
  gridAttachments = new widgets::TGridView(FAttachmentGridData, FPages[epAttachments]);
  gridAttachments->setAccessibleName(tr("Attachments"));
  gridAttachments->SetGroupByBoxVisible(false);
  gridAttachments->SetBuiltInMenus(false);
  gridAttachments->SetColumnAutoWidth(true);
  V->addWidget(gridAttachments, 1);
  connect(ActionNewAttachment, &QAction::triggered, this, [this] { NewAttachment(); });
  connect(ActionEditAttachment, &QAction::triggered, this, [this] { EditAttachment(); });
  connect(ActionDeleteAttachment, &QAction::triggered, this, [this] { DeleteAttachment(); });
  connect(ActionOpenAttachment, &QAction::triggered, this, [this] { OpenAttachment(); });
  connect(ActionSaveAttachment, &QAction::triggered, this, [this] { SaveAttachment(); });
  connect(gridAttachments, &widgets::TGridView::DoubleClicked, this, [this] {
    if (FocusedAttachment())
      OpenAttachment();
    else
      NewAttachment();
  });
  connect(FAttachmentGridData, &widgets::TGridDataController::FocusChanged, this,
          [this] { UpdateAttachmentActions(); });
  UpdateAttachmentActions();
}

namespace {

// The author and date of a log or comment row: "'<author>' at <date> <time>".
QString AuthorAndDate(const protocol::TMemData *D, int Row) {
  const protocol::TField *Author = D ? D->FindField("DISP_RESOURCE") : nullptr;
  const protocol::TField *When = D ? D->FindField("DATE_MODIFIED") : nullptr;
  if (!Author || !When)
    return {};
  const protocol::TFieldValue A = Author->ValueAt(Row), W = When->ValueAt(Row);
  const std::string *Name = std::get_if<std::string>(&A);
  const double *Date = std::get_if<double>(&W);
  return TaskLogGroupCaption(Name ? QString::fromStdString(*Name) : QString(), Date ? *Date : 0);
}

widgets::TGridView *ReadOnlyGrid(widgets::TDataSetTableModel &Model,
                                 widgets::TGridDataController *&DataOut, const QString &Name,
                                 QWidget *Parent) {
  DataOut = new widgets::TGridDataController(&Model);
  auto *Grid = new widgets::TGridView(DataOut, Parent);
  Grid->setAccessibleName(Name);
  Grid->SetGroupByBoxVisible(false);
  Grid->SetBuiltInMenus(false);
  Grid->SetColumnAutoWidth(true);
  for (int C = 0; C < Model.columnCount(); ++C)
    Model.Column(C).EditorKind = widgets::TEditorKind::ekReadOnly;
  return Grid;
}

} // namespace

void TFrmBaseEditItem::BuildHistoryAndCommentsPages() {
  // History: one group per saved change, its lines in their order.
  {
    auto *V = new QVBoxLayout(FPages[epHistory]);
    V->addWidget(lPageError[epHistory]);
    FTaskLogModel = std::make_unique<widgets::TDataSetTableModel>();
    FTaskLogModel->AddColumn("ID_TASK_LOG", tr("Change"));
    FTaskLogModel->AddColumn("DESCRIPTION", tr("Description")).Width = 560;
    widgets::TDataColumn &Id = FTaskLogModel->AddColumn("ID", "ID");
    Id.Visible = false;
    Id.HiddenFromCustomisation = true;
    gridTaskLog = ReadOnlyGrid(*FTaskLogModel, FTaskLogGridData, tr("History"), FPages[epHistory]);
    FTaskLogGridData->SetGroupIndex(0, 0);
    FTaskLogGridData->SetSortOrder(0, widgets::TSortOrder::soAscending, true);
    FTaskLogGridData->SetSortOrder(2, widgets::TSortOrder::soAscending, true);
    widgets::TGridDataController *Grid = FTaskLogGridData;
    widgets::TDataSetTableModel *Model = FTaskLogModel.get();
    Grid->SetGroupTextHook([Grid, Model](const widgets::TGridGroup &G, QString &Text) {
      if (G.Column != 0 || G.First >= G.End)
        return;
      Text = AuthorAndDate(Model->DataSet(), Grid->SortedRecords()[size_t(G.First)]);
    });
    V->addWidget(gridTaskLog, 1);
  }
  // Comments: the stored ones, then the editor of a new one.
  {
    auto *V = new QVBoxLayout(FPages[epComments]);
    V->addWidget(lPageError[epComments]);
    cbCommentsSortDescending =
        Named(new QCheckBox(tr("Sort descending")), tr("Sort comments descending"));
    V->addWidget(cbCommentsSortDescending);
    FCommentsModel = std::make_unique<widgets::TDataSetTableModel>();
    widgets::TDataColumn &Who = FCommentsModel->AddColumn("FieldResPlusDate", tr("Author"));
    Who.Width = 220;
    Who.OnGetValue = [this](int Row, protocol::TFieldValue &Value) {
      Value = AuthorAndDate(FCommentsModel->DataSet(), Row).toStdString();
    };
    FCommentsModel->AddColumn("COMMENT_TEXT", tr("Comment")).Width = 420;
    widgets::TDataColumn &When = FCommentsModel->AddColumn("DATE_MODIFIED", "DATE_MODIFIED");
    When.Visible = false;
    When.HiddenFromCustomisation = true;
    gridComments =
        ReadOnlyGrid(*FCommentsModel, FCommentsGridData, tr("Comments"), FPages[epComments]);
    FCommentsGridData->SetSortOrder(2, widgets::TSortOrder::soAscending, true);
    V->addWidget(gridComments, 1);
    V->addWidget(new QLabel(tr("New comment:")));
    meComment = Named(new widgets::TRichTextEdit, tr("New comment"));
    meComment->setMaximumHeight(120);
    V->addWidget(meComment);
    connect(meComment, &QTextEdit::textChanged, this, [this] {
      if (!FAdjusting)
        SetModified(true);
    });
    connect(cbCommentsSortDescending, &QCheckBox::toggled, this, [this](bool Descending) {
      FCommentsGridData->SetSortOrder(
          2, Descending ? widgets::TSortOrder::soDescending : widgets::TSortOrder::soAscending,
          true);
    });
  }
}

void TFrmBaseEditItem::RestoreRememberedValues() {
  const std::string File = PlacementFile();
  if (File.empty())
    return;
  try {
    TSettings S(File);
    const bool Descending = S.ReadInteger("Default", "HistorySorting", 1) == 2;
    for (int C : {0, 2})
      FTaskLogGridData->SetSortOrder(
          C, Descending ? widgets::TSortOrder::soDescending : widgets::TSortOrder::soAscending,
          true);
    // the toggle applies the sort
    cbCommentsSortDescending->setChecked(S.ReadBool("Default", "eCommentsSortDescending", false));
  } catch (const std::exception &) {
    // An unreadable file leaves the designed values.
  }
}

void TFrmBaseEditItem::SaveRememberedValues() {
  const std::string File = PlacementFile();
  if (File.empty())
    return;
  try {
    TSettings S(File);
    const bool Descending = FTaskLogGridData->SortOrderOf(0) == widgets::TSortOrder::soDescending;
    S.Write("Default", "HistorySorting", TVariant(static_cast<long long>(Descending ? 2 : 1)));
    if (Data.ParentID > 0)
      S.Write("Default", "id_parent", TVariant(static_cast<long long>(Data.ParentID)));
    S.Write("Default", "eCommentsSortDescending", TVariant(cbCommentsSortDescending->isChecked()));
    S.UpdateFile();
  } catch (const std::exception &) {
    // Not worth an error box: the next run uses the designed values.
  }
}

std::optional<int64_t> TFrmBaseEditItem::RememberedParent() const {
  const std::string File = PlacementFile();
  if (File.empty())
    return std::nullopt;
  try {
    TSettings S(File);
    const long long ID = S.ReadInteger("Default", "id_parent", 0);
    if (ID > 0)
      return ID;
  } catch (const std::exception &) {
  }
  return std::nullopt;
}

void TFrmBaseEditItem::RefreshHistoryAndComments() {
  FTaskLogModel->SetDataSet(tTaskLog.Active() ? &tTaskLog : nullptr);
  FCommentsModel->SetDataSet(tTaskComments.Active() ? &tTaskComments : nullptr);
  FTaskLogGridData->Refresh();
  FTaskLogGridData->FullExpand();
  FCommentsGridData->Refresh();
}

TAttachment *TFrmBaseEditItem::FocusedAttachment() const {
  return Data.Attachments.VisibleItems(FAttachmentGridData->FocusedRecord());
}

void TFrmBaseEditItem::RefreshAttachments(const TAttachment *Focus) {
  FAttachmentSource->DataChanged();
  FAttachmentGridData->Refresh();
  const int Record = Data.Attachments.VisibleIndexOf(Focus);
  if (Record >= 0)
    FAttachmentGridData->SetFocusedRecord(Record);
  UpdateAttachmentActions();
}

void TFrmBaseEditItem::UpdateAttachmentActions() {
  const bool Editable = !Data.ArchiveMode;
  const TAttachment *A = FocusedAttachment();
  ActionNewAttachment->setEnabled(Editable);
  ActionEditAttachment->setEnabled(Editable && A);
  ActionDeleteAttachment->setEnabled(Editable && A);
  ActionOpenAttachment->setEnabled(A);
  ActionSaveAttachment->setEnabled(A && A->IsFile() && A->Id() > 0 && A->State() == asUnchanged);
}

void TFrmBaseEditItem::NewAttachment() {
  int Kind = 1;
  std::string Url, Description;
  if (!OnEditAttachment || !OnEditAttachment(Kind, Url, Description, false, this))
    return;
  TAttachment &A = Data.Attachments.Add();
  A.SetIsFile(Kind == 1);
  A.SetName(Url);
  A.SetDescription(Description);
  RefreshAttachments(&A);
  SetModified(true);
}

void TFrmBaseEditItem::EditAttachment() {
  TAttachment *A = FocusedAttachment();
  if (!A)
    return;
  int Kind = A->IsFile() ? 1 : 0;
  std::string Url = A->Name(), Description = A->Description();
  // a stored file keeps its content; only its description may change
  const bool Lock = A->IsFile() && A->State() != asNew;
  if (!OnEditAttachment || !OnEditAttachment(Kind, Url, Description, Lock, this))
    return;
  if (!Lock) {
    if (A->IsFile() != (Kind == 1))
      A->SetIsFile(Kind == 1);
    if (A->Name() != Url)
      A->SetName(Url);
  }
  if (A->Description() != Description)
    A->SetDescription(Description);
  RefreshAttachments(A);
  SetModified(true);
}

void TFrmBaseEditItem::DeleteAttachment() {
  const int Record = FAttachmentGridData->FocusedRecord();
  const TAttachment *A = FocusedAttachment();
  if (!A)
    return;
  Data.Attachments.Delete(Data.Attachments.IndexOf(A));
  RefreshAttachments(Data.Attachments.VisibleItems(std::max(0, Record - 1)));
  SetModified(true);
}

void TFrmBaseEditItem::OpenAttachment() {
  const TAttachment *A = FocusedAttachment();
  if (!A)
    return;
  try {
    if (A->IsFile() && A->Id() > 0 && A->State() != asNew) {
      if (BridgeClient)
        BridgeClient->OpenAttachment(A->Id()); // fetched into the private folder
    } else if (A->IsFile()) {
      if (OnOpenUrl)
        OnOpenUrl(QUrl::fromLocalFile(QString::fromStdString(A->Name())));
    } else if (Tdm_bridge_client::IsOpenableLink(A->Name())) {
      if (OnOpenUrl)
        OnOpenUrl(QUrl(QString::fromStdString(A->Name())));
    } else {
      ShowError(tr("This link can not be opened: %1").arg(QString::fromStdString(A->Name())));
    }
  } catch (const std::exception &E) {
    ShowError(QString::fromUtf8(E.what()));
  }
}

void TFrmBaseEditItem::SaveAttachment() {
  const TAttachment *A = FocusedAttachment();
  if (!A || !A->IsFile() || A->Id() <= 0 || A->State() != asUnchanged || !BridgeClient)
    return;
  const std::string Folder = OnChooseFolder ? OnChooseFolder(this) : std::string();
  if (Folder.empty())
    return;
  try {
    BridgeClient->SaveAttachmentAs(A->Id(), Folder);
  } catch (const std::exception &E) {
    ShowError(QString::fromUtf8(E.what()));
  }
}

void TFrmBaseEditItem::RefreshGrids() {
  Data.RAData.DataChanged();
  Data.WData.DataChanged();
  FRAGridData->Refresh();
  FWGridData->Refresh();
  lDefAssignments->setText(
      DefaultAssignmentsText(qDefAssignments.Active() ? &qDefAssignments : nullptr));
  edRemindeResources->setText(QString::fromStdString(Data.ReminderResources.ToString()));
  RefreshAttachments(nullptr);
}

void TFrmBaseEditItem::ReloadStatuses() {
  if (BridgeClient && BridgeClient->DataSets.qStatusGroups.Data().Active() &&
      BridgeClient->DataSets.qWorkflow.Data().Active())
    Statuses.Reload(BridgeClient->DataSets.qStatusGroups.Data(),
                    BridgeClient->DataSets.qWorkflow.Data());
  // Without a status model there is nothing to pick, so nothing to demand.
  if (Data.TaskType == 2)
    Data.Tags[ecStatus] = Statuses.StatusCount() > 0 ? 0 : 2;
  if (Statuses.GroupCount() == 0)
    Data.Tags[ecWorkflow] = 2;
}

void TFrmBaseEditItem::FillWorkflows(int32_t Current) {
  const bool Was = FAdjusting;
  FAdjusting = true;
  FillGroupCombo(Statuses, *cbWorkflow, true, Current > 0 ? Current : -1);
  if (Current > 0)
    cbWorkflow->SetId(Current);
  if (cbWorkflow->currentIndex() < 0 && cbWorkflow->count() > 0)
    cbWorkflow->setCurrentIndex(0);
  FAdjusting = Was;
  const QVariant Id = cbWorkflow->GetId();
  Data.WorkflowID = Id.isNull() ? 0 : Id.toLongLong();
}

void TFrmBaseEditItem::FillStatuses(int32_t Current) {
  const bool Was = FAdjusting;
  FAdjusting = true;
  cbStatus->SetImages(StatusIcons(Statuses));
  FillStatusCombo(Statuses, *cbStatus, true, Current > 0 ? Current : -1,
                  static_cast<int32_t>(Data.WorkflowID));
  if (Current > 0)
    cbStatus->SetId(Current);
  if (cbStatus->currentIndex() < 0 && cbStatus->count() > 0)
    cbStatus->setCurrentIndex(0);
  FAdjusting = Was;
  const QVariant Id = cbStatus->GetId();
  Data.StatusID = Id.isNull() ? 0 : Id.toInt();
}

void TFrmBaseEditItem::WorkflowChanged() {
  if (FAdjusting)
    return;
  const QVariant Id = cbWorkflow->GetId();
  Data.WorkflowID = Id.isNull() ? 0 : Id.toLongLong();
  if (Data.TaskType == 2) {
    FillStatuses(0);
    StatusChanged();
  }
  SetModified(true);
}

void TFrmBaseEditItem::StatusChanged() {
  if (FAdjusting)
    return;
  const QVariant Id = cbStatus->GetId();
  Data.StatusID = Id.isNull() ? 0 : Id.toInt();
  Data.Complete = seComplete->value();
  if (ApplyStatusToComplete(Data, Statuses)) {
    const bool Was = FAdjusting;
    FAdjusting = true; // the complete coupling does not run for this change
    seComplete->setValue(Data.Complete);
    FAdjusting = Was;
  }
  SetModified(true);
}

void TFrmBaseEditItem::CompleteChanged() {
  if (FAdjusting)
    return;
  Data.Complete = seComplete->value();
  if (ApplyCompleteToStatus(Data, Statuses)) {
    const bool Was = FAdjusting;
    FAdjusting = true;
    cbStatus->SetId(Data.StatusID);
    seComplete->setValue(Data.Complete);
    FAdjusting = Was;
  }
}

void TFrmBaseEditItem::PickReminderResources() {
  ReadControls();
  SyncReminderResources(Data);
  if (!OnPickReminderResources || !OnPickReminderResources(Data.ReminderResources, this))
    return;
  Data.ReminderChanged = true;
  edRemindeResources->setText(QString::fromStdString(Data.ReminderResources.ToString()));
  SetModified(true);
}

void TFrmBaseEditItem::Changed() {
  if (FAdjusting)
    return;
  SetModified(true);
  ReadControls();
  UpdateControlStates();
}

void TFrmBaseEditItem::PeriodDateChanged(bool Start) {
  if (FAdjusting)
    return;
  ReadControls();
  DragPeriodDates(Data, Start);
  WriteControls();
  SetModified(true);
  UpdateControlStates();
}

void TFrmBaseEditItem::ReadControls() {
  Data.Name = edName->text().toStdString();
  Data.Priority = sePriority->value();
  Data.EstimatedTime = seEstimated->value();
  Data.ActualTime = seActual->value();
  Data.Complete = seComplete->value();
  Data.IsHaveDueDate = cbIsHaveDueDate->isChecked();
  Data.DueDate = DayOf(deDueDate->date());
  Data.IsHaveTime = cbIsHaveTime->isChecked();
  Data.IsAllDay = cbAllDay->isChecked();
  Data.StartDate = DayOf(deStart->date());
  Data.FinishDate = DayOf(deFinish->date());
  Data.StartTime = FractionOf(teStart->time());
  Data.FinishTime = FractionOf(teFinish->time());
  Data.IsPrivate = cbPrivate->isChecked();
  if (Data.IsFieldUsed(ecStatus)) {
    const QVariant Status = cbStatus->GetId();
    Data.StatusID = Status.isNull() ? 0 : Status.toInt();
  }
  if (Data.IsFieldUsed(ecWorkflow)) {
    const QVariant Workflow = cbWorkflow->GetId();
    Data.WorkflowID = Workflow.isNull() ? 0 : Workflow.toLongLong();
  }
  Data.IsHaveDefAssignments = cbIsHaveDefAssignments->isChecked();
  // Compared in the controls' own steps (days, minutes), so that reading
  // back what was loaded is no change.
  auto Minutes = [](double Days) { return std::lround(Days * 1440); };
  const bool WasReminder = Data.IsReminder, WasAt = Data.ReminderAt;
  const long WasAtDay = Data.ReminderAtDate ? std::lround(std::floor(*Data.ReminderAtDate)) : -1;
  const long WasAtTime = Minutes(Data.ReminderAtTime);
  const long WasBefore = Minutes(Data.ReminderBeforeValue);
  const int32_t WasBeforeType = Data.ReminderBeforeType;
  Data.IsReminder = cbReminder->isChecked();
  Data.ReminderAt = rbAt->isChecked();
  Data.ReminderAtDate = DayOf(deReminderAt->date());
  Data.ReminderAtTime = FractionOf(teReminderAt->time());
  Data.ReminderBeforeValue = seBeforeMinutes->value() / 1440.0;
  if (cbBeforeType->currentIndex() >= 0)
    Data.ReminderBeforeType = cbBeforeType->currentData().toInt();
  const std::string Msg = edReminderMsg->text().toStdString();
  const bool AtChanged = Data.ReminderAt && (WasAtDay != std::lround(*Data.ReminderAtDate) ||
                                             WasAtTime != Minutes(Data.ReminderAtTime));
  const bool BeforeChanged = !Data.ReminderAt && (WasBefore != Minutes(Data.ReminderBeforeValue) ||
                                                  WasBeforeType != Data.ReminderBeforeType);
  if (!FAdjusting && (WasReminder != Data.IsReminder || WasAt != Data.ReminderAt ||
                      Msg != Data.ReminderMsg || AtChanged || BeforeChanged))
    Data.ReminderChanged = true;
  Data.ReminderMsg = Msg;
}

void TFrmBaseEditItem::WriteControls() {
  const bool Was = FAdjusting;
  FAdjusting = true;
  const double Today = DayOf(QDate::currentDate());
  edName->setText(QString::fromStdString(Data.Name));
  sePriority->setValue(Data.Priority.value_or(0));
  seEstimated->setValue(Data.EstimatedTime);
  seActual->setValue(Data.ActualTime);
  seComplete->setValue(Data.Complete);
  cbIsHaveDueDate->setChecked(Data.IsHaveDueDate);
  deDueDate->setDate(DateOf(Data.DueDate.value_or(Today)));
  cbIsHaveTime->setChecked(Data.IsHaveTime);
  cbAllDay->setChecked(Data.IsAllDay);
  deStart->setDate(DateOf(Data.StartDate.value_or(Today)));
  deFinish->setDate(DateOf(Data.FinishDate.value_or(Today)));
  teStart->setTime(TimeOf(Data.StartTime.value_or(0)));
  teFinish->setTime(TimeOf(Data.FinishTime.value_or(0)));
  cbPrivate->setChecked(Data.IsPrivate);
  cbReminder->setChecked(Data.IsReminder);
  rbAt->setChecked(Data.ReminderAt);
  rbBefore->setChecked(!Data.ReminderAt);
  deReminderAt->setDate(DateOf(Data.ReminderAtDate.value_or(Today)));
  teReminderAt->setTime(TimeOf(Data.ReminderAtTime));
  seBeforeMinutes->setValue(static_cast<int>(std::lround(Data.ReminderBeforeValue * 1440)));
  edReminderMsg->setText(QString::fromStdString(Data.ReminderMsg));
  if (Data.IsFieldUsed(ecStatus) && Data.StatusID > 0)
    cbStatus->SetId(Data.StatusID);
  cbIsHaveDefAssignments->setChecked(Data.IsHaveDefAssignments);
  FAdjusting = Was;
}

QString TFrmBaseEditItem::RecurrenceText() const {
  if (!Data.Recurring)
    return tr("Does not recur");
  return RecurrenceHint(QString::fromStdString(Recurrence.Text()), Data.GetStartDateTime(),
                        Data.GetFinishDateTime());
}

void TFrmBaseEditItem::UpdateControlStates() {
  const bool Was = FAdjusting;
  FAdjusting = true;
  bool AtEnabled = true;
  const std::vector<int32_t> Types = ApplyReminderOptionRules(Data, AtEnabled);
  cbBeforeType->clear();
  const QString TypeNames[] = {tr("Start Time"), tr("Finish Time"), tr("Due Date")};
  for (int32_t T : Types)
    if (T >= 1 && T <= 3)
      cbBeforeType->addItem(TypeNames[T - 1], T);
  cbBeforeType->setCurrentIndex(cbBeforeType->findData(Data.ReminderBeforeType));
  rbAt->setChecked(Data.ReminderAt);
  rbBefore->setChecked(!Data.ReminderAt);
  FAdjusting = Was;

  const bool RO = Data.ArchiveMode;
  auto Enable = [this, RO](QWidget *W, TEditItemControl C, bool On) {
    W->setVisible(Data.IsFieldUsed(C));
    W->setEnabled(On && !RO);
  };
  Enable(edName, ecName, true);
  Enable(sePriority, ecPriority, true);
  Enable(seEstimated, ecEstimatedTime, true);
  Enable(seActual, ecActualTime, true);
  Enable(seComplete, ecComplete, true);
  Enable(cbIsHaveDueDate, ecIsHaveDueDate, true);
  Enable(deDueDate, ecDueDate, Data.IsHaveDueDate);
  Enable(cbIsHaveTime, ecIsHaveTime, true);
  Enable(cbAllDay, ecIsAllDay, Data.IsHaveTime);
  Enable(deStart, ecStartDate, Data.IsHaveTime);
  Enable(deFinish, ecFinishDate, Data.IsHaveTime);
  Enable(teStart, ecStartTime, Data.IsHaveTime && !Data.IsAllDay);
  Enable(teFinish, ecFinishTime, Data.IsHaveTime && !Data.IsAllDay);
  Enable(bRecurrence, ecIsHaveTime, Data.IsHaveTime);
  lRecurrence->setVisible(bRecurrence->isVisible());
  lRecurrence->setText(RecurrenceText());
  bRecurrence->setToolTip(lRecurrence->text());
  Enable(cbPrivate, ecPrivate, true);
  Enable(cbReminder, ecIsReminder, true);
  const bool Rem = Data.IsReminder;
  Enable(rbAt, ecReminderAtDate, Rem && AtEnabled);
  Enable(deReminderAt, ecReminderAtDate, Rem && Data.ReminderAt);
  Enable(teReminderAt, ecReminderAtTime, Rem && Data.ReminderAt);
  Enable(rbBefore, ecReminderBeforeValue, Rem && Data.IsHaveTime);
  Enable(seBeforeMinutes, ecReminderBeforeValue, Rem && !Data.ReminderAt);
  Enable(cbBeforeType, ecReminderBeforeType, Rem && !Data.ReminderAt);
  Enable(edReminderMsg, ecReminderMsg, Rem);
  Enable(edRemindeResources, ecRemindeResources, Rem);
  Enable(bRemindeResources, ecRemindeResources, Rem);
  Enable(cbWorkflow, ecWorkflow, true);
  Enable(cbStatus, ecStatus, true);
  Enable(edParent, ecParent, true);
  Enable(cbIsHaveDefAssignments, ecIsHaveDefAssignments, true);
  Enable(gridResources, ecResourceGrid, Data.TaskType == 2 || Data.IsHaveDefAssignments);
  Enable(gridWatch, ecGridWatch, true);
  // a row whose editors are all hidden takes its label along
  for (int R = 0; R < FGeneralForm->rowCount(); ++R) {
    const bool Shown = AnyShown(FGeneralForm->itemAt(R, QFormLayout::FieldRole)) ||
                       AnyShown(FGeneralForm->itemAt(R, QFormLayout::SpanningRole)) ||
                       (!qobject_cast<QLabel *>(LabelWidget(FGeneralForm, R)) &&
                        AnyShown(FGeneralForm->itemAt(R, QFormLayout::LabelRole)));
    if (Shown != FGeneralForm->isRowVisible(R))
      FGeneralForm->setRowVisible(R, Shown);
  }
  meNote->setReadOnly(RO);
}

void TFrmBaseEditItem::RecurrenceClick() {
  ReadControls();
  double Start = Data.GetStartDateTime();
  double Duration = Data.GetDuration();
  bool Remove = Data.Recurring;
  if (!OnEditRecurrence || !OnEditRecurrence(Recurrence, Start, Duration, Remove, this))
    return;
  if (Remove) {
    Data.Recurring = false;
  } else {
    Data.Recurring = true;
    const double Time = Start - std::floor(Start);
    const double Finish = std::floor(Data.GetStartDateTime()) + Time + Duration;
    Data.StartTime = Time;
    Data.FinishDate = std::floor(Finish);
    Data.FinishTime = Finish - std::floor(Finish);
    WriteControls();
  }
  SetModified(true);
  UpdateControlStates();
}

QWidget *TFrmBaseEditItem::ControlOf(TEditItemControl C) const {
  switch (C) {
  case ecName: return edName;
  case ecPriority: return sePriority;
  case ecEstimatedTime: return seEstimated;
  case ecActualTime: return seActual;
  case ecComplete: return seComplete;
  case ecIsHaveDueDate: return cbIsHaveDueDate;
  case ecDueDate: return deDueDate;
  case ecIsHaveTime: return cbIsHaveTime;
  case ecStartDate: return deStart;
  case ecStartTime: return teStart;
  case ecFinishDate: return deFinish;
  case ecFinishTime: return teFinish;
  case ecIsAllDay: return cbAllDay;
  case ecIsReminder: return cbReminder;
  case ecReminderAtDate: return deReminderAt;
  case ecReminderAtTime: return teReminderAt;
  case ecReminderBeforeValue: return seBeforeMinutes;
  case ecReminderBeforeType: return cbBeforeType;
  case ecReminderMsg: return edReminderMsg;
  case ecNote: return meNote;
  case ecParent: return edParent;
  case ecWorkflow: return cbWorkflow;
  case ecStatus: return cbStatus;
  case ecRemindeResources: return bRemindeResources;
  case ecResourceGrid: return gridResources;
  case ecGridWatch: return gridWatch;
  case ecAttachmentsGrid: return gridAttachments;
  case ecPrivate: return cbPrivate;
  default: return nullptr;
  }
}

void TFrmBaseEditItem::ClearControls() {
  if (IsEditRecord() && BridgeClient)
    FEventKey = BridgeClient->GetReservedID();
  FTaskLogID = -1;
  FLoadedValues = {};
  ReloadStatuses();
  Data.OwnerID = Data.CurrentUserID;
  Data.ResourcesTouched = false;
  Data.ReminderResources.Clear();
  FillWorkflows(0);
  if (IsNewRecord()) {
    // the parent's default workflow
    if (qDefWorkflow.Active() && qDefWorkflow.RecordCount() > 0) {
      qDefWorkflow.First();
      protocol::TField *F = qDefWorkflow.FindField("id_status_group");
      if (F && !F->IsNull())
        FillWorkflows(F->AsInteger());
    }
    const TOVStatusData *Preset =
        Data.TaskType == 2 && NewTaskStatus > 0 ? Statuses.FindStatus(NewTaskStatus) : nullptr;
    if (Preset && Preset->Group())
      FillWorkflows(Preset->Group()->Id());
    FillStatuses(Preset ? NewTaskStatus : 0);
    if (Preset) {
      // the status's completion range applies as if the user chose it
      Data.Complete = 0;
      ApplyStatusToComplete(Data, Statuses);
    }
    if (Data.IsFieldUsed(ecResourceGrid))
      FillAssignments(Data, qTaskResourceData,
                      qDefAssignments.Active() ? &qDefAssignments : nullptr, -1, false);
    if (Data.IsFieldUsed(ecGridWatch))
      FillWatchers(Data, qTaskResourceData);
    SyncReminderResources(Data);
    ShowParent(Data.ParentID);
  }
  Data.Attachments.Clear();
  {
    const bool Was = FAdjusting;
    FAdjusting = true;
    meComment->clear();
    FAdjusting = Was;
  }
  if (IsNewRecord())
    RefreshHistoryAndComments();
  LoadedCustomValues.clear();
  ApplyEditableCustomFieldsResult();
  RefreshGrids();
  WriteControls();
  UpdateControlStates();
}

void TFrmBaseEditItem::ApplyEditableCustomFieldsResult() {
  if (!Data.IsFieldUsed(ecCustomFields))
    return;
  protocol::TField *Result =
      FEditableCFRows.Active() ? FEditableCFRows.FindField("result") : nullptr;
  if (!Result || FEditableCFRows.RecordCount() == 0)
    return;
  FEditableCFRows.First();
  SetEditableCustomFields(Result->IsNull() ? std::string() : Result->AsString());
}

void TFrmBaseEditItem::SetGroupPicker(TBaseSimpleViewCtrlManager &Manager, TConnectionUI &UI,
                                      const std::string &SettingsFolder) {
  if (!BridgeClient)
    return;
  FGroupPicker =
      std::make_unique<TPopupTreeCtrl>(*BridgeClient, Manager, UI, SettingsFolder, nullptr);
  FGroupPicker->SetPopupEdit(eParent);
  FGroupPicker->GroupCtrl().SetRootID(BridgeClient->GetRootTaskID());
  FGroupPicker->SetOnChange([this](TPopupTreeCtrl &P) {
    try {
      TaskGroupChanged(P.GetGroupID());
    } catch (const std::exception &E) {
      ShowError(QString::fromUtf8(E.what()));
    }
  });
  eParent->Button()->show();
}

void TFrmBaseEditItem::FillGroupPickerTree() {
  if (!FGroupPicker || !BridgeClient || !FGroupPicker->Data().IsEmpty())
    return;
  protocol::TMemData &Groups = BridgeClient->DataSets.qTaskFolders.Data();
  if (!Groups.Active() || Groups.IsEmpty())
    return;
  // The client's task groups are loaded already: the drop-down starts with
  // them instead of empty.
  protocol::TMemData &Tree = FGroupPicker->Data();
  const char *const Numbers[] = {"ID",           "ID_PARENT",           "TASK_TYPE",
                                 "FOLLOW",       "SUBTASK_COUNT_CLEAR", "SUBTASK_COUNT_CLEAR_ALL",
                                 "grant_create", "grant_edit",          "grant_delete"};
  for (Groups.First(); !Groups.Eof(); Groups.Next()) {
    Tree.Append();
    for (const char *N : Numbers)
      if (protocol::TField *F = Groups.FindField(N); F && !F->IsNull())
        Tree.FieldByName(N).SetAsLargeInt(F->AsLargeInt());
    if (protocol::TField *F = Groups.FindField("NAME"))
      Tree.FieldByName("NAME").SetAsString(F->AsString());
    Tree.Post();
  }
}

void TFrmBaseEditItem::ShowParent(int64_t ID, const QString &Fallback) {
  QString Name = GroupName(ID);
  if (Name.isEmpty())
    Name = Fallback;
  FillGroupPickerTree();
  if (FGroupPicker && !FGroupPicker->Data().IsEmpty()) {
    FGroupPicker->SetGroupID(static_cast<int32_t>(ID));
    // a group its tree holds shows the tree's name
    if (FGroupPicker->GetGroupID() == ID && Name.isEmpty())
      return;
  }
  // the picker clears the text of a group its tree does not hold
  edParent->setText(Name);
}

void TFrmBaseEditItem::TaskGroupChanged(int64_t GroupID) {
  if (!BridgeClient || GroupID <= 0)
    return;
  Data.ParentID = GroupID;
  ShowParent(GroupID, edParent->text());
  SetModified(true);
  const bool NewTask = IsNewRecord() && Data.TaskType == 2;
  const bool WithAssignments =
      NewTask && Data.IsFieldUsed(ecResourceGrid) && !Data.ResourcesTouched;
  protocol::TMemData Workflow;
  try {
    BridgeClient->BeginPacket();
    try {
      AddTaskGroupChangedCommands(*BridgeClient, Data, GroupID,
                                  WithAssignments ? &qDefAssignments : nullptr, &Workflow,
                                  &FEditableCFRows);
      // only reads: the task needs no recalculation
      BridgeClient->SetRecalcTaskEnabled(false);
      BridgeClient->ExecutePacket();
    } catch (...) {
      BridgeClient->SetRecalcTaskEnabled(true);
      BridgeClient->EndPacket();
      throw;
    }
    BridgeClient->SetRecalcTaskEnabled(true);
    BridgeClient->EndPacket();
  } catch (const std::exception &E) {
    ShowError(QString::fromUtf8(E.what()));
    return;
  }
  ApplyEditableCustomFieldsResult();
  if (WithAssignments && qDefAssignments.Active() && qDefAssignments.RecordCount() > 0) {
    std::vector<std::string> IDs;
    if (protocol::TField *F = qDefAssignments.FindField("id"))
      for (qDefAssignments.First(); !qDefAssignments.Eof(); qDefAssignments.Next())
        if (!F->IsNull())
          IDs.push_back(std::to_string(F->AsLargeInt()));
    for (int i = 0; i < Data.RAData.RowCount(); ++i)
      Data.RAData.SetChecked(i, std::find(IDs.begin(), IDs.end(), Data.RAData.GetCell(i, 2)) !=
                                    IDs.end());
    SyncReminderResources(Data);
  }
  RefreshGrids();
  // the group's default workflow, chosen as the user would
  if (NewTask && Workflow.Active() && Workflow.RecordCount() > 0) {
    Workflow.First();
    protocol::TField *F = Workflow.FindField("id_status_group");
    if (F && !F->IsNull() && F->AsInteger() != Data.WorkflowID)
      cbWorkflow->SetId(F->AsInteger());
  }
}

void TFrmBaseEditItem::SetEditableCustomFields(const std::string &Text) {
  if (FHaveEditableCFText && Text == FEditableCFText)
    return;
  FHaveEditableCFText = true;
  FEditableCFText = Text;
  Data.EditableFieldIDs.clear();
  for (const std::string &ID : ParseShownIDs(Text))
    if (CustomFieldID(ID))
      Data.EditableFieldIDs.push_back(ID);
  if (!CFManager || !lcCF)
    return;
  // Editors made earlier keep their values; the others are shown or hidden.
  CreateCFEditors(CFManager, lcCF, std::string(), Data.EditableFieldIDs, [this] {
    if (!FAdjusting)
      SetModified(true);
  });
}

QString TFrmBaseEditItem::GroupName(int64_t ID) const {
  if (!BridgeClient)
    return {};
  protocol::TMemData &Groups = BridgeClient->DataSets.qTaskFolders.Data();
  protocol::TField *FID = Groups.Active() ? Groups.FindField("id") : nullptr;
  protocol::TField *FName = Groups.Active() ? Groups.FindField("name") : nullptr;
  if (!FID || !FName)
    return {};
  for (Groups.First(); !Groups.Eof(); Groups.Next())
    if (!FID->IsNull() && FID->AsLargeInt() == ID)
      return QString::fromStdString(FName->AsString());
  return {};
}

void TFrmBaseEditItem::AddLoadCommands() {
  Data.IsNew = IsNewRecord();
  Data.RecordID = RecordID;
  // the rights checks of the load and save run for the logged-in user
  if (Data.CurrentUserID < 0 && BridgeClient && BridgeClient->Hooks.CurrentUserID)
    Data.CurrentUserID = BridgeClient->Hooks.CurrentUserID();
  if (Data.IsNew && Data.ParentID <= 0)
    Data.ParentID = DefaultParent;
  TEditItemLoadTargets Targets;
  Targets.ResourceData = &qTaskResourceData;
  Targets.DefAssignments = &qDefAssignments;
  Targets.DefWorkflow = &qDefWorkflow;
  Targets.Attachments = &qAttachments;
  Targets.TaskLog = &tTaskLog;
  Targets.Comments = &tTaskComments;
  qAttachments.Close();
  tTaskLog.Close();
  tTaskComments.Close();
  qDefAssignments.Close();
  qDefWorkflow.Close();
  // Only fields whose id is a whole number get an editor and a statement.
  Fields.clear();
  if (CFManager)
    for (int i = 0; i < CFManager->GetFieldCount(); ++i)
      if (const TCFField *F = CFManager->GetField(i); F && CustomFieldID(F->ID()))
        Fields.push_back({F->ID(), F->Kind()});
  Data.Tags[ecCustomFields] = CFManager ? 1 : 2;
  FEditableCFRows.Close();
  FCFRows.clear();
  Targets.EditableCF = &FEditableCFRows;
  Targets.CFValue = [this](const std::string &ID) {
    std::unique_ptr<protocol::TMemData> &Rows = FCFRows[ID];
    if (!Rows)
      Rows = std::make_unique<protocol::TMemData>();
    return Rows.get();
  };
  AddEditItemLoadCommands(*BridgeClient, Data, DefaultParent, Fields, Targets);
}

void TFrmBaseEditItem::AfterLoadControls() {
  if (Data.IsFieldUsed(ecGridWatch))
    FillWatchers(Data, qTaskResourceData);
  if (Data.IsFieldUsed(ecResourceGrid))
    FillAssignments(Data, qTaskResourceData, qDefAssignments.Active() ? &qDefAssignments : nullptr,
                    -1, false);
  if (Data.IsFieldUsed(ecRemindeResources))
    LoadReminderResources(Data, qTaskResourceData);
  if (Data.IsFieldUsed(ecAttachmentsGrid) && !CopyMode)
    LoadAttachments(Data, qAttachments);
  // a copy starts without the history and comments of its template
  if (CopyMode) {
    tTaskLog.Close();
    tTaskComments.Close();
  }
  RefreshHistoryAndComments();
  if (Data.IsFieldUsed(ecCustomFields)) {
    LoadedCustomValues = ReadCustomFieldValues(Fields, [this](const std::string &ID) {
      const auto It = FCFRows.find(ID);
      return It == FCFRows.end() ? nullptr : It->second.get();
    });
    if (CFManager && lcCF) {
      const bool Was = FAdjusting;
      FAdjusting = true;
      WriteCFEditorValues(CFManager, lcCF, LoadedCustomValues, Data.EditableFieldIDs);
      FAdjusting = Was;
    }
  }
  RefreshGrids();
  Data.ReminderChanged = false;
  FLoadedValues =
      EditItemLogValues(Data, edParent->text().toStdString(),
                        meNote->IsEmpty() ? std::string() : meNote->PlainText().toStdString());
}

void TFrmBaseEditItem::LoadControls() {
  if (IsEditRecord() && qr.Active() && qr.RecordCount() > 0) {
    qr.First();
    LoadEditItemFromRecord(Data, qr, CalendarEventID, &Recurrence);
    const bool Was = FAdjusting;
    FAdjusting = true;
    if (protocol::TField *Note = qr.FindField("note"))
      meNote->LoadRtf(Note->AsString());
    // the status's own workflow, then the status
    int32_t Workflow = static_cast<int32_t>(Data.WorkflowID);
    if (Data.StatusID > 0 && !Statuses.FindStatus(Data.StatusID))
      ReloadStatuses();
    if (const TOVStatusData *S = Statuses.FindStatus(Data.StatusID))
      if (S->Group())
        Workflow = S->Group()->Id();
    const int32_t Status = Data.StatusID;
    const int32_t Complete = Data.Complete;
    FillWorkflows(Workflow);
    if (Data.TaskType == 2)
      FillStatuses(Status);
    Data.StatusID = Status;
    Data.Complete = Complete;
    QString Parent;
    if (protocol::TField *F = qr.FindField("disp_parent"))
      Parent = QString::fromStdString(F->AsString());
    ShowParent(Data.ParentID, Parent);
    FAdjusting = Was;
  } else if (Data.ParentID <= 0) {
    Data.ParentID = DefaultParent;
  }
  Data.ReminderChanged = false;
  WriteControls();
  UpdateControlStates();
  setWindowTitle(IsEditRecord() ? EditCaption : NewCaption);
}

double TFrmBaseEditItem::ModifiedStamp() {
  protocol::TField *Stamp = qr.Active() ? qr.FindField("modified_stamp") : nullptr;
  if (!Stamp || qr.RecordCount() == 0)
    return 0;
  qr.First();
  return Stamp->AsDateTime();
}

void TFrmBaseEditItem::BeforeSaveQueries() {
  Data.IsNew = IsNewRecord();
  Data.RecordID = RecordID;
  // the rights checks of the load and save run for the logged-in user
  if (Data.CurrentUserID < 0 && BridgeClient && BridgeClient->Hooks.CurrentUserID)
    Data.CurrentUserID = BridgeClient->Hooks.CurrentUserID();
  AddEditItemBeforeSave(*BridgeClient, Data, ModifiedStamp(), NotifyLog, FEventKey);
}

void TFrmBaseEditItem::StoreControls() {
  ReadControls();
  StoreEditItemFields(Data, SQLBuilder);
}

void TFrmBaseEditItem::AfterSaveQueries() {
  Data.RecordID = RecordID;
  TEditItemSaveInput In;
  In.ReminderActive =
      ReminderIsActive(Data, [this] { return OnAskReminderUpdate ? OnAskReminderUpdate() : true; });
  In.Fields = Fields;
  if (!meNote->IsEmpty()) {
    In.NotePlain = meNote->PlainText().toStdString();
    In.NoteRich = meNote->SaveRtf();
  }
  In.Recurrence = Data.Recurring ? &Recurrence : nullptr;
  In.CalendarEventID = CalendarEventID;
  In.TaskLogID = FTaskLogID;
  if (Data.IsFieldUsed(ecGridComments) && !meComment->IsEmpty()) {
    In.CommentPlain = meComment->PlainText().toStdString();
    In.CommentRich = meComment->SaveRtf();
  }
  if (Data.IsFieldUsed(ecCustomFields) && CFManager && lcCF) {
    ReadCFEditorValues(CFManager, lcCF, In.CustomValues, Data.EditableFieldIDs);
    In.LoadedCustomValues = LoadedCustomValues;
    In.CFManager = CFManager;
  }
  In.LoadedValues = FLoadedValues;
  In.CurrentValues = EditItemLogValues(Data, edParent->text().toStdString(), In.NotePlain);
  FTaskLogID = AddEditItemAfterSave(*BridgeClient, Data, In, NotifyLog);
}

void TFrmBaseEditItem::PostBeforeEvents() {
  if (Data.TaskType == 1 && EventManager)
    EventManager->PostEvent(ekTaskGroupSaved, TOVEventData(static_cast<int32_t>(RecordID)),
                            TaskGroupSavedArchive(static_cast<int32_t>(RecordID),
                                                  static_cast<int32_t>(Data.ParentID), Data.Name));
}

void TFrmBaseEditItem::Validate(bool &OK, QString &Message, bool ShowErrors) {
  for (QLabel *L : lPageError)
    L->hide();
  ReadControls();
  const std::optional<TEditItemError> Error = ValidateEditItem(Data);
  if (!Error)
    return;
  OK = false;
  Message = Error->Message;
  if (!ShowErrors)
    return;
  lPageError[Error->Page]->setText(Error->Message);
  lPageError[Error->Page]->show();
  if (pcPages->indexOf(FPages[Error->Page]) >= 0)
    pcPages->setCurrentWidget(FPages[Error->Page]);
  if (Error->Page == epCustomFields && FRequiredCFEditor)
    FRequiredCFEditor->setFocus();
  else if (QWidget *W = Error->Focus < ecControlCount ? ControlOf(Error->Focus) : nullptr)
    W->setFocus();
}

void TFrmBaseEditItem::CanOkByEnter(bool &Allow) {
  // Enter makes a new line in the note.
  if (meNote->hasFocus() || meComment->hasFocus() || edReminderMsg->hasFocus())
    Allow = false;
}

namespace {

class TTaskEditorAdapter : public TOVTaskEditor {
public:
  TTaskEditorAdapter(std::unique_ptr<TFrmBaseEditItem> Form, TNotifyLogCtrl *SharedLog)
      : FForm(std::move(Form)) {
    FForm->NotifyLog = SharedLog;
  }
  // What the group picker needs besides the bridge client.
  std::function<void(TFrmBaseEditItem &)> SetUpPicker;
  void SetEventManager(TOVEventManager *Manager) override { FForm->EventManager = Manager; }
  void SetBridgeClient(Tdm_bridge_client *Module) override {
    FForm->BridgeClient = Module;
    if (Module && SetUpPicker && !FForm->GroupPicker())
      SetUpPicker(*FForm);
    if (Module && !FForm->NotifyLog) {
      FLog = std::make_unique<TNotifyLogCtrl>(*Module);
      FForm->NotifyLog = FLog.get();
    }
  }
  void LoadRecord(int32_t ID) override {
    if (ID == 0) {
      // the view's group when it has one, else the root group
      const int64_t FromView = OnGetNewParent ? OnGetNewParent() : 0;
      FForm->DefaultParent = DefaultParentID(
          FromView > 0 ? std::optional<int64_t>(FromView) : std::nullopt, FForm->RememberedParent(),
          FForm->BridgeClient ? FForm->BridgeClient->GetRootTaskID() : 0);
      const int32_t Status = OnGetNewStatus ? OnGetNewStatus() : -1;
      FForm->NewTaskStatus = Status > 0 ? Status : -1;
    }
    FForm->LoadRecord(ID);
    if (ID != 0 && ChangeLog && FForm->RecordID != 0)
      ChangeLog->TaskOpened(ID);
  }
  void LoadAsCopy(int32_t ID) override { FForm->LoadAsCopy(ID); }
  int32_t RecordID() const override { return FForm->RecordID; }
  bool ExecModal() override { return FForm->exec() == QDialog::Accepted; }

private:
  std::unique_ptr<TFrmBaseEditItem> FForm;
  std::unique_ptr<TNotifyLogCtrl> FLog;
};

} // namespace

namespace {

// The custom fields of the view's client; none for a view without them.
const TCFManager *ViewCFManager(TOVBaseViewCtrl &View) {
  auto *Tasks = dynamic_cast<TOVBaseTaskViewCtrl *>(&View);
  return Tasks ? Tasks->CFManager() : nullptr;
}

std::unique_ptr<TTaskEditorAdapter> MakeTaskEditorWithLog(int TaskType, TNotifyLogCtrl *Log,
                                                          const TCFManager *CFManager) {
  std::unique_ptr<TFrmBaseEditItem> Form;
  if (TaskType == 1)
    Form = std::make_unique<TFrmEditFolder>();
  else if (TaskType == 2)
    Form = std::make_unique<TFrmEditTask>();
  else
    return nullptr;
  Form->CFManager = CFManager;
  return std::make_unique<TTaskEditorAdapter>(std::move(Form), Log);
}

} // namespace

std::unique_ptr<TOVTaskEditor> MakeTaskEditor(int TaskType, TOVBaseViewCtrl &View) {
  return MakeTaskEditorWithLog(TaskType, nullptr, ViewCFManager(View));
}

TOVTaskEditorFactory TaskEditorFactory(TNotifyLogCtrl &Log) {
  return [&Log](int TaskType, TOVBaseViewCtrl &View) -> std::unique_ptr<TOVTaskEditor> {
    return MakeTaskEditorWithLog(TaskType, &Log, ViewCFManager(View));
  };
}

TOVTaskEditorFactory TaskEditorFactory(TNotifyLogCtrl &Log, TBaseSimpleViewCtrlManager &Manager,
                                       TConnectionUI &UI, const std::string &SettingsFolder) {
  return [&Log, &Manager, &UI,
          SettingsFolder](int TaskType, TOVBaseViewCtrl &View) -> std::unique_ptr<TOVTaskEditor> {
    std::unique_ptr<TTaskEditorAdapter> E =
        MakeTaskEditorWithLog(TaskType, &Log, ViewCFManager(View));
    if (E)
      E->SetUpPicker = [&Manager, &UI, SettingsFolder](TFrmBaseEditItem &F) {
        F.SetGroupPicker(Manager, UI, SettingsFolder);
      };
    return E;
  };
}

} // namespace zel::client
