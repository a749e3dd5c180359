// The program block of ovdesk: the hand-over to an instance that already
// runs, the modules in their order, the session, the main window and its
// composition, the message loop and the shut-down in its order.
//
// RunOvdesk is the whole program. TOvdeskProgram is its body after the
// application object exists, so that tests run a whole client in-process.
// Main thread only.
#pragma once

#include "client/app/AppConnectionUI.h"
#include "client/app/FrmMain.h"
#include "client/app/InstanceEndpoint.h"
#include "client/app/MainComposition.h"
#include "client/connection/BaseSimpleViewCtrl.h"
#include "client/connection/BridgeClientModule.h"
#include "client/connection/QtMainThread.h"
#include "client/connection/Session.h"
#include "client/core/AppPropertiesMng.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zel::client {

class Tdm_service;
class TOvdeskProgram;

// What each view's issue adds to the composition before the window is
// built: its controller rows, its steps, its hooks. Registrations.cpp
// holds the table; tests add their own.
using TRegistration = std::function<void(TOvdeskProgram &Program, TMainComposition &Composition)>;
const std::vector<TRegistration> &Registrations();

// The command line as the connection module reads it: without the program,
// without "--user-dir DIR" / "--user-dir=DIR", a browser's "zelov:tid=N"
// as the switch "/zelov:tid=N".
std::vector<std::string> ClientParams(const std::vector<std::string> &Args);

// The process: exit code 0 after a hand-over, a session that did not
// start, or the end of the message loop; 2 for a command line it cannot
// read (the message on stderr).
int RunOvdesk(int Argc, char **Argv);

class TOvdeskProgram {
public:
  enum TStart { stNoSession, stRunning };

  // Args: the whole command line (Args[0] is the program). Endpoint: this
  // instance's hand-over endpoint when it owns one (may be null). The
  // QApplication must exist.
  TOvdeskProgram(std::vector<std::string> Args, std::unique_ptr<TInstanceEndpoint> Endpoint);
  // The shut-down: the window (it saves its placement), then the visual
  // resources, the connection module (it disconnects) and the session,
  // each guarded, then the endpoint.
  ~TOvdeskProgram();
  TOvdeskProgram(const TOvdeskProgram &) = delete;
  TOvdeskProgram &operator=(const TOvdeskProgram &) = delete;

  // Extra registrations run after the table's (tests).
  std::vector<TRegistration> ExtraRegistrations;
  // Runs after the modules exist, before the session starts (tests).
  std::function<void(TOvdeskProgram &Program)> BeforeSession;

  // The modules, the session; when it started, the window, its
  // composition (errors of the build are swallowed) and the window shown
  // or minimised. Exceptions of the modules and the session go on.
  TStart Start();

  TOVAppPropertiesMng &Props() { return *FProps; }
  TAppConnectionUI &UI() { return *FUI; }
  Tdm_bridge_client &Module() { return *FModule; }
  Tdm_prop &Session() { return *FSession; }
  TBaseSimpleViewCtrlManager &Controllers() { return FControllers; }
  TFrmMain *Window() { return FWindow.get(); }
  TMainComposition *Composition() { return FComposition.get(); }
  TInstanceEndpoint *Endpoint() { return FEndpoint.get(); }

private:
  std::vector<std::string> FArgs;
  std::unique_ptr<TInstanceEndpoint> FEndpoint;
  std::unique_ptr<TOVAppPropertiesMng> FProps;
  std::unique_ptr<TAppConnectionUI> FUI;
  std::unique_ptr<TQtMainThread> FMainThread;
  std::unique_ptr<Tdm_service> FService;
  std::unique_ptr<Tdm_bridge_client> FModule;
  TBaseSimpleViewCtrlManager FControllers;
  std::unique_ptr<Tdm_prop> FSession;
  std::unique_ptr<TFrmMain> FWindow;
  std::unique_ptr<TMainComposition> FComposition;
  std::unique_ptr<TInstanceReceiver> FReceiver;
};

} // namespace zel::client
