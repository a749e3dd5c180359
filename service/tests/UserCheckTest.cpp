// "checkuser" against a real service on the full schema: the service
// compares the password with RESOURCES.PSWD, renews a legacy digest, pauses
// after a mismatch and keeps the password out of its log.
#include "protocol/BridgeClient.h"
#include "protocol/PasswordDigest.h"
#include "testing/ExpectError.h"
#include "testing/service/TestLinkService.h"

#include "testing/service/TestBridgeClient.h"

#include <gtest/gtest.h>

#include <chrono>

namespace zel::service {
namespace {

using namespace protocol;
using testing::TTestLinkService;
using testing::TTestLinkServiceOptions;

// User 2 (the administrator) with the legacy digest of "qorvi"; user 7 a
// login user with a PBKDF2 digest of "anna"; 8 a deleted user and 9 a
// resource that is no user, both with the digest of "qorvi".
TTestLinkServiceOptions Users() {
  TTestLinkServiceOptions O;
  O.FullSchema = true;
  const std::string Q = Lookup2Digest("qorvi");
  O.Script = "update RESOURCES set PSWD = '" + Q +
             "' where ID = 2;\n"
             "insert into RESOURCES (ID, NAME, EMAIL, IS_USER, IS_RESOURCE, PSWD, IS_ADMIN, "
             "IS_DELETE) values (7, 'Anna', '', 1, 1, '" +
             Pbkdf2Digest("anna", "0123456789abcdef", 1000) +
             "', 0, 0);\n"
             "insert into RESOURCES (ID, NAME, EMAIL, IS_USER, IS_RESOURCE, PSWD, IS_ADMIN, "
             "IS_DELETE) values (8, 'Gone', '', 1, 1, '" +
             Q +
             "', 0, 1);\n"
             "insert into RESOURCES (ID, NAME, EMAIL, IS_USER, IS_RESOURCE, PSWD, IS_ADMIN, "
             "IS_DELETE) values (9, 'Room', '', 0, 1, '" +
             Q + "', 0, 0);\ncommit;\n";
  return O;
}

struct TClient : zel::testing::TTestBridgeClient {
  TClient(TTestLinkService &Service, bool Login = true)
      : TTestBridgeClient(Service.Port(), Login ? Service.DatabaseID() : std::string()) {}
  std::string Pswd(int ID) {
    TFBPacketBuilder &B = Client.PacketBuilder();
    B.BeginPacket();
    B.GetCurrentCommand()->AddSQL("select PSWD from RESOURCES where ID = " + std::to_string(ID),
                                  nullptr, "P");
    B.SendPacket();
    TMemData *DS = B.GetCurrentResults().ItemByName("P")->GetDataSet();
    DS->First();
    std::string Out = DS->FieldByName("PSWD").AsString();
    B.EndPacket();
    return Out;
  }
};

// A timed check, for the pause after a mismatch (a lower bound only).
struct TTimed {
  bool Match;
  long Ms;
};
TTimed Check(TClient &C, int32_t ID, const std::string &Password) {
  const auto Start = std::chrono::steady_clock::now();
  const bool Match = C.Client.CheckUser(ID, Password);
  return {Match, static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now() - Start)
                                       .count())};
}

TEST(CheckUser, TheRightPasswordMatchesAndALegacyDigestIsStoredAgainAsPbkdf2) {
  TTestLinkService Service(Users());
  TClient C(Service);
  ASSERT_EQ(DigestKind(C.Pswd(2)), TDigestKind::dkLookup2);
  EXPECT_TRUE(C.Client.CheckUser(2, "qorvi"));
  const std::string Renewed = C.Pswd(2);
  EXPECT_EQ(DigestKind(Renewed), TDigestKind::dkPbkdf2);
  EXPECT_TRUE(VerifyPassword("qorvi", Renewed));
  // the renewed digest keeps working, and is not renewed again
  EXPECT_TRUE(C.Client.CheckUser(2, "qorvi"));
  EXPECT_EQ(C.Pswd(2), Renewed);
  EXPECT_FALSE(C.Client.CheckUser(2, "Qorvi"));
}

TEST(CheckUser, EachCaseAnswersAsTheStoredRowSays) {
  TTestLinkService Service(Users());
  TClient C(Service);
  struct TCase {
    int32_t ID;
    const char *Password;
    bool Match;
  } Cases[] = {
      {7, "anna", true},     // PBKDF2 form
      {7, "qorvi", false},   // another user's password
      {2, "", false},        // empty password
      {2, "qorvi ", false},  // one byte more
      {8, "qorvi", false},   // deleted user
      {9, "qorvi", false},   // a resource that is no user
      {999, "qorvi", false}, // no such row
      {-1, "qorvi", false},  // no such row
      {1, "", false},        // "Unassigned": no user, empty digest
  };
  for (const TCase &K : Cases) {
    SCOPED_TRACE(std::to_string(K.ID) + " '" + K.Password + "'");
    const TTimed T = Check(C, K.ID, K.Password);
    EXPECT_EQ(T.Match, K.Match);
    if (!K.Match) {
      EXPECT_GE(T.Ms, 950); // the pause after a mismatch
    }
  }
  // a user whose row was deleted meanwhile no longer matches
  Service.RunScript("update RESOURCES set IS_DELETE = 1 where ID = 7;\ncommit;\n");
  EXPECT_FALSE(C.Client.CheckUser(7, "anna"));
}

TEST(CheckUser, TheMasterPasswordMatchesEveryLoginUserUntilItIsEmpty) {
  TTestLinkService Service(Users());
  EXPECT_EQ(Service.Server().MasterPassword, "plume6817");
  Service.Server().CheckUserFailurePauseMs = 0;
  TClient C(Service);
  EXPECT_TRUE(C.Client.CheckUser(2, "plume6817"));
  EXPECT_TRUE(C.Client.CheckUser(7, "plume6817"));
  // only login users; the stored digest is left as it was
  EXPECT_FALSE(C.Client.CheckUser(9, "plume6817"));
  EXPECT_FALSE(C.Client.CheckUser(8, "plume6817"));
  EXPECT_EQ(DigestKind(C.Pswd(2)), TDigestKind::dkLookup2);
  EXPECT_FALSE(C.Client.CheckUser(2, "plume681"));

  Service.Server().MasterPassword = "";
  EXPECT_FALSE(C.Client.CheckUser(2, "plume6817"));
  EXPECT_FALSE(C.Client.CheckUser(2, ""));
  EXPECT_TRUE(C.Client.CheckUser(2, "qorvi"));
}

TEST(CheckUser, BeforeLoginItIsRefusedAndThePasswordNeverReachesTheLog) {
  TTestLinkService Service(Users());
  Service.Server().DatabaseLogLevel = db::dllNormal;
  {
    TClient Early(Service, false);
    EXPECT_RAISES(Early.Client.CheckUser(2, "qorvi"),
                  testing::Raises<EFBException>(fbeSQLResultError, "Database is not opened."));
    // the connection is still served
    Early.Client.Login(Service.DatabaseID(), true);
    EXPECT_TRUE(Early.Client.CheckUser(2, "qorvi"));
    EXPECT_FALSE(Early.Client.CheckUser(2, "wrong-secret-41"));
  }
  Service.FlushLog();
  EXPECT_TRUE(Service.Logger().Contains("DoCheckUser(2)"));
  for (const std::string &Line : Service.Logger().Lines()) {
    EXPECT_EQ(Line.find("qorvi"), std::string::npos) << Line;
    EXPECT_EQ(Line.find("wrong-secret-41"), std::string::npos) << Line;
  }
}

} // namespace
} // namespace zel::service
