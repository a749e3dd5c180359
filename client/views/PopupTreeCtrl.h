// Task-group pickers. TPopupTreeCtrl turns a popup edit into a drop-down
// tree of task groups (TFrmPopupTree with its own TOVTaskGroupCtrl), whose
// size is kept in "PopupTaskTree.dsk". TFrmSelectTaskGroup is the modal
// "Select task group" dialog on it, with an optional date, its kind and
// "Copy permissions"; SelectTaskGroupDlg runs it. Main thread only.
#pragma once

#include "client/ui/FrmBase.h"
#include "client/views/TreeViewCtrl.h"
#include "widgets/PopupEdit.h"
#include "widgets/TreeList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QWidget>

#include <optional>

namespace zel::client {

class TFrmPopupTree : public QWidget {
  Q_OBJECT
public:
  explicit TFrmPopupTree(QWidget *Parent = nullptr);
  // Runs OnDestroying while the tree still stands.
  ~TFrmPopupTree() override;
  std::function<void()> OnDestroying;
  widgets::TDataSetTreeModel Model;
  widgets::TTreeList *TaskFolderTree;
  QAction *ActionOk, *ActionCancel, *ActionRefresh, *ActionNew, *ActionEdit, *ActionDelete,
      *ActionMoveUp, *ActionMoveDown, *ActionExpandAll, *ActionCollapseAll;
};

class TPopupTreeCtrl : public QObject {
public:
  // SettingsFolder: the user's settings folder (ends with "/").
  TPopupTreeCtrl(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Manager, TConnectionUI &UI,
                 const std::string &SettingsFolder, QObject *Owner = nullptr);
  ~TPopupTreeCtrl() override;

  void SetPopupEdit(widgets::TPopupEdit *Edit);
  int32_t GetGroupID() const { return FGroupID; }
  void SetGroupID(int32_t ID);
  void SetOnChange(std::function<void(TPopupTreeCtrl &)> OnChange) {
    FOnChange = std::move(OnChange);
  }
  TOVTaskGroupCtrl &GroupCtrl() { return FCtrl; }
  TFrmPopupTree *Form() const { return FForm; }
  protocol::TMemData &Data() { return FData; }
  const std::string &SettingsFile() const { return FSettingsFile; }

  void InitPopup();
  void CloseUp();
  void ChooseFocused();
  // The drop-down's keys; Key becomes 0 when consumed.
  void TreeKeyDown(int &Key, Qt::KeyboardModifiers Shift);

private:
  std::string GroupName(int32_t ID) const;
  std::string FSettingsFile;
  protocol::TMemData FData;
  TFrmPopupTree *FForm; // owned by the edit's frame once set, else here
  std::unique_ptr<TFrmPopupTree> FOwnedForm;
  TOVTaskGroupCtrl FCtrl;
  QPointer<widgets::TPopupEdit> FEdit;
  int32_t FGroupID = 0;
  std::function<void(TPopupTreeCtrl &)> FOnChange;
};

class TFrmSelectTaskGroup : public TFrmBase {
  Q_OBJECT
public:
  TFrmSelectTaskGroup(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Manager,
                      TConnectionUI &UI, const std::string &SettingsFolder,
                      QWidget *Parent = nullptr);
  widgets::TPopupEdit *eParent;
  QCheckBox *chDate, *eCopyPermissions;
  QDateEdit *eDate;
  QComboBox *eDateKind;
  QPushButton *bOk, *bCancel;
  TPopupTreeCtrl Picker;
  void UpdateControls();
  void ActionOkExecute() override;

protected:
  // The warning box; tests override it.
  virtual void Warn(const QString &Text);
};

// Shows the dialog modally; true with Value set when it closed with OK.
bool SelectTaskGroupDlg(TFrmSelectTaskGroup &Dialog, TSelectTaskGroupValue &Value,
                        const QString &Caption);

} // namespace zel::client
