// A recording fake of the connection module for the client's tests: the
// real Tdm_bridge_client over a temporary per-user folder and a recording
// UI, whose batches never leave the process. Every batch sent is recorded
// (queries' names, SQL and parameter lists); replies carry the datasets the
// test scripted by query name; a scripted failure fails the next batch with
// its code and text. Test code only; main thread only (it needs a
// QApplication).
#pragma once

#include "testing/client/BatchRecorder.h"
#include "testing/client/ModuleFixture.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace zel::testing {

class TRecordingConnection : public TModuleFixture {
public:
  // Fills the result dataset of a query (fields, then rows).
  using TScript = std::function<void(protocol::TMemData &DataSet)>;

  TRecordingConnection();
  ~TRecordingConnection() override;

  // Every batch sent, in order.
  std::vector<TRecordedBatch> Batches;
  // The names of one batch's queries.
  std::vector<std::string> Names(size_t Batch) const {
    return Batch < Batches.size() ? QueryNames(Batches[Batch]) : std::vector<std::string>{};
  }

  // Every later reply gives the query of that name (without regard to
  // case) the rows Script makes, until Unscript.
  void Script(const std::string &QueryName, TScript Script);
  void Unscript(const std::string &QueryName);
  // The next batch fails with Code and Text (recorded all the same).
  void FailNext(int Code, const std::string &Text);
  // One-row script helper: columns of the given names and values.
  static TScript Row(std::vector<std::pair<std::string, protocol::TFieldValue>> Values);

private:
  std::unique_ptr<protocol::TArch> Answer(protocol::TArch &Request);
  std::map<std::string, TScript> FScripts; // by upper-cased name
  std::deque<std::pair<int, std::string>> FFailures;
};

} // namespace zel::testing
