// A task grid's header filter drop-downs as edits of a filter manager: a
// registered column lists "(All)" and the values its owner supplies, and a
// pick writes that one value into the column's condition and applies the
// filter at once. Main thread only.
#pragma once

#include "client/filters/FilterBaseCtrl.h"
#include "widgets/GridDataController.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zel::client {

class TOVFilterCondition;
class TOVFilterGridPopupListCtrl;

// One registered column: the grid's data controller and a column index.
class TOVFilterGridPopupListItem {
public:
  std::string ConditionName;
  std::string ConditionClassName;
  TOVFilterGridPopupListCtrl *Owner = nullptr;
  QPointer<widgets::TGridDataController> Grid;
  int Column = -1;
  // The column's data field (empty when the grid is gone).
  QString FieldName() const;
};

class TOVFilterGridPopupListCtrl : public QObject, public TOVFilterBaseCtrl {
public:
  explicit TOVFilterGridPopupListCtrl(QObject *Owner = nullptr) : QObject(Owner) {}
  ~TOVFilterGridPopupListCtrl() override;

  // Registers Column of Grid (switching its filter button on).
  TOVFilterGridPopupListItem *AddColumn(const std::string &ConditionName,
                                        const std::string &ConditionClassName,
                                        widgets::TGridDataController *Grid, int Column);
  int GetItemCount() const { return static_cast<int>(FItems.size()); }
  TOVFilterGridPopupListItem *GetItem(int Index) const;
  void RemoveItem(int Index);

  // The owner adds a column's values (value and text each).
  std::function<void(const std::string &ConditionName, std::vector<widgets::TFilterValue> &Values)>
      OnGetValues;
  // The owner may write the value itself and set Handled.
  std::function<void(TOVFilterCondition &Condition, const std::string &Value, bool &Handled,
                     const TOVFilterGridPopupListItem &Item, const QString &Text)>
      OnUserFiltering;

  void GetFilterValues(const TOVFilterGridPopupListItem &Item,
                       std::vector<widgets::TFilterValue> &Values);
  void UserFiltering(const TOVFilterGridPopupListItem &Item, const widgets::TFilterValue &Value);
  void ApplyValue(TOVFilterCondition &Condition, const std::string &Value,
                  const TOVFilterGridPopupListItem &Item, const QString &Text);

private:
  void Hook(widgets::TGridDataController *Grid);
  TOVFilterGridPopupListItem *Find(const widgets::TGridDataController *Grid, int Column) const;
  void GridFreed(QObject *Grid);
  std::vector<std::unique_ptr<TOVFilterGridPopupListItem>> FItems;
};

} // namespace zel::client
