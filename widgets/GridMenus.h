// The grid's built-in context menus (header, footer and group row) and its
// column chooser. Each menu builds its items on the first popup and only
// refreshes their captions and states on later ones.
#pragma once

#include "widgets/GridView.h"

#include <QListWidget>
#include <QMenu>

#include <functional>

namespace zel::widgets {

// Main thread only; owned by its view.
class TGridPopupMenu : public QMenu {
  Q_OBJECT
public:
  explicit TGridPopupMenu(TGridView *View);
  // Builds the items once, refreshes them for the hit and shows the menu.
  void Popup(const TGridHitInfo &Hit, const QPoint &GlobalPos);
  // The same without showing it.
  void Prepare(const TGridHitInfo &Hit);
  const TGridHitInfo &Hit() const { return FHit; }
  // The item of that object name (the operation's name), nullptr before
  // the first Prepare.
  QAction *Item(const QString &Name) const;

protected:
  virtual void CreateItems() = 0;
  virtual void UpdateItems() = 0;
  QAction *AddItem(const QString &Name, const QString &Text, std::function<void()> Run,
                   bool Checkable = false);
  TGridView *FView;
  TGridHitInfo FHit;

private:
  bool FBuilt = false;
};

// Column header: sorting, grouping, the group-by box, column chooser,
// best fit, footer and group footers.
class TGridHeaderMenu : public TGridPopupMenu {
  Q_OBJECT
public:
  using TGridPopupMenu::TGridPopupMenu;

protected:
  void CreateItems() override;
  void UpdateItems() override;
};

// Footer and group footer cells: the summary kind of the cell's column;
// the items show the value each kind would give.
class TGridFooterMenu : public TGridPopupMenu {
  Q_OBJECT
public:
  using TGridPopupMenu::TGridPopupMenu;

protected:
  void CreateItems() override;
  void UpdateItems() override;

private:
  void SetKind(TSummaryKind Kind);
};

// Group rows: expanding, collapsing and ungrouping.
class TGridGroupRowMenu : public TGridPopupMenu {
  Q_OBJECT
public:
  using TGridPopupMenu::TGridPopupMenu;

protected:
  void CreateItems() override;
  void UpdateItems() override;
};

// A small tool window listing the view's columns (less those hidden from
// customisation) with a check box each for their visibility.
class TGridColumnChooser : public QListWidget {
  Q_OBJECT
public:
  explicit TGridColumnChooser(TGridView *View);
  // Lists the current columns again.
  void Refresh();
  // Model column of each listed row.
  const std::vector<int> &ListedColumns() const { return FColumns; }

private:
  TGridView *FView;
  std::vector<int> FColumns;
  bool FFilling = false;
};

} // namespace zel::widgets
