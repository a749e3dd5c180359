// Global hot keys without an X11 display: registering fails and nothing
// else changes; the key table's X11 symbols.
#include "client/core/AppPropertiesMng.h"
#include "client/ui/GlobalHotKeys.h"
#include "testing/TempDir.h"

#include <QtTest>
#include <X11/keysym.h>

#include <filesystem>

using namespace zel::client;

class TGlobalHotKeysTest : public QObject {
  Q_OBJECT
private slots:
  void withoutDisplayRegisteringFailsQuietly() {
    TGlobalHotKeys H;
    QVERIFY(!H.Available());
    int Runs = 0;
    H.Add(HotKeyByName("T"), HotKeyCtrl | HotKeyAlt);
    H.SetOnHotKey(0, [&] { ++Runs; });
    QVERIFY(!H.IsGrabbed(0));
    QCOMPARE(H.Count(), std::size_t(1));
    H.SetEnabled(0, false);
    H.SetEnabled(0, true);
    H.Trigger(0);
    QCOMPARE(Runs, 1);
  }

  void mainWindowRegistrationSaysTheKeysAreOff() {
    zel::testing::TTempDir Dir;
    std::filesystem::create_directories(Dir.File("prog"));
    qputenv("XDG_CONFIG_HOME", Dir.File("config").c_str());
    TOVAppPropertiesMng P(Dir.File("prog/ovdesk"), Dir.File("user/"));
    // A stored set: its combinations are kept although nothing is grabbed.
    zel::testing::WriteTextFile(P.HotKeyFile(), "[HotKey0]\nKey=76\nModifiers=8\nEnabled=Y\n"
                                                "[HotKey1]\nKey=77\nModifiers=1\nEnabled=N\n"
                                                "[HotKey2]\nKey=53\nModifiers=6\nEnabled=Y\n");
    TGlobalHotKeys H;
    std::string Ran;
    QVERIFY(!RegisterGlobalHotKeys(
        P, H, [&] { Ran += "R"; }, [&] { Ran += "H"; }, [&] { Ran += "N"; }));
    QCOMPARE(P.AMHotKeys(), &H);
    QCOMPARE(H.Count(), std::size_t(3));
    QCOMPARE(H.Item(0).Key, 76);
    QCOMPARE(int(H.Item(0).Modifiers), int(HotKeyWin));
    QVERIFY(!H.Item(1).Enabled);
    QCOMPARE(HotKeyName(H.Item(2).Key), std::string("T"));
    QCOMPARE(int(H.Item(2).Modifiers), HotKeyCtrl | HotKeyAlt);
    for (std::size_t I = 0; I < 3; ++I)
      QVERIFY(!H.IsGrabbed(I));
    // Each item runs its own callback (restore, hide, new task); a disabled
    // one runs nothing.
    H.Trigger(2);
    H.Trigger(0);
    H.Trigger(1);
    QCOMPARE(Ran, std::string("NR"));
    H.SetEnabled(1, true);
    H.Trigger(1);
    QCOMPARE(Ran, std::string("NRH"));
    P.SetAMHotKeys(nullptr);
  }

  void keySymbols_data() {
    QTest::addColumn<QString>("Name");
    QTest::addColumn<uint>("Sym");
    const struct {
      const char *Name;
      uint Sym;
    } Cases[] = {{"None", 0},
                 {"Cancel", XK_Cancel},
                 {"Back", XK_BackSpace},
                 {"Capital", XK_Caps_Lock},
                 {"Space", XK_space},
                 {"Snapshot", XK_Print},
                 {"Help", XK_Help},
                 {"0", XK_0},
                 {"9", XK_9},
                 {"A", XK_a},
                 {"Z", XK_z},
                 {"Numpad0", XK_KP_0},
                 {"Numpad9", XK_KP_9},
                 {"Multiply", XK_KP_Multiply},
                 {"Divide", XK_KP_Divide},
                 {"F1", XK_F1},
                 {"F24", XK_F24},
                 {"Numlock", XK_Num_Lock},
                 {"Scroll", XK_Scroll_Lock},
                 {"Apps", XK_Menu}};
    for (const auto &C : Cases)
      QTest::newRow(C.Name) << QString(C.Name) << C.Sym;
  }
  void keySymbols() {
    QFETCH(QString, Name);
    QFETCH(uint, Sym);
    QCOMPARE(uint(TGlobalHotKeys::KeySymOf(HotKeyByName(Name.toStdString()))), Sym);
  }

  void everyKeyHasASymbol() {
    for (int K = 1; K <= HotKeyLastKey; ++K)
      QVERIFY2(TGlobalHotKeys::KeySymOf(K) != 0, qPrintable(QString::number(K)));
    QCOMPARE(TGlobalHotKeys::KeySymOf(HotKeyLastKey + 1), 0u);
  }
};

QTEST_MAIN(TGlobalHotKeysTest)
#include "GlobalHotKeysQtTest.moc"
