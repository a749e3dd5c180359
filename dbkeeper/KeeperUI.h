// What dbkeeper's operations show to the user: message boxes and the wait
// pop-up. The window shows them; a command-line run writes them to standard
// error (TStreamUI).
#pragma once

#include <ostream>
#include <string>

namespace zel::dbkeeper {

// Thread rule: called on the main thread only.
class TKeeperUI {
public:
  virtual ~TKeeperUI() = default;
  // A message box with one text ("\r" and "\r\n" are line breaks).
  virtual void ShowMessage(const std::string &Text) = 0;
  // Shows the wait pop-up, or replaces its text.
  virtual void ShowWaitMessage(const std::string &Text) = 0;
  virtual void HideWaitMessage() = 0;
};

// Writes every message to Out, one text a paragraph, with "\r" and "\r\n"
// as line breaks; wait texts only when ShowProgress.
class TStreamUI : public TKeeperUI {
public:
  TStreamUI(std::ostream &Out, bool ShowProgress) : FOut(Out), FShowProgress(ShowProgress) {}
  void ShowMessage(const std::string &Text) override;
  void ShowWaitMessage(const std::string &Text) override;
  void HideWaitMessage() override {}

private:
  std::ostream &FOut;
  bool FShowProgress;
};

// Text with "\r\n" and lone "\r" turned into "\n".
std::string UnixLineBreaks(const std::string &Text);

} // namespace zel::dbkeeper
