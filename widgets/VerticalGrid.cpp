#include "widgets/VerticalGrid.h"

#include "widgets/PopupEdit.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>

#include <algorithm>

namespace zel::widgets {

namespace {
constexpr int RowPointerRole = Qt::UserRole + 1;
} // namespace

// Makes each row's editor by its kind and posts through the grid.
class TVerticalGridDelegate : public QStyledItemDelegate {
public:
  explicit TVerticalGridDelegate(TVerticalGrid *Grid) : QStyledItemDelegate(Grid), FGrid(Grid) {}

  QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &,
                        const QModelIndex &Index) const override {
    TVerticalGridRow *Row = RowOf(Index);
    if (!Row || Row->Kind() != TVGRowKind::rkEditor || Index.column() != 1)
      return nullptr;
    QWidget *Editor = nullptr;
    switch (Row->EditorKind()) {
    case TVGEditorKind::vekText: Editor = new QLineEdit(Parent); break;
    case TVGEditorKind::vekMaskInteger: {
      auto *E = new QLineEdit(Parent);
      E->setValidator(new QRegularExpressionValidator(QRegularExpression("-?[0-9]{0,18}"), E));
      Editor = E;
      break;
    }
    case TVGEditorKind::vekPopup: {
      auto *E = new TPopupEdit(Parent);
      auto *Self = const_cast<TVerticalGridDelegate *>(this);
      connect(E, &TPopupEdit::EditValueChanged, Self, [Self, E] {
        emit Self->commitData(E);
        emit Self->closeEditor(E, QAbstractItemDelegate::NoHint);
      });
      Editor = E;
      break;
    }
    }
    Editor->setAccessibleName(Row->Caption());
    emit FGrid->InitEdit(Row, Editor);
    return Editor;
  }

  void setEditorData(QWidget *Editor, const QModelIndex &Index) const override {
    const TVerticalGridRow *Row = RowOf(Index);
    if (!Row)
      return;
    const QString Text = Row->Value().isValid() ? Row->Value().toString() : QString();
    if (auto *P = qobject_cast<TPopupEdit *>(Editor)) {
      if (P->Text().isEmpty())
        P->SetText(Text);
    } else if (auto *E = qobject_cast<QLineEdit *>(Editor)) {
      E->setText(Text);
    }
  }

  void setModelData(QWidget *Editor, QAbstractItemModel *,
                    const QModelIndex &Index) const override {
    TVerticalGridRow *Row = RowOf(Index);
    if (!Row)
      return;
    QVariant V;
    if (auto *P = qobject_cast<TPopupEdit *>(Editor)) {
      V = P->Text();
    } else if (auto *E = qobject_cast<QLineEdit *>(Editor)) {
      if (Row->EditorKind() == TVGEditorKind::vekMaskInteger) {
        bool Ok = false;
        const qlonglong N = E->text().toLongLong(&Ok);
        if (Ok)
          V = N;
      } else {
        V = E->text();
      }
    }
    FGrid->Post(Row, V);
  }

  void updateEditorGeometry(QWidget *Editor, const QStyleOptionViewItem &Option,
                            const QModelIndex &) const override {
    Editor->setGeometry(Option.rect);
  }

private:
  TVerticalGridRow *RowOf(const QModelIndex &Index) const {
    return static_cast<TVerticalGridRow *>(
        Index.siblingAtColumn(0).data(RowPointerRole).value<void *>());
  }
  TVerticalGrid *FGrid;
};

// --- rows ---

void TVerticalGridRow::SetCaption(const QString &Caption) {
  FCaption = Caption;
  FItem->setText(0, Caption);
}

void TVerticalGridRow::SetVisible(bool On) {
  FVisible = On;
  FItem->setHidden(!On);
}

bool TVerticalGridRow::Expanded() const { return FItem->isExpanded(); }

void TVerticalGridRow::SetExpanded(bool On) { FItem->setExpanded(On); }

void TVerticalGridRow::SetValue(const QVariant &Value) {
  FValue = Value;
  FGrid->ShowValue(this);
}

TVerticalGridRow *TVerticalGridRow::Category() const { return FGrid->RowOfItem(FItem->parent()); }

int TVerticalGridRow::Index() const {
  return FItem->parent() ? FItem->parent()->indexOfChild(FItem) : FGrid->indexOfTopLevelItem(FItem);
}

// --- grid ---

TVerticalGrid::TVerticalGrid(QWidget *Parent) : QTreeWidget(Parent) {
  setAccessibleName(tr("Properties"));
  setColumnCount(2);
  setHeaderHidden(true);
  setRootIsDecorated(true);
  setIndentation(14);
  setAlternatingRowColors(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                  QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  setItemDelegate(new TVerticalGridDelegate(this));
  header()->setStretchLastSection(true);
  setColumnWidth(0, 150);
}

TVerticalGrid::~TVerticalGrid() {
  // Items go with the tree widget; rows only point at them.
  clear();
}

TVerticalGridRow *TVerticalGrid::AddCategory(const QString &Caption, int Tag) {
  auto Row = std::unique_ptr<TVerticalGridRow>(new TVerticalGridRow(this, TVGRowKind::rkCategory));
  Row->FItem = new QTreeWidgetItem;
  Row->FItem->setData(0, RowPointerRole, QVariant::fromValue<void *>(Row.get()));
  Row->FItem->setFlags(Qt::ItemIsEnabled);
  QFont F = font();
  F.setBold(true);
  Row->FItem->setFont(0, F);
  Row->FItem->setBackground(0, palette().color(QPalette::Button));
  Row->FItem->setBackground(1, palette().color(QPalette::Button));
  Row->FTag = Tag;
  addTopLevelItem(Row->FItem);
  Row->FItem->setFirstColumnSpanned(true);
  Row->SetCaption(Caption);
  Row->FItem->setExpanded(true);
  FRows.push_back(std::move(Row));
  return FRows.back().get();
}

TVerticalGridRow *TVerticalGrid::AddEditorRow(TVerticalGridRow *Category, const QString &Name,
                                              const QString &Caption, TVGEditorKind Editor,
                                              int Tag) {
  auto Row = std::unique_ptr<TVerticalGridRow>(new TVerticalGridRow(this, TVGRowKind::rkEditor));
  Row->FItem = new QTreeWidgetItem;
  Row->FItem->setData(0, RowPointerRole, QVariant::fromValue<void *>(Row.get()));
  Row->FItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
  Row->FName = Name;
  Row->FTag = Tag;
  Row->FEditor = Editor;
  if (Category)
    Category->FItem->addChild(Row->FItem);
  else
    addTopLevelItem(Row->FItem);
  Row->SetCaption(Caption);
  FRows.push_back(std::move(Row));
  return FRows.back().get();
}

void TVerticalGrid::RemoveRow(TVerticalGridRow *Row) {
  if (!Row)
    return;
  // A category's rows go with it.
  for (TVerticalGridRow *Child : RowsOf(Row))
    if (Row->Kind() == TVGRowKind::rkCategory)
      RemoveRow(Child);
  delete Row->FItem;
  std::erase_if(FRows,
                [Row](const std::unique_ptr<TVerticalGridRow> &R) { return R.get() == Row; });
}

void TVerticalGrid::MoveRow(TVerticalGridRow *Row, TVerticalGridRow *Category, int Index) {
  if (!Row || Row == Category || (Category && Category->Kind() != TVGRowKind::rkCategory))
    return;
  if (ActiveEditor())
    PostEditor();
  const bool WasCurrent = currentItem() == Row->FItem;
  QTreeWidgetItem *Item = Row->FItem;
  if (Item->parent())
    Item->parent()->takeChild(Item->parent()->indexOfChild(Item));
  else
    takeTopLevelItem(indexOfTopLevelItem(Item));
  if (Category) {
    Category->FItem->insertChild(std::clamp(Index, 0, Category->FItem->childCount()), Item);
  } else {
    insertTopLevelItem(std::clamp(Index, 0, topLevelItemCount()), Item);
    if (Row->Kind() == TVGRowKind::rkCategory)
      Item->setFirstColumnSpanned(true);
  }
  Item->setHidden(!Row->FVisible);
  if (WasCurrent)
    setCurrentItem(Item);
}

TVerticalGridRow *TVerticalGrid::RowByName(const QString &Name) const {
  for (const auto &R : FRows)
    if (R->FName.compare(Name, Qt::CaseInsensitive) == 0)
      return R.get();
  return nullptr;
}

TVerticalGridRow *TVerticalGrid::RowOfItem(const QTreeWidgetItem *Item) const {
  return Item ? static_cast<TVerticalGridRow *>(Item->data(0, RowPointerRole).value<void *>())
              : nullptr;
}

std::vector<TVerticalGridRow *> TVerticalGrid::RowsOf(TVerticalGridRow *Category) const {
  std::vector<TVerticalGridRow *> Out;
  const int N = Category ? Category->FItem->childCount() : topLevelItemCount();
  for (int I = 0; I < N; ++I)
    Out.push_back(RowOfItem(Category ? Category->FItem->child(I) : topLevelItem(I)));
  return Out;
}

TVerticalGridRow *TVerticalGrid::FocusedRow() const { return RowOfItem(currentItem()); }

void TVerticalGrid::SetFocusedRow(TVerticalGridRow *Row) {
  setCurrentItem(Row ? Row->FItem : nullptr, 1, QItemSelectionModel::NoUpdate);
}

bool TVerticalGrid::EditRow(TVerticalGridRow *Row) {
  if (!Row || Row->Kind() != TVGRowKind::rkEditor)
    return false;
  setCurrentItem(Row->FItem, 1, QItemSelectionModel::ClearAndSelect);
  if (!ActiveEditor())
    editItem(Row->FItem, 1);
  return ActiveEditor() != nullptr;
}

QWidget *TVerticalGrid::ActiveEditor() const {
  const QTreeWidgetItem *Item = currentItem();
  return Item ? indexWidget(indexFromItem(Item, 1)) : nullptr;
}

void TVerticalGrid::PostEditor() {
  if (QWidget *E = ActiveEditor()) {
    commitData(E);
    closeEditor(E, QAbstractItemDelegate::NoHint);
  }
}

void TVerticalGrid::ShowValue(TVerticalGridRow *Row) {
  Row->FItem->setText(1, Row->FValue.isValid() ? Row->FValue.toString() : QString());
}

void TVerticalGrid::Post(TVerticalGridRow *Row, const QVariant &Value) {
  Row->FValue = Value;
  ShowValue(Row);
  emit ValueChanged(Row);
}

void TVerticalGrid::BeginUpdate() {
  if (FUpdateCount++ == 0)
    setUpdatesEnabled(false);
}

void TVerticalGrid::EndUpdate() {
  if (FUpdateCount > 0 && --FUpdateCount == 0)
    setUpdatesEnabled(true);
}

} // namespace zel::widgets
