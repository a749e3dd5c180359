#include "dbkeeper/window/WindowUI.h"

#include "client/ui/FrmWait.h"
#include "dbkeeper/DbKeeperMain.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>

namespace zel::dbkeeper {

void TWindowUI::ShowMessage(const std::string &Text) {
  const QString T = QString::fromStdString(UnixLineBreaks(Text));
  if (OnMessage) {
    OnMessage(T);
    return;
  }
  QMessageBox::information(QApplication::activeWindow(),
                           QCoreApplication::translate(MainWindowContext, ApplicationTitle), T);
}

void TWindowUI::ShowWaitMessage(const std::string &Text) {
  const QString T = QString::fromStdString(Text);
  if (FWaitLevels == 0) {
    client::ShowWaitMessage(T);
    ++FWaitLevels;
  } else {
    client::SetWaitMessage(T);
  }
  // a long call blocks the loop: let the new text paint
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TWindowUI::HideWaitMessage() {
  if (FWaitLevels == 0)
    return;
  --FWaitLevels;
  client::HideWaitMessage();
}

bool TWindowUI::Ask(const QString &Text) {
  if (OnQuestion)
    return OnQuestion(Text);
  return QMessageBox::question(QApplication::activeWindow(),
                               QCoreApplication::translate(MainWindowContext, ApplicationTitle),
                               Text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

} // namespace zel::dbkeeper
