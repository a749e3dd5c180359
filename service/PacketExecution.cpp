// SQL batches and periodic queries of one connection.
#include "service/ClientProcessor.h"

#include "protocol/Clock.h"
#include "protocol/DataSetBlock.h"
#include "protocol/ReplyStatus.h"
#include "service/ServiceText.h"

#include <algorithm>
#include <cstring>

namespace zel::service {

using namespace protocol;

namespace {

constexpr const char *NotOpened = "Database is not opened.";

// Rows a select holds on the service before they go into the reply.
constexpr int WindowRows = 2048;

// Every query of the batch has an identifier of its own: then each query has
// one result item, written in the order the queries run.
bool QueryIDsUnique(const TFBPacket &Packet, int &Queries) {
  std::vector<int32_t> IDs;
  for (int C = 0; C < Packet.CommandCount(); ++C)
    for (int Q = 0; Q < Packet.GetCommand(C).QueryCount(); ++Q)
      IDs.push_back(Packet.GetCommand(C).GetQuery(Q).ID());
  Queries = static_cast<int>(IDs.size());
  std::sort(IDs.begin(), IDs.end());
  return std::adjacent_find(IDs.begin(), IDs.end()) == IDs.end();
}

} // namespace

bool TFBClientProcessor::DoPacketProcess(TArch &Body, TArch &Reply) {
  TFBPacket &Packet = FPacketBuilder.BeginPacket();
  // The builder holds no packet between batches, whatever happens here.
  struct TEnd {
    TFBPacketBuilder &Builder;
    ~TEnd() {
      Builder.GetCurrentPacket()->Clear();
      Builder.EndPacket();
    }
  } End{FPacketBuilder};

  int Code = fbeOK;
  std::string Message;
  try {
    Packet.LoadFromArch(Body);
  } catch (const EFBException &E) {
    Code = E.Code();
    Message = E.what();
  } catch (const std::exception &E) {
    Code = fbePBCommandLoadError;
    Message = E.what();
  }
  if (Code == fbeOK && Packet.CommandCount() <= 0) {
    Log({.Kind = lkError, .Code = 99999, .Message = "FPacketBuilder.Count <= 0"});
    return false;
  }
  // A batch whose queries each have their own id streams its result items
  // into Reply as the queries run (success assumed: a failure throws the
  // reply away and answers only code and message).
  int Queries = 0;
  const bool Streamed = Code == fbeOK && QueryIDsUnique(Packet, Queries);
  if (Streamed) {
    WriteReplyStatus(Reply, fbeOK, {});
    WritePacketResultHead(Reply, Queries);
    FStreamedReply = &Reply;
  }
  if (Code == fbeOK) {
    db::TFBCustomDatabaseProcessor &Database = *FDatabaseProcessor;
    try {
      if (!Database.Connected())
        throw EFBException(fbeSQLResultError, NotOpened);
      Database.StartTransaction();
      for (int I = 0; I < Packet.CommandCount(); ++I)
        ExecuteCommand(Packet.GetCommand(I));
      Database.Commit();
      Log({.Kind = lkMessage, .Message = "proccess packet success"});
    } catch (const EFBException &E) {
      Code = E.Code();
      Message = E.what();
    } catch (const std::exception &E) {
      Code = fbeDBError;
      Message = E.what();
    }
    if (Code != fbeOK) {
      try {
        Database.Rollback();
      } catch (const std::exception &) {
      }
      Log({.Kind = lkError,
           .Code = 99999,
           .Message = "proccess packet FAILED!",
           .Details = Format("FBError = %s : %s", FBErrorCodeName(Code).c_str(), Message.c_str())});
    }
  }
  FStreamedReply = nullptr;
  if (Streamed && Code == fbeOK)
    return true;
  if (Streamed) {
    Reply.GetStream().Clear();
    if (FReplyDeflater)
      FReplyDeflater->Reset();
  }
  WriteReplyStatus(Reply, Code, Message);
  if (Code == fbeOK)
    Packet.SaveResultToArch(Reply);
  return true;
}

void TFBClientProcessor::StreamQuery(TFBSQLQuery &Query, bool Select) {
  db::TFBCustomDatabaseProcessor &Database = *FDatabaseProcessor;
  TArch &Reply = *FStreamedReply;
  TMemoryStream &S = Reply.GetStream();
  Reply.WriteInteger(Query.ID());
  Reply.WriteByte(1);
  const int64_t HeadAt = S.Position();
  WriteDataSetToArch(Reply, nullptr); // the dataset block's head, filled in below
  const auto Run = [&] {
    if (!Select) {
      Database.Execute();
      return;
    }
    FWindow.Close(); // a failed select may have left rows behind
    Database.OpenWindowed(FWindow, WindowRows, [&](TMemData &Rows) {
      if (!FStreamedHeader) {
        Rows.SaveStreamHeader(S);
        FStreamedFields = Rows.FieldCount();
        FStreamedHeader = true;
      }
      FStreamedRecords += Rows.RecordCount();
      Rows.SaveRecordsToStream(S);
      const int64_t Cap = FWriter.MaxMessageSize();
      if (S.Size() > Cap)
        throw EFBException(fbeInvalidStream,
                           Format("The result of query '%s' exceeds the message "
                                  "limit of %lld bytes.",
                                  Query.Name().c_str(), static_cast<long long>(Cap)));
      if (FReplyDeflater)
        FReplyDeflater->Offer(S, HeadAt, 12);
    });
  };
  FStreamedHeader = false;
  FStreamedFields = 0;
  FStreamedRecords = 0;
  if (Query.ParamListCount() == 0) {
    Run();
  } else {
    Database.Prepare();
    for (int L = 0; L < Query.ParamListCount(); ++L) {
      const TFBParamList &List = Query.GetParamList(L);
      for (int P = 0; P < List.Count(); ++P)
        Database.SetParam(List.GetItem(P));
      Run();
    }
  }
  if (!Select)
    return;
  const int64_t End = S.Position();
  const int32_t Head[3] = {FStreamedFields, FStreamedRecords,
                           static_cast<int32_t>(End - HeadAt - 12)};
  std::memcpy(S.Data() + HeadAt, Head, sizeof Head);
  if (FReplyDeflater)
    FReplyDeflater->Offer(S);
}

void TFBClientProcessor::ExecuteCommand(TFBCommand &Command) {
  Log({.Kind = lkMessage, .Message = "proccess Command " + std::to_string(Command.ID())});
  for (int I = 0; I < Command.QueryCount(); ++I)
    ExecuteQuery(Command.GetQuery(I));
}

void TFBClientProcessor::ExecuteQuery(TFBSQLQuery &Query) {
  db::TFBCustomDatabaseProcessor &Database = *FDatabaseProcessor;
  if (!Database.Connected())
    throw EFBException(fbeSQLResultError, NotOpened);
  TFBResultItem &Item = FPacketBuilder.GetCurrentResults().ItemForQuery(Query);
  try {
    Database.SetSQL(Query.SQL());
    const bool Select = Database.IsSelect();
    if (FStreamedReply) {
      StreamQuery(Query, Select);
      Item.SetSuccess(true);
      const std::string Trace =
          Select ? Format(" return Fields(%d) / Records(%d)", FStreamedFields, FStreamedRecords)
                 : std::string(" execute success");
      Log({.Kind = lkMessage,
           .Message =
               Format("Query(%d) - (%s) %s", Query.ID(), Query.Name().c_str(), Trace.c_str()),
           .Details = Query.SQL()});
      return;
    }
    TMemData *Rows = nullptr;
    if (Select) {
      Rows = Item.GetDataSet();
      if (!Rows)
        Rows = &Item.EnsureDataSet();
    }
    const auto RunOnce = [&] {
      if (Select)
        Database.OpenInto(Rows); // appends to the rows of earlier runs
      else
        Database.Execute();
    };
    if (Query.ParamListCount() == 0) {
      RunOnce();
    } else {
      Database.Prepare();
      for (int L = 0; L < Query.ParamListCount(); ++L) {
        const TFBParamList &List = Query.GetParamList(L);
        for (int P = 0; P < List.Count(); ++P)
          Database.SetParam(List.GetItem(P));
        RunOnce();
      }
    }
    Item.SetSuccess(true);
    const std::string Trace =
        Select ? Format(" return Fields(%d) / Records(%d)", Rows->FieldCount(), Rows->RecordCount())
               : std::string(" execute success");
    Log({.Kind = lkMessage,
         .Message = Format("Query(%d) - (%s) %s", Query.ID(), Query.Name().c_str(), Trace.c_str()),
         .Details = Query.SQL()});
  } catch (const std::exception &E) {
    Item.SetSuccess(false);
    Item.SetErrorText(E.what());
    Log({.Kind = lkError,
         .Code = 99999,
         .Message =
             Format("Query(%d) - (%s) \rError: %s", Query.ID(), Query.Name().c_str(), E.what()),
         .Details = Query.SQL()});
    throw;
  }
}

int64_t TFBClientProcessor::SendStreamedReply(TArch &Reply, TFBBodyDeflater &Deflater,
                                              int32_t ReplyType, int32_t RequestId) {
  if (FWriter.Terminated() || !FWriter.Connected())
    return 0;
  TMemoryStream Enveloped;
  FWriter.WriteEnvelopeHead(Enveloped, ReplyType, RequestId);
  Deflater.Finish(Reply.GetStream(), Enveloped);
  return FWriter.SendEnveloped(std::move(Enveloped));
}

int TFBClientProcessor::RunPeriodicalQueries(TArch &Body) {
  db::TFBCustomDatabaseProcessor &Database = *FDatabaseProcessor;
  TArch Items;
  int Count = 0;
  if (!CurrentDatabaseID().empty() && Database.Connected()) {
    TQueriesLock G(FPeriodicalQueries);
    for (int I = 0; I < FPeriodicalQueries.Count(); ++I) {
      TFBPeriodicalQuery &Q = FPeriodicalQueries.GetItem(I);
      const std::string SQL = Q.SQLText();
      const uint32_t Now = static_cast<uint32_t>(SystemTickMs());
      // Unsigned difference: the tick's wrap-around does no harm.
      if (SQL.empty() || Now - Q.LastRun() < Q.Period())
        continue;
      Q.SetLastRun(Now);
      try {
        Database.StartTransaction();
        Database.SetSQL(SQL);
        FWorkDataSet.Close();
        FWorkDataSet.ClearFields();
        if (Database.IsSelect())
          Database.OpenInto(&FWorkDataSet);
        else
          Database.Execute();
        Database.Commit();
      } catch (const std::exception &) {
        // Invisible to the client; it runs again one period later.
        try {
          Database.Rollback();
        } catch (const std::exception &) {
        }
        continue;
      }
      if (FWorkDataSet.Active() && FWorkDataSet.RecordCount() > 0) {
        Log({.Kind = lkMessage,
             .Message = Format("PeriodicalQuery(%s)", Q.Name().c_str()),
             .Details = Format("read fields(%d) records(%d)", FWorkDataSet.FieldCount(),
                               FWorkDataSet.RecordCount())});
        ++Count;
        Items.WriteString(Q.Name());
        WriteDataSetToArch(Items, &FWorkDataSet);
      }
    }
  }
  Body.WriteInteger(Count);
  Body.GetStream().Write(Items.GetStream().View());
  return Count;
}

} // namespace zel::service
