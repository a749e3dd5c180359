// What dbkeeper's operations show, in windows: message boxes over the
// active window and the shared wait pop-up. Tests replace the boxes.
#pragma once

#include "dbkeeper/KeeperUI.h"

#include <QString>

#include <functional>

namespace zel::dbkeeper {

// The translation context of the main window's texts (its class), which
// the message boxes' title and the language names share.
inline constexpr const char *MainWindowContext = "zel::dbkeeper::TFrmMain";

// Thread rule: main thread.
class TWindowUI : public TKeeperUI {
public:
  void ShowMessage(const std::string &Text) override;
  void ShowWaitMessage(const std::string &Text) override;
  void HideWaitMessage() override;
  // A Yes/No question; true for Yes.
  bool Ask(const QString &Text);

  // Replace the boxes (tests record them): a message, and a question's
  // answer.
  std::function<void(const QString &Text)> OnMessage;
  std::function<bool(const QString &Text)> OnQuestion;

private:
  int FWaitLevels = 0;
};

} // namespace zel::dbkeeper
