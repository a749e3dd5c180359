// The registration dialog of one database: name, file, host, login,
// language and the blocked flag.
#pragma once

#include "client/ui/FrmBase.h"

#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace zel::dbkeeper {

inline constexpr const char *EnterFieldText = "You need to enter '%1'";
inline constexpr const char *SelectDatabaseFileTitle = "Select database file";
inline constexpr const char *DatabaseFileFilter = "Firebird database (*.fdb *.gdb)";
inline constexpr const char *UnchangedHint = "(unchanged)";

// The dialog's values. A registration that exists already (Registered)
// opens with its user and password empty: the service never hands them
// out, and empty is sent as "unchanged".
struct TDatabaseParams {
  std::string Name, Host, Path, User, Password, Language;
  bool LanguageEnabled = true;
  bool Blocked = false;
  bool Registered = false;
};

// Thread rule: main thread.
class TFrmInputDBUrl : public client::TFrmBase {
  Q_OBJECT

public:
  TFrmInputDBUrl(QWidget *Parent, const TDatabaseParams &Params, const QString &StartFolder);

  TDatabaseParams Params() const;

  // The "..." button of the path.
  void SelectPath();

  QLineEdit *eName = nullptr;
  QLineEdit *ePath = nullptr;
  QLineEdit *eHost = nullptr;
  QLineEdit *eUser = nullptr;
  QLineEdit *ePassword = nullptr;
  QComboBox *eLanguage = nullptr;
  QCheckBox *cbBlocked = nullptr;
  QPushButton *bPath = nullptr;
  QPushButton *bOk = nullptr;
  QPushButton *bCancel = nullptr;

protected:
  // Shows a failed check; tests record it.
  virtual void ShowError(const QString &Text);
  // The file chosen in the open-file dialog, empty when none.
  virtual QString ChooseFile(const QString &Proposed);
  void showEvent(QShowEvent *Event) override;

private:
  void TryAccept();
  void Changed();

  TDatabaseParams FStart;
  QString FStartFolder;
};

// Shows the dialog modally over Parent; on Ok writes the values back and
// returns true.
bool EditDatabaseParams(QWidget *Parent, TDatabaseParams &Params, const std::string &StartFolder);

} // namespace zel::dbkeeper
