// LinkService: the network service, run in the foreground (a systemd unit
// of Type=simple). SIGTERM and SIGINT stop it as a service stop does.
#include <cstdio>
#include <iostream>

#include "platform/DataFolders.h"
#include "protocol/MainThread.h"
#include "service/LinkService.h"
#include "service/ServiceProgram.h"

using namespace zel;

int main(int Argc, char **Argv) {
  service::TLinkServiceOptions Options;
  try {
    Options = service::ParseLinkServiceOptions(Argc, Argv);
  } catch (const std::exception &E) {
    std::cerr << "LinkService: " << E.what() << "\n" << service::LinkServiceUsage("LinkService");
    return 2;
  }
  if (Options.Help) {
    std::cout << service::LinkServiceUsage("LinkService");
    return 0;
  }

  // made before any other thread, so that every thread keeps the stop
  // signals blocked and only the waiting thread receives them
  protocol::THeadlessMainThread Main;
  service::TStopSignals Signals([&Main](int) { Main.Quit(); });

  const std::string DataFolder = protocol::GetServiceDataFolder(Options.DataDir);
  platform::ForceDirectories(DataFolder, 0750);
  const service::TLockFile Lock(DataFolder + protocol::LockFileName);
  if (!Lock.Locked())
    std::cerr << "LinkService: another LinkService holds the lock of " << DataFolder << "\n";

  service::TZELLinkServiceOptions ServiceOptions;
  ServiceOptions.DataDir = Options.DataDir;
  ServiceOptions.Port = Options.Port;
  if (Options.Listen)
    ServiceOptions.ListenAddress = *Options.Listen;
  ServiceOptions.ProgramFolder = service::ProgramFolder();
  int ExitCode = 0;
  {
    service::TZELLinkService Service(Main, ServiceOptions);
    if (Service.Server().Active()) {
      std::cout << "LinkService listening on port " << Service.Server().BoundPort()
                << ", data folder " << Service.DataFolder() << std::endl;
      Main.Run(); // until a stop signal
      try {
        Service.Stop();
      } catch (const std::exception &E) {
        std::cerr << "LinkService: stop failed: " << E.what() << "\n";
        ExitCode = 1;
      }
    } else {
      std::cerr << "LinkService: the server could not be switched on; see " << Service.DataFolder()
                << service::ServiceLogFileName << "\n";
      ExitCode = 1;
    }
  }
  return ExitCode;
}
