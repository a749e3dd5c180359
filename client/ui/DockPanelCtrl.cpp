#include "client/ui/DockPanelCtrl.h"

#include <QDockWidget>

#include <cstdlib>
#include <map>

namespace zel::client {

TDockPanelCtrl::TDockPanelCtrl(QMainWindow *Window, QObject *Parent)
    : QObject(Parent), FWindow(Window) {}

void TDockPanelCtrl::SetMenu(QMenu *Menu) {
  if (FMenu)
    disconnect(FMenu, nullptr, this, nullptr);
  FMenu = Menu;
  if (FMenu)
    connect(FMenu, &QMenu::aboutToShow, this, &TDockPanelCtrl::Rebuild);
}

void TDockPanelCtrl::Rebuild() {
  if (!FMenu)
    return;
  FMenu->clear();
  if (!FWindow)
    return;
  std::multimap<int, QDockWidget *> Panels;
  for (QDockWidget *Panel : FWindow->findChildren<QDockWidget *>())
    Panels.emplace(std::abs(Panel->property("tag").toInt()), Panel);
  for (const auto &[Key, Panel] : Panels) {
    const int Tag = Panel->property("tag").toInt();
    if (Key % 10 == 0 && !FMenu->isEmpty())
      FMenu->addSeparator();
    QAction *A = FMenu->addAction(Panel->windowIcon(), Panel->windowTitle());
    A->setCheckable(true);
    A->setChecked(Panel->isVisibleTo(FWindow));
    A->setEnabled(Tag > 0);
    A->setVisible(Tag >= 0);
    A->setData(QVariant::fromValue(static_cast<QObject *>(Panel)));
    // Separators stand between groups only; a leading group mark is kept
    // on the action for the menu's users.
    A->setProperty("beginsGroup", Key % 10 == 0);
    QPointer<QDockWidget> Guard(Panel);
    connect(A, &QAction::triggered, this, [this, Guard](bool Down) {
      if (Guard)
        Clicked(Guard, Down);
    });
  }
}

void TDockPanelCtrl::Clicked(QDockWidget *Panel, bool Down) {
  if (!Down) {
    Panel->hide();
    return;
  }
  if (!FWindow || FWindow->dockWidgetArea(Panel) == Qt::NoDockWidgetArea) {
    Panel->setFloating(true);
    Panel->move(100, 100);
  }
  Panel->show();
  Panel->raise();
  Panel->activateWindow();
}

} // namespace zel::client
