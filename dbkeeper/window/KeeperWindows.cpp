#include "dbkeeper/window/KeeperWindows.h"

#include "client/connection/QtMainThread.h"
#include "client/ui/StopSignals.h"
#include "platform/DataFolders.h"

#include <QApplication>
#include <QTranslator>

#include <cstdlib>

namespace zel::dbkeeper {

namespace {

bool EnvSet(const char *Name) {
  const char *V = std::getenv(Name);
  return V && *V;
}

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
      const client::TStopSignals Signals([&Windows] { Windows.Stop(); });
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
