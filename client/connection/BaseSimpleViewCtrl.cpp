#include "client/connection/BaseSimpleViewCtrl.h"

#include "client/connection/RunGuarded.h"

#include <QDockWidget>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QUuid>

#include <algorithm>

namespace zel::client {

// --- TBaseSimpleViewCtrlManager ---

void TBaseSimpleViewCtrlManager::Add(TBaseSimpleViewCtrl *Ctrl) {
  if (Ctrl && !Contains(Ctrl))
    FItems.push_back({Ctrl, ++FNextSerial});
}

void TBaseSimpleViewCtrlManager::Remove(TBaseSimpleViewCtrl *Ctrl) {
  std::erase_if(FItems, [Ctrl](const TEntry &E) { return E.Ctrl == Ctrl; });
}

bool TBaseSimpleViewCtrlManager::Contains(const TBaseSimpleViewCtrl *Ctrl) const {
  return std::any_of(FItems.begin(), FItems.end(),
                     [Ctrl](const TEntry &E) { return E.Ctrl == Ctrl; });
}

std::vector<TBaseSimpleViewCtrl *> TBaseSimpleViewCtrlManager::Snapshot() const {
  std::vector<TBaseSimpleViewCtrl *> Out;
  for (const TEntry &E : FItems)
    Out.push_back(E.Ctrl);
  return Out;
}

bool TBaseSimpleViewCtrlManager::IsLiveSince(const TBaseSimpleViewCtrl *Ctrl,
                                             uint64_t Generation) const {
  return std::any_of(FItems.begin(), FItems.end(),
                     [&](const TEntry &E) { return E.Ctrl == Ctrl && E.Serial <= Generation; });
}

void BindViewCtrlManager(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Manager) {
  // The generation of the latest snapshot: a walk nested in another's call
  // only raises it, and a controller made during a walk is never called by
  // it, even where it takes a destroyed one's address.
  auto Since = std::make_shared<uint64_t>(0);
  Module.Hooks.Controllers = [&Manager, Since] {
    *Since = Manager.Generation();
    std::vector<TBatchListener *> Out;
    for (TBaseSimpleViewCtrl *C : Manager.Snapshot())
      Out.push_back(C);
    return Out;
  };
  Module.Hooks.IsLive = [&Manager, Since](TBatchListener *L) {
    return Manager.IsLiveSince(static_cast<TBaseSimpleViewCtrl *>(L), *Since);
  };
}

// --- TBaseSimpleViewCtrl ---

TBaseSimpleViewCtrl::TBaseSimpleViewCtrl(Tdm_bridge_client &Module,
                                         TBaseSimpleViewCtrlManager &Manager, QObject *Owner)
    : QObject(Owner), FModule(Module), FManager(Manager) {
  FRefreshTimer.setInterval(RefreshTimerMs);
  FRefreshTimer.setSingleShot(true);
  QObject::connect(&FRefreshTimer, &QTimer::timeout, this,
                   [this] { RunGuarded([this] { RefreshTimerTimer(); }); });
  FInstanceGUID = QUuid::createUuid().toString(QUuid::WithBraces).toStdString();
  FManager.Add(this);

  FCommands.OnCanExecute = [this](bool &Allow) { CanExecuteActions(Allow); };
  const auto PrintUpdate = [this](TCommandAction &A) { A.Enabled = PrintLink() != nullptr; };
  FCommands.RegisterCommand(cmdViewPrint, PrintUpdate, [this](TCommandAction &) {
    if (auto Link = PrintLink()) {
      if (!FCaptionText.empty())
        Link->SetReportTitle(FCaptionText);
      Link->PrintWithDialog();
    }
  });
  FCommands.RegisterCommand(cmdViewPrintPreview, PrintUpdate, [this](TCommandAction &) {
    if (auto Link = PrintLink()) {
      if (!FCaptionText.empty())
        Link->SetReportTitle(FCaptionText);
      Link->Preview();
    }
  });

  FListener.OnEventsBegin = [this] { EventsBegin(); };
  FListener.OnEventsEnd = [this] { EventsEnd(); };
  FListener.OnManagerAttached = [this](TOVEventListener &) { EventManagerAttached(); };
  RegisterEventHandler(ekUserChanged, [this](TBusEventKind K, const TOVEventData &D,
                                             const std::string &T) { UserChanged(K, D, T); });
  RegisterEventHandler(ekViewRefreshed, [this](TBusEventKind K, const TOVEventData &D,
                                               const std::string &T) { MasterRefreshed(K, D, T); });
}

TBaseSimpleViewCtrl::~TBaseSimpleViewCtrl() {
  if (FDockPanel) {
    QObject::disconnect(FDockVisibility);
    FDockPanel->removeEventFilter(this);
  }
  FManager.Remove(this);
}

void TBaseSimpleViewCtrl::SetCurrentUserID(int32_t ID) {
  FCurrentUserID = ID;
  UserChanged(ekUserChanged, ID, {});
}

void TBaseSimpleViewCtrl::SetCaptionText(const std::string &Text) {
  FCaptionText = Text;
  UpdateCaptionControl();
}

void TBaseSimpleViewCtrl::SetCaptionControl(QLabel *Label) {
  FCaptionControl = Label;
  UpdateCaptionControl();
}

void TBaseSimpleViewCtrl::UpdateCaptionControl() {
  if (FCaptionControl)
    FCaptionControl->setText(QString::fromStdString(FCaptionText));
}

void TBaseSimpleViewCtrl::SetDockPanel(QDockWidget *Panel) {
  if (Panel == FDockPanel)
    return;
  if (FDockPanel) {
    QObject::disconnect(FDockVisibility);
    FDockPanel->removeEventFilter(this);
  }
  FDockPanel = Panel;
  if (Panel) {
    FDockVisibility = QObject::connect(Panel, &QDockWidget::visibilityChanged, this, [this](bool) {
      RunGuarded([this] { DockPanelVisibleChanged(); });
    });
    Panel->installEventFilter(this);
  }
}

bool TBaseSimpleViewCtrl::eventFilter(QObject *Watched, QEvent *Event) {
  if (Watched == FDockPanel && Event->type() == QEvent::WindowActivate)
    DockPanelActivate(true);
  return QObject::eventFilter(Watched, Event);
}

// --- batches ---

protocol::TFBCommand &TBaseSimpleViewCtrl::CurrentCommand() { return FModule.GetCurrentCommand(); }

protocol::TFBResultContainer &TBaseSimpleViewCtrl::ResultContainer() {
  return FModule.dbc.PacketBuilder().GetCurrentResults();
}

bool TBaseSimpleViewCtrl::InPacket() const { return FModule.dbc.PacketBuilder().InPacket(); }

void TBaseSimpleViewCtrl::BeginPacket() { FModule.BeginPacket(); }

void TBaseSimpleViewCtrl::EndPacket() { FModule.EndPacket(); }

void TBaseSimpleViewCtrl::ExecutePacket() {
  BeforeExecutePacket();
  try {
    FModule.ExecutePacket();
  } catch (...) {
    AfterExecutePacket();
    throw;
  }
  AfterExecutePacket();
}

template <typename F> void TBaseSimpleViewCtrl::InOwnBatch(F &&Work) {
  BeginPacket();
  try {
    Work();
    ExecutePacket();
  } catch (...) {
    EndPacket();
    throw;
  }
  EndPacket();
}

// --- master relation ---

void TBaseSimpleViewCtrl::RegisterEventHandler(TBusEventKind Kind,
                                               TOVEventListener::THandler Handler) {
  FListener.RegisterHandler(Kind, std::move(Handler));
}

void TBaseSimpleViewCtrl::SetMasterEventKind(TBusEventKind Kind) {
  if (Kind == FMasterEventKind)
    return;
  if (FMasterEventKind != TBusEventKind{})
    RegisterEventHandler(FMasterEventKind, nullptr);
  FMasterEventKind = Kind;
  if (Kind != TBusEventKind{})
    RegisterEventHandler(Kind, [this](TBusEventKind K, const TOVEventData &D,
                                      const std::string &T) { MasterEvent(K, D, T); });
}

void TBaseSimpleViewCtrl::SetMasterViewCtrl(TBaseSimpleViewCtrl *Ctrl) {
  TBaseSimpleViewCtrl *Old = FMasterViewCtrl;
  FMasterViewCtrl = Ctrl;
  SetMasterID(Ctrl && Ctrl->IsDataBound() ? Ctrl->FocusedRecordID() : -1);
  if (Ctrl != Old)
    MasterViewChanged();
}

void TBaseSimpleViewCtrl::SetMasterID(int32_t ID) {
  if (ID != FMasterID)
    ChangeMasterID(ID);
}

void TBaseSimpleViewCtrl::ChangeMasterID(int32_t ID) {
  if (FChangingMaster)
    return;
  FChangingMaster = true;
  struct TClear {
    bool &Flag;
    ~TClear() { Flag = false; }
  } Clear{FChangingMaster};
  BeforeMasterChange();
  // Before the initial load there is no root group to compare with.
  const int64_t Root = FModule.GetRootTaskID();
  FMasterID = Root > 0 && ID == Root ? -1 : ID;
  FRefreshPending = true;
  DoPendingRefresh();
}

void TBaseSimpleViewCtrl::MasterEvent(TBusEventKind Kind, const TOVEventData &Data,
                                      const std::string &) {
  if (Kind != FMasterEventKind)
    return;
  TBaseSimpleViewCtrl *View = ViewOf(Data);
  SetMasterViewCtrl(View);
}

void TBaseSimpleViewCtrl::UserChanged(TBusEventKind, const TOVEventData &, const std::string &) {
  ChangeMasterID(FMasterID);
}

void TBaseSimpleViewCtrl::RecordChanged(TBusEventKind, const TOVEventData &Data,
                                        const std::string &) {
  const std::optional<int32_t> ID = RecordIdOf(Data);
  if (ID && *ID == FMasterID && *ID > 0)
    ChangeMasterID(FMasterID);
}

void TBaseSimpleViewCtrl::MasterRefreshed(TBusEventKind, const TOVEventData &Data,
                                          const std::string &) {
  if (FMasterID > 0 && FMasterViewCtrl && ViewOf(Data) == FMasterViewCtrl)
    UpdateCaption();
}

std::string TBaseSimpleViewCtrl::GetCaption() const {
  if (FMasterViewCtrl && FMasterViewCtrl->IsDataBound() && FMasterID >= 0)
    return FMasterViewCtrl->FocusedDisplayName();
  return {};
}

void TBaseSimpleViewCtrl::UpdateCaption() {
  SetCaptionText(FMasterID >= 0 && FMasterViewCtrl ? GetCaption() : std::string());
}

void TBaseSimpleViewCtrl::EventsBegin() { FModule.AddRecalcTask(false); }

void TBaseSimpleViewCtrl::DockPanelShown() {
  if (IsShowing())
    DoPendingRefresh();
}

void TBaseSimpleViewCtrl::DoPendingRefresh() {
  if (!FRefreshPending || !IsShowing())
    return;
  UpdateCaption();
  RefreshData();
  FRefreshPending = false;
}

void TBaseSimpleViewCtrl::PageChanging(int32_t, int32_t NewPage) { FCurrentPageIndex = NewPage; }

bool TBaseSimpleViewCtrl::ClientConnected() const {
  return FModule.dbc.State() == protocol::csConnected;
}

void TBaseSimpleViewCtrl::CanExecuteActions(bool &Allow) {
  Allow = (FActivePageIndex == FCurrentPageIndex || FActivePageIndex < 0) && ClientConnected() &&
          !FExecuting && (FMasterEventKind == TBusEventKind{} || FMasterID >= 0);
}

// --- showing ---

bool TBaseSimpleViewCtrl::IsShowing() const {
  QDockWidget *Panel = FDockPanel;
  if (!Panel)
    return true;
  if (!Panel->isVisible())
    return false;
  if (!Panel->isFloating() && !qobject_cast<QMainWindow *>(Panel->parentWidget()))
    return false;
  // A tab that is not the current one of its group, and a panel that other
  // windows wholly cover, have nothing on screen.
  return !Panel->visibleRegion().isEmpty();
}

void TBaseSimpleViewCtrl::ShowDockPanel() {
  QDockWidget *Panel = FDockPanel;
  if (!Panel || IsShowing())
    return;
  Panel->show();
  Panel->raise();
  if (QWidget *Top = Panel->window())
    Top->activateWindow();
  Panel->activateWindow();
}

void TBaseSimpleViewCtrl::DockPanelVisibleChanged() {
  const bool Own = !InPacket();
  if (!Own) {
    DockPanelShown();
    return;
  }
  InOwnBatch([this] { DockPanelShown(); });
}

void TBaseSimpleViewCtrl::DockPanelActivate(bool Activated) {
  if (!Activated)
    return;
  FRefreshTimer.stop();
  FRefreshTimer.start();
}

void TBaseSimpleViewCtrl::RefreshTimerTimer() {
  FRefreshTimer.stop();
  InOwnBatch([this] { DoPendingRefresh(); });
}

} // namespace zel::client
