// Records what a packet builder sends: every batch's queries with their
// names, SQL and parameter lists, in a text form tests compare with.
// Test code only; the builder's thread.
#pragma once

#include "protocol/PacketBuilder.h"

#include <string>
#include <vector>

namespace zel::testing {

struct TRecordedQuery {
  std::string Name;
  std::string SQL;
  // One entry per parameter list: "name=value" items in list order. Values:
  // integers and texts as they are, "null", "blob[<size>]", floats and
  // date-times with up to 15 significant digits.
  std::vector<std::vector<std::string>> Params;
  // The list's items joined by ", ".
  std::string ParamText(size_t List = 0) const;
};
using TRecordedBatch = std::vector<TRecordedQuery>;

// The names of a batch's queries, in order.
std::vector<std::string> QueryNames(const TRecordedBatch &Batch);
// The queries of every command of Packet, in order.
TRecordedBatch RecordPacket(const protocol::TFBPacket &Packet);
// "name=value" of one parameter.
std::string ParamItem(const protocol::TFBParam &Param);

// Wraps Builder's OnSendPacket (which must be set); restores it when
// destroyed.
class TBatchRecorder {
public:
  explicit TBatchRecorder(protocol::TFBPacketBuilder &Builder);
  ~TBatchRecorder();
  TBatchRecorder(const TBatchRecorder &) = delete;
  TBatchRecorder &operator=(const TBatchRecorder &) = delete;

  std::vector<TRecordedBatch> Batches;
  // The names of a batch's queries, in order.
  std::vector<std::string> Names(size_t Batch) const {
    return Batch < Batches.size() ? QueryNames(Batches[Batch]) : std::vector<std::string>{};
  }

private:
  protocol::TFBPacketBuilder &FBuilder;
  protocol::TFBPacketBuilder::TSendPacket FOld;
};

} // namespace zel::testing
