#include "client/connection/QtMainThread.h"

#include "client/connection/RunGuarded.h"

#include <QCoreApplication>
#include <QEvent>

namespace zel::client {
namespace {

const QEvent::Type WakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

} // namespace

TQtMainThread::TQtMainThread() : FMainId(std::this_thread::get_id()) {}

TQtMainThread::~TQtMainThread() {
  Shutdown();
  QCoreApplication::removePostedEvents(this, WakeEvent);
}

bool TQtMainThread::Post(std::function<void()> Handler) {
  std::lock_guard<std::mutex> G(FLock);
  if (FShutdown)
    return false;
  FQueue.push_back(std::move(Handler));
  if (!FWakePosted) {
    FWakePosted = true;
    // Under the lock, so that Shutdown cannot run between the check and
    // the post and leave an event aimed at a destroyed object.
    QCoreApplication::postEvent(this, new QEvent(WakeEvent));
  }
  return true;
}

bool TQtMainThread::IsMainThread() const { return std::this_thread::get_id() == FMainId; }

size_t TQtMainThread::Pending() {
  std::lock_guard<std::mutex> G(FLock);
  return FQueue.size();
}

void TQtMainThread::Shutdown() {
  std::deque<std::function<void()>> Dropped;
  std::lock_guard<std::mutex> G(FLock);
  FShutdown = true;
  Dropped.swap(FQueue);
}

bool TQtMainThread::event(QEvent *Event) {
  if (Event->type() != WakeEvent)
    return QObject::event(Event);
  {
    std::lock_guard<std::mutex> G(FLock);
    FWakePosted = false;
  }
  if (!FDispatching)
    Dispatch();
  return true;
}

void TQtMainThread::ProcessMessages() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (!FDispatching)
    Dispatch();
}

void TQtMainThread::Dispatch() {
  FDispatching = true;
  for (;;) {
    std::function<void()> Next;
    {
      std::lock_guard<std::mutex> G(FLock);
      if (FQueue.empty())
        break;
      Next = std::move(FQueue.front());
      FQueue.pop_front();
    }
    RunGuarded(Next);
  }
  FDispatching = false;
}

} // namespace zel::client
