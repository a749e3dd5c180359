// Finding bridge services on the network: where to look (host providers:
// this computer, a configured host list, an optional sweep of the attached
// /24 networks) and the probe of one host (a real handshake and the first
// message). TFBBridgeClient::StartEnumServers drives them.
#pragma once

#include "protocol/TLS.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zel::protocol {

// A service that answered: its host and, when its first message said code
// 0, its protocol version in decimal followed by the identifiers of its
// databases in registry order (empty otherwise).
struct TFBFoundServer {
  std::string Host;
  std::vector<std::string> Info;
};

// Where a search looks. Hosts may be called on the search thread; it
// calls Found per host and stops early when Stopped says so.
class TFBHostProvider {
public:
  virtual ~TFBHostProvider() = default;
  virtual void Hosts(const std::function<bool()> &Stopped,
                     const std::function<void(const std::string &Host)> &Found) = 0;
};

// This computer's name (at most 64 characters); empty when it has none.
std::string LocalHostName();
// The first three parts ("192.168.1") of every IPv4 address of an attached
// network interface that is up and not loopback.
std::vector<std::string> AttachedNetworks();

// This computer, by the given name (default: LocalHostName).
class TFBThisHostProvider : public TFBHostProvider {
public:
  explicit TFBThisHostProvider(std::string Name = LocalHostName()) : FName(std::move(Name)) {}
  void Hosts(const std::function<bool()> &,
             const std::function<void(const std::string &)> &Found) override {
    if (!FName.empty())
      Found(FName);
  }

private:
  std::string FName;
};

// A configured list of hosts.
class TFBHostListProvider : public TFBHostProvider {
public:
  explicit TFBHostListProvider(std::vector<std::string> Hosts) : FHosts(std::move(Hosts)) {}
  void Hosts(const std::function<bool()> &Stopped,
             const std::function<void(const std::string &)> &Found) override;

private:
  std::vector<std::string> FHosts;
};

// Every address .1 to .254 of the given /24 networks ("a.b.c"); with none
// given, of AttachedNetworks().
class TFBSubnetSweepProvider : public TFBHostProvider {
public:
  explicit TFBSubnetSweepProvider(std::vector<std::string> Networks = {})
      : FNetworks(std::move(Networks)) {}
  void Hosts(const std::function<bool()> &Stopped,
             const std::function<void(const std::string &)> &Found) override;

private:
  std::vector<std::string> FNetworks;
};

struct TFBServerSearchOptions {
  // Walked in order; empty: this computer only.
  std::vector<std::shared_ptr<TFBHostProvider>> Providers;
  // Hosts (compared without regard to case) that may receive the server
  // password; every other host is probed with "run".
  std::vector<std::string> TrustedHosts;
  // Probes running at once.
  int MaxProbes = 32;
};

// Probes Host:Port: TLS (Context), the handshake with Password ("run" when
// empty), one message read within twice ConnectTimeout. Returns the entry
// when a service answered with a first message; nothing for any failure.
std::optional<TFBFoundServer> ProbeServer(const std::string &Host, int Port, int ConnectTimeout,
                                          const std::string &Password,
                                          const std::shared_ptr<TFBTLSContext> &Context);

} // namespace zel::protocol
