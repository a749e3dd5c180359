#include "client/ui/LoginDialog.h"

#include "client/connection/RunGuarded.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QVBoxLayout>

namespace zel::client {

TFrmLogin::TFrmLogin(TLoginChecks Checks, QWidget *Parent)
    : TFrmBase(Parent), FChecks(std::move(Checks)) {
  setWindowTitle(tr("Login"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setAccessibleName(tr("Login"));

  eUser = new TOVImageComboBox(this);
  eUser->setAccessibleName(tr("User"));
  ePassword = new QLineEdit(this);
  ePassword->setEchoMode(QLineEdit::Password);
  ePassword->setMaxLength(LoginPasswordMaxLength);
  ePassword->setToolTip(tr("The default administrator password is \"qorvi\""));
  ePassword->setAccessibleName(tr("Password"));
  lHint = new QLabel(tr("(The default administrator password is \"qorvi\")"), this);
  lHint->setWordWrap(true);
  lHint->setAccessibleName(tr("Password hint"));
  chRememberMe = new QCheckBox(tr("Remember Me"), this);
  chRememberMe->setChecked(false);
  chRememberMe->setAccessibleName(tr("Remember Me"));
  bOk = new QPushButton(tr("Ok"), this);
  bOk->setToolTip(tr("Ok"));
  bOk->setDefault(true);
  bOk->setAccessibleName(tr("Ok"));
  bCancel = new QPushButton(tr("Cancel"), this);
  bCancel->setAccessibleName(tr("Cancel"));

  auto *Form = new QFormLayout;
  Form->addRow(tr("User:"), eUser);
  Form->addRow(tr("Password:"), ePassword);
  Form->addRow(QString(), lHint);
  Form->addRow(QString(), chRememberMe);
  auto *Buttons = new QHBoxLayout;
  Buttons->addStretch();
  Buttons->addWidget(bOk);
  Buttons->addWidget(bCancel);
  auto *Main = new QVBoxLayout(this);
  Main->addLayout(Form);
  Main->addLayout(Buttons);
  setMinimumWidth(340);

  connect(bOk, &QPushButton::clicked, this, [this] {
    // The focus moves first, so that a pending edit is posted.
    bOk->setFocus();
    ActionOk->trigger();
  });
  connect(bCancel, &QPushButton::clicked, ActionCancel, &QAction::trigger);
  connect(eUser, &QComboBox::currentIndexChanged, this, [this] { UpdateOkState(); });
  connect(ePassword, &QLineEdit::textChanged, this, [this] { UpdateOkState(); });

  ShowBox = [this](const QString &Text, bool Error) {
    if (Error)
      QMessageBox::critical(this, windowTitle(), Text);
    else
      QMessageBox::information(this, windowTitle(), Text);
  };
  UpdateOkState();
}

void TFrmLogin::FillUsers(TSharedDataSet &Users) {
  eUser->ClearItems();
  protocol::TMemData &Rows = Users.Data();
  if (Rows.Active() && Rows.RecordCount() > 0) {
    const int Keep = Rows.RecNo();
    for (Rows.First(); !Rows.Eof(); Rows.Next()) {
      const protocol::TField &IsUser = Rows.FieldByName("IS_USER");
      if (IsUser.IsNull() || IsUser.AsInteger() != 1)
        continue;
      TImageComboItem Item;
      Item.Description = QString::fromStdString(Rows.FieldByName("NAME").AsString());
      Item.Value = static_cast<int>(Rows.FieldByName("ID").AsInteger());
      eUser->AddItem(Item);
    }
    Rows.SetRecNo(Keep);
  }
  if (eUser->count() > 0)
    eUser->setCurrentIndex(0);
  UpdateOkState();
}

int32_t TFrmLogin::SelectedUserID() const {
  const QVariant Id = eUser->GetId();
  return Id.isValid() && !Id.isNull() ? Id.toInt() : 0;
}

void TFrmLogin::showEvent(QShowEvent *Event) {
  TFrmBase::showEvent(Event);
  UpdateOkState();
}

void TFrmLogin::UpdateOkState() {
  bOk->setEnabled(SelectedUserID() != 0 && !ePassword->text().isEmpty());
  ActionOk->setEnabled(bOk->isEnabled());
}

bool TFrmLogin::CanClose() {
  const int32_t User = SelectedUserID();
  if (User == 0) {
    eUser->setFocus();
    ShowBox(tr("You need to select 'User'"), false);
    return false;
  }
  if (ePassword->text().isEmpty()) {
    ePassword->setFocus();
    ShowBox(tr("You need to enter 'Password'"), false);
    return false;
  }
  if (FChecks.IsCurrentUser && FChecks.IsCurrentUser(User)) {
    eUser->setFocus();
    ShowBox(tr("The user has already logged in"), false);
    return false;
  }
  bool Match = false;
  const std::string Error = GuardedError([&] {
    Match = FChecks.CheckPassword &&
            FChecks.CheckPassword(User, ePassword->text().toUtf8().toStdString());
  });
  if (!Error.empty()) {
    ePassword->setFocus();
    ShowBox(QString::fromStdString(Error), true);
    return false;
  }
  if (!Match) {
    ePassword->setFocus();
    ShowBox(tr("Invalid password"), true);
    return false;
  }
  return true;
}

void TFrmLogin::done(int Result) {
  if (Result == QDialog::Accepted && !CanClose())
    return;
  TFrmBase::done(Result);
}

int32_t LoginDialog(bool &Remember, TSharedDataSet &Users, const TLoginChecks &Checks) {
  TFrmLogin Dialog(Checks);
  Dialog.FillUsers(Users);
  if (Dialog.exec() != QDialog::Accepted)
    return 0;
  Remember = Dialog.RememberMe();
  return Dialog.SelectedUserID();
}

} // namespace zel::client

namespace zel::client {

void InstallLoginDialog(Tdm_prop &Session, Tdm_bridge_client &Module) {
  Session.Hooks.LoginDialog = [&Session, &Module](bool &Remember, TSharedDataSet &Users) {
    TLoginChecks Checks;
    Checks.IsCurrentUser = [&Session](int32_t ID) { return Session.IsCurrentUser(ID); };
    Checks.CheckPassword = [&Module](int32_t ID, const std::string &Password) {
      return Module.dbc.CheckUser(ID, Password);
    };
    return LoginDialog(Remember, Users, Checks);
  };
}

} // namespace zel::client
