#include "client/tasks/ReminderCtrl.h"

#include "client/connection/RunGuarded.h"
#include "client/core/AppPropertiesMng.h"
#include "client/tasks/AlertSound.h"
#include "client/tasks/PanelCtrlBatch.h"
#include "client/ui/DurationEdit.h"
#include "protocol/MemData.h"
#include "widgets/DataSetTableModel.h"
#include "widgets/GridDataController.h"
#include "widgets/GridView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <charconv>
#include <unordered_set>

namespace zel::client {

namespace {

const char *const Ctx = "TFrmReminder";
QString Tr(const char *Text) { return QCoreApplication::translate(Ctx, Text); }

} // namespace

std::string SnoozeDaysText(int Minutes) {
  char Buf[64];
  const auto R =
      std::to_chars(Buf, Buf + sizeof Buf, Minutes / 1440.0, std::chars_format::general, 15);
  return std::string(Buf, R.ptr);
}

// --- the window ---

TFrmReminder::TFrmReminder(QWidget *Parent) : TFrmBase(Parent) {
  setObjectName("FrmReminder");
  setWindowTitle(Tr("Reminder"));
  setAccessibleName(Tr("Reminder"));
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  Model = new widgets::TDataSetTableModel(this);
  Model->AddColumn("DISP_TASK", Tr("Name")).Width = 200;
  Model->AddColumn("REMINDER_TIME", Tr("Reminder Time")).Width = 150;
  Model->AddColumn("DUE_DATE", Tr("Due date")).Width = 150;
  Model->AddColumn("PRIORITY", Tr("Priority")).Width = 60;
  Model->AddColumn("BEGIN_DATE", Tr("Start date")).Visible = false;
  Model->AddColumn("END_DATE", Tr("Finish date")).Visible = false;
  Model->AddColumn("DISP_RESOURCE", Tr("Resource")).Visible = false;
  Model->AddColumn("path", Tr("Path")).Visible = false;
  Model->AddColumn("REMINDER_MSG", Tr("Message")).Visible = false;
  Model->SetKeyFieldName("ID_TASK");
  Grid = new widgets::TGridDataController(Model, this);
  GridView = new widgets::TGridView(Grid, this);
  GridView->setObjectName("GridReminder");
  GridView->setAccessibleName(Tr("Reminders"));
  GridView->SetPreviewColumn(Model->FindColumn(QStringLiteral("REMINDER_MSG")));

  Bar = new QToolBar(this);
  Bar->setObjectName("BarReminder");
  Bar->setAccessibleName(Tr("Reminder bar"));
  auto *Columns = new QToolButton(Bar);
  Columns->setObjectName("bColumns");
  Columns->setText(Tr("Columns"));
  Columns->setAccessibleName(Tr("Columns"));
  Columns->setPopupMode(QToolButton::InstantPopup);
  ColumnsMenu = new QMenu(Columns);
  ColumnsMenu->setObjectName("ColumnsMenu");
  ColumnsMenu->setAccessibleName(Tr("Columns"));
  Columns->setMenu(ColumnsMenu);
  connect(ColumnsMenu, &QMenu::aboutToShow, this, [this] { FillColumnsMenu(); });
  Bar->addWidget(Columns);

  lTaskList = new QLabel(Tr("Task list:"), this);
  imgTask = new QLabel(this);
  imgTask->setObjectName("imgTask");
  imgTask->setAccessibleName(Tr("Task"));
  imgTask->setPixmap(
      QIcon::fromTheme("view-task", style()->standardIcon(QStyle::SP_FileIcon)).pixmap(24, 24));
  lTaskName = new QLabel(this);
  lTaskName->setObjectName("lTaskName");
  lTaskName->setAccessibleName(Tr("Task name"));
  lDescription = new QLabel(this);
  lDescription->setObjectName("lDescription");
  lDescription->setAccessibleName(Tr("Description"));
  lDescription->setWordWrap(true);

  auto MakeButton = [this](const char *Name, const QString &Text, TCommandAction &A) {
    auto *B = new QPushButton(Text, this);
    B->setObjectName(Name);
    B->setAccessibleName(Text);
    connect(B, &QPushButton::clicked, this, [this, &A] {
      RunGuarded([&] {
        A.Update();
        if (A.Enabled)
          A.Execute();
      });
      UpdateActions();
    });
    return B;
  };
  bDismiss = MakeButton("bDismiss", Tr("Dismiss"), ActionDismiss);
  bDismissAll = MakeButton("bDismissAll", Tr("Dismiss All"), ActionDismissAll);
  bSnooze = MakeButton("bSnooze", Tr("Snooze"), ActionSnooze);
  bFindTask = MakeButton("bFindTask", Tr("Find task"), ActionFindTask);
  bOpenTask = MakeButton("bOpenTask", Tr("Open Task"), ActionEditTask);
  eSnoozeValue = new TDurationEdit(this);
  eSnoozeValue->setObjectName("eSnoozeValue");
  eSnoozeValue->setAccessibleName(Tr("Snooze for"));
  eSnoozeValue->SetMinutes(5);
  connect(eSnoozeValue, &QComboBox::currentTextChanged, this, [this] { UpdateActions(); });

  auto *Main = new QVBoxLayout(this);
  Main->setContentsMargins(6, 6, 6, 6);
  Main->addWidget(Bar);
  auto *Task = new QHBoxLayout;
  Task->addWidget(lTaskList);
  Task->addWidget(imgTask);
  Task->addWidget(lTaskName, 1);
  Main->addLayout(Task);
  Main->addWidget(lDescription);
  Main->addWidget(GridView, 1);
  auto *Row1 = new QHBoxLayout;
  Row1->addWidget(bDismissAll);
  Row1->addStretch(1);
  Row1->addWidget(bFindTask);
  Row1->addWidget(bOpenTask);
  Row1->addWidget(bDismiss);
  Main->addLayout(Row1);
  auto *Row2 = new QHBoxLayout;
  auto *SnoozeLabel = new QLabel(Tr("Click Snooze to be reminded again in:"), this);
  SnoozeLabel->setBuddy(eSnoozeValue);
  Row2->addWidget(SnoozeLabel);
  Row2->addWidget(eSnoozeValue, 1);
  Row2->addWidget(bSnooze);
  Main->addLayout(Row2);
  resize(640, 380);
  FUpdateTimer.setInterval(250);
  connect(&FUpdateTimer, &QTimer::timeout, this,
          [this] { RunGuarded([this] { UpdateActions(); }); });
}

TFrmReminder::~TFrmReminder() = default;

void TFrmReminder::UpdateActions() {
  const std::pair<QPushButton *, TCommandAction *> Pairs[] = {{bDismiss, &ActionDismiss},
                                                              {bDismissAll, &ActionDismissAll},
                                                              {bSnooze, &ActionSnooze},
                                                              {bFindTask, &ActionFindTask},
                                                              {bOpenTask, &ActionEditTask}};
  for (const auto &[B, A] : Pairs) {
    A->Update();
    B->setEnabled(A->Enabled);
  }
  // "Open Task" goes with the picture of a single task.
  bOpenTask->setEnabled(bOpenTask->isEnabled() && !imgTask->isHidden());
}

void TFrmReminder::FillColumnsMenu() {
  ColumnsMenu->clear();
  for (int C = 0; C < Model->ColumnCount(); ++C) {
    const widgets::TDataColumn &Col = Model->Column(C);
    QAction *A = ColumnsMenu->addAction(Col.Caption);
    A->setCheckable(true);
    A->setChecked(Col.Visible);
    connect(A, &QAction::toggled, this, [this, C](bool On) { GridView->SetColumnVisible(C, On); });
  }
}

void TFrmReminder::closeEvent(QCloseEvent *Event) {
  if (OnCloseBox)
    RunGuarded([this] { OnCloseBox(); });
  TFrmBase::closeEvent(Event);
}

void TFrmReminder::showEvent(QShowEvent *Event) {
  TFrmBase::showEvent(Event);
  FUpdateTimer.start();
}

void TFrmReminder::hideEvent(QHideEvent *Event) {
  FUpdateTimer.stop();
  TFrmBase::hideEvent(Event);
  if (OnHidden)
    OnHidden();
}

// --- the controller ---

TReminderCtrl::TReminderCtrl(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Manager,
                             TConnectionUI &UI, const TOVAppPropertiesMng &Settings, QObject *Owner)
    : TOVBaseTaskViewCtrl(Module, Manager, UI, Owner), FSettings(Settings),
      FForm(std::make_unique<TFrmReminder>()), FSound(std::make_unique<TAlertSound>()) {
  TSQLQueryData &Q = SQLQueryData();
  Q.Table = ReminderTable;
  Q.View = "MV_TASK_REMINDER_RESOURCE";
  Q.ViewSynonim.clear();
  Q.SetUpdateMode(ovuAllRecords);
  TrackFocus = true;
  FocusEventKind = TBusEventKind{};
  // Task changes refresh the list only while the window shows: the
  // server's check brings new due reminders in.
  for (int K = 1; K <= 47; ++K)
    if (K != 8 && !(K >= 27 && K <= 32) && K != 34 && K != 39 && K != 40)
      RegisterEventHandler(static_cast<TBusEventKind>(K),
                           [this](TBusEventKind Ev, const TOVEventData &D, const std::string &T) {
                             if (FForm && FForm->isVisible())
                               TaskDataChanged(Ev, D, T);
                           });
  RegisterCommands();
  SetGridView(FForm->GridView);
  FForm->OnCloseBox = [this] { DismissAll(); };
  FForm->OnHidden = [this] { FSound->Stop(); };
  QObject::connect(FForm->Grid, &widgets::TGridDataController::SelectionChanged, FForm.get(),
                   [this] { RunGuarded([this] { FocusedRecordChanged(); }); });
}

TReminderCtrl::~TReminderCtrl() {
  // The grid goes with the window: unbind it first.
  SetGridView(nullptr);
}

void TReminderCtrl::RegisterCommands() {
  TActionPropertiesHelper &C = Commands();
  const auto Focused = [this] { return MemData() != nullptr && GetFocusedID() > 0; };
  C.RegisterCommand(
      cmdReminderDismiss, [Focused](TCommandAction &A) { A.Enabled = Focused(); },
      [this](TCommandAction &) { Dismiss(); });
  C.RegisterCommand(
      cmdReminderDismissAll,
      [this](TCommandAction &A) {
        A.Enabled = MemData() != nullptr && FForm->Grid->rowCount() > 0;
      },
      [this](TCommandAction &) { DismissAll(); });
  C.RegisterCommand(
      cmdReminderSnooze,
      [this, Focused](TCommandAction &A) {
        A.Enabled = Focused() && FForm->eSnoozeValue->GetMinutes() > 0;
      },
      [this](TCommandAction &) { Snooze(); });
  C.RegisterCommand(
      cmdReminderFindTask, [this](TCommandAction &A) { A.Enabled = GetFocusedID() > 0; },
      [this](TCommandAction &) { FindTask(); });
  C.SetAction(cmdReminderDismiss, &FForm->ActionDismiss);
  C.SetAction(cmdReminderDismissAll, &FForm->ActionDismissAll);
  C.SetAction(cmdReminderSnooze, &FForm->ActionSnooze);
  C.SetAction(cmdReminderFindTask, &FForm->ActionFindTask);
  C.SetAction(cmdEdit, &FForm->ActionEditTask);
}

void TReminderCtrl::CheckReminders(bool OwnBatch) {
  if (OwnBatch)
    BeginPacket();
  try {
    if (FCheckEnabled)
      QueueRefresh();
    if (OwnBatch)
      ExecutePacket();
  } catch (...) {
    if (OwnBatch)
      EndPacket();
    throw;
  }
  if (OwnBatch)
    EndPacket();
}

void TReminderCtrl::RunUpdate(const std::string &SQL, bool PerTask) {
  UpdateSelectedIDs(true);
  const std::vector<int32_t> IDs = SelectedIDs();
  if (PerTask && IDs.empty())
    return;
  InBatch([&] {
    protocol::TFBSQLQuery &Q = CurrentCommand().AddSQL(SQL);
    if (PerTask)
      for (int32_t ID : IDs)
        Q.AddParamList().ParamByName("id_task").SetAsInteger(ID);
    QueueRefresh();
  });
}

void TReminderCtrl::Dismiss() {
  if (!MemData() || GetFocusedID() <= 0)
    return;
  RunUpdate(std::string("update ") + ReminderTable +
                " set is_active=0 where id_task=:id_task and id_resource=" +
                std::to_string(CurrentUserID()),
            true);
}

void TReminderCtrl::DismissAll() {
  if (!MemData())
    return;
  // Only what is due: a reminder set for later is still to come.
  RunUpdate(std::string("update ") + ReminderTable + " set is_active=0 where id_resource=" +
                std::to_string(CurrentUserID()) + " and is_active=1 and reminder_time<='now'",
            false);
}

void TReminderCtrl::Snooze() {
  const int Minutes = FForm->eSnoozeValue->GetMinutes();
  if (!MemData() || GetFocusedID() <= 0 || Minutes <= 0)
    return;
  RunUpdate(std::string("update ") + ReminderTable + " set reminder_time = current_timestamp+" +
                SnoozeDaysText(Minutes) +
                " where id_task=:id_task and id_resource=" + std::to_string(CurrentUserID()),
            true);
}

void TReminderCtrl::FindTask() {
  const int32_t ID = GetFocusedID();
  InBatch([&] {
    if (ID > 0)
      PostInBracket({{ekLocateTask, ID}});
  });
}

void TReminderCtrl::UserChanged(TBusEventKind Kind, const TOVEventData &Data,
                                const std::string &Text) {
  TSQLQueryData &Q = SQLQueryData();
  Q.HardWhereItems.SetValue("id_resource", Q.GetViewSQLName() +
                                               ".id_resource = " + std::to_string(CurrentUserID()));
  TOVBaseTaskViewCtrl::UserChanged(Kind, Data, Text);
}

void TReminderCtrl::PrepareQuery() {
  TSQLQueryData &Q = SQLQueryData();
  Q.HardWhereItems.SetValue("is_active", "is_active = 1");
  Q.HardWhereItems.SetValue("reminder_time", "reminder_time<='now'");
  TOVBaseTaskViewCtrl::PrepareQuery();
}

void TReminderCtrl::FocusedRecordChanged() {
  // Only the window's own labels follow: the other views keep their focus.
  int Selected = 0;
  if (GetFocusedID() > 0) {
    UpdateSelectedIDs(true);
    Selected = SelectedCount();
  }
  QFont F = FForm->lTaskName->font();
  QString Name;
  if (Selected == 1) {
    const protocol::TFieldValue V = GetFocusedValue("disp_task");
    if (const std::string *S = std::get_if<std::string>(&V))
      Name = QString::fromStdString(*S);
    FForm->lTaskName->setText(Name);
    F.setBold(true);
  } else {
    FForm->lTaskName->setText(Tr("%1 reminders are selected").arg(Selected));
    F.setBold(false);
  }
  FForm->lTaskName->setFont(F);
  const protocol::TFieldValue Msg =
      Selected == 1 ? GetFocusedValue("reminder_msg") : protocol::TFieldValue();
  const std::string *M = std::get_if<std::string>(&Msg);
  FForm->lDescription->setText(M ? QString::fromStdString(*M) : QString());
  FForm->imgTask->setVisible(Selected == 1 && !Name.isEmpty());
  FForm->UpdateActions();
}

void TReminderCtrl::EndDataUpdate(protocol::TMemData *Result) {
  TOVBaseTaskViewCtrl::EndDataUpdate(Result);
  const int Rows = FForm->Grid->rowCount();
  if (FForm->isVisible() && Rows == 0)
    FForm->hide();
  else if (!FForm->isVisible() && Rows > 0)
    PopUp();
  if (Rows > 0 && GetFocusedID() <= 0)
    FForm->Grid->SetFocusedRecord(
        FForm->Grid->SortedRecords().empty() ? -1 : FForm->Grid->SortedRecords().front());
  FocusedRecordChanged();
}

void TReminderCtrl::PopUp() {
  TFrmReminder &W = *FForm;
  W.GridView->SetPreviewVisible(true);
  W.show();
  W.raise();
  W.activateWindow();
  QApplication::alert(&W, 1000);
  W.GridView->setFocus();
  if (FSettings.ReminderSoundEnable() && !FSettings.ReminderSoundFile().empty())
    FSound->Play(QString::fromStdString(FSettings.ReminderSoundFile()));
}

} // namespace zel::client
