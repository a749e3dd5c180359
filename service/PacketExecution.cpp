// SQL batches and periodic queries of one connection.
#include "service/ClientProcessor.h"

#include "protocol/Clock.h"
#include "protocol/DataSetBlock.h"
#include "protocol/ReplyStatus.h"
#include "service/ServiceText.h"

namespace zel::service {

using namespace protocol;

namespace {

constexpr const char *NotOpened = "Database is not opened.";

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
  WriteReplyStatus(Reply, Code, Message);
  if (Code == fbeOK)
    Packet.SaveResultToArch(Reply);
  return true;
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
