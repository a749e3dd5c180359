// Test fixture: a small synchronous bridge client over the transport
// pieces (TLS, the text handshake, framed messages), for tests that speak
// to a real TFBBridgeServer byte for byte. One thread at a time; replies are
// awaited within a generous bound so that a broken server fails the test
// instead of hanging it. Test code only.
#pragma once

#include "protocol/DBRegistry.h"
#include "protocol/PacketBuilder.h"
#include "protocol/RxSocketHelper.h"
#include "protocol/TLS.h"
#include "protocol/TxSocketHelper.h"

#include <deque>
#include <memory>
#include <string>

namespace zel::testing {

class TTestServiceClient {
public:
  // A message as it arrived.
  struct TMessage {
    int32_t DataType = 0;
    int32_t RequestId = 0;
    std::unique_ptr<protocol::TArch> Body;
  };

  // Opens TLS to 127.0.0.1:Port without the handshake.
  static std::shared_ptr<protocol::TFBTLSIOHandler> ConnectTLS(int Port);

  // Connects, sends "run" (or "runauth" and Password) and reads the status
  // lines; when they say "ok", reads the first message into ServerVersion
  // and Registry. Throws protocol::Exception when the status is not "ok"
  // (its text: status and message) or the connection fails.
  explicit TTestServiceClient(int Port, const std::string &Password = "", bool Auth = false);
  ~TTestServiceClient();

  int32_t ServerVersion = 0;
  protocol::TFBClientDBRegistryManager Registry;

  // Sends Body as DataType with the next request id and returns the reply
  // (its body rewound). Throws protocol::Exception "No reply" when none came
  // within BoundMs or the connection ended.
  TMessage Request(int32_t DataType, const protocol::TArch &Body, int BoundMs = 60000);
  // Sends Body without waiting (request id as given).
  void Send(int32_t DataType, const protocol::TArch &Body, int32_t RequestId);
  // The next message with that request id (earlier ones kept aside are
  // looked at first); an empty message when none came within BoundMs.
  TMessage WaitFor(int32_t RequestId, int BoundMs);
  // Sends a command (name and fields already in Body) and returns the
  // reply, positioned after its head; throws EFBException for a non-zero
  // code.
  std::unique_ptr<protocol::TArch> Command(const protocol::TArch &Body);
  // The reply to a command with its head unread.
  std::unique_ptr<protocol::TArch> RawCommand(const protocol::TArch &Body);
  // "login" with the id; throws EFBException when refused.
  void Login(const std::string &DatabaseID);
  // A packet builder whose SendPacket goes through this client.
  protocol::TFBPacketBuilder &Builder() { return FBuilder; }
  // Writes one message of Envelope's bytes (data type, request id, level,
  // body) as it stands, without compressing it: for malformed bodies.
  void SendRawEnvelope(const std::string &Envelope);
  // Whether the server has closed the connection (reads what is pending).
  bool Closed(int BoundMs = 20000);

  protocol::TFBTLSIOHandler &Connection() { return *FIo; }

private:
  std::shared_ptr<protocol::TFBTLSIOHandler> FIo;
  protocol::TFBTxSocketHelper FTx{10000};
  protocol::TFBRxSocketHelper FRx{&FTx};
  protocol::TFBPacketBuilder FBuilder;
  std::deque<TMessage> FAside;
  int32_t FNextId = 1;
};

} // namespace zel::testing
