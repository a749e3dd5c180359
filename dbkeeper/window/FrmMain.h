// dbkeeper's main window "Database Manager": the service's defaults for
// databases (General), the registered databases (Databases) and the mail
// dispatch (SMTP). The service calls are TDbKeeperMain's; the pages'
// values travel as a TKeeperSettings.
#pragma once

#include "client/ui/FrmBase.h"
#include "dbkeeper/DbKeeperMain.h"
#include "dbkeeper/KeeperSettings.h"
#include "dbkeeper/window/FrmInputDBUrl.h"
#include "dbkeeper/window/WindowUI.h"
#include "protocol/TableCheckData.h"

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolBar;

namespace zel::widgets {
class TGridDataController;
class TGridView;
class TTableCheckController;
} // namespace zel::widgets

namespace zel::dbkeeper {

inline constexpr const char *SaveChangesText = "Do you want to save changes?";
inline constexpr const char *DeleteRecordText = "Are you sure you want to delete the record?";

// The grid's columns.
enum TDatabaseColumn {
  dcCheck = 0,
  dcID = 1,
  dcName = 2,
  dcHost = 3,
  dcPath = 4,
  dcUrl = 5,
  dcDeleted = 6,
};

// Thread rule: main thread.
class TFrmMain : public client::TFrmBase {
  Q_OBJECT

public:
  TFrmMain(TDbKeeperMain &Keeper, TWindowUI &UI, QWidget *Parent = nullptr);
  ~TFrmMain() override;

  // Refills every field from the service's copy (edits not applied are
  // dropped) and clears Modified.
  void LoadSettings();
  // The pages' values as they stand.
  TKeeperSettings Settings() const;
  // Shows the first empty field's page, focuses it and shows the error.
  bool ValidateSettings();
  // Sends the defaults and the mail settings when something changed and
  // the checks pass; errors are shown.
  bool ApplyChanges();
  bool Modified() const { return FModified; }

  std::string GetSelectedDatabaseId() const;
  void SelectDatabase(const std::string &ID);

  void Register();
  void Edit();
  void Remove();
  void TestMail();
  // The Close button: asks about unapplied changes.
  void CloseClicked();

  // The registration dialog; tests replace it.
  std::function<bool(TDatabaseParams &Params, const std::string &StartFolder)> OnEditParams;
  // The batch update; set by the program (it owns the batch form).
  std::function<void()> OnBatchUpdate;
  // Where the test mail's implicit TLS is (tests move it).
  int32_t ImplicitTlsPort = 465;
  // The window's placement ("Main.dsk"), restored when first shown and
  // saved when it closes; empty: not kept. A placement that cannot be
  // read or written is passed over.
  std::string PlacementFileName;

  QTabWidget *Pages = nullptr;
  QLineEdit *eDefHost = nullptr, *eDefUsername = nullptr, *eDefPassword = nullptr;
  QLineEdit *eDefDBPath = nullptr;
  QPushButton *bDefDBPath = nullptr;
  QComboBox *eDefLanguage = nullptr;
  QCheckBox *eSMTPEnabled = nullptr;
  QLineEdit *eSMTPHost = nullptr, *eSMTPUser = nullptr, *eSMTPPassword = nullptr;
  QLineEdit *eSMTPSenderEMail = nullptr, *eSMTPSenderName = nullptr;
  QSpinBox *eSMTPPort = nullptr, *eSMTPDispatchPeriod = nullptr;
  QComboBox *eSMTPType = nullptr;
  QPushButton *bSMTPTest = nullptr, *bClose = nullptr, *bApply = nullptr;
  QAction *ActionDBRegister = nullptr, *ActionDBEdit = nullptr, *ActionDBRemove = nullptr;
  QAction *ActionBatchUpdate = nullptr, *ActionApply = nullptr;
  widgets::TGridView *Grid = nullptr;
  widgets::TGridDataController *GridData = nullptr;
  protocol::TTableCheckData TableData;

protected:
  void showEvent(QShowEvent *Event) override;
  void done(int Result) override;

private:
  void RestoreMainPlacement();
  void SaveMainPlacement();
  // After a register or an edit: the lists read again, the entry selected
  // and its language set when the dialog gave one.
  void DatabaseSaved(const std::string &ID, const TDatabaseParams &P);
  void BuildGeneral();
  void BuildDatabases();
  void BuildSmtp();
  void LoadDatabaseList();
  void EnablePropertiesChange();
  void TypePropertiesChange();
  void Changed();
  void UpdateActions();
  void ShowError(const std::exception &E);
  QWidget *FieldWidget(TSettingsField Field) const;

  TDbKeeperMain &FKeeper;
  TWindowUI &FUI;
  std::unique_ptr<widgets::TTableCheckController> FTableController;
  TKeeperSettings FLoaded;
  bool FModified = false;
  bool FLoading = false;
  bool FPlaced = false;
};

} // namespace zel::dbkeeper
