#include "client/manage/MailItems.h"

#include "client/connection/BridgeClientModule.h"
#include "client/core/Convert.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <time.h>

namespace zel::client {

namespace {

double Now() {
  const time_t T = time(nullptr);
  struct tm L {};
  localtime_r(&T, &L);
  return EncodeDate(L.tm_year + 1900, L.tm_mon + 1, L.tm_mday) +
         EncodeTime(L.tm_hour, L.tm_min, L.tm_sec);
}

} // namespace

TBrnOutlookAttachment::TBrnOutlookAttachment(std::string DisplayName, std::string FileName,
                                             std::string Data, std::string Folder)
    : FDisplayName(std::move(DisplayName)), FFileName(std::move(FileName)), FData(std::move(Data)),
      FFolder(std::move(Folder)) {}

TBrnOutlookAttachment::~TBrnOutlookAttachment() {
  if (FCopyPath.empty())
    return;
  // The file may still be open elsewhere for a moment.
  for (int Try = 0; Try < 10; ++Try) {
    std::error_code Error;
    if (std::filesystem::remove(FCopyPath, Error) || !std::filesystem::exists(FCopyPath, Error))
      return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

void TBrnOutlookAttachment::MakeCopy() {
  if (!FCopyPath.empty())
    return;
  std::error_code Error;
  for (unsigned Counter = 1;; ++Counter) {
    char Prefix[16];
    std::snprintf(Prefix, sizeof Prefix, "%08X_", Counter);
    const std::string Path = FFolder + Prefix + FFileName;
    if (std::filesystem::exists(std::filesystem::symlink_status(Path, Error)))
      continue;
    WriteNewFile(Path, FData, 0600);
    FCopyPath = Path;
    return;
  }
}

const std::string &TBrnOutlookAttachment::GetStream() {
  MakeCopy();
  return FData;
}

std::string
TBrnOutlookAttachment::GetIcon(const std::function<std::string(const std::string &Path)> &IconOf) {
  MakeCopy();
  if (!FIconMade) {
    FIcon = IconOf ? IconOf(FCopyPath) : std::string();
    FIconMade = true;
  }
  return FIcon;
}

TBrnOutlookTask::TBrnOutlookTask() : StartDate(Now()), EndDate(StartDate), DueDate(StartDate) {}

TBrnOutlookTask::~TBrnOutlookTask() = default;

void TBrnOutlookTask::NormalizeDates() {
  if (!StartSet && IsRecurring && Recurrence) {
    StartDate = Recurrence->Range().Start();
    StartSet = true;
  }
  if (StartSet && !EndSet) {
    if (IsRecurring && Recurrence && Recurrence->Range().Kind() != trrNoEndDate) {
      EndDate = Recurrence->Range().EndDate();
      EndSet = true;
    } else if (Duration > 0) {
      EndDate = StartDate + Duration / 1440.0;
      EndSet = true;
    } else if (DueSet) {
      EndDate = DueDate;
      EndSet = true;
    }
  }
  if (!StartSet || !EndSet)
    IsRecurring = false;
}

} // namespace zel::client
