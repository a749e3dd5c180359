// Pictures of windows under test, so that a person can look at what a test
// built. Main thread only (it paints).
#pragma once

#include <QString>

class QWidget;

namespace zel::testing {

// The folder grabbed pictures go to: ZEL_TEST_OUTPUT_DIR from the
// environment, else the one compiled into the test program, else the
// temporary folder's "zel-test-output/". Created when missing.
QString TestOutputDir();

// Lays Widget out at its size hint when it has no size yet, shows it
// offscreen, paints it and writes "<TestOutputDir><Name>.png". Returns the
// file's path, or an empty string when the picture could not be written.
QString GrabToPng(QWidget &Widget, const QString &Name);

} // namespace zel::testing
