// The filter of a task's change log in a grid: by changed field, by author
// and by period, applied as the grid's record filter without asking the
// server again; and the two rules the change-log grids share (the group
// caption of an entry and the flip of its sort order). Main thread only.
#pragma once

#include "widgets/GridView.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class QComboBox;
class QMenu;

namespace zel::client {

class TCFManager;

// The periods of the "Interval" combo, in its order; dpAll is no period.
enum TTaskLogPeriod : int {
  dpAll = 0,
  dpToday,
  dpThisWeek,
  dpThisMonth,
  dpThisYear,
  dpYesterday,
  dpLastWeek,
  dpLastMonth,
  dpLastYear,
};
// Whether Date lies in Period as seen on Today, weeks beginning on
// FirstDay. Every date lies in dpAll.
bool DateInPeriod(TTaskLogPeriod Period, const QDate &Date, const QDate &Today,
                  Qt::DayOfWeek FirstDay);

// The sort order the history's sort commands give: ascending becomes
// descending, anything else ascending.
widgets::TSortOrder FlipSortOrder(widgets::TSortOrder Order);

// The comparison of a change-log grid: two rows of the same entry (column
// EntryColumn) compare by their dataset field "ID", so that the lines of an
// entry follow the entry's direction in the order they were written. Other
// columns, and header filter picks, compare as usual.
widgets::TGridDataController::TCompareHook TaskLogCompareHook(int EntryColumn);

// The group caption of a change-log entry: "'<author>' at <date> <time>"
// with the locale's short date and time formats.
QString TaskLogGroupCaption(const QString &Author, double DateModified,
                            const QLocale &Locale = QLocale());

// Works on any grid over the change-log columns FIELD_NAME, ID_RESOURCE,
// DISP_RESOURCE and DATE_MODIFIED of its dataset. The view, menus and combo
// are not owned; one destroyed first is forgotten. The helper's record
// filter is taken off the grid when the helper goes or the view changes.
class TOVTaskHistoryFilterHelper : public QObject {
  Q_OBJECT
public:
  struct TAuthor {
    int64_t Id;
    QString Name;
  };

  explicit TOVTaskHistoryFilterHelper(QObject *Parent = nullptr);
  ~TOVTaskHistoryFilterHelper() override;

  // The custom fields of the catalogue (none without); RebuildFields reads
  // them. Not owned.
  void SetCustomFields(const TCFManager *Manager) { FCFManager = Manager; }
  // The day periods are measured from; today's date unless set.
  std::function<QDate()> Today;

  // Follows the view's data: every change rebuilds the authors (all
  // checked) and applies the filter again; rebuilds the authors now.
  void SetGridView(widgets::TGridView *View);
  widgets::TGridView *GridView() const { return FView; }
  // The sub-menus are rebuilt each time they open; the one held before is
  // let go.
  void SetFieldsMenu(QMenu *Menu);
  void SetAuthorsMenu(QMenu *Menu);
  // Fills the combo with the periods, follows its choice and applies it.
  void SetIntervalCombo(QComboBox *Combo);

  // The 17 change-log keys in their order, then each custom field as "CF"
  // + its id; all checked.
  void RebuildFields();
  // The authors of the rows loaded, distinct, by name; all checked. The
  // authors menu is enabled only with two or more.
  void RebuildAuthors();
  // Sets the grid's record filter from the choices; none when every field
  // and author is checked and no period chosen.
  void ApplyFilter();
  // Every field and author checked, no period (the combo shows "All"),
  // then ApplyFilter; nothing when that is the state already.
  void ClearFilter();
  // Some field or author unchecked, or a period chosen.
  bool CanClear() const;

  // --- the choices ---
  const std::vector<std::pair<std::string, QString>> &Fields() const { return FFields; }
  bool IsFieldChecked(const std::string &Key) const { return FCheckedFields.count(Key) > 0; }
  // What a click in the fields menu does: flips the key, applies.
  void ToggleField(const std::string &Key);
  const std::vector<TAuthor> &Authors() const { return FAuthors; }
  bool IsAuthorChecked(int64_t Id) const { return FCheckedAuthors.count(Id) > 0; }
  // What a click in the authors menu does: flips the author, applies; the
  // last checked author stays checked.
  void ToggleAuthor(int64_t Id);
  TTaskLogPeriod Period() const { return FPeriod; }
  // What a choice in the combo does: sets the period, applies.
  void SetPeriod(TTaskLogPeriod Period);

  // Whether a dataset row passes the choices.
  bool Passes(int Record) const;

private:
  void DataChanged();
  const protocol::TMemData *DataSet() const;
  void FillFieldsMenu();
  void FillAuthorsMenu();
  bool AllFieldsChecked() const { return FCheckedFields.size() == FFields.size(); }
  bool AllAuthorsChecked() const { return FCheckedAuthors.size() == FAuthors.size(); }
  void UpdateAuthorsMenuEnabled();

  const TCFManager *FCFManager = nullptr;
  QPointer<widgets::TGridView> FView;
  // The view's controller holds our record filter; it may outlive the view.
  QPointer<widgets::TGridDataController> FGrid;
  std::vector<QMetaObject::Connection> FViewConnections;
  QPointer<QMenu> FFieldsMenu, FAuthorsMenu;
  QMetaObject::Connection FFieldsConnection, FAuthorsConnection;
  QPointer<QComboBox> FCombo;
  QMetaObject::Connection FComboConnection;
  bool FApplying = false;

  std::vector<std::pair<std::string, QString>> FFields; // key, caption
  std::set<std::string> FCheckedFields;
  std::vector<TAuthor> FAuthors;
  std::set<int64_t> FCheckedAuthors;
  TTaskLogPeriod FPeriod = dpAll;
};

} // namespace zel::client
