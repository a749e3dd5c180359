// The client's own header, footer and group-row menus for every kit grid:
// menus of the client's look, filled once with the kit grid's operations
// for the zone (their texts, states and actions are the kit's), and only
// refreshed on later popups. InstallGridExMenus puts them in place of the
// kit's built-in menus. Main thread only; owned by their grid.
#pragma once

#include "widgets/GridMenus.h"

#include <QMenu>
#include <QPointer>

#include <vector>

namespace zel::client {

class TGridExPopupMenu : public QMenu {
  Q_OBJECT
public:
  explicit TGridExPopupMenu(widgets::TGridView *View);
  // Builds the items once, refreshes them for Hit and shows the menu.
  void DoPopup(const widgets::TGridHitInfo &Hit, const QPoint &GlobalPos);
  // The same without showing it.
  void Prepare(const widgets::TGridHitInfo &Hit);
  // The item mirroring the kit operation of that name; nullptr before
  // the first Prepare.
  QAction *Item(const QString &Name) const;

protected:
  // The kit's operations of this menu's zone.
  virtual widgets::TGridPopupMenu *GetOperations() = 0;
  widgets::TGridView *View() const { return FView; }

private:
  void CreateItems();
  void UpdateItems();
  QPointer<widgets::TGridView> FView;
  std::vector<std::pair<QAction *, QPointer<QAction>>> FLinks; // ours, the kit's
};

class TcxGridExHeaderMenu : public TGridExPopupMenu {
  Q_OBJECT
public:
  using TGridExPopupMenu::TGridExPopupMenu;

protected:
  widgets::TGridPopupMenu *GetOperations() override { return View()->HeaderMenu(); }
};

class TcxGridExFooterMenu : public TGridExPopupMenu {
  Q_OBJECT
public:
  using TGridExPopupMenu::TGridExPopupMenu;

protected:
  widgets::TGridPopupMenu *GetOperations() override { return View()->FooterMenu(); }
};

class TcxGridExGroupRowMenu : public TGridExPopupMenu {
  Q_OBJECT
public:
  using TGridExPopupMenu::TGridExPopupMenu;

protected:
  widgets::TGridPopupMenu *GetOperations() override { return View()->GroupRowMenu(); }
};

// The three menus of a grid.
struct TGridExMenus {
  TcxGridExHeaderMenu *Header = nullptr;
  TcxGridExFooterMenu *Footer = nullptr;
  TcxGridExGroupRowMenu *GroupRow = nullptr;
};

// Right clicks on View's column headers, footer and group footer cells and
// group rows open these menus instead of the kit's; other right clicks
// still reach ContextMenuRequested's other listeners.
TGridExMenus InstallGridExMenus(widgets::TGridView &View);

} // namespace zel::client
