// Files dropped on the attachments of a task: each becomes a new file
// attachment, all of them in one batch of their own. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class QMimeData;

namespace zel::client {

class Tdm_bridge_client;
class TConnectionUI;
class TOVAppPropertiesMng;
class TOVEventManager;

// The local files of a drop, in drop order; other URLs are left out.
std::vector<std::string> DroppedFileNames(const QMimeData &Data);

// Adds Files to task TaskID: one SP_ATTACHMENTS_IU (kind 2, the file's
// base name and content, change log on) per file, the events 23 and 9
// (TaskID) on Bus (when set) in one bracket, so the refreshes and the
// recalculation travel in the same batch. A file above the settings'
// MaxFileSize, or one that cannot be read, is left out; all such files are
// reported in one error box through UI after the batch. Nothing at all
// without files, for a TaskID below 0 or in archive mode. Returns the
// number of files added; a failed batch propagates its exception (the
// caller's entry point shows it).
int DropFiles(Tdm_bridge_client &Module, TOVEventManager *Bus, TConnectionUI &UI,
              const TOVAppPropertiesMng &Settings, int64_t TaskID,
              const std::vector<std::string> &Files);

} // namespace zel::client
