#include "testing/qt/GrabWidget.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace zel::testing {

QString TestOutputDir() {
  QString Dir = qEnvironmentVariable("ZEL_TEST_OUTPUT_DIR");
#ifdef ZEL_TEST_OUTPUT_DIR
  if (Dir.isEmpty())
    Dir = QStringLiteral(ZEL_TEST_OUTPUT_DIR);
#endif
  if (Dir.isEmpty())
    Dir = QDir::tempPath() + "/zel-test-output/";
  if (!Dir.endsWith('/'))
    Dir += '/';
  QDir().mkpath(Dir);
  return Dir;
}

QString GrabToPng(QWidget &Widget, const QString &Name) {
  if (Widget.size().isEmpty() || !Widget.testAttribute(Qt::WA_Resized))
    Widget.resize(Widget.sizeHint().expandedTo(QSize(200, 100)));
  Widget.show();
  QApplication::processEvents();
  const QString Path = TestOutputDir() + Name + ".png";
  return Widget.grab().save(Path, "PNG") ? Path : QString();
}

} // namespace zel::testing
