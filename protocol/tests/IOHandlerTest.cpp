#include "protocol/SocketIOHandler.h"
#include "testing/ExpectError.h"
#include "testing/protocol/FaultyPipe.h"

#include <gtest/gtest.h>

#include <thread>

using namespace zel::protocol;
using zel::testing::Raises;
using zel::testing::TFaults;
using zel::testing::TFaultyPipe;

TEST(IOHandlerTest, LinesEndInCrLfOrLfAndShareTheReaderWithBinaryData) {
  TFaultyPipe Pipe;
  TFaults Cut;
  Cut.Cut = 1; // every write arrives in pieces
  Pipe.SetFaults(true, Cut);
  auto Out = Pipe.Left(), In = Pipe.Right();
  Out->OpenWriteBuffer();
  Out->WriteLn("ok");
  Out->Write("Welcome\n");
  Out->Write(std::string("\0\1\2\3", 4));
  Out->FlushWriteBuffer();
  In->SetReadTimeout(2000);
  EXPECT_EQ("ok", In->ReadLn());
  EXPECT_EQ("Welcome", In->ReadLn());
  char Bin[4];
  In->ReadBytes(Bin, 4, true);
  EXPECT_EQ(std::string("\0\1\2\3", 4), std::string(Bin, 4));
}

TEST(IOHandlerTest, OverlongLineIsAnErrorNotACut) {
  TFaultyPipe Pipe;
  Pipe.Left()->Write(std::string(100, 'a') + "\r\n");
  Pipe.Right()->SetReadTimeout(2000);
  EXPECT_RAISES(Pipe.Right()->ReadLn(99), Raises<EFBSocketError>("Line too long.")) << "cut";
  TFaultyPipe Exact;
  Exact.Left()->Write(std::string(99, 'a') + "\r\n");
  EXPECT_EQ(99u, Exact.Right()->ReadLn(99).size());
}

TEST(IOHandlerTest, CancelledWriteBufferSendsNothing) {
  TFaultyPipe Pipe;
  Pipe.Left()->OpenWriteBuffer();
  Pipe.Left()->Write("half a frame");
  Pipe.Left()->CancelWriteBuffer();
  Pipe.Left()->Write("next");
  char B[4];
  Pipe.Right()->SetReadTimeout(2000);
  Pipe.Right()->ReadBytes(B, 4, true);
  EXPECT_EQ("next", std::string(B, 4));
}

TEST(IOHandlerTest, TcpConnectionOverLoopback) {
  TFBTcpListener Listener("127.0.0.1", 0);
  std::unique_ptr<TFBSocketIOHandler> Served;
  std::thread Accepting([&] {
    std::string Host;
    int Port = 0;
    const int Fd = Listener.Accept(10000, Host, Port);
    ASSERT_GE(Fd, 0);
    Served = std::make_unique<TFBSocketIOHandler>(Fd, Host, Port);
  });
  auto Client = TFBSocketIOHandler::Connect("127.0.0.1", Listener.Port(), 5000);
  Accepting.join();
  ASSERT_TRUE(Served);
  EXPECT_EQ("127.0.0.1:" + std::to_string(Listener.Port()), GetPeerText(Client.get(), true, ":"));
  EXPECT_EQ(0u, GetPeerText(Served.get(), false, ":").find("127.0.0.1"));
  EXPECT_TRUE(SetSocketKeepAlive(Client.get(), 15000, 2000));
  EXPECT_TRUE(SetSocketKeepAlive(Client.get(), 0, 2000)); // switched off

  Client->WriteLn("run");
  Served->SetReadTimeout(5000);
  EXPECT_EQ("run", Served->ReadLn());
  Served->SetReadTimeout(20);
  EXPECT_THROW(Served->ReadLn(), EFBReadTimeout);
  Client->Close();
  EXPECT_FALSE(Client->Connected());
  Served->SetReadTimeout(5000);
  EXPECT_THROW(Served->ReadLn(), EFBConnClosedGracefully);
}

TEST(IOHandlerTest, CloseFromAnotherThreadEndsABlockedRead) {
  TFBTcpListener Listener("127.0.0.1", 0);
  auto Client = TFBSocketIOHandler::Connect("127.0.0.1", Listener.Port(), 5000);
  std::thread Closer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Client->Close();
  });
  Client->SetReadTimeout(0); // no limit: only the close ends it
  char B;
  EXPECT_THROW(Client->ReadBytes(&B, 1, true), EFBSocketError);
  Closer.join();
}

TEST(IOHandlerTest, ConnectFailuresSayWhy) {
  int FreePort;
  {
    TFBTcpListener L("127.0.0.1", 0);
    FreePort = L.Port();
  }
  EXPECT_RAISES(TFBSocketIOHandler::Connect("127.0.0.1", FreePort, 2000),
                Raises<EFBSocketError>("Connection refused."));
  EXPECT_EQ("0.0.0.0:0", GetPeerText(nullptr, true, ":"));
  EXPECT_EQ("0.0.0.0", GetPeerText(nullptr, false, ":"));
  EXPECT_FALSE(SetSocketKeepAlive(nullptr, 1, 1));
}
