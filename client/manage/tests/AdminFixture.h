// Shared pieces of the administration dialog tests: a dialog whose message
// boxes are recorded, and a dialog over the recording fake of the
// connection module with the events it posts.
#pragma once

#include "client/core/EventListener.h"
#include "testing/client/RecordingConnection.h"

#include <QStringList>

#include <string>
#include <utility>
#include <vector>

namespace zel::testing {

template <class TBase> class TRecorded : public TBase {
public:
  QStringList Shown;
  bool Connected = true;

protected:
  bool BridgeConnected() const override { return Connected && this->BridgeClient; }
  void ShowValidationMessage(const QString &M) override { Shown << QStringLiteral("info ") + M; }
  void ShowError(const QString &M) override { Shown << QStringLiteral("error ") + M; }
};

// The reserved ids answer 501 and 502.
inline void ScriptReservedIDs(TRecordingConnection &C) {
  C.Script("PrepaireIDs", [](protocol::TMemData &Data) {
    Data.AddField("ID", protocol::ftInteger);
    Data.Open();
    for (int Id : {501, 502}) {
      Data.Append();
      Data.FieldByName("ID").SetAsInteger(Id);
      Data.Post();
    }
  });
}

// Rows of named columns for a scripted query.
inline TRecordingConnection::TScript
Rows(std::vector<std::pair<std::string, protocol::TFieldType>> Fields,
     std::vector<std::vector<protocol::TFieldValue>> Values) {
  return [Fields, Values](protocol::TMemData &Data) {
    for (const auto &[Name, Type] : Fields)
      Data.AddField(Name, Type);
    Data.Open();
    for (const auto &Row : Values) {
      Data.Append();
      for (size_t I = 0; I < Fields.size() && I < Row.size(); ++I)
        Data.FieldByName(Fields[I].first).SetAsVariant(Row[I]);
      Data.Post();
    }
  };
}

template <class TDialog> struct TDialogFixture {
  explicit TDialogFixture(std::vector<client::TBusEventKind> Kinds) {
    ScriptReservedIDs(C);
    D.BridgeClient = &C.Module;
    D.EventManager = &Bus;
    Listener.SetManager(&Bus);
    for (client::TBusEventKind K : Kinds)
      Listener.RegisterHandler(K, [this](client::TBusEventKind Kind,
                                         const client::TOVEventData &Data, const std::string &) {
        Posted.emplace_back(int(Kind), client::RecordIdOf(Data).value_or(0));
      });
  }
  TRecordingConnection C;
  client::TOVEventManager Bus;
  client::TOVEventListener Listener;
  std::vector<std::pair<int, int32_t>> Posted;
  TRecorded<TDialog> D;

  std::vector<std::string> SQL(size_t Batch) const {
    std::vector<std::string> Out;
    for (const auto &Q : C.Batches.at(Batch))
      Out.push_back(Q.SQL);
    return Out;
  }
  const TRecordedQuery *Find(size_t Batch, const std::string &Start) const {
    for (const auto &Q : C.Batches.at(Batch))
      if (Q.SQL.rfind(Start, 0) == 0)
        return &Q;
    return nullptr;
  }
};

} // namespace zel::testing
