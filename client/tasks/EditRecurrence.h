// TFrmEditRecurrence: the dialog in which the user sets a task's recurrence
// (time of day and duration of each occurrence, the pattern, the range). It
// edits its own copy of the recurrence model and knows nothing of the
// database; ExecuteRecurrenceDialog hands the result back. Main thread only.
#pragma once

#include "client/core/RecurrenceManager.h"

#include <QDialog>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTimeEdit;

namespace zel::client {

class TDurationEdit;

// Position of a day kind in the day lists ("day", "weekday", "weekend day",
// then Sunday to Saturday), from the kind's low seven bits; and back. An
// index outside 0..9 gives trsDay.
int SufixKindToDayIndex(int32_t Kind);
TRSufixKind DayIndexToSufixKind(int Index);

class TFrmEditRecurrence : public QDialog {
  Q_OBJECT

public:
  // The dialog's result of "&Remove recurrence".
  static constexpr int kRemoveResult = 3;

  explicit TFrmEditRecurrence(QWidget *Parent = nullptr);
  ~TFrmEditRecurrence() override;

  TRecurrenceManager &Recurrence() { return FRecurrence; }
  // Takes a copy of Source (unless it is the dialog's own model) and shows it.
  void SetRecurrence(const TRecurrenceManager &Source);
  // The time of day only is kept.
  void SetStartTime(double Value);
  double StartTime() const { return FStartTime; }
  // 0 or less becomes one minute.
  void SetDuration(double Days);
  double Duration() const { return FDuration; }

  void ShowRecurrence();
  void StoreRecurrence();
  // An empty or non-numeric entry becomes "1".
  void ValidateNumber(QLineEdit *Edit);
  // Ok: stores the pattern and closes with Accepted unless the pattern has
  // no occurrence or its occurrences are closer than the duration (an error
  // box; the dialog stays).
  void btnOkClick();

  // The error box; tests replace it.
  std::function<void(const QString &Message)> OnErrorBox;

  QTimeEdit *teStart, *teEnd;
  TDurationEdit *cbDuration;
  QRadioButton *rbDaily, *rbWeekly, *rbMonthly, *rbYearly;
  QStackedWidget *pcPattern;
  QRadioButton *rbEvery, *rbEveryWeekday;
  QLineEdit *meDay;
  QLineEdit *meNumOfWeek;
  QCheckBox *cbDayOfWeek[7]; // Monday .. Sunday
  QRadioButton *rbDay, *rbThe;
  QLineEdit *meNumOfDay, *meNumMonth, *meNumMonth1;
  QComboBox *cbWeek, *cbDay;
  QRadioButton *rbEvery1, *rbThe1;
  QComboBox *cbMonths, *cbWeek1, *cbDay1, *cbMonths1;
  QLineEdit *meDayOfMonth;
  QDateEdit *deStart, *deEndBy;
  QRadioButton *rbNoEndDate, *rbEndAfter, *rbEndBy;
  QLineEdit *meEndAfter;
  QPushButton *btnOk, *btnCancel, *btnRemove;

protected:
  bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
  void EventTimeChanged(int Tag);
  void UpdateOptionStates();
  void ShowError(const QString &Message);

  TRecurrenceManager FRecurrence;
  double FStartTime = 0;
  double FDuration = 1.0 / 1440;
  bool FAdjusting = false;
};

// Shows the dialog on a copy of Recurrence, the start time's time of day and
// Duration; "&Remove recurrence" is enabled exactly when Remove comes in
// True. True on Ok (Recurrence takes the dialog's pattern, StartTime and
// Duration the dialog's values) and on "&Remove recurrence" (Recurrence and
// the times unchanged); Remove is then True exactly for the latter. False on
// Cancel, everything unchanged but Remove (False).
bool ExecuteRecurrenceDialog(TRecurrenceManager &Recurrence, double &StartTime, double &Duration,
                             bool &Remove, QWidget *Parent = nullptr);

} // namespace zel::client
