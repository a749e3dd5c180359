// The database wizard's connection step: connecting the bridge client to
// one host and telling the user why it failed. Main thread only.
#pragma once

#include "protocol/BridgeClient.h"

#include <functional>
#include <string>

namespace zel::client {

// The name the wizard uses for this computer.
inline constexpr const char *LocalServerName = "localhost";

// Disconnects Client and connects it to Host (for LocalServerName within
// 200 ms); its ConnectTimeout is kept. A refused handshake is always told
// through ShowError, other failures only when ShowErrors (texts may hold
// "\r" line breaks); after a failure the client is disconnected. True when
// connected.
bool ConnectToServer(protocol::TFBBridgeClient &Client, const std::string &Host, bool ShowErrors,
                     const std::function<void(const std::string &Text)> &ShowError);

} // namespace zel::client

#include "protocol/ServerSearch.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;

namespace zel::client {

// The wizard: how to find the service, which service, which database (or a
// new one), and whether to remember the choice. Every step goes through
// Client; a finished wizard leaves it connected and logged in.
class TSelectServerDialog : public QDialog {
  Q_OBJECT

public:
  enum TPage { PageInfo, PageFindServer, PageSelectServer, PageSelectDB, PageFinish };

  TSelectServerDialog(protocol::TFBBridgeClient &Client,
                      protocol::TFBServerSearchOptions SearchOptions, QWidget *Parent = nullptr);

  bool Remember() const { return FRemember; }
  void SetRemember(bool Value) { FRemember = Value; }
  int Page() const;
  const std::vector<protocol::TFBFoundServer> &ServerList() const { return FServers; }

  // Error boxes (texts with "\r" breaks); default: a warning box.
  std::function<void(const std::string &Text)> OnError;
  // The network search; default: FindServers behind its dialog.
  std::function<void(std::vector<protocol::TFBFoundServer> &List)> OnFindServers;

  QStackedWidget *Pages;
  QRadioButton *rbLocalServer, *rbInputHost, *rbSearch, *rbSelectDB, *rbCreateDB;
  QLineEdit *EditServerHost, *NewDBName;
  QTableWidget *ServerListGrid;
  QComboBox *DatabaseList;
  QLabel *LabelServerName, *lFin;
  QCheckBox *cbRememberSettings;
  QPushButton *bCancel, *bBack, *bNext;

  void ActionNext();
  void ActionBack();

private:
  void ShowPage(int Page);
  void UpdateButtons();
  void Error(const std::string &Text);
  bool Connect(const std::string &Host, bool ShowErrors);
  void NextFromInfo();
  void NextFromFindServer();
  void NextFromSelectDB();

  protocol::TFBBridgeClient &FClient;
  protocol::TFBServerSearchOptions FSearchOptions;
  std::vector<protocol::TFBFoundServer> FServers;
  int FChosen = -1;
  std::string FDatabaseID;
  bool FRemember = false;
  bool FBusy = false;
};

// Runs the wizard modally; Remember in and out. True when it was finished.
bool ShowDatabaseWizard(protocol::TFBBridgeClient &Client, bool &Remember,
                        protocol::TFBServerSearchOptions SearchOptions, QWidget *Parent = nullptr);

} // namespace zel::client
