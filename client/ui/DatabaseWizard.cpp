#include "client/ui/DatabaseWizard.h"

namespace zel::client {

namespace {

std::string ImpossibleText(const std::string &Host, const std::string &Message) {
  return "It is impossible to connect to the server on computer " + Host +
         " because of the error:\r" + Message;
}

} // namespace

bool ConnectToServer(protocol::TFBBridgeClient &Client, const std::string &Host, bool ShowErrors,
                     const std::function<void(const std::string &Text)> &ShowError) {
  const int Timeout = Client.ConnectTimeout;
  auto Tell = [&](const std::string &Text) {
    if (ShowError)
      ShowError(Text);
  };
  bool Connected = false;
  try {
    Client.SetActive(false);
    Client.Host = Host;
    if (Host == LocalServerName)
      Client.ConnectTimeout = 200; // this computer answers at once or not at all
    Client.SetActive(true);
    Connected = true;
  } catch (const protocol::EFBConnectInitException &) {
    Tell(Host == LocalServerName ? "Internal error: The program can not initiate connection (1)"
                                 : "Internal error: The program can not initiate connection (2)");
  } catch (const protocol::EFBException &E) {
    if (ShowErrors)
      Tell(ImpossibleText(Host, E.what()));
  } catch (const std::exception &E) {
    if (ShowErrors)
      Tell(ImpossibleText(Host, E.what()) +
           "\rPlease check if you entered the correct name or IP Address of the server. If the "
           "name or IP Address of the server is correct, please, check your Firewall settings");
  }
  if (!Connected) {
    try {
      Client.SetActive(false);
    } catch (const std::exception &) {
      // Already down; nothing more to undo.
    }
  }
  Client.ConnectTimeout = Timeout;
  return Connected;
}

} // namespace zel::client
