// The service against hostile peers: each input of the table must end in a
// clean close or an error reply, the service must stay up, and the next
// good client must be served in full (login and a batch).
#include "ServerTestUtil.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

namespace zel::service {
namespace {

using namespace protocol;
using testing::TTestLinkService;
using testing::TTestServiceClient;

constexpr int BoundMs = 30000;

// A plain TCP connection to the service, below TLS.
class TRawSocket {
public:
  explicit TRawSocket(int Port) : FFd(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_port = htons(static_cast<uint16_t>(Port));
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (FFd < 0 || ::connect(FFd, reinterpret_cast<sockaddr *>(&A), sizeof A) != 0)
      throw Exception("connect failed");
    timeval T{BoundMs / 1000, 0};
    ::setsockopt(FFd, SOL_SOCKET, SO_RCVTIMEO, &T, sizeof T);
  }
  ~TRawSocket() { ::close(FFd); }
  TRawSocket(const TRawSocket &) = delete;
  TRawSocket &operator=(const TRawSocket &) = delete;
  void Send(const std::string &Bytes) {
    (void)::send(FFd, Bytes.data(), Bytes.size(), MSG_NOSIGNAL);
  }
  // True when the service ended the connection within the bound.
  bool ClosedByPeer() {
    char Buf[4096];
    for (;;) {
      const ssize_t N = ::recv(FFd, Buf, sizeof Buf, 0);
      if (N == 0 || (N < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
        return true;
      if (N < 0 && errno != EINTR)
        return false; // the bound passed
    }
  }

private:
  int FFd;
};

void PutInt(std::string &Out, int32_t V) { Out.append(reinterpret_cast<const char *>(&V), 4); }

std::string DataFrame(int32_t Id, int32_t ArchSize, int32_t Count, int32_t Offset, int32_t PartSize,
                      int32_t MaxPart, const std::string &Bytes) {
  std::string S("PTPH", 4);
  for (int32_t V : {Id, 0, 0, ArchSize, Count, Offset, PartSize, MaxPart})
    PutInt(S, V);
  return S + Bytes;
}

// An uncompressed envelope (level 0) around Body.
std::string Envelope(int32_t DataType, int32_t RequestId, const std::string &Body) {
  std::string S;
  PutInt(S, DataType);
  PutInt(S, RequestId);
  PutInt(S, 0);
  return S + Body;
}

std::string LenString(const std::string &Text) {
  std::string S;
  PutInt(S, static_cast<int32_t>(Text.size()));
  return S + Text;
}

// The next good client logs in and runs a batch.
void ExpectServed(TTestLinkService &Service) {
  TTestServiceClient C(Service.Port());
  ASSERT_EQ(C.ServerVersion, BridgeProtocolVersion);
  C.Login(Service.DatabaseID());
  TFBPacketBuilder &B = C.Builder();
  B.BeginPacket();
  B.GetCurrentCommand()->AddSQL("select 1 from rdb$database", nullptr, "One");
  B.SendPacket();
  EXPECT_EQ(B.GetCurrentResults().ItemByName("One")->GetDataSet()->RecordCount(), 1);
  B.EndPacket();
}

enum TStage {
  stTcp,     // plain TCP, no TLS
  stTls,     // TLS, before the handshake lines
  stSession, // after a good handshake
};
enum TOutcome {
  ocClose,      // the service closes the connection
  ocErrorReply, // the service answers request 77 with a non-zero code and reads on
  ocWaits,      // a valid beginning: the service waits; the client's close ends it
};

struct THostileCase {
  const char *Name;
  TStage Stage;
  std::string Bytes;
  TOutcome Outcome;
  // At or above 0: Bytes is the body of a well-framed message of that type
  // (request id 77); otherwise Bytes goes on the wire as it is.
  int32_t DataType = -1;
  // For ocErrorReply: the code and message of the reply, when they matter.
  int32_t Code = -1;
  const char *Message = nullptr;
};

std::vector<THostileCase> HostileCases() {
  const std::string Garbage = "\x13\x37\xde\xad\xbe\xef garbage after the handshake \x00\xff";
  std::string HugeCount; // a batch of version 1 that claims 2^31-1 commands
  PutInt(HugeCount, 1);
  PutInt(HugeCount, INT32_MAX);
  std::string BadVersion;
  PutInt(BadVersion, 7);
  PutInt(BadVersion, 0);
  std::string LyingName; // a command name longer than the body
  PutInt(LyingName, 1 << 30);
  LyingName += "login";
  std::string LyingLogin = LenString(cmdLogin); // login whose id length lies
  PutInt(LyingLogin, 1 << 30);
  const std::string NotZlib =
      DataFrame(1, 40, 1, 0, 40, 0, Envelope(fbdCommand, 77, std::string(28, 'z')));
  std::vector<THostileCase> Cases = {
      {"http request instead of TLS", stTcp, "GET / HTTP/1.0\r\n\r\n", ocClose},
      {"binary instead of TLS", stTcp, std::string(300, '\xff'), ocClose},
      {"unknown first line", stTls, "hello\n", ocClose},
      {"empty first line", stTls, "\n", ocClose},
      {"binary first line", stTls, std::string("\x00\x01\x02\xff\n", 5), ocClose},
      {"first line without end", stTls, std::string(20000, 'a'), ocErrorReply},
      {"runauth with a huge password line", stTls, "runauth\n" + std::string(20000, 'p') + "\n",
       ocClose},
      {"garbage after the handshake", stSession, Garbage, ocClose},
      {"frame tag only", stSession, "PTPH", ocWaits},
      {"size past the message cap", stSession, DataFrame(1, INT32_MAX, 1, 0, 10, 0, "0123456789"),
       ocClose},
      {"negative size", stSession, DataFrame(1, -5, 1, 0, 0, 0, ""), ocClose},
      {"part past its message", stSession, DataFrame(1, 100, 1, 90, 20, 0, std::string(20, 'x')),
       ocClose},
      {"wrong part count", stSession, DataFrame(1, 4096, 7, 0, 1024, 1024, std::string(1024, 'x')),
       ocClose},
      {"part size under the floor", stSession,
       DataFrame(1, 100, 10, 0, 10, 10, std::string(10, 'x')), ocClose},
      {"bodiless part of a large message", stSession, DataFrame(1, 4096, 1, 0, 0, 0, ""), ocClose},
      {"200 MiB announced, 10 bytes sent", stSession,
       DataFrame(1, 200 << 20, 3200, 0, 10, 65536, "0123456789"), ocWaits},
      {"truncated frame header", stSession, std::string("PTPH\x01\x00\x00", 7), ocWaits},
      {"truncated part", stSession, DataFrame(1, 100, 1, 0, 100, 0, std::string(50, 'x')), ocWaits},
      {"message shorter than its envelope", stSession, DataFrame(1, 5, 1, 0, 5, 0, "abcde"),
       ocClose},
      {"command name longer than the body", stSession, LyingName, ocErrorReply, fbdCommand},
      {"login id longer than the body", stSession, LyingLogin, ocErrorReply, fbdCommand},
      {"command name of binary bytes", stSession, LenString("\x01\xff\x00zz"), ocErrorReply,
       fbdCommand},
      {"batch of an unknown version", stSession, BadVersion, ocErrorReply, fbdPacket},
      {"batch claiming 2^31-1 commands", stSession, HugeCount, ocErrorReply, fbdPacket},
      {"empty batch body", stSession, "", ocWaits, fbdPacket},
      {"body that does not decompress", stSession, NotZlib, ocErrorReply, -1, fbeInvalidStream,
       "Error while packet decompressing."},
      {"batch body that does not decompress", stSession,
       DataFrame(1, 40, 1, 0, 40, 0, Envelope(fbdPacket, 77, std::string(28, 'z'))), ocErrorReply,
       -1, fbeInvalidStream, "Error while packet decompressing."},
  };
  return Cases;
}

// What the service did with one hostile connection.
TOutcome Observe(TTestLinkService &Service, const THostileCase &Case) {
  switch (Case.Stage) {
  case stTcp: {
    TRawSocket S(Service.Port());
    S.Send(Case.Bytes);
    return S.ClosedByPeer() ? ocClose : ocWaits;
  }
  case stTls: {
    auto Io = TTestServiceClient::ConnectTLS(Service.Port());
    Io->SetReadTimeout(BoundMs);
    try {
      Io->Write(Case.Bytes);
      const std::string Status = Io->ReadLn();
      EXPECT_NE(Status, "ok");
      return ocErrorReply;
    } catch (const EFBReadTimeout &) {
      return ocWaits;
    } catch (const EFBSocketError &) {
      return ocClose;
    }
  }
  case stSession: {
    TTestServiceClient C(Service.Port());
    if (Case.DataType >= 0) {
      TArch Body;
      Body.GetStream().Write(std::string_view(Case.Bytes));
      C.Send(Case.DataType, Body, 77);
    } else {
      C.Connection().Write(Case.Bytes);
    }
    try {
      TTestServiceClient::TMessage Reply = C.WaitFor(77, Case.Outcome == ocWaits ? 2000 : BoundMs);
      if (Reply.Body) {
        const test::THead Head = test::ReadHead(*Reply.Body);
        EXPECT_NE(Head.Code, 0) << Head.Message;
        if (Case.Code >= 0) {
          EXPECT_EQ(Head.Code, Case.Code);
        }
        if (Case.Message) {
          EXPECT_EQ(Head.Message, Case.Message);
        }
        EXPECT_EQ(test::SendNamed(C, cmdLoadDBList).Code, 0) << "the connection reads on";
        return ocErrorReply;
      }
    } catch (const Exception &) {
      return ocClose; // the connection ended
    }
    return C.Closed(Case.Outcome == ocWaits ? 1000 : BoundMs) ? ocClose : ocWaits;
  }
  }
  return ocWaits;
}

TEST(RobustnessHostileInput, EachEndsInACloseOrAnErrorReplyAndTheNextClientIsServed) {
  TTestLinkService Service;
  for (const THostileCase &Case : HostileCases()) {
    SCOPED_TRACE(Case.Name);
    try {
      EXPECT_EQ(Observe(Service, Case), Case.Outcome);
    } catch (const std::exception &E) {
      ADD_FAILURE() << "the hostile client failed: " << E.what();
    }
    try {
      ExpectServed(Service);
    } catch (const std::exception &E) {
      ADD_FAILURE() << "the next client failed: " << E.what();
    }
  }
  // Every hostile connection has gone from the list (the good ones too).
  for (int I = 0; I < 100 && Service.Server().Connections().Count() > 0; ++I)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(Service.Server().Connections().Count(), 0);
}

TEST(RobustnessHostileInput, AFloodOfConnectionsThatNeverHandshakeLeavesGoodClientsServed) {
  TTestLinkService Service;
  std::vector<std::unique_ptr<TRawSocket>> Tcp;
  std::vector<std::shared_ptr<TFBTLSIOHandler>> Tls;
  for (int I = 0; I < 100; ++I)
    Tcp.push_back(std::make_unique<TRawSocket>(Service.Port()));
  for (int I = 0; I < 50; ++I)
    Tls.push_back(TTestServiceClient::ConnectTLS(Service.Port()));
  ExpectServed(Service);
  ExpectServed(Service);
  // The silent ones are ended by the service (TLS and handshake time-outs).
  for (auto &S : Tcp)
    EXPECT_TRUE(S->ClosedByPeer());
  for (auto &Io : Tls) {
    Io->SetReadTimeout(BoundMs);
    EXPECT_EQ(Io->ReadLn(), "initerr");
  }
  ExpectServed(Service);
}

} // namespace
} // namespace zel::service
