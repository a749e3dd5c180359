// The one-line text dialog. Main thread only.
#pragma once

#include "client/ui/FrmBase.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace zel::client {

class TFrmInputText : public TFrmBase {
  Q_OBJECT

public:
  TFrmInputText(const QString &Text, const QString &Caption, const QString &Prompt,
                QWidget *Parent = nullptr);
  QLabel *lPrompt = nullptr;
  QLineEdit *eText = nullptr;
  QPushButton *bOk = nullptr;
  QPushButton *bCancel = nullptr;

protected:
  void ActionOkExecute() override;
};

// Shows the dialog modally with Text in its field; Ok only while the field
// is not empty. True with Text set on Ok; false with Text unchanged.
bool InputTextDialog(QString &Text, const QString &Caption, const QString &Prompt,
                     QWidget *Parent = nullptr);

} // namespace zel::client
