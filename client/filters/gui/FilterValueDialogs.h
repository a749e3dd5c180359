// The dialogs in which the user edits the value of one filter condition:
// a check list of values, a status tree, a date condition (also with the
// scope of a task-date condition) and numeric comparisons. Each edits a
// value object in data-object mode and never touches the database. Main
// thread only.
#pragma once

#include "client/ui/FrmBaseEdit.h"

#include <QIcon>

#include <vector>

class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QRadioButton;
class QCheckBox;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace zel::client {

class TOVStatusManager;
class TDurationEdit;

// The pictures a list value object points at.
class TOVImageList {
public:
  std::vector<QIcon> Icons;
};

// Values a dialog needs from the client that it does not own.
struct TFilterDialogContext {
  const TOVStatusManager *StatusManager = nullptr;
  bool HideInactiveStatuses = true;
};
// The program's context (set at start-up).
TFilterDialogContext &FilterDialogContext();

class TFrmEditFilterCheckList : public TFrmBaseEdit {
  Q_OBJECT
public:
  explicit TFrmEditFilterCheckList(QWidget *Parent = nullptr);
  QTreeWidget *eList = nullptr;
  QWidget *pShowNull = nullptr;
  QRadioButton *rEmptyYes = nullptr;
  QRadioButton *rEmptyNo = nullptr;
  void CheckAll(bool Checked);

protected:
  void LoadControls() override;
  void StoreControls() override;

private:
  bool FLoading = false;
};

class TFrmEditFilterStatus : public TFrmBaseEdit {
  Q_OBJECT
public:
  explicit TFrmEditFilterStatus(QWidget *Parent = nullptr);
  QTreeWidget *treeList = nullptr;
  void CheckAll(bool Checked);

protected:
  void ClearControls() override;
  void LoadControls() override;
  void StoreControls() override;

private:
  void ItemChanged(QTreeWidgetItem *Item);
  static void UpdateGroupState(QTreeWidgetItem *Group);
  bool FUpdating = false;
};

class TFrmEditDateFilter : public TFrmBaseEdit {
  Q_OBJECT
public:
  explicit TFrmEditDateFilter(QWidget *Parent = nullptr);
  QRadioButton *rNone = nullptr, *rRelative = nullptr, *rOneDate = nullptr, *rRange = nullptr;
  QComboBox *eRelative = nullptr;
  QComboBox *eRelativeOne = nullptr;
  QDateEdit *eDateOne = nullptr, *eDateBegin = nullptr, *eDateEnd = nullptr;
  QCheckBox *chShowDateNull = nullptr;
  // An empty date field (the user cleared it).
  static bool IsEmptyDate(const QDateEdit *Edit);
  static void SetEmptyDate(QDateEdit *Edit);

protected:
  void ClearControls() override;
  void LoadControls() override;
  void StoreControls() override;
  void Validate(bool &OK, QString &Message, bool ShowErrors) override;
  QWidget *FOptions = nullptr; // where a descendant adds its controls

private:
  void FillRelative(uint16_t Mask);
  void UpdateEnabled();
  QDateEdit *NewDateEdit(const QString &Name);
  bool FAdjusting = false;
};

class TFrmEditDateFilter_Date3 : public TFrmEditDateFilter {
  Q_OBJECT
public:
  explicit TFrmEditDateFilter_Date3(QWidget *Parent = nullptr);
  QComboBox *eDateScope = nullptr;

protected:
  void ClearControls() override;
  void LoadControls() override;
  void StoreControls() override;
};

class TFrmEditFilterNumBase : public TFrmBaseEdit {
  Q_OBJECT
public:
  explicit TFrmEditFilterNumBase(QWidget *Parent = nullptr);
  QComboBox *eKind = nullptr;
  QLabel *lAnd = nullptr;
  QWidget *Editor1 = nullptr, *Editor2 = nullptr;

  int SelectedKind() const;
  void SetKind(int Kind);
  virtual double GetEditorValue(QWidget *Editor) const;
  virtual void SetEditorValue(QWidget *Editor, double Value);

protected:
  // Makes both editors; descendants call it from their constructors.
  void CreateEditors();
  virtual QWidget *CreateValueEditor();
  // Connects an editor's value-changed signal to Changed.
  virtual void HookEditor(QWidget *Editor, std::function<void()> Changed);
  void ClearControls() override;
  void LoadControls() override;
  void StoreControls() override;
  void Validate(bool &OK, QString &Message, bool ShowErrors) override;

private:
  void UpdateVisible();
  void ValueChanged(bool First);
  bool FAdjusting = false;
};

class TFrmEditFilterFloat : public TFrmEditFilterNumBase {
  Q_OBJECT
public:
  explicit TFrmEditFilterFloat(QWidget *Parent = nullptr);

protected:
  QWidget *CreateValueEditor() override;
};

class TFrmEditFilterCurrency : public TFrmEditFilterNumBase {
  Q_OBJECT
public:
  explicit TFrmEditFilterCurrency(QWidget *Parent = nullptr);

protected:
  QWidget *CreateValueEditor() override;
};

class TFrmEditFilterInteger2 : public TFrmEditFilterNumBase {
  Q_OBJECT
public:
  explicit TFrmEditFilterInteger2(QWidget *Parent = nullptr);
  double GetEditorValue(QWidget *Editor) const override;
  void SetEditorValue(QWidget *Editor, double Value) override;

protected:
  QWidget *CreateValueEditor() override;
  void HookEditor(QWidget *Editor, std::function<void()> Changed) override;
};

class TFrmEditFilterDuration : public TFrmEditFilterNumBase {
  Q_OBJECT
public:
  explicit TFrmEditFilterDuration(QWidget *Parent = nullptr);
  double GetEditorValue(QWidget *Editor) const override;
  void SetEditorValue(QWidget *Editor, double Value) override;

protected:
  QWidget *CreateValueEditor() override;
  void HookEditor(QWidget *Editor, std::function<void()> Changed) override;
};

// A dialog by its class name (without regard to case); none for an
// unknown name.
TFrmBaseEdit *CreateFilterDialog(const QString &ClassName, QWidget *Parent = nullptr);

} // namespace zel::client
