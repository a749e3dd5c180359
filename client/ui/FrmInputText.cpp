#include "client/ui/FrmInputText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zel::client {

TFrmInputText::TFrmInputText(const QString &Text, const QString &Caption, const QString &Prompt,
                             QWidget *Parent)
    : TFrmBase(Parent) {
  setWindowTitle(Caption);
  auto *L = new QVBoxLayout(this);
  lPrompt = new QLabel(Prompt + QStringLiteral(":"), this);
  eText = new QLineEdit(Text, this);
  eText->setAccessibleName(Prompt);
  lPrompt->setBuddy(eText);
  eText->setMinimumWidth(280);
  L->addWidget(lPrompt);
  L->addWidget(eText);
  auto *Buttons = new QHBoxLayout;
  Buttons->addStretch(1);
  bOk = new QPushButton(ActionOk->text(), this);
  bCancel = new QPushButton(ActionCancel->text(), this);
  bOk->setAccessibleName(tr("Ok"));
  bCancel->setAccessibleName(tr("Cancel"));
  bOk->setDefault(true);
  Buttons->addWidget(bOk);
  Buttons->addWidget(bCancel);
  L->addLayout(Buttons);
  connect(bOk, &QPushButton::clicked, ActionOk, &QAction::trigger);
  connect(bCancel, &QPushButton::clicked, ActionCancel, &QAction::trigger);
  const auto Update = [this] {
    const bool Filled = !eText->text().isEmpty();
    ActionOk->setEnabled(Filled);
    bOk->setEnabled(Filled);
  };
  connect(eText, &QLineEdit::textChanged, this, Update);
  Update();
}

void TFrmInputText::ActionOkExecute() {
  bOk->setFocus();
  if (eText->text().isEmpty())
    return;
  accept();
}

bool InputTextDialog(QString &Text, const QString &Caption, const QString &Prompt,
                     QWidget *Parent) {
  TFrmInputText Form(Text, Caption, Prompt, Parent);
  if (Form.exec() != QDialog::Accepted || Form.eText->text().isEmpty())
    return false;
  Text = Form.eText->text();
  return true;
}

} // namespace zel::client
