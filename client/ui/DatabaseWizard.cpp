#include "client/ui/DatabaseWizard.h"

#include "client/ui/FindServers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zel::client {

namespace {

std::string ImpossibleText(const std::string &Host, const std::string &Message) {
  return "It is impossible to connect to the server on computer " + Host +
         " because of the error:\r" + Message;
}

} // namespace

bool ConnectToServer(protocol::TFBBridgeClient &Client, const std::string &Host, bool ShowErrors,
                     const std::function<void(const std::string &Text)> &ShowError) {
  const int Timeout = Client.ConnectTimeout;
  auto Tell = [&](const std::string &Text) {
    if (ShowError)
      ShowError(Text);
  };
  bool Connected = false;
  try {
    Client.SetActive(false);
    Client.Host = Host;
    if (Host == LocalServerName)
      Client.ConnectTimeout = 200; // this computer answers at once or not at all
    Client.SetActive(true);
    Connected = true;
  } catch (const protocol::EFBConnectInitException &) {
    Tell(Host == LocalServerName ? "Internal error: The program can not initiate connection (1)"
                                 : "Internal error: The program can not initiate connection (2)");
  } catch (const protocol::EFBException &E) {
    if (ShowErrors)
      Tell(ImpossibleText(Host, E.what()));
  } catch (const std::exception &E) {
    if (ShowErrors)
      Tell(ImpossibleText(Host, E.what()) +
           "\rPlease check if you entered the correct name or IP Address of the server. If the "
           "name or IP Address of the server is correct, please, check your Firewall settings");
  }
  if (!Connected) {
    try {
      Client.SetActive(false);
    } catch (const std::exception &) {
      // Already down; nothing more to undo.
    }
  }
  Client.ConnectTimeout = Timeout;
  return Connected;
}

// ---------------------------------------------------------------- wizard

namespace {

QString FromCR(const std::string &Text) {
  return QString::fromStdString(Text).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

bool SameHost(const std::string &A, const std::string &B) {
  return QString::fromStdString(A).compare(QString::fromStdString(B), Qt::CaseInsensitive) == 0;
}

QWidget *MakePage(QWidget *Parent, const QString &Caption, QVBoxLayout *&Layout) {
  auto *Page = new QWidget(Parent);
  Layout = new QVBoxLayout(Page);
  auto *Title = new QLabel(Caption, Page);
  QFont F = Title->font();
  F.setBold(true);
  Title->setFont(F);
  Layout->addWidget(Title);
  return Page;
}

} // namespace

TSelectServerDialog::TSelectServerDialog(protocol::TFBBridgeClient &Client,
                                         protocol::TFBServerSearchOptions SearchOptions,
                                         QWidget *Parent)
    : QDialog(Parent), FClient(Client), FSearchOptions(std::move(SearchOptions)) {
  setWindowTitle(tr("Database wizard"));
  setModal(true);
  Pages = new QStackedWidget(this);
  QVBoxLayout *L;

  QWidget *Info = MakePage(Pages, tr("Orvane database wizard"), L);
  auto *Intro = new QLabel(tr("This wizard helps you to find the server, to choose a database or "
                              "to create a new one, and to connect to it."),
                           Info);
  Intro->setWordWrap(true);
  L->addWidget(Intro);
  L->addStretch(1);
  Pages->addWidget(Info);

  QWidget *Find = MakePage(Pages, tr("Find server"), L);
  rbLocalServer = new QRadioButton(tr("Connect to server on this computer"), Find);
  rbInputHost = new QRadioButton(tr("Input server name"), Find);
  EditServerHost = new QLineEdit(Find);
  rbSearch = new QRadioButton(tr("Auto search"), Find);
  L->addWidget(rbLocalServer);
  L->addWidget(rbInputHost);
  L->addWidget(EditServerHost);
  L->addWidget(rbSearch);
  L->addStretch(1);
  Pages->addWidget(Find);

  QWidget *Select = MakePage(Pages, tr("Select server"), L);
  ServerListGrid = new QTableWidget(0, 3, Select);
  ServerListGrid->setHorizontalHeaderLabels({tr("Server name"), tr("Database count"), {}});
  ServerListGrid->setColumnHidden(2, true);
  ServerListGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  ServerListGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  ServerListGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ServerListGrid->verticalHeader()->hide();
  ServerListGrid->horizontalHeader()->setStretchLastSection(true);
  L->addWidget(ServerListGrid);
  Pages->addWidget(Select);

  QWidget *DB = MakePage(Pages, tr("Select database"), L);
  LabelServerName = new QLabel(DB);
  rbSelectDB = new QRadioButton(tr("Select existing database"), DB);
  DatabaseList = new QComboBox(DB);
  rbCreateDB = new QRadioButton(tr("Create a new database"), DB);
  NewDBName = new QLineEdit(DB);
  for (QWidget *W : std::initializer_list<QWidget *>{LabelServerName, rbSelectDB, DatabaseList,
                                                     rbCreateDB, NewDBName})
    L->addWidget(W);
  L->addStretch(1);
  Pages->addWidget(DB);

  QWidget *Fin = MakePage(Pages, tr("Finish"), L);
  lFin = new QLabel(Fin);
  lFin->setWordWrap(true);
  cbRememberSettings = new QCheckBox(Fin);
  cbRememberSettings->setChecked(true);
  L->addWidget(lFin);
  L->addWidget(cbRememberSettings);
  L->addStretch(1);
  Pages->addWidget(Fin);

  bCancel = new QPushButton(tr("Cancel"), this);
  bBack = new QPushButton(tr("Back"), this);
  bNext = new QPushButton(tr("Next"), this);
  bNext->setDefault(true);
  bBack->setEnabled(false);

  EditServerHost->setAccessibleName(tr("Input server name"));
  ServerListGrid->setAccessibleName(tr("Select server"));
  DatabaseList->setAccessibleName(tr("Select existing database"));
  NewDBName->setAccessibleName(tr("Create a new database"));
  for (QAbstractButton *B : std::initializer_list<QAbstractButton *>{
           rbLocalServer, rbInputHost, rbSearch, rbSelectDB, rbCreateDB, bCancel, bBack, bNext})
    B->setAccessibleName(B->text());
  cbRememberSettings->setAccessibleName(tr("Remember settings"));

  auto *Buttons = new QHBoxLayout;
  Buttons->addStretch(1);
  Buttons->addWidget(bBack);
  Buttons->addWidget(bNext);
  Buttons->addWidget(bCancel);
  auto *Main = new QVBoxLayout(this);
  Main->addWidget(Pages, 1);
  Main->addLayout(Buttons);
  resize(480, 320);

  connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(bNext, &QPushButton::clicked, this, [this] { ActionNext(); });
  connect(bBack, &QPushButton::clicked, this, [this] { ActionBack(); });
  for (QRadioButton *R : {rbLocalServer, rbInputHost, rbSearch, rbSelectDB, rbCreateDB})
    connect(R, &QRadioButton::toggled, this, [this] { UpdateButtons(); });
  connect(EditServerHost, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
  connect(NewDBName, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
  connect(DatabaseList, &QComboBox::currentIndexChanged, this, [this] { UpdateButtons(); });
  connect(ServerListGrid, &QTableWidget::currentCellChanged, this, [this](int Row) {
    QTableWidgetItem *I = Row >= 0 ? ServerListGrid->item(Row, 2) : nullptr;
    FChosen = I ? I->text().toInt() : -1;
    UpdateButtons();
  });
  OnError = [this](const std::string &Text) {
    QMessageBox::warning(this, windowTitle(), FromCR(Text));
  };
  OnFindServers = [this](std::vector<protocol::TFBFoundServer> &List) {
    FindServers(this, FClient, List, FSearchOptions);
  };
  ShowPage(PageInfo);
}

int TSelectServerDialog::Page() const { return Pages->currentIndex(); }

void TSelectServerDialog::Error(const std::string &Text) {
  if (OnError)
    OnError(Text);
}

bool TSelectServerDialog::Connect(const std::string &Host, bool ShowErrors) {
  return ConnectToServer(FClient, Host, ShowErrors, [this](const std::string &T) { Error(T); });
}

void TSelectServerDialog::UpdateButtons() {
  EditServerHost->setEnabled(rbInputHost->isChecked());
  DatabaseList->setEnabled(rbSelectDB->isChecked());
  NewDBName->setEnabled(rbCreateDB->isChecked());
  bool Can = !FBusy;
  switch (Page()) {
  case PageFindServer:
    Can = Can && (!rbInputHost->isChecked() || !EditServerHost->text().trimmed().isEmpty());
    break;
  case PageSelectServer: Can = Can && FChosen >= 0; break;
  case PageSelectDB:
    Can = Can && ((rbSelectDB->isChecked() && DatabaseList->currentIndex() >= 0) ||
                  (rbCreateDB->isChecked() && !NewDBName->text().trimmed().isEmpty()));
    break;
  default: break;
  }
  bNext->setEnabled(Can);
  bBack->setEnabled(!FBusy && Page() != PageInfo);
}

void TSelectServerDialog::ShowPage(int P) {
  if (P == PageSelectDB && !FClient.GetActive())
    return;
  if (Page() == PageFinish && P != PageFinish)
    FRemember = cbRememberSettings->isChecked();
  Pages->setCurrentIndex(P);
  bNext->setText(P == PageFinish ? tr("Finish") : tr("Next"));
  switch (P) {
  case PageInfo: try { FClient.SetActive(false);
    } catch (const std::exception &) {
    }
    break;
  case PageSelectServer: {
    ServerListGrid->setRowCount(0);
    for (std::size_t I = 0; I < FServers.size(); ++I) {
      const int Row = ServerListGrid->rowCount();
      ServerListGrid->insertRow(Row);
      const auto &S = FServers[I];
      ServerListGrid->setItem(Row, 0, new QTableWidgetItem(QString::fromStdString(S.Host)));
      const int Count = S.Info.empty() ? 0 : static_cast<int>(S.Info.size()) - 1;
      ServerListGrid->setItem(Row, 1, new QTableWidgetItem(QString::number(Count)));
      ServerListGrid->setItem(Row, 2, new QTableWidgetItem(QString::number(I)));
    }
    if (ServerListGrid->rowCount() > 0)
      ServerListGrid->setCurrentCell(0, 0);
    break;
  }
  case PageSelectDB: {
    DatabaseList->clear();
    const int N = FClient.DatabaseCount();
    for (int I = 0; I < N; ++I) {
      const auto D = FClient.GetDatabase(I);
      DatabaseList->addItem(QString::fromStdString(D.Name), QString::fromStdString(D.GetID()));
    }
    rbSelectDB->setEnabled(N > 0);
    (N > 0 ? rbSelectDB : rbCreateDB)->setChecked(true);
    LabelServerName->setText(tr("Server:") + QStringLiteral(" [ ") +
                             QString::fromStdString(FClient.Host) + QStringLiteral(" ]"));
    break;
  }
  case PageFinish: cbRememberSettings->setChecked(FRemember); break;
  default: break;
  }
  UpdateButtons();
}

void TSelectServerDialog::ActionNext() {
  if (FBusy)
    return;
  FBusy = true;
  UpdateButtons();
  try {
    switch (Page()) {
    case PageInfo: NextFromInfo(); break;
    case PageFindServer: NextFromFindServer(); break;
    case PageSelectServer:
      if (FChosen >= 0 && Connect(FServers[FChosen].Host, true))
        ShowPage(PageSelectDB);
      break;
    case PageSelectDB: NextFromSelectDB(); break;
    case PageFinish:
      FRemember = cbRememberSettings->isChecked();
      FBusy = false;
      accept();
      return;
    }
  } catch (const std::exception &E) {
    Error(E.what());
  }
  FBusy = false;
  UpdateButtons();
}

void TSelectServerDialog::NextFromInfo() {
  const bool Local = Connect(LocalServerName, false);
  rbLocalServer->setEnabled(Local);
  (Local ? rbLocalServer : rbSearch)->setChecked(true);
  ShowPage(PageFindServer);
}

void TSelectServerDialog::NextFromFindServer() {
  FServers.clear();
  FChosen = -1;
  if (rbLocalServer->isChecked()) {
    FServers.push_back({LocalServerName, {}});
    FChosen = 0;
  } else if (rbInputHost->isChecked()) {
    const std::string Host = EditServerHost->text().trimmed().toStdString();
    if (Connect(Host, true)) {
      FServers.push_back({Host, {}});
      FChosen = 0;
    }
  } else {
    if (OnFindServers)
      OnFindServers(FServers);
    if (FServers.size() == 1 && Connect(FServers[0].Host, false))
      FChosen = 0;
    else if (FServers.size() <= 1)
      Error("The program failed to connect to the database\rPlease try to manually enter the "
            "name or IP Address of the computer where the server component is installed.");
  }
  if (FServers.size() >= 2) {
    ShowPage(PageSelectServer);
  } else if (FChosen == 0) {
    if ((FClient.GetActive() && SameHost(FClient.Host, FServers[0].Host)) ||
        Connect(FServers[0].Host, true))
      ShowPage(PageSelectDB);
  }
}

void TSelectServerDialog::NextFromSelectDB() {
  FDatabaseID.clear();
  if (rbSelectDB->isChecked() && DatabaseList->currentIndex() >= 0) {
    const std::string ID = DatabaseList->currentData().toString().toStdString();
    try {
      FClient.Login(ID, true);
      FDatabaseID = ID;
    } catch (const std::exception &E) {
      Error("The program failed to connect to the database '" +
            DatabaseList->currentText().toStdString() + "'\rError: " + E.what());
    }
  } else if (rbCreateDB->isChecked()) {
    const std::string Name = NewDBName->text().trimmed().toStdString();
    try {
      FDatabaseID = FClient.CreateDatabase(Name, true);
    } catch (const std::exception &E) {
      Error("The program failed to create new database '" + Name + "'\rError: " + E.what());
    }
  }
  if (FDatabaseID.empty())
    return;
  std::string DBName = FDatabaseID;
  try {
    DBName = FClient.DatabaseByID(FClient.GetCurrentDatabaseID()).Name;
  } catch (const std::exception &) {
  }
  const QString Name = QString::fromStdString(DBName), Host = QString::fromStdString(FClient.Host);
  cbRememberSettings->setText(
      tr("Automatically connect me to the database '%1' on the server '%2'").arg(Name, Host));
  lFin->setText(tr("The program has successfully connected to the database '%1' on the server "
                   "'%2'. If you want the program to remember these settings and open this "
                   "database automatically, please check the box below.")
                    .arg(Name, Host));
  ShowPage(PageFinish);
}

void TSelectServerDialog::ActionBack() {
  switch (Page()) {
  case PageFindServer: ShowPage(PageInfo); break;
  case PageSelectServer: ShowPage(PageFindServer); break;
  case PageSelectDB: ShowPage(FServers.size() == 1 ? PageFindServer : PageSelectServer); break;
  case PageFinish: ShowPage(PageSelectDB); break;
  default: break;
  }
}

bool ShowDatabaseWizard(protocol::TFBBridgeClient &Client, bool &Remember,
                        protocol::TFBServerSearchOptions SearchOptions, QWidget *Parent) {
  TSelectServerDialog D(Client, std::move(SearchOptions), Parent);
  D.SetRemember(Remember);
  const bool Done = D.exec() == QDialog::Accepted;
  Remember = D.Remember();
  return Done;
}

} // namespace zel::client
