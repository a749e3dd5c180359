// TFrmEditCustomFieldsEVOptions: which custom fields a task or task group
// has, whether they show in the preview sections and how a group gets its
// value, field by field, for the item itself or for what it passes on. It
// reads the options through sp_calc_cf_options_for_task and writes back
// only the rows the user changed. Main thread only.
#pragma once

#include "client/ui/FrmBaseEdit.h"

#include <cstdint>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QTreeWidget;

namespace zel::client {

class TCFManager;

// One row of the options: the field, its side (0 what the item passes on,
// 1 the item itself, 2 what the parent passes on) and the settings.
struct TCFOptionRow {
  int64_t CFID = 0;
  std::string Name;
  int IsSelf = 0;
  std::optional<int64_t> TaskSrc;
  std::optional<int> Enable, View, EditKind, AgKind;
  std::optional<int64_t> CFSrc;
  bool Changed = false; // the user changed one of its controls
};

class TFrmEditCustomFieldsEVOptions : public TFrmBaseEdit {
  Q_OBJECT
public:
  explicit TFrmEditCustomFieldsEVOptions(QWidget *Parent = nullptr);
  // Not owned.
  const TCFManager *CFManager = nullptr;
  int64_t CurrentUserID = 0;

  QComboBox *eSide = nullptr;
  QTreeWidget *lFields = nullptr;
  QLabel *lName = nullptr;
  QComboBox *eEnable = nullptr;
  QCheckBox *chView = nullptr;
  QRadioButton *rEdit = nullptr, *rAggregated = nullptr, *rCalculated = nullptr;
  QComboBox *eFunction = nullptr, *eSource = nullptr;

  std::vector<TCFOptionRow> &Rows() { return FRows; }
  int TaskType() const { return FTaskType; }
  void FocusField(int64_t ID);
  void ChangeSide(int Side);

protected:
  void AddLoadCommands() override;
  void ClearControls() override;
  void BeforeSaveQueries() override;
  void AfterSaveQueries() override;

private:
  TCFOptionRow *Row(int64_t CF, int Side);
  void FillList();
  void LoadFieldControls();
  void UpdateEnabled();
  void StoreFieldControls();
  bool HasFormula(int64_t CF) const;
  protocol::TMemData FTaskData;
  std::vector<TCFOptionRow> FRows;
  int FTaskType = 1;
  int FSide = 0;
  int64_t FFocused = -1;
  bool FLoading = false;
};

} // namespace zel::client
