#include "protocol/ReplyStatus.h"
#include "protocol/RxSocketHelper.h"
#include "protocol/SSLSupportComponent.h"
#include "protocol/TxSocketHelper.h"
#include "testing/ExpectError.h"
#include "testing/TempDir.h"
#include "testing/protocol/TestBridgeServer.h"

#include <gtest/gtest.h>

#include <openssl/ssl.h>

#include <atomic>
#include <cstring>
#include <random>
#include <sys/stat.h>
#include <thread>

using namespace zel::protocol;
using ::testing::AllOf;
using ::testing::HasSubstr;
using zel::testing::Raises;
using zel::testing::TTempDir;
using zel::testing::TTestBridgeServer;

namespace {

// Key files made once for the whole program (RSA key creation is slow).
struct TKeys {
  TTempDir Dir;
  TFBSSLSupportComponent Server, Client, Other;
  TKeys() {
    Server.SSLKeyPath = Dir.Path() + "Keys";
    Server.KeyFile = ServerKeyFileName;
    Server.CertFile = ServerCertFileName;
    Client.SSLKeyPath = Dir.Path() + "ClientKeys";
    Client.KeyFile = ClientKeyFileName;
    Client.CertFile = ClientCertFileName;
    Other.SSLKeyPath = Dir.Path() + "Other";
    Other.KeyFile = ServerKeyFileName;
    Other.CertFile = ServerCertFileName;
    for (auto *C : {&Server, &Client, &Other})
      EnsureKeyAndCertificate(C->GetKeyFilePath(), C->GetCertFilePath(), C->GetSSLPassword(),
                              "127.0.0.1");
  }
};

TKeys &Keys() {
  static TKeys K;
  return K;
}

// A client connection after the handshake, with its reader and writer.
struct TClient {
  std::shared_ptr<TFBTLSIOHandler> Io;
  TFBTxSocketHelper Tx{10000};
  TFBRxSocketHelper Rx{&Tx};
  std::string Status, Message;

  TClient(int Port, std::shared_ptr<TFBTLSContext> Ctx, const std::string &Password = "") {
    Io = TFBTLSIOHandler::Connect("127.0.0.1", Port, 5000, std::move(Ctx));
    Io->SetReadTimeout(5000);
    Io->OpenWriteBuffer();
    if (Password.empty())
      Io->WriteLn("run");
    else {
      Io->WriteLn("runauth");
      Io->WriteLn(Password);
    }
    Io->FlushWriteBuffer();
    Status = Io->ReadLn();
    Message = Io->ReadLn();
    Tx.SetIOHandler(Io);
    Rx.SetIOHandler(Io);
    Rx.SetReadTimeout(20000);
  }
  // The next message, confirming as it goes.
  std::unique_ptr<TArch> Read(int32_t &Type, int32_t &Id) {
    auto M = Rx.ReadMessage(Type, Id);
    Tx.SendConfirmations();
    return M;
  }
};

std::string Random(size_t N, unsigned Seed) {
  std::mt19937 G(Seed);
  std::string S(N, '\0');
  for (auto &C : S)
    C = static_cast<char>(G() & 0xFF);
  return S;
}

} // namespace

TEST(TLSTest, KeyFilePathsResolveAgainstTheKeyFolder) {
  TFBSSLSupportComponent C;
  C.SSLKeyPath = "/srv/Keys";
  const struct {
    const char *Name, *Expected;
  } Cases[] = {{"cca.key", "/srv/Keys/cca.key"}, {"/x/cca.key", "/x/cca.key"}, {"", ""}};
  for (const auto &K : Cases) {
    C.KeyFile = K.Name;
    C.CertFile = K.Name;
    EXPECT_EQ(K.Expected, C.GetKeyFilePath());
    EXPECT_EQ(K.Expected, C.GetCertFilePath());
  }
  C.SSLKeyPath = "/srv/Keys/";
  C.KeyFile = "ca.key";
  EXPECT_EQ("/srv/Keys/ca.key", C.GetKeyFilePath());
  EXPECT_EQ("7305", C.GetSSLPassword());
  C.OnGetSSLPassword = [](std::string &P) { P = "other"; };
  EXPECT_EQ("other", C.GetSSLPassword());
}

TEST(TLSTest, KeyAndCertificateAreMadeOnceEncryptedAndPrivate) {
  TKeys &K = Keys();
  const std::string Key = K.Server.GetKeyFilePath();
  EXPECT_FALSE(EnsureKeyAndCertificate(Key, K.Server.GetCertFilePath(), "7305", "x"));
  struct stat St {};
  ASSERT_EQ(0, stat(Key.c_str(), &St));
  EXPECT_EQ(0600u, St.st_mode & 0777);
  const std::string Pem = zel::testing::ReadTextFile(Key);
  EXPECT_NE(std::string::npos, Pem.find("ENCRYPTED PRIVATE KEY"));
  EXPECT_EQ(std::string::npos, Pem.find("BEGIN PRIVATE KEY"));
  EXPECT_EQ(95u, CertificateFileFingerprint(K.Server.GetCertFilePath()).size());

  // The key opens with its password only.
  TFBSSLSupportComponent Wrong = K.Server;
  Wrong.SSLKeyPassword = "0000";
  EXPECT_RAISES(Wrong.CreateServerSSLHandler("x"),
                Raises<EFBTLSError>(HasSubstr("Cannot load the private key")))
      << "the key opened with a wrong password";
  EXPECT_TRUE(K.Server.CreateServerSSLHandler("x"));
}

TEST(TLSTest, ServiceCreatesMissingKeysOnFirstStart) {
  TTempDir Dir;
  TFBSSLSupportComponent S;
  S.SSLKeyPath = Dir.Path() + "App/Keys";
  S.KeyFile = ServerKeyFileName;
  S.CertFile = ServerCertFileName;
  auto Ctx = S.CreateServerSSLHandler("localhost");
  ASSERT_TRUE(Ctx);
  struct stat St {};
  EXPECT_EQ(0, stat((Dir.Path() + "App/Keys/ca.crt").c_str(), &St));
}

TEST(TLSTest, MessagesCrossLoopbackTLSBothWaysAtOnce) {
  TKeys &K = Keys();
  TTestBridgeServer Server(K.Server.CreateServerSSLHandler("127.0.0.1"));
  TClient C(Server.Port(), K.Client.CreateClientSSLHandler());
  EXPECT_EQ("ok", C.Status);
  EXPECT_EQ("Welcome", C.Message);
  const std::string Version = C.Io->ProtocolVersion();
  EXPECT_TRUE(Version == "TLSv1.2" || Version == "TLSv1.3") << Version;
  // The first message came in the same write as the status lines.
  int32_t Type, Id;
  auto First = C.Read(Type, Id);
  ASSERT_TRUE(First);
  EXPECT_EQ(fbdResult, Type);
  EXPECT_EQ(-1, Id);
  CheckReplyStatus(*First);

  // A write thread and a read thread share the connection, as the client
  // component's do: sends, confirmations and resends cross while replies come.
  const int Count = 6;
  std::vector<std::string> Bodies;
  for (int I = 0; I < Count; ++I)
    Bodies.push_back(Random(300000 + I * 1000, I));
  std::atomic<bool> Stop{false};
  std::thread Writer([&] {
    for (int I = 0; I < Count; ++I) {
      C.Tx.SendStream(TMemoryStream(Bodies[I]), fbdPacket, I + 1);
      C.Tx.SendConfirmations();
    }
    while (!Stop) {
      C.Tx.SendConfirmations();
      C.Tx.ResendUnconfirmed();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  std::vector<std::string> Replies(Count);
  int Got = 0;
  while (Got < Count) {
    auto Reply = C.Rx.ReadMessage(Type, Id);
    ASSERT_TRUE(Reply) << "no reply";
    ASSERT_GE(Id, 1);
    ASSERT_LE(Id, Count);
    Replies[Id - 1] = Reply->GetStream().Bytes();
    ++Got;
  }
  Stop = true;
  Writer.join();
  for (int I = 0; I < Count; ++I)
    EXPECT_TRUE(Replies[I] == Bodies[I]) << "reply " << I;
}

TEST(TLSTest, HandshakeWithServerPassword) {
  TKeys &K = Keys();
  TTestBridgeServer Server(K.Server.CreateServerSSLHandler("x"), "s3cret");
  TClient Good(Server.Port(), K.Client.CreateClientSSLHandler(), "s3cret");
  EXPECT_EQ("ok", Good.Status);
  TClient Bad(Server.Port(), K.Client.CreateClientSSLHandler(), "wrong");
  EXPECT_EQ("autherr", Bad.Status);
  EXPECT_EQ("Authentication fail", Bad.Message);
}

TEST(TLSTest, TLS10IsRefusedByDefault) {
  TKeys &K = Keys();
  TTestBridgeServer Server(K.Server.CreateServerSSLHandler("x"));
  TFBSSLSupportComponent Old = K.Client;
  Old.AllowLegacyTLS = true;
  auto OldCtx = Old.CreateClientSSLHandler();
  OldCtx->SetMaxProtocolVersion(TLS1_VERSION);
  EXPECT_THROW(TFBTLSIOHandler::Connect("127.0.0.1", Server.Port(), 5000, OldCtx), EFBTLSError);
  // The service goes on serving.
  TClient Next(Server.Port(), K.Client.CreateClientSSLHandler());
  EXPECT_EQ("ok", Next.Status);

  // And a client that has no legacy setting refuses a TLS 1.0 service.
  TFBSSLSupportComponent OldServer = K.Server;
  OldServer.AllowLegacyTLS = true;
  auto OldServerCtx = OldServer.CreateServerSSLHandler("x");
  OldServerCtx->SetMaxProtocolVersion(TLS1_VERSION);
  TTestBridgeServer Legacy(OldServerCtx);
  EXPECT_THROW(
      TFBTLSIOHandler::Connect("127.0.0.1", Legacy.Port(), 5000, K.Client.CreateClientSSLHandler()),
      EFBTLSError);
}

TEST(TLSTest, LegacySettingLetsTLS10Through) {
  TKeys &K = Keys();
  TFBSSLSupportComponent S = K.Server, C = K.Client;
  S.AllowLegacyTLS = C.AllowLegacyTLS = true;
  TTestBridgeServer Server(S.CreateServerSSLHandler("x"));
  auto Ctx = C.CreateClientSSLHandler();
  Ctx->SetMaxProtocolVersion(TLS1_VERSION);
  std::unique_ptr<TFBTLSIOHandler> Io;
  try {
    Io = TFBTLSIOHandler::Connect("127.0.0.1", Server.Port(), 5000, Ctx);
  } catch (const EFBTLSError &E) {
    GTEST_SKIP() << "this OpenSSL build has no TLS 1.0: " << E.what();
  }
  EXPECT_EQ("TLSv1", Io->ProtocolVersion());
}

TEST(TLSTest, ClientVerifiesAgainstAConfiguredCAFile) {
  TKeys &K = Keys();
  TTestBridgeServer Server(K.Server.CreateServerSSLHandler("x"));
  TFBSSLSupportComponent Trusting = K.Client;
  Trusting.RootCertFile = K.Server.GetCertFilePath();
  EXPECT_NO_THROW(TFBTLSIOHandler::Connect("127.0.0.1", Server.Port(), 5000,
                                           Trusting.CreateClientSSLHandler()));
  Trusting.RootCertFile = K.Other.GetCertFilePath();
  EXPECT_RAISES(
      TFBTLSIOHandler::Connect("127.0.0.1", Server.Port(), 5000, Trusting.CreateClientSSLHandler()),
      Raises<EFBTLSError>(HasSubstr("certificate was refused")))
      << "an unknown certificate was accepted";
}

TEST(TLSTest, FingerprintIsPinnedOnFirstUseAndAChangeRefused) {
  TKeys &K = Keys();
  TTestBridgeServer Server(K.Server.CreateServerSSLHandler("x"));
  auto Io =
      TFBTLSIOHandler::Connect("127.0.0.1", Server.Port(), 5000, K.Client.CreateClientSSLHandler());
  const std::string Seen = Io->PeerFingerprint();
  EXPECT_EQ(CertificateFileFingerprint(K.Server.GetCertFilePath()), Seen);

  TTempDir Dir;
  const std::string File = Dir.File("pins/known_services.ini");
  TFBFingerprintPins Pins(File);
  EXPECT_TRUE(Pins.Check("127.0.0.1:6725", Seen));
  EXPECT_FALSE(Pins.Check("127.0.0.1:6725", Seen));
  struct stat St {};
  ASSERT_EQ(0, stat(File.c_str(), &St));
  EXPECT_EQ(0600u, St.st_mode & 0777);
  const std::string Changed = CertificateFileFingerprint(K.Other.GetCertFilePath());
  EXPECT_RAISES(TFBFingerprintPins(File).Check("127.0.0.1:6725", Changed),
                Raises<EFBTLSError>(AllOf(HasSubstr("127.0.0.1:6725 has changed"), HasSubstr(Seen),
                                          HasSubstr(Changed))))
      << "a changed certificate was accepted";
  EXPECT_TRUE(Pins.Check("other:6725", Changed)); // pins are per service
  Pins.Forget("127.0.0.1:6725");
  EXPECT_TRUE(Pins.Check("127.0.0.1:6725", Changed));
}

// Each malformed frame ends that connection on the service, which keeps
// serving the next client.
TEST(TLSTest, MalformedFramesEndTheConnectionAndTheServiceGoesOn) {
  TKeys &K = Keys();
  TTestBridgeServer Server(K.Server.CreateServerSSLHandler("x"));
  auto Put = [](std::string &S, int32_t V) { S.append(reinterpret_cast<const char *>(&V), 4); };
  auto Frame = [&](const char *Tag, int32_t Index, int Kind, std::vector<int32_t> Part) {
    std::string S(Tag, 4);
    Put(S, 1);
    Put(S, Index);
    S.push_back(static_cast<char>(Kind));
    S.append(3, '\0');
    for (int32_t V : Part)
      Put(S, V);
    return S + std::string(100, 'x');
  };
  const std::pair<std::string, const char *> Cases[] = {
      {Frame("XTPH", 0, 0, {}), "Socket read: Invalid header Tag."},
      {Frame("PTPH", 0, 9, {}), "Socket read: Invalid header PacketKind."},
      {Frame("PTPH", -1, 0, {10, 1, 0, 10, 0}),
       "Socket read: Invalid header PartIndex (PartIndex < 0)."},
      {Frame("PTPH", 0, 0, {-5, 1, 0, 0, 0}),
       "Socket read: Invalid ArchSize value in header part (ArchSize < 0)."},
      {Frame("PTPH", 0, 0, {INT32_MAX, 1, 0, 10, 0}),
       "Socket read: Invalid ArchSize value in header part (ArchSize > 268435456)."},
      {Frame("PTPH", 0, 0, {10, 1, -1, 5, 0}),
       "Socket read: Invalid data in header part (PartOffset < 0 or PartSize < 0)."},
      {Frame("PTPH", 5, 0, {100, 1, 0, 100, 0}),
       "Socket read: Invalid part index (PartIndex >= PartCount)."},
      {Frame("PTPH", 0, 0, {100, 1, 90, 20, 0}),
       "Socket read: Invalid data in header part (PartOffset + PartSize > ArchSize)."},
  };
  size_t Ended = 0;
  for (const auto &[Bytes, Text] : Cases) {
    SCOPED_TRACE(Text);
    TClient C(Server.Port(), K.Client.CreateClientSSLHandler());
    ASSERT_EQ("ok", C.Status);
    int32_t Type, Id;
    ASSERT_TRUE(C.Read(Type, Id)); // the first message
    C.Io->Write(Bytes);
    // The service hangs up: the next read ends with the connection.
    C.Rx.SetReadTimeout(20000);
    EXPECT_THROW(C.Rx.ReadMessage(Type, Id), EFBSocketError);
    ASSERT_TRUE(Server.WaitForEndings(++Ended));
    EXPECT_EQ(Text, Server.Endings().back());
  }
}
