#include "client/connection/RunGuarded.h"

#include <exception>

namespace zel::client {
namespace {

constexpr const char *UnknownErrorText = "Unknown error.";

TErrorSink &Sink() {
  static TErrorSink S;
  return S;
}

} // namespace

std::string GuardedError(const std::function<void()> &Work) {
  try {
    Work();
    return {};
  } catch (const std::exception &E) {
    const std::string Text = E.what();
    return Text.empty() ? UnknownErrorText : Text;
  } catch (...) {
    return UnknownErrorText;
  }
}

TErrorSink SetErrorSink(TErrorSink NewSink) {
  TErrorSink Old = std::move(Sink());
  Sink() = std::move(NewSink);
  return Old;
}

void ShowGuardedError(const std::string &Message) {
  if (!Sink()) {
    qWarning("%s", Message.c_str());
    return;
  }
  // A copy: the sink may replace itself while it runs.
  const TErrorSink Current = Sink();
  try {
    Current(Message);
  } catch (...) {
    qWarning("%s", Message.c_str());
  }
}

bool RunGuarded(const std::function<void()> &Work) {
  const std::string Error = GuardedError(Work);
  if (Error.empty())
    return true;
  ShowGuardedError(Error);
  return false;
}

bool TGuardedApplication::notify(QObject *Receiver, QEvent *Event) {
  bool Handled = true;
  const std::string Error = GuardedError([&] { Handled = QApplication::notify(Receiver, Event); });
  if (Error.empty())
    return Handled;
  ShowGuardedError(Error);
  return true;
}

} // namespace zel::client
