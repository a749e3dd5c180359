#include "client/manage/EditRole.h"

#include <QFormLayout>
#include <QLineEdit>

namespace zel::client {

TFrmEditRole::TFrmEditRole(QWidget *Parent) : TFrmBaseEdit(Parent) {
  NewCaption = tr("New role");
  EditCaption = tr("Edit role");
  setWindowTitle(NewCaption);
  auto *Form = new QFormLayout(pMain);
  Form->setContentsMargins(0, 0, 0, 0);
  eName = new QLineEdit(pMain);
  eName->setMaxLength(255);
  eName->setMinimumWidth(260);
  eName->setAccessibleName(tr("Name"));
  Form->addRow(tr("Name:"), eName);
  connect(eName, &QLineEdit::textChanged, this, [this] {
    if (!FFilling)
      SetModified(true);
  });
  ClearControls();
}

TFrmEditRole::~TFrmEditRole() = default;

void TFrmEditRole::SetName(const QString &Name) {
  FFilling = true;
  eName->setText(Name);
  FFilling = false;
}

void TFrmEditRole::ClearControls() { SetName(QString()); }

void TFrmEditRole::LoadControls() {
  if (auto *Object = static_cast<TRoleDataObject *>(DataObject))
    SetName(QString::fromStdString(Object->Name));
}

void TFrmEditRole::StoreControls() {
  if (auto *Object = static_cast<TRoleDataObject *>(DataObject))
    Object->Name = eName->text().toStdString();
}

void TFrmEditRole::Validate(bool &OK, QString &Message, bool ShowErrors) {
  if (!eName->text().isEmpty())
    return;
  OK = false;
  Message = tr("You need to enter '%1'").arg(tr("Name"));
  if (ShowErrors)
    eName->setFocus();
}

TFrmEditRoleDB::TFrmEditRoleDB(QWidget *Parent) : TFrmEditRole(Parent) {
  TableName = "access_groups";
  ViewName = "mv_access_groups";
  ExistsCheckProc = "SP_ACCESS_GROUPS_EXISTS_CHECK";
  InsertEventKind = ekRoleInserted;
  EditEventKind = ekRoleEdited;
}

void TFrmEditRoleDB::LoadControls() {
  if (const auto *F = qr.FindField("name"))
    SetName(QString::fromStdString(F->AsString()));
}

void TFrmEditRoleDB::StoreControls() { SQLBuilder.AddString("name", eName->text().toStdString()); }

bool EditRoleName(std::string &Name, QWidget *Parent) {
  TRoleDataObject Object{Name};
  TFrmEditRole Dialog(Parent);
  Dialog.SetDataObject(&Object);
  if (Dialog.exec() != QDialog::Accepted)
    return false;
  Name = Object.Name;
  return true;
}

} // namespace zel::client
