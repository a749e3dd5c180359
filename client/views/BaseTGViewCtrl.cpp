#include "client/views/BaseTGViewCtrl.h"

#include "client/connection/RunGuarded.h"
#include "client/views/GridSettings.h"
#include "client/views/LayoutManager.h"
#include "widgets/GridView.h"
#include "widgets/Scheduler.h"
#include "widgets/TreeList.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QUrl>

#include <cstdio>

namespace zel::client {

namespace {

std::string Tr(const char *Text) {
  return QCoreApplication::translate("TOVBaseTGViewCtrl", Text).toStdString();
}

} // namespace

// --- drag object ---

TOVBaseTGViewDragObject::TOVBaseTGViewDragObject(std::vector<int32_t> IDs,
                                                 TOVBaseTGViewCtrl *Source)
    : FIDs(std::move(IDs)), FSource(Source) {
  QStringList Parts;
  for (int32_t ID : FIDs)
    Parts << QString::number(ID);
  setData(QString::fromLatin1(MimeType), Parts.join(u',').toLatin1());
}

TOVBaseTGViewCtrl *TOVBaseTGViewDragObject::SourceCtrl() const {
  return static_cast<TOVBaseTGViewCtrl *>(FSource.data());
}

const TOVBaseTGViewDragObject *TOVBaseTGViewDragObject::From(const QMimeData *Data) {
  return dynamic_cast<const TOVBaseTGViewDragObject *>(Data);
}

// --- controller ---

TOVBaseTGViewCtrl::TOVBaseTGViewCtrl(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Manager,
                                     TConnectionUI &UI, QObject *Owner)
    : TOVBaseViewCtrl(Module, Manager, UI, Owner), FGrid(this), FTree(this), FCalendar(this) {
  FFocusTimer.setInterval(FocusTimerMs);
  FFocusTimer.setSingleShot(false);
  FLayoutTimer.setInterval(LayoutTimerMs);
  QObject::connect(&FFocusTimer, &QTimer::timeout, this,
                   [this] { RunGuarded([this] { FocusTimerTimer(); }); });
  QObject::connect(&FLayoutTimer, &QTimer::timeout, this,
                   [this] { RunGuarded([this] { LayoutTimerTimer(); }); });
  RegisterCommands();
}

TOVBaseTGViewCtrl::~TOVBaseTGViewCtrl() {
  Unbind();
  // The view may outlive its controller: none of its hooks may point here.
  // The compare hooks go last, as setting one sorts again.
  if (widgets::TGridView *G = GridView()) {
    FGrid.SetView(nullptr);
    G->SetDrawCellHook({});
    G->SetStartDragHook({});
    G->SetDragOverHook({});
    if (widgets::TGridDataController *C = G->Controller()) {
      C->SetGroupTextHook({});
      C->SetCompareHook({});
    }
  }
  if (widgets::TTreeList *T = TreeList()) {
    T->SetDrawCellHook({});
    T->SetStateImageHook({});
    T->SetStartDragHook({});
    T->SetDragOverHook({});
    T->SetCompareHook({});
  }
}

void TOVBaseTGViewCtrl::RegisterCommands() {
  TActionPropertiesHelper &C = Commands();
  C.RegisterCommand(
      cmdGridAutoWidth, [this](TCommandAction &A) { FGrid.AutoWidthUpdate(A); },
      [this](TCommandAction &) { FGrid.ToggleAutoWidth(); });
  C.RegisterCommand(
      cmdTreeAutoWidth, [this](TCommandAction &A) { FTree.AutoWidthUpdate(A); },
      [this](TCommandAction &) { FTree.ToggleAutoWidth(); });
  C.RegisterCommand(
      cmdGridPreview, [this](TCommandAction &A) { FGrid.PreviewUpdate(A); },
      [this](TCommandAction &) { FGrid.TogglePreview(); });
  C.RegisterCommand(
      cmdTreePreview, [this](TCommandAction &A) { FTree.PreviewUpdate(A); },
      [this](TCommandAction &) { FTree.TogglePreview(); });
  C.RegisterCommand(
      cmdExportExcel, [this](TCommandAction &A) { ActionExportUpdate(A); },
      [this](TCommandAction &A) { ActionExportExcelExecute(A); });
  C.RegisterCommand(
      cmdExportHTML, [this](TCommandAction &A) { ActionExportUpdate(A); },
      [this](TCommandAction &A) { ActionExportHTMLExecute(A); });
  C.RegisterCommand(
      cmdMoveUp, [this](TCommandAction &A) { ActionMoveUpUpdate(A); },
      [this](TCommandAction &A) { ActionMoveUpExecute(A); });
  C.RegisterCommand(
      cmdMoveDown, [this](TCommandAction &A) { ActionMoveDownUpdate(A); },
      [this](TCommandAction &A) { ActionMoveDownExecute(A); });
  for (int32_t ID : {cmdExpandAll, cmdCollapseAll, cmdAlwaysExpand})
    C.RegisterCommand(ID, nullptr, nullptr);
  C.RegisterCommand(
      cmdFooter,
      [this](TCommandAction &A) {
        A.Enabled = GridView() || TreeList();
        A.Checked =
            GridView() ? GridView()->FooterVisible() : TreeList() && TreeList()->FooterVisible();
      },
      [this](TCommandAction &) {
        if (GridView())
          GridView()->SetFooterVisible(!GridView()->FooterVisible());
        if (TreeList())
          TreeList()->SetFooterVisible(!TreeList()->FooterVisible());
      });
  C.RegisterCommand(
      cmdGroupFooters,
      [this](TCommandAction &A) {
        A.Enabled = GridView() != nullptr;
        A.Checked = GridView() && GridView()->Controller()->GroupFooters() != widgets::gfInvisible;
      },
      [this](TCommandAction &) {
        if (!GridView())
          return;
        widgets::TGridDataController &G = *GridView()->Controller();
        G.SetGroupFooters(G.GroupFooters() == widgets::gfInvisible ? widgets::gfVisibleWhenExpanded
                                                                   : widgets::gfInvisible);
      });
  C.RegisterCommand(
      cmdBestFit, [this](TCommandAction &A) { A.Enabled = GridView() || TreeList(); },
      [this](TCommandAction &) {
        if (GridView())
          GridView()->BestFitAll();
        if (TreeList()) {
          TreeList()->BeginUpdate();
          TreeList()->BestFitAll();
          TreeList()->EndUpdate();
        }
      });
  C.RegisterCommand(
      cmdCopyToClipboard,
      [this](TCommandAction &A) {
        A.Enabled = MemData() && MemData()->Active() && !MemData()->IsEmpty();
      },
      [this](TCommandAction &) {
        if (TreeList())
          TreeList()->CopySelection();
        else if (GridView())
          GridView()->CopyAllToClipboard();
      });
}

void TOVBaseTGViewCtrl::Unbind() {
  for (const auto &C : FViewConnections)
    QObject::disconnect(C);
  FViewConnections.clear();
  if (FKeyWatched) {
    FKeyWatched->removeEventFilter(this);
    FKeyWatched = nullptr;
  }
}

void TOVBaseTGViewCtrl::SetScheduler(widgets::TScheduler *Scheduler) {
  Unbind();
  FGrid.SetView(nullptr);
  FTree.SetView(nullptr);
  FCalendar.SetView(Scheduler);
  if (!Scheduler)
    return;
  FViewConnections.push_back(QObject::connect(Scheduler, &widgets::TScheduler::SelectionChanged,
                                              this, [this] { FocusChanged(); }));
  FViewConnections.push_back(QObject::connect(
      Scheduler, &widgets::TScheduler::DoubleClicked, this,
      [this](const widgets::TSchedulerHitInfo &) { RunGuarded([this] { ViewDblClick(); }); }));
  FViewConnections.push_back(
      QObject::connect(Scheduler, &widgets::TScheduler::KeyDown, this,
                       [this](int Key, Qt::KeyboardModifiers M, bool *Handled) {
                         RunGuarded([&] { ViewKeyDown(Key, M, *Handled); });
                       }));
  FViewConnections.push_back(
      QObject::connect(Scheduler, &widgets::TScheduler::Dropped, this,
                       [this](const widgets::TSchedulerHitInfo &, const QMimeData *Data) {
                         RunGuarded([&] { ViewDragDrop(Data); });
                       }));
  ViewAttached();
}

protocol::TFieldValue TOVBaseTGViewCtrl::GetFocusedValue(const std::string &FieldName) {
  if (widgets::TScheduler *S = Scheduler()) {
    const std::vector<widgets::TSchedulerEvent> Selected = S->SelectedEvents();
    if (Selected.empty())
      return {};
    const auto It = Selected.front().Custom.find(FieldName);
    if (It != Selected.front().Custom.end())
      return It->second;
  }
  return TOVBaseViewCtrl::GetFocusedValue(FieldName);
}

void TOVBaseTGViewCtrl::SetGridView(widgets::TGridView *View) {
  Unbind();
  FTree.SetView(nullptr);
  FCalendar.SetView(nullptr);
  FGrid.SetView(View);
  if (!View)
    return;
  View->Model()->SetKeyFieldName(QString::fromStdString(GetKeyFieldName()));
  FViewConnections.push_back(QObject::connect(View->Controller(),
                                              &widgets::TGridDataController::FocusChanged, this,
                                              [this] { FocusChanged(); }));
  FViewConnections.push_back(
      QObject::connect(View, &widgets::TGridView::KeyDown, this,
                       [this](int Key, Qt::KeyboardModifiers M, bool *Handled) {
                         RunGuarded([&] { ViewKeyDown(Key, M, *Handled); });
                       }));
  FViewConnections.push_back(QObject::connect(
      View, &widgets::TGridView::DoubleClicked, this,
      [this](const widgets::TGridHitInfo &) { RunGuarded([this] { ViewDblClick(); }); }));
  FViewConnections.push_back(QObject::connect(
      View, &widgets::TGridView::HyperlinkClicked, this,
      [this](int, int Column, const QString &Link) {
        const std::string Name = GridView()->Model()->Column(Column).FieldName.toStdString();
        if (!Link.isEmpty())
          RunGuarded([&] { HyperlinkClick(Name, Link.toStdString()); });
      }));
  FViewConnections.push_back(QObject::connect(View, &widgets::TGridView::ColumnsChanged, this,
                                              [this] { RestartLayoutTimer(); }));
  View->SetStartDragHook([this](const widgets::TGridHitInfo &) { return ViewStartDrag(); });
  View->SetDragOverHook(
      [this](const widgets::TGridHitInfo &, const QMimeData *Data) { return ViewDragOver(Data); });
  FViewConnections.push_back(
      QObject::connect(View, &widgets::TGridView::Dropped, this,
                       [this](const widgets::TGridHitInfo &, const QMimeData *Data) {
                         RunGuarded([&] { ViewDragDrop(Data); });
                       }));
  ViewAttached();
}

void TOVBaseTGViewCtrl::SetTreeList(widgets::TTreeList *Tree) {
  Unbind();
  FGrid.SetView(nullptr);
  FCalendar.SetView(nullptr);
  FTree.SetView(Tree);
  if (!Tree)
    return;
  FLastTreeKey = FTree.FocusedKey();
  FViewConnections.push_back(
      QObject::connect(Tree, &widgets::TTreeList::FocusedNodeChanged, this, [this](qint64 ID) {
        // Only a change of record counts; one that arrives while one is
        // handled is ignored.
        if (FInTreeFocus || ID == FLastTreeKey)
          return;
        FInTreeFocus = true;
        FLastTreeKey = ID;
        FocusChanged();
        FInTreeFocus = false;
      }));
  FViewConnections.push_back(QObject::connect(
      Tree, &widgets::TTreeList::HyperlinkClicked, this,
      [this](qint64, int Column, const QString &Value) {
        const std::string Name =
            TreeList()->TreeModel()->Columns().Column(Column).FieldName.toStdString();
        if (!Value.isEmpty())
          RunGuarded([&] { HyperlinkClick(Name, Value.toStdString()); });
      }));
  FViewConnections.push_back(QObject::connect(
      Tree, &widgets::TTreeList::CheckBoxClicked, this,
      [this](qint64, int Column, const QVariant &) {
        const std::string Name =
            TreeList()->TreeModel()->Columns().Column(Column).FieldName.toStdString();
        RunGuarded([&] { CheckColumnClick(Name); });
      }));
  FViewConnections.push_back(
      QObject::connect(Tree, &QAbstractItemView::doubleClicked, this,
                       [this](const QModelIndex &) { RunGuarded([this] { ViewDblClick(); }); }));
  Tree->SetStartDragHook([this](const std::vector<int64_t> &) { return ViewStartDrag(); });
  Tree->SetDragOverHook(
      [this](const widgets::TTreeHitInfo &, const QMimeData *Data) { return ViewDragOver(Data); });
  FViewConnections.push_back(
      QObject::connect(Tree, &widgets::TTreeList::NodeDropped, this,
                       [this](const widgets::TTreeHitInfo &, const QMimeData *Data,
                              Qt::KeyboardModifiers) { RunGuarded([&] { ViewDragDrop(Data); }); }));
  Tree->installEventFilter(this);
  FKeyWatched = Tree;
  ViewAttached();
}

bool TOVBaseTGViewCtrl::eventFilter(QObject *Watched, QEvent *Event) {
  if (Watched == FKeyWatched && Event->type() == QEvent::KeyPress) {
    auto *K = static_cast<QKeyEvent *>(Event);
    bool Handled = false;
    RunGuarded([&] { ViewKeyDown(K->key(), K->modifiers(), Handled); });
    if (Handled)
      return true;
  }
  return TOVBaseViewCtrl::eventFilter(Watched, Event);
}

void TOVBaseTGViewCtrl::SetAutoWidthAction(TCommandAction *Action) {
  if (GridView())
    SetActionByIndex(cmdGridAutoWidth, Action);
  else if (TreeList())
    SetActionByIndex(cmdTreeAutoWidth, Action);
}

int64_t TOVBaseTGViewCtrl::NodeID(const QModelIndex &Node) const {
  return TreeList() && Node.isValid() ? TreeList()->NodeID(Node) : -1;
}

QModelIndex TOVBaseTGViewCtrl::FindNode(int64_t ID) const {
  return TreeList() ? TreeList()->FindNode(ID) : QModelIndex();
}

int TOVBaseTGViewCtrl::FindTreeColumn(const std::string &FieldName) const {
  return TreeList()
             ? TreeList()->TreeModel()->Columns().FindColumn(QString::fromStdString(FieldName))
             : -1;
}

protocol::TFieldValue TOVBaseTGViewCtrl::GetNodeValue(const QModelIndex &Node,
                                                      const std::string &FieldName) const {
  const int Column = FindTreeColumn(FieldName);
  if (!Node.isValid() || Column < 0)
    return {};
  const int Row = TreeList()->TreeModel()->RowOf(Node);
  return Row < 0 ? protocol::TFieldValue() : TreeList()->TreeModel()->Columns().Value(Row, Column);
}

TBaseViewCtrlHelper *TOVBaseTGViewCtrl::ActiveHelper() {
  if (FCalendar.View())
    return &FCalendar;
  if (FTree.View())
    return &FTree;
  if (FGrid.View())
    return &FGrid;
  return nullptr;
}

uint8_t TOVBaseTGViewCtrl::LayoutKind() const { return FGrid.View() ? 1 : FTree.View() ? 2 : 0; }

TOVDataController *TOVBaseTGViewCtrl::GetDataController() {
  TBaseViewCtrlHelper *H = ActiveHelper();
  return H ? H->GetDataController() : nullptr;
}

void TOVBaseTGViewCtrl::BeginViewUpdate() {
  if (TBaseViewCtrlHelper *H = ActiveHelper())
    H->BeginUpdate();
}

void TOVBaseTGViewCtrl::EndViewUpdate() {
  if (TBaseViewCtrlHelper *H = ActiveHelper())
    H->EndUpdate();
}

// --- focus ---

void TOVBaseTGViewCtrl::FocusChanged() {
  if (!TrackFocus)
    return;
  FFocusTimer.stop();
  FFocusTimer.start();
}

bool TOVBaseTGViewCtrl::IsExchanging() const {
  return Module().dbc.IsPacketProcessing() || Executing();
}

void TOVBaseTGViewCtrl::FocusTimerTimer() {
  // Never inside an exchange: the timer stays on and tries again.
  if (IsExchanging())
    return;
  FFocusTimer.stop();
  if (!Commands().CanExecute())
    return;
  const bool Own = !InPacket();
  if (Own)
    BeginPacket();
  try {
    if (FocusEventKind != TBusEventKind{})
      PostInBracket({{FocusEventKind, static_cast<TBaseSimpleViewCtrl *>(this)}});
    FocusedRecordChanged();
    FocusKeeper().Clear(false);
    const int32_t ID = GetFocusedID();
    FocusKeeper().SetFocusedID(ID);
    FocusKeeper().AddSelectedID(ID);
    if (Own)
      ExecutePacket();
  } catch (...) {
    if (Own)
      EndPacket();
    throw;
  }
  if (Own)
    EndPacket();
}

// --- keys, mouse, drag ---

void TOVBaseTGViewCtrl::ViewKeyDown(int Key, Qt::KeyboardModifiers Modifiers, bool &Handled) {
  if (Modifiers != Qt::NoModifier && Modifiers != Qt::KeypadModifier)
    return;
  const auto Run = [&](int32_t ID) {
    if (TCommandAction *A = GetActionByIndex(ID)) {
      A->Execute();
      Handled = true;
    }
  };
  if (Key == Qt::Key_Return || Key == Qt::Key_Enter)
    Run(cmdEdit);
  else if (Key == Qt::Key_Delete)
    Run(cmdDelete);
  else if (TreeList() && (Key == Qt::Key_Left || Key == Qt::Key_Right)) {
    const QModelIndex I = TreeList()->currentIndex();
    if (I.isValid()) {
      TreeList()->setExpanded(I, Key == Qt::Key_Right);
      Handled = true;
    }
  }
}

void TOVBaseTGViewCtrl::ViewDblClick() {
  TBaseViewCtrlHelper *H = ActiveHelper();
  if (!H)
    return;
  if (TCommandAction *Edit = GetActionByIndex(cmdEdit); Edit && H->IsMouseOverRecord())
    Edit->Execute();
  else if (TCommandAction *New = GetActionByIndex(cmdNew); New && H->IsMouseOverEmptyArea())
    New->Execute();
}

QMimeData *TOVBaseTGViewCtrl::ViewStartDrag() {
  UpdateSelectedIDs(true);
  return new TOVBaseTGViewDragObject(SelectedIDs(), this);
}

// --- order ---

void TOVBaseTGViewCtrl::SwapFollow(int32_t ID1, int32_t ID2) {
  if (ID1 <= 0 && ID2 <= 0)
    return;
  const protocol::TFieldValue F1 = GetRecordValue("follow", ID1);
  const protocol::TFieldValue F2 = GetRecordValue("follow", ID2);
  TSQLQueryData &Q = SQLQueryData();
  if (!Q.FollowProcedureName().empty()) {
    protocol::TFBSQLQuery &S = CurrentCommand().AddSQL(
        "execute procedure " + Q.FollowProcedureName() + "(:id1, :id2, :id_user)");
    protocol::TFBParamList &L = S.AddParamList();
    L.ParamByName("id_user").SetAsInteger(CurrentUserID());
    L.ParamByName("id1").SetAsInteger(ID1);
    L.ParamByName("id2").SetAsInteger(ID2);
  } else {
    // Without both orders there is nothing to swap: a null would be
    // written as a number.
    const auto *A = std::get_if<int64_t>(&F1);
    const auto *B = std::get_if<int64_t>(&F2);
    if (!A || !B)
      return;
    char Buf[256];
    std::snprintf(Buf, sizeof Buf, "update %s set follow=%lld where id=%d", Q.Table.c_str(),
                  static_cast<long long>(*B), ID1);
    CurrentCommand().AddSQL(Buf);
    std::snprintf(Buf, sizeof Buf, "update %s set follow=%lld where id=%d", Q.Table.c_str(),
                  static_cast<long long>(*A), ID2);
    CurrentCommand().AddSQL(Buf);
  }
  if (FollowEventKind != TBusEventKind{})
    PostInBracket({{FollowEventKind, ID1}, {FollowEventKind, ID2}});
  FocusKeeper().ClearSelected();
  FocusKeeper().AddSelectedID(ID1);
  FocusKeeper().SetFocusedID(ID1);
}

bool TOVBaseTGViewCtrl::CanMove(int Direction) {
  TOVDataController *DC = GetDataController();
  if (!MemData() || !DC || !GridView())
    return false;
  const int Row = DC->FocusedRow();
  if (Row < 0)
    return false;
  return Direction < 0 ? Row > 0 : Row < DC->RowCount() - 1;
}

void TOVBaseTGViewCtrl::Move(int Direction) {
  if (!CanMove(Direction))
    return;
  TOVDataController *DC = GetDataController();
  const int32_t Focused = GetFocusedID();
  const int64_t Other = DC->RowKey(DC->FocusedRow() + Direction);
  if (Focused <= 0 || Other <= 0)
    return;
  InBatch([&] { SwapFollow(Focused, static_cast<int32_t>(Other)); });
}

// --- export ---

void TOVBaseTGViewCtrl::ActionExportUpdate(TCommandAction &A) {
  A.Enabled = ActiveHelper() && MemData() && MemData()->Active() && !MemData()->IsEmpty();
}

void TOVBaseTGViewCtrl::Export(bool Excel) {
  TBaseViewCtrlHelper *H = ActiveHelper();
  if (!H)
    return;
  // The spreadsheet is written as .xlsx, so the filter names that.
  const std::string Filter = Excel ? Tr("Excel Files") + "|*.xlsx" : Tr("HTML Files") + "|*.html";
  const std::string Ext = Excel ? "*.xlsx" : "*.html";
  std::string Path;
  if (!UI().AskSaveFileName(Tr("Select export file name"), ExportFileName, Ext, Filter, Path))
    return;
  QString Error;
  const QString File = QString::fromStdString(Path);
  const bool OK = Excel ? H->ExportToExcel(File, Error) : H->ExportToHTML(File, Error);
  if (!OK) {
    UI().ShowError(Error.toStdString());
    return;
  }
  if (UI().Confirm(Tr("Do you want to open result file?")))
    UI().ShellOpen(
        QUrl::fromLocalFile(QFileInfo(File).absoluteFilePath()).toString().toStdString());
}

// --- settings and layouts ---

void TOVBaseTGViewCtrl::SaveSettings(const std::string &FileName) {
  if (!FLayoutManager) {
    if (!StoreSettings)
      return;
    if (GridView())
      SaveGridViewSettings(*GridView(), Name(), FileName);
    else if (TreeList())
      SaveTreeListSettings(*TreeList(), Name(), FileName);
    return;
  }
  if (LayoutKind() == 0)
    return;
  StoreCurrentLayout();
  FLayoutManager->SetCurrentModified(LayoutKind(), true);
  FLayoutManager->SaveCurrent(LayoutKind());
}

void TOVBaseTGViewCtrl::LoadSettings(const std::string &FileName) {
  if (FLayoutManager || !StoreSettings)
    return;
  if (GridView())
    LoadGridViewSettings(*GridView(), Name(), FileName);
  else if (TreeList())
    LoadTreeListSettings(*TreeList(), Name(), FileName);
}

TOVLayoutControlHelper &TOVBaseTGViewCtrl::LayoutControlHelper() {
  if (!FLayoutHelper) {
    FLayoutHelper = std::make_unique<TOVLayoutControlHelper>(UI(), CurrentUserID());
    FLayoutHelper->SetKind(GridView() ? 1 : 2);
    TOVLayoutControlHelper *H = FLayoutHelper.get();
    Commands().RegisterCommand(
        cmdLayoutSelect, [H](TCommandAction &A) { H->ActionSelectUpdate(A); }, nullptr);
    Commands().RegisterCommand(
        cmdLayoutSaveAs, [H](TCommandAction &A) { H->ActionSaveAsUpdate(A); }, nullptr);
    Commands().RegisterCommand(
        cmdLayoutRemove, [H](TCommandAction &A) { H->ActionRemoveUpdate(A); }, nullptr);
    if (FLayoutManager)
      H->SetLayoutManager(FLayoutManager);
    H->OnStoreLayout = [this] { LayoutTimerTimer(); };
  }
  return *FLayoutHelper;
}

void TOVBaseTGViewCtrl::SetLayoutManager(TOVLayoutManager *Manager) {
  FLayoutManager = Manager;
  LayoutControlHelper().SetLayoutManager(Manager);
}

void TOVBaseTGViewCtrl::ApplyCurrentLayout() {
  if (!FLayoutManager || LayoutKind() == 0)
    return;
  TOVLayout &L = FLayoutManager->Current(LayoutKind());
  if (!L.IsEmpty())
    ApplyLayout(LayoutControlHelper(), L);
}

void TOVBaseTGViewCtrl::RestartLayoutTimer() {
  FLayoutTimer.stop();
  FLayoutTimer.start();
}

void TOVBaseTGViewCtrl::LayoutTimerTimer() {
  FLayoutTimer.stop();
  StoreCurrentLayout();
}

void TOVBaseTGViewCtrl::StoreCurrentLayout() {
  if (!FLayoutManager || LayoutKind() == 0)
    return;
  TOVLayout &Current = FLayoutManager->Current(LayoutKind());
  TOVLayout Scratch;
  Scratch.Assign(Current);
  Scratch.SetKind(Current.Kind());
  StoreLayout(Scratch);
  // Positions run 0, 1, 2 ... in position order.
  const TOVColumnArray ByPos = Scratch.GetColumnsByPosition();
  for (size_t I = 0; I < ByPos.size(); ++I)
    ByPos[I]->SetPosition(static_cast<int32_t>(I));
  if (!Scratch.IsEqual(Current)) {
    Current.Assign(Scratch);
    FLayoutManager->SetCurrentModified(LayoutKind(), true);
  }
}

void TOVBaseTGViewCtrl::PageChanging(int32_t OldPage, int32_t NewPage) {
  TOVBaseViewCtrl::PageChanging(OldPage, NewPage);
  if (OldPage == NewPage || LayoutKind() == 0 || !FLayoutManager || ActivePageIndex() < 0)
    return;
  if (OldPage == ActivePageIndex()) {
    StoreCurrentLayout();
    FLayoutManager->SaveCurrent(LayoutKind());
  } else if (NewPage == ActivePageIndex()) {
    LayoutControlHelper().SetRebuildNeeded();
  }
}

void TOVBaseTGViewCtrl::UserChanged(TBusEventKind Kind, const TOVEventData &Data,
                                    const std::string &Text) {
  TOVBaseViewCtrl::UserChanged(Kind, Data, Text);
  if (FLayoutManager) {
    LayoutControlHelper().SetCurrentUserID(CurrentUserID());
    LayoutControlHelper().SetRebuildNeeded();
  }
}

} // namespace zel::client
