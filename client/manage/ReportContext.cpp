#include "client/manage/ReportContext.h"

#include "client/connection/BridgeClientModule.h"
#include "platform/Exception.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace zel::client {

namespace {
TReportContext &Global() {
  static TReportContext C;
  return C;
}
} // namespace

bool TReportContext::Connected() const {
  if (IsConnected)
    return IsConnected();
  return Module && Module->dbc.GetActive();
}

std::string TReportContext::ReportFolder() const {
  std::string Folder = OutputFolder;
  if (Folder.empty() && Module)
    Folder = std::filesystem::path(Module->TempFilePath("report")).parent_path().string();
  if (Folder.empty())
    throw platform::Exception("There is no folder for report files.");
  if (Folder.back() != '/')
    Folder += '/';
  if (::mkdir(Folder.c_str(), 0700) != 0 && errno != EEXIST)
    throw platform::Exception("The folder \"" + Folder +
                              "\" cannot be made: " + std::strerror(errno));
  return Folder;
}

void SetReportContext(const TReportContext &Context) { Global() = Context; }
const TReportContext &ReportContext() { return Global(); }

std::string CreateUniqueReportFile(const std::string &Folder, const std::string &Prefix,
                                   const std::string &Extension) {
  std::string Path = Folder + Prefix + "XXXXXX" + Extension;
  const int Fd = ::mkstemps(Path.data(), int(Extension.size()));
  if (Fd < 0)
    throw platform::Exception("The report file in \"" + Folder +
                              "\" cannot be made: " + std::strerror(errno));
  ::close(Fd);
  return Path;
}

} // namespace zel::client
