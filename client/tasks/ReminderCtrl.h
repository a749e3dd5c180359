// TReminderCtrl and TFrmReminder: the "Reminder" window. When the server's
// periodic check finds a due reminder of the user, the controller reloads
// the due reminders (TASK_REMINDER_RESOURCE, keyed by task) and pops the
// window up in front of the others, with a sound when the settings ask
// for one. The user dismisses them, dismisses all that are due, snoozes
// them for some minutes, opens the task (the task views' editor) or finds
// it in the task views. The window exists for the whole run and is only
// shown and hidden; closing it dismisses the due reminders, never those
// not due yet.
//
// Main thread only. Each command sends a batch of its own.
#pragma once

#include "client/core/CommandAction.h"
#include "client/ui/FrmBase.h"
#include "client/views/TaskViewCtrl.h"

#include <QTimer>

#include <memory>

class QLabel;
class QMenu;
class QPushButton;
class QToolBar;

namespace zel::widgets {
class TDataSetTableModel;
class TGridDataController;
class TGridView;
} // namespace zel::widgets

namespace zel::client {

class TAlertSound;
class TDurationEdit;
class TOVAppPropertiesMng;

inline constexpr int32_t cmdReminderDismiss = 301, cmdReminderDismissAll = 302,
                         cmdReminderSnooze = 303, cmdReminderFindTask = 304;
inline constexpr const char *ReminderTable = "TASK_REMINDER_RESOURCE";

// The snooze length of Minutes as the days text of the update: "."
// separated, up to 15 significant digits ("0.00347222222222222" for 5).
std::string SnoozeDaysText(int Minutes);

// The window: the grid of due reminders (preview row REMINDER_MSG), the
// focused task's name, its picture and description, the five command
// buttons, the snooze length in minutes and a bar with the columns menu.
class TFrmReminder : public TFrmBase {
  Q_OBJECT
public:
  explicit TFrmReminder(QWidget *Parent = nullptr);
  ~TFrmReminder() override;

  widgets::TDataSetTableModel *Model = nullptr; // owned
  widgets::TGridDataController *Grid = nullptr; // owned
  widgets::TGridView *GridView = nullptr;
  QLabel *lTaskList = nullptr, *lTaskName = nullptr, *lDescription = nullptr, *imgTask = nullptr;
  QPushButton *bDismiss = nullptr, *bDismissAll = nullptr, *bSnooze = nullptr, *bFindTask = nullptr,
              *bOpenTask = nullptr;
  TDurationEdit *eSnoozeValue = nullptr;
  QToolBar *Bar = nullptr;
  QMenu *ColumnsMenu = nullptr;
  // The buttons' commands; the controller binds them to its own.
  TCommandAction ActionDismiss{"ActionDismiss"}, ActionDismissAll{"ActionDismissAll"},
      ActionSnooze{"ActionSnooze"}, ActionFindTask{"ActionFindTask"},
      ActionEditTask{"ActionEditTask"};
  // Refreshes the buttons from their commands.
  void UpdateActions();

  // The close box (runs before the window hides).
  std::function<void()> OnCloseBox;
  // The window was hidden.
  std::function<void()> OnHidden;

protected:
  void closeEvent(QCloseEvent *Event) override;
  void showEvent(QShowEvent *Event) override;
  void hideEvent(QHideEvent *Event) override;

private:
  void FillColumnsMenu();
  // The buttons follow their commands while the window shows (a command
  // cannot tell while a batch is being read).
  QTimer FUpdateTimer;
};

class TReminderCtrl : public TOVBaseTaskViewCtrl {
public:
  // Makes the window (top-level, owned by the controller). Settings (the
  // sound options) must outlive the controller.
  TReminderCtrl(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Manager, TConnectionUI &UI,
                const TOVAppPropertiesMng &Settings, QObject *Owner = nullptr);
  ~TReminderCtrl() override;
  std::string ClassName() const override { return "TReminderCtrl"; }

  TFrmReminder &Form() const { return *FForm; }
  bool CheckEnabled() const { return FCheckEnabled; }
  void SetCheckEnabled(bool On) { FCheckEnabled = On; }
  // The server's periodic query decides when the check runs.
  void SetCheckInterval(int Milliseconds) { (void)Milliseconds; }
  // Queues the refresh when the check is on; with OwnBatch in a batch of
  // its own, sent here.
  void CheckReminders(bool OwnBatch);

  // Each refreshes the selection (focused row included), sends its update
  // and the refresh in one batch.
  void Dismiss();
  // Every due reminder of the user; those not due yet stay active.
  void DismissAll();
  // Nothing when the snooze length is 0.
  void Snooze();
  void FindTask();

  // --- overrides ---
  void UserChanged(TBusEventKind Kind, const TOVEventData &Data, const std::string &Text) override;
  void FocusedRecordChanged() override;
  void PrepareQuery() override;
  void EndDataUpdate(protocol::TMemData *Result) override;
  std::string GetKeyFieldName() const override { return "id_task"; }

protected:
  // Shows the window in front: raised, activated, flashed once, with the
  // sound. Tests override it to count.
  virtual void PopUp();

private:
  void RegisterCommands();
  void RunUpdate(const std::string &SQL, bool PerTask);

  const TOVAppPropertiesMng &FSettings;
  std::unique_ptr<TFrmReminder> FForm;
  std::unique_ptr<TAlertSound> FSound;
  bool FCheckEnabled = false;
};

} // namespace zel::client
