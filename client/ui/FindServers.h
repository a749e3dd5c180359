// The search for services on the network: where it looks, and the dialog
// that counts the computers checked and the services found while the
// bridge client searches. Main thread only.
#pragma once

#include "protocol/BridgeClient.h"
#include "protocol/ServerSearch.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;

namespace zel::client {

// This computer, then every host of SearchHosts (a comma list; blanks
// around names are dropped), then the attached /24 networks when
// SearchSubnets. TrustedHosts may receive the server password.
protocol::TFBServerSearchOptions MakeSearchOptions(const std::string &SearchHosts,
                                                   bool SearchSubnets,
                                                   std::vector<std::string> TrustedHosts = {});

class TFindServersDialog : public QDialog {
  Q_OBJECT

public:
  explicit TFindServersDialog(QWidget *Parent = nullptr);

  // A status of the search: 16 counts a checked computer, 17 a found
  // service, 15 ends the dialog with Accepted.
  void Status(protocol::TFBStatusCode Code);
  int CheckedCount() const { return FChecked; }
  int FoundCount() const { return FFound; }

  // Runs on Stop, before the dialog ends with Rejected.
  std::function<void()> OnStop;

  QLabel *LabelFoundComp = nullptr;
  QLabel *LabelFoundServers = nullptr;
  QPushButton *ButtonCancel = nullptr;

protected:
  void reject() override;

private:
  void Stop();
  int FChecked = 0, FFound = 0;
  bool FStopping = false;
};

// Searches into List behind the dialog; true when the search ran to its
// end, false when the user stopped it (List keeps what was found so far).
bool FindServers(QWidget *Parent, protocol::TFBBridgeClient &Client,
                 std::vector<protocol::TFBFoundServer> &List,
                 protocol::TFBServerSearchOptions Options);

} // namespace zel::client
