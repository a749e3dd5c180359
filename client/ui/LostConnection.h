// The lost-connection dialog that follows the bridge client while it
// restores a lost connection (hidden until the first attempt has failed;
// asks to try again or quit when the attempts are used up), and the
// progress window of downloads. Both are single windows made on demand.
// Main thread only.
#pragma once

#include "platform/Event.h"
#include "protocol/BridgeClient.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace zel::client {

class TLostConnectionDialog : public QDialog {
  Q_OBJECT

public:
  enum TChoice { chNone = 0, chTryAgain = 1, chQuit = 2 };

  // Disables the active window (when enabled) until the dialog closes and
  // follows Client's statuses and questions. Not shown yet.
  explicit TLostConnectionDialog(protocol::TFBBridgeClient &Client, QWidget *Parent = nullptr);
  ~TLostConnectionDialog() override;

  // The one dialog there is, or null.
  static TLostConnectionDialog *Instance();

  // Asks the program to end; default: QCoreApplication::quit.
  static std::function<void()> &QuitProgram();

  void Status(protocol::TFBStatusCode Code, const std::string &Text);
  // Waits, keeping the program responsive, for a choice or the program's
  // end; true only for "Try again".
  bool AskContinue();
  TChoice Choice() const { return FChoice; }

  QLabel *LabelText = nullptr;
  QPushButton *ButtonContinue = nullptr;
  QPushButton *ButtonCancel = nullptr;

protected:
  void done(int Result) override;
  void closeEvent(QCloseEvent *Event) override;

private:
  void Finish();

  QPointer<QWidget> FDisabledForm;
  bool FAttemptShown = false;
  bool FFinished = false;
  TChoice FChoice = chNone;
  std::function<void()> FEndWait;
  platform::TSubscription FStatusSub, FAbortiveSub, FImpossibleSub;
};

// Makes the dialog for Client when there is none.
void CreateLostConnectionDialog(protocol::TFBBridgeClient &Client);

class TProgressForm : public QDialog {
  Q_OBJECT

public:
  explicit TProgressForm(QWidget *Parent = nullptr);
  QLabel *LabelCaption = nullptr;
  QProgressBar *ProgressBar = nullptr;
};

// The one progress window (made by ShowProgress), or null.
TProgressForm *ProgressForm();
void ShowProgress(const QString &Caption, qint64 Minimum, qint64 Maximum);
// Both do nothing before the first ShowProgress.
void SetProgress(qint64 Position);
void HideProgress();

} // namespace zel::client
