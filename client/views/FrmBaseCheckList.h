// TFrmBaseCheckList: edits a TBaseCheckListDataObject: check and uncheck
// entries, check or uncheck all, move the selected entries up and down.
// OK needs at least one checked entry. Storing keeps the items' set of
// Follow values and hands them out in the order the user arranged. Main
// thread only.
#pragma once

#include "client/ui/FrmBaseEdit.h"
#include "client/views/CheckListDataObject.h"

#include <QAction>
#include <QListWidget>

namespace zel::client {

class TFrmBaseCheckList : public TFrmBaseEdit {
  Q_OBJECT
public:
  explicit TFrmBaseCheckList(QWidget *Parent = nullptr);

  QListWidget *cxCheckListBox = nullptr;
  QAction *ActionMoveUp = nullptr, *ActionMoveDown = nullptr, *ActionCheckAll = nullptr,
          *ActionUncheckAll = nullptr;

  void MoveUp();
  void MoveDown();
  void CheckAll(bool Checked);

protected:
  void LoadControls() override;
  void StoreControls() override;
  void ActionUpdate_DoOk() override;
  bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
  TBaseCheckListDataObject *Object() const;
  TBaseCheckListDataObjectItem *ItemOf(int Row) const;
  void UpdateActions();
  bool FLoading = false;
};

} // namespace zel::client
