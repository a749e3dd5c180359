// TFrmLogin and LoginDialog: the person at the client chooses one of the
// database's users and proves it with the password. The service compares
// the password (no digest reaches the client); the dialog only asks. Main
// thread only.
#pragma once

#include "client/connection/Session.h"
#include "client/connection/SharedDataSet.h"
#include "client/ui/FrmBase.h"
#include "client/ui/SmallControls.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <string>

namespace zel::client {

inline constexpr int LoginPasswordMaxLength = 20;

// What the dialog asks of the session: whether a user is the one already
// logged in, and whether a password is that user's (the service's
// "checkuser"; its failures propagate and are shown in an error box).
struct TLoginChecks {
  std::function<bool(int32_t UserID)> IsCurrentUser;
  std::function<bool(int32_t UserID, const std::string &Password)> CheckPassword;
};

class TFrmLogin : public TFrmBase {
  Q_OBJECT

public:
  explicit TFrmLogin(TLoginChecks Checks, QWidget *Parent = nullptr);

  // One item per row with IS_USER 1 (name, id) in the dataset's order; the
  // first is chosen.
  void FillUsers(TSharedDataSet &Users);
  // The chosen user's id; 0 without one.
  int32_t SelectedUserID() const;
  bool RememberMe() const { return chRememberMe->isChecked(); }

  // The boxes the checks show: an information box, or an error box when
  // Error. Tests replace it.
  std::function<void(const QString &Text, bool Error)> ShowBox;

  TOVImageComboBox *eUser;
  QLineEdit *ePassword;
  QLabel *lHint;
  QCheckBox *chRememberMe;
  QPushButton *bOk;
  QPushButton *bCancel;

protected:
  void showEvent(QShowEvent *Event) override;
  // Accepting runs the checks in order; the first that fails keeps the
  // dialog open with its box and the focus on its control.
  void done(int Result) override;

private:
  void UpdateOkState();
  bool CanClose();

  TLoginChecks FChecks;
};

// Shows the dialog over Users modally; returns the chosen user's id and
// Remember Me, or 0 when cancelled.
int32_t LoginDialog(bool &Remember, TSharedDataSet &Users, const TLoginChecks &Checks);

// Makes LoginDialog the session's login dialog: the user already logged in
// is the session's, and passwords are checked by Module's service.
void InstallLoginDialog(Tdm_prop &Session, Tdm_bridge_client &Module);

} // namespace zel::client
