// File-type icons by extension, from the icon theme.
#include "widgets/FileIcon.h"

#include <QIcon>
#include <QImage>
#include <QStandardPaths>
#include <QtTest>

using namespace zel::widgets;

class FileIconTest : public QObject {
  Q_OBJECT

private slots:
  // The theme as the program sets it up.
  void initTestCase() {
    QStringList Paths = QIcon::themeSearchPaths();
    Paths << QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                       QStandardPaths::LocateDirectory);
    QIcon::setThemeSearchPaths(Paths);
    QIcon::setThemeName(QStringLiteral("breeze"));
  }

  void typesGetTheirThemeIconAtBothSizes_data() {
    QTest::addColumn<QString>("File");
    QTest::addColumn<QString>("ThemeName");
    QTest::newRow("text") << "a.txt"
                          << "text-plain";
    QTest::newRow("upper-case extension") << "NOTES.TXT"
                                          << "text-plain";
    QTest::newRow("html") << "page.html"
                          << "text-html";
  }
  void typesGetTheirThemeIconAtBothSizes() {
    QFETCH(QString, File);
    QFETCH(QString, ThemeName);
    const QIcon Expected = QIcon::fromTheme(ThemeName);
    if (Expected.isNull())
      QSKIP("the icon theme is not installed");
    QPixmap Large, Small;
    QVERIFY(GetFileIcon(File, &Large, &Small));
    QCOMPARE(Large.size(), QSize(FileIconLargeSize, FileIconLargeSize));
    QCOMPARE(Small.size(), QSize(FileIconSmallSize, FileIconSmallSize));
    QCOMPARE(Large.toImage(), Expected.pixmap(32, 32).toImage());
    QCOMPARE(Small.toImage(), Expected.pixmap(16, 16).toImage());
  }

  void unknownTypesStillGetAnIconAndEitherOutMayBeLeftOut() {
    QPixmap Small;
    QVERIFY(GetFileIcon(QStringLiteral("x.unknownext"), nullptr, &Small));
    QVERIFY(!Small.isNull());
    const QByteArray Png = GetFileIconPng(QStringLiteral("a.txt"));
    QVERIFY(Png.startsWith("\x89PNG"));
    QImage Back;
    QVERIFY(Back.loadFromData(Png, "PNG"));
    QCOMPARE(Back.size(), QSize(16, 16));
  }
};

QTEST_MAIN(FileIconTest)
#include "FileIconQtTest.moc"
