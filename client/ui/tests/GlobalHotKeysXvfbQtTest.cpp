// Global hot keys on a real X11 server: a private Xvfb is started for this
// program (the tests skip without one), the settings object's hot keys are
// grabbed and key presses are sent through XTest.
#include "client/core/AppPropertiesMng.h"
#include "client/ui/GlobalHotKeys.h"
#include "testing/TempDir.h"

#include <QApplication>
#include <QtTest>

#include <X11/keysym.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

using namespace zel::client;

namespace {

pid_t XvfbPid = -1;

// Starts Xvfb on a free display and sets DISPLAY; false when it cannot.
bool StartXvfb() {
  int Fds[2];
  if (pipe(Fds) != 0)
    return false;
  XvfbPid = fork();
  if (XvfbPid < 0)
    return false;
  if (XvfbPid == 0) {
    close(Fds[0]);
    const std::string Fd = std::to_string(Fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", Fd.c_str(), "-nolisten", "tcp", "-screen", "0",
           "640x480x24", static_cast<char *>(nullptr));
    _exit(127);
  }
  close(Fds[1]);
  std::string Display;
  pollfd P{Fds[0], POLLIN, 0};
  char C;
  while (poll(&P, 1, 10000) > 0 && read(Fds[0], &C, 1) == 1 && C != '\n')
    Display += C;
  close(Fds[0]);
  if (Display.empty()) {
    kill(XvfbPid, SIGTERM);
    waitpid(XvfbPid, nullptr, 0);
    XvfbPid = -1;
    return false;
  }
  setenv("DISPLAY", (":" + Display).c_str(), 1);
  return true;
}

void StopXvfb() {
  if (XvfbPid > 0) {
    kill(XvfbPid, SIGTERM);
    waitpid(XvfbPid, nullptr, 0);
  }
}

// Presses and releases Syms in order, then releases them backwards, from a
// connection of its own (as another program would).
void SendKeys(std::initializer_list<xcb_keysym_t> Syms) {
  xcb_connection_t *C = xcb_connect(nullptr, nullptr);
  QVERIFY(C && !xcb_connection_has_error(C));
  xcb_key_symbols_t *KS = xcb_key_symbols_alloc(C);
  std::vector<xcb_keycode_t> Codes;
  for (xcb_keysym_t S : Syms) {
    xcb_keycode_t *K = xcb_key_symbols_get_keycode(KS, S);
    QVERIFY(K);
    Codes.push_back(K[0]);
    std::free(K);
  }
  for (xcb_keycode_t K : Codes)
    xcb_test_fake_input(C, XCB_KEY_PRESS, K, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  for (auto It = Codes.rbegin(); It != Codes.rend(); ++It)
    xcb_test_fake_input(C, XCB_KEY_RELEASE, *It, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
  // A round trip: the server has taken the keys when it answers.
  std::free(xcb_get_input_focus_reply(C, xcb_get_input_focus(C), nullptr));
  xcb_key_symbols_free(KS);
  xcb_disconnect(C);
}

} // namespace

class TGlobalHotKeysXvfbTest : public QObject {
  Q_OBJECT
  zel::testing::TTempDir Dir;

private slots:
  void init() {
    if (XvfbPid <= 0)
      QSKIP("Xvfb is not available");
  }

  void ctrlAltTRunsTheNewTaskCallback() {
    std::filesystem::create_directories(Dir.File("prog"));
    qputenv("XDG_CONFIG_HOME", Dir.File("config").c_str());
    TOVAppPropertiesMng P(Dir.File("prog/ovdesk"), Dir.File("user/"));
    TGlobalHotKeys H;
    QVERIFY(H.Available());
    std::string Ran;
    P.SetHotKeyOnRestore([&] { Ran += "R"; });
    P.SetHotKeyOnNewTask([&] { Ran += "N"; });
    P.SetAMHotKeys(&H);
    QVERIFY(H.IsGrabbed(0) && H.IsGrabbed(1) && H.IsGrabbed(2));

    SendKeys({XK_Control_L, XK_Alt_L, XK_t});
    QTRY_COMPARE(Ran, std::string("N"));
    // A key without its modifiers is not taken.
    SendKeys({XK_t});
    SendKeys({XK_Control_L, XK_Alt_L, XK_s});
    QTRY_COMPARE(Ran, std::string("NR"));

    // A disabled item lets its combination go.
    H.SetEnabled(2, false);
    QVERIFY(!H.IsGrabbed(2));
    SendKeys({XK_Control_L, XK_Alt_L, XK_t});
    SendKeys({XK_Control_L, XK_Alt_L, XK_s});
    QTRY_COMPARE(Ran, std::string("NRR"));
    P.SetAMHotKeys(nullptr);
  }

  void mainWindowRegistrationGrabsTheThreeKeys() {
    std::filesystem::create_directories(Dir.File("prog"));
    qputenv("XDG_CONFIG_HOME", Dir.File("config").c_str());
    TOVAppPropertiesMng P(Dir.File("prog/ovdesk"), Dir.File("user2/"));
    TGlobalHotKeys H;
    std::string Ran;
    QVERIFY(RegisterGlobalHotKeys(
        P, H, [&] { Ran += "R"; }, [&] { Ran += "H"; }, [&] { Ran += "N"; }));
    QVERIFY(H.IsGrabbed(0) && H.IsGrabbed(1) && H.IsGrabbed(2));
    SendKeys({XK_Control_L, XK_Alt_L, XK_h});
    QTRY_COMPARE(Ran, std::string("H"));
    SendKeys({XK_Control_L, XK_Alt_L, XK_t});
    QTRY_COMPARE(Ran, std::string("HN"));
    P.SetAMHotKeys(nullptr);
  }
};

int main(int argc, char **argv) {
  if (StartXvfb())
    qputenv("QT_QPA_PLATFORM", "xcb");
  int Rc;
  {
    QApplication App(argc, argv);
    TGlobalHotKeysXvfbTest T;
    Rc = QTest::qExec(&T, argc, argv);
  }
  StopXvfb();
  return Rc;
}

#include "GlobalHotKeysXvfbQtTest.moc"
