#include "client/views/ViewCtrlHelpers.h"

#include "client/core/Convert.h"
#include "widgets/GridView.h"
#include "widgets/Scheduler.h"
#include "widgets/TreeList.h"
#include "widgets/ViewExporter.h"

#include <QCoreApplication>
#include <QCursor>
#include <QHeaderView>
#include <QItemSelectionModel>

namespace zel::client {

using widgets::TGridRowKind;

// --- grid ---

TGridViewCtrlHelper::~TGridViewCtrlHelper() { ReleaseHook(); }

void TGridViewCtrlHelper::ReleaseHook() {
  if (FHooked)
    FHooked->SetAfterSummaryHook(nullptr);
  FHooked = nullptr;
}

void TGridViewCtrlHelper::SetView(widgets::TGridView *View) {
  ReleaseHook();
  FView = View;
  if (View && View->Controller()) {
    FHooked = View->Controller();
    FHooked->SetAfterSummaryHook([this](widgets::TGridDataController &C) {
      if (OnAfterSummary)
        OnAfterSummary(C);
    });
  }
}

void TGridViewCtrlHelper::BeginUpdate() {
  if (FView) {
    FView->BeginUpdate();
    FView->Controller()->BeginUpdate();
  }
}

void TGridViewCtrlHelper::EndUpdate() {
  if (FView) {
    FView->Controller()->EndUpdate();
    FView->EndUpdate();
  }
}

void TGridViewCtrlHelper::ToggleAutoWidth() {
  if (FView)
    FView->SetColumnAutoWidth(!FView->ColumnAutoWidth());
}

void TGridViewCtrlHelper::AutoWidthUpdate(TCommandAction &A) {
  A.Enabled = FView != nullptr;
  A.Checked = FView && FView->ColumnAutoWidth();
}

void TGridViewCtrlHelper::TogglePreview() {
  if (FView)
    FView->SetPreviewVisible(!FView->PreviewVisible());
}

void TGridViewCtrlHelper::PreviewUpdate(TCommandAction &A) {
  const bool Has = FView && FView->PreviewColumn() >= 0;
  A.Enabled = A.Visible = Has;
  A.Checked = Has && FView->PreviewVisible();
}

bool TGridViewCtrlHelper::ExportToExcel(const QString &FileName, QString &Error) {
  return FView && widgets::TViewExporter::SaveXlsx(widgets::TViewExporter::FromGrid(*FView),
                                                   FileName, &Error);
}

bool TGridViewCtrlHelper::ExportToHTML(const QString &FileName, QString &Error) {
  return FView && widgets::TViewExporter::SaveHtml(widgets::TViewExporter::FromGrid(*FView),
                                                   FileName, &Error);
}

bool TGridViewCtrlHelper::IsMouseOverRecord() const {
  return FView && FView->HitTest(FView->viewport()->mapFromGlobal(QCursor::pos())).IsRecord();
}

bool TGridViewCtrlHelper::IsMouseOverEmptyArea() const {
  return FView && FView->HitTest(FView->viewport()->mapFromGlobal(QCursor::pos())).Kind ==
                      widgets::TGridHitKind::htNone;
}

int TGridViewCtrlHelper::RowCount() const {
  return FView ? static_cast<int>(FView->Controller()->Rows().size()) : 0;
}

bool TGridViewCtrlHelper::IsGroupRow(int Row) const {
  return !FView || Row < 0 || Row >= RowCount() ||
         FView->Controller()->Rows()[size_t(Row)].Kind != TGridRowKind::rkRecord;
}

int64_t TGridViewCtrlHelper::RowKey(int Row) const {
  if (IsGroupRow(Row))
    return -1;
  return FView->Model()->KeyOfRow(FView->Controller()->Rows()[size_t(Row)].Index);
}

int TGridViewCtrlHelper::FocusedRow() const {
  return FView ? FView->Controller()->FocusedRow() : -1;
}

int64_t TGridViewCtrlHelper::FocusedKey() const {
  if (!FView)
    return -1;
  const int Record = FView->Controller()->FocusedRecord();
  return Record < 0 ? -1 : FView->Model()->KeyOfRow(Record);
}

std::vector<int64_t> TGridViewCtrlHelper::SelectedKeys() const {
  std::vector<int64_t> Out;
  if (FView)
    for (int Record : FView->Controller()->SelectedRecords())
      if (const int64_t K = FView->Model()->KeyOfRow(Record); K >= 0)
        Out.push_back(K);
  return Out;
}

bool TGridViewCtrlHelper::FocusKey(int64_t Key) {
  if (!FView)
    return false;
  const int Record = FView->Model()->RowOfKey(Key);
  if (Record < 0)
    return false;
  FView->Controller()->SetFocusedRecord(Record);
  return true;
}

void TGridViewCtrlHelper::ClearFocus() {
  if (FView)
    FView->Controller()->SetFocusedRecord(-1);
}

bool TGridViewCtrlHelper::SelectKey(int64_t Key) {
  if (!FView)
    return false;
  const int Record = FView->Model()->RowOfKey(Key);
  if (Record < 0)
    return false;
  FView->Controller()->SetSelected(Record, true);
  return true;
}

void TGridViewCtrlHelper::ClearSelection() {
  if (FView)
    FView->Controller()->ClearSelection();
}

void TGridViewCtrlHelper::SelectFocused() {
  if (!FView)
    return;
  FView->Controller()->ClearSelection();
  const int Record = FView->Controller()->FocusedRecord();
  if (Record >= 0)
    FView->Controller()->SetSelected(Record, true);
}

void TGridViewCtrlHelper::MakeFocusedVisible() {
  if (FView && FocusedRow() >= 0)
    FView->ScrollToRow(FocusedRow());
}

// --- tree ---

void TTreeViewCtrlHelper::SetView(widgets::TTreeList *View) {
  for (const auto &C : FConnections)
    QObject::disconnect(C);
  FConnections.clear();
  FView = View;
  FNodesStale = true;
  if (!View)
    return;
  QAbstractItemModel *M = View->model();
  const auto Stale = [this] { FNodesStale = true; };
  FConnections.push_back(QObject::connect(M, &QAbstractItemModel::modelReset, this, Stale));
  FConnections.push_back(QObject::connect(M, &QAbstractItemModel::rowsInserted, this, Stale));
  FConnections.push_back(QObject::connect(M, &QAbstractItemModel::rowsRemoved, this, Stale));
  FConnections.push_back(QObject::connect(M, &QAbstractItemModel::rowsMoved, this, Stale));
  FConnections.push_back(QObject::connect(M, &QAbstractItemModel::layoutChanged, this, Stale));
  FConnections.push_back(
      QObject::connect(View, &widgets::TTreeList::ContextMenuRequested, this,
                       [this](const widgets::TTreeHitInfo &Hit, const QPoint &Global) {
                         // The record menu opens only over a node.
                         if (FPopupMenu && Hit.IsRecord())
                           FPopupMenu->popup(Global);
                       }));
  FConnections.push_back(QObject::connect(View, &widgets::TTreeList::HeaderContextMenuRequested,
                                          this, [this](int, const QPoint &Global) {
                                            if (FPopupMenuHeader)
                                              FPopupMenuHeader->popup(Global);
                                          }));
}

// The root group is a row of the trees' selects: its children hang under
// it, so the root's id must not become the model's top-level parent value.
void TTreeViewCtrlHelper::SetRootID(int64_t ID) { FRootID = ID; }

void TTreeViewCtrlHelper::BeginUpdate() {
  if (FView)
    FView->BeginUpdate();
}

void TTreeViewCtrlHelper::EndUpdate() {
  if (FView)
    FView->EndUpdate();
}

void TTreeViewCtrlHelper::MouseDown(Qt::MouseButton Button, const QPoint &Pos) {
  if (FView && FPopupMenuHeader && Button == Qt::RightButton &&
      FView->HitTest(Pos).Kind == widgets::TTreeHitKind::htHeader)
    FPopupMenuHeader->popup(FView->mapToGlobal(Pos));
}

void TTreeViewCtrlHelper::ToggleAutoWidth() {
  if (FView)
    FView->SetColumnAutoWidth(!FView->ColumnAutoWidth());
}

void TTreeViewCtrlHelper::AutoWidthUpdate(TCommandAction &A) {
  A.Enabled = FView != nullptr;
  A.Checked = FView && FView->ColumnAutoWidth();
}

void TTreeViewCtrlHelper::TogglePreview() {
  if (FView)
    FView->SetPreviewVisible(!FView->PreviewOption());
}

void TTreeViewCtrlHelper::PreviewUpdate(TCommandAction &A) {
  const bool Has = FView && FView->PreviewColumn() >= 0;
  A.Enabled = A.Visible = Has;
  A.Checked = Has && FView->PreviewVisible();
}

void TTreeViewCtrlHelper::ExpandAll() {
  if (FView)
    FView->FullExpand();
}

void TTreeViewCtrlHelper::ExpandAllUpdate(TCommandAction &A) { A.Enabled = FView != nullptr; }

void TTreeViewCtrlHelper::ToggleFooter() {
  if (FView)
    FView->SetFooterVisible(!FView->FooterVisible());
}

void TTreeViewCtrlHelper::FooterUpdate(TCommandAction &A) {
  A.Enabled = FView != nullptr;
  A.Checked = FView && FView->FooterVisible();
}

bool TTreeViewCtrlHelper::ExportToExcel(const QString &FileName, QString &Error) {
  return FView && widgets::TViewExporter::SaveXlsx(widgets::TViewExporter::FromTree(*FView),
                                                   FileName, &Error);
}

bool TTreeViewCtrlHelper::ExportToHTML(const QString &FileName, QString &Error) {
  return FView && widgets::TViewExporter::SaveHtml(widgets::TViewExporter::FromTree(*FView),
                                                   FileName, &Error);
}

bool TTreeViewCtrlHelper::IsMouseOverRecord() const {
  return FView && FView->HitTest(FView->mapFromGlobal(QCursor::pos())).IsRecord();
}

bool TTreeViewCtrlHelper::IsMouseOverEmptyArea() const {
  return FView &&
         FView->HitTest(FView->mapFromGlobal(QCursor::pos())).Kind == widgets::TTreeHitKind::htNone;
}

const std::vector<TTreeViewCtrlHelper::TNodeRow> &TTreeViewCtrlHelper::Nodes() const {
  if (!FNodesStale || !FView)
    return FNodes;
  FNodes.clear();
  const QAbstractItemModel *M = FView->model();
  const std::function<void(const QModelIndex &, int)> Walk = [&](const QModelIndex &Parent,
                                                                 int Level) {
    for (int R = 0; R < M->rowCount(Parent); ++R) {
      const QModelIndex I = M->index(R, 0, Parent);
      FNodes.push_back({FView->NodeID(I), Level});
      Walk(I, Level + 1);
    }
  };
  Walk(QModelIndex(), 0);
  FNodesStale = false;
  return FNodes;
}

int TTreeViewCtrlHelper::RowCount() const { return static_cast<int>(Nodes().size()); }

int64_t TTreeViewCtrlHelper::RowKey(int Row) const {
  const auto &N = Nodes();
  return Row >= 0 && Row < int(N.size()) ? N[size_t(Row)].Key : -1;
}

int TTreeViewCtrlHelper::FocusedRow() const {
  const int64_t K = FocusedKey();
  if (K < 0)
    return -1;
  const auto &N = Nodes();
  for (size_t R = 0; R < N.size(); ++R)
    if (N[R].Key == K)
      return int(R);
  return -1;
}

int TTreeViewCtrlHelper::RowAfterFocusedPart() const {
  const int F = FocusedRow();
  if (F < 0)
    return RowCount();
  const auto &N = Nodes();
  size_t R = size_t(F) + 1;
  while (R < N.size() && N[R].Level > N[size_t(F)].Level)
    ++R;
  return int(R);
}

int64_t TTreeViewCtrlHelper::FocusedKey() const {
  return FView && FView->currentIndex().isValid() ? FView->FocusedID() : -1;
}

std::vector<int64_t> TTreeViewCtrlHelper::SelectedKeys() const {
  return FView ? FView->GetSelectedIDs() : std::vector<int64_t>();
}

bool TTreeViewCtrlHelper::FocusKey(int64_t Key) {
  if (!FView)
    return false;
  const QModelIndex I = FView->FindNode(Key);
  if (!I.isValid())
    return false;
  for (QModelIndex P = I; P.isValid(); P = P.parent())
    FView->expand(P);
  FView->selectionModel()->setCurrentIndex(I, QItemSelectionModel::NoUpdate);
  return true;
}

void TTreeViewCtrlHelper::ClearFocus() {
  if (FView)
    FView->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

bool TTreeViewCtrlHelper::SelectKey(int64_t Key) {
  if (!FView)
    return false;
  const QModelIndex I = FView->FindNode(Key);
  if (!I.isValid())
    return false;
  FView->selectionModel()->select(I, QItemSelectionModel::Select | QItemSelectionModel::Rows);
  return true;
}

void TTreeViewCtrlHelper::ClearSelection() {
  if (FView)
    FView->clearSelection();
}

void TTreeViewCtrlHelper::SelectFocused() {
  // As a Ctrl+click: the other selected nodes stay.
  if (FView && FView->currentIndex().isValid())
    FView->selectionModel()->select(FView->currentIndex(),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TTreeViewCtrlHelper::MakeFocusedVisible() {
  if (FView)
    FView->MakeFocusedVisible();
}

// --- calendar ---

namespace {

std::vector<widgets::TExportEvent> ExportEvents(const widgets::TScheduler &View) {
  std::vector<widgets::TExportEvent> Out;
  const auto Text = [](const QString &T) {
    widgets::TExportCell C;
    C.Text = T;
    C.Value = T.toStdString();
    C.Type = protocol::ftString;
    return C;
  };
  const auto Date = [](double V) {
    widgets::TExportCell C;
    C.Text = QString::fromStdString(DateTimeToFixedText(V));
    C.Value = V;
    C.Type = protocol::ftDateTime;
    return C;
  };
  for (const widgets::TSchedulerEvent &E : View.Storage()->Events()) {
    widgets::TExportEvent X;
    X.Fields.emplace_back(QCoreApplication::translate("TCalendarViewCtrlHelper", "Subject"),
                          Text(E.Caption));
    X.Fields.emplace_back(QCoreApplication::translate("TCalendarViewCtrlHelper", "Start"),
                          Date(E.Start));
    X.Fields.emplace_back(QCoreApplication::translate("TCalendarViewCtrlHelper", "Finish"),
                          Date(E.Finish));
    X.Fields.emplace_back(QCoreApplication::translate("TCalendarViewCtrlHelper", "Location"),
                          Text(E.Location));
    X.Fields.emplace_back(QCoreApplication::translate("TCalendarViewCtrlHelper", "Message"),
                          Text(E.Message));
    Out.push_back(std::move(X));
  }
  return Out;
}

} // namespace

void TCalendarViewCtrlHelper::BeginUpdate() {
  if (FView)
    FView->BeginUpdate();
}

void TCalendarViewCtrlHelper::EndUpdate() {
  if (FView)
    FView->EndUpdate();
}

bool TCalendarViewCtrlHelper::ExportToExcel(const QString &FileName, QString &Error) {
  return FView && widgets::TViewExporter::SaveXlsx(
                      widgets::TViewExporter::FromEvents(ExportEvents(*FView)), FileName, &Error);
}

bool TCalendarViewCtrlHelper::ExportToHTML(const QString &FileName, QString &Error) {
  return FView && widgets::TViewExporter::SaveHtml(
                      widgets::TViewExporter::FromEvents(ExportEvents(*FView)), FileName, &Error);
}

bool TCalendarViewCtrlHelper::IsMouseOverRecord() const {
  return FView && FView->HitTest(FView->mapFromGlobal(QCursor::pos())).IsEvent();
}

bool TCalendarViewCtrlHelper::IsMouseOverEmptyArea() const {
  if (!FView)
    return false;
  const widgets::TSchedulerHitKind K = FView->HitTest(FView->mapFromGlobal(QCursor::pos())).Kind;
  return K == widgets::TSchedulerHitKind::htControl || K == widgets::TSchedulerHitKind::htTimeCell;
}

} // namespace zel::client
