// TDateNavigator: months side by side with their day numbers, on which the
// user selects days (a click one day, Shift a range, Ctrl adds or removes
// one); linked to a scheduler, it chooses the days the scheduler shows.
// TGoToDateDialog: asks for a date and a view mode.
#pragma once

#include "widgets/SchedulerLayout.h"

#include <QDialog>
#include <QWidget>

#include <vector>

class QComboBox;
class QDateEdit;

namespace zel::widgets {

class TScheduler;

// Main thread only. A linked scheduler must outlive the link (or be
// unlinked first).
class TDateNavigator : public QWidget {
  Q_OBJECT
public:
  explicit TDateNavigator(QWidget *Parent = nullptr);

  // --- months shown ---
  // The first month shown; the others follow it.
  void SetFirstMonth(int Year, int Month);
  int FirstYear() const { return FYear; }
  int FirstMonth() const { return FMonth; }
  // Months across and down, from the size (at least one each).
  int MonthColumns() const;
  int MonthRows() const;

  // --- selection ---
  // Sorted, without repeats.
  const std::vector<platform::TDay> &SelectedDays() const { return FSelected; }
  // Sets the days without telling a linked scheduler back.
  void SetSelectedDays(std::vector<platform::TDay> Days);
  // The days as whole day numbers joined by "," ("45356,45357").
  QString SelectionText() const;
  // A click on Day with these modifiers (Shift: from the last clicked day
  // to Day; Ctrl: Day added or removed).
  void ClickDay(platform::TDay Day, Qt::KeyboardModifiers Modifiers);

  // --- geometry ---
  // The cell of a day number in a month shown; empty when not shown.
  QRect DayRect(platform::TDay Day) const;
  // The day whose number is under Pos; none elsewhere.
  std::optional<platform::TDay> DayAt(const QPoint &Pos) const;
  QRect PrevButtonRect() const;
  QRect NextButtonRect() const;

  // Follows the scheduler's selected days and chooses them: a whole week
  // keeps the week view, a month's worth the month view, other days show
  // in the day view.
  void LinkScheduler(TScheduler *Scheduler);

  QSize sizeHint() const override;

signals:
  void SelectionChanged();
  // The first and last selected day.
  void PeriodChanged(platform::TDay First, platform::TDay Last);

protected:
  void paintEvent(QPaintEvent *Event) override;
  void mousePressEvent(QMouseEvent *Event) override;
  void mouseMoveEvent(QMouseEvent *Event) override;

private:
  QRect MonthRect(int Index) const;
  void MonthOf(int Index, int &Year, int &Month) const;
  void Select(std::vector<platform::TDay> Days);

  int FYear = 2000, FMonth = 1;
  std::vector<platform::TDay> FSelected;
  platform::TDay FAnchor = 0;
  bool FDragging = false;
  TScheduler *FScheduler = nullptr;
  bool FFromScheduler = false;
};

// A date and the view to show it in.
struct TGoToDateValue {
  platform::TDay Date = 0;
  TSchedulerViewKind View = TSchedulerViewKind::vkDay;
};

// Main thread only.
class TGoToDateDialog : public QDialog {
  Q_OBJECT
public:
  explicit TGoToDateDialog(const TGoToDateValue &Value, QWidget *Parent = nullptr);
  TGoToDateValue Value() const;
  QDateEdit *DateEdit() const { return FDate; }
  QComboBox *ViewCombo() const { return FView; }

private:
  QDateEdit *FDate;
  QComboBox *FView;
};

} // namespace zel::widgets
