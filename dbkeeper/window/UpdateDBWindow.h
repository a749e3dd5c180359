// The batch update window "Batch database update": the databases that
// need an update, each with a check box, and "Update" for the checked
// ones. The work is TUpdateDBForm's; this window only shows its list.
#pragma once

#include "client/ui/FrmBase.h"
#include "dbkeeper/UpdateDBForm.h"

#include <memory>

class QPushButton;

namespace zel::widgets {
class TGridDataController;
class TGridView;
class TTableCheckController;
} // namespace zel::widgets

namespace zel::dbkeeper {

inline constexpr const char *BatchUpdateTitle = "Batch database update";

// The list's columns (TUpdateDBForm::List).
enum TUpdateListColumn {
  ucCheck = 0,
  ucName = 1,
  ucIndex = 2,
};

// Thread rule: main thread. Form and UI must outlive the window.
class TUpdateDBWindow : public client::TFrmBase {
  Q_OBJECT

public:
  TUpdateDBWindow(TUpdateDBForm &Form, TKeeperUI &UI, QWidget *Parent = nullptr);
  ~TUpdateDBWindow() override;

  // "Update": the checked databases updated, failures shown (their rows
  // stay checked). An error outside the per-database handling is shown
  // too and ends the run.
  void ButtonUpdateClick();
  // Shows the form's list modally until the window closes.
  void RunModal();

  widgets::TGridView *NeedUpdateDBList = nullptr;
  widgets::TGridDataController *ListData = nullptr;
  QPushButton *bClose = nullptr, *bUpdate = nullptr;

private:
  TUpdateDBForm &FForm;
  TKeeperUI &FUI;
  std::unique_ptr<widgets::TTableCheckController> FController;
};

} // namespace zel::dbkeeper
