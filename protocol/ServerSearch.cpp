#include "protocol/ServerSearch.h"
#include "platform/Text.h"
#include "protocol/BridgeClient.h"

#include "protocol/Clock.h"
#include "protocol/RxSocketHelper.h"
#include "protocol/TxSocketHelper.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

namespace zel::protocol {

std::string LocalHostName() {
  char Name[65] = {};
  if (gethostname(Name, 64) != 0)
    return "";
  return Name;
}

std::vector<std::string> AttachedNetworks() {
  std::vector<std::string> Out;
  ifaddrs *List = nullptr;
  if (getifaddrs(&List) != 0)
    return Out;
  for (ifaddrs *I = List; I; I = I->ifa_next) {
    if (!I->ifa_addr || I->ifa_addr->sa_family != AF_INET || !(I->ifa_flags & IFF_UP) ||
        (I->ifa_flags & IFF_LOOPBACK))
      continue;
    const uint32_t A = ntohl(reinterpret_cast<sockaddr_in *>(I->ifa_addr)->sin_addr.s_addr);
    const std::string Net = std::to_string(A >> 24) + "." + std::to_string((A >> 16) & 255) + "." +
                            std::to_string((A >> 8) & 255);
    if (std::find(Out.begin(), Out.end(), Net) == Out.end())
      Out.push_back(Net);
  }
  freeifaddrs(List);
  return Out;
}

void TFBHostListProvider::Hosts(const std::function<bool()> &Stopped,
                                const std::function<void(const std::string &)> &Found) {
  for (const auto &H : FHosts) {
    if (Stopped())
      return;
    if (!H.empty())
      Found(H);
  }
}

void TFBSubnetSweepProvider::Hosts(const std::function<bool()> &Stopped,
                                   const std::function<void(const std::string &)> &Found) {
  const std::vector<std::string> Nets = FNetworks.empty() ? AttachedNetworks() : FNetworks;
  for (const auto &Net : Nets)
    for (int I = 1; I <= 254; ++I) {
      if (Stopped())
        return;
      Found(Net + "." + std::to_string(I));
    }
}

std::optional<TFBFoundServer> ProbeServer(const std::string &Host, int Port, int ConnectTimeout,
                                          const std::string &Password,
                                          const std::shared_ptr<TFBTLSContext> &Context) {
  try {
    std::shared_ptr<TFBIOHandler> Io =
        TFBTLSIOHandler::Connect(Host, Port, ConnectTimeout, Context);
    ClientHandshake(*Io, Password);
    TFBTxSocketHelper Tx(10000);
    TFBRxSocketHelper Rx(&Tx);
    Tx.SetIOHandler(Io);
    Rx.SetIOHandler(Io);
    Rx.SetReadTimeout(2 * ConnectTimeout);
    int32_t Type = 0, Id = 0;
    std::unique_ptr<TArch> First = Rx.ReadMessage(Type, Id);
    Io->Close();
    if (!First || Type != fbdResult)
      return std::nullopt;
    TFBFoundServer Found{Host, {}};
    const int32_t Code = First->ReadInteger();
    First->ReadString();
    const int32_t Version = First->ReadInteger();
    if (Code == 0) {
      TFBClientDBRegistryManager List;
      List.LoadFromArch(*First);
      Found.Info.push_back(std::to_string(Version));
      for (int I = 0; I < List.Count(); ++I)
        Found.Info.push_back(List.GetItem(I).GetID());
    }
    return Found;
  } catch (...) {
    return std::nullopt; // not a service, or not one that lets us in
  }
}

// One search: its thread and what the main thread knows of it.
struct TFBBridgeClient::TSearch {
  std::thread Thread;
  std::atomic<bool> Stop{false};
  std::atomic<bool> Finished{false};
  std::vector<TFBFoundServer> *List = nullptr; // main thread only; nullptr once stopped
};

void TFBBridgeClient::StartEnumServers(std::vector<TFBFoundServer> *List,
                                       TFBServerSearchOptions Options) {
  if (FSearch && FSearch->List)
    return; // one runs
  if (FSearch && FSearch->Thread.joinable())
    FSearch->Thread.join();
  auto S = std::make_shared<TSearch>();
  S->List = List;
  FSearch = S;
  DoStatus(fbsStartEnumServers, "");
  if (Options.Providers.empty())
    Options.Providers.push_back(std::make_shared<TFBThisHostProvider>());
  TFBTLSOptions TLS;
  TLS.AllowLegacyTLS = AllowLegacyTLS;
  const std::shared_ptr<TFBTLSContext> Context = TFBTLSContext::CreateClient(TLS);
  const int ProbePort = Port, Timeout = ConnectTimeout;
  const std::string Password = AuthenticationPassword;
  TSearch *Raw = S.get();
  S->Thread =
      std::thread([this, Raw, Options = std::move(Options), Context, ProbePort, Timeout, Password] {
        std::set<std::string> Seen;
        std::vector<std::thread> Probes;
        std::atomic<int> Running{0};
        const auto Stopped = [Raw] { return Raw->Stop.load(); };
        std::set<std::string> Trusted;
        for (const auto &H : Options.TrustedHosts)
          Trusted.insert(platform::LowerAscii(H));
        const auto Probe = [&](const std::string &Host) {
          if (Raw->Stop || !Seen.insert(platform::LowerAscii(Host)).second)
            return;
          while (Running >= std::max(1, Options.MaxProbes) && !Raw->Stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
          Post([this, Raw, Host] {
            if (FSearch.get() == Raw && Raw->List)
              DoStatus(fbsTryNextHost, Host);
          });
          ++Running;
          const std::string Pass =
              Trusted.count(platform::LowerAscii(Host)) ? Password : std::string();
          Probes.emplace_back([this, Raw, Host, Pass, &Running, Context, ProbePort, Timeout] {
            auto Found = ProbeServer(Host, ProbePort, Timeout, Pass, Context);
            if (Found && !Raw->Stop)
              Post([this, Raw, F = std::move(*Found)]() mutable {
                if (FSearch.get() == Raw && Raw->List)
                  EnumServerFound(std::move(F));
              });
            --Running;
          });
        };
        for (const auto &P : Options.Providers) {
          if (Raw->Stop)
            break;
          P->Hosts(Stopped, Probe);
        }
        for (auto &T : Probes)
          T.join();
        Post([this, Raw] {
          if (FSearch.get() == Raw && Raw->List) {
            Raw->List = nullptr;
            DoStatus(fbsEndEnumServers, "");
          }
        });
        Raw->Finished = true;
      });
}

void TFBBridgeClient::StopEnumServers() {
  if (!FSearch || !FSearch->List)
    return;
  FSearch->List = nullptr;
  FSearch->Stop = true;
  DoStatus(fbsEndEnumServers, "");
}

void TFBBridgeClient::EndSearch() {
  if (!FSearch)
    return;
  FSearch->List = nullptr;
  FSearch->Stop = true;
  if (FSearch->Thread.joinable())
    FSearch->Thread.join();
}

bool TFBBridgeClient::EnumServersRunning() const { return FSearch && !FSearch->Finished; }

void TFBBridgeClient::EnumServerFound(TFBFoundServer Found) {
  const std::string Host = Found.Host;
  FSearch->List->push_back(std::move(Found));
  DoStatus(fbsFoundServer, Host);
}

} // namespace zel::protocol
