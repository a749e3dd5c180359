// TFrmBaseEdit: the record dialog. The record is loaded with one batch and
// saved with one batch, and the change is announced on the event bus
// inside that batch, so the refresh queries of every view that shows the
// record travel with the save. Descendants fill in the hooks (clear, load
// and store their editors, add queries, validate, post events). It can also
// edit an object in memory (data-object mode) and be the drop-down of a
// popup edit. Main thread only; sending waits in a nested event loop.
#pragma once

#include "client/core/EventManager.h"
#include "client/core/SQLBuilder.h"
#include "client/ui/FrmBase.h"
#include "protocol/MemData.h"

#include "widgets/PopupEdit.h"

#include <QPointer>
#include <QPushButton>

#include <cstdint>
#include <string>

namespace zel::protocol {
class TFBCommand;
class TFBResultContainer;
} // namespace zel::protocol

namespace zel::client {

class Tdm_bridge_client;

class TFrmBaseEdit : public TFrmBase {
  Q_OBJECT

public:
  explicit TFrmBaseEdit(QWidget *Parent = nullptr);
  ~TFrmBaseEdit() override;

  // --- set by the descendant ---
  std::string TableName, ViewName;
  // Not empty: loading and saving an existing record first check that it
  // still exists (the name is rebuilt from TableName when used).
  std::string ExistsCheckProc;
  TBusEventKind InsertEventKind{}, EditEventKind{};
  QString EditCaption, NewCaption;

  // --- set by the opener ---
  TOVEventManager *EventManager = nullptr;
  Tdm_bridge_client *BridgeClient = nullptr;

  // --- state ---
  int32_t RecordID = 0;
  int32_t NewID = 0;
  uint8_t Mode = 0; // 0 insert, 1 edit
  bool Modified = false;
  bool CopyMode = false;
  void *DataObject = nullptr;
  TSQLBuilder SQLBuilder;
  // The loaded record (its query is named "qr" in the load batch).
  protocol::TMemData qr;

  // Without a connected bridge client nothing happens. Errors of the
  // batch (a missing record: the service's code and text) propagate; a
  // failed load leaves RecordID 0 and insert mode.
  void LoadRecord(int32_t ID);
  void LoadAsCopy(int32_t ID);
  void SetDataObject(void *Object);
  void SetModified(bool Value);
  // The popup edit whose drop-down shows this dialog (the opener puts it
  // there); none: an ordinary window.
  void SetPopupEdit(widgets::TPopupEdit *Edit) { FPopupEdit = Edit; }
  bool IsPopup() const { return FPopupEdit != nullptr; }
  // Closes the drop-down (accepted when the result is Accepted), else the
  // window.
  void CloseEditor();
  bool IsNewRecord() const { return Mode == 0; }
  bool IsEditRecord() const { return Mode == 1; }

  // Saves when Modified. Validation failures show their message and
  // return; a failed batch restores Modified (and RecordID 0 for a new
  // record, NewID kept) and propagates.
  virtual void Save();
  // Ok: Save, then close with Accepted unless still Modified. Errors are
  // shown, never thrown.
  virtual void DoOk();
  virtual void DoCancel();

  QWidget *pGlobal = nullptr;
  QWidget *pMain = nullptr;
  QWidget *pBottom = nullptr;
  QPushButton *bOk = nullptr;
  QPushButton *bCancel = nullptr;

protected:
  // --- hooks, empty in the base ---
  virtual void ClearControls() {}
  virtual void AddLoadCommands() {}
  virtual void AfterCopy(int32_t SourceID) { (void)SourceID; }
  virtual void AfterLoadControls() {}
  virtual void LoadControls() {}
  virtual void BeforeSaveQueries() {}
  virtual void StoreControls() {}
  virtual void AfterSaveQueries() {}
  virtual void PostAfterEvents() {}
  virtual void PostBeforeEvents() {}
  virtual void Validate(bool &OK, QString &Message, bool ShowErrors) {
    (void)OK, (void)Message, (void)ShowErrors;
  }
  virtual void LoadData();
  virtual void CanOkByEnter(bool &Allow) { (void)Allow; }
  virtual void CanCancelByEscape(bool &Allow) { (void)Allow; }
  virtual void ActionUpdate_DoOk();
  virtual void ActionUpdate_DoCancel() {}

  // Whether the bridge client can carry a batch now.
  virtual bool BridgeConnected() const;
  // The information box of a failed validation.
  virtual void ShowValidationMessage(const QString &Message);
  // The error box of a failed Ok.
  virtual void ShowError(const QString &Message);

  // The command of the batch being built; nullptr without a batch or
  // without BridgeClient.
  protocol::TFBCommand *GetCurrentCommand() const;
  // The results of the current batch; nullptr without one.
  protocol::TFBResultContainer *GetPacketResults() const;
  // The result dataset of a named query of the current batch; nullptr
  // when absent.
  protocol::TMemData *ResultByName(const std::string &Name) const;
  void AddExistsCheck();

  void keyPressEvent(QKeyEvent *Event) override;
  void ActionOkExecute() override { DoOk(); }
  void ActionCancelExecute() override { DoCancel(); }

private:
  void AddLoadQueries();
  QPointer<widgets::TPopupEdit> FPopupEdit;
};

} // namespace zel::client
