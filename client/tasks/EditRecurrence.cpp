#include "client/tasks/EditRecurrence.h"

#include "client/ui/DurationEdit.h"
#include "protocol/qt/QtDateTime.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <cmath>

namespace zel::client {

namespace {

constexpr double kOneMinute = 1.0 / 1440;

double TimeOfDay(double Value) { return Value - std::floor(Value); }

double TimeEditValue(const QTimeEdit *Edit) {
  return protocol::QTimeToDateTime(Edit->time()).value_or(0);
}

void SetTimeEditValue(QTimeEdit *Edit, double Value) {
  // Rounded to the minute the edit shows.
  const int Minutes = static_cast<int>(std::lround(TimeOfDay(Value) * 1440)) % 1440;
  Edit->setTime(QTime(Minutes / 60, Minutes % 60));
}

double DateEditValue(const QDateEdit *Edit) {
  return static_cast<double>(protocol::QDateToDay(Edit->date()).value_or(0));
}

void SetDateEditValue(QDateEdit *Edit, double Value) {
  Edit->setDate(protocol::DayToQDate(static_cast<platform::TDay>(std::floor(Value))));
}

int NumberOf(const QLineEdit *Edit) {
  bool Ok = false;
  const int Value = Edit->text().trimmed().toInt(&Ok);
  return Ok ? Value : 1;
}

QLineEdit *NumberEdit(QWidget *Parent, const QString &Name) {
  auto *Edit = new QLineEdit(Parent);
  Edit->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}")), Edit));
  Edit->setMaximumWidth(60);
  Edit->setAccessibleName(Name);
  return Edit;
}

QComboBox *ListBox(QWidget *Parent, const QString &Name) {
  auto *Box = new QComboBox(Parent);
  Box->setAccessibleName(Name);
  return Box;
}

QRadioButton *Radio(const QString &Caption, QWidget *Parent) {
  auto *Button = new QRadioButton(Caption, Parent);
  Button->setAccessibleName(QString(Caption).remove(QLatin1Char('&')));
  return Button;
}

QLabel *Text(const QString &Caption, QWidget *Parent) { return new QLabel(Caption, Parent); }

QHBoxLayout *Row(std::initializer_list<QWidget *> Widgets) {
  auto *Layout = new QHBoxLayout;
  for (QWidget *W : Widgets)
    Layout->addWidget(W);
  Layout->addStretch();
  return Layout;
}

} // namespace

int SufixKindToDayIndex(int32_t Kind) {
  const int32_t Low = Kind & 0x7F;
  if (Low <= trsWeekendDay)
    return Low < 0 ? 0 : Low;
  if (Low == trsW7)
    return 3;
  if (Low <= trsW6)
    return Low + 1;
  return 0;
}

TRSufixKind DayIndexToSufixKind(int Index) {
  if (Index >= 0 && Index <= 2)
    return static_cast<TRSufixKind>(Index);
  if (Index == 3)
    return trsW7;
  if (Index >= 4 && Index <= 9)
    return static_cast<TRSufixKind>(Index - 1);
  return trsDay;
}

TFrmEditRecurrence::TFrmEditRecurrence(QWidget *Parent) : QDialog(Parent) {
  setWindowTitle(tr("Edit Reccurence"));
  setAccessibleName(tr("Edit Reccurence"));
  setModal(true);
  const QLocale Locale;
  auto *Main = new QVBoxLayout(this);

  // Event time.
  auto *gTime = new QGroupBox(tr("Event time"), this);
  auto *TimeLayout = new QHBoxLayout(gTime);
  teStart = new QTimeEdit(gTime);
  teEnd = new QTimeEdit(gTime);
  for (QTimeEdit *Edit : {teStart, teEnd})
    Edit->setDisplayFormat(QStringLiteral("HH:mm"));
  teStart->setAccessibleName(tr("Start:"));
  teEnd->setAccessibleName(tr("End:"));
  cbDuration = new TDurationEdit(gTime);
  cbDuration->setAccessibleName(tr("Duration:"));
  cbDuration->setMinimumWidth(120);
  TimeLayout->addWidget(Text(tr("Start:"), gTime));
  TimeLayout->addWidget(teStart);
  TimeLayout->addWidget(Text(tr("End:"), gTime));
  TimeLayout->addWidget(teEnd);
  TimeLayout->addWidget(Text(tr("Duration:"), gTime));
  TimeLayout->addWidget(cbDuration);
  TimeLayout->addStretch();
  Main->addWidget(gTime);

  // Pattern.
  auto *gPattern = new QGroupBox(tr("Recurrence pattern"), this);
  auto *PatternLayout = new QHBoxLayout(gPattern);
  auto *Kinds = new QVBoxLayout;
  rbDaily = Radio(tr("Daily"), gPattern);
  rbWeekly = Radio(tr("Weekly"), gPattern);
  rbMonthly = Radio(tr("Monthly"), gPattern);
  rbYearly = Radio(tr("Yearly"), gPattern);
  auto *KindGroup = new QButtonGroup(this);
  int Tag = 0;
  for (QRadioButton *Button : {rbDaily, rbWeekly, rbMonthly, rbYearly}) {
    Kinds->addWidget(Button);
    KindGroup->addButton(Button, Tag++);
  }
  Kinds->addStretch();
  PatternLayout->addLayout(Kinds);
  pcPattern = new QStackedWidget(gPattern);
  pcPattern->setMinimumWidth(420);
  PatternLayout->addWidget(pcPattern, 1);

  // Daily page.
  auto *pDaily = new QWidget(pcPattern);
  auto *DailyLayout = new QVBoxLayout(pDaily);
  rbEvery = Radio(tr("Every"), pDaily);
  meDay = NumberEdit(pDaily, tr("Days"));
  rbEveryWeekday = Radio(tr("Every weekday"), pDaily);
  auto *DailyGroup = new QButtonGroup(pDaily);
  DailyGroup->addButton(rbEvery);
  DailyGroup->addButton(rbEveryWeekday);
  DailyLayout->addLayout(Row({rbEvery, meDay, Text(tr("day"), pDaily)}));
  DailyLayout->addLayout(Row({rbEveryWeekday}));
  DailyLayout->addStretch();
  pcPattern->addWidget(pDaily);

  // Weekly page.
  auto *pWeekly = new QWidget(pcPattern);
  auto *WeeklyLayout = new QVBoxLayout(pWeekly);
  meNumOfWeek = NumberEdit(pWeekly, tr("Recur every"));
  WeeklyLayout->addLayout(
      Row({Text(tr("Recur every"), pWeekly), meNumOfWeek, Text(tr("week(s) on:"), pWeekly)}));
  auto *Days = new QGridLayout;
  for (int i = 0; i < 7; ++i) {
    // Box i + 1 is weekday i + 1, Monday first.
    cbDayOfWeek[i] = new QCheckBox(Locale.dayName(i + 1, QLocale::LongFormat), pWeekly);
    cbDayOfWeek[i]->setAccessibleName(Locale.dayName(i + 1, QLocale::LongFormat));
    Days->addWidget(cbDayOfWeek[i], i / 4, i % 4);
  }
  WeeklyLayout->addLayout(Days);
  WeeklyLayout->addStretch();
  pcPattern->addWidget(pWeekly);

  const QStringList Orders = {tr("first"), tr("second"), tr("third"), tr("fourth"), tr("last")};
  QStringList DayKinds = {tr("day"), tr("weekday"), tr("weekend day"),
                          Locale.dayName(7, QLocale::LongFormat)};
  for (int d = 1; d <= 6; ++d)
    DayKinds << Locale.dayName(d, QLocale::LongFormat);
  QStringList Months;
  for (int m = 1; m <= 12; ++m)
    Months << Locale.monthName(m, QLocale::LongFormat);

  // Monthly page.
  auto *pMonthly = new QWidget(pcPattern);
  auto *MonthlyLayout = new QVBoxLayout(pMonthly);
  rbDay = Radio(tr("Day"), pMonthly);
  meNumOfDay = NumberEdit(pMonthly, tr("Day of the month"));
  meNumMonth = NumberEdit(pMonthly, tr("Every months"));
  rbThe = Radio(tr("The"), pMonthly);
  cbWeek = ListBox(pMonthly, tr("Which week"));
  cbDay = ListBox(pMonthly, tr("Which day"));
  meNumMonth1 = NumberEdit(pMonthly, tr("Every months of the weekday"));
  auto *MonthlyGroup = new QButtonGroup(pMonthly);
  MonthlyGroup->addButton(rbDay);
  MonthlyGroup->addButton(rbThe);
  MonthlyLayout->addLayout(Row({rbDay, meNumOfDay, Text(tr("of every"), pMonthly), meNumMonth,
                                Text(tr("month(s)"), pMonthly)}));
  MonthlyLayout->addLayout(Row({rbThe, cbWeek, cbDay, Text(tr("of every"), pMonthly), meNumMonth1,
                                Text(tr("month(s)"), pMonthly)}));
  MonthlyLayout->addStretch();
  pcPattern->addWidget(pMonthly);

  // Yearly page.
  auto *pYearly = new QWidget(pcPattern);
  auto *YearlyLayout = new QVBoxLayout(pYearly);
  rbEvery1 = Radio(tr("Every"), pYearly);
  cbMonths = ListBox(pYearly, tr("Month"));
  meDayOfMonth = NumberEdit(pYearly, tr("Day of the month"));
  rbThe1 = Radio(tr("The"), pYearly);
  cbWeek1 = ListBox(pYearly, tr("Which week"));
  cbDay1 = ListBox(pYearly, tr("Which day"));
  cbMonths1 = ListBox(pYearly, tr("Month of the weekday"));
  auto *YearlyGroup = new QButtonGroup(pYearly);
  YearlyGroup->addButton(rbEvery1);
  YearlyGroup->addButton(rbThe1);
  YearlyLayout->addLayout(Row({rbEvery1, cbMonths, meDayOfMonth}));
  YearlyLayout->addLayout(Row({rbThe1, cbWeek1, cbDay1, Text(tr("of"), pYearly), cbMonths1}));
  YearlyLayout->addStretch();
  pcPattern->addWidget(pYearly);

  for (QComboBox *Box : {cbWeek, cbWeek1})
    Box->addItems(Orders);
  for (QComboBox *Box : {cbDay, cbDay1})
    Box->addItems(DayKinds);
  for (QComboBox *Box : {cbMonths, cbMonths1})
    Box->addItems(Months);
  Main->addWidget(gPattern);

  // Range.
  auto *gRange = new QGroupBox(tr("Range of recurrence"), this);
  auto *RangeLayout = new QGridLayout(gRange);
  deStart = new QDateEdit(gRange);
  deEndBy = new QDateEdit(gRange);
  for (QDateEdit *Edit : {deStart, deEndBy}) {
    Edit->setCalendarPopup(true);
    Edit->setDisplayFormat(Locale.dateFormat(QLocale::ShortFormat));
  }
  deStart->setAccessibleName(tr("Start:"));
  deEndBy->setAccessibleName(tr("End by:"));
  rbNoEndDate = Radio(tr("No end date"), gRange);
  rbEndAfter = Radio(tr("End after:"), gRange);
  meEndAfter = NumberEdit(gRange, tr("occurrences"));
  rbEndBy = Radio(tr("End by:"), gRange);
  auto *RangeGroup = new QButtonGroup(gRange);
  RangeGroup->addButton(rbNoEndDate, trrNoEndDate);
  RangeGroup->addButton(rbEndAfter, trrEndAfterNOccurrences);
  RangeGroup->addButton(rbEndBy, trrEndByDate);
  RangeLayout->addWidget(Text(tr("Start:"), gRange), 0, 0);
  RangeLayout->addWidget(deStart, 0, 1);
  RangeLayout->addWidget(rbNoEndDate, 0, 2);
  RangeLayout->addWidget(rbEndAfter, 1, 2);
  RangeLayout->addLayout(Row({meEndAfter, Text(tr("occurrences"), gRange)}), 1, 3);
  RangeLayout->addWidget(rbEndBy, 2, 2);
  RangeLayout->addWidget(deEndBy, 2, 3);
  RangeLayout->setColumnStretch(4, 1);
  Main->addWidget(gRange);

  // Buttons.
  btnOk = new QPushButton(tr("&Ok"), this);
  btnCancel = new QPushButton(tr("&Cancel"), this);
  btnRemove = new QPushButton(tr("&Remove recurrence"), this);
  btnOk->setAccessibleName(tr("Ok"));
  btnCancel->setAccessibleName(tr("Cancel"));
  btnRemove->setAccessibleName(tr("Remove recurrence"));
  btnOk->setDefault(true);
  auto *Buttons = new QHBoxLayout;
  Buttons->addStretch();
  Buttons->addWidget(btnOk);
  Buttons->addWidget(btnCancel);
  Buttons->addWidget(btnRemove);
  Main->addLayout(Buttons);

  // Wiring.
  connect(KindGroup, &QButtonGroup::idClicked, pcPattern, &QStackedWidget::setCurrentIndex);
  for (QRadioButton *Button :
       {rbEvery, rbEveryWeekday, rbDay, rbThe, rbEvery1, rbThe1, rbNoEndDate, rbEndAfter, rbEndBy})
    connect(Button, &QRadioButton::toggled, this, [this] { UpdateOptionStates(); });
  for (QLineEdit *Edit :
       {meDay, meNumOfWeek, meNumOfDay, meNumMonth, meNumMonth1, meDayOfMonth, meEndAfter})
    connect(Edit, &QLineEdit::editingFinished, this, [this, Edit] { ValidateNumber(Edit); });
  connect(teStart, &QTimeEdit::timeChanged, this, [this] { EventTimeChanged(1); });
  connect(teEnd, &QTimeEdit::timeChanged, this, [this] { EventTimeChanged(2); });
  connect(cbDuration, &QComboBox::currentTextChanged, this, [this] { EventTimeChanged(3); });
  // Entering the count or the end date picks its range kind.
  meEndAfter->installEventFilter(this);
  deEndBy->installEventFilter(this);
  connect(btnOk, &QPushButton::clicked, this, &TFrmEditRecurrence::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnRemove, &QPushButton::clicked, this, [this] { done(kRemoveResult); });

  ShowRecurrence();
}

TFrmEditRecurrence::~TFrmEditRecurrence() = default;

bool TFrmEditRecurrence::eventFilter(QObject *Watched, QEvent *Event) {
  if (Event->type() == QEvent::FocusIn) {
    if (Watched == meEndAfter)
      rbEndAfter->setChecked(true);
    else if (Watched == deEndBy)
      rbEndBy->setChecked(true);
  }
  return QDialog::eventFilter(Watched, Event);
}

void TFrmEditRecurrence::SetRecurrence(const TRecurrenceManager &Source) {
  if (&Source == &FRecurrence)
    return;
  FRecurrence.Assign(Source);
  ShowRecurrence();
}

void TFrmEditRecurrence::SetStartTime(double Value) {
  FStartTime = TimeOfDay(Value);
  FAdjusting = true;
  SetTimeEditValue(teStart, FStartTime);
  SetTimeEditValue(teEnd, FStartTime + FDuration);
  FAdjusting = false;
}

void TFrmEditRecurrence::SetDuration(double Days) {
  FDuration = Days <= 0 ? kOneMinute : Days;
  FAdjusting = true;
  cbDuration->SetDays(FDuration);
  SetTimeEditValue(teEnd, FStartTime + FDuration);
  FAdjusting = false;
}

void TFrmEditRecurrence::EventTimeChanged(int Tag) {
  if (FAdjusting)
    return;
  FAdjusting = true;
  FStartTime = TimeEditValue(teStart);
  if (Tag == 2) {
    const double End = TimeEditValue(teEnd);
    // An end before the start falls on the next day.
    FDuration = End > FStartTime ? End - FStartTime : 1 - (FStartTime - End);
    cbDuration->SetDays(FDuration);
  } else {
    if (Tag == 3) {
      const double Days = cbDuration->GetDays();
      FDuration = Days <= 0 ? kOneMinute : Days;
    }
    SetTimeEditValue(teEnd, FStartTime + FDuration);
  }
  FAdjusting = false;
}

void TFrmEditRecurrence::UpdateOptionStates() {
  meDay->setEnabled(rbEvery->isChecked());
  meNumOfDay->setEnabled(rbDay->isChecked());
  meNumMonth->setEnabled(rbDay->isChecked());
  for (QWidget *W : {static_cast<QWidget *>(cbWeek), static_cast<QWidget *>(cbDay),
                     static_cast<QWidget *>(meNumMonth1)})
    W->setEnabled(rbThe->isChecked());
  cbMonths->setEnabled(rbEvery1->isChecked());
  meDayOfMonth->setEnabled(rbEvery1->isChecked());
  for (QComboBox *Box : {cbWeek1, cbDay1, cbMonths1})
    Box->setEnabled(rbThe1->isChecked());
}

void TFrmEditRecurrence::ShowRecurrence() {
  FAdjusting = true;
  SetTimeEditValue(teStart, FStartTime);
  cbDuration->SetDays(FDuration);
  SetTimeEditValue(teEnd, FStartTime + FDuration);
  FAdjusting = false;

  int Page = 0;
  switch (FRecurrence.ActiveRuleKind()) {
  case trkDayly1:
  case trkDayly2: Page = 0; break;
  case trkWeekly: Page = 1; break;
  case trkMonthly1:
  case trkMonthly2: Page = 2; break;
  case trkYearly1:
  case trkYearly2: Page = 3; break;
  }
  QRadioButton *Kinds[] = {rbDaily, rbWeekly, rbMonthly, rbYearly};
  Kinds[Page]->setChecked(true);
  pcPattern->setCurrentIndex(Page);

  const TRecurrenceManager &R = FRecurrence;
  rbEvery->setChecked(true);
  meDay->setText(QString::number(R.RuleDayly1().EveryNDay()));
  if (R.RuleDayly2().Active())
    rbEveryWeekday->setChecked(true);

  meNumOfWeek->setText(QString::number(R.RuleWeekly().EveryNWeek()));
  for (int i = 0; i < 7; ++i)
    cbDayOfWeek[i]->setChecked(R.RuleWeekly().WeekDays().Contains(i + 1));

  rbDay->setChecked(true);
  meNumOfDay->setText(QString::number(R.RuleMonthly1().atDay()));
  meNumMonth->setText(QString::number(R.RuleMonthly1().EveryNMonth()));
  cbWeek->setCurrentIndex(R.RuleMonthly2().Prefix());
  cbDay->setCurrentIndex(SufixKindToDayIndex(R.RuleMonthly2().Sufix()));
  meNumMonth1->setText(QString::number(R.RuleMonthly2().EveryNMonth()));
  if (R.RuleMonthly2().Active())
    rbThe->setChecked(true);

  rbEvery1->setChecked(true);
  cbMonths->setCurrentIndex(R.RuleYearly1().Month() - 1);
  meDayOfMonth->setText(QString::number(R.RuleYearly1().Day()));
  cbWeek1->setCurrentIndex(R.RuleYearly2().Prefix());
  cbDay1->setCurrentIndex(SufixKindToDayIndex(R.RuleYearly2().Sufix()));
  cbMonths1->setCurrentIndex(R.RuleYearly2().Month() - 1);
  if (R.RuleYearly2().Active())
    rbThe1->setChecked(true);

  SetDateEditValue(deStart, R.Range().Start());
  switch (R.Range().Kind()) {
  case trrNoEndDate: rbNoEndDate->setChecked(true); break;
  case trrEndAfterNOccurrences: rbEndAfter->setChecked(true); break;
  case trrEndByDate: rbEndBy->setChecked(true); break;
  }
  meEndAfter->setText(QString::number(R.Range().Count()));
  SetDateEditValue(deEndBy, R.Range().EndDate());
  UpdateOptionStates();
}

void TFrmEditRecurrence::StoreRecurrence() {
  FStartTime = TimeEditValue(teStart);
  const double Days = cbDuration->GetDays();
  FDuration = Days <= 0 ? kOneMinute : Days;

  TRecurrenceManager &R = FRecurrence;
  TRecurrenceRuleKind Kind = trkDayly1;
  if (rbDaily->isChecked())
    Kind = rbEveryWeekday->isChecked() ? trkDayly2 : trkDayly1;
  else if (rbWeekly->isChecked())
    Kind = trkWeekly;
  else if (rbMonthly->isChecked())
    Kind = rbThe->isChecked() ? trkMonthly2 : trkMonthly1;
  else if (rbYearly->isChecked())
    Kind = rbThe1->isChecked() ? trkYearly2 : trkYearly1;
  R.GetRule(Kind)->SetActive(true);

  // Every rule keeps what its controls show, active or not. Number edits
  // that do not read as numbers count as 1, so Ok never fails on them.
  R.RuleDayly1().SetEveryNDay(NumberOf(meDay));
  R.RuleWeekly().SetEveryNWeek(NumberOf(meNumOfWeek));
  TRWeekDaysSet WeekDays;
  for (int i = 0; i < 7; ++i)
    if (cbDayOfWeek[i]->isChecked())
      WeekDays.Include(i + 1);
  R.RuleWeekly().SetWeekDays(WeekDays);
  R.RuleMonthly1().SetAtDay(NumberOf(meNumOfDay));
  R.RuleMonthly1().SetEveryNMonth(NumberOf(meNumMonth));
  R.RuleMonthly2().SetPrefix(static_cast<TROrderPrefixKind>(std::max(0, cbWeek->currentIndex())));
  R.RuleMonthly2().SetSufix(DayIndexToSufixKind(cbDay->currentIndex()));
  R.RuleMonthly2().SetEveryNMonth(NumberOf(meNumMonth1));
  R.RuleYearly1().SetMonth(std::max(0, cbMonths->currentIndex()) + 1);
  R.RuleYearly1().SetDay(NumberOf(meDayOfMonth));
  R.RuleYearly2().SetPrefix(static_cast<TROrderPrefixKind>(std::max(0, cbWeek1->currentIndex())));
  R.RuleYearly2().SetSufix(DayIndexToSufixKind(cbDay1->currentIndex()));
  R.RuleYearly2().SetMonth(std::max(0, cbMonths1->currentIndex()) + 1);

  R.Range().SetStart(DateEditValue(deStart));
  R.Range().SetKind(rbEndBy->isChecked()      ? trrEndByDate
                    : rbEndAfter->isChecked() ? trrEndAfterNOccurrences
                                              : trrNoEndDate);
  R.Range().SetCount(NumberOf(meEndAfter));
  R.Range().SetEndDate(DateEditValue(deEndBy));
}

void TFrmEditRecurrence::ValidateNumber(QLineEdit *Edit) {
  Edit->setText(QString::number(NumberOf(Edit)));
}

void TFrmEditRecurrence::ShowError(const QString &Message) {
  if (OnErrorBox)
    OnErrorBox(Message);
  else
    QMessageBox::critical(this, windowTitle(), Message);
}

void TFrmEditRecurrence::btnOkClick() {
  StoreRecurrence();
  const TRecurrenceBaseRule *Rule = FRecurrence.ActiveRule();
  TRecurrenceIterator Iterator;
  Rule->InitIterator(Iterator);
  if (Iterator.Eof()) {
    ShowError(tr("Invalid recurrence pattern."));
    return;
  }
  const int32_t Gap = Rule->GetMinInterval();
  if (Gap > 0 && Gap < FDuration) {
    cbDuration->setFocus();
    ShowError(tr("The duration is too long."));
    return;
  }
  accept();
}

bool ExecuteRecurrenceDialog(TRecurrenceManager &Recurrence, double &StartTime, double &Duration,
                             bool &Remove, QWidget *Parent) {
  TFrmEditRecurrence Dialog(Parent);
  Dialog.SetStartTime(StartTime);
  if (Dialog.Duration() != Duration)
    Dialog.SetDuration(Duration);
  Dialog.SetRecurrence(Recurrence);
  Dialog.btnRemove->setEnabled(Remove);
  const int Result = Dialog.exec();
  if (Result == QDialog::Accepted) {
    Recurrence.Assign(Dialog.Recurrence());
    StartTime = Dialog.StartTime();
    Duration = Dialog.Duration();
  }
  Remove = Result == TFrmEditRecurrence::kRemoveResult;
  return Result == QDialog::Accepted || Result == TFrmEditRecurrence::kRemoveResult;
}

} // namespace zel::client
