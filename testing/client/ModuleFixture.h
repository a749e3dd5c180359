// The connection module as the client's tests make it: over a temporary
// per-user folder, a recording UI and the Qt executor. Test code only;
// main thread only (it needs a QApplication).
#pragma once

#include "client/connection/BridgeClientModule.h"
#include "client/connection/QtMainThread.h"
#include "testing/TempDir.h"
#include "testing/client/RecordingConnectionUI.h"

#include <functional>
#include <string>

namespace zel::testing {

struct TModuleFixture {
  // Pins go into the temporary folder; a lost connection retries at once.
  TModuleFixture();
  virtual ~TModuleFixture() = default;

  TTempDir UserDir;
  client::TOVAppPropertiesMng Props;
  TRecordingConnectionUI UI;
  client::TQtMainThread Main;
  client::Tdm_bridge_client Module;

  // Connects the module's bridge client to 127.0.0.1:Port and logs in to
  // DatabaseID; throws what the client throws.
  void ConnectTo(int Port, const std::string &DatabaseID);
};

// Runs Qt's event loop until Done or BoundMs (against hangs); returns Done().
bool SpinUntil(const std::function<bool()> &Done, int BoundMs = 20000);

} // namespace zel::testing
