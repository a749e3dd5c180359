#include "client/ui/FindServers.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace zel::client {

protocol::TFBServerSearchOptions MakeSearchOptions(const std::string &SearchHosts,
                                                   bool SearchSubnets,
                                                   std::vector<std::string> TrustedHosts) {
  protocol::TFBServerSearchOptions O;
  O.Providers.push_back(std::make_shared<protocol::TFBThisHostProvider>());
  std::vector<std::string> Hosts;
  std::size_t Start = 0;
  while (Start <= SearchHosts.size()) {
    std::size_t End = SearchHosts.find(',', Start);
    if (End == std::string::npos)
      End = SearchHosts.size();
    std::string Name = SearchHosts.substr(Start, End - Start);
    const auto First = Name.find_first_not_of(" \t");
    const auto Last = Name.find_last_not_of(" \t");
    if (First != std::string::npos)
      Hosts.push_back(Name.substr(First, Last - First + 1));
    Start = End + 1;
  }
  if (!Hosts.empty())
    O.Providers.push_back(std::make_shared<protocol::TFBHostListProvider>(std::move(Hosts)));
  if (SearchSubnets)
    O.Providers.push_back(std::make_shared<protocol::TFBSubnetSweepProvider>());
  O.TrustedHosts = std::move(TrustedHosts);
  return O;
}

TFindServersDialog::TFindServersDialog(QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setWindowTitle(tr("Search servers"));
  setModal(true);
  LabelFoundComp = new QLabel(QStringLiteral("0"), this);
  LabelFoundComp->setAccessibleName(tr("Checked computers:"));
  LabelFoundServers = new QLabel(QStringLiteral("0"), this);
  LabelFoundServers->setAccessibleName(tr("Found servers:"));
  auto *Hint =
      new QLabel(tr("The program is searching the local network for computers where the server is "
                    "running. Press Stop to end the search and keep the servers found so far."),
                 this);
  Hint->setWordWrap(true);
  ButtonCancel = new QPushButton(tr("Stop"), this);
  ButtonCancel->setAccessibleName(tr("Stop"));
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { Stop(); });

  auto *G = new QGridLayout;
  G->addWidget(new QLabel(tr("Checked computers:"), this), 0, 0);
  G->addWidget(LabelFoundComp, 0, 1);
  G->addWidget(new QLabel(tr("Found servers:"), this), 1, 0);
  G->addWidget(LabelFoundServers, 1, 1);
  G->setColumnStretch(2, 1);
  auto *L = new QVBoxLayout(this);
  L->addLayout(G);
  L->addWidget(Hint);
  auto *Buttons = new QHBoxLayout;
  Buttons->addStretch(1);
  Buttons->addWidget(ButtonCancel);
  L->addLayout(Buttons);
  setFixedWidth(360);
}

void TFindServersDialog::Status(protocol::TFBStatusCode Code) {
  switch (Code) {
  case protocol::fbsTryNextHost: ++FChecked; break;
  case protocol::fbsFoundServer: ++FFound; break;
  case protocol::fbsEndEnumServers:
    // The end that Stop itself causes is not a finished search.
    if (!FStopping)
      accept();
    return;
  default: break;
  }
  LabelFoundComp->setText(QString::number(FChecked));
  LabelFoundServers->setText(QString::number(FFound));
}

void TFindServersDialog::reject() { Stop(); }

void TFindServersDialog::Stop() {
  if (FStopping)
    return;
  FStopping = true;
  try {
    if (OnStop)
      OnStop();
  } catch (const std::exception &E) {
    qWarning("Stopping the server search failed: %s", E.what());
  }
  QDialog::reject();
}

bool FindServers(QWidget *Parent, protocol::TFBBridgeClient &Client,
                 std::vector<protocol::TFBFoundServer> &List,
                 protocol::TFBServerSearchOptions Options) {
  TFindServersDialog D(Parent);
  // The dialog hears the search's statuses only while it runs.
  auto Sub = Client.OnStatus.Subscribe([&D](protocol::TFBStatusCode Code, const std::string &,
                                            int64_t, int64_t) { D.Status(Code); });
  // Statuses 16 and 17 feed the counters. Set before the search's threads
  // start and put back only once none runs, as they read it.
  const bool Extended = Client.ExtendedStatus;
  if (!Client.EnumServersRunning())
    Client.ExtendedStatus = true;
  D.OnStop = [&Client] { Client.StopEnumServers(); };
  Client.StartEnumServers(&List, std::move(Options));
  const bool Finished = D.exec() == QDialog::Accepted;
  if (Client.EnumServersRunning())
    Client.StopEnumServers();
  if (!Client.EnumServersRunning())
    Client.ExtendedStatus = Extended;
  return Finished;
}

} // namespace zel::client
