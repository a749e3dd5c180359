// The registry and database administration commands of the client
// processor: "create", "update", "register", "unregister", "regedit",
// "setdefparam", "loadauthuserslist", and the rule that keeps the
// administration commands to peers on the service's own computer.
#include "service/ClientProcessor.h"

#include "platform/DataFolders.h"
#include "protocol/CommandBodies.h"
#include "protocol/PasswordDigest.h"
#include "protocol/ReplyStatus.h"
#include "service/CommandReply.h"
#include "service/ServiceLog.h"
#include "service/ServiceText.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

namespace zel::service {

using namespace protocol;

namespace {

// How long an update waits for the connections it closed to let go of the
// database before it gives up (a connection in a long batch sees its
// close message only after the batch).
constexpr auto DetachWaitLimit = std::chrono::seconds(60);
constexpr auto DetachPollStep = std::chrono::milliseconds(20);

// Characters of a database name that cannot stand in a file name.
std::string FileNameOf(const std::string &Name) {
  std::string Out = Name;
  for (char &C : Out)
    if (std::string_view(":\\/ *&^%$#@!;~\"'").find(C) != std::string_view::npos)
      C = '_';
  return Out;
}

[[noreturn]] void RaiseAlreadyRegistered(const std::string &Name) {
  throw EFBException(fbeDBAlreadyExist,
                     Format("Database with name '%s' is already registered.", Name.c_str()));
}

// The detail of a registry command's trace line; the password is never logged.
std::string AddressDetail(const std::string &Host, const std::string &Path,
                          const std::string &User) {
  return Format("Host: %s, Path: %s, User: %s", Host.c_str(), Path.c_str(), User.c_str());
}

std::string DirectoryOf(const std::string &File) {
  const auto Slash = File.rfind('/');
  return Slash == std::string::npos ? std::string() : File.substr(0, Slash + 1);
}

} // namespace

bool TFBClientProcessor::IsAdministrationCommand(const std::string &Name) {
  static const std::set<std::string> Names = {cmdRegister,         cmdUnregister, cmdRegEdit,
                                              cmdSetDefParam,      "getsmtpprop", "setsmtpprop",
                                              cmdLoadAuthUsersList};
  return Names.count(Name) != 0;
}

bool TFBClientProcessor::PeerIsLocal() const {
  const auto &Local = FServer->LocalPeerAddresses;
  return std::find(Local.begin(), Local.end(), PeerIP()) != Local.end();
}

void TFBClientProcessor::RefuseRemoteAdministration(const std::string &Command, TArch &Reply) {
  const int Code = Command == cmdCreate        ? fbeDBCreateError
                   : Command == cmdRegister    ? fbeDBRegisterError
                   : Command == cmdUnregister  ? fbeDBNotExist
                   : Command == cmdRegEdit     ? fbeDBEditError
                   : Command == cmdSetDefParam ? fbeDBRegistryManagerError
                                               : fbeUserCommandError;
  const std::string Text =
      Format("The command '%s' is accepted only on the service's own computer.", Command.c_str());
  Log({.Kind = lkWarning, .Message = Text});
  WriteReplyStatus(Reply, Code, Text);
}

std::string TFBClientProcessor::AddDatabase(const std::string &Name, const std::string &Host,
                                            const std::string &Path, const std::string &User,
                                            const std::string &Password, bool Blocked) {
  if (!Blocked) {
    FDatabaseProcessor->Connect(Host, Path, User, Password);
    FDatabaseProcessor->Disconnect();
  }
  const TFBLockedRegistry Locked = FServer->Registry();
  TFBServerDBRegistryManager &Registry = *Locked;
  // Checked again under the lock: another connection may have taken the
  // name while the database was being made.
  if (Registry.IndexOfName(Name) >= 0)
    RaiseAlreadyRegistered(Name);
  TFBDBRegistryInfo &Entry = Registry.Add();
  Entry.Name = Name;
  Entry.Host = Host;
  Entry.Path = Path;
  Entry.User = User;
  Entry.Password = Password;
  Entry.Blocked = Blocked;
  Entry.State = 0;
  const std::string ID = Entry.GetID();
  try {
    Registry.SaveToIni();
  } catch (...) {
    // What the file does not hold is not registered.
    Registry.Delete(ID);
    throw;
  }
  return ID;
}

void TFBClientProcessor::SetDatabaseLanguage(const std::string &Language) {
  db::TFBCustomDatabaseProcessor &P = *FDatabaseProcessor;
  const bool Own = !P.InTransaction();
  try {
    if (Own)
      P.StartTransaction();
    P.CloseDataSet();
    P.SetSQL("execute procedure sp_language_set(:lang)");
    P.SetParamValue("lang", db::TDbValue::String(Language));
    P.Execute();
    if (Own)
      P.Commit();
  } catch (const std::exception &) {
    try {
      if (Own)
        P.Rollback();
    } catch (const std::exception &) {
    }
  }
}

void TFBClientProcessor::DoCreateDB(TArch &Request, TArch &Reply) {
  TCreateRequest R;
  R.LoadFromArch(Request);
  if (R.Explicit && !PeerIsLocal()) {
    RefuseRemoteAdministration(cmdCreate, Reply);
    return;
  }
  std::string Host = R.Host, Path = R.Path, User = R.User, Password = R.Password,
              Language = R.Language;
  if (!R.Explicit) {
    std::string Folder;
    {
      const TFBLockedRegistry Locked = FServer->Registry();
      const TFBServerDBRegistryManager &Registry = *Locked;
      Host = Registry.DefaultDBHost();
      User = Registry.DefaultDBUser();
      Password = Registry.DefaultDBPassword();
      Language = Registry.DefaultDBLanguage();
      Folder = Registry.DefaultDBPath();
    }
    if (Folder.empty()) {
      // No default folder: "Databases" beside the settings file.
      Folder = DirectoryOf(FServer->IniFileName()) + "Databases";
      if (Host.empty())
        platform::ForceDirectories(Folder, 0750);
    }
    Path = platform::IncludeTrailingSlash(Folder) + FileNameOf(R.Name) + ".gdb";
  }
  Log({.Kind = lkMessage,
       .Message = Format("Command: DoCreateDB(%s / %s)", Host.c_str(), Path.c_str())});
  Answer(Reply, fbeDBCreateError, false, [&](TArch &Payload) {
    if (R.Name.empty())
      throw EFBException(fbeDBCreateError, "The database name is empty.");
    if (FServer->Registry()->IndexOfName(R.Name) >= 0)
      RaiseAlreadyRegistered(R.Name);
    std::string Script;
    FServer->DoGetUpdateScript(nullptr, db::fbsCreate, 0, Script);
    // The initial administrator's password digest goes in the data; the
    // password is a setting of the service.
    const std::string Prepared = db::PrepareCreationScript(
        Script, R.Name, {{"%%ADMIN_PSWD%%", Lookup2Digest(FServer->AdminPassword)}});
    db::TFBCustomDatabaseProcessor &P = *FDatabaseProcessor;
    P.CreateDatabase(Host, Path, User, Password);
    std::string ID;
    try {
      P.ExecuteScript(Host, Path, User, Password, Prepared);
      if (!Language.empty()) {
        if (!P.Connected())
          P.Connect(Host, Path, User, Password);
        SetDatabaseLanguage(Language);
        P.Disconnect();
      }
      ID = AddDatabase(R.Name, Host, Path, User, Password, false);
    } catch (...) {
      try {
        P.DropDatabase(Host, Path, User, Password);
      } catch (const std::exception &) {
        // the first failure is the one to report
      }
      throw;
    }
    Log({.Kind = lkMessage, .Message = Format("        Registered(%s)", ID.c_str())});
    if (R.LoginAfter) {
      P.Connect(Host, Path, User, Password);
      SetCurrentDatabaseID(ID);
    }
    WriteNewDatabaseReply(Payload, ID, *FServer->Registry(), false);
  });
}

void TFBClientProcessor::WaitForDetach(const TFBDBRegistryInfo &Entry) {
  // The closed connections let go of the database on their own threads and
  // leave the list after that; a connection that logged in just before the
  // mark is told on the next round. Telling one twice is harmless.
  const auto Deadline = std::chrono::steady_clock::now() + DetachWaitLimit;
  while (FServer->DisconnectDatabaseUsers(Entry, this) > 0) {
    if (std::chrono::steady_clock::now() >= Deadline)
      throw EFBException(fbeDBUpdated,
                         "Database is still in use: other connections did not close it.");
    std::this_thread::sleep_for(DetachPollStep);
  }
}

void TFBClientProcessor::DoUpdateDB(TArch &Request, TArch &Reply) {
  TUpdateRequest R;
  R.LoadFromArch(Request);
  Log({.Kind = lkMessage,
       .Message =
           Format("Command: DoUpdateDB(%s / %d)", R.DatabaseID.c_str(), R.LoginAfter ? 1 : 0)});
  bool Marked = false, Changed = false;
  TFBDBRegistryInfo Entry;
  const TOutcome Out = Answer(Reply, fbeDBCreateError, false, [&](TArch &) {
    {
      // Alone at the gate: no login is between its check of the entry and
      // its record as a user, so WaitForDetach sees every user.
      std::unique_lock<std::shared_mutex> Gate(FServer->OpenGate());
      const TFBLockedRegistry Registry = FServer->Registry();
      TFBDBRegistryInfo &Live = Registry->ItemByID(R.DatabaseID);
      // One update of a database at a time.
      if (Live.State == 1)
        throw EFBException(fbeDBUpdated, "Database is being updated at the moment");
      Live.State = 1;
      Marked = true;
      Entry = Live;
    }
    const db::TFBDatabaseAddress Address{Entry.Host, Entry.Path, Entry.User, Entry.Password};
    db::TFBCustomDatabaseProcessor &P = *FDatabaseProcessor;
    P.Connect(Address);
    std::string SQL;
    int ServerVersion = 0;
    FServer->DoGetSQLForVersion(Entry, SQL, ServerVersion);
    Log({.Kind = lkMessage, .Message = "Command: DoUpdateDB: SQL for get version", .Details = SQL});
    if (SQL.empty())
      throw EFBException(fbeDBVersionReceiveError,
                         "The program couldn't get SQL-request for DB version");
    int DatabaseVersion = -1;
    {
      db::TDbValue Value;
      P.ExecuteScalar(SQL, Value);
      P.Disconnect();
      try {
        if (!Value.IsNull())
          DatabaseVersion = static_cast<int>(Value.AsInteger());
      } catch (const std::invalid_argument &) {
      }
    }
    if (DatabaseVersion < 0 || ServerVersion < 0)
      throw EFBException(fbeDBVersionReceiveError, "The program couldn't get DB version");
    Log({.Kind = lkMessage,
         .Message = Format("Command: DoUpdateDB: db_version(%d) / cur_version(%d)", DatabaseVersion,
                           ServerVersion)});
    if (DatabaseVersion < ServerVersion) {
      SetCurrentDatabaseID("");
      WaitForDetach(Entry);
      if (Entry.Host.empty() && !FServer->BackupDBPath.empty())
        platform::ForceDirectories(FServer->BackupDBPath, 0750); // a failure shows in the backup
      try {
        P.BackupDatabase(Entry.Host, Entry.Path, Entry.User, Entry.Password, FServer->BackupDBPath);
      } catch (const EFBException &) {
        throw;
      } catch (const std::exception &E) {
        throw EFBException(fbeDBBackupError, E.what());
      }
      db::TFBUpdateWalkEvents Events;
      Events.OnUpdateDB = [&](int Version, db::TFBUpdateKind &Kind, bool &Success) {
        Changed = true;
        FServer->DoUpdateDB(*this, Entry, Version, Kind, Success);
      };
      Events.OnGetUpdateScript = [&](int Version) {
        std::string Script;
        FServer->DoGetUpdateScript(&Entry, db::fbsUpdate, Version, Script);
        return Script;
      };
      Events.OnStepDone = [&](int Version, db::TFBUpdateKind Kind) {
        Log({.Kind = lkMessage,
             .Message =
                 Format(Kind == db::fbuUser ? "Command: DoUpdateDB: update to version %d by user"
                                            : "Command: DoUpdateDB: update to version %d by script",
                        Version)});
      };
      db::RunUpdateWalk(P, Address, DatabaseVersion, ServerVersion, Events);
    }
    if (R.LoginAfter) {
      Log({.Kind = lkMessage, .Message = "Command: DoUpdateDB: autologin"});
      P.Connect(Address);
      SetCurrentDatabaseID(Entry.GetID());
    }
  });
  if (Out.Code != 0)
    Log({.Kind = lkError, .Code = lcError, .Message = "DBUpdate error", .Details = Out.Message});
  if (!Marked)
    return; // refused before the mark: another update may own the entry
  // A failure that cannot have touched the database leaves it usable; one
  // in the middle of the steps leaves it corrupted until an update succeeds.
  const bool Unchanged = Out.Code == fbeDBOpenError || Out.Code == fbeDBUpdated ||
                         Out.Code == fbeDBBackupError || !Changed;
  const TFBLockedRegistry Registry = FServer->Registry();
  const int I = Registry->IndexOfID(Entry.GetID());
  if (I >= 0)
    Registry->GetItem(I).State = Out.Code == 0 || Unchanged ? 0 : 2;
}

void TFBClientProcessor::DoRegisterDB(TArch &Request, TArch &Reply) {
  TRegisterRequest R;
  R.LoadFromArch(Request);
  Log({.Kind = lkMessage,
       .Message = Format("Command: DoRegisterDB(%s)", R.Name.c_str()),
       .Details = AddressDetail(R.Host, R.Path, R.User)});
  Answer(Reply, fbeDBRegisterError, true, [&](TArch &Payload) {
    if (FServer->Registry()->IndexOfName(R.Name) >= 0)
      RaiseAlreadyRegistered(R.Name);
    const std::string ID = AddDatabase(R.Name, R.Host, R.Path, R.User, R.Password, R.Blocked);
    WriteNewDatabaseReply(Payload, ID, *FServer->Registry(), false);
  });
}

void TFBClientProcessor::DoUnregisterDB(TArch &Request, TArch &Reply) {
  TUnregisterRequest R;
  R.LoadFromArch(Request);
  Log({.Kind = lkMessage, .Message = Format("Command: DoUnregisterDB(%s)", R.DatabaseID.c_str())});
  Answer(Reply, fbeDBNotExist, false, [&](TArch &Payload) {
    const TFBLockedRegistry Locked = FServer->Registry();
    TFBServerDBRegistryManager &Registry = *Locked;
    const TFBDBRegistryInfo &Entry = Registry.ItemByID(R.DatabaseID);
    if (Entry.State == 1)
      throw EFBException(fbeDBUpdated, "Database is being updated at the moment");
    Registry.Delete(Entry.GetID());
    Registry.SaveToIni();
    Registry.SaveToArch(Payload, false);
  });
}

void TFBClientProcessor::DoEditDB(TArch &Request, TArch &Reply) {
  TRegEditRequest R;
  R.LoadFromArch(Request);
  Log({.Kind = lkMessage,
       .Message = Format("Command: DoEditDB(%s)", R.Name.c_str()),
       .Details = AddressDetail(R.Host, R.Path, R.User)});
  Answer(Reply, fbeDBEditError, false, [&](TArch &Payload) {
    std::string User = R.User, Password = R.Password;
    {
      const TFBLockedRegistry Locked = FServer->Registry();
      TFBServerDBRegistryManager &Registry = *Locked;
      const TFBDBRegistryInfo &Entry = Registry.ItemByID(R.DatabaseID);
      // An empty user or password leaves the stored one as it is: clients
      // never see the stored credentials, so they cannot send them back.
      if (User.empty())
        User = Entry.User;
      if (Password.empty())
        Password = Entry.Password;
      const int Other = Registry.IndexOfName(R.Name);
      if (Other >= 0 && Registry.GetItem(Other).GetID() != Entry.GetID())
        RaiseAlreadyRegistered(R.Name);
    }
    if (!R.Blocked) {
      FDatabaseProcessor->Connect(R.Host, R.Path, User, Password);
      FDatabaseProcessor->Disconnect();
    }
    const TFBLockedRegistry Locked = FServer->Registry();
    TFBServerDBRegistryManager &Registry = *Locked;
    TFBDBRegistryInfo &Entry = Registry.ItemByID(R.DatabaseID);
    Entry.Name = R.Name;
    Entry.Host = R.Host;
    Entry.Path = R.Path;
    Entry.User = User;
    Entry.Password = Password;
    Entry.Blocked = R.Blocked;
    Registry.SaveToIni();
    Registry.SaveToArch(Payload, false);
  });
}

void TFBClientProcessor::DoSetDefParam(TArch &Request, TArch &Reply) {
  Answer(Reply, fbeDBRegistryManagerError, true, [&](TArch &Payload) {
    TSetDefParamRequest R;
    R.LoadFromArch(Request);
    Log({.Kind = lkMessage,
         .Message = "Command: DoSetDefParam",
         .Details = AddressDetail(R.Host, R.Path, R.User)});
    const TFBLockedRegistry Locked = FServer->Registry();
    TFBServerDBRegistryManager &Registry = *Locked;
    Registry.SetDefaultDBHost(R.Host);
    Registry.SetDefaultDBPath(R.Path);
    // An empty user or password leaves the default one as it is.
    if (!R.User.empty())
      Registry.SetDefaultDBUser(R.User);
    if (!R.Password.empty())
      Registry.SetDefaultDBPassword(R.Password);
    Registry.SetDefaultDBLanguage(R.Language);
    Registry.SaveToIni();
    Registry.SaveToArch(Payload, false);
  });
}

void TFBClientProcessor::DoLoadAuthUsersList(TArch &, TArch &Reply) {
  Log({.Kind = lkMessage, .Message = "Command: DoLoadAuthUsersList"});
  WriteReplyStatus(Reply, fbeOK, "");
  FServer->Connections().SaveToArch(Reply);
}

} // namespace zel::service
