// TFBCustomLogger: log events from any thread, written on the main thread
// when their code reaches MinCode. The service's file logger derives from it.
#pragma once

#include "protocol/MainThread.h"

#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zel::protocol {

// Kinds of a log event; lkNone and values outside the list have no kind
// word. A scoped enum, so that a kind never passes for a code or back.
enum class TFBLogKind : uint8_t { lkNone = 0, lkMessage = 1, lkWarning = 2, lkError = 3 };
using enum TFBLogKind;

// Code of the "Start logging." and "Stop logging." lines: passes any MinCode.
inline constexpr int LogAlwaysCode = 2147483647;

// The current local time as days since 1899-12-30.
double NowAsDateTime();
// A date-time as the log writes it: the locale's date, "-", its time.
std::string FormatLogTime(double Time);

// One log event as a writer hands it to a logger, the one argument of
// every Log in the system. Fields are given by name, in this order:
//   Log({.Kind = lkError, .Code = 99999, .Message = "Read error", .Details = Why});
struct TFBLogEntry {
  TFBLogKind Kind = lkNone;
  int Code = 0;
  // Every field has an initializer, so that an entry may name only the
  // fields it sets.
  std::string Source{}; // usually the peer, "address:port"
  std::string Message{};
  std::string Details{};
  std::any Attached{}; // the service attaches the database name
};

// One logged event; Time is taken when the logger accepts it.
struct TFBLoggerMsg : TFBLogEntry {
  double Time = 0;

  // "<time>: <kind word>- <source> - <message> - <details>", the kind word
  // being "Message: ", "Warning: ", "Error: " or nothing.
  std::string FormatLine() const;
};

// Log is safe from any thread; everything else, OnLog and WriteLog run on
// the main thread. A derived class that writes in WriteLog must call
// SetActive(false) in its own destructor for the "Stop logging." line.
class TFBCustomLogger {
public:
  explicit TFBCustomLogger(TFBMainThread &MainThread);
  virtual ~TFBCustomLogger();
  TFBCustomLogger(const TFBCustomLogger &) = delete;
  TFBCustomLogger &operator=(const TFBCustomLogger &) = delete;

  // When active, queues the event for the main thread; returns at once.
  void Log(TFBLogEntry Entry);

  // A change to true writes an empty line pair and "<time>: Start logging.",
  // a change to false "<time>: Stop logging.", at once on the calling thread.
  virtual void SetActive(bool Value);
  virtual bool GetActive() const;

  int MinCode() const { return FMinCode; }
  void SetMinCode(int Value) { FMinCode = Value; }

  // Fired on the main thread for every event, whatever its code.
  std::function<void(TFBCustomLogger &Sender, const TFBLoggerMsg &Event)> OnLog;

protected:
  // Writes one formatted line (ending in CR LF) of the given code.
  virtual void WriteLog(int Code, const std::string &Line) = 0;
  // Handling of one event on the main thread: OnLog, then WriteLog when the
  // code reaches MinCode.
  void HandleLogMessage(const TFBLoggerMsg &Event);

private:
  TFBMainThread &FMainThread;
  std::atomic<bool> FActive{false};
  std::atomic<bool> FDestroying{false};
  std::atomic<int> FMinCode{0};
  std::shared_ptr<int> FAlive = std::make_shared<int>(0);
};

} // namespace zel::protocol
