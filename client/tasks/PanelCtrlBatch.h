// Small helpers shared by the task panels' controllers (comments, note):
// sending their work in a batch and telling the others of a task they
// changed. Main thread only.
#pragma once

#include "client/connection/BaseSimpleViewCtrl.h"
#include "client/core/EventManager.h"

#include <cstdint>
#include <utility>

namespace zel::client {

// Sets a flag for as long as the scope lasts, however it ends.
struct TFlagScope {
  bool &Flag;
  explicit TFlagScope(bool &F) : Flag(F) { Flag = true; }
  ~TFlagScope() { Flag = false; }
  TFlagScope(const TFlagScope &) = delete;
  TFlagScope &operator=(const TFlagScope &) = delete;
};

// Runs Work in a batch of Ctrl's own and sends it; the batch is closed
// also when Work or the send fails, and the error goes on.
template <typename F> void RunInOwnBatch(TBaseSimpleViewCtrl &Ctrl, F &&Work) {
  Ctrl.BeginPacket();
  try {
    Work();
    Ctrl.ExecutePacket();
  } catch (...) {
    Ctrl.EndPacket();
    throw;
  }
  Ctrl.EndPacket();
}

// Queues Work into the open batch, else sends it in a batch of its own.
// True only when it was sent here and went through.
template <typename F> bool QueueOrRunBatch(TBaseSimpleViewCtrl &Ctrl, F &&Work) {
  if (Ctrl.InPacket()) {
    Work();
    return false;
  }
  RunInOwnBatch(Ctrl, std::forward<F>(Work));
  return true;
}

// Posts ekTaskEdited for TaskID while Ctrl's own handler of it is off, so
// Ctrl does not reload for its own change; Reregister puts the handler
// back, also when the post fails. Nothing without an event manager.
template <typename F>
void PostTaskEditedToOthers(TBaseSimpleViewCtrl &Ctrl, int32_t TaskID, F &&Reregister) {
  TOVEventManager *M = Ctrl.Listener().Manager();
  if (!M)
    return;
  Ctrl.RegisterEventHandler(ekTaskEdited, nullptr);
  try {
    TOVEventBracket B(*M);
    M->PostEvent(ekTaskEdited, TaskID);
  } catch (...) {
    Reregister();
    throw;
  }
  Reregister();
}

} // namespace zel::client
