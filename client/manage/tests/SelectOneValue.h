// Reads one value back through the module in a batch of its own, for tests
// that check what a save left in the database.
#pragma once

#include "client/connection/BridgeClientModule.h"

#include <cstdint>
#include <string>

namespace zel::testing {

// Runs a SELECT of one integer column "n" through the module.
inline int64_t Count(client::Tdm_bridge_client &M, const std::string &SQL) {
  M.BeginPacket();
  M.GetCurrentCommand().AddSQL(SQL, nullptr, "n");
  M.SetRecalcTaskEnabled(false);
  M.ExecutePacket();
  M.SetRecalcTaskEnabled(true);
  const int64_t N = M.ResultByName("n").FieldByName("n").AsLargeInt();
  M.EndPacket();
  return N;
}

// Runs a SELECT of one text column "t" through the module.
inline std::string Text(client::Tdm_bridge_client &M, const std::string &SQL) {
  M.BeginPacket();
  M.GetCurrentCommand().AddSQL(SQL, nullptr, "t");
  M.SetRecalcTaskEnabled(false);
  M.ExecutePacket();
  M.SetRecalcTaskEnabled(true);
  const std::string T = M.ResultByName("t").FieldByName("t").AsString();
  M.EndPacket();
  return T;
}

} // namespace zel::testing
