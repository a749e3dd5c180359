#include "protocol/InOutManager.h"

#include <chrono>

namespace zel::protocol {

TFBInOutItem::TFBInOutItem(TMemoryStream Body, int32_t DataType, int32_t ReplyType, int MinStage)
    : Body(std::move(Body)), DataType(DataType), ReplyType(ReplyType), MinStage(MinStage) {}

void TFBInOutItem::Finish(std::unique_ptr<TArch> NewReply, int32_t NewReplyType, uint8_t Code,
                          const std::string &Text) {
  {
    std::lock_guard<std::mutex> G(FDoneLock);
    if (FDone)
      return;
    Reply = std::move(NewReply);
    ReplyDataType = NewReplyType;
    ErrorCode = Code;
    ErrorText = Text;
    FDone = true;
  }
  FDoneCond.notify_all();
}

bool TFBInOutItem::Done() {
  std::lock_guard<std::mutex> G(FDoneLock);
  return FDone;
}

bool TFBInOutItem::WaitDone(int Ms) {
  std::unique_lock<std::mutex> G(FDoneLock);
  return FDoneCond.wait_for(G, std::chrono::milliseconds(Ms), [this] { return FDone; });
}

int32_t TFBInOutManager::AddRequest(const TItem &Item) {
  std::lock_guard<std::mutex> G(FLock);
  Item->RequestId = FNextId;
  FNextId = FNextId == INT32_MAX ? 1 : FNextId + 1;
  FItems.push_back(Item);
  return Item->RequestId;
}

void TFBInOutManager::Remove(const TItem &Item) {
  std::lock_guard<std::mutex> G(FLock);
  FItems.remove(Item);
}

TFBInOutManager::TItem TFBInOutManager::NextToSend(int Stage) {
  std::lock_guard<std::mutex> G(FLock);
  for (auto &I : FItems)
    if (!I->Sent && !I->InFlight && I->MinStage <= Stage && !I->Done()) {
      I->InFlight = true;
      return I;
    }
  return nullptr;
}

void TFBInOutManager::EndSend(const TItem &Item, bool Sent, int32_t PacketId) {
  std::lock_guard<std::mutex> G(FLock);
  Item->InFlight = false;
  Item->Sent = Sent;
  if (Sent)
    Item->PacketId = PacketId;
}

bool TFBInOutManager::AnyInFlight() {
  std::lock_guard<std::mutex> G(FLock);
  for (auto &I : FItems)
    if (I->InFlight)
      return true;
  return false;
}

bool TFBInOutManager::IsSent(const TItem &Item) {
  std::lock_guard<std::mutex> G(FLock);
  return Item->Sent;
}

bool TFBInOutManager::DeliverResult(int32_t RequestId, std::unique_ptr<TArch> &Reply,
                                    int32_t ReplyType) {
  std::lock_guard<std::mutex> G(FLock);
  for (auto &I : FItems)
    if (I->RequestId == RequestId && !I->Done()) {
      I->Finish(std::move(Reply), ReplyType, 0, "");
      return true;
    }
  return false;
}

bool TFBInOutManager::FailRequest(int32_t RequestId, uint8_t Code, const std::string &Text) {
  std::lock_guard<std::mutex> G(FLock);
  for (auto &I : FItems)
    if (I->RequestId == RequestId && !I->Done()) {
      I->Finish(nullptr, -1, Code, Text);
      return true;
    }
  return false;
}

void TFBInOutManager::FailAll(uint8_t Code, const std::string &Text) {
  std::lock_guard<std::mutex> G(FLock);
  for (auto &I : FItems)
    I->Finish(nullptr, -1, Code, Text);
}

int TFBInOutManager::ResetSent(const std::function<bool(int32_t)> &IsPending,
                               const std::string &UnknownText, const std::string &SetupText) {
  std::lock_guard<std::mutex> G(FLock);
  int Back = 0;
  for (auto &I : FItems) {
    if (I->Done())
      continue;
    if (I->FailOnLoss) {
      I->Finish(nullptr, -1, fbeForceDisconnect, SetupText);
      continue;
    }
    if (!I->Sent)
      continue;
    if (IsPending(I->PacketId)) {
      I->Sent = false;
      ++Back;
    } else {
      // The service has it whole: it may have run; sending it again could
      // run it twice.
      I->Finish(nullptr, -1, fbeForceDisconnect, UnknownText);
    }
  }
  return Back;
}

size_t TFBInOutManager::Count() {
  std::lock_guard<std::mutex> G(FLock);
  return FItems.size();
}

} // namespace zel::protocol
