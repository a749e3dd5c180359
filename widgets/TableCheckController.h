// TTableCheckController: binds a check table to a grid view through its
// own TTableCheckDataSource; Space toggles the focused row, a click in the
// check column toggles that row, and two actions check or uncheck every
// row. Inside a drop-down editor, Enter and a double click pick the row.
#pragma once

#include "widgets/TableCheckDataSource.h"

#include <QObject>
#include <QPointer>

class QAction;

namespace zel::widgets {

class TGridView;

// The drop-down editor whose drop-down holds the grid, as the controller
// sees it.
class TCheckTablePopup {
public:
  virtual ~TCheckTablePopup() = default;
  virtual bool DroppedDown() const = 0;
  virtual void CloseUp() = 0;
};

// Owned by the dialog that shows the table. The table, the view, the popup
// and the actions must outlive the controller or be unset first (a view or
// action destroyed first is forgotten). Main thread only.
class TTableCheckController : public QObject {
  Q_OBJECT
public:
  explicit TTableCheckController(QObject *Parent = nullptr);
  ~TTableCheckController() override;

  // The grid's model: a view bound through SetTableView must be built over
  // a TGridDataController on it. Callers add the columns here.
  TTableCheckDataSource *DataSource() const { return FDataSource; }

  // The table shown; also handed to the data source (the grid re-reads it).
  void SetData(protocol::TTableCheckData *Data);
  protocol::TTableCheckData *Data() const { return FDataSource->Data(); }

  // Binds View: the column at place i of its order shows cell i, the one
  // showing cell 0 with the check editor; takes its keys, double clicks and
  // clicks in the check column. nullptr unbinds. False (nothing bound) for
  // a view over another model.
  bool SetTableView(TGridView *View);
  TGridView *TableView() const { return FView; }

  void SetPopupEdit(TCheckTablePopup *Popup) { FPopup = Popup; }
  TCheckTablePopup *PopupEdit() const { return FPopup; }

  // The actions that check and uncheck every row; the one held before is
  // let go. Both are enabled exactly when a table and a view are set and
  // the table has a row.
  void SetActionCheckAll(QAction *Action);
  void SetActionUnCheckAll(QAction *Action);
  QAction *ActionCheckAll() const { return FCheckAll; }
  QAction *ActionUnCheckAll() const { return FUnCheckAll; }

  // Sets every row's check (when a table and a view are set and there is a
  // row), then raises OnDataChanged once.
  void CheckAll() { SetAllChecked(true); }
  void UnCheckAll() { SetAllChecked(false); }

signals:
  // The user changed checks or cells through the grid or the actions.
  void OnDataChanged();
  // The user picked a row in the drop-down (Enter or a double click).
  void OnSelectRow();

protected:
  bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
  void SetAllChecked(bool Checked);
  void UpdateActions();
  void ViewKeyDown(int Key, Qt::KeyboardModifiers Modifiers, bool *Handled);
  void ViewDoubleClicked();
  bool PopupOpen() const { return FPopup && FPopup->DroppedDown(); }
  void SetAction(QPointer<QAction> &Slot, QMetaObject::Connection &Connection, QAction *Action,
                 bool Checked);

  TTableCheckDataSource *FDataSource;
  QPointer<TGridView> FView;
  std::vector<QMetaObject::Connection> FViewConnections;
  TCheckTablePopup *FPopup = nullptr;
  QPointer<QAction> FCheckAll, FUnCheckAll;
  QMetaObject::Connection FCheckAllConnection, FUnCheckAllConnection;
};

} // namespace zel::widgets
