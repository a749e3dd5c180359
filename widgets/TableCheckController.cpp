#include "widgets/TableCheckController.h"

#include "widgets/GridView.h"

#include <QAction>
#include <QGuiApplication>
#include <QMouseEvent>

namespace zel::widgets {

TTableCheckController::TTableCheckController(QObject *Parent)
    : QObject(Parent), FDataSource(new TTableCheckDataSource(this)) {
  FDataSource->SetChangeCallback([this] { emit OnDataChanged(); });
  // Rows come and go through the table itself, so the actions follow the
  // model rather than the calls here.
  connect(FDataSource, &QAbstractItemModel::rowsInserted, this, [this] { UpdateActions(); });
  connect(FDataSource, &QAbstractItemModel::rowsRemoved, this, [this] { UpdateActions(); });
  connect(FDataSource, &QAbstractItemModel::modelReset, this, [this] { UpdateActions(); });
}

TTableCheckController::~TTableCheckController() {
  SetTableView(nullptr);
  SetActionCheckAll(nullptr);
  SetActionUnCheckAll(nullptr);
}

void TTableCheckController::SetData(protocol::TTableCheckData *Data) {
  FDataSource->SetData(Data);
  UpdateActions();
}

bool TTableCheckController::SetTableView(TGridView *View) {
  if (View && View->Model() != FDataSource)
    return false;
  for (const auto &C : FViewConnections)
    disconnect(C);
  FViewConnections.clear();
  if (FView)
    FView->viewport()->removeEventFilter(this);
  FView = View;
  if (FView) {
    FViewConnections.push_back(
        connect(FView, &TGridView::KeyDown, this, &TTableCheckController::ViewKeyDown));
    FViewConnections.push_back(
        connect(FView, &TGridView::DoubleClicked, this, [this] { ViewDoubleClicked(); }));
    FView->viewport()->installEventFilter(this);
    std::vector<int> Cells(size_t(FDataSource->ColumnCount()), 0);
    const std::vector<int> &Order = FView->ColumnOrder();
    for (size_t I = 0; I < Order.size(); ++I) {
      Cells[size_t(Order[I])] = int(I);
      TDataColumn &C = FDataSource->Column(Order[I]);
      if (I == 0)
        C.EditorKind = TEditorKind::ekCheck;
      else if (C.EditorKind == TEditorKind::ekCheck || C.EditorKind == TEditorKind::ekTriState)
        C.EditorKind = TEditorKind::ekText; // a text cell never gets a check editor
    }
    FDataSource->BindColumns(Cells);
  }
  UpdateActions();
  return true;
}

void TTableCheckController::SetAction(QPointer<QAction> &Slot, QMetaObject::Connection &Connection,
                                      QAction *Action, bool Checked) {
  disconnect(Connection);
  Slot = Action;
  if (Action)
    Connection =
        connect(Action, &QAction::triggered, this, [this, Checked] { SetAllChecked(Checked); });
  UpdateActions();
}

void TTableCheckController::SetActionCheckAll(QAction *Action) {
  SetAction(FCheckAll, FCheckAllConnection, Action, true);
}

void TTableCheckController::SetActionUnCheckAll(QAction *Action) {
  SetAction(FUnCheckAll, FUnCheckAllConnection, Action, false);
}

void TTableCheckController::UpdateActions() {
  const bool On = Data() && FView && Data()->RowCount() > 0;
  if (FCheckAll)
    FCheckAll->setEnabled(On);
  if (FUnCheckAll)
    FUnCheckAll->setEnabled(On);
}

void TTableCheckController::SetAllChecked(bool Checked) {
  protocol::TTableCheckData *D = Data();
  if (!D || !FView || D->RowCount() == 0)
    return;
  for (int R = 0; R < D->RowCount(); ++R)
    D->SetChecked(R, Checked);
  emit OnDataChanged();
}

void TTableCheckController::ViewKeyDown(int Key, Qt::KeyboardModifiers Modifiers, bool *Handled) {
  switch (Key) {
  case Qt::Key_Return:
  case Qt::Key_Enter:
    if (PopupOpen()) {
      FPopup->CloseUp();
      emit OnSelectRow();
    }
    break;
  case Qt::Key_Escape:
    if (PopupOpen())
      FPopup->CloseUp();
    break;
  case Qt::Key_Space: {
    if (Modifiers != Qt::NoModifier || QGuiApplication::mouseButtons() != Qt::NoButton)
      break;
    protocol::TTableCheckData *D = Data();
    const int Record = FView ? FView->Controller()->FocusedRecord() : -1;
    if (!D || Record < 0 || Record >= D->RowCount())
      break;
    D->SetChecked(Record, !D->IsChecked(Record));
    emit OnDataChanged();
    *Handled = true;
    break;
  }
  default: break;
  }
}

void TTableCheckController::ViewDoubleClicked() {
  if (!PopupOpen())
    return;
  FPopup->CloseUp();
  emit OnSelectRow();
}

bool TTableCheckController::eventFilter(QObject *Watched, QEvent *Event) {
  // A press in a cell of the check column toggles that row; the grid then
  // focuses it as for any press.
  if (FView && Watched == FView->viewport() && Event->type() == QEvent::MouseButtonPress) {
    auto *Mouse = static_cast<QMouseEvent *>(Event);
    const TGridHitInfo H = FView->HitTest(Mouse->position().toPoint());
    if (Mouse->button() == Qt::LeftButton && H.Kind == TGridHitKind::htCell &&
        FDataSource->CellOfColumn(H.Column) == 0) {
      const QModelIndex Index = FDataSource->index(H.Record, H.Column);
      if (FDataSource->flags(Index) & Qt::ItemIsUserCheckable)
        FDataSource->setData(Index, !FDataSource->data(Index, grValueRole).toBool());
    }
  }
  return QObject::eventFilter(Watched, Event);
}

} // namespace zel::widgets
