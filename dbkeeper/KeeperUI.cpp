#include "dbkeeper/KeeperUI.h"

namespace zel::dbkeeper {

std::string UnixLineBreaks(const std::string &Text) {
  std::string Out;
  Out.reserve(Text.size());
  for (size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] == '\r') {
      Out += '\n';
      if (I + 1 < Text.size() && Text[I + 1] == '\n')
        ++I;
    } else {
      Out += Text[I];
    }
  }
  return Out;
}

void TStreamUI::ShowMessage(const std::string &Text) {
  FOut << UnixLineBreaks(Text) << "\n";
  FOut.flush();
}

void TStreamUI::ShowWaitMessage(const std::string &Text) {
  if (FShowProgress)
    ShowMessage(Text);
}

} // namespace zel::dbkeeper
