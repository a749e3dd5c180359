#include "dbkeeper/window/KeeperWindows.h"

#include "client/connection/QtMainThread.h"
#include "platform/DataFolders.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTranslator>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace zel::dbkeeper {

namespace {

bool EnvSet(const char *Name) {
  const char *V = std::getenv(Name);
  return V && *V;
}

// SIGTERM and SIGINT reach the event loop through this pipe.
int StopPipe[2] = {-1, -1};

void OnStopSignal(int) {
  const char B = 1;
  [[maybe_unused]] const ssize_t N = ::write(StopPipe[1], &B, 1);
}

// While it lives, SIGTERM and SIGINT close the windows (as the close box
// does) instead of killing the program.
class TStopSignals {
public:
  explicit TStopSignals(std::function<void()> OnStop) {
    if (::pipe2(StopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
      return;
    FNotifier = std::make_unique<QSocketNotifier>(StopPipe[0], QSocketNotifier::Read);
    QObject::connect(FNotifier.get(), &QSocketNotifier::activated, FNotifier.get(),
                     [OnStop = std::move(OnStop)] {
                       char B[16];
                       while (::read(StopPipe[0], B, sizeof B) > 0) {
                       }
                       OnStop();
                     });
    struct sigaction A {};
    A.sa_handler = &OnStopSignal;
    sigemptyset(&A.sa_mask);
    A.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &A, &FOldTerm);
    ::sigaction(SIGINT, &A, &FOldInt);
  }
  ~TStopSignals() {
    if (!FNotifier)
      return;
    ::sigaction(SIGTERM, &FOldTerm, nullptr);
    ::sigaction(SIGINT, &FOldInt, nullptr);
    FNotifier.reset();
    ::close(StopPipe[0]);
    ::close(StopPipe[1]);
    StopPipe[0] = StopPipe[1] = -1;
  }
  TStopSignals(const TStopSignals &) = delete;
  TStopSignals &operator=(const TStopSignals &) = delete;

private:
  std::unique_ptr<QSocketNotifier> FNotifier;
  struct sigaction FOldTerm {
  }, FOldInt{};
};

} // namespace

bool HasDisplay() {
  return EnvSet("QT_QPA_PLATFORM") || EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY");
}

TKeeperWindows::TKeeperWindows(protocol::TFBMainThread &MainThread, TWindowUI &UI,
                               const TDbKeeperSwitches &S)
    : Switches(S), Keeper(MainThread, UI, S.DataDir, S.Port), Batch(Keeper) {
  MainForm = std::make_unique<TFrmMain>(Keeper, UI);
  // from the main window the batch window is its modal child; in an
  // "/update" run it is the only window
  BatchWindow = std::make_unique<TUpdateDBWindow>(Batch, UI, S.Update ? nullptr : MainForm.get());
  MainForm->PlacementFileName = platform::ClientUserDir() + PlacementFile;
  MainForm->OnBatchUpdate = [this] { BatchUpdate(); };
  Batch.OnRunWindow = [this](TUpdateDBForm &) {
    if (!FStopped)
      BatchWindow->RunModal();
  };
  Keeper.OnConnectionLost = [this] {
    BatchWindow->reject();
    MainForm->reject();
  };
}

TKeeperWindows::~TKeeperWindows() {
  Keeper.OnConnectionLost = nullptr;
  BatchWindow.reset();
  MainForm.reset();
}

void TKeeperWindows::Stop() {
  FStopped = true;
  QApplication::closeAllWindows();
}

void TKeeperWindows::BatchUpdate() {
  try {
    if (Batch.SearchDatabasesForUpdate(false))
      BatchWindow->RunModal();
  } catch (const std::exception &E) {
    Keeper.UI().ShowMessage(E.what());
  }
}

int TKeeperWindows::Run() {
  int Exit = 0;
  Keeper.SetRunStage(rsStarted);
  try {
    if (!Keeper.ConnectAndLoad()) {
      Exit = rsStarted;
    } else if (Switches.Update) {
      Batch.RunBatchUpdate(false);
    } else if (!FStopped) {
      MainForm->LoadSettings();
      MainForm->exec();
    }
    if (Exit == 0 && Keeper.RunFailed)
      Exit = Keeper.RunStage;
  } catch (const std::exception &E) {
    Keeper.UI().ShowMessage(E.what());
    Exit = Keeper.RunStage;
  }
  Keeper.Disconnect();
  return Exit;
}

bool LoadKeeperTranslation(QTranslator &Translator, const std::string &ProgramFolder,
                           const std::optional<std::string> &DataDir) {
  const std::string Folder = LanguageFolder(ProgramFolder, ReadInterfaceLanguage(DataDir));
  return Translator.load(QString::fromLatin1(LanguageFileName), QString::fromStdString(Folder));
}

int RunDbKeeperWindow(int &Argc, char **Argv, const TDbKeeperSwitches &S) {
  QApplication App(Argc, Argv);
  QApplication::setApplicationName(QStringLiteral("dbkeeper"));
  QTranslator Translator;
  const bool Translated =
      LoadKeeperTranslation(Translator, QCoreApplication::applicationDirPath().toStdString(),
                            S.DataDir) &&
      QCoreApplication::installTranslator(&Translator);
  QApplication::setApplicationDisplayName(
      QCoreApplication::translate(MainWindowContext, ApplicationTitle));

  int Exit = 0;
  {
    client::TQtMainThread Main;
    TWindowUI UI;
    {
      TKeeperWindows Windows(Main, UI, S);
      const TStopSignals Signals([&Windows] { Windows.Stop(); });
      Exit = Windows.Run();
    }
    Main.Shutdown();
  }
  if (Translated)
    QCoreApplication::removeTranslator(&Translator);
  return Exit;
}

TWindowRuns DbKeeperWindowRuns(int &Argc, char **Argv) {
  TWindowRuns R;
  R.HasDisplay = &HasDisplay;
  R.Run = [&Argc, Argv](const TDbKeeperSwitches &S) { return RunDbKeeperWindow(Argc, Argv, S); };
  return R;
}

} // namespace zel::dbkeeper
