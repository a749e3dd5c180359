#include "client/app/OvdeskProgram.h"

#include "client/connection/RunGuarded.h"
#include "client/ui/DmService.h"
#include "client/ui/FrmBase.h"
#include "client/ui/LoginDialog.h"
#include "client/ui/StopSignals.h"
#include "platform/DataFolders.h"

#include <QApplication>

#include <iostream>
#include <stdexcept>

namespace zel::client {

namespace {

bool StartsWithNoCase(const std::string &Text, const std::string &Prefix) {
  if (Text.size() < Prefix.size())
    return false;
  for (size_t I = 0; I < Prefix.size(); ++I)
    if (std::tolower(static_cast<unsigned char>(Text[I])) !=
        std::tolower(static_cast<unsigned char>(Prefix[I])))
      return false;
  return true;
}

// Runs Work and drops what it throws (the shut-down goes on).
template <class W> void Swallow(W &&Work) {
  try {
    Work();
  } catch (...) {
  }
}

std::optional<std::string> UserDirOf(const std::vector<std::string> &Args) {
  std::vector<const char *> Argv;
  for (const std::string &A : Args)
    Argv.push_back(A.c_str());
  return platform::FindOption(static_cast<int>(Argv.size()), Argv.data(), "user-dir");
}

} // namespace

std::vector<std::string> ClientParams(const std::vector<std::string> &Args) {
  std::vector<std::string> Params;
  for (size_t I = 1; I < Args.size(); ++I) {
    const std::string &A = Args[I];
    if (A == "--user-dir") {
      ++I; // and its value
      continue;
    }
    if (A.rfind("--user-dir=", 0) == 0)
      continue;
    if (StartsWithNoCase(A, "zelov:tid="))
      Params.push_back("/" + A);
    else
      Params.push_back(A);
  }
  return Params;
}

TOvdeskProgram::TOvdeskProgram(std::vector<std::string> Args,
                               std::unique_ptr<TInstanceEndpoint> Endpoint)
    : FArgs(std::move(Args)), FEndpoint(std::move(Endpoint)) {}

TOvdeskProgram::~TOvdeskProgram() {
  // 1. The window; its destruction saves the placement.
  FReceiver.reset();
  FComposition.reset();
  FWindow.reset();
  // 2. The modules, each on its own.
  Swallow([this] { FService.reset(); });
  Swallow([this] { FSession.reset(); });
  Swallow([this] { FModule.reset(); });
  Swallow([this] { FMainThread.reset(); });
  Swallow([this] { FUI.reset(); });
  Swallow([this] { FProps.reset(); });
  // 3. The endpoint: the socket goes, the lock is released.
  FEndpoint.reset();
}

TOvdeskProgram::TStart TOvdeskProgram::Start() {
  // 7. The settings, the shared visual resources and the connection module.
  FProps = std::make_unique<TOVAppPropertiesMng>(std::string{}, UserDirOf(FArgs));
  TFrmBase::SetPlacementFolder(FProps->DskFolder());
  FUI = std::make_unique<TAppConnectionUI>(*FProps);
  FMainThread = std::make_unique<TQtMainThread>();
  FService = std::make_unique<Tdm_service>(FProps->StylesheetsFile());
  FModule = std::make_unique<Tdm_bridge_client>(*FMainThread, *FProps, *FUI);
  FUI->SetClient(&FModule->dbc);
  BindViewCtrlManager(*FModule, FControllers);
  FSession = std::make_unique<Tdm_prop>(*FProps, *FModule, *FUI, FControllers);
  InstallLoginDialog(*FSession, *FModule);
  FModule->Hooks.CurrentUserID = [this]() -> int64_t {
    return FSession && FSession->CurrentUserID() > 0 ? FSession->CurrentUserID() : -1;
  };
  FModule->Hooks.DefaultStatusImages = [] {
    return dm_service() ? dm_service()->DefaultStatusImages() : std::vector<std::string>{};
  };
  FModule->Hooks.ActivePage = [this] {
    return FWindow && FWindow->ActivePageIndex() < pgResource ? FWindow->ActivePageIndex() : 0;
  };

  if (BeforeSession)
    BeforeSession(*this);
  // 8. The session: connect, the user, the rights.
  if (!FSession->StartSession(ClientParams(FArgs)))
    return stNoSession;

  // 9. The window, with the hand-over it serves.
  FWindow = std::make_unique<TFrmMain>(*FModule, *FProps, FControllers, FSession.get());
  FWindow->SetCommandLine(ClientParams(FArgs));
  FWindow->Hooks.ShellOpen = [this](const std::string &Url) { return FUI->ShellOpen(Url); };
  FUI->SetMainWindow(FWindow.get());
  if (FEndpoint && FEndpoint->Owner())
    FReceiver = std::make_unique<TInstanceReceiver>(*FEndpoint, [this](int64_t ID) {
      if (FWindow)
        FWindow->OpenTaskByID(ID);
    });

  // 10. The composition; the window shows what was built.
  FComposition =
      std::make_unique<TMainComposition>(*FSession, *FModule, *FUI, FControllers, *FWindow);
  for (const TRegistration &R : Registrations())
    R(*this, *FComposition);
  for (const TRegistration &R : ExtraRegistrations)
    R(*this, *FComposition);
  Swallow([this] { FComposition->BuildMainWindow(); });
  if (FWindow->Building())
    FWindow->SetBuilding(false);

  // 11. Minimised to the tray, or shown.
  if (FProps->StartupMinimize() && FProps->MinimizeToTray() && FWindow->Tray)
    FWindow->ActionMinimizeExecute();
  else if (FProps->StartupMinimize())
    FWindow->showMinimized();
  else
    FWindow->ActionRestoreExecute();
  return stRunning;
}

int RunOvdesk(int Argc, char **Argv) {
  std::vector<std::string> Args(Argv, Argv + Argc);
  try {
    (void)UserDirOf(Args);
  } catch (const std::exception &E) {
    std::cerr << "ovdesk: " << E.what() << "\n";
    return 2;
  }

  // The hand-over needs no display: it runs before the application object.
  auto Endpoint = std::make_unique<TInstanceEndpoint>();
  if (!Endpoint->TryOwn()) {
    const std::string Task = TaskSwitchValue(Args);
    if (Endpoint->HeldElsewhere() && !Task.empty() && HandOverTask(Endpoint->Folder(), Task))
      return 0;
    // A second full client, without the endpoint; a failed hand-over
    // opens the task itself once its window is built.
    Endpoint.reset();
  }

  // 6. The application object.
  TGuardedApplication App(Argc, Argv);
  QApplication::setApplicationName(QString::fromUtf8(ProductName));
  int Code = 0;
  try {
    TOvdeskProgram Program(std::move(Args), std::move(Endpoint));
    if (Program.Start() == TOvdeskProgram::stRunning) {
      // Ended from a terminal or the session manager, the client closes as
      // by its close box, so the shut-down still stores its settings.
      const TStopSignals Signals([&Program] {
        if (TFrmMain *Window = Program.Window())
          Window->close();
        QCoreApplication::quit();
      });
      QApplication::exec();
    }
  } catch (const std::exception &E) {
    // A start that failed before the window (the settings folder, the
    // connection module) is no success.
    std::cerr << "ovdesk: " << E.what() << "\n";
    Code = 1;
  }
  return Code;
}

} // namespace zel::client
