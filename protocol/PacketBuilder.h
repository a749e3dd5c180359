// The packet builder: the stack of batches being built, the one identifier
// counter, and the sending of the current batch through OnSendPacket.
#pragma once

#include "protocol/Packet.h"

#include <exception>
#include <functional>

namespace zel::protocol {

// Builds, sends and ends SQL batches. Batches nest: BeginPacket pushes a new
// one; EndPacket pops it, and the outer one is current again. Every new
// command and query takes its ID from one counter that starts at 1 and never
// repeats within a builder. Owns its packets. Not thread-safe: used by one
// thread (the main thread on the clients, a connection thread on the
// service).
class TFBPacketBuilder {
public:
  // Sends the request and returns the reply, positioned at its head.
  using TSendPacket = std::function<std::unique_ptr<TArch>(TArch &Request)>;
  using TPacketError = std::function<void(const std::exception &Error)>;
  using TQueryLoad = std::function<void(TFBSQLQuery &Query, TMemData &DataSet)>;

  TFBPacketBuilder() = default;
  TFBPacketBuilder(const TFBPacketBuilder &) = delete;
  TFBPacketBuilder &operator=(const TFBPacketBuilder &) = delete;

  TSendPacket OnSendPacket;
  std::function<void()> OnAfterRead;
  TPacketError OnPacketExecuteError;
  TQueryLoad OnQueryLoadMemData;

  // Pushes a new packet (holding one command) and returns it.
  TFBPacket &BeginPacket();
  // Pops and frees the current packet, sent or not. EFBException code 6
  // "CurrentPacket is null" when none is open.
  void EndPacket();
  // The innermost open packet, or nullptr.
  TFBPacket *GetCurrentPacket() const { return FPackets.empty() ? nullptr : FPackets.back().get(); }
  bool InPacket() const { return !FPackets.empty(); }
  // The last command of the current packet (nullptr when it has none);
  // EFBException code 6 "CurrentPacket is null" without a packet (test
  // InPacket first where no batch may be open).
  TFBCommand *GetCurrentCommand() const;
  // The current packet's results; code 6 "CurrentPacket is null" without.
  TFBResultContainer &GetCurrentResults() const;
  // On the current packet; code 6 "CurrentPacket is null" without one.
  TFBCommand &GetCommand(int Index) const;
  int CommandCount() const;

  // Returns the counter and increments it.
  int32_t NextID() { return FNextID++; }

  // Sends the current packet once: a packet already sent returns at once
  // (so a batch sent by somebody else is never sent twice); one whose first
  // command has no query is only marked sent. Otherwise writes it, hands it
  // to OnSendPacket (code 6 "PacketBuilder.OnSendPacket doesn't assigned"
  // without a handler), checks the reply head (a non-zero code raises
  // EFBException with it), reads the results into the packet, calls each
  // query's OnResult and fires OnAfterRead. A failure after the packet was marked sent fires
  // OnPacketExecuteError and propagates. Code 6 "CurrentPacket is null"
  // without a packet.
  void SendPacket();

private:
  TFBPacket &Current() const;

  std::vector<std::unique_ptr<TFBPacket>> FPackets;
  int32_t FNextID = 1;
};

} // namespace zel::protocol
