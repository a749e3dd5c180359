// TFrmEditStatusGroup: the workflow record dialog (database mode): the name
// and the active flag of one row of "status_groups", loaded from
// "mv_status_groups", with event 45 for a new and 46 for an edited
// workflow inside the save batch. The database refuses a change that leaves
// no workflow active; its message reaches the error box and the dialog
// stays open. Main thread only.
#pragma once

#include "client/ui/FrmBaseEdit.h"

class QCheckBox;
class QLineEdit;

namespace zel::client {

class TFrmEditStatusGroup : public TFrmBaseEdit {
  Q_OBJECT

public:
  explicit TFrmEditStatusGroup(QWidget *Parent = nullptr);
  ~TFrmEditStatusGroup() override;

  QLineEdit *eName = nullptr;
  QCheckBox *eActive = nullptr;

protected:
  void ClearControls() override;
  void LoadControls() override;
  void StoreControls() override;
  void Validate(bool &OK, QString &Message, bool ShowErrors) override;

private:
  bool FFilling = false;
};

} // namespace zel::client
