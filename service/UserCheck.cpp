// "checkuser": the service compares a user's password with the digest in
// RESOURCES.PSWD, so that no digest ever reaches a client. A legacy digest
// that matches is stored again in the PBKDF2 form. The password itself is
// never logged and never put into SQL text.
#include "service/ClientProcessor.h"

#include "protocol/CommandBodies.h"
#include "protocol/PasswordDigest.h"
#include "service/CommandReply.h"
#include "service/ServiceText.h"

#include <chrono>
#include <optional>
#include <thread>

namespace zel::service {

using namespace protocol;

namespace {

// The stored digest of a login user (is_user 1, not deleted); none for
// any other id.
std::optional<std::string> StoredDigest(db::TFBCustomDatabaseProcessor &Database, int32_t UserID) {
  db::TDbValue Value;
  Database.ExecuteScalar(Format("select PSWD from RESOURCES where ID = %d and IS_USER = 1 and "
                                "IS_DELETE = 0",
                                UserID),
                         Value);
  if (Value.IsNull())
    return std::nullopt;
  return Value.AsString();
}

void RewriteDigest(db::TFBCustomDatabaseProcessor &Database, int32_t UserID,
                   const std::string &Password) {
  Database.SetSQL("update RESOURCES set PSWD = :PSWD where ID = :ID");
  Database.SetParamValue("PSWD", db::TDbValue::String(Pbkdf2Digest(Password)));
  Database.SetParamValue("ID", db::TDbValue::Integer(UserID));
  Database.Execute();
}

} // namespace

void TFBClientProcessor::DoCheckUser(TArch &Request, TArch &Reply) {
  TCheckUserRequest R;
  bool Match = false;
  bool Rewritten = false;
  const TOutcome Out = Answer(Reply, fbeSQLResultError, false, [&](TArch &Payload) {
    R.LoadFromArch(Request);
    db::TFBCustomDatabaseProcessor &Database = *FDatabaseProcessor;
    if (CurrentDatabaseID().empty() || !Database.Connected())
      throw EFBException(fbeSQLResultError, "Database is not opened.");
    Database.StartTransaction();
    try {
      if (const std::optional<std::string> Stored = StoredDigest(Database, R.UserID)) {
        if (VerifyPassword(R.Password, *Stored)) {
          Match = true;
          if (DigestNeedsRewrite(*Stored)) {
            RewriteDigest(Database, R.UserID, R.Password);
            Rewritten = true;
          }
        } else {
          Match = FServer->CheckMasterPassword(R.Password);
        }
      }
      Database.Commit();
    } catch (...) {
      try {
        Database.Rollback();
      } catch (const std::exception &) {
      }
      throw;
    }
    Payload.WriteByte(Match ? 1 : 0);
  });
  const std::string Detail =
      Out.Code != 0 ? std::string()
                    : (Match ? (Rewritten ? "match, digest renewed" : "match") : "mismatch");
  if (Out.Code == 0)
    Log({.Kind = lkMessage,
         .Message = Format("Command: DoCheckUser(%d)", R.UserID),
         .Details = Detail});
  else
    Log({.Kind = lkError,
         .Code = 99999,
         .Message = Format("Command: DoCheckUser(%d)", R.UserID),
         .Details = FailureDetail(Out)});
  // The reply leaves after the pause: a guesser gets one try a second on
  // each connection.
  if (Out.Code == 0 && !Match && FServer->CheckUserFailurePauseMs > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(FServer->CheckUserFailurePauseMs));
}

} // namespace zel::service
