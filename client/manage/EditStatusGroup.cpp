#include "client/manage/EditStatusGroup.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>

namespace zel::client {

TFrmEditStatusGroup::TFrmEditStatusGroup(QWidget *Parent) : TFrmBaseEdit(Parent) {
  TableName = "status_groups";
  ViewName = "mv_status_groups";
  ExistsCheckProc = "SP_STATUS_GROUPS_EXISTS_CHECK";
  InsertEventKind = ekStatusGroupInserted;
  EditEventKind = ekStatusGroupEdited;
  NewCaption = tr("New workflow");
  EditCaption = tr("Edit workflow");
  setWindowTitle(NewCaption);

  auto *Form = new QFormLayout(pMain);
  Form->setContentsMargins(0, 0, 0, 0);
  eName = new QLineEdit(pMain);
  eName->setMaxLength(255);
  eName->setMinimumWidth(280);
  eName->setAccessibleName(tr("Name"));
  eActive = new QCheckBox(tr("Active"), pMain);
  eActive->setAccessibleName(tr("Active"));
  Form->addRow(tr("Name:"), eName);
  Form->addRow(QString(), eActive);

  const auto Changed = [this] {
    if (!FFilling)
      SetModified(true);
  };
  connect(eName, &QLineEdit::textChanged, this, Changed);
  connect(eActive, &QCheckBox::toggled, this, Changed);
  ClearControls();
}

TFrmEditStatusGroup::~TFrmEditStatusGroup() = default;

void TFrmEditStatusGroup::ClearControls() {
  FFilling = true;
  eName->clear();
  eActive->setChecked(true);
  FFilling = false;
}

void TFrmEditStatusGroup::LoadControls() {
  FFilling = true;
  if (const auto *F = qr.FindField("name"))
    eName->setText(QString::fromStdString(F->AsString()));
  if (const auto *F = qr.FindField("is_active"))
    eActive->setChecked(!F->IsNull() && F->AsInteger() == 1);
  FFilling = false;
}

void TFrmEditStatusGroup::StoreControls() {
  SQLBuilder.AddString("name", eName->text().toStdString());
  SQLBuilder.AddInteger("is_active", eActive->isChecked() ? 1 : 0);
}

void TFrmEditStatusGroup::Validate(bool &OK, QString &Message, bool ShowErrors) {
  if (eName->text().isEmpty()) {
    OK = false;
    Message = tr("You need to enter '%1'").arg(tr("Name"));
    if (ShowErrors)
      eName->setFocus();
  }
}

} // namespace zel::client
