#include "client/ui/LostConnection.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <climits>

namespace zel::client {

namespace {

QPointer<TLostConnectionDialog> &TheDialog() {
  static QPointer<TLostConnectionDialog> D;
  return D;
}

QPointer<TProgressForm> &TheProgress() {
  static QPointer<TProgressForm> P;
  return P;
}

// The bar counts in int; large sizes are scaled down to fit.
int Scale(qint64 V, qint64 Maximum) {
  if (Maximum <= INT_MAX)
    return static_cast<int>(V);
  return static_cast<int>(V / (Maximum / INT_MAX + 1));
}

qint64 &ProgressMaximum() {
  static qint64 M = 0;
  return M;
}

} // namespace

TLostConnectionDialog::TLostConnectionDialog(protocol::TFBBridgeClient &Client, QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  if (QWidget *Active = QApplication::activeWindow(); Active && Active->isEnabled()) {
    FDisabledForm = Active;
    Active->setEnabled(false);
  }
  setWindowTitle(tr("Connection is lost"));
  setAttribute(Qt::WA_DeleteOnClose);
  LabelText = new QLabel(this);
  LabelText->setMinimumWidth(300);
  LabelText->setWordWrap(true);
  ButtonContinue = new QPushButton(tr("Try again"), this);
  ButtonContinue->setAccessibleName(tr("Try again"));
  ButtonContinue->hide();
  ButtonCancel = new QPushButton(tr("Quit"), this);
  ButtonCancel->setAccessibleName(tr("Quit"));
  auto *Buttons = new QHBoxLayout;
  Buttons->addStretch(1);
  Buttons->addWidget(ButtonContinue);
  Buttons->addWidget(ButtonCancel);
  auto *L = new QVBoxLayout(this);
  L->addWidget(LabelText);
  L->addLayout(Buttons);
  L->setSizeConstraint(QLayout::SetFixedSize);

  connect(ButtonContinue, &QPushButton::clicked, this, [this] {
    FChoice = chTryAgain;
    if (FEndWait)
      FEndWait();
  });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] {
    FChoice = chQuit;
    if (QuitProgram())
      QuitProgram()();
    close();
  });

  FStatusSub =
      Client.OnStatus.Subscribe([this](protocol::TFBStatusCode Code, const std::string &Text,
                                       int64_t, int64_t) { Status(Code, Text); });
  FAbortiveSub = Client.OnRestoreConnectionAbortive.Subscribe(
      [this](bool &Continue) { Continue = AskContinue(); });
  FImpossibleSub =
      Client.OnReconnectionImpossible.Subscribe([this](protocol::TFBBridgeClient &) { close(); });
  // Freed at the program's end when still there.
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
    Finish();
    deleteLater();
  });
  TheDialog() = this;
}

TLostConnectionDialog::~TLostConnectionDialog() { Finish(); }

TLostConnectionDialog *TLostConnectionDialog::Instance() { return TheDialog().data(); }

std::function<void()> &TLostConnectionDialog::QuitProgram() {
  static std::function<void()> F = [] { QCoreApplication::quit(); };
  return F;
}

void TLostConnectionDialog::Status(protocol::TFBStatusCode Code, const std::string &Text) {
  switch (Code) {
  case protocol::fbsLostConnection:
    if (!isVisible() && FAttemptShown)
      show();
    break;
  case protocol::fbsTryRestoreConnection:
    LabelText->setText(QString::fromStdString(Text));
    FAttemptShown = true;
    break;
  case protocol::fbsRestoreConnection: close(); break;
  case protocol::fbsRestoreConnectionAbortive:
    LabelText->setText(tr("Restore connection abortive"));
    break;
  default: break;
  }
}

bool TLostConnectionDialog::AskContinue() {
  FChoice = chNone;
  ButtonContinue->show();
  if (!isVisible())
    show();
  QEventLoop Loop;
  FEndWait = [&Loop] { Loop.quit(); };
  auto Quit = connect(qApp, &QCoreApplication::aboutToQuit, &Loop, &QEventLoop::quit);
  QPointer<TLostConnectionDialog> Self(this);
  if (FChoice == chNone)
    Loop.exec();
  if (!Self)
    return false;
  disconnect(Quit);
  FEndWait = nullptr;
  ButtonContinue->hide();
  return FChoice == chTryAgain;
}

void TLostConnectionDialog::Finish() {
  if (FFinished)
    return;
  FFinished = true;
  // A close by any other way answers a waiting question with no.
  if (FChoice == chNone)
    FChoice = chQuit;
  if (FEndWait)
    FEndWait();
  if (FDisabledForm)
    FDisabledForm->setEnabled(true);
  if (TheDialog() == this)
    TheDialog() = nullptr;
  FStatusSub = {};
  FAbortiveSub = {};
  FImpossibleSub = {};
}

void TLostConnectionDialog::done(int Result) {
  Finish();
  QDialog::done(Result);
}

void TLostConnectionDialog::closeEvent(QCloseEvent *Event) {
  Finish();
  QDialog::closeEvent(Event);
}

void CreateLostConnectionDialog(protocol::TFBBridgeClient &Client) {
  if (!TheDialog())
    new TLostConnectionDialog(Client);
}

TProgressForm::TProgressForm(QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setWindowTitle(tr("Progress"));
  LabelCaption = new QLabel(this);
  ProgressBar = new QProgressBar(this);
  ProgressBar->setAccessibleName(tr("Progress"));
  ProgressBar->setMinimumWidth(320);
  auto *L = new QVBoxLayout(this);
  L->addWidget(LabelCaption);
  L->addWidget(ProgressBar);
}

TProgressForm *ProgressForm() { return TheProgress().data(); }

void ShowProgress(const QString &Caption, qint64 Minimum, qint64 Maximum) {
  if (!TheProgress()) {
    TheProgress() = new TProgressForm;
    // Owned by the application: freed when it ends.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { delete TheProgress().data(); });
  }
  ProgressMaximum() = Maximum;
  TheProgress()->LabelCaption->setText(Caption);
  TheProgress()->ProgressBar->setRange(Scale(Minimum, Maximum), Scale(Maximum, Maximum));
  TheProgress()->ProgressBar->setValue(Scale(0, Maximum));
  TheProgress()->show();
}

void SetProgress(qint64 Position) {
  if (TheProgress())
    TheProgress()->ProgressBar->setValue(Scale(Position, ProgressMaximum()));
}

void HideProgress() {
  if (TheProgress())
    TheProgress()->hide();
}

} // namespace zel::client
