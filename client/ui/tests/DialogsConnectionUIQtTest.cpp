// The connection module's port on the desktop's windows.
#include "client/connection/QtMainThread.h"
#include "client/ui/DatabaseWizard.h"
#include "client/ui/DialogsConnectionUI.h"
#include "client/ui/LostConnection.h"
#include "testing/TempDir.h"

#include <QProgressBar>
#include <QTimer>
#include <QtTest>

#include <filesystem>

using namespace zel;
using namespace zel::client;
using namespace zel::protocol;

namespace {

struct TPort : TDialogsConnectionUI {
  using TDialogsConnectionUI::TDialogsConnectionUI;
  bool AskSaveFileName(const std::string &, const std::string &, const std::string &,
                       const std::string &, std::string &) override {
    return false;
  }
  bool HasMainWindow() override { return false; }
};

} // namespace

class TDialogsConnectionUITest : public QObject {
  Q_OBJECT
  zel::testing::TTempDir Dir;

private slots:
  void portReachesTheWindows() {
    std::filesystem::create_directories(Dir.File("prog"));
    qputenv("XDG_CONFIG_HOME", Dir.File("config").c_str());
    TOVAppPropertiesMng Props(Dir.File("prog/ovdesk"), Dir.File("user/"));
    TPort UI(Props);
    TQtMainThread Main;
    TFBBridgeClient Client(Main);

    UI.SetProgress(3);
    UI.HideProgress();
    QVERIFY(!ProgressForm());
    UI.ShowProgress("Downloading", 10);
    UI.SetProgress(4);
    QVERIFY(ProgressForm() && ProgressForm()->isVisible());
    QCOMPARE(ProgressForm()->ProgressBar->value(), 4);
    UI.HideProgress();
    QVERIFY(!ProgressForm()->isVisible());

    UI.CreateLostConnectionDialog();
    QVERIFY2(!TLostConnectionDialog::Instance(), "no client yet");
    UI.SetClient(&Client);
    UI.CreateLostConnectionDialog();
    QVERIFY(TLostConnectionDialog::Instance());
    Client.OnStatus(fbsRestoreConnection, "", 0, 0);
    QVERIFY(!TLostConnectionDialog::Instance());

    // A cancelled wizard is not finished and keeps the remember flag.
    QTimer::singleShot(0, [] {
      for (QWidget *W : QApplication::topLevelWidgets())
        if (auto *D = qobject_cast<TSelectServerDialog *>(W); D && D->isVisible())
          D->reject();
    });
    bool Remember = true;
    QVERIFY(!UI.ShowDatabaseWizard(Client, Remember));
    QVERIFY(Remember);
  }
};

QTEST_MAIN(TDialogsConnectionUITest)
#include "DialogsConnectionUIQtTest.moc"
