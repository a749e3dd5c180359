// The options dialog over a real settings object in a temporary user
// folder: what Cancel and Ok write, the enabling rules, the editors' limits
// and the hot-key rows.
#include "client/core/AppPropertiesMng.h"
#include "client/core/Settings.h"
#include "client/ui/DurationEdit.h"
#include "client/ui/FrmOptions.h"
#include "client/ui/SmallControls.h"
#include "testing/TempDir.h"
#include "testing/qt/GrabWidget.h"
#include "widgets/ColorPicker.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QtTest>

#include <filesystem>
#include <memory>

using namespace zel::client;
using zel::testing::ReadTextFile;
using zel::testing::TTempDir;
using zel::testing::WriteTextFile;

namespace {

// A mono 16-bit PCM WAV file of Seconds of a quiet tone.
std::string WavFile(int Seconds) {
  const std::uint32_t Rate = 8000, Bytes = Rate * 2 * Seconds;
  std::string W;
  auto U32 = [&](std::uint32_t V) {
    for (int I = 0; I < 4; ++I)
      W += char((V >> (8 * I)) & 0xFF);
  };
  auto U16 = [&](std::uint16_t V) {
    W += char(V & 0xFF);
    W += char(V >> 8);
  };
  W += "RIFF";
  U32(36 + Bytes);
  W += "WAVEfmt ";
  U32(16);
  U16(1); // PCM
  U16(1); // mono
  U32(Rate);
  U32(Rate * 2);
  U16(2);
  U16(16);
  W += "data";
  U32(Bytes);
  for (std::uint32_t I = 0; I < Bytes / 2; ++I)
    U16((I / 8) % 2 ? 0x0400 : 0xFC00);
  return W;
}

// The dialog's sound effect, once it has made one.
QObject *SoundOf(QObject &Dialog) {
  for (QObject *C : Dialog.findChildren<QObject *>())
    if (C->inherits("QSoundEffect"))
      return C;
  return nullptr;
}

} // namespace

class TFrmOptionsTest : public QObject {
  Q_OBJECT
  std::unique_ptr<TTempDir> Dir;
  std::unique_ptr<TOVAppPropertiesMng> P;
  std::unique_ptr<THotKeySet> Keys;

  void Open(const std::string &HotKeyText = {}) {
    Dir = std::make_unique<TTempDir>();
    std::filesystem::create_directories(Dir->File("prog"));
    qputenv("XDG_CONFIG_HOME", Dir->File("config").c_str());
    P = std::make_unique<TOVAppPropertiesMng>(Dir->File("prog/ovdesk"), Dir->File("user/"));
    if (!HotKeyText.empty())
      WriteTextFile(P->HotKeyFile(), HotKeyText);
    Keys = std::make_unique<THotKeySet>();
    P->SetAMHotKeys(Keys.get());
  }

private slots:
  void cleanup() {
    P.reset();
    Keys.reset();
    Dir.reset();
  }

  void cancelWritesNothingAndOkWaitsForAChange() {
    Open();
    P->Save();
    const std::string Settings = ReadTextFile(P->SettingsFile());
    const std::string HotKeys = ReadTextFile(P->HotKeyFile());
    TFrmOptions F;
    F.SetProperties(P.get());
    F.show();
    QVERIFY(!F.bOk->isEnabled());
    F.bOk->click();
    QVERIFY2(F.isVisible(), "Ok without a change does nothing");
    F.bCancel->click();
    QCOMPARE(F.result(), int(QDialog::Rejected));
    QCOMPARE(ReadTextFile(P->SettingsFile()), Settings);
    QCOMPARE(ReadTextFile(P->HotKeyFile()), HotKeys);
  }

  void okWritesEverySetting() {
    Open();
    QVERIFY(!std::filesystem::exists(P->SettingsFile()));
    TFrmOptions F;
    F.SetProperties(P.get());
    F.show();
    int Changes = 0;
    P->OnChange = [&](TOVAppPropertiesMng &) { ++Changes; };
    F.cbStartupMinimize->click();
    F.cbMinimizeToTray->click();
    QVERIFY(F.bOk->isEnabled());
    F.bOk->click();
    QCOMPARE(F.result(), int(QDialog::Accepted));
    QCOMPARE(Changes, 1);
    const std::string Text = ReadTextFile(P->SettingsFile());
    for (const char *Line :
         {"StartupMinimize=Y", "MinimizeToTray=Y", "AutoStart=N", "RowHeight=22", "MaxFileSize=20",
          "DTRoundType=1", "HighlightOverdueTask=Y", "ViewNoteAsPlainText=N",
          "ReminderSoundEnable=Y", "DurationOverdue1=0"})
      QVERIFY2(Text.find(Line) != std::string::npos, Line);
  }

  // The one box ticked, Ok writes it and every other option in its section,
  // keeping what the file held (the server password is never written).
  void runMinimizedRewritesTheWholeFile() {
    Open();
    WriteTextFile(P->SettingsFile(), "[General]\nRowHeight=30\nServerPassword=kept\n"
                                     "[Connection]\nSearchHosts=alpha, beta\n");
    P->Load();
    TFrmOptions F;
    F.SetProperties(P.get());
    F.show();
    QCOMPARE(F.cbStartupMinimize->text(), QStringLiteral("Run program minimized"));
    F.cbStartupMinimize->click();
    F.bOk->click();
    QCOMPARE(F.result(), int(QDialog::Accepted));
    TSettings S(P->SettingsFile());
    const struct {
      const char *Section, *Key, *Value;
    } Cases[] = {{"General", "StartupMinimize", "Y"},
                 {"General", "RowHeight", "30"},
                 {"General", "ServerPassword", "kept"},
                 {"General", "MinimizeToTray", "N"},
                 {"General", "AutoStart", "N"},
                 {"Connection", "SearchHosts", "alpha, beta"},
                 {"Connection", "SearchSubnets", "N"},
                 {"Database", "server_port", "6725"},
                 {"TaskList", "ViewNoteAsPlainText", "N"},
                 {"Attachment", "MaxFileSize", "20"}};
    for (const auto &C : Cases)
      QVERIFY2(S.ReadString(C.Section, C.Key, "(missing)") == C.Value,
               qPrintable(QStringLiteral("[%1] %2").arg(C.Section, C.Key)));
  }

  void aChangeBackStillEnablesOk() {
    Open();
    TFrmOptions F;
    F.SetProperties(P.get());
    F.cbMinimizeToTray->click();
    F.cbMinimizeToTray->click();
    QVERIFY(F.bOk->isEnabled());
  }

  void uncheckedRowIsDisabledAndKeepsItsCombination() {
    Open();
    TFrmOptions F;
    F.SetProperties(P.get());
    auto &Row = F.HotKeyRows[0];
    QCOMPARE(Row.Enabled->text(), QStringLiteral("Restore from tray"));
    QVERIFY(Row.Enabled->isChecked() && Row.Ctrl->isChecked() && Row.Alt->isChecked());
    QVERIFY(Row.Key->isEnabled());
    Row.Enabled->click();
    for (QWidget *W :
         std::initializer_list<QWidget *>{Row.Ctrl, Row.Shift, Row.Alt, Row.Win, Row.Key})
      QVERIFY(!W->isEnabled());
    F.bOk->click();
    QCOMPARE(F.result(), int(QDialog::Accepted));
    QVERIFY(!Keys->Item(0).Enabled);
    QCOMPARE(HotKeyName(Keys->Item(0).Key), std::string("S"));
    QCOMPARE(int(Keys->Item(0).Modifiers), HotKeyCtrl | HotKeyAlt);
    THotKeySet Stored;
    Stored.LoadFromFile(P->HotKeyFile());
    QVERIFY(!Stored.Item(0).Enabled);
    QCOMPARE(Stored.Item(0).Key, Keys->Item(0).Key);
  }

  void limitsAndAFreshKeyPicker() {
    Open();
    TFrmOptions F;
    QCOMPARE(F.seMaxFileSize->minimum(), 1);
    QCOMPARE(F.seMaxFileSize->maximum(), 100);
    QCOMPARE(F.seRowHeight->minimum(), 0);
    QCOMPARE(F.seRowHeight->maximum(), 40);
    QCOMPARE(F.HotKeyRows[1].Key->GetId().toInt(), 34);
    QCOMPARE(F.HotKeyRows[1].Key->currentText(), QStringLiteral("A"));
    QCOMPARE(F.HotKeyRows[1].Key->count(), HotKeyLastKey);
    QCOMPARE(F.HotKeyRows[1].Key->itemText(0), QStringLiteral("Cancel"));
  }

  void twoStoredHotKeysBecomeTheDefaults() {
    Open("[HotKey0]\nKey=76\nModifiers=8\nEnabled=N\n[HotKey1]\nKey=77\nModifiers=8\nEnabled=N\n");
    TFrmOptions F;
    F.SetProperties(P.get());
    const char *Keys[] = {"S", "H", "T"};
    for (int I = 0; I < 3; ++I) {
      auto &Row = F.HotKeyRows[I];
      QVERIFY(Row.Enabled->isChecked());
      QVERIFY(Row.Ctrl->isChecked() && Row.Alt->isChecked());
      QVERIFY(!Row.Shift->isChecked() && !Row.Win->isChecked());
      QCOMPARE(Row.Key->currentText(), QString(Keys[I]));
    }
  }

  void fewerThanThreeItemsLeaveThePageAlone() {
    Open();
    TFrmOptions F;
    P->SetAMHotKeys(nullptr);
    THotKeySet Short;
    Short.Add(1, 0, false);
    // Bypassing the settings object's top-up: a set it would not load.
    P->SetAMHotKeys(&Short);
    Short.Clear();
    Short.Add(53, HotKeyWin, true);
    F.SetProperties(P.get());
    QVERIFY2(!F.HotKeyRows[0].Enabled->isChecked() && !F.HotKeyRows[0].Win->isChecked(),
             "rows keep their fresh state");
    F.cbMinimizeToTray->click();
    F.bOk->click();
    QCOMPARE(F.result(), int(QDialog::Accepted));
    QCOMPARE(Short.Count(), std::size_t(1));
    QVERIFY(Short.Item(0).Enabled);
    QCOMPARE(int(Short.Item(0).Modifiers), int(HotKeyWin));
    QCOMPARE(Short.Item(0).Key, 53);
    P->SetAMHotKeys(nullptr);
  }

  void treeSelectsPagesAndCaption() {
    Open();
    TFrmOptions F;
    F.SetProperties(P.get());
    QCOMPARE(F.tree->topLevelItemCount(), 5);
    QCOMPARE(F.lCaption->text(), QStringLiteral(" General"));
    const QString Names[] = {"General", "Attachments", "Global Hot Keys", "Task list and tree",
                             "Sounds"};
    const QString Files[] = {"options-general", "options-attachments", "options-hotkeys",
                             "options-tasklist", "options-sounds"};
    F.resize(640, 400);
    for (int I = 0; I < 5; ++I) {
      QTreeWidgetItem *Node = F.tree->topLevelItem(I);
      QCOMPARE(Node->text(0), Names[I]);
      F.tree->setCurrentItem(Node);
      QCOMPARE(F.pc->currentIndex(), I);
      QCOMPARE(F.lCaption->text(), QStringLiteral(" ") + Names[I]);
      QVERIFY(!zel::testing::GrabToPng(F, Files[I]).isEmpty());
    }
  }

  // A preview still playing ends with the dialog, however it closes.
  void closingStopsTheSound_data() {
    QTest::addColumn<QString>("How");
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("Ok after a change") << "ok";
  }
  void closingStopsTheSound() {
    QFETCH(QString, How);
    Open();
    const std::string Wav = Dir->File("long.wav");
    WriteTextFile(Wav, WavFile(20));
    TFrmOptions F;
    F.SetProperties(P.get());
    F.show();
    F.eReminderSoundFile->setText(QString::fromStdString(Wav));
    F.bReminderPlay->click();
    QObject *Sound = SoundOf(F);
    if (!Sound)
      QSKIP("built without Qt Multimedia");
    if (!QTest::qWaitFor([&] { return Sound->property("playing").toBool(); }, 5000))
      QSKIP("this machine plays no sound");
    if (How == "cancel")
      F.bCancel->click();
    else if (How == "escape")
      QTest::keyClick(&F, Qt::Key_Escape);
    else
      F.bOk->click();
    QVERIFY(!F.isVisible());
    QVERIFY(!Sound->property("playing").toBool());
  }

  void overdueAndGroupBoxesEnableTheirEditors() {
    Open();
    TFrmOptions F;
    F.SetProperties(P.get());
    QVERIFY(F.cpOverdueColor->isEnabled());
    QVERIFY(!F.cpTaskGroupColor->isEnabled());
    F.cbHighlightOverdueTask->click();
    F.cbHighlightTaskGroup->click();
    F.cbReminderSound->click();
    for (QWidget *W :
         std::initializer_list<QWidget *>{F.cpOverdueColor, F.cpColorBefore1, F.cpColorBefore2,
                                          F.deOverdue1, F.deOverdue2, F.eReminderSoundFile})
      QVERIFY(!W->isEnabled());
    QVERIFY(F.cpTaskGroupColor->isEnabled());
    QVERIFY(F.eNotificationSoundFile->isEnabled());
  }
};

QTEST_MAIN(TFrmOptionsTest)
#include "FrmOptionsQtTest.moc"
