#include "testing/client/RecordingConnection.h"

#include "platform/Text.h"
#include "protocol/ReplyStatus.h"

namespace zel::testing {

using namespace protocol;

namespace {

TFieldType TypeOf(const TFieldValue &V) {
  if (std::holds_alternative<int64_t>(V))
    return ftLargeint;
  if (std::holds_alternative<double>(V))
    return ftFloat;
  if (std::holds_alternative<bool>(V))
    return ftBoolean;
  return ftBlob; // texts and nulls: bytes of any length
}

} // namespace

TRecordingConnection::TRecordingConnection() {
  Module.dbc.PacketBuilder().OnSendPacket = [this](TArch &Request) { return Answer(Request); };
}

TRecordingConnection::~TRecordingConnection() = default;

void TRecordingConnection::Script(const std::string &QueryName, TScript S) {
  FScripts[platform::UpperAscii(QueryName)] = std::move(S);
}

void TRecordingConnection::Unscript(const std::string &QueryName) {
  FScripts.erase(platform::UpperAscii(QueryName));
}

void TRecordingConnection::FailNext(int Code, const std::string &Text) {
  FFailures.emplace_back(Code, Text);
}

TRecordingConnection::TScript
TRecordingConnection::Row(std::vector<std::pair<std::string, TFieldValue>> Values) {
  return [Values = std::move(Values)](TMemData &D) {
    for (const auto &[Name, V] : Values)
      if (!D.FindField(Name))
        D.AddField(Name, TypeOf(V), 0);
    D.Open();
    D.Append();
    for (const auto &[Name, V] : Values)
      D.FieldByName(Name).SetAsVariant(V);
    D.Post();
  };
}

std::unique_ptr<TArch> TRecordingConnection::Answer(TArch &) {
  TFBPacketBuilder &B = Module.dbc.PacketBuilder();
  TFBPacket *Sent = B.GetCurrentPacket();
  auto Reply = std::make_unique<TArch>();
  if (Sent)
    Batches.push_back(RecordPacket(*Sent));
  if (!FFailures.empty()) {
    const auto [Code, Text] = FFailures.front();
    FFailures.pop_front();
    WriteReplyStatus(*Reply, Code, Text);
    Reply->GetStream().SetPosition(0);
    return Reply;
  }
  WriteReplyStatus(*Reply, 0, "");
  // The results in a packet of their own: the sent one keeps its state
  // until the reply is read into it.
  TFBPacket Results(B);
  if (Sent)
    for (int C = 0; C < Sent->CommandCount(); ++C)
      for (int Q = 0; Q < Sent->GetCommand(C).QueryCount(); ++Q) {
        const TFBSQLQuery &Query = Sent->GetCommand(C).GetQuery(Q);
        TFBResultItem &Item = Results.Results().ItemForQuery(Query);
        Item.SetSuccess(true);
        auto It = FScripts.find(platform::UpperAscii(Query.Name()));
        if (It != FScripts.end())
          It->second(Item.EnsureDataSet());
      }
  Results.SaveResultToArch(*Reply);
  Reply->GetStream().SetPosition(0);
  return Reply;
}

} // namespace zel::testing
