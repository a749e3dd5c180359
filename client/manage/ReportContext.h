// What the report dialog and the e-mail wizard need of the running client,
// filled once by the program at start-up (tests fill it with fakes): the
// connection module, the windows of the connection layer, the custom-field
// definitions, the event bus and the template folder. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace zel::client {

class Tdm_bridge_client;
class TConnectionUI;
class TCFManager;
class TOVEventManager;

struct TReportContext {
  Tdm_bridge_client *Module = nullptr; // required
  TConnectionUI *UI = nullptr;         // boxes and opening files; required
  const TCFManager *CFManager = nullptr;
  TOVEventManager *Events = nullptr; // the wizard's update bracket; none: no events
  // Where the templates are found (TOVAppPropertiesMng::XSLTFolder).
  std::string XSLTFolder;
  // Where report files are written; empty: a private folder of the module's.
  std::string OutputFolder;
  // Whether a build may run; empty: the bridge client is active (connected
  // or restoring a lost connection).
  std::function<bool()> IsConnected;

  bool Connected() const;
  // The folder of report files, made with mode 0700 when missing; ends "/".
  std::string ReportFolder() const;
};

// The context ShowTaskReportOptions and ShowSendTaskEmailOptions use.
void SetReportContext(const TReportContext &Context);
const TReportContext &ReportContext();

// A new empty file "<Folder><Prefix>XXXXXX<Extension>" (unique, mode 0600,
// never over an existing file); its path. platform::Exception with the
// system's reason when it cannot be made.
std::string CreateUniqueReportFile(const std::string &Folder, const std::string &Prefix,
                                   const std::string &Extension);

} // namespace zel::client
