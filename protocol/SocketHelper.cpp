#include "protocol/SocketHelper.h"

namespace zel::protocol {

bool TFBPacketInfo::AllDone() const {
  for (const auto &P : Parts)
    if (!P.Done)
      return false;
  return true;
}

void TFBConfirmArray::Push(TFBConfirmItem Item) {
  std::lock_guard<std::mutex> G(FLock);
  FItems.push_back(Item);
}

std::vector<TFBConfirmItem> TFBConfirmArray::TakeAll() {
  std::lock_guard<std::mutex> G(FLock);
  std::vector<TFBConfirmItem> Out(FItems.begin(), FItems.end());
  FItems.clear();
  return Out;
}

size_t TFBConfirmArray::Count() {
  std::lock_guard<std::mutex> G(FLock);
  return FItems.size();
}

void TFBConfirmArray::Clear() {
  std::lock_guard<std::mutex> G(FLock);
  FItems.clear();
}

TFBCustomSocketHelper::TFBCustomSocketHelper() : FClock(SystemTickMs) {}

TFBCustomSocketHelper::~TFBCustomSocketHelper() = default;

void TFBCustomSocketHelper::SetIOHandler(std::shared_ptr<TFBIOHandler> Handler) {
  std::lock_guard<std::recursive_mutex> G(FLock);
  FIOHandler = std::move(Handler);
}

std::shared_ptr<TFBIOHandler> TFBCustomSocketHelper::IOHandler() {
  std::lock_guard<std::recursive_mutex> G(FLock);
  return FIOHandler;
}

void TFBCustomSocketHelper::Clear() {
  std::lock_guard<std::recursive_mutex> G(FLock);
  FPackets.clear();
  if (FProgress)
    FProgress->End();
  FProgress.reset();
  FProgressId = -1;
}

bool TFBCustomSocketHelper::Connected() {
  std::lock_guard<std::recursive_mutex> G(FLock);
  try {
    return FIOHandler && FIOHandler->Connected();
  } catch (...) {
    return false;
  }
}

void TFBCustomSocketHelper::ProgressStart(int Direction, int32_t PacketId, int64_t Size) {
  if (FProgressId != -1 || Size <= 16 || !FOnProgress)
    return;
  FProgressId = PacketId;
  FProgress = std::make_unique<TFBProgressReporter>(Direction, FOnProgress, FClock);
  FProgress->Start(Size);
}

void TFBCustomSocketHelper::ProgressStep(int32_t PacketId, int64_t Done) {
  if (FProgress && FProgressId == PacketId)
    FProgress->Progress(Done);
}

void TFBCustomSocketHelper::ProgressEnd(int32_t PacketId) {
  if (FProgress && FProgressId == PacketId) {
    FProgress->End();
    FProgress.reset();
    FProgressId = -1;
  }
}

void TFBTxConfirmSocketHelper::QueueConfirmation(TFBConfirmItem Item) {
  FToSend.Push(Item);
  if (OnConfirmQueued)
    OnConfirmQueued();
}

void TFBTxConfirmSocketHelper::Clear() {
  TFBCustomSocketHelper::Clear();
  FToSend.Clear();
  FReceived.Clear();
}

} // namespace zel::protocol
