// Two helpers of the data grid: the column chooser menu (rebuilt each time
// the menu is about to show) and the height helper that keeps a grid in a
// scroll box tall enough for all its rows, so the box scrolls, not the
// grid. Main thread only.
#pragma once

#include "widgets/GridView.h"
#include "widgets/TreeList.h"

#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

#include <functional>

namespace zel::client {

// Lists the grid's columns (those a user may customise) as check items:
// checked = visible; toggling shows or hides the column.
class TGridColumnMenuCtrl : public QObject {
  Q_OBJECT

public:
  explicit TGridColumnMenuCtrl(QObject *Parent = nullptr);
  // Both hook their menu's aboutToShow; either may be null.
  void SetMenu(QMenu *Menu);
  void SetPopupMenu(QMenu *Menu);
  void SetGridView(widgets::TGridView *View) { FView = View; }
  widgets::TGridView *GridView() const { return FView; }
  // Rebuilds Menu's items now.
  void Rebuild(QMenu *Menu);
  // Shows or hides column Index (nothing outside the columns).
  void ToggleColumn(int Index, bool Visible);

private:
  QPointer<QMenu> FMenu, FPopupMenu;
  QPointer<widgets::TGridView> FView;
};

// The same for a tree list, on one menu; OnClick follows every toggle.
class TDBTreeListColumnMenuCtrl : public QObject {
  Q_OBJECT

public:
  explicit TDBTreeListColumnMenuCtrl(QObject *Parent = nullptr);
  void SetMenu(QMenu *Menu);
  void SetDBTreeList(widgets::TTreeList *Tree) { FTree = Tree; }
  widgets::TTreeList *DBTreeList() const { return FTree; }
  void Rebuild();
  void ToggleColumn(int Index, bool Visible);
  std::function<void(TDBTreeListColumnMenuCtrl &Sender)> OnClick;

private:
  QPointer<QMenu> FMenu;
  QPointer<widgets::TTreeList> FTree;
};

class TGridInSrollViewHelper : public QObject {
  Q_OBJECT

public:
  explicit TGridInSrollViewHelper(QObject *Parent = nullptr);
  // Hooks the resize of the scroll box that holds View.
  void SetGridView(widgets::TGridView *View);
  widgets::TGridView *GridView() const { return FView; }
  QScrollArea *ScrollBox() const { return FBox; }
  // Sets the grid's height to show its rows (after a reload too).
  void AdjustGridHeight();

protected:
  bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
  int VisibleRows(int &HeightSum) const;
  QPointer<widgets::TGridView> FView;
  QPointer<QScrollArea> FBox;
  QTimer FTimer;
  bool FAdjusting = false;
};

} // namespace zel::client
