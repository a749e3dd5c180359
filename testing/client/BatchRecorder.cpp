#include "testing/client/BatchRecorder.h"

#include <cstdio>

namespace zel::testing {

using namespace protocol;

std::string ParamItem(const TFBParam &P) {
  std::string V;
  char Buf[64];
  switch (P.Kind()) {
  case vkInteger: V = std::to_string(P.GetAsInteger()); break;
  case vkString: V = P.GetAsString(); break;
  case vkFloat:
  case vkDateTime:
    std::snprintf(Buf, sizeof Buf, "%.15g",
                  P.Kind() == vkFloat ? P.GetAsFloat() : P.GetAsDateTime());
    V = Buf;
    break;
  case vkBlob: V = "blob[" + std::to_string(P.GetValueStream().size()) + "]"; break;
  case vkNull: V = "null"; break;
  default: V = "none"; break;
  }
  return P.Name() + "=" + V;
}

std::string TRecordedQuery::ParamText(size_t List) const {
  std::string Out;
  if (List >= Params.size())
    return Out;
  for (const std::string &Item : Params[List])
    Out += (Out.empty() ? "" : ", ") + Item;
  return Out;
}

TRecordedBatch RecordPacket(const TFBPacket &Packet) {
  TRecordedBatch Out;
  for (int C = 0; C < Packet.CommandCount(); ++C) {
    const TFBCommand &Cmd = Packet.GetCommand(C);
    for (int Q = 0; Q < Cmd.QueryCount(); ++Q) {
      const TFBSQLQuery &Query = Cmd.GetQuery(Q);
      TRecordedQuery R{Query.Name(), Query.SQL(), {}};
      for (int L = 0; L < Query.ParamListCount(); ++L) {
        std::vector<std::string> Items;
        const TFBParamList &List = Query.GetParamList(L);
        for (int I = 0; I < List.Count(); ++I)
          Items.push_back(ParamItem(List.GetItem(I)));
        R.Params.push_back(std::move(Items));
      }
      Out.push_back(std::move(R));
    }
  }
  return Out;
}

TBatchRecorder::TBatchRecorder(TFBPacketBuilder &Builder)
    : FBuilder(Builder), FOld(Builder.OnSendPacket) {
  FBuilder.OnSendPacket = [this](TArch &Request) {
    if (const TFBPacket *P = FBuilder.GetCurrentPacket())
      Batches.push_back(RecordPacket(*P));
    return FOld(Request);
  };
}

TBatchRecorder::~TBatchRecorder() { FBuilder.OnSendPacket = FOld; }

std::vector<std::string> QueryNames(const TRecordedBatch &Batch) {
  std::vector<std::string> Out;
  for (const TRecordedQuery &Q : Batch)
    Out.push_back(Q.Name);
  return Out;
}

} // namespace zel::testing
