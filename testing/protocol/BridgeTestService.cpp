#include "testing/protocol/BridgeTestService.h"

#include "protocol/CommandBodies.h"
#include "protocol/ReplyStatus.h"

#include <chrono>
#include <random>
#include <thread>

namespace zel::testing {

using namespace protocol;

TTestKeys::TTestKeys() {
  Server.SSLKeyPath = Dir.Path() + "Keys";
  Server.KeyFile = ServerKeyFileName;
  Server.CertFile = ServerCertFileName;
  Other.SSLKeyPath = Dir.Path() + "Other";
  Other.KeyFile = ServerKeyFileName;
  Other.CertFile = ServerCertFileName;
  for (auto *C : {&Server, &Other})
    EnsureKeyAndCertificate(C->GetKeyFilePath(), C->GetCertFilePath(), C->GetSSLPassword(),
                            "127.0.0.1");
}

TTestKeys &TTestKeys::Get() {
  static TTestKeys K;
  return K;
}

namespace {
std::string Noise(size_t Size, unsigned Seed) {
  std::mt19937 R(Seed);
  std::string S(Size, '\0');
  for (auto &C : S)
    C = static_cast<char>(R());
  return S;
}
} // namespace

std::unique_ptr<TArch> MakeRawBatch(const std::string &Tag, size_t Size) {
  auto A = TArch::Create();
  A->WriteString(Tag);
  A->WriteBlock(Noise(Size, static_cast<unsigned>(Tag.size() * 7919 + Size)));
  return A;
}

TBridgeTestService::TBridgeTestService(int32_t Version, std::string Password) {
  FServer = std::make_unique<TTestBridgeServer>(
      TTestKeys::Get().Server.CreateServerSSLHandler("127.0.0.1"), std::move(Password),
      [this](int32_t Type, int32_t Id, TArch &Body) { return Handle(Type, Id, Body); });
  FServer->GreetingPayload = TTestBridgeServer::BridgeGreeting(Version, {DatabaseA, DatabaseB});
}

void TBridgeTestService::QueueLoginCodes(std::vector<int32_t> Codes) {
  std::lock_guard<std::mutex> G(FLock);
  FLoginCodes.insert(FLoginCodes.end(), Codes.begin(), Codes.end());
}

std::vector<std::string> TBridgeTestService::Events() {
  std::lock_guard<std::mutex> G(FLock);
  return FEvents;
}

int TBridgeTestService::Runs(const std::string &Tag) {
  std::lock_guard<std::mutex> G(FLock);
  auto It = FRuns.find(Tag);
  return It == FRuns.end() ? 0 : It->second;
}

std::optional<TTestBridgeServer::TReply> TBridgeTestService::Handle(int32_t Type, int32_t Id,
                                                                    TArch &Body) {
  if (Type == fbdPacket && FBatchDelayMs > 0) // outside the lock: others are still served
    std::this_thread::sleep_for(std::chrono::milliseconds(FBatchDelayMs.load()));
  std::lock_guard<std::mutex> G(FLock);
  if (FServer->Accepted() != FLastAccepted) {
    FLastAccepted = FServer->Accepted();
    FEvents.push_back("#" + std::to_string(FLastAccepted));
  }
  TArch Reply;
  TFBClientDBRegistryManager List;
  List.Add().SetID(DatabaseA);
  if (Type == fbdPacket && Body.GetStream().Size() >= 4 && Body.ReadInteger() == 1) {
    // A real batch (packet version 1): answered with no results.
    FEvents.push_back("packet");
    WriteReplyStatus(Reply, 0, "");
    for (int32_t V : {1, 0, 0}) // version, command items, result items
      Reply.WriteInteger(V);
    return TTestBridgeServer::TReply{fbdPacketResult, Reply.GetStream().Bytes()};
  }
  Body.GetStream().SetPosition(0);
  if (Type == fbdPacket) {
    const std::string Tag = Body.ReadString();
    FEvents.push_back("batch " + Tag);
    ++FRuns[Tag];
    WriteReplyStatus(Reply, 0, "");
    Reply.WriteString(Tag);
    Reply.WriteBlock(Noise(FReplyPadding, 1));
    return TTestBridgeServer::TReply{fbdPacketResult, Reply.GetStream().Bytes()};
  }
  if (Type != fbdCommand)
    return std::nullopt;
  const std::string Name = Body.ReadString();
  if (Name == cmdLogin) {
    TLoginRequest R;
    R.LoadFromArch(Body);
    FEvents.push_back("login " + R.DatabaseID);
    int32_t Code = 0;
    if (!FLoginCodes.empty()) {
      Code = FLoginCodes.front();
      FLoginCodes.pop_front();
    }
    WriteReplyStatus(Reply, Code, Code ? "refused " + std::to_string(Code) : "");
  } else if (Name == cmdUpdate) {
    TUpdateRequest R;
    R.LoadFromArch(Body);
    FEvents.push_back("update " + R.DatabaseID);
    WriteReplyStatus(Reply, 0, "");
  } else if (Name == cmdSetPeriodQuery) {
    TSetPeriodQueryRequest R;
    R.LoadFromArch(Body);
    FEvents.push_back("setperiodquery " + std::to_string(R.Queries.size()));
    WriteReplyStatus(Reply, 0, "");
  } else if (Name == cmdDelPeriodQuery) {
    TDelPeriodQueryRequest R;
    R.LoadFromArch(Body);
    std::string Names;
    for (const auto &N : R.Names)
      Names += (Names.empty() ? "" : ",") + N;
    FEvents.push_back("delperiodquery " + Names);
    WriteReplyStatus(Reply, 0, "");
  } else if (Name == cmdReserveIDs) {
    TReserveIDsRequest R;
    R.LoadFromArch(Body);
    FEvents.push_back("reserveids " + std::to_string(R.Count));
    WriteReplyStatus(Reply, 0, "");
    std::vector<int32_t> IDs;
    for (int32_t I = 0; I < R.Count; ++I)
      IDs.push_back(FNextID++);
    WriteReserveIDsReply(Reply, IDs, List, false);
  } else if (Name == cmdCreate) {
    TCreateRequest R;
    R.LoadFromArch(Body);
    FEvents.push_back("create " + R.Name);
    WriteReplyStatus(Reply, 0, "");
    WriteNewDatabaseReply(Reply, DatabaseB, List, false);
  } else if (Name == cmdRegister || Name == cmdUnregister || Name == cmdRegEdit ||
             Name == cmdSetDefParam) {
    FEvents.push_back(Name);
    WriteReplyStatus(Reply, 0, "");
    List.SetDefaultDBHost("db-host");
    List.Add().SetID(DatabaseB);
    if (Name == cmdRegister)
      WriteNewDatabaseReply(Reply, DatabaseB, List, false);
    else
      List.SaveToArch(Reply, false);
  } else if (Name == "echo") {
    const int32_t V = Body.ReadInteger();
    WriteReplyStatus(Reply, 0, "");
    Reply.WriteInteger(V);
  } else if (Name == "hold") {
    FHeld.emplace_back(Id, Body.ReadInteger());
    if (FHeld.size() >= FHoldCount) {
      for (auto It = FHeld.rbegin(); It != FHeld.rend(); ++It) {
        TArch Late;
        WriteReplyStatus(Late, 0, "");
        Late.WriteInteger(It->second);
        FServer->Push(fbdResult, Late.GetStream().Bytes(), It->first);
      }
      FHeld.clear();
    }
    return std::nullopt;
  } else if (Name == "corrupt") {
    return TTestBridgeServer::TReply{fbdResult, "", true};
  } else {
    WriteReplyStatus(Reply, fbeUnknownCommand, "Receive unknown command: " + Name);
  }
  return TTestBridgeServer::TReply{fbdResult, Reply.GetStream().Bytes()};
}

TTestClient::TTestClient(int Port) {
  Client.Host = "127.0.0.1";
  Client.Port = Port;
  Client.ReconnectInterval = 50;
  // a busy machine may fail a few attempts; the tests that count them set their own
  Client.ReconnectTimes = 200;
  Client.FingerprintFile = Dir.Path() + "pins.ini";
  Client.OnStatus.Add([this](TFBStatusCode Code, const std::string &Text, int64_t, int64_t) {
    Statuses.emplace_back(Code, Text);
  });
}

TTestClient::~TTestClient() { Client.OnStatus.Clear(); }

bool TTestClient::WaitFor(const std::function<bool()> &Done) {
  for (int Round = 0; Round < 1000 && !Done(); ++Round)
    Main.WaitAndProcess(20);
  Main.ProcessMessages();
  return Done();
}

std::vector<std::string> TTestClient::StatusTexts(int Code) const {
  std::vector<std::string> Out;
  for (const auto &[C, T] : Statuses)
    if (C == Code)
      Out.push_back(T);
  return Out;
}

std::unique_ptr<TArch> MakeCommand(const std::string &Name, std::optional<int32_t> Value) {
  auto A = TArch::Create();
  A->WriteString(Name);
  if (Value)
    A->WriteInteger(*Value);
  return A;
}

} // namespace zel::testing
