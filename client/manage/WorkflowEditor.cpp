#include "client/manage/WorkflowEditor.h"

#include "client/core/Settings.h"
#include "client/core/StatusManager.h"
#include "client/manage/EditStatus.h"
#include "client/manage/EditStatusGroup.h"
#include "client/manage/Workflow.h"
#include "client/views/RecordEditor.h"
#include "protocol/Packet.h"
#include "widgets/DataSetTableModel.h"
#include "widgets/GridDataController.h"
#include "widgets/GridView.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QPainter>
#include <QPalette>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <optional>

namespace zel::client {

namespace {

constexpr const char *PlacementSection = "default";
constexpr const char *GroupsWidthKey = "pGroups.Width";
constexpr int DefaultGroupsWidth = 130;
const int32_t ListCommands[] = {cmdNew, cmdEdit, cmdDelete, cmdMoveUp, cmdMoveDown};

// The follow value of a row, -1 when it has none.
int64_t FollowOf(const TOVBaseViewCtrl &Ctrl, int32_t ID) {
  const protocol::TFieldValue V = Ctrl.GetRecordValue("follow", ID);
  const auto *N = std::get_if<int64_t>(&V);
  return N ? *N : -1;
}

void Swap(TOVBaseTGViewCtrl &Ctrl, const std::string &Table, int32_t ID1, int32_t ID2) {
  const int64_t F1 = FollowOf(Ctrl, ID1), F2 = FollowOf(Ctrl, ID2);
  // Without both orders there is nothing to swap.
  if (F1 < 0 || F2 < 0)
    return;
  AddFollowSwap(Ctrl.CurrentCommand(), Table, ID1, F1, ID2, F2);
}

// The stored colour of a status row; none for a null value.
std::optional<TOVColor> ColorOf(const widgets::TDataSetTableModel &Model, int Row) {
  const protocol::TFieldValue V = Model.Value(Row, Model.FindColumn("COLOR"));
  const auto *N = std::get_if<int64_t>(&V);
  if (!N)
    return std::nullopt;
  return static_cast<TOVColor>(*N);
}

QString StatusColorName(TOVColor Color) {
  for (const TStatusColorEntry &E : StatusColorTable())
    if (E.Color == Color)
      return TFrmEditStatus::tr(E.Name);
  const QColor C = StatusColorToQColor(Color);
  return C.isValid() ? C.name() : QString();
}

template <class TForm> std::unique_ptr<TOVRecordEditor> EditorOf() {
  return std::make_unique<TFrmBaseEditRecordEditor>(std::make_unique<TForm>());
}

} // namespace

// --- workflows ---

TOVStatusGroupsCtrl::TOVStatusGroupsCtrl(Tdm_bridge_client &Module,
                                         TBaseSimpleViewCtrlManager &Manager, TConnectionUI &UI,
                                         QObject *Owner)
    : TOVBaseTGViewCtrl(Module, Manager, UI, Owner) {
  SetName("qStatusGroups");
  TrackFocus = true;
  FocusEventKind = ekStatusGroupFocusChanged;
  FollowEventKind = ekStatusGroupEdited;
  StoreSettings = false;
  SetMemData(&Module.DataSets.qStatusGroups.Data());
  TSQLQueryData &Q = SQLQueryData();
  Q.Table = "STATUS_GROUPS";
  Q.View = "MV_STATUS_GROUPS";
  Q.SetDeleteProcedureName("SP_STATUS_GROUP_DELETE");
  for (TBusEventKind Kind : {ekStatusGroupInserted, ekStatusGroupEdited, ekStatusGroupDeleted})
    RegisterEventHandler(
        Kind, [this](TBusEventKind, const TOVEventData &, const std::string &) { QueueRefresh(); });
}

std::unique_ptr<TOVRecordEditor> TOVStatusGroupsCtrl::CreateEditForm() {
  return EditorOf<TFrmEditStatusGroup>();
}

void TOVStatusGroupsCtrl::SwapFollow(int32_t ID1, int32_t ID2) {
  Swap(*this, SQLQueryData().Table, ID1, ID2);
}

void TOVStatusGroupsCtrl::SetViewForm(TFrmEditWorkflow *Form) {
  if (FForm == Form)
    return;
  if (FForm) {
    FForm->BindActions(5, nullptr);
    SetGridView(nullptr);
  }
  FForm = Form;
  if (!Form)
    return;
  Form->GroupsModel->SetDataSet(MemData());
  Form->BindActions(5, this);
  SetGridView(Form->gridWorkflowListTableView);
  // Inactive workflows are drawn grey.
  Form->gridWorkflowListTableView->SetDrawCellHook(
      [this](QPainter &, widgets::TGridDrawCell &Cell, bool &) {
        if (Cell.Preview || Cell.Selected || !MemData() || Cell.Record < 0)
          return;
        const protocol::TField *F = MemData()->FindField("IS_ACTIVE");
        if (!F || Cell.Record >= MemData()->RecordCount())
          return;
        const protocol::TFieldValue V = F->ValueAt(Cell.Record);
        const auto *N = std::get_if<int64_t>(&V);
        if (!N || *N != 1)
          Cell.TextColor = QApplication::palette().color(QPalette::Disabled, QPalette::Text);
      });
}

// --- statuses ---

TOVWorkFlowCtrl::TOVWorkFlowCtrl(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Manager,
                                 TConnectionUI &UI, QObject *Owner)
    : TOVBaseTGViewCtrl(Module, Manager, UI, Owner), FViews(Manager) {
  SetName("qWorkflow");
  FollowEventKind = ekStatusEdited;
  StoreSettings = false;
  SetMemData(&Module.DataSets.qWorkflow.Data());
  TSQLQueryData &Q = SQLQueryData();
  Q.Table = "STATUSES";
  Q.View = "MV_STATUSES";
  Q.SetDeleteProcedureName("SP_STATUS_DELETE");
  SetMasterEventKind(ekStatusGroupFocusChanged);
  for (TBusEventKind Kind : {ekStatusInserted, ekStatusEdited, ekStatusDeleted})
    RegisterEventHandler(
        Kind, [this](TBusEventKind, const TOVEventData &, const std::string &) { QueueRefresh(); });
  FForm = std::make_unique<TFrmEditWorkflow>();
  FForm->StatusModel->SetDataSet(MemData());
  FForm->BindActions(0, this);
  SetGridView(FForm->gridWorkflowTableView);
}

TOVWorkFlowCtrl::~TOVWorkFlowCtrl() {
  if (FGroups)
    FGroups->SetViewForm(nullptr);
  // The window's command actions die with it: none may stay bound.
  FForm->BindActions(0, nullptr);
  SetGridView(nullptr);
}

void TOVWorkFlowCtrl::SetGroupsCtrl(TOVStatusGroupsCtrl *Ctrl) {
  FGroups = Ctrl;
  SetMasterViewCtrl(Ctrl);
}

std::unique_ptr<TOVRecordEditor> TOVWorkFlowCtrl::CreateEditForm() {
  return EditorOf<TFrmEditStatus>();
}

void TOVWorkFlowCtrl::PrepareEditForm(TOVRecordEditor &Editor) {
  TOVBaseTGViewCtrl::PrepareEditForm(Editor);
  if (auto *E = dynamic_cast<TFrmBaseEditRecordEditor *>(&Editor))
    if (auto *S = dynamic_cast<TFrmEditStatus *>(&E->Form()))
      S->WorkflowID = MasterID();
}

void TOVWorkFlowCtrl::PrepareQuery() {
  SQLQueryData().HardWhereItems.SetValue("id_status_group",
                                         "id_status_group = " + std::to_string(MasterID()));
  TOVBaseTGViewCtrl::PrepareQuery();
}

void TOVWorkFlowCtrl::SwapFollow(int32_t ID1, int32_t ID2) {
  Swap(*this, SQLQueryData().Table, ID1, ID2);
}

void TOVWorkFlowCtrl::ExecForm() { FForm->exec(); }

void TOVWorkFlowCtrl::ShowWorkflowEditor() {
  if (!FForm)
    return;
  const auto Own = [this](TBaseSimpleViewCtrl *C) { return C == this || C == FGroups.data(); };
  std::vector<QPointer<TOVBaseViewCtrl>> Others;
  for (TBaseSimpleViewCtrl *C : FViews.Snapshot())
    if (auto *V = dynamic_cast<TOVBaseViewCtrl *>(C); V && !Own(C)) {
      V->SetRefreshLocked(true);
      Others.emplace_back(V);
    }
  const auto LockOwn = [this](bool On) {
    SetRefreshLocked(On);
    if (FGroups)
      FGroups->SetRefreshLocked(On);
  };
  // The other views are let go however the window or a batch ends; a
  // view left locked would never refresh again this session.
  const auto Finish = [&] {
    for (const QPointer<TOVBaseViewCtrl> &V : Others)
      if (V)
        V->SetRefreshLocked(false);
    LockOwn(true);
  };
  try {
    InBatch([&] {
      LockOwn(false);
      QueueRefresh();
      if (FGroups)
        FGroups->QueueRefresh();
    });
  } catch (...) {
    Finish();
    throw;
  }
  if (FForm->GroupsGrid && FForm->GroupsGrid->rowCount() > 0)
    FForm->GroupsGrid->SetFocusedRecord(0);
  ExecForm();
  try {
    InBatch([&] {
      for (const QPointer<TOVBaseViewCtrl> &V : Others)
        if (V) {
          V->SetRefreshLocked(false);
          V->QueueRefresh();
        }
      // While the window was open the dataset held one workflow's
      // statuses; the rest of the client needs them all.
      CurrentCommand().AddSQL("select * from mv_statuses order by follow", MemData(), "statuses");
    });
  } catch (...) {
    Finish();
    throw;
  }
  Finish();
  if (FStatusManager) {
    BeginViewUpdate();
    try {
      FStatusManager->Reload(Module().DataSets.qStatusGroups.Data(),
                             Module().DataSets.qWorkflow.Data());
    } catch (...) {
      EndViewUpdate();
      throw;
    }
    EndViewUpdate();
  }
}

// --- the window ---

TFrmEditWorkflow::TFrmEditWorkflow(QWidget *Parent) : TFrmBase(Parent) {
  setObjectName(QStringLiteral("FrmEditWorkflow"));
  setWindowTitle(tr("Edit Workflow"));
  auto *Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  ToolBar = new QToolBar(tr("Main"), this);
  ToolBar->setAccessibleName(tr("Main"));
  Layout->addWidget(ToolBar);
  const char *Names[] = {QT_TR_NOOP("New Status"),       QT_TR_NOOP("Edit Status"),
                         QT_TR_NOOP("Delete Status"),    QT_TR_NOOP("Status Move Up"),
                         QT_TR_NOOP("Status Move Down"), QT_TR_NOOP("New workflow"),
                         QT_TR_NOOP("Edit workflow"),    QT_TR_NOOP("Delete workflow"),
                         QT_TR_NOOP("Workflow move up"), QT_TR_NOOP("Workflow move down")};
  for (const char *Name : Names) {
    auto *A = new QAction(tr(Name), this);
    A->setObjectName(QString::fromLatin1(Name));
    const size_t Index = FActions.size();
    FActions.push_back(A);
    FCommands.push_back(std::make_unique<TCommandAction>(Name));
    FBound.emplace_back();
    connect(A, &QAction::triggered, this, [this, Index] {
      TCommandAction &C = *FCommands[Index];
      C.Update();
      if (C.Enabled)
        C.Execute();
      UpdateActions();
    });
    ToolBar->addAction(A);
    if (Index == 4)
      ToolBar->addSeparator();
  }

  GroupsModel = std::make_unique<widgets::TDataSetTableModel>();
  GroupsModel->SetKeyFieldName(QStringLiteral("ID"));
  widgets::TDataColumn &GroupName = GroupsModel->AddColumn(QStringLiteral("NAME"), tr("Name"));
  GroupName.EditorKind = widgets::TEditorKind::ekReadOnly;
  GroupName.Width = 126;
  GroupsModel->AddColumn(QStringLiteral("FOLLOW"), tr("Order")).Visible = false;
  GroupsGrid = std::make_unique<widgets::TGridDataController>(GroupsModel.get());
  GroupsGrid->SetSortOrder(1, widgets::soAscending);
  StatusModel = std::make_unique<widgets::TDataSetTableModel>();
  StatusModel->SetKeyFieldName(QStringLiteral("ID"));
  const auto Add = [this](const char *Field, const QString &Caption, widgets::TEditorKind Kind,
                          int Width) -> widgets::TDataColumn & {
    widgets::TDataColumn &C = StatusModel->AddColumn(QString::fromLatin1(Field), Caption);
    C.EditorKind = Kind;
    C.Width = Width;
    return C;
  };
  using widgets::TEditorKind;
  Add("IS_ACTIVE", tr("Active"), TEditorKind::ekCheck, 50);
  Add("NAME", tr("Name"), TEditorKind::ekReadOnly, 140);
  Add("IS_COMPLETE_RELATED", tr("Complete related"), TEditorKind::ekCheck, 110);
  Add("DISP_COMPLETE", tr("Complete"), TEditorKind::ekReadOnly, 80);
  Add("IS_DRAFT_MODE", tr("Notification"), TEditorKind::ekReadOnly, 80).OnGetDisplayText =
      [this](int Row, bool, QString &Text) {
        const protocol::TFieldValue V =
            StatusModel->Value(Row, StatusModel->FindColumn("IS_DRAFT_MODE"));
        const auto *N = std::get_if<int64_t>(&V);
        Text = N && *N == 1 ? tr("Off") : tr("On");
      };
  Add("TLXML_STATUS", tr("TLXML Status"), TEditorKind::ekReadOnly, 90).OnGetDisplayText =
      [this](int Row, bool, QString &Text) {
        static const char *Codes[] = {QT_TR_NOOP("None"),        QT_TR_NOOP("Created"),
                                      QT_TR_NOOP("Open"),        QT_TR_NOOP("Waiting"),
                                      QT_TR_NOOP("Put On Hold"), QT_TR_NOOP("Cancelled"),
                                      QT_TR_NOOP("Ok")};
        const protocol::TFieldValue V =
            StatusModel->Value(Row, StatusModel->FindColumn("TLXML_STATUS"));
        const auto *N = std::get_if<int64_t>(&V);
        if (N && *N >= -1 && *N <= 5)
          Text = tr(Codes[*N + 1]);
      };
  // The colour by its name in the dialog's table; the swatch is drawn by
  // the grid's cell hook below (the system text colour is no RGB value).
  Add("COLOR", tr("Color"), TEditorKind::ekReadOnly, 130).OnGetDisplayText = [this](int Row, bool,
                                                                                    QString &Text) {
    const std::optional<TOVColor> C = ColorOf(*StatusModel, Row);
    Text = C ? StatusColorName(*C) : QString();
  };
  Add("BITMAP", tr("Image"), TEditorKind::ekPicture, 50);
  Add("VAL", tr("Value"), TEditorKind::ekReadOnly, 60).Alignment =
      Qt::AlignRight | Qt::AlignVCenter;
  Add("FOLLOW", tr("Order"), TEditorKind::ekReadOnly, 40).Visible = false;
  StatusGrid = std::make_unique<widgets::TGridDataController>(StatusModel.get());
  StatusGrid->SetSortOrder(StatusModel->ColumnCount() - 1, widgets::soAscending);

  Splitter = new QSplitter(Qt::Horizontal, this);
  Splitter->setChildrenCollapsible(false);
  pGroups = new QWidget(Splitter);
  pGroups->setObjectName(QStringLiteral("pGroups"));
  auto *GroupsLayout = new QVBoxLayout(pGroups);
  GroupsLayout->setContentsMargins(0, 0, 0, 0);
  gridWorkflowListTableView = new widgets::TGridView(GroupsGrid.get(), pGroups);
  gridWorkflowListTableView->setAccessibleName(tr("Workflows"));
  GroupsLayout->addWidget(gridWorkflowListTableView);
  gridWorkflowTableView = new widgets::TGridView(StatusGrid.get(), Splitter);
  gridWorkflowTableView->setAccessibleName(tr("Statuses"));
  gridWorkflowTableView->SetDrawCellHook(
      [this](QPainter &P, widgets::TGridDrawCell &Cell, bool &Done) {
        if (Cell.Preview || Cell.Record < 0 || Cell.Column != StatusModel->FindColumn("COLOR"))
          return;
        const std::optional<TOVColor> C = ColorOf(*StatusModel, Cell.Record);
        const QColor Swatch = C ? StatusColorToQColor(*C) : QColor();
        P.save();
        P.fillRect(Cell.Rect, Cell.Background);
        QRect Text = Cell.Rect.adjusted(3, 0, -3, 0);
        if (Swatch.isValid()) {
          const int H = Cell.Rect.height() - 6;
          const QRect S(Text.left(), Cell.Rect.top() + 3, H * 2, H);
          P.fillRect(S, Swatch);
          P.setPen(Cell.TextColor);
          P.drawRect(S.adjusted(0, 0, -1, -1));
          Text.setLeft(S.right() + 4);
        }
        P.setPen(Cell.TextColor);
        P.drawText(Text, Qt::AlignLeft | Qt::AlignVCenter,
                   P.fontMetrics().elidedText(Cell.Text, Qt::ElideRight, Text.width()));
        P.setPen(gridWorkflowTableView->palette().color(QPalette::Midlight));
        P.drawLine(Cell.Rect.topRight(), Cell.Rect.bottomRight());
        P.restore();
        Done = true;
      });
  Splitter->addWidget(pGroups);
  Splitter->addWidget(gridWorkflowTableView);
  // The workflow panel keeps its width when the window is resized.
  Splitter->setStretchFactor(0, 0);
  Splitter->setStretchFactor(1, 1);
  Layout->addWidget(Splitter, 1);
  for (int I = 0; I < 2; ++I) {
    widgets::TGridView *G = I == 0 ? gridWorkflowTableView : gridWorkflowListTableView;
    // Two short lists: grouping would only crowd them.
    G->SetGroupByBoxVisible(false);
    G->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (int J = 0; J < 5; ++J)
      G->addAction(FActions[size_t(I * 5 + J)]);
  }
  pGroups->resize(DefaultGroupsWidth, pGroups->height());
  Splitter->setSizes({DefaultGroupsWidth, 560});
  // Wide enough for the whole tool bar.
  resize(1160, 420);

  OnRestorePlacement = [this](TFrmBase &) { FormStorageRestorePlacement(); };
  OnSavePlacement = [this](TFrmBase &) { FormStorageSavePlacement(); };
  // Enabled states follow the focus at once, and the rest (batches,
  // reloads) on the timer.
  for (widgets::TGridDataController *G : {GroupsGrid.get(), StatusGrid.get()})
    connect(G, &widgets::TGridDataController::FocusChanged, this, [this] { UpdateActions(); });
  FUpdateTimer = new QTimer(this);
  FUpdateTimer->setInterval(250);
  connect(FUpdateTimer, &QTimer::timeout, this, [this] { UpdateActions(); });
  FUpdateTimer->start();
}

TFrmEditWorkflow::~TFrmEditWorkflow() {
  // The grids go before the models they show.
  delete Splitter;
  Splitter = nullptr;
}

QAction *TFrmEditWorkflow::Action(const QString &Name) const {
  for (QAction *A : FActions)
    if (A->objectName() == Name)
      return A;
  return nullptr;
}

void TFrmEditWorkflow::BindActions(int First, TOVBaseViewCtrl *Ctrl) {
  for (int I = 0; I < 5; ++I) {
    const size_t Index = size_t(First + I);
    if (TOVBaseViewCtrl *Old = FBound[Index])
      Old->SetActionByIndex(ListCommands[I], nullptr);
    FBound[Index] = Ctrl;
    if (Ctrl)
      Ctrl->SetActionByIndex(ListCommands[I], FCommands[Index].get());
  }
  UpdateActions();
}

void TFrmEditWorkflow::UpdateActions() {
  for (size_t I = 0; I < FActions.size(); ++I) {
    TCommandAction &C = *FCommands[I];
    if (FBound[I])
      C.Update();
    FActions[I]->setEnabled(FBound[I] && C.Enabled);
  }
}

void TFrmEditWorkflow::FormStorageRestorePlacement() {
  int Width = DefaultGroupsWidth;
  if (const std::string File = PlacementFile(); !File.empty()) {
    try {
      TSettings S(File);
      Width = int(S.ReadInteger(PlacementSection, GroupsWidthKey, DefaultGroupsWidth));
    } catch (const std::exception &) {
      // An unreadable file leaves the designed width.
    }
  }
  const QList<int> Sizes = Splitter->sizes();
  const int Total = Sizes.size() == 2 ? Sizes[0] + Sizes[1] : 0;
  Splitter->setSizes({Width, std::max(Total - Width, 100)});
}

void TFrmEditWorkflow::FormStorageSavePlacement() {
  const std::string File = PlacementFile();
  if (File.empty())
    return;
  try {
    TSettings S(File);
    S.Write(PlacementSection, GroupsWidthKey, TVariant(pGroups->width()));
    S.UpdateFile();
  } catch (const std::exception &) {
    // The next run starts with the designed width.
  }
}

} // namespace zel::client
