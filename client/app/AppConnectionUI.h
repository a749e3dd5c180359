// The desktop client's whole port of the connection module's windows: the
// dialogs of client/ui, the shared save dialog, and whether the main
// window exists. Main thread only.
#pragma once

#include "client/ui/DialogsConnectionUI.h"

#include <QPointer>
#include <QWidget>

namespace zel::client {

class TAppConnectionUI : public TDialogsConnectionUI {
public:
  using TDialogsConnectionUI::TDialogsConnectionUI;

  // The main window once it exists (parent of the save dialog).
  void SetMainWindow(QWidget *Window) { FWindow = Window; }

  bool AskSaveFileName(const std::string &Title, const std::string &FileName,
                       const std::string &DefaultExt, const std::string &Filter,
                       std::string &Path) override;
  bool HasMainWindow() override { return !FWindow.isNull(); }

private:
  QPointer<QWidget> FWindow;
};

} // namespace zel::client
