// TInputFilter: while a request waits, the main thread keeps running Qt's
// event loop (timers, painting, posted work), but what the user types or
// clicks must not reach the windows: it could start a second action in the
// middle of the first. Main thread only.
#pragma once

#include <QObject>

#include <functional>

namespace zel::client {

// An application-wide event filter. While Waiting() is true it drops key
// presses and releases, shortcuts, input-method events, context-menu
// requests and presses, releases and double clicks of the left, right and
// middle buttons; a left-button release first ends the mouse grab held by
// its receiver. Everything else passes (painting, timers, posted work,
// mouse moves, the wheel). Installs itself on the application when made.
class TInputFilter : public QObject {
public:
  explicit TInputFilter(std::function<bool()> Waiting, QObject *Parent = nullptr);
  ~TInputFilter() override;

  // Events dropped so far (test aid).
  int Dropped() const { return FDropped; }

protected:
  bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
  std::function<bool()> FWaiting;
  int FDropped = 0;
};

} // namespace zel::client
