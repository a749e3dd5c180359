// The client component's requests: one queued request (TFBInOutItem) and
// the ordered, locked list of them with the request id counter
// (TFBInOutManager). The engine of ClientComponent.h drives both.
#pragma once

#include "protocol/Arch.h"
#include "protocol/MemoryStream.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>

namespace zel::protocol {

// One request: its id, body, data type, the reply type it expects, the
// minimum connection stage at which it may go out, and how far it got.
// The waiting thread owns it; the engine's threads touch it under the
// manager's lock; the reply and error are handed over with the done flag.
class TFBInOutItem {
public:
  TFBInOutItem(TMemoryStream Body, int32_t DataType, int32_t ReplyType, int MinStage);

  int32_t RequestId = 0;
  TMemoryStream Body;
  int32_t DataType;
  int32_t ReplyType;
  int MinStage;

  // guarded by the manager's lock
  bool Sent = false;     // all parts written
  bool InFlight = false; // the write thread is writing it
  int32_t PacketId = 0;  // the writer's packet id of the last sending
  bool FailOnLoss =
      false; // a session set-up request: fails instead of waiting for the next connection

  // Stores the reply (or the error) and wakes the waiter; the first call wins.
  void Finish(std::unique_ptr<TArch> Reply, int32_t ReplyDataType, uint8_t Code,
              const std::string &Text);
  bool Done();
  // Waits up to Ms for Finish; true when finished. Throws std::system_error
  // when the wait itself fails.
  bool WaitDone(int Ms);

  // Valid after Done.
  std::unique_ptr<TArch> Reply;
  int32_t ReplyDataType = -1;
  uint8_t ErrorCode = 0;
  std::string ErrorText;

private:
  std::mutex FDoneLock;
  // guarded by FDoneLock
  std::condition_variable FDoneCond;
  bool FDone = false;
};

// The queued requests in order. Safe from any thread.
class TFBInOutManager {
public:
  using TItem = std::shared_ptr<TFBInOutItem>;

  // Gives Item the next request id (the first is 1; never reset) and appends it.
  int32_t AddRequest(const TItem &Item);
  void Remove(const TItem &Item);
  // The first request not sent, not being written and allowed at Stage;
  // nullptr when none. Marks it in flight.
  TItem NextToSend(int Stage);
  // Ends a write: sent with PacketId when Sent, otherwise back to unsent.
  void EndSend(const TItem &Item, bool Sent, int32_t PacketId);
  bool AnyInFlight();
  bool IsSent(const TItem &Item);
  // Stores the reply in the waiting request with that id; false when none waits.
  bool DeliverResult(int32_t RequestId, std::unique_ptr<TArch> &Reply, int32_t ReplyType);
  // Fails the request with that id; false when none waits.
  bool FailRequest(int32_t RequestId, uint8_t Code, const std::string &Text);
  void FailAll(uint8_t Code, const std::string &Text);
  // After a lost connection: a sent request that the service cannot have
  // whole (IsPending(packet id): not every part written) becomes unsent and
  // goes out again; one that may have arrived whole, or a set-up request,
  // fails with code 30 and Text. Returns
  // how many went back to unsent.
  int ResetSent(const std::function<bool(int32_t PacketId)> &IsPending,
                const std::string &UnknownText, const std::string &SetupText);
  size_t Count();

private:
  std::mutex FLock;
  // guarded by FLock
  std::list<TItem> FItems;
  int32_t FNextId = 1;
};

} // namespace zel::protocol
