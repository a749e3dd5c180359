// Exceptions never cross Qt's event loop: entry points (slots, timers,
// posted work, event handlers) run their work through RunGuarded, and
// TGuardedApplication catches what still reaches notify. Both hand the
// exception's message, whatever its class, to one error sink: the error
// box of the connection module. Main thread only.
#pragma once

#include <QApplication>

#include <functional>
#include <string>

namespace zel::client {

// The message of what Work throws ("Unknown error." for a throw of a type
// that is not a std::exception); empty when it returned normally (an
// exception with an empty message gives "Unknown error." too).
std::string GuardedError(const std::function<void()> &Work);

// Replaces the sink that shows an error's message (nullptr: Qt's warning
// log). Returns the previous one.
using TErrorSink = std::function<void(const std::string &Message)>;
TErrorSink SetErrorSink(TErrorSink Sink);
// Hands Message to the sink; a sink that throws is ignored.
void ShowGuardedError(const std::string &Message);

// Runs Work; what it throws goes to the sink. True when it returned.
bool RunGuarded(const std::function<void()> &Work);

// The application object of the client's programs: an exception thrown by
// an event handler ends at notify, goes to the sink, and the event counts
// as handled.
class TGuardedApplication : public QApplication {
public:
  TGuardedApplication(int &Argc, char **Argv) : QApplication(Argc, Argv) {}
  bool notify(QObject *Receiver, QEvent *Event) override;
};

} // namespace zel::client
