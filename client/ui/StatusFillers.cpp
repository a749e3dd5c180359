#include "client/ui/StatusFillers.h"

#include "client/ui/DmService.h"

namespace zel::client {

std::vector<QIcon> StatusIcons(const TOVStatusManager &Manager) {
  std::vector<QIcon> Out;
  for (const std::string &Bytes : Manager.Images())
    Out.emplace_back(QPixmap::fromImage(StatusPicture(Bytes)));
  return Out;
}

void FillStatusCombo(const TOVStatusManager &Manager, TOVImageComboBox &Combo, bool ActiveOnly,
                     int32_t CurrentStatusId, int32_t GroupId) {
  Combo.ClearItems();
  Combo.SetImages(Manager.Images().empty() ? std::vector<QIcon>{} : StatusIcons(Manager));
  for (int I = 0; I < Manager.StatusCount(); ++I) {
    const TOVStatusData *S = Manager.GetStatus(I);
    if (ActiveOnly && !S->Active() && S->Id() != CurrentStatusId)
      continue;
    if (!S->Group() || (GroupId != -1 && S->Group()->Id() != GroupId))
      continue;
    Combo.AddItem({QString::fromStdString(S->Name()), Manager.GetImageIndex(S->Id()), S->Id()});
  }
}

void FillGroupCombo(const TOVStatusManager &Manager, TOVImageComboBox &Combo, bool ActiveOnly,
                    int32_t CurrentGroupId) {
  Combo.ClearItems();
  std::vector<TOVStatusGroup *> Groups;
  Manager.GetGroups(Groups, false);
  for (const TOVStatusGroup *G : Groups)
    if ((G->ActiveStatusCount() > 0 && (G->Active() || !ActiveOnly)) || G->Id() == CurrentGroupId)
      Combo.AddItem({QString::fromStdString(G->Name()), -1, G->Id()});
}

void FillGroupMenu(const TOVStatusManager &Manager, QMenu &Menu, bool ActiveOnly) {
  Menu.clear();
  std::vector<TOVStatusGroup *> Groups;
  Manager.GetGroups(Groups, false);
  for (const TOVStatusGroup *G : Groups)
    if (G->ActiveStatusCount() > 0 && (G->Active() || !ActiveOnly)) {
      QAction *A = Menu.addAction(QString::fromStdString(G->Name()));
      A->setData(G->Id());
    }
}

} // namespace zel::client
