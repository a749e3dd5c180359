#include "service/ServiceLog.h"

#include "platform/DataFolders.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zel::service {

TFBLoggerFile::TFBLoggerFile(protocol::TFBMainThread &MainThread)
    : protocol::TFBCustomLogger(MainThread) {
  SetMinCode(DefaultLogLevel);
}

TFBLoggerFile::~TFBLoggerFile() { SetActive(false); }

bool TFBLoggerFile::GetActive() const { return protocol::TFBCustomLogger::GetActive() && FOpen; }

void TFBLoggerFile::SetActive(bool Value) {
  if (Value) {
    if (!OpenFile())
      return;
    protocol::TFBCustomLogger::SetActive(true);
  } else {
    protocol::TFBCustomLogger::SetActive(false);
    CloseFile();
  }
}

void TFBLoggerFile::SetLogFileName(const std::string &Name) {
  if (Name == FLogFileName)
    return;
  const bool WasActive = GetActive();
  SetActive(false);
  FLogFileName = Name;
  if (WasActive)
    SetActive(true);
}

bool TFBLoggerFile::OpenFile() {
  std::lock_guard Guard(FFileLock);
  if (FFile >= 0)
    return true;
  FOpenError.clear();
  if (FLogFileName.empty()) {
    FOpenError = "cannot be opened: no file name";
    return false;
  }
  const auto Slash = FLogFileName.rfind('/');
  if (Slash != std::string::npos && Slash > 0 &&
      !platform::ForceDirectories(FLogFileName.substr(0, Slash))) {
    FOpenError = std::string("cannot be opened: ") + std::strerror(errno);
    return false;
  }
  const int Fd = ::open(FLogFileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
  if (Fd < 0) {
    FOpenError = std::string("cannot be opened: ") + std::strerror(errno);
    return false;
  }
  // Readers may share the file; a second writer may not.
  if (::flock(Fd, LOCK_EX | LOCK_NB) != 0) {
    FOpenError = errno == EWOULDBLOCK ? "is locked by another writer"
                                      : std::string("cannot be locked: ") + std::strerror(errno);
    ::close(Fd);
    return false;
  }
  FFile = Fd;
  FOpen = true;
  return true;
}

std::string TFBLoggerFile::OpenError() const {
  std::lock_guard Guard(FFileLock);
  return FOpenError;
}

void TFBLoggerFile::CloseFile() {
  std::lock_guard Guard(FFileLock);
  if (FFile < 0)
    return;
  FOpen = false;
  ::close(FFile); // also drops the lock
  FFile = -1;
}

void TFBLoggerFile::WriteLog(int /*Code*/, const std::string &Line) {
  std::lock_guard Guard(FFileLock);
  if (FFile < 0)
    return;
  const char *P = Line.data();
  size_t Left = Line.size();
  while (Left > 0) {
    const ssize_t N = ::write(FFile, P, Left);
    if (N < 0) {
      if (errno == EINTR)
        continue;
      return; // a full disk loses the line, never the service
    }
    P += N;
    Left -= static_cast<size_t>(N);
  }
}

} // namespace zel::service
