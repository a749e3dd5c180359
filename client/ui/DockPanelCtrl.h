// TDockPanelCtrl: builds the main window's "&Panels" menu from the
// window's dock widgets each time the menu is about to show. A dock
// widget's "tag" property orders the items by its absolute value; a tag
// of 0 or below disables its item, below 0 hides it; a multiple of 10
// begins a group. Main thread only.
#pragma once

#include <QMainWindow>
#include <QMenu>
#include <QPointer>

namespace zel::client {

class TDockPanelCtrl : public QObject {
  Q_OBJECT

public:
  TDockPanelCtrl(QMainWindow *Window, QObject *Parent = nullptr);
  // Hooks Menu's aboutToShow (the menu may be destroyed first).
  void SetMenu(QMenu *Menu);
  QMenu *Menu() const { return FMenu; }
  // Rebuilds the menu now.
  void Rebuild();

private:
  void Clicked(QDockWidget *Panel, bool Down);
  QPointer<QMainWindow> FWindow;
  QPointer<QMenu> FMenu;
};

} // namespace zel::client
