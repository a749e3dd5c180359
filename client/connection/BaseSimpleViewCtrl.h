// TBaseSimpleViewCtrl: the root of every view controller of the client (the
// task views, the group panels, the resource list, notes, comments ...). It
// gives each controller an instance GUID that prefixes its query names, a
// deferred refresh that runs only while its dock panel is on screen, the
// master relation by which a detail panel follows another view, a caption,
// the print commands 31 and 32, a listener on the event bus, a command
// router with its gate, and the batch brackets of the connection module.
// TBaseSimpleViewCtrlManager lists the live controllers; the connection
// module tells each of them after every batch.
//
// Main thread only; timers and dock-panel signals run on it. A batch sent
// by ExecutePacket waits with the event loop running, so timers, dock
// signals and bus events may run inside it and open batches of their own.
#pragma once

#include "client/connection/BridgeClientModule.h"
#include "client/core/ActionPropertiesHelper.h"
#include "client/core/EventListener.h"
#include "client/core/SQLBuilder.h"

#include <QDockWidget>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zel::client {

class TBaseSimpleViewCtrl;

// How a panel prints: the views implement it on Qt Print Support.
class TPrintLink {
public:
  virtual ~TPrintLink() = default;
  virtual void SetReportTitle(const std::string &Title) = 0;
  // Prints after the print dialog.
  virtual void PrintWithDialog() = 0;
  // Shows the modal print preview.
  virtual void Preview() = 0;
};

inline constexpr int32_t cmdViewPrint = 31;
inline constexpr int32_t cmdViewPrintPreview = 32;
inline constexpr int RefreshTimerMs = 300;

// The live controllers in creation order, each once (not owned). Main
// thread only.
class TBaseSimpleViewCtrlManager {
public:
  // Nothing when already listed.
  void Add(TBaseSimpleViewCtrl *Ctrl);
  // Nothing when absent.
  void Remove(TBaseSimpleViewCtrl *Ctrl);
  int Count() const { return static_cast<int>(FItems.size()); }
  // std::out_of_range for an index out of bounds.
  TBaseSimpleViewCtrl *Items(int Index) const { return FItems.at(static_cast<size_t>(Index)).Ctrl; }
  bool Contains(const TBaseSimpleViewCtrl *Ctrl) const;
  // A copy of the list, for walks whose calls may add or destroy
  // controllers: check IsLiveSince(Ctrl, the Generation taken with the
  // copy) before each call.
  std::vector<TBaseSimpleViewCtrl *> Snapshot() const;
  // Grows with every Add.
  uint64_t Generation() const { return FNextSerial; }
  // Listed, and added before Generation was taken (a new controller at the
  // address of a destroyed one is not the one of the snapshot).
  bool IsLiveSince(const TBaseSimpleViewCtrl *Ctrl, uint64_t Generation) const;

private:
  struct TEntry {
    TBaseSimpleViewCtrl *Ctrl;
    uint64_t Serial;
  };
  std::vector<TEntry> FItems;
  uint64_t FNextSerial = 0;
};

// Lets Module tell every live controller of Manager after each batch
// (AfterReadResult, PacketExecuteError), in list order, each once; a
// controller destroyed during the walk is skipped.
void BindViewCtrlManager(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Manager);

class TBaseSimpleViewCtrl : public QObject, public TBatchListener {
public:
  // Registers with Manager; Module and Manager must outlive the controller.
  TBaseSimpleViewCtrl(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Manager,
                      QObject *Owner = nullptr);
  // Leaves the manager.
  ~TBaseSimpleViewCtrl() override;

  // The class's own name: subclasses return theirs (settings sections are
  // named after it).
  virtual std::string ClassName() const { return "TBaseSimpleViewCtrl"; }

  // --- properties ---
  const std::string &InstanceGUID() const { return FInstanceGUID; }
  int32_t CurrentUserID() const { return FCurrentUserID; }
  // CurrentUserID := ID, then UserChanged (which reloads).
  void SetCurrentUserID(int32_t ID);
  int32_t ActivePageIndex() const { return FActivePageIndex; }
  void SetActivePageIndex(int32_t Index) { FActivePageIndex = Index; }
  int32_t CurrentPageIndex() const { return FCurrentPageIndex; }
  int32_t MasterID() const { return FMasterID; }
  TBaseSimpleViewCtrl *MasterViewCtrl() const { return FMasterViewCtrl.data(); }
  TBusEventKind MasterEventKind() const { return FMasterEventKind; }
  bool RefreshPending() const { return FRefreshPending; }
  bool Executing() const { return FExecuting; }
  const std::string &CaptionText() const { return FCaptionText; }
  void SetCaptionText(const std::string &Text);
  QLabel *CaptionControl() const { return FCaptionControl; }
  void SetCaptionControl(QLabel *Label);
  // Cleared when the link is freed.
  std::shared_ptr<TPrintLink> PrintLink() const { return FPrintLink.lock(); }
  void SetPrintLink(const std::shared_ptr<TPrintLink> &Link) { FPrintLink = Link; }
  QDockWidget *DockPanel() const { return FDockPanel; }
  // Binds the panel's visibility and activation to the deferred refresh
  // (unbinding the previous panel). Cleared when the panel is freed.
  void SetDockPanel(QDockWidget *Panel);
  TOVEventListener &Listener() { return FListener; }
  TActionPropertiesHelper &Commands() { return FCommands; }
  TSQLBuilder &SQLBuilder() { return FSQLBuilder; }
  QTimer &RefreshTimer() { return FRefreshTimer; }
  Tdm_bridge_client &Module() const { return FModule; }
  // The actions of commands 31 and 32.
  TCommandAction *ActionPrint() const { return FCommands.GetAction(cmdViewPrint); }
  void SetActionPrint(TCommandAction *A) { FCommands.SetAction(cmdViewPrint, A); }
  TCommandAction *ActionPrintPreview() const { return FCommands.GetAction(cmdViewPrintPreview); }
  void SetActionPrintPreview(TCommandAction *A) { FCommands.SetAction(cmdViewPrintPreview, A); }

  // --- batches of the connection module ---
  // The open batch's current command (EFBException code 6 without one).
  protocol::TFBCommand &CurrentCommand();
  protocol::TFBResultContainer &ResultContainer();
  bool InPacket() const;
  void BeginPacket();
  void EndPacket();
  // BeforeExecutePacket, the module's ExecutePacket, then
  // AfterExecutePacket whether it succeeded or raised; the error goes on.
  void ExecutePacket();

  // --- master relation ---
  void RegisterEventHandler(TBusEventKind Kind, TOVEventListener::THandler Handler);
  void SetMasterEventKind(TBusEventKind Kind);
  void SetMasterViewCtrl(TBaseSimpleViewCtrl *Ctrl);
  // ChangeMasterID when ID differs from MasterID.
  void SetMasterID(int32_t ID);
  // Reloads for ID (the root task group's id becomes -1); never re-entered.
  void ChangeMasterID(int32_t ID);

  // True without a dock panel; else when the panel is on screen: visible,
  // docked or floating, the current tab of its group, not wholly covered.
  bool IsShowing() const;
  void ShowDockPanel();

  // --- data-bound controllers (the views) answer these ---
  virtual bool IsDataBound() const { return false; }
  virtual int32_t FocusedRecordID() const { return -1; }
  virtual std::string FocusedDisplayName() const { return {}; }

  // --- virtual operations with the root's behaviour ---
  virtual std::string GetSectionName() const { return "Section_" + ClassName(); }
  virtual void UpdateCaptionControl();
  virtual void MasterEvent(TBusEventKind Kind, const TOVEventData &Data, const std::string &Text);
  virtual void UserChanged(TBusEventKind Kind, const TOVEventData &Data, const std::string &Text);
  virtual void RecordChanged(TBusEventKind Kind, const TOVEventData &Data, const std::string &Text);
  virtual void MasterRefreshed(TBusEventKind Kind, const TOVEventData &Data,
                               const std::string &Text);
  virtual std::string GetCaption() const;
  virtual void UpdateCaption();
  virtual void RefreshData() {}
  virtual void MasterViewChanged() {}
  virtual void BeforeMasterChange() {}
  virtual void EventsEnd() {}
  virtual void EventsBegin();
  virtual void EventManagerAttached() {}
  virtual void DockPanelShown();
  virtual void CanExecuteActions(bool &Allow);
  void AfterReadResult() override {}
  void PacketExecuteError() override {}
  virtual void BeforeExecutePacket() { FExecuting = true; }
  virtual void AfterExecutePacket() { FExecuting = false; }
  virtual void DoPendingRefresh();
  virtual void SaveSettings(const std::string &FileName) { (void)FileName; }
  virtual void LoadSettings(const std::string &FileName) { (void)FileName; }
  virtual void PageChanging(int32_t OldPage, int32_t NewPage);

  // Dock-panel and timer handlers (public for the window code and tests).
  void DockPanelVisibleChanged();
  void DockPanelActivate(bool Activated);
  void RefreshTimerTimer();

protected:
  // Whether the module's client is connected (the gate asks).
  virtual bool ClientConnected() const;
  bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
  // Runs Work inside a batch of its own, sent with ExecutePacket; the
  // batch is closed also on failure.
  template <typename F> void InOwnBatch(F &&Work);

  Tdm_bridge_client &FModule;
  TBaseSimpleViewCtrlManager &FManager;
  QTimer FRefreshTimer;
  std::string FInstanceGUID;
  TSQLBuilder FSQLBuilder;
  int32_t FMasterID = -1;
  int32_t FActivePageIndex = -1;
  int32_t FCurrentPageIndex = -1;
  int32_t FCurrentUserID = 0;
  std::weak_ptr<TPrintLink> FPrintLink;
  QPointer<QLabel> FCaptionControl;
  std::string FCaptionText;
  QPointer<QDockWidget> FDockPanel;
  QMetaObject::Connection FDockVisibility;
  QPointer<TBaseSimpleViewCtrl> FMasterViewCtrl; // not owned; cleared when freed
  TBusEventKind FMasterEventKind{};
  bool FRefreshPending = false;
  bool FExecuting = false;
  bool FChangingMaster = false;
  TActionPropertiesHelper FCommands;
  TOVEventListener FListener;
};

} // namespace zel::client
