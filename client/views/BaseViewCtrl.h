// TOVBaseViewCtrl: the spine of every SQL-backed view. It binds one shared
// dataset of the connection module to a select model (TSQLQueryData), puts
// the view's refresh query into whatever batch is being built, reads the
// reply back whole or merges the rows changed since the last refresh,
// keeps focus and selection across reloads, announces each finished
// refresh (event 50) and offers the record commands 1 New, 2 Edit,
// 3 Delete, 44 Refresh, 45 Copy and 46 Record view.
//
// Hooks for subclasses: GetDataController (the view, through
// TOVDataController), CreateEditForm or SetEditFormFactory (record
// editors of the layers above come through a factory; client/app sets
// it), GetChangeEventKind, the delete and refresh hooks.
//
// Main thread only. Queries are added to the innermost open batch; a
// refresh already riding in a batch whose reply has not been read is not
// queued again.
#pragma once

#include "client/connection/BaseSimpleViewCtrl.h"
#include "client/connection/ConnectionUI.h"
#include "client/filters/FilteredView.h"
#include "client/views/DataController.h"
#include "client/views/FocuseAndSelectData.h"
#include "client/views/SQLQueryData.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zel::client {

inline constexpr int32_t cmdNew = 1, cmdEdit = 2, cmdDelete = 3, cmdRefresh = 44, cmdCopy = 45,
                         cmdRecordView = 46;
inline constexpr const char *DeleteResultName = "DeleteResult";
inline constexpr const char *StampSQL =
    "select current_timestamp as last_modified_date from rdb$database";
// The diff condition starts this far before the stamp, so that rows
// stamped by a transaction still open when the stamp was read are caught
// by the next incremental refresh (the merge is an upsert; the overlap
// only repeats rows).
inline constexpr double DiffOverlapSeconds = 60;

class TOVBaseViewCtrl;

// A record dialog as the record commands drive it. The task and resource
// editors of the layers above are wrapped into one by the factory that
// client/app sets; tests give fakes.
class TOVRecordEditor {
public:
  virtual ~TOVRecordEditor() = default;
  virtual void SetEventManager(TOVEventManager *Manager) = 0;
  virtual void SetBridgeClient(Tdm_bridge_client *Module) = 0;
  virtual void LoadRecord(int32_t ID) = 0;
  virtual void LoadAsCopy(int32_t ID) = 0;
  // 0 when nothing is loaded (a failed load, a new record not saved).
  virtual int32_t RecordID() const = 0;
  // Shows the dialog modally; true when it closed with OK.
  virtual bool ExecModal() = 0;
};
using TOVEditFormFactory = std::function<std::unique_ptr<TOVRecordEditor>(TOVBaseViewCtrl &View)>;

class TOVBaseViewCtrl : public TBaseSimpleViewCtrl, public IOVFilteredView {
public:
  // Module, Manager and UI must outlive the controller. Registers the six
  // record commands; RefreshLocked starts set.
  TOVBaseViewCtrl(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Manager, TConnectionUI &UI,
                  QObject *Owner = nullptr);
  ~TOVBaseViewCtrl() override;

  std::string ClassName() const override { return "TOVBaseViewCtrl"; }
  // The component name: result names and settings sections carry it.
  std::string Name() const { return objectName().toStdString(); }
  void SetName(const std::string &Name) { setObjectName(QString::fromStdString(Name)); }
  TConnectionUI &UI() const { return FUI; }

  // --- data ---
  protocol::TMemData *MemData() const { return FMemData; }
  void SetMemData(protocol::TMemData *Data) { FMemData = Data; }
  TSQLQueryData &SQLQueryData();
  bool HasSQLQueryData() const { return FSQLQueryData != nullptr; }
  // Clears Model's items, then selects every data field of DataSet not
  // beginning with "CF_".
  static void SetSelectFromMemData(TSQLQueryData &Model, const protocol::TMemData &DataSet);

  // --- IOVFilteredView ---
  std::string GetViewSQLName() const override;
  void SetFilterManager(TOVFilterManager *Manager) override { FFilterManager = Manager; }
  TOVFilterManager *GetFilterManager() const override { return FFilterManager; }

  // --- refresh ---
  bool RefreshLocked() const { return FRefreshLocked; }
  void SetRefreshLocked(bool On) { FRefreshLocked = On; }
  bool ViewRefreshPending() const { return FViewRefreshPending; }
  bool IsUpdating() const { return FUpdating; }
  bool HasQueuedPacket() const { return !FQueuedPacket.expired(); }
  void RefreshIfPending();
  // Result names: GUID + "_UpdateData(<name>)", "_UpdateDataDiff(<name>)",
  // "_UpdateStamp".
  std::string FullRefreshName() const;
  std::string DiffRefreshName() const;
  std::string StampName() const;
  // Upserts the rows of Result into MemData by key; rows marked deleted,
  // filtered or not granted go. Nothing for a missing Result, MemData
  // itself or without MemData.
  void MergeDiffResult(protocol::TMemData *Result);

  // --- focus and selection ---
  TOVFocuseAndSelectData &FocusKeeper() { return FFocusKeeper; }
  const std::vector<int32_t> &SelectedIDs() const { return FSelectedIDs; }
  int SelectedCount() const { return static_cast<int>(FSelectedIDs.size()); }
  int32_t SelectedID(int Index) const;
  void SaveFocusAndSelection();
  void RestoreFocusAndSelection();

  // --- records ---
  // Empty when MemData is closed or has no row of that key.
  std::string GetRecordDisplayText(const std::string &FieldName, int32_t ID) const;
  void SetActionByIndex(int32_t ID, TCommandAction *Action) { Commands().SetAction(ID, Action); }
  TCommandAction *GetActionByIndex(int32_t ID) const { return FCommandsConst().GetAction(ID); }
  void SetEditFormFactory(TOVEditFormFactory Factory) { FEditFormFactory = std::move(Factory); }
  // The form the record view command opened last (owned by the controller
  // until closed).
  QWidget *LastRecordView() const {
    return FRecordViews.empty() ? nullptr : FRecordViews.back().data();
  }

  // --- virtual operations ---
  virtual void CheckDeleteResult(const std::string &ResultName);
  virtual void AfterQueueDelete() {}
  virtual void AfterPostDeleteEvents() {}
  virtual void MakeFocusedVisible();
  virtual int32_t FindNeighbourID(const std::vector<int32_t> &IDs);
  virtual void SelectFocused();
  virtual void UpdateSelectedIDs(bool IncludeFocused);
  virtual void SelectIDs(const std::vector<int32_t> &IDs);
  virtual bool HasSelection();
  virtual bool IsIDSelected(int32_t ID) const;
  virtual void ClearSelection();
  virtual TOVDataController *GetDataController() { return nullptr; }
  virtual std::unique_ptr<TOVRecordEditor> CreateEditForm();
  virtual void PrepareEditForm(TOVRecordEditor &Editor) { Editor.SetBridgeClient(&Module()); }
  virtual void BeforeEditRecord(int32_t ID) { (void)ID; }
  virtual int32_t GetFocusedID();
  virtual void SetFocusedID(int32_t ID);
  virtual void QueueDelete();
  virtual void FocusedRecordChanged() {}
  virtual TBusEventKind GetChangeEventKind() const = 0;
  virtual void BeginDataUpdate();
  virtual void BeforeQueueDiff() {}
  virtual void QueueRefreshQuery();
  virtual void PrepareQuery();
  virtual void EndDataUpdate(protocol::TMemData *Result);
  virtual void BeginViewUpdate() {}
  virtual void EndViewUpdate() {}
  virtual bool EditRecord(int32_t &ID, bool AsCopy);
  virtual std::string GetDeleteQuestion() const;
  virtual void ActionNewExecute(TCommandAction &Sender);
  virtual void ActionNewUpdate(TCommandAction &Sender);
  virtual void ActionEditExecute(TCommandAction &Sender);
  virtual void ActionEditUpdate(TCommandAction &Sender);
  virtual void ActionDeleteExecute(TCommandAction &Sender);
  virtual void ActionDeleteUpdate(TCommandAction &Sender);
  virtual void ActionRefreshExecute(TCommandAction &Sender);
  virtual void ActionRefreshUpdate(TCommandAction &Sender);
  virtual void ActionCopyExecute(TCommandAction &Sender);
  virtual void ActionCopyUpdate(TCommandAction &Sender);
  virtual void ActionRecordViewExecute(TCommandAction &Sender);
  virtual void ActionRecordViewUpdate(TCommandAction &Sender);
  // Null without a focused record (id > 0) or the field.
  virtual protocol::TFieldValue GetFocusedValue(const std::string &FieldName);
  // Null when MemData is closed or has no row of that key.
  virtual protocol::TFieldValue GetRecordValue(const std::string &FieldName, int32_t ID) const;
  virtual std::string GetFocusedName();
  virtual std::string GetKeyFieldName() const { return "ID"; }
  virtual void QueueRefresh();
  virtual bool CanRefresh() const;
  virtual void GetSelectedIDs(std::vector<int32_t> &IDs);

  // --- TBaseSimpleViewCtrl ---
  void UserChanged(TBusEventKind Kind, const TOVEventData &Data, const std::string &Text) override;
  void RefreshData() override;
  void AfterReadResult() override;
  void PacketExecuteError() override;
  void PageChanging(int32_t OldPage, int32_t NewPage) override;
  bool IsDataBound() const override { return FMemData != nullptr; }
  int32_t FocusedRecordID() const override;
  std::string FocusedDisplayName() const override;

protected:
  // The one-line text dialog of the root group's rename; true with Text
  // set on OK. Tests override it.
  virtual bool AskRootName(std::string &Text);
  // Posts Kind with Data inside a bracket of the controller's event
  // manager; nothing without a manager.
  void PostInBracket(const std::vector<std::pair<TBusEventKind, TOVEventData>> &Events);
  // Runs Work in a batch of its own, sent; closed also on failure.
  void InBatch(const std::function<void()> &Work);
  bool IsRootTask(int32_t ID) const;
  // The root task group's id (0 before the initial load).
  virtual int64_t RootTaskID() const { return Module().GetRootTaskID(); }
  // The filter manager's where text ("" without one).
  virtual std::string FilterWhereText() const;
  // MemData's row of that key (0-based), -1 when none.
  int RowOfKey(int32_t ID) const;
  // For views that refresh without a query of their own.
  void SetViewRefreshPending(bool On) { FViewRefreshPending = On; }

private:
  const TActionPropertiesHelper &FCommandsConst() const {
    return const_cast<TOVBaseViewCtrl *>(this)->Commands();
  }
  void FocusEdited(int32_t ID);

  TConnectionUI &FUI;
  protocol::TMemData *FMemData = nullptr;
  std::unique_ptr<TSQLQueryData> FSQLQueryData;
  TOVFilterManager *FFilterManager = nullptr;
  bool FUpdating = false;
  bool FViewRefreshPending = false;
  bool FRefreshLocked = true;
  bool FBracketOpen = false;
  // Alive while the batch carrying our refresh query exists: the query's
  // load hooks hold it, so it dies with the batch however that ends.
  std::weak_ptr<void> FQueuedPacket;
  int32_t FQueuedQueryID = -1; // our query in that batch (ids are unique per builder)
  std::shared_ptr<void> FLastToken;
  int32_t FLastQueryID = -1;
  TOVFocuseAndSelectData FFocusKeeper;
  std::vector<int32_t> FSelectedIDs;
  TOVEditFormFactory FEditFormFactory;
  std::vector<QPointer<QWidget>> FRecordViews; // open record views, closed with the controller
};

} // namespace zel::client
