#include "testing/client/ModuleFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace zel::testing {

TModuleFixture::TModuleFixture()
    : Props("/opt/zelov/ovdesk", UserDir.Path()), Module(Main, Props, UI) {
  Module.dbc.FingerprintFile = UserDir.File("pins.ini");
  Module.dbc.ReconnectInterval = 50;
}

void TModuleFixture::ConnectTo(int Port, const std::string &DatabaseID) {
  Module.dbc.Host = "127.0.0.1";
  Module.dbc.Port = Port;
  Module.dbc.Version = protocol::BridgeProtocolVersion;
  Module.dbc.SetActive(true);
  Module.dbc.Login(DatabaseID, true);
}

bool SpinUntil(const std::function<bool()> &Done, int BoundMs) {
  QElapsedTimer T;
  T.start();
  while (!Done() && T.elapsed() < BoundMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return Done();
}

} // namespace zel::testing
