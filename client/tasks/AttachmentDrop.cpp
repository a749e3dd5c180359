#include "client/tasks/AttachmentDrop.h"

#include "client/connection/BridgeClientModule.h"
#include "client/core/EventManager.h"

#include <QCoreApplication>
#include <QMimeData>
#include <QUrl>

#include <filesystem>
#include <optional>

namespace zel::client {

namespace {

// Closes the module's batch when the scope ends, sent or not.
class TBatchScope {
public:
  explicit TBatchScope(Tdm_bridge_client &M) : FModule(M) { FModule.BeginPacket(); }
  ~TBatchScope() {
    try {
      FModule.EndPacket();
    } catch (...) {
      // Only a batch closed by somebody else can fail here.
    }
  }
  TBatchScope(const TBatchScope &) = delete;
  TBatchScope &operator=(const TBatchScope &) = delete;

private:
  Tdm_bridge_client &FModule;
};

QString Tr(const char *Text) { return QCoreApplication::translate("TOVAttachmentsViewCtrl", Text); }

} // namespace

std::vector<std::string> DroppedFileNames(const QMimeData &Data) {
  std::vector<std::string> Files;
  for (const QUrl &Url : Data.urls())
    if (Url.isLocalFile())
      Files.push_back(Url.toLocalFile().toStdString());
  return Files;
}

int DropFiles(Tdm_bridge_client &Module, TOVEventManager *Bus, TConnectionUI &UI,
              const TOVAppPropertiesMng &Settings, int64_t TaskID,
              const std::vector<std::string> &Files) {
  if (Files.empty() || TaskID < 0 || Settings.ArchiveMode())
    return 0;
  const int MaxFileSize = Settings.MaxFileSize();
  const uint64_t Limit = uint64_t(std::max(MaxFileSize, 0)) * 1048576u;
  QStringList Refused;
  int Added = 0;
  {
    TBatchScope Batch(Module);
    {
      std::optional<TOVEventBracket> Bracket;
      if (Bus)
        Bracket.emplace(*Bus);
      for (const std::string &File : Files) {
        std::error_code Error;
        const auto Size = std::filesystem::file_size(File, Error);
        if (!Error && Size > Limit) {
          Refused << Tr("The size of file(%1) is bigger than %2 MB")
                         .arg(QString::fromStdString(std::filesystem::path(File).filename()))
                         .arg(MaxFileSize);
          continue;
        }
        try {
          Module.AddSaveAttachment(0, TaskID, 2, File, {}, true);
        } catch (const std::exception &E) {
          // Missing or unreadable: nothing was added for it.
          Refused << QString::fromStdString(E.what());
          continue;
        }
        ++Added;
        if (Bus) {
          Bus->PostEvent(ekAttachmentInserted, TOVEventData());
          Bus->PostEvent(ekTaskEdited, TOVEventData(int32_t(TaskID)));
        }
      }
    }
    if (Added > 0)
      Module.ExecutePacket();
  }
  // After the batch, so that no box waits while it is open.
  if (!Refused.isEmpty())
    UI.ShowError(Refused.join(QLatin1Char('\n')).toStdString());
  return Added;
}

} // namespace zel::client
