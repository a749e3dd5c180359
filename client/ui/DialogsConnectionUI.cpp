#include "client/ui/DialogsConnectionUI.h"

#include "client/ui/DatabaseWizard.h"
#include "client/ui/FindServers.h"
#include "client/ui/LostConnection.h"

namespace zel::client {

bool TDialogsConnectionUI::ShowDatabaseWizard(protocol::TFBBridgeClient &Client, bool &Remember) {
  // No trusted hosts: every probe of the search opens with "run".
  return client::ShowDatabaseWizard(
      Client, Remember, MakeSearchOptions(FProps.SearchHosts(), FProps.SearchSubnets()));
}

void TDialogsConnectionUI::CreateLostConnectionDialog() {
  if (FClient)
    client::CreateLostConnectionDialog(*FClient);
}

void TDialogsConnectionUI::ShowProgress(const std::string &Text, int64_t Maximum) {
  client::ShowProgress(QString::fromStdString(Text), 0, Maximum);
}

void TDialogsConnectionUI::SetProgress(int64_t Position) { client::SetProgress(Position); }

void TDialogsConnectionUI::HideProgress() { client::HideProgress(); }

} // namespace zel::client
