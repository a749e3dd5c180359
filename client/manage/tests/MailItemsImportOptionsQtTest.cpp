// The options dialog of the mail-items import: OK waits for a task group,
// the choices reach the option set and survive in the placement file.
#include "client/manage/MailItemsImportOptions.h"

#include "client/core/Settings.h"
#include "testing/TempDir.h"
#include "testing/qt/GrabWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace zel::client;

namespace {

// Stands in for the task views' picker: "(none)" and two groups.
class TFakePicker : public TTaskGroupPicker {
public:
  explicit TFakePicker(QWidget *Parent) : FCombo(new QComboBox(Parent)) {
    FCombo->addItem(QStringLiteral("(none)"), -1);
    FCombo->addItem(QStringLiteral("Inbox"), 7);
    FCombo->addItem(QStringLiteral("Projects"), 9);
    QObject::connect(FCombo, &QComboBox::currentIndexChanged, FCombo, [this] {
      if (OnChange)
        OnChange();
    });
  }
  QWidget *Widget() override { return FCombo; }
  int32_t GroupID() const override { return FCombo->currentData().toInt(); }
  void SetGroupID(int32_t ID) override {
    const int Index = FCombo->findData(ID);
    FCombo->setCurrentIndex(Index < 0 ? 0 : Index);
  }
  QComboBox *FCombo;
};

QComboBox *Combo(TFrmOutlookImportOptions &D) {
  return static_cast<QComboBox *>(D.Picker()->Widget());
}

// Clicks OK (or Cancel) once the dialog runs; a dialog that stays open
// after the click is cancelled, so a disabled button cannot hang the test.
void ClickLater(TFrmOutlookImportOptions &D, bool Ok) {
  QTimer::singleShot(0, &D, [&D, Ok] {
    (Ok ? D.bOk : D.bCancel)->click();
    if (D.isVisible())
      D.reject();
  });
}

} // namespace

class TMailItemsImportOptionsTest : public QObject {
  Q_OBJECT

  zel::testing::TTempDir FDir;

private slots:
  void init() {
    TFrmBase::SetPlacementFolder(FDir.File("dsk-" + std::to_string(++FRun) + "/"));
    std::filesystem::create_directories(TFrmBase::PlacementFolder());
    TFrmOutlookImportOptions::PickerFactory = [](QWidget *Parent) {
      return std::make_unique<TFakePicker>(Parent);
    };
  }
  void cleanup() {
    TFrmOutlookImportOptions::PickerFactory = nullptr;
    TFrmBase::SetPlacementFolder({});
  }

  void okStaysDisabledUntilAGroupIsChosen() {
    TFrmOutlookImportOptions D;
    QVERIFY(!D.bOk->isEnabled());
    QVERIFY(!D.ActionOk->isEnabled());
    Combo(D)->setCurrentIndex(1);
    QVERIFY(D.bOk->isEnabled());
    Combo(D)->setCurrentIndex(0);
    QVERIFY(!D.bOk->isEnabled());
    // The action refuses too, whatever triggers it.
    D.ActionOk->setEnabled(true);
    D.ActionOk->trigger();
    QCOMPARE(D.result(), int(QDialog::Rejected));
    QVERIFY(!D.isVisible() || D.result() != QDialog::Accepted);
  }

  void withoutAPickerNothingCanBeChosen() {
    TFrmOutlookImportOptions::PickerFactory = nullptr;
    TFrmOutlookImportOptions D;
    QVERIFY(D.Picker() == nullptr);
    QVERIFY(!D.bOk->isEnabled());
  }

  void theDefaultsAndTheChoicesReachTheOptions() {
    TFrmOutlookImportOptions D;
    QVERIFY(D.cbCompleteTasks->isChecked());
    QVERIFY(!D.cbDoNotImportAttachments->isChecked());
    for (QCheckBox *C :
         {D.cbImportTasks, D.cbImportJournals, D.cbImportEvents, D.cbImportContacts,
          D.cbDifferentGroups, D.cbNotImportImportedTasks, D.cbNotImportImportedContacts})
      QVERIFY2(C->isChecked(), qPrintable(C->text()));
    // The last choices are read when the dialog is first shown.
    D.show();
    Combo(D)->setCurrentIndex(2);
    D.eSource->setText(QStringLiteral(" /data/mail "));
    D.cbCompleteTasks->setChecked(false);
    D.cbImportJournals->setChecked(false);
    D.cbNotImportImportedTasks->setChecked(false);
    ClickLater(D, true);
    QVERIFY(D.Execute());
    const TOutlookImportOptions &O = D.Options();
    QCOMPARE(O.TaskGroupId, 9);
    QCOMPARE(O.Source, std::string("/data/mail"));
    QVERIFY(O.ImportCompleted);
    QVERIFY(O.ImportTasks && !O.ImportJournals && O.ImportAppointments && O.ImportContacts);
    QVERIFY(!O.SkipImportedTasks && O.SkipImportedContacts && !O.SkipAttachments);
    QVERIFY(O.DifferentGroups);
  }

  void okWithoutAnyKindOrCancelImportsNothing() {
    {
      TFrmOutlookImportOptions D;
      D.show();
      Combo(D)->setCurrentIndex(1);
      for (QCheckBox *C :
           {D.cbImportTasks, D.cbImportJournals, D.cbImportEvents, D.cbImportContacts})
        C->setChecked(false);
      ClickLater(D, true);
      QVERIFY(!D.Execute());
      QCOMPARE(D.result(), int(QDialog::Accepted));
    }
    TFrmOutlookImportOptions D;
    D.show();
    Combo(D)->setCurrentIndex(1);
    ClickLater(D, false);
    QVERIFY(!D.Execute());
  }

  void theChoicesAreKeptInThePlacementFile() {
    {
      TFrmOutlookImportOptions D;
      D.show();
      Combo(D)->setCurrentIndex(1);
      D.eSource->setText(QStringLiteral("/home/me/export"));
      D.cbDoNotImportAttachments->setChecked(true);
      D.cbImportContacts->setChecked(false);
      D.bOk->click();
    }
    TFrmOutlookImportOptions D;
    const std::string File = D.PlacementFile();
    TSettings S(File);
    QCOMPARE(S.ReadString("Default", "Source", ""), std::string("/home/me/export"));
    QCOMPARE(S.ReadInteger("Default", "TaskGroup", 0), 7LL);
    QVERIFY(S.ReadBool("Default", "DoNotImportAttachments", false));
    QVERIFY(!S.ReadBool("Default", "ImportContacts", true));
    D.show();
    QCOMPARE(D.eSource->text(), QStringLiteral("/home/me/export"));
    QCOMPARE(D.Picker()->GroupID(), 7);
    QVERIFY(D.cbDoNotImportAttachments->isChecked());
    QVERIFY(!D.cbImportContacts->isChecked());
    QVERIFY(D.bOk->isEnabled());
    D.reject();
  }

  void everyControlHasANameAndThePictureIsTaken() {
    TFrmOutlookImportOptions D;
    D.show();
    Combo(D)->setCurrentIndex(1);
    D.eSource->setText(QStringLiteral("/home/me/export"));
    for (QWidget *W : D.findChildren<QWidget *>())
      if (W->focusPolicy() != Qt::NoFocus && W->isWidgetType() &&
          (qobject_cast<QAbstractButton *>(W) || qobject_cast<QLineEdit *>(W) ||
           qobject_cast<QComboBox *>(W)))
        QVERIFY2(!W->accessibleName().isEmpty(), W->metaObject()->className());
    QVERIFY(!zel::testing::GrabToPng(D, "mail-items-import-options").isEmpty());
  }

private:
  int FRun = 0;
};

QTEST_MAIN(TMailItemsImportOptionsTest)
#include "MailItemsImportOptionsQtTest.moc"
