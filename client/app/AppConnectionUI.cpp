#include "client/app/AppConnectionUI.h"

#include "client/ui/DmService.h"

namespace zel::client {

bool TAppConnectionUI::AskSaveFileName(const std::string &Title, const std::string &FileName,
                                       const std::string &DefaultExt, const std::string &Filter,
                                       std::string &Path) {
  Tdm_service *S = dm_service();
  if (!S)
    return false;
  const QString Chosen =
      S->ExecuteSaveDialog(FWindow, QString::fromStdString(Title), QString::fromStdString(FileName),
                           QString::fromStdString(DefaultExt), QString::fromStdString(Filter));
  if (Chosen.isEmpty())
    return false;
  Path = Chosen.toStdString();
  return true;
}

} // namespace zel::client
