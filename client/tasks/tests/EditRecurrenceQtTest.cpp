// The recurrence dialog: the day-list index and the rule's day kind in both
// directions, the event-time coupling, the refusals of Ok, the pattern
// carried through the controls for every rule kind, what the dialog hands
// back for each way of closing it; pictures of its four pages.
#include "client/tasks/EditRecurrence.h"
#include "client/ui/DurationEdit.h"
#include "testing/qt/GrabWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QtTest>

#include <cmath>

using namespace zel::client;

namespace {

constexpr double kMinute = 1.0 / 1440;

// The dialog with its error boxes recorded.
struct TRecordedDialog : TFrmEditRecurrence {
  QStringList Errors;
  TRecordedDialog() {
    OnErrorBox = [this](const QString &Message) { Errors << Message; };
  }
};

bool Near(double A, double B) { return std::fabs(A - B) < 1e-6; }

// Presses Press on the dialog once it runs modally.
void WhenModal(std::function<void(TFrmEditRecurrence &)> Press) {
  QTimer::singleShot(0, [Press] {
    auto *Dialog = qobject_cast<TFrmEditRecurrence *>(QApplication::activeModalWidget());
    QVERIFY(Dialog);
    Press(*Dialog);
  });
}

} // namespace

class EditRecurrenceQtTest : public QObject {
  Q_OBJECT

private slots:
  void DayIndexAndKind_data() {
    QTest::addColumn<int>("Index");
    QTest::addColumn<int>("Kind");
    QTest::newRow("day") << 0 << int(trsDay);
    QTest::newRow("weekday") << 1 << int(trsWeekDay);
    QTest::newRow("weekend day") << 2 << int(trsWeekendDay);
    QTest::newRow("Sunday") << 3 << int(trsW7);
    QTest::newRow("Monday") << 4 << int(trsW1);
    QTest::newRow("Tuesday") << 5 << int(trsW2);
    QTest::newRow("Wednesday") << 6 << int(trsW3);
    QTest::newRow("Thursday") << 7 << int(trsW4);
    QTest::newRow("Friday") << 8 << int(trsW5);
    QTest::newRow("Saturday") << 9 << int(trsW6);
  }
  void DayIndexAndKind() {
    QFETCH(int, Index);
    QFETCH(int, Kind);
    QCOMPARE(int(DayIndexToSufixKind(Index)), Kind);
    QCOMPARE(SufixKindToDayIndex(Kind), Index);
    // Only the low seven bits of a stored kind count.
    QCOMPARE(SufixKindToDayIndex(Kind | 0x80), Index);
  }

  void EventTimeCoupling_data() {
    QTest::addColumn<QTime>("Start");
    QTest::addColumn<QTime>("End");
    QTest::addColumn<int>("Minutes");
    QTest::newRow("same day") << QTime(9, 0) << QTime(10, 30) << 90;
    QTest::newRow("over midnight") << QTime(22, 0) << QTime(2, 0) << 240;
    QTest::newRow("equal times are a day") << QTime(8, 0) << QTime(8, 0) << 1440;
  }
  void EventTimeCoupling() {
    QFETCH(QTime, Start);
    QFETCH(QTime, End);
    QFETCH(int, Minutes);
    TRecordedDialog Dialog;
    Dialog.teStart->setTime(Start);
    Dialog.teEnd->setTime(End.addSecs(60)); // a change even when End is the old end
    Dialog.teEnd->setTime(End);
    QCOMPARE(Dialog.cbDuration->GetMinutes(), Minutes);
    QVERIFY(Near(Dialog.Duration(), Minutes * kMinute));
    // Moving the start keeps the duration and moves the end.
    Dialog.teStart->setTime(Start.addSecs(3600));
    QCOMPARE(Dialog.teEnd->time(), End.addSecs(3600));
    // A new duration moves the end.
    Dialog.cbDuration->SetMinutes(30);
    QCOMPARE(Dialog.teEnd->time(), Start.addSecs(3600 + 1800));
  }

  void ZeroDurationIsOneMinute() {
    TRecordedDialog Dialog;
    Dialog.SetDuration(0);
    QVERIFY(Near(Dialog.Duration(), kMinute));
    Dialog.cbDuration->SetMinutes(0);
    QVERIFY(Near(Dialog.Duration(), kMinute));
    Dialog.btnOkClick();
    QVERIFY(Near(Dialog.Duration(), kMinute));
  }

  void OkRefusals_data() {
    QTest::addColumn<int>("EveryNDays");
    QTest::addColumn<int>("DurationDays");
    QTest::addColumn<bool>("Weekly");
    QTest::addColumn<QString>("Error");
    QTest::newRow("gap 2 days, 3 days long")
        << 2 << 3 << false << QStringLiteral("The duration is too long.");
    QTest::newRow("gap 2 days, 2 days long") << 2 << 2 << false << QString();
    QTest::newRow("weekly on no day")
        << 1 << 1 << true << QStringLiteral("Invalid recurrence pattern.");
  }
  void OkRefusals() {
    QFETCH(int, EveryNDays);
    QFETCH(int, DurationDays);
    QFETCH(bool, Weekly);
    QFETCH(QString, Error);
    TRecordedDialog Dialog;
    Dialog.show();
    Dialog.meDay->setText(QString::number(EveryNDays));
    Dialog.cbDuration->SetMinutes(DurationDays * 1440);
    if (Weekly) {
      Dialog.rbWeekly->click();
      for (QCheckBox *Box : Dialog.cbDayOfWeek)
        Box->setChecked(false);
    }
    Dialog.btnOkClick();
    if (Error.isEmpty()) {
      QVERIFY(Dialog.Errors.isEmpty());
      QCOMPARE(Dialog.result(), int(QDialog::Accepted));
    } else {
      QCOMPARE(Dialog.Errors, QStringList{Error});
      QVERIFY(Dialog.isVisible());
    }
  }

  void EmptyNumbersBecomeOne() {
    TRecordedDialog Dialog;
    Dialog.show();
    Dialog.meNumOfWeek->setText(QString());
    Dialog.ValidateNumber(Dialog.meNumOfWeek);
    QCOMPARE(Dialog.meNumOfWeek->text(), QStringLiteral("1"));
    // The day of the month is checked on leaving too, and Ok reads an
    // empty one as 1 rather than failing.
    Dialog.rbMonthly->click();
    Dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&Dialog));
    Dialog.meNumOfDay->setFocus();
    Dialog.meNumOfDay->setText(QString());
    QTest::keyClick(Dialog.meNumOfDay, Qt::Key_Tab);
    QCOMPARE(Dialog.meNumOfDay->text(), QStringLiteral("1"));
    // The mask keeps at most four digits.
    Dialog.meEndAfter->clear();
    Dialog.meEndAfter->setFocus();
    QTest::keyClicks(Dialog.meEndAfter, QStringLiteral("12345x"));
    QCOMPARE(Dialog.meEndAfter->text(), QStringLiteral("1234"));
    QVERIFY(Dialog.rbEndAfter->isChecked()); // entering it picked its range kind
    Dialog.meNumOfDay->setText(QString());
    Dialog.btnOkClick();
    QVERIFY(Dialog.Errors.isEmpty());
    QCOMPARE(Dialog.Recurrence().RuleMonthly1().atDay(), 1);
  }

  // Each rule shown and stored again comes back as it was.
  void PatternRoundTrip_data() {
    QTest::addColumn<int>("Kind");
    for (int k = 0; k < kRecurrenceRuleKindCount; ++k)
      QTest::newRow(qPrintable(QString::number(k))) << k;
  }
  void PatternRoundTrip() {
    QFETCH(int, Kind);
    TRecurrenceManager Source;
    Source.RuleDayly1().SetEveryNDay(3);
    Source.RuleWeekly().SetEveryNWeek(2);
    Source.RuleWeekly().SetWeekDays({2, 4, 7});
    Source.RuleMonthly1().SetAtDay(15);
    Source.RuleMonthly1().SetEveryNMonth(4);
    Source.RuleMonthly2().SetPrefix(troLast);
    Source.RuleMonthly2().SetSufix(trsW7);
    Source.RuleMonthly2().SetEveryNMonth(5);
    Source.RuleYearly1().SetMonth(11);
    Source.RuleYearly1().SetDay(9);
    Source.RuleYearly2().SetPrefix(troSecond);
    Source.RuleYearly2().SetSufix(trsW3);
    Source.RuleYearly2().SetMonth(6);
    Source.Range().SetStart(45000);
    Source.Range().SetKind(trrEndAfterNOccurrences);
    Source.Range().SetCount(12);
    Source.Range().SetEndDate(45400);
    Source.SetActiveRuleKind(static_cast<TRecurrenceRuleKind>(Kind));

    TRecordedDialog Dialog;
    Dialog.SetRecurrence(Source);
    Dialog.StoreRecurrence();
    const TRecurrenceManager &R = Dialog.Recurrence();
    QCOMPARE(int(R.ActiveRuleKind()), Kind);
    QCOMPARE(R.RuleDayly1().EveryNDay(), 3);
    QCOMPARE(R.RuleWeekly().EveryNWeek(), 2);
    QVERIFY(R.RuleWeekly().WeekDays() == TRWeekDaysSet({2, 4, 7}));
    QCOMPARE(R.RuleMonthly1().atDay(), 15);
    QCOMPARE(R.RuleMonthly1().EveryNMonth(), 4);
    QCOMPARE(int(R.RuleMonthly2().Prefix()), int(troLast));
    QCOMPARE(int(R.RuleMonthly2().Sufix()), int(trsW7));
    QCOMPARE(R.RuleMonthly2().EveryNMonth(), 5);
    QCOMPARE(R.RuleYearly1().Month(), 11);
    QCOMPARE(R.RuleYearly1().Day(), 9);
    QCOMPARE(int(R.RuleYearly2().Prefix()), int(troSecond));
    QCOMPARE(int(R.RuleYearly2().Sufix()), int(trsW3));
    QCOMPARE(R.RuleYearly2().Month(), 6);
    QCOMPARE(R.Range().Start(), 45000.0);
    QCOMPARE(int(R.Range().Kind()), int(trrEndAfterNOccurrences));
    QCOMPARE(R.Range().Count(), 12);
    QCOMPARE(R.Range().EndDate(), 45400.0);
  }

  void LastSundayShowsInTheDayList() {
    TRecurrenceManager Source;
    Source.RuleMonthly2().SetPrefix(troLast);
    Source.RuleMonthly2().SetSufix(trsW7);
    Source.SetActiveRuleKind(trkMonthly2);
    TRecordedDialog Dialog;
    Dialog.SetRecurrence(Source);
    QVERIFY(Dialog.rbMonthly->isChecked());
    QCOMPARE(Dialog.pcPattern->currentIndex(), 2);
    QVERIFY(Dialog.rbThe->isChecked());
    QCOMPARE(Dialog.cbWeek->currentText(), QStringLiteral("last"));
    QCOMPARE(Dialog.cbDay->currentIndex(), 3);
    QCOMPARE(Dialog.cbDay->currentText(), QLocale().dayName(7, QLocale::LongFormat));
    // The options of the other variant are off.
    QVERIFY(!Dialog.meNumOfDay->isEnabled());
    QVERIFY(Dialog.cbWeek->isEnabled());
    // Monday is the first weekday box.
    QCOMPARE(Dialog.cbDayOfWeek[0]->text(), QLocale().dayName(1, QLocale::LongFormat));
    QCOMPARE(Dialog.cbMonths->itemText(0), QLocale().monthName(1, QLocale::LongFormat));
  }

  void ExecuteHandsBack_data() {
    QTest::addColumn<QString>("Press");
    QTest::addColumn<bool>("RemoveIn");
    QTest::addColumn<bool>("Result");
    QTest::addColumn<bool>("RemoveOut");
    QTest::addColumn<bool>("Changed");
    QTest::newRow("Ok") << "ok" << false << true << false << true;
    QTest::newRow("Remove") << "remove" << true << true << true << false;
    QTest::newRow("Cancel") << "cancel" << true << false << false << false;
  }
  void ExecuteHandsBack() {
    QFETCH(QString, Press);
    QFETCH(bool, RemoveIn);
    QFETCH(bool, Result);
    QFETCH(bool, RemoveOut);
    QFETCH(bool, Changed);
    TRecurrenceManager Recurrence;
    Recurrence.RuleDayly1().SetEveryNDay(4);
    double Start = 45000 + 9.0 / 24; // its date is dropped
    double Duration = 1.5 / 24;
    bool Remove = RemoveIn;
    bool RemoveEnabled = false;
    WhenModal([&](TFrmEditRecurrence &Dialog) {
      RemoveEnabled = Dialog.btnRemove->isEnabled();
      QCOMPARE(Dialog.teStart->time(), QTime(9, 0));
      QCOMPARE(Dialog.teEnd->time(), QTime(10, 30));
      QCOMPARE(Dialog.meDay->text(), QStringLiteral("4"));
      Dialog.meDay->setText(QStringLiteral("6"));
      Dialog.teStart->setTime(QTime(11, 0));
      if (Press == "ok")
        Dialog.btnOk->click();
      else if (Press == "remove")
        Dialog.btnRemove->click();
      else
        Dialog.btnCancel->click();
    });
    QCOMPARE(ExecuteRecurrenceDialog(Recurrence, Start, Duration, Remove), Result);
    QCOMPARE(RemoveEnabled, RemoveIn);
    QCOMPARE(Remove, RemoveOut);
    QCOMPARE(Recurrence.RuleDayly1().EveryNDay(), Changed ? 6 : 4);
    QVERIFY(Near(Start, Changed ? 11.0 / 24 : 45000 + 9.0 / 24));
    QVERIFY(Near(Duration, 1.5 / 24));
  }

  void Pictures() {
    TRecurrenceManager Source;
    Source.RuleWeekly().SetWeekDays({1, 3, 5});
    TRecordedDialog Dialog;
    Dialog.SetRecurrence(Source);
    Dialog.SetStartTime(9.0 / 24);
    Dialog.SetDuration(1.5 / 24);
    Dialog.show();
    const char *Names[] = {"EditRecurrence_Daily", "EditRecurrence_Weekly",
                           "EditRecurrence_Monthly", "EditRecurrence_Yearly"};
    QRadioButton *Kinds[] = {Dialog.rbDaily, Dialog.rbWeekly, Dialog.rbMonthly, Dialog.rbYearly};
    for (int i = 0; i < 4; ++i) {
      Kinds[i]->click();
      QCOMPARE(Dialog.pcPattern->currentIndex(), i);
      QVERIFY(!zel::testing::GrabToPng(Dialog, Names[i]).isEmpty());
    }
  }
};

QTEST_MAIN(EditRecurrenceQtTest)
#include "EditRecurrenceQtTest.moc"
