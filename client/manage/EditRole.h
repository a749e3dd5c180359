// Role name dialogs. TFrmEditRole edits a TRoleDataObject in memory: the
// resource editor creates and renames roles through EditRoleName and sends
// nothing before its own save. TFrmEditRoleDB writes one row of
// "access_groups" at once (event 28 for a new, 29 for an edited role, the
// role id as data). Main thread only.
#pragma once

#include "client/ui/FrmBaseEdit.h"

#include <string>

class QLineEdit;

namespace zel::client {

struct TRoleDataObject {
  std::string Name;
};

class TFrmEditRole : public TFrmBaseEdit {
  Q_OBJECT

public:
  explicit TFrmEditRole(QWidget *Parent = nullptr);
  ~TFrmEditRole() override;

  QLineEdit *eName = nullptr;

protected:
  void ClearControls() override;
  void LoadControls() override;
  void StoreControls() override;
  void Validate(bool &OK, QString &Message, bool ShowErrors) override;
  // Fills eName without marking the dialog modified.
  void SetName(const QString &Name);

private:
  bool FFilling = false;
};

class TFrmEditRoleDB : public TFrmEditRole {
  Q_OBJECT

public:
  explicit TFrmEditRoleDB(QWidget *Parent = nullptr);

protected:
  void LoadControls() override;
  void StoreControls() override;
};

// Shows the role name dialog modally over Name. On Ok the name typed is
// copied into Name and the result is true; otherwise Name stays as it was
// and the result is false. The caption is "Edit role" (a data object is
// always set).
bool EditRoleName(std::string &Name, QWidget *Parent = nullptr);

} // namespace zel::client
