#include "client/connection/ConnectionUI.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>
#include <QWidget>

namespace zel::client {
namespace {

QString BoxText(const std::string &Text) {
  QString S = QString::fromStdString(Text);
  S.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return S;
}

} // namespace

void TConnectionUI::ShowInformation(const std::string &Text) {
  QMessageBox::information(QApplication::activeWindow(), QApplication::applicationName(),
                           BoxText(Text));
}

void TConnectionUI::ShowError(const std::string &Text) {
  QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(),
                        BoxText(Text));
}

bool TConnectionUI::Confirm(const std::string &Text) {
  return QMessageBox::question(QApplication::activeWindow(), QApplication::applicationName(),
                               BoxText(Text),
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool TConnectionUI::CtrlHeld() {
  return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

void TConnectionUI::RaiseApplication() {
  QWidget *Main = QApplication::activeWindow();
  for (QWidget *W : QApplication::topLevelWidgets())
    if (!Main && W->isVisible())
      Main = W;
  if (!Main)
    return;
  QApplication::alert(Main);
  Main->raise();
  Main->activateWindow();
}

void TConnectionUI::Quit() { QCoreApplication::quit(); }

bool TConnectionUI::ShellOpen(const std::string &Url) {
  return QDesktopServices::openUrl(QUrl(QString::fromStdString(Url)));
}

bool TConnectionUI::StartProgram(const std::string &Program,
                                 const std::vector<std::string> &Arguments,
                                 const std::string &Folder) {
  QStringList Args;
  for (const std::string &A : Arguments)
    Args << QString::fromStdString(A);
  return QProcess::startDetached(QString::fromStdString(Program), Args,
                                 QString::fromStdString(Folder));
}

} // namespace zel::client
