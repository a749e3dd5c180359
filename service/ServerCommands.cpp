// The command handlers of the client processor and their dispatch.
#include "service/ClientProcessor.h"

#include "platform/Exception.h"
#include "protocol/Clock.h"
#include "protocol/CommandBodies.h"
#include "protocol/ReplyStatus.h"
#include "service/CommandReply.h"
#include "service/ServiceText.h"

#include <cstring>

namespace zel::service {

using namespace protocol;

namespace {

// A command's trace line: code 0 with the detail on success, code 99999
// with the failure's message appended otherwise.
void LogOutcome(TFBClientProcessor &P, const std::string &Message, const std::string &Detail,
                const TOutcome &Out) {
  if (Out.Code == 0)
    P.Log({.Kind = lkMessage, .Message = Message, .Details = Detail});
  else
    P.Log({.Kind = lkError, .Code = 99999, .Message = Message, .Details = Detail + Out.Message});
}

uint32_t Tick() { return static_cast<uint32_t>(SystemTickMs()); }

} // namespace

const TFBClientProcessor::TCommandEntry *
TFBClientProcessor::FindCommand(const std::string &Name) const {
  // Compared exactly, in this order.
  static const TCommandEntry Commands[] = {
      {cmdLoadDBList, &TFBClientProcessor::DoLoadDBList},
      {cmdLogin, &TFBClientProcessor::DoLogin},
      {cmdClose, &TFBClientProcessor::DoCloseDb},
      {cmdCreate, &TFBClientProcessor::DoCreateDB},
      {cmdUpdate, &TFBClientProcessor::DoUpdateDB},
      {cmdRegister, &TFBClientProcessor::DoRegisterDB},
      {cmdUnregister, &TFBClientProcessor::DoUnregisterDB},
      {cmdRegEdit, &TFBClientProcessor::DoEditDB},
      {cmdSetDefParam, &TFBClientProcessor::DoSetDefParam},
      {cmdReserveIDs, &TFBClientProcessor::DoReserveIDs},
      {cmdSetPeriodQuery, &TFBClientProcessor::DoSetPeriodQuery},
      {cmdDelPeriodQuery, &TFBClientProcessor::DoDelPeriodQuery},
      {cmdLoadAuthUsersList, &TFBClientProcessor::DoLoadAuthUsersList},
      {cmdCheckUser, &TFBClientProcessor::DoCheckUser},
  };
  for (const TCommandEntry &E : Commands)
    if (Name == E.Name)
      return &E;
  return nullptr;
}

void TFBClientProcessor::DoCommandProcess(TArch &Request, TArch &Reply) {
  std::string Name;
  try {
    Name = Request.ReadString();
    const TCommandEntry *E = FindCommand(Name);
    if (IsAdministrationCommand(Name) && !PeerIsLocal()) {
      RefuseRemoteAdministration(Name, Reply);
      return;
    }
    if (E)
      (this->*E->Handler)(Request, Reply);
    else
      DoUserCommand(Name, Request, Reply);
  } catch (const std::exception &E) {
    Log({.Kind = lkError,
         .Code = 99999,
         .Message = Format("DoCommandProcess(%s): Exception%s", Name.c_str(),
                           platform::ClassAndMessage(E).c_str()),
         .Details = E.what()});
    Reply.GetStream().Clear();
    WriteReplyStatus(Reply, fbeUnknownCommand,
                     Format("Command(%s). Exception message: %s", Name.c_str(), E.what()));
  }
}

void TFBClientProcessor::DoLoadDBList(TArch &, TArch &Reply) {
  Log({.Kind = lkMessage, .Message = "Command: DoLoadDBList"});
  WriteReplyStatus(Reply, fbeOK, "");
  WriteRegistryList(Reply);
}

void TFBClientProcessor::DoLogin(TArch &Request, TArch &Reply) {
  SetCurrentDatabaseID("");
  TLoginRequest R;
  R.LoadFromArch(Request);
  std::string Name;
  const TOutcome Out = Answer(Reply, fbeDBError, false, [&](TArch &) {
    TFBDBRegistryInfo Entry;
    Entry = FServer->Registry()->ItemByID(R.DatabaseID);
    Name = Entry.Name;
    Log({.Kind = lkMessage,
         .Message = Format("Logging to database '%s' %s...", Name.c_str(), Entry.GetID().c_str())});
    std::string Message;
    if (!FServer->DoConnectingToDatabase(*this, Entry, Message))
      throw EFBException(fbeDBExternalLoginError, Message);
    OpenRegisteredDatabase(Entry);
  });
  if (Out.Code == 0) {
    Log({.Kind = lkMessage,
         .Code = 150,
         .Message = Format("Login to database '%s' success", Name.c_str()),
         .Attached = TFBLoggingDbName{Name}});
    return;
  }
  // A failed login leaves no database open: batches need a login.
  try {
    FDatabaseProcessor->Disconnect();
  } catch (const std::exception &) {
  }
  Log({.Kind = lkError,
       .Code = 151,
       .Message = Format("Login to database '%s' FAIL! (%s)", Name.c_str(), Out.Message.c_str()),
       .Details = FailureDetail(Out),
       .Attached = TFBLoggingDbName{Name}});
}

void TFBClientProcessor::OpenRegisteredDatabase(const TFBDBRegistryInfo &Entry) {
  db::TFBCustomDatabaseProcessor &Database = *FDatabaseProcessor;
  Database.Disconnect();
  // Shared: logins attach side by side, and the registry stays free for
  // handshakes and commands meanwhile. An update waits for the gate before
  // it marks the entry, so this login is either refused or recorded as a
  // user by then.
  std::shared_lock<std::shared_mutex> Gate(FServer->OpenGate());
  // The entry as it stands now: it may have been blocked or marked since.
  const TFBDBRegistryInfo Live = FServer->OpenableEntry(Entry.GetID());
  Database.Connect(Live.Host, Live.Path, Live.User, Live.Password);
  try {
    std::string SQL;
    int ServerVersion = 1;
    FServer->DoGetSQLForVersion(Live, SQL, ServerVersion);
    if (SQL.empty())
      throw EFBException(fbeDBVersionReceiveError,
                         "The program couldn't get SQL-request for DB version");
    db::TDbValue Value;
    Database.ExecuteScalar(SQL, Value);
    int DatabaseVersion = 0;
    try {
      if (Value.IsNull())
        throw std::invalid_argument("null");
      DatabaseVersion = static_cast<int>(Value.AsInteger());
    } catch (const std::invalid_argument &) {
      throw EFBException(fbeDBVersionReceiveError, "The program couldn't get DB version");
    }
    if (DatabaseVersion > ServerVersion)
      throw EFBException(fbeServerVerIncorrect,
                         Format("Database (%d) is updated to newer version than the server (%d) "
                                "has.",
                                DatabaseVersion, ServerVersion));
    if (DatabaseVersion < ServerVersion)
      throw EFBException(fbeDBNeedUpdate, "Need update database");
  } catch (...) {
    try {
      Database.Disconnect();
    } catch (const std::exception &) {
    }
    throw;
  }
  SetCurrentDatabaseID(Live.GetID());
}

void TFBClientProcessor::DoCloseDb(TArch &, TArch &Reply) {
  Log({.Kind = lkMessage, .Message = "Command: DoCloseDb"});
  const TOutcome Out =
      Answer(Reply, fbeDBError, false, [&](TArch &) { FDatabaseProcessor->Disconnect(); });
  if (Out.Code != 0)
    Log({.Kind = lkError,
         .Code = 153,
         .Message = Format("Close database FAIL! (%s)", Out.Message.c_str()),
         .Details = FailureDetail(Out)});
}

void TFBClientProcessor::DoReserveIDs(TArch &Request, TArch &Reply) {
  TReserveIDsRequest R;
  R.LoadFromArch(Request);
  std::vector<int32_t> IDs;
  const TOutcome Out = Answer(Reply, fbeDBRegisterError, false, [&](TArch &Payload) {
    if (R.Count > 0 && !FDatabaseProcessor->Connected())
      throw EFBException(fbeSQLResultError, "Database is not opened.");
    for (int32_t I = 0; I < R.Count; ++I) {
      db::TDbValue Value;
      FDatabaseProcessor->ExecuteScalar(R.SQL, Value);
      if (Value.IsNull())
        throw EFBException(fbeQueryValueError, "The identifier query returned no value");
      IDs.push_back(static_cast<int32_t>(Value.AsInteger()));
    }
    WriteReserveIDsReply(Payload, IDs, *FServer->Registry(), false);
  });
  std::string Detail;
  for (size_t I = 0; I < IDs.size(); ++I)
    Detail += (I ? " / " : "") + std::to_string(IDs[I]);
  LogOutcome(*this, Format("Command: DoReserveIDs(%s / %d)", R.SQL.c_str(), R.Count),
             Out.Code == 0 ? Detail : "", Out);
}

void TFBClientProcessor::DoSetPeriodQuery(TArch &Request, TArch &Reply) {
  std::string Detail;
  int32_t Count = 0;
  // Items read before a failure stay set.
  const TOutcome Out = Answer(Reply, fbePeriodicQueryError, true, [&](TArch &) {
    Count = Request.ReadInteger();
    for (int32_t I = 0; I < Count; ++I) {
      const std::string Name = Request.ReadString();
      const std::string SQL = Request.ReadString();
      const int32_t Period = Request.ReadInteger();
      Detail += Format("%d - Name(%s) / SQLQuery(%s) / Period(%d)\n", I, Name.c_str(), SQL.c_str(),
                       Period);
      TQueriesLock G(FPeriodicalQueries);
      const int Index = FPeriodicalQueries.IndexOfName(Name);
      TFBPeriodicalQuery &Q =
          Index >= 0 ? FPeriodicalQueries.GetItem(Index) : FPeriodicalQueries.Add();
      if (Index < 0)
        Q.SetName(Name);
      Q.SetSQLText(SQL);
      Q.SetPeriod(static_cast<uint32_t>(Period));
      // First run one period from now.
      Q.SetLastRun(Tick());
    }
  });
  LogOutcome(*this, Format("Command: DoSetPeriodQuery(%d)", Count), Detail, Out);
}

void TFBClientProcessor::DoDelPeriodQuery(TArch &Request, TArch &Reply) {
  std::string Detail;
  int32_t Count = 0;
  const TOutcome Out = Answer(Reply, fbePeriodicQueryError, true, [&](TArch &) {
    Count = Request.ReadInteger();
    for (int32_t I = 0; I < Count; ++I) {
      const std::string Name = Request.ReadString();
      Detail += Format("%d - Name(%s)\n", I, Name.c_str());
      TQueriesLock G(FPeriodicalQueries);
      const int Index = FPeriodicalQueries.IndexOfName(Name);
      if (Index >= 0)
        FPeriodicalQueries.Delete(Index);
    }
  });
  LogOutcome(*this, Format("Command: DoDelPeriodQuery(%d)", Count), Detail, Out);
}

void TFBClientProcessor::DoUserCommand(const std::string &Command, TArch &Request, TArch &Reply) {
  Log({.Kind = lkMessage, .Message = "Command: " + Command});
  TArch Out;
  bool Handled = false;
  try {
    Handled = FServer->DoUserCommand(*this, Command, Request, Out);
  } catch (const std::exception &E) {
    const std::string Text = "Excetion " + platform::ClassAndMessage(E);
    Log({.Kind = lkError, .Code = 99999, .Message = "Command: " + Command, .Details = Text});
    WriteReplyStatus(Reply, fbeUserCommandError, Text);
    return;
  }
  if (Handled) {
    WriteReplyStatus(Reply, fbeOK, "");
    Reply.GetStream().Write(Out.GetStream().View());
    return;
  }
  const std::string Text = "Receive unknown command: " + Command;
  Log({.Kind = lkWarning, .Message = Text});
  WriteReplyStatus(Reply, fbeUnknownCommand, Text);
}

} // namespace zel::service
