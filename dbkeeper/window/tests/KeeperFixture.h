// The windows' tests stand on an installed service of their own and a
// window UI whose boxes are recorded: messages kept, questions answered
// with Answer.
#pragma once

#include "client/connection/QtMainThread.h"
#include "dbkeeper/DbKeeperMain.h"
#include "dbkeeper/window/WindowUI.h"
#include "platform/IniFile.h"
#include "testing/service/TestInstalledService.h"

#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <string>

namespace zel::dbkeeper::tests {

struct TKeeperFixture {
  testing::TTestInstalledService Service{"pw"};
  std::unique_ptr<client::TQtMainThread> Main;
  TWindowUI UI;
  QStringList Messages, Questions;
  bool Answer = true;

  // Prepare runs on the stopped service (databases, settings).
  explicit TKeeperFixture(const std::function<void(testing::TTestInstalledService &)> &Prepare) {
    if (Prepare)
      Prepare(Service);
    Service.Start();
    Main = std::make_unique<client::TQtMainThread>();
    UI.OnMessage = [this](const QString &T) { Messages << T; };
    UI.OnQuestion = [this](const QString &T) {
      Questions << T;
      return Answer;
    };
  }
  ~TKeeperFixture() { Main->Shutdown(); }

  // A TDbKeeperMain connected to the service.
  std::unique_ptr<TDbKeeperMain> ConnectedKeeper() {
    auto K = std::make_unique<TDbKeeperMain>(*Main, UI, Service.DataDir());
    if (!K->ConnectAndLoad())
      qFatal("no service: %s", qPrintable(Messages.join('|')));
    return K;
  }
};

// Sets the registry state of the database registered as Name (the service
// stopped).
inline void SetRegistryState(testing::TTestInstalledService &Service, const std::string &Name,
                             int State) {
  platform::TIniFile Ini(Service.SettingsFile());
  for (const std::string &Section : Ini.ReadSections())
    if (Ini.ReadString(Section, "Name", "") == Name)
      Ini.WriteInteger(Section, "State", State);
  Ini.UpdateFile(0600);
}

} // namespace zel::dbkeeper::tests
