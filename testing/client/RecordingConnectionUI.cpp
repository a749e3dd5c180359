#include "testing/client/RecordingConnectionUI.h"

namespace zel::testing {

void TRecordingConnectionUI::Record(const std::string &Line) {
  Calls.push_back(Line);
  if (OnCall)
    OnCall(Line);
}

bool TRecordingConnectionUI::Has(const std::string &Prefix) const { return !With(Prefix).empty(); }

std::vector<std::string> TRecordingConnectionUI::With(const std::string &Prefix) const {
  std::vector<std::string> Out;
  for (const std::string &C : Calls)
    if (C.compare(0, Prefix.size(), Prefix) == 0)
      Out.push_back(C);
  return Out;
}

void TRecordingConnectionUI::ShowWaitMessage(const std::string &Text) {
  Record("wait+ " + Text);
  WaitLevels.push_back(Text);
}

void TRecordingConnectionUI::HideWaitMessage() {
  Record("wait-");
  if (!WaitLevels.empty())
    WaitLevels.pop_back();
}

void TRecordingConnectionUI::SetWaitMessage(const std::string &Text) {
  Record("wait= " + Text);
  if (!WaitLevels.empty())
    WaitLevels.back() = Text;
}

bool TRecordingConnectionUI::ShowDatabaseWizard(protocol::TFBBridgeClient &Client, bool &Remember) {
  Record("wizard");
  return Wizard ? Wizard(Client, Remember) : false;
}

void TRecordingConnectionUI::CreateLostConnectionDialog() { Record("lost dialog"); }

void TRecordingConnectionUI::ShowProgress(const std::string &Text, int64_t Maximum) {
  Record("progress " + Text + " " + std::to_string(Maximum));
}

void TRecordingConnectionUI::SetProgress(int64_t Position) {
  Record("progress at " + std::to_string(Position));
}

void TRecordingConnectionUI::HideProgress() { Record("progress end"); }

bool TRecordingConnectionUI::AskSaveFileName(const std::string &Title, const std::string &FileName,
                                             const std::string &DefaultExt,
                                             const std::string &Filter, std::string &Path) {
  Record("save " + Title + "|" + FileName + "|" + DefaultExt + "|" + Filter);
  if (SavePath.empty())
    return false;
  Path = SavePath;
  return true;
}

void TRecordingConnectionUI::ShowInformation(const std::string &Text) { Record("info " + Text); }

void TRecordingConnectionUI::ShowError(const std::string &Text) { Record("error " + Text); }

bool TRecordingConnectionUI::Confirm(const std::string &Text) {
  Record("confirm " + Text);
  return ConfirmAnswer;
}

void TRecordingConnectionUI::RaiseApplication() { Record("raise"); }

void TRecordingConnectionUI::Quit() { Record("quit"); }

bool TRecordingConnectionUI::ShellOpen(const std::string &Url) {
  Record("open " + Url);
  return true;
}

bool TRecordingConnectionUI::StartProgram(const std::string &Program,
                                          const std::vector<std::string> &Arguments,
                                          const std::string &Folder) {
  std::string Line = "start " + Program;
  for (const std::string &A : Arguments)
    Line += " " + A;
  Record(Line + " in " + Folder);
  return StartSucceeds;
}

} // namespace zel::testing
