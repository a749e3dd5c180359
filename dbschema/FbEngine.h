// Internal: the Firebird OO API entry points, status handling and value
// conversions shared by the database components. Not for callers outside
// dbschema/.
#pragma once

#include <firebird/Interface.h>

#include <cstdint>
#include <string>

#include "dbschema/EngineError.h"

namespace zel::db::fb {

Firebird::IMaster *Master();
Firebird::IProvider *Provider();
Firebird::IUtil *Util();

// A status object and its throwing wrapper for one sequence of calls.
class TStatus {
public:
  TStatus();
  ~TStatus();
  TStatus(const TStatus &) = delete;
  TStatus &operator=(const TStatus &) = delete;
  Firebird::ThrowStatusWrapper *operator&() { return &FWrapper; }

private:
  Firebird::IStatus *FStatus;
  Firebird::ThrowStatusWrapper FWrapper;
};

// The engine error of a failed call.
EFBEngineError ToEngineError(const Firebird::FbException &E);

// Runs F; an engine failure leaves it as EFBEngineError.
template <class F> auto Guard(F &&Fn) -> decltype(Fn()) {
  try {
    return Fn();
  } catch (const Firebird::FbException &E) {
    throw ToEngineError(E);
  }
}

// The engine's name of a database: the bare path for the embedded engine,
// "host:path" for a server.
std::string ConnectionString(const std::string &Host, const std::string &Path);

// Date-times: days since 1899-12-30 (fraction = time of day) <-> engine.
void EncodeDateTime(double Value, ISC_DATE &Date, ISC_TIME &Time);
double DecodeDateTime(ISC_DATE Date, ISC_TIME Time);

} // namespace zel::db::fb
