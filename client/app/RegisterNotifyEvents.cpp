// The notification list in its dock panel and the reminder window, bound
// into the main window, with the checks the server's periodic queries and
// a change of user run.
#include "client/app/MainComposition.h"
#include "client/app/OvdeskProgram.h"
#include "client/tasks/EditTaskForm.h"
#include "client/tasks/NotifyEventsCtrl.h"
#include "client/tasks/ReminderCtrl.h"
#include "widgets/DataSetTableModel.h"
#include "widgets/GridDataController.h"
#include "widgets/GridView.h"
#include "widgets/PopupEdit.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QVBoxLayout>

namespace zel::client {

namespace {

// The list's model and controller, kept by the window: made before the
// grid, they go after it.
class TNotifyEventsParts : public QObject {
public:
  TNotifyEventsParts(TOvdeskProgram &P, QObject *Parent)
      : QObject(Parent), FProgram(P), Grid(&Model),
        Ctrl(P.Module(), P.Controllers(), P.UI(), P.Props()) {
    setObjectName("NotifyEventsParts");
  }
  ~TNotifyEventsParts() override {
    FProgram.Module().Hooks.NotificationCheck = nullptr;
    FProgram.Session().Hooks.NotificationCheck = nullptr;
  }
  TOvdeskProgram &FProgram;
  widgets::TDataSetTableModel Model;
  widgets::TGridDataController Grid;
  TOVNotifyEventsCtrl Ctrl;
};

class TReminderParts : public QObject {
public:
  TReminderParts(TOvdeskProgram &P, QObject *Parent)
      : QObject(Parent), FProgram(P), Ctrl(P.Module(), P.Controllers(), P.UI(), P.Props()) {
    setObjectName("ReminderParts");
  }
  ~TReminderParts() override {
    FProgram.Module().Hooks.ReminderCheck = nullptr;
    FProgram.Session().Hooks.ReminderCheck = nullptr;
  }
  TOvdeskProgram &FProgram;
  TReminderCtrl Ctrl;
};

// The panel is narrow: one filter a line.
widgets::TPopupEdit *FilterEdit(QWidget *Parent, const char *Name, const QString &Caption,
                                QFormLayout &Form) {
  auto *Edit = new widgets::TPopupEdit(Parent);
  Edit->setObjectName(Name);
  Edit->setAccessibleName(QString(Caption).remove(u':'));
  Form.addRow(Caption, Edit);
  return Edit;
}

} // namespace

void RegisterNotificationsAndReminder(TOvdeskProgram &P, TMainComposition &C) {
  TViewCtrlRow List;
  List.Name = NotifyEventsCtrlName;
  List.Commands = {{cmdNotifyShowUnreadOnly, "ActionNotifications_ShowUnReadingOnly"},
                   {cmdNotifyShowDescription, "ActionNotifications_ShowDescription"},
                   {cmdNotifyMarkAsRead, "ActionNotifications_MarkAsRead"},
                   {cmdNotifyMarkAllAsRead, "ActionNotifications_MarkAllAsRead"},
                   {cmdNotifyLinkToTask, "ActionNotifications_LinkToTask"},
                   {cmdNotifyEditTask, "ActionNotifications_EditTask"},
                   {cmdNotifyFindTask, "ActionNotifications_FindTask"},
                   {cmdNotifyFilterByDate, "ActionNotifyEvents_FilterByDateCreated"},
                   {cmdNotifyFilterByDate2, "ActionNotifyEvents_FilterByDateCreated"},
                   {cmdNotifyFilterClear, "ActionNotifyEvents_FilterClear"},
                   {cmdNotifyCheckNow, "ActionNotifications_CheckNow"},
                   {cmdNotifyFilterPanel, "ActionNotifyEvents_FilterPanel"}};
  List.Create = [&P](TFrmMain &W) {
    auto *Parts = new TNotifyEventsParts(P, &W);
    protocol::TMemData &Data = P.Module().DataSets.qNotifyEvents.Data();
    AddNotifyEventsColumns(Parts->Model);
    Parts->Model.SetDataSet(&Data);
    auto *Body = new QWidget(W.dpNotifyEvents);
    auto *L = new QVBoxLayout(Body);
    L->setContentsMargins(2, 2, 2, 2);
    auto *Caption = new QLabel(Body);
    Caption->setObjectName("eNotificationsCaption");
    Caption->setAccessibleName(QObject::tr("Highlighted task"));
    Caption->hide(); // shown while the list follows the highlighted task
    auto *Filters = new QWidget(Body);
    Filters->setObjectName("lcNotifyFilters");
    Filters->setAccessibleName(QObject::tr("Notification filters"));
    auto *Row = new QFormLayout(Filters);
    Row->setContentsMargins(0, 0, 0, 0);
    Row->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    widgets::TPopupEdit *Date =
        FilterEdit(Filters, "eNotifyFilterBy_Date", QObject::tr("Date created:"), *Row);
    widgets::TPopupEdit *Owner =
        FilterEdit(Filters, "eNotifyFilterBy_Owner", QObject::tr("Creator:"), *Row);
    auto *View = new widgets::TGridView(&Parts->Grid, Body);
    View->setObjectName("GridNotifyEventsTableView");
    View->setAccessibleName(QObject::tr("Notifications"));
    View->SetGroupByBoxVisible(false); // the panel is small
    L->addWidget(Caption);
    L->addWidget(Filters);
    L->addWidget(View, 1);
    static_cast<QMainWindow *>(W.dpNotifyEvents->widget())->setCentralWidget(Body);

    TOVNotifyEventsCtrl &N = Parts->Ctrl;
    N.SetName(NotifyEventsCtrlName);
    N.SetMemData(&Data);
    N.SetNotifyGridView(View);
    N.SetDockPanel(W.dpNotifyEvents);
    N.SetCaptionControl(Caption);
    N.SetTrayIcon(W.Tray);
    N.SetDateFilterEdit(Date);
    N.SetOwnerFilterEdit(Owner);
    N.SetFilterLayout(Filters);
    N.SetTaskEditorFactory(&MakeTaskEditor);
    P.Module().Hooks.NotificationCheck = [&N] { N.PostCheckNotifications(); };
    P.Session().Hooks.NotificationCheck = [&N] { N.PostCheckNotifications(); };
    TComposedCtrl Out;
    Out.Ctrl = &N;
    Out.SqlBacked = true;
    Out.SetRefreshHold = [&N](bool Hold) { N.SetRefreshLocked(Hold); };
    Out.QueueRefresh = [&N] { N.QueueRefresh(); };
    Out.SetCheckEnabled = [&N](bool On) { N.SetCheckEnabled(On); };
    Out.PostCheck = [&N] { N.PostCheckNotifications(); };
    return Out;
  };
  C.AddViewCtrl(std::move(List));

  TViewCtrlRow Reminder;
  Reminder.Name = ReminderCtrlName;
  // The first batch of the window releases and queues it.
  Reminder.FirstRefresh = false;
  Reminder.Create = [&P](TFrmMain &W) {
    auto *Parts = new TReminderParts(P, &W);
    TReminderCtrl &R = Parts->Ctrl;
    R.SetName(ReminderCtrlName);
    protocol::TMemData &Data = P.Module().DataSets.qReminder.Data();
    R.Form().Model->SetDataSet(&Data);
    R.SetMemData(&Data);
    R.SetAppProperties(&P.Props());
    R.SetTaskEditorFactory(&MakeTaskEditor);
    P.Module().Hooks.ReminderCheck = [&R] { R.CheckReminders(false); };
    P.Session().Hooks.ReminderCheck = [&R] { R.CheckReminders(false); };
    TComposedCtrl Out;
    Out.Ctrl = &R;
    Out.SqlBacked = true;
    Out.SetRefreshHold = [&R](bool Hold) { R.SetRefreshLocked(Hold); };
    Out.QueueRefresh = [&R] { R.QueueRefresh(); };
    Out.SetCheckEnabled = [&R](bool On) { R.SetCheckEnabled(On); };
    return Out;
  };
  C.AddViewCtrl(std::move(Reminder));
}

} // namespace zel::client
