// The Qt main-thread executor, the input filter and the guards that keep
// exceptions inside the event loop.
#include "client/connection/InputFilter.h"
#include "client/connection/QtMainThread.h"
#include "client/connection/RunGuarded.h"
#include "testing/client/ModuleFixture.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace zel::client;

namespace {

// A window that counts what reaches it.
class TCountingWidget : public QWidget {
public:
  int Presses = 0, Releases = 0, Keys = 0, Paints = 0, Menus = 0;

protected:
  void mousePressEvent(QMouseEvent *) override { ++Presses; }
  void mouseReleaseEvent(QMouseEvent *) override { ++Releases; }
  void mouseDoubleClickEvent(QMouseEvent *) override { ++Presses; }
  void keyPressEvent(QKeyEvent *) override { ++Keys; }
  void contextMenuEvent(QContextMenuEvent *) override { ++Menus; }
  void paintEvent(QPaintEvent *) override {
    ++Paints;
    QPainter(this).fillRect(rect(), Qt::white);
  }
};

} // namespace

class TQtMainThreadTest : public QObject {
  Q_OBJECT

private slots:
  void postsFromEightThreadsRunInPostingOrderPerThread() {
    TQtMainThread Main;
    constexpr int Threads = 8, PerThread = 500;
    std::vector<std::vector<int>> Seen(Threads);
    std::vector<int> Order; // thread of each run, in run order
    std::atomic<bool> OffMain{false};
    std::vector<std::thread> Workers;
    for (int T = 0; T < Threads; ++T)
      Workers.emplace_back([&, T] {
        for (int I = 0; I < PerThread; ++I)
          Main.Post([&, T, I] {
            if (!Main.IsMainThread())
              OffMain = true;
            Seen[T].push_back(I);
            Order.push_back(T);
          });
      });
    for (auto &W : Workers)
      W.join();
    QVERIFY(zel::testing::SpinUntil([&] { return Order.size() == size_t(Threads * PerThread); }));
    QVERIFY(!OffMain);
    for (int T = 0; T < Threads; ++T) {
      QCOMPARE(Seen[T].size(), size_t(PerThread));
      for (int I = 0; I < PerThread; ++I)
        QCOMPARE(Seen[T][I], I);
    }
    QCOMPARE(Main.Pending(), size_t(0));
  }

  void workPostedDuringAHandlersWaitRunsAfterThatHandler() {
    TQtMainThread Main;
    std::vector<std::string> Log;
    Main.Post([&] {
      Log.push_back("first begins");
      std::thread([&] { Main.Post([&] { Log.push_back("posted during the wait"); }); }).join();
      Main.Post([&] { Log.push_back("posted by the handler"); });
      // A wait keeps the event loop going, as a request's wait does.
      QElapsedTimer T;
      T.start();
      while (T.elapsed() < 150)
        Main.ProcessMessages();
      Log.push_back("first ends");
    });
    Main.Post([&] { Log.push_back("second"); });
    QVERIFY(zel::testing::SpinUntil([&] { return Log.size() == 5; }));
    const std::vector<std::string> Want{"first begins", "first ends", "second",
                                        "posted during the wait", "posted by the handler"};
    QCOMPARE(Log, Want);
  }

  void processMessagesRunsQueuedWorkOutsideAHandler() {
    TQtMainThread Main;
    int Runs = 0;
    Main.Post([&] { ++Runs; });
    Main.ProcessMessages();
    QCOMPARE(Runs, 1);
  }

  void aThrowingHandlerReachesTheErrorSinkAndLaterWorkStillRuns() {
    TQtMainThread Main;
    std::vector<std::string> Errors;
    const TErrorSink Old = SetErrorSink([&](const std::string &M) { Errors.push_back(M); });
    bool Later = false;
    Main.Post([] { throw std::runtime_error("handler failed"); });
    Main.Post([] { throw 42; });
    Main.Post([&] { Later = true; });
    QVERIFY(zel::testing::SpinUntil([&] { return Later; }));
    SetErrorSink(Old);
    const std::vector<std::string> Want{"handler failed", "Unknown error."};
    QCOMPARE(Errors, Want);
  }

  void aShutDownExecutorRefusesWork() {
    TQtMainThread Main;
    int Runs = 0;
    QVERIFY(Main.Post([&] { ++Runs; }));
    Main.Shutdown();
    QVERIFY(!Main.Post([&] { ++Runs; }));
    QCoreApplication::processEvents();
    QCOMPARE(Runs, 0);
  }

  void theApplicationsNotifyShowsAnEventHandlersException() {
    std::vector<std::string> Errors;
    const TErrorSink Old = SetErrorSink([&](const std::string &M) { Errors.push_back(M); });
    QTimer Timer;
    Timer.setSingleShot(true);
    connect(&Timer, &QTimer::timeout, [] { throw std::runtime_error("timer failed"); });
    Timer.start(0);
    QVERIFY(zel::testing::SpinUntil([&] { return !Errors.empty(); }));
    SetErrorSink(Old);
    QCOMPARE(Errors.front(), std::string("timer failed"));
  }

  void runGuardedReportsWhetherTheWorkReturned() {
    std::vector<std::string> Errors;
    const TErrorSink Old = SetErrorSink([&](const std::string &M) { Errors.push_back(M); });
    QVERIFY(RunGuarded([] {}));
    QVERIFY(!RunGuarded([] { throw std::logic_error(""); }));
    SetErrorSink(Old);
    QCOMPARE(Errors, std::vector<std::string>{"Unknown error."});
  }

  void theInputFilterDropsUserInputOnlyWhileWaiting() {
    bool Waiting = true;
    TInputFilter Filter([&] { return Waiting; });
    TCountingWidget W;
    W.resize(200, 100);
    W.show();
    QVERIFY(QTest::qWaitForWindowExposed(&W));
    const int PaintsBefore = W.Paints;

    QTest::mouseClick(&W, Qt::LeftButton);
    QTest::mouseClick(&W, Qt::RightButton);
    QTest::mouseClick(&W, Qt::MiddleButton);
    QTest::mouseDClick(&W, Qt::LeftButton);
    QTest::keyClick(&W, Qt::Key_A);
    QContextMenuEvent Menu(QContextMenuEvent::Mouse, QPoint(5, 5), W.mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(&W, &Menu);
    W.update();
    QVERIFY(zel::testing::SpinUntil([&] { return W.Paints > PaintsBefore; }));
    QCOMPARE(W.Presses, 0);
    QCOMPARE(W.Releases, 0);
    QCOMPARE(W.Keys, 0);
    QCOMPARE(W.Menus, 0);
    QVERIFY(Filter.Dropped() > 0);

    Waiting = false;
    QTest::mouseClick(&W, Qt::LeftButton);
    QTest::keyClick(&W, Qt::Key_A);
    QCOMPARE(W.Presses, 1);
    QCOMPARE(W.Releases, 1);
    QCOMPARE(W.Keys, 1);
  }

  void aDroppedLeftReleaseEndsTheMouseGrab() {
    bool Waiting = false;
    TInputFilter Filter([&] { return Waiting; });
    TCountingWidget W;
    W.resize(100, 100);
    W.show();
    QVERIFY(QTest::qWaitForWindowExposed(&W));
    W.grabMouse();
    QCOMPARE(QWidget::mouseGrabber(), &W);
    Waiting = true;
    QTest::mouseRelease(&W, Qt::RightButton);
    QCOMPARE(QWidget::mouseGrabber(), &W);
    QTest::mouseRelease(&W, Qt::LeftButton);
    QCOMPARE(QWidget::mouseGrabber(), nullptr);
    QCOMPARE(W.Releases, 0);
  }
};

// QTEST_MAIN with the client's own application object, whose notify is
// under test.
int main(int argc, char **argv) {
  TGuardedApplication App(argc, argv);
  TQtMainThreadTest Test;
  return QTest::qExec(&Test, argc, argv);
}
#include "QtMainThreadQtTest.moc"
