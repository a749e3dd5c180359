// The connection module's windows on the desktop: the wait pop-up, the
// database wizard, the lost-connection dialog and the progress window.
// The program derives its full port from this (the save dialog and the
// main window are its own). Main thread only.
#pragma once

#include "client/core/AppPropertiesMng.h"
#include "client/ui/FrmWait.h"

namespace zel::client {

class TDialogsConnectionUI : public TWaitConnectionUI {
public:
  // Props gives the search settings of the wizard; both outlive this.
  explicit TDialogsConnectionUI(TOVAppPropertiesMng &Props) : FProps(Props) {}

  // The client the lost-connection dialog follows (set by the program once
  // the connection module exists).
  void SetClient(protocol::TFBBridgeClient *Client) { FClient = Client; }

  bool ShowDatabaseWizard(protocol::TFBBridgeClient &Client, bool &Remember) override;
  void CreateLostConnectionDialog() override;
  void ShowProgress(const std::string &Text, int64_t Maximum) override;
  void SetProgress(int64_t Position) override;
  void HideProgress() override;

private:
  TOVAppPropertiesMng &FProps;
  protocol::TFBBridgeClient *FClient = nullptr;
};

} // namespace zel::client
