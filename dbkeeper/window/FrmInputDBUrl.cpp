#include "dbkeeper/window/FrmInputDBUrl.h"

#include "protocol/ServiceSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace zel::dbkeeper {

namespace {

QString Q(const std::string &S) { return QString::fromStdString(S); }

QLineEdit *Edit(QWidget *Parent, const QString &Name, const std::string &Value) {
  auto *E = new QLineEdit(Q(Value), Parent);
  E->setAccessibleName(Name);
  return E;
}

} // namespace

TFrmInputDBUrl::TFrmInputDBUrl(QWidget *Parent, const TDatabaseParams &Params,
                               const QString &StartFolder)
    : client::TFrmBase(Parent), FStart(Params), FStartFolder(StartFolder) {
  setWindowTitle(tr("Input Database Params"));
  auto *Layout = new QVBoxLayout(this);

  auto *Top = new QFormLayout;
  eName = Edit(this, tr("Name"), Params.Name);
  Top->addRow(tr("Name:"), eName);
  Layout->addLayout(Top);

  auto *Connection = new QGroupBox(tr("Connection parameters"), this);
  auto *CForm = new QFormLayout(Connection);
  ePath = Edit(Connection, tr("Database path"), Params.Path);
  bPath = new QPushButton(QStringLiteral("..."), Connection);
  bPath->setAccessibleName(tr("Select database file"));
  bPath->setMaximumWidth(bPath->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
  auto *PathRow = new QHBoxLayout;
  PathRow->addWidget(ePath);
  PathRow->addWidget(bPath);
  CForm->addRow(tr("Database path:"), PathRow);
  eHost = Edit(Connection, tr("Host"), Params.Host);
  CForm->addRow(tr("Host:"), eHost);
  eUser = Edit(Connection, tr("User"), Params.Registered ? std::string() : Params.User);
  CForm->addRow(tr("User:"), eUser);
  ePassword = Edit(Connection, tr("Password"), Params.Registered ? std::string() : Params.Password);
  ePassword->setEchoMode(QLineEdit::Password);
  CForm->addRow(tr("Password:"), ePassword);
  if (Params.Registered) {
    eUser->setPlaceholderText(tr(UnchangedHint));
    ePassword->setPlaceholderText(tr(UnchangedHint));
  }
  Layout->addWidget(Connection);

  auto *Options = new QGroupBox(tr("Options"), this);
  auto *OForm = new QFormLayout(Options);
  eLanguage = new QComboBox(Options);
  eLanguage->setAccessibleName(tr("Language"));
  eLanguage->setEnabled(Params.LanguageEnabled);
  OForm->addRow(tr("Language:"), eLanguage);
  cbBlocked = new QCheckBox(tr("Blocked"), Options);
  cbBlocked->setAccessibleName(tr("Blocked"));
  cbBlocked->setChecked(Params.Blocked);
  OForm->addRow(cbBlocked);
  Layout->addWidget(Options);

  auto *Buttons = new QHBoxLayout;
  Buttons->addStretch();
  bOk = new QPushButton(tr("Ok"), this);
  bOk->setAccessibleName(tr("Ok"));
  bOk->setDefault(true);
  bCancel = new QPushButton(tr("Cancel"), this);
  bCancel->setAccessibleName(tr("Cancel"));
  Buttons->addWidget(bOk);
  Buttons->addWidget(bCancel);
  Layout->addLayout(Buttons);

  for (QLineEdit *E : {eName, ePath, eHost, eUser, ePassword})
    connect(E, &QLineEdit::textChanged, this, &TFrmInputDBUrl::Changed);
  connect(eLanguage, &QComboBox::currentIndexChanged, this, &TFrmInputDBUrl::Changed);
  connect(cbBlocked, &QCheckBox::toggled, this, &TFrmInputDBUrl::Changed);
  connect(bPath, &QPushButton::clicked, this, &TFrmInputDBUrl::SelectPath);
  connect(bOk, &QPushButton::clicked, this, &TFrmInputDBUrl::TryAccept);
  connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
  setMinimumWidth(420);
}

void TFrmInputDBUrl::showEvent(QShowEvent *Event) {
  client::TFrmBase::showEvent(Event);
  const QSignalBlocker Block(eLanguage);
  const QString Code =
      eLanguage->count() > 0 ? eLanguage->currentData().toString() : Q(FStart.Language);
  eLanguage->clear();
  for (const protocol::TDatabaseLanguage &L : protocol::DatabaseLanguages)
    eLanguage->addItem(tr(L.Name), QString::fromLatin1(L.Code));
  eLanguage->setCurrentIndex(eLanguage->findData(Code));
  bOk->setEnabled(false);
}

void TFrmInputDBUrl::Changed() { bOk->setEnabled(true); }

TDatabaseParams TFrmInputDBUrl::Params() const {
  TDatabaseParams P = FStart;
  P.Name = eName->text().toStdString();
  P.Host = eHost->text().toStdString();
  P.Path = ePath->text().toStdString();
  P.User = eUser->text().toStdString();
  P.Password = ePassword->text().toStdString();
  P.Language = eLanguage->currentIndex() >= 0 ? eLanguage->currentData().toString().toStdString()
                                              : std::string();
  P.Blocked = cbBlocked->isChecked();
  return P;
}

void TFrmInputDBUrl::TryAccept() {
  bOk->setEnabled(false);
  struct TCheck {
    QWidget *Field;
    QString Caption;
    bool Empty;
  };
  // a registration that exists keeps its login when these stay empty
  const bool AskLogin = !FStart.Registered;
  const TCheck Checks[] = {
      {eName, tr("Name"), eName->text().isEmpty()},
      {eHost, tr("Host"), eHost->text().isEmpty()},
      {ePath, tr("Database path"), ePath->text().isEmpty()},
      {eUser, tr("User"), AskLogin && eUser->text().isEmpty()},
      {ePassword, tr("Password"), AskLogin && ePassword->text().isEmpty()},
      {eLanguage, tr("Language"), eLanguage->currentIndex() < 0},
  };
  for (const TCheck &C : Checks)
    if (C.Field->isEnabled() && C.Empty) {
      C.Field->setFocus();
      ShowError(tr(EnterFieldText).arg(C.Caption));
      return;
    }
  accept();
}

void TFrmInputDBUrl::ShowError(const QString &Text) {
  QMessageBox::critical(this, windowTitle(), Text, QMessageBox::Ok);
}

QString TFrmInputDBUrl::ChooseFile(const QString &Proposed) {
  QFileDialog D(this, tr(SelectDatabaseFileTitle), FStartFolder, tr(DatabaseFileFilter));
  D.setFileMode(QFileDialog::ExistingFile);
  D.setOption(QFileDialog::ReadOnly, false);
  D.setDefaultSuffix(QStringLiteral("fdb"));
  D.selectFile(Proposed);
  if (D.exec() != QDialog::Accepted || D.selectedFiles().isEmpty())
    return {};
  return D.selectedFiles().front();
}

void TFrmInputDBUrl::SelectPath() {
  const QString File = ChooseFile(eName->text() + QStringLiteral(".fdb"));
  if (!File.isEmpty())
    ePath->setText(QDir::toNativeSeparators(QFileInfo(File).absoluteFilePath()));
}

bool EditDatabaseParams(QWidget *Parent, TDatabaseParams &Params, const std::string &StartFolder) {
  TFrmInputDBUrl D(Parent, Params, Q(StartFolder));
  if (D.exec() != QDialog::Accepted)
    return false;
  Params = D.Params();
  return true;
}

} // namespace zel::dbkeeper
