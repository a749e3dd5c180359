#include "client/views/GridExMenus.h"

namespace zel::client {

using widgets::TGridHitInfo;
using widgets::TGridHitKind;

TGridExPopupMenu::TGridExPopupMenu(widgets::TGridView *View) : QMenu(View), FView(View) {}

void TGridExPopupMenu::CreateItems() {
  if (!FLinks.empty() || !FView)
    return;
  widgets::TGridPopupMenu *Ops = GetOperations();
  if (!Ops)
    return;
  setAccessibleName(Ops->accessibleName());
  for (QAction *Op : Ops->actions()) {
    if (Op->isSeparator()) {
      addSeparator();
      continue;
    }
    QAction *A = addAction(Op->text());
    A->setObjectName(Op->objectName());
    A->setCheckable(Op->isCheckable());
    QPointer<QAction> Kit(Op);
    connect(A, &QAction::triggered, this, [Kit] {
      if (Kit)
        Kit->trigger();
    });
    FLinks.emplace_back(A, Kit);
  }
}

void TGridExPopupMenu::UpdateItems() {
  for (auto &[Ours, Kit] : FLinks) {
    if (!Kit)
      continue;
    Ours->setEnabled(Kit->isEnabled());
    Ours->setVisible(Kit->isVisible());
    Ours->setText(Kit->text());
    Ours->setIcon(Kit->icon());
    Ours->setChecked(Kit->isCheckable() && Kit->isChecked());
  }
}

void TGridExPopupMenu::Prepare(const TGridHitInfo &Hit) {
  if (!FView)
    return;
  // The kit's operations take the hit (the group row under the mouse).
  if (widgets::TGridPopupMenu *Ops = GetOperations())
    Ops->Prepare(Hit);
  CreateItems();
  UpdateItems();
}

void TGridExPopupMenu::DoPopup(const TGridHitInfo &Hit, const QPoint &GlobalPos) {
  Prepare(Hit);
  popup(GlobalPos);
}

QAction *TGridExPopupMenu::Item(const QString &Name) const {
  for (const auto &Link : FLinks)
    if (Link.first->objectName() == Name)
      return Link.first;
  return nullptr;
}

TGridExMenus InstallGridExMenus(widgets::TGridView &View) {
  TGridExMenus M;
  M.Header = new TcxGridExHeaderMenu(&View);
  M.Footer = new TcxGridExFooterMenu(&View);
  M.GroupRow = new TcxGridExGroupRowMenu(&View);
  View.SetBuiltInMenus(false);
  QObject::connect(&View, &widgets::TGridView::ContextMenuRequested, M.Header,
                   [M](const TGridHitInfo &Hit, const QPoint &Global) {
                     switch (Hit.Kind) {
                     case TGridHitKind::htHeader:
                     case TGridHitKind::htFilterButton: M.Header->DoPopup(Hit, Global); break;
                     case TGridHitKind::htFooterCell:
                     case TGridHitKind::htGroupFooterCell: M.Footer->DoPopup(Hit, Global); break;
                     case TGridHitKind::htGroupRow:
                     case TGridHitKind::htExpandButton: M.GroupRow->DoPopup(Hit, Global); break;
                     default: break;
                     }
                   });
  return M;
}

} // namespace zel::client
