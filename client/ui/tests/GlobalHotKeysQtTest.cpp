// Global hot keys without an X11 display: registering fails and nothing
// else changes; the key table's X11 symbols.
#include "client/ui/GlobalHotKeys.h"

#include <QtTest>
#include <X11/keysym.h>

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
