#include "widgets/DateNavigator.h"

#include "protocol/qt/QtDateTime.h"
#include "widgets/Scheduler.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

namespace zel::widgets {

using platform::TDay;

namespace {

constexpr int CellW = 24, CellH = 18, TitleH = 22, WeekdayH = 18, Margin = 6;
constexpr int MonthW = 7 * CellW + 2 * Margin;
constexpr int MonthH = TitleH + WeekdayH + 6 * CellH + Margin;

TDay MondayOf(TDay Day) { return Day - (platform::IsoWeekday(Day) - 1); }

} // namespace

TDateNavigator::TDateNavigator(QWidget *Parent) : QWidget(Parent) {
  setAccessibleName(tr("Date navigator"));
  setFocusPolicy(Qt::StrongFocus);
  const TDay Today = TScheduler::Today();
  const auto C = platform::CivilFromDay(Today);
  FYear = C.Year;
  FMonth = C.Month;
  FSelected = {Today};
  FAnchor = Today;
}

QSize TDateNavigator::sizeHint() const { return {MonthW, MonthH * 2}; }

int TDateNavigator::MonthColumns() const { return std::max(1, width() / MonthW); }
int TDateNavigator::MonthRows() const { return std::max(1, height() / MonthH); }

void TDateNavigator::SetFirstMonth(int Year, int Month) {
  const TDay First = platform::DayFromCivil(Year, Month, 1);
  const auto C = platform::CivilFromDay(First);
  FYear = C.Year;
  FMonth = C.Month;
  update();
}

void TDateNavigator::MonthOf(int Index, int &Year, int &Month) const {
  const auto C = platform::CivilFromDay(platform::DayFromCivil(FYear, FMonth + Index, 1));
  Year = C.Year;
  Month = C.Month;
}

QRect TDateNavigator::MonthRect(int Index) const {
  const int Cols = MonthColumns();
  return QRect((Index % Cols) * MonthW, (Index / Cols) * MonthH, MonthW, MonthH);
}

QRect TDateNavigator::PrevButtonRect() const { return QRect(2, 2, TitleH - 4, TitleH - 4); }

QRect TDateNavigator::NextButtonRect() const {
  const QRect Last = MonthRect(MonthColumns() - 1);
  return QRect(Last.right() - TitleH + 3, 2, TitleH - 4, TitleH - 4);
}

QRect TDateNavigator::DayRect(TDay Day) const {
  const auto C = platform::CivilFromDay(Day);
  const int Index = (C.Year - FYear) * 12 + (C.Month - FMonth);
  if (Index < 0 || Index >= MonthColumns() * MonthRows())
    return {};
  const QRect M = MonthRect(Index);
  const TDay First = platform::DayFromCivil(C.Year, C.Month, 1);
  const int Offset = static_cast<int>(Day - MondayOf(First));
  return QRect(M.left() + Margin + (Offset % 7) * CellW,
               M.top() + TitleH + WeekdayH + (Offset / 7) * CellH, CellW, CellH);
}

std::optional<TDay> TDateNavigator::DayAt(const QPoint &Pos) const {
  const int Cols = MonthColumns();
  const int Col = Pos.x() / MonthW, Row = Pos.y() / MonthH;
  if (Col >= Cols || Row >= MonthRows() || Pos.x() < 0 || Pos.y() < 0)
    return std::nullopt;
  int Year, Month;
  MonthOf(Row * Cols + Col, Year, Month);
  const TDay First = platform::DayFromCivil(Year, Month, 1);
  const QRect M = MonthRect(Row * Cols + Col);
  const int X = Pos.x() - M.left() - Margin, Y = Pos.y() - M.top() - TitleH - WeekdayH;
  if (X < 0 || Y < 0 || X >= 7 * CellW || Y >= 6 * CellH)
    return std::nullopt;
  const TDay Day = MondayOf(First) + (Y / CellH) * 7 + X / CellW;
  // Days of the months before and after are shown greyed and not taken.
  if (Day < First || Day >= First + platform::DaysInMonth(Year, Month))
    return std::nullopt;
  return Day;
}

void TDateNavigator::SetSelectedDays(std::vector<TDay> Days) {
  std::sort(Days.begin(), Days.end());
  Days.erase(std::unique(Days.begin(), Days.end()), Days.end());
  FSelected = std::move(Days);
  if (!FSelected.empty() && DayRect(FSelected.front()).isEmpty()) {
    const auto C = platform::CivilFromDay(FSelected.front());
    SetFirstMonth(C.Year, C.Month);
  }
  update();
}

QString TDateNavigator::SelectionText() const {
  QStringList Parts;
  for (TDay D : FSelected)
    Parts << QString::number(D);
  return Parts.join(QLatin1Char(','));
}

void TDateNavigator::Select(std::vector<TDay> Days) {
  std::sort(Days.begin(), Days.end());
  Days.erase(std::unique(Days.begin(), Days.end()), Days.end());
  if (Days.empty() || Days == FSelected)
    return;
  FSelected = std::move(Days);
  update();
  emit SelectionChanged();
  emit PeriodChanged(FSelected.front(), FSelected.back());
  if (FScheduler) {
    FFromScheduler = true;
    const size_t N = FSelected.size();
    const bool Consecutive = FSelected.back() - FSelected.front() == static_cast<TDay>(N) - 1;
    const bool WholeWeek = Consecutive && N == 7 && platform::IsoWeekday(FSelected.front()) == 1;
    FScheduler->BeginUpdate();
    TSchedulerViewKind View = FScheduler->ActiveView();
    if (View == TSchedulerViewKind::vkWeek && !WholeWeek)
      View = TSchedulerViewKind::vkDay;
    else if (View == TSchedulerViewKind::vkMonth && !(Consecutive && N > 7))
      View = TSchedulerViewKind::vkDay;
    else if (View == TSchedulerViewKind::vkDay && WholeWeek)
      View = TSchedulerViewKind::vkWeek;
    FScheduler->SetActiveView(View);
    FScheduler->SetSelectedDays(FSelected);
    FScheduler->EndUpdate();
    FFromScheduler = false;
  }
}

void TDateNavigator::ClickDay(TDay Day, Qt::KeyboardModifiers Modifiers) {
  if (Modifiers & Qt::ShiftModifier) {
    std::vector<TDay> Days;
    for (TDay D = std::min(FAnchor, Day); D <= std::max(FAnchor, Day); ++D)
      Days.push_back(D);
    Select(std::move(Days));
    return;
  }
  FAnchor = Day;
  if (Modifiers & Qt::ControlModifier) {
    std::vector<TDay> Days = FSelected;
    auto It = std::find(Days.begin(), Days.end(), Day);
    if (It != Days.end()) {
      if (Days.size() > 1) // at least one day stays selected
        Days.erase(It);
    } else {
      Days.push_back(Day);
    }
    Select(std::move(Days));
    return;
  }
  Select({Day});
}

void TDateNavigator::LinkScheduler(TScheduler *Scheduler) {
  if (FScheduler)
    disconnect(FScheduler, nullptr, this, nullptr);
  FScheduler = Scheduler;
  if (!FScheduler)
    return;
  connect(FScheduler, &TScheduler::SelectedDaysChanged, this, [this] {
    if (!FFromScheduler)
      SetSelectedDays(FScheduler->SelectedDays());
  });
  connect(FScheduler, &QObject::destroyed, this, [this] { FScheduler = nullptr; });
  SetSelectedDays(FScheduler->SelectedDays());
}

void TDateNavigator::mousePressEvent(QMouseEvent *Event) {
  if (Event->button() != Qt::LeftButton)
    return;
  const QPoint Pos = Event->position().toPoint();
  if (PrevButtonRect().contains(Pos)) {
    SetFirstMonth(FYear, FMonth - 1);
    return;
  }
  if (NextButtonRect().contains(Pos)) {
    SetFirstMonth(FYear, FMonth + 1);
    return;
  }
  if (auto Day = DayAt(Pos)) {
    ClickDay(*Day, Event->modifiers());
    FDragging = !(Event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
  }
}

void TDateNavigator::mouseMoveEvent(QMouseEvent *Event) {
  if (!FDragging || !(Event->buttons() & Qt::LeftButton))
    return;
  // Dragging over the days selects the range, as Shift does.
  if (auto Day = DayAt(Event->position().toPoint()))
    ClickDay(*Day, Qt::ShiftModifier);
}

void TDateNavigator::paintEvent(QPaintEvent *) {
  QPainter P(this);
  const QPalette &Pal = palette();
  P.fillRect(rect(), Pal.color(QPalette::Base));
  const TDay Today = TScheduler::Today();
  const QLocale Locale;
  for (int I = 0; I < MonthColumns() * MonthRows(); ++I) {
    int Year, Month;
    MonthOf(I, Year, Month);
    const QRect M = MonthRect(I);
    const QRect Title(M.left(), M.top(), M.width(), TitleH);
    P.fillRect(Title, Pal.color(QPalette::Button));
    P.setPen(Pal.color(QPalette::ButtonText));
    P.drawText(Title, Qt::AlignCenter,
               Locale.standaloneMonthName(Month) + QLatin1Char(' ') + QString::number(Year));
    const TDay First = platform::DayFromCivil(Year, Month, 1);
    const TDay Start = MondayOf(First);
    for (int W = 0; W < 7; ++W) {
      const QRect R(M.left() + Margin + W * CellW, M.top() + TitleH, CellW, WeekdayH);
      P.setPen(Pal.color(QPalette::PlaceholderText));
      P.drawText(R, Qt::AlignCenter, Locale.dayName(W + 1, QLocale::ShortFormat).left(2));
    }
    P.setPen(Pal.color(QPalette::Mid));
    P.drawLine(M.left() + Margin, M.top() + TitleH + WeekdayH - 1, M.left() + Margin + 7 * CellW,
               M.top() + TitleH + WeekdayH - 1);
    for (int K = 0; K < 42; ++K) {
      const TDay D = Start + K;
      const QRect R(M.left() + Margin + (K % 7) * CellW,
                    M.top() + TitleH + WeekdayH + (K / 7) * CellH, CellW, CellH);
      const bool Inside = D >= First && D < First + platform::DaysInMonth(Year, Month);
      if (!Inside)
        continue; // the neighbouring months' days are left blank
      const bool Selected = std::binary_search(FSelected.begin(), FSelected.end(), D);
      if (Selected)
        P.fillRect(R, Pal.color(QPalette::Highlight));
      if (D == Today) {
        P.setPen(Pal.color(QPalette::Link));
        P.drawRect(R.adjusted(0, 0, -1, -1));
      }
      P.setPen(Pal.color(Selected ? QPalette::HighlightedText : QPalette::Text));
      P.drawText(R, Qt::AlignCenter, QString::number(platform::CivilFromDay(D).Day));
    }
  }
  P.setPen(Pal.color(QPalette::ButtonText));
  P.drawText(PrevButtonRect(), Qt::AlignCenter, QStringLiteral("<"));
  P.drawText(NextButtonRect(), Qt::AlignCenter, QStringLiteral(">"));
}

TGoToDateDialog::TGoToDateDialog(const TGoToDateValue &Value, QWidget *Parent) : QDialog(Parent) {
  setWindowTitle(tr("Go to Date"));
  auto *Form = new QFormLayout(this);
  FDate = new QDateEdit(protocol::DayToQDate(Value.Date), this);
  FDate->setCalendarPopup(true);
  FDate->setAccessibleName(tr("Date"));
  FView = new QComboBox(this);
  FView->setAccessibleName(tr("Show in"));
  FView->addItem(tr("Day"), static_cast<int>(TSchedulerViewKind::vkDay));
  FView->addItem(tr("Week"), static_cast<int>(TSchedulerViewKind::vkWeek));
  FView->addItem(tr("Month"), static_cast<int>(TSchedulerViewKind::vkMonth));
  const int Index = FView->findData(static_cast<int>(Value.View));
  FView->setCurrentIndex(Index < 0 ? 0 : Index);
  Form->addRow(tr("&Date:"), FDate);
  Form->addRow(tr("&Show in:"), FView);
  auto *Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  Buttons->button(QDialogButtonBox::Ok)->setAccessibleName(tr("OK"));
  Buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(tr("Cancel"));
  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  Form->addRow(Buttons);
}

TGoToDateValue TGoToDateDialog::Value() const {
  TGoToDateValue V;
  V.Date = protocol::QDateToDay(FDate->date()).value_or(TScheduler::Today());
  V.View = static_cast<TSchedulerViewKind>(FView->currentData().toInt());
  return V;
}

} // namespace zel::widgets
