#include "client/tasks/TaskHistoryFilterHelper.h"

#include "client/core/AppConst.h"
#include "client/filters/CustomField.h"
#include "protocol/qt/QtDateTime.h"
#include "widgets/GridValues.h"
#include "widgets/GridView.h"

#include <QComboBox>
#include <QLocale>
#include <QMenu>
#include <QSignalBlocker>

#include <algorithm>
#include <optional>

namespace zel::client {

using protocol::TFieldValue;

namespace {

const char *const FieldNameField = "FIELD_NAME";
const char *const AuthorField = "ID_RESOURCE";
const char *const AuthorNameField = "DISP_RESOURCE";
const char *const DateField = "DATE_MODIFIED";

QDate WeekStart(const QDate &Day, Qt::DayOfWeek FirstDay) {
  return Day.addDays(-((Day.dayOfWeek() - int(FirstDay) + 7) % 7));
}

bool SameMonth(const QDate &A, const QDate &B) {
  return A.year() == B.year() && A.month() == B.month();
}

std::optional<int64_t> AsId(const TFieldValue &V) {
  if (const auto *I = std::get_if<int64_t>(&V))
    return *I;
  if (const auto *D = std::get_if<double>(&V))
    return int64_t(*D);
  if (const auto *S = std::get_if<std::string>(&V)) {
    try {
      return std::stoll(*S);
    } catch (const std::exception &) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::string AsText(const TFieldValue &V) {
  if (const auto *S = std::get_if<std::string>(&V))
    return *S;
  if (const auto *I = std::get_if<int64_t>(&V))
    return std::to_string(*I);
  return {};
}

} // namespace

bool DateInPeriod(TTaskLogPeriod Period, const QDate &Date, const QDate &Today,
                  Qt::DayOfWeek FirstDay) {
  if (Period == dpAll)
    return true;
  if (!Date.isValid() || !Today.isValid())
    return false;
  const QDate Week = WeekStart(Today, FirstDay);
  switch (Period) {
  case dpAll: return true;
  case dpToday: return Date == Today;
  case dpYesterday: return Date == Today.addDays(-1);
  case dpThisWeek: return Date >= Week && Date < Week.addDays(7);
  case dpLastWeek: return Date >= Week.addDays(-7) && Date < Week;
  case dpThisMonth: return SameMonth(Date, Today);
  case dpLastMonth: return SameMonth(Date, Today.addMonths(-1));
  case dpThisYear: return Date.year() == Today.year();
  case dpLastYear: return Date.year() == Today.year() - 1;
  }
  return false;
}

widgets::TSortOrder FlipSortOrder(widgets::TSortOrder Order) {
  return Order == widgets::soAscending ? widgets::soDescending : widgets::soAscending;
}

widgets::TGridDataController::TCompareHook TaskLogCompareHook(int EntryColumn) {
  return [EntryColumn](const widgets::TCompareArgs &A) -> std::optional<int> {
    if (A.Column != EntryColumn || A.Pick)
      return std::nullopt;
    const int Entries = widgets::CompareValues(A.Value1(), A.Value2());
    if (Entries != 0)
      return Entries;
    const protocol::TMemData *D = A.Controller.Model()->DataSet();
    const protocol::TField *Id = D ? D->FindField("ID") : nullptr;
    if (!Id)
      return 0;
    return widgets::CompareValues(Id->ValueAt(A.Row1), Id->ValueAt(A.Row2));
  };
}

QString TaskLogGroupCaption(const QString &Author, double DateModified, const QLocale &Locale) {
  const QString When =
      Locale.toString(protocol::DateTimeToQDate(DateModified), QLocale::ShortFormat) +
      QLatin1Char(' ') +
      Locale.toString(protocol::DateTimeToQTime(DateModified), QLocale::ShortFormat);
  return TOVTaskHistoryFilterHelper::tr("'%1' at %2").arg(Author, When);
}

TOVTaskHistoryFilterHelper::TOVTaskHistoryFilterHelper(QObject *Parent) : QObject(Parent) {
  RebuildFields();
}

TOVTaskHistoryFilterHelper::~TOVTaskHistoryFilterHelper() {
  for (const auto &C : FViewConnections)
    disconnect(C);
  if (FGrid)
    FGrid->SetRecordFilter(nullptr);
}

const protocol::TMemData *TOVTaskHistoryFilterHelper::DataSet() const {
  return FGrid ? FGrid->Model()->DataSet() : nullptr;
}

void TOVTaskHistoryFilterHelper::SetGridView(widgets::TGridView *View) {
  for (const auto &C : FViewConnections)
    disconnect(C);
  FViewConnections.clear();
  if (FGrid && (!View || FGrid != View->Controller()))
    FGrid->SetRecordFilter(nullptr);
  FView = View;
  FGrid = View ? View->Controller() : nullptr;
  if (View) {
    widgets::TDataSetTableModel *M = View->Model();
    const auto Changed = [this] { DataChanged(); };
    FViewConnections = {
        connect(M, &QAbstractItemModel::modelReset, this, Changed),
        connect(M, &QAbstractItemModel::rowsInserted, this, Changed),
        connect(M, &QAbstractItemModel::rowsRemoved, this, Changed),
        connect(M, &QAbstractItemModel::dataChanged, this, Changed),
    };
  }
  RebuildAuthors();
}

void TOVTaskHistoryFilterHelper::SetFieldsMenu(QMenu *Menu) {
  disconnect(FFieldsConnection);
  FFieldsMenu = Menu;
  if (Menu)
    FFieldsConnection = connect(Menu, &QMenu::aboutToShow, this, [this] { FillFieldsMenu(); });
}

void TOVTaskHistoryFilterHelper::SetAuthorsMenu(QMenu *Menu) {
  disconnect(FAuthorsConnection);
  FAuthorsMenu = Menu;
  if (Menu)
    FAuthorsConnection = connect(Menu, &QMenu::aboutToShow, this, [this] { FillAuthorsMenu(); });
  UpdateAuthorsMenuEnabled();
}

void TOVTaskHistoryFilterHelper::SetIntervalCombo(QComboBox *Combo) {
  disconnect(FComboConnection);
  FCombo = Combo;
  if (!Combo)
    return;
  {
    const QSignalBlocker Block(Combo);
    Combo->clear();
    const char *const Texts[] = {"All",       "Today",     "This Week",  "This Month", "This Year",
                                 "Yesterday", "Last Week", "Last Month", "Last Year"};
    for (int I = 0; I < int(std::size(Texts)); ++I)
      Combo->addItem(tr(Texts[I]), I);
    Combo->setCurrentIndex(FPeriod);
  }
  if (Combo->accessibleName().isEmpty())
    Combo->setAccessibleName(tr("Interval"));
  FComboConnection = connect(Combo, &QComboBox::currentIndexChanged, this,
                             [this](int Index) { SetPeriod(TTaskLogPeriod(std::max(Index, 0))); });
  ApplyFilter();
}

void TOVTaskHistoryFilterHelper::RebuildFields() {
  FFields.clear();
  FCheckedFields.clear();
  for (const char *Key : TaskLogFieldKeys)
    FFields.emplace_back(Key, QString::fromStdString(TaskLogFieldCaption(Key)));
  if (FCFManager)
    for (int I = 0; I < FCFManager->GetFieldCount(); ++I) {
      const TCFField *F = FCFManager->GetField(I);
      FFields.emplace_back("CF" + F->ID(), QString::fromStdString(F->Title()));
    }
  for (const auto &[Key, Caption] : FFields)
    FCheckedFields.insert(Key);
}

void TOVTaskHistoryFilterHelper::RebuildAuthors() {
  FAuthors.clear();
  FCheckedAuthors.clear();
  const protocol::TMemData *D = DataSet();
  const protocol::TField *Id = D ? D->FindField(AuthorField) : nullptr;
  const protocol::TField *Name = D ? D->FindField(AuthorNameField) : nullptr;
  if (Id && D->Active())
    for (int R = 0; R < D->RecordCount(); ++R) {
      const std::optional<int64_t> Author = AsId(Id->ValueAt(R));
      if (!Author || !FCheckedAuthors.insert(*Author).second)
        continue;
      FAuthors.push_back(
          {*Author, Name ? QString::fromStdString(AsText(Name->ValueAt(R))) : QString()});
    }
  std::stable_sort(FAuthors.begin(), FAuthors.end(), [](const TAuthor &A, const TAuthor &B) {
    return A.Name.localeAwareCompare(B.Name) < 0;
  });
  UpdateAuthorsMenuEnabled();
}

void TOVTaskHistoryFilterHelper::UpdateAuthorsMenuEnabled() {
  if (!FAuthorsMenu)
    return;
  FAuthorsMenu->setEnabled(FAuthors.size() >= 2);
  FAuthorsMenu->menuAction()->setEnabled(FAuthors.size() >= 2);
}

bool TOVTaskHistoryFilterHelper::CanClear() const {
  return !AllFieldsChecked() || !AllAuthorsChecked() || FPeriod != dpAll;
}

bool TOVTaskHistoryFilterHelper::Passes(int Record) const {
  const protocol::TMemData *D = DataSet();
  if (!D)
    return true;
  if (FPeriod != dpAll) {
    const protocol::TField *F = D->FindField(DateField);
    const TFieldValue V = F ? F->ValueAt(Record) : TFieldValue();
    const double *When = std::get_if<double>(&V);
    const QDate Now = Today ? Today() : QDate::currentDate();
    if (!When ||
        !DateInPeriod(FPeriod, protocol::DateTimeToQDate(*When), Now, QLocale().firstDayOfWeek()))
      return false;
  }
  if (!AllFieldsChecked()) {
    const protocol::TField *F = D->FindField(FieldNameField);
    if (!F || !IsFieldChecked(AsText(F->ValueAt(Record))))
      return false;
  }
  if (!AllAuthorsChecked()) {
    const protocol::TField *F = D->FindField(AuthorField);
    const std::optional<int64_t> Author = F ? AsId(F->ValueAt(Record)) : std::nullopt;
    if (!Author || !IsAuthorChecked(*Author))
      return false;
  }
  return true;
}

void TOVTaskHistoryFilterHelper::ApplyFilter() {
  if (!FGrid)
    return;
  FApplying = true;
  if (CanClear())
    FGrid->SetRecordFilter([this](int Record) { return Passes(Record); });
  else
    FGrid->SetRecordFilter(nullptr);
  FApplying = false;
}

void TOVTaskHistoryFilterHelper::ClearFilter() {
  if (!CanClear())
    return;
  for (const auto &[Key, Caption] : FFields)
    FCheckedFields.insert(Key);
  RebuildAuthors();
  FPeriod = dpAll;
  if (FCombo) {
    const QSignalBlocker Block(FCombo);
    FCombo->setCurrentIndex(0);
  }
  ApplyFilter();
}

void TOVTaskHistoryFilterHelper::ToggleField(const std::string &Key) {
  if (!FCheckedFields.erase(Key))
    FCheckedFields.insert(Key);
  ApplyFilter();
}

void TOVTaskHistoryFilterHelper::ToggleAuthor(int64_t Id) {
  if (IsAuthorChecked(Id)) {
    if (FCheckedAuthors.size() <= 1)
      return;
    FCheckedAuthors.erase(Id);
  } else if (std::any_of(FAuthors.begin(), FAuthors.end(),
                         [Id](const TAuthor &A) { return A.Id == Id; })) {
    FCheckedAuthors.insert(Id);
  }
  ApplyFilter();
}

void TOVTaskHistoryFilterHelper::SetPeriod(TTaskLogPeriod Period) {
  FPeriod = Period;
  ApplyFilter();
}

void TOVTaskHistoryFilterHelper::DataChanged() {
  if (FApplying)
    return;
  RebuildAuthors();
  // Without this the rows hidden by the previous author choice would stay
  // hidden while the menu shows every author checked.
  ApplyFilter();
}

void TOVTaskHistoryFilterHelper::FillFieldsMenu() {
  if (!FFieldsMenu)
    return;
  FFieldsMenu->clear();
  for (const auto &[Key, Caption] : FFields) {
    QAction *A = FFieldsMenu->addAction(Caption);
    A->setCheckable(true);
    A->setChecked(IsFieldChecked(Key));
    const std::string K = Key;
    connect(A, &QAction::triggered, this, [this, K] { ToggleField(K); });
  }
}

void TOVTaskHistoryFilterHelper::FillAuthorsMenu() {
  if (!FAuthorsMenu)
    return;
  FAuthorsMenu->clear();
  const bool Several = FCheckedAuthors.size() > 1;
  for (const TAuthor &Author : FAuthors) {
    QAction *A = FAuthorsMenu->addAction(Author.Name);
    A->setCheckable(true);
    A->setChecked(IsAuthorChecked(Author.Id));
    A->setEnabled(!A->isChecked() || Several);
    const int64_t Id = Author.Id;
    connect(A, &QAction::triggered, this, [this, Id] { ToggleAuthor(Id); });
  }
}

} // namespace zel::client
