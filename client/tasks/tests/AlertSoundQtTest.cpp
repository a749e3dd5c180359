// The alerts' sounds: the default files are installed next to the program
// as WAVs; a missing or empty file name plays nothing; ours play where the
// build has Qt Multimedia.
#include "client/tasks/AlertSound.h"

#include <QFile>
#include <QtTest>

using namespace zel::client;

class AlertSoundQtTest : public QObject {
  Q_OBJECT
private slots:
  void theDefaultSoundsAreOurWavs_data() {
    QTest::addColumn<QString>("Name");
    QTest::newRow("notification") << "notification.wav";
    QTest::newRow("reminder") << "reminder.wav";
  }
  void theDefaultSoundsAreOurWavs() {
    QFETCH(QString, Name);
    QFile F(QStringLiteral(ZEL_ALERT_SOUND_DIR) + Name);
    QVERIFY2(F.open(QIODevice::ReadOnly), qPrintable(F.fileName()));
    const QByteArray Head = F.read(12);
    QCOMPARE(Head.left(4), QByteArray("RIFF"));
    QCOMPARE(Head.mid(8, 4), QByteArray("WAVE"));
    QVERIFY(F.size() > 1000);
  }

  void onlyAnExistingFilePlays() {
    TAlertSound S;
    QVERIFY(!S.Play(QString()));
    QVERIFY(!S.Play(QStringLiteral(ZEL_ALERT_SOUND_DIR) + "missing.wav"));
#ifdef ZEL_HAVE_MULTIMEDIA
    QVERIFY(TAlertSound::Available());
#endif
    QCOMPARE(S.Play(QStringLiteral(ZEL_ALERT_SOUND_DIR) + "reminder.wav"),
             TAlertSound::Available());
    S.Stop();
  }
};

QTEST_MAIN(AlertSoundQtTest)
#include "AlertSoundQtTest.moc"
