// LinkServiceProbe: a small bridge client for the run script and the
// program's tests. It connects to a LinkService on this computer (trusting
// the certificate in the service's "Keys" folder and using the server
// password of its settings, as the administration program does), creates a
// database with the service's defaults when it is not registered, logs in
// and selects the root task group.
#include <iostream>
#include <string>

#include "platform/DataFolders.h"
#include "platform/IniFile.h"
#include "protocol/BridgeClient.h"
#include "protocol/MainThread.h"
#include "protocol/MemData.h"
#include "protocol/ServiceSettings.h"

using namespace zel;

namespace {

const char *const Usage =
    "Usage: LinkServiceProbe --data-dir DIR [--port N] [--create NAME] [--login NAME]\n"
    "  --data-dir DIR  the service's data folder (its settings and key files)\n"
    "  --port N        the service's port; else [Common] Port of the settings, else 6725\n"
    "  --create NAME   creates the database NAME with the service's defaults unless\n"
    "                  one of that name is registered\n"
    "  --login NAME    logs in to NAME and selects its root task group\n";

} // namespace

int main(int Argc, char **Argv) {
  std::optional<std::string> DataDir, Port, Create, Login;
  try {
    DataDir = platform::FindOption(Argc, Argv, "data-dir");
    Port = platform::FindOption(Argc, Argv, "port");
    Create = platform::FindOption(Argc, Argv, "create");
    Login = platform::FindOption(Argc, Argv, "login");
  } catch (const std::exception &E) {
    std::cerr << "LinkServiceProbe: " << E.what() << "\n" << Usage;
    return 2;
  }
  if (!DataDir || (!Create && !Login)) {
    std::cerr << Usage;
    return 2;
  }
  const std::string Folder = protocol::GetServiceDataFolder(DataDir);
  const platform::TIniFile Settings(Folder + protocol::SettingsFileName);

  protocol::THeadlessMainThread Main;
  protocol::TFBBridgeClient Client(Main);
  Client.Host = "127.0.0.1";
  Client.Port =
      Port ? std::stoi(*Port) : static_cast<int>(Settings.ReadInteger("Common", "Port", 6725));
  Client.AuthenticationPassword = Settings.ReadString("Common", "ServerPassword", "");
  protocol::TServiceSettings S;
  S.LoadFromIni(Settings);
  Client.RootCertFile = S.KeyFolder(Folder) + protocol::ServerCertFileName;
  Client.ReconnectTimes = 0;
  Client.Version = protocol::BridgeProtocolVersion;
  try {
    Client.SetActive(true);
    if (Create) {
      if (Client.DatabaseByName(*Create)) {
        std::cout << "Database \"" << *Create << "\" is registered already\n";
      } else {
        Client.CreateDatabase(*Create, false);
        std::cout << "Database \"" << *Create << "\" created\n";
      }
    }
    if (Login) {
      const auto Entry = Client.DatabaseByName(*Login);
      if (!Entry)
        throw protocol::EFBException(protocol::fbeDBNotExist,
                                     "No database \"" + *Login + "\" is registered");
      Client.Login(Entry->GetID(), true);
      protocol::TFBPacketBuilder &B = Client.PacketBuilder();
      B.BeginPacket();
      B.GetCurrentCommand()->AddSQL("select id, name from tasks where task_type = 1", nullptr,
                                    "Root");
      B.SendPacket();
      protocol::TFBResultItem *Item = B.GetCurrentResults().ItemByName("Root");
      protocol::TMemData *Rows = Item ? Item->GetDataSet() : nullptr;
      if (!Item || !Item->Success() || !Rows || Rows->RecordCount() != 1) {
        const std::string Why = Item ? Item->ErrorText() : "no result";
        B.EndPacket();
        throw protocol::Exception("The root task group could not be selected: " + Why);
      }
      Rows->First();
      std::cout << "Logged in to \"" << *Login << "\"; root task group \""
                << Rows->FieldByName("NAME").AsString() << "\" (id "
                << Rows->FieldByName("ID").AsString() << ")\n";
      B.EndPacket();
    }
    Client.SetActive(false);
  } catch (const std::exception &E) {
    std::cerr << "LinkServiceProbe: " << E.what() << "\n";
    return 1;
  }
  return 0;
}
