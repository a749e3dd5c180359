#include "client/views/FrmBaseCheckList.h"

#include <QMouseEvent>
#include <QToolBar>
#include <QVBoxLayout>

namespace zel::client {

TFrmBaseCheckList::TFrmBaseCheckList(QWidget *Parent) : TFrmBaseEdit(Parent) {
  setObjectName("FrmBaseCheckList");
  EditCaption = NewCaption = tr("Check list");
  auto *L = new QVBoxLayout(pMain);
  L->setContentsMargins(0, 0, 0, 0);
  auto *Bar = new QToolBar(pMain);
  Bar->setObjectName("Main");
  Bar->setAccessibleName(tr("Main"));
  cxCheckListBox = new QListWidget(pMain);
  cxCheckListBox->setObjectName("cxCheckListBox");
  cxCheckListBox->setAccessibleName(tr("Entries"));
  cxCheckListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
  cxCheckListBox->setContextMenuPolicy(Qt::ActionsContextMenu);
  cxCheckListBox->viewport()->installEventFilter(this);
  auto Make = [&](QAction *&A, const QString &Text, const char *Icon, auto Run) {
    A = new QAction(QIcon::fromTheme(Icon), Text, this);
    connect(A, &QAction::triggered, this, [this, Run] {
      Run();
      UpdateActions();
    });
    Bar->addAction(A);
    cxCheckListBox->addAction(A);
  };
  Make(ActionMoveUp, tr("Move Up"), "go-up", [this] { MoveUp(); });
  Make(ActionMoveDown, tr("Move Down"), "go-down", [this] { MoveDown(); });
  Make(ActionCheckAll, tr("Check All"), "checkbox", [this] { CheckAll(true); });
  Make(ActionUncheckAll, tr("Uncheck All"), "edit-clear", [this] { CheckAll(false); });
  L->addWidget(Bar);
  L->addWidget(cxCheckListBox, 1);
  connect(cxCheckListBox, &QListWidget::itemChanged, this, [this] {
    if (!FLoading) {
      SetModified(true);
      UpdateActions();
    }
  });
  connect(cxCheckListBox, &QListWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
  resize(440, 360);
  UpdateActions();
}

TBaseCheckListDataObject *TFrmBaseCheckList::Object() const {
  return static_cast<TBaseCheckListDataObject *>(DataObject);
}

TBaseCheckListDataObjectItem *TFrmBaseCheckList::ItemOf(int Row) const {
  QListWidgetItem *I = cxCheckListBox->item(Row);
  return I ? static_cast<TBaseCheckListDataObjectItem *>(I->data(Qt::UserRole).value<void *>())
           : nullptr;
}

void TFrmBaseCheckList::LoadControls() {
  TFrmBaseEdit::LoadControls();
  FLoading = true;
  cxCheckListBox->clear();
  if (TBaseCheckListDataObject *O = Object())
    for (int I = 0; I < O->Count(); ++I) {
      TBaseCheckListDataObjectItem *Item = O->Items(I);
      auto *Row = new QListWidgetItem(QString::fromStdString(Item->Text), cxCheckListBox);
      Row->setFlags(Row->flags() | Qt::ItemIsUserCheckable);
      Row->setCheckState(Item->Checked ? Qt::Checked : Qt::Unchecked);
      Row->setData(Qt::UserRole, QVariant::fromValue(static_cast<void *>(Item)));
    }
  FLoading = false;
  UpdateActions();
}

void TFrmBaseCheckList::StoreControls() {
  TFrmBaseEdit::StoreControls();
  TBaseCheckListDataObject *O = Object();
  if (!O)
    return;
  std::vector<int32_t> Follows;
  for (int I = 0; I < O->Count(); ++I)
    Follows.push_back(O->Items(I)->Follow);
  size_t Next = 0;
  for (int R = 0; R < cxCheckListBox->count(); ++R)
    if (TBaseCheckListDataObjectItem *I = ItemOf(R); I && Next < Follows.size()) {
      I->Follow = Follows[Next++];
      I->Checked = cxCheckListBox->item(R)->checkState() == Qt::Checked;
    }
}

void TFrmBaseCheckList::ActionUpdate_DoOk() {
  bool AnyChecked = false;
  for (int R = 0; cxCheckListBox && R < cxCheckListBox->count(); ++R)
    AnyChecked = AnyChecked || cxCheckListBox->item(R)->checkState() == Qt::Checked;
  ActionOk->setEnabled(Modified && AnyChecked);
  bOk->setEnabled(Modified && AnyChecked);
}

void TFrmBaseCheckList::MoveUp() {
  for (int R = 1; R < cxCheckListBox->count(); ++R) {
    QListWidgetItem *I = cxCheckListBox->item(R);
    if (I->isSelected() && !cxCheckListBox->item(R - 1)->isSelected()) {
      FLoading = true;
      cxCheckListBox->takeItem(R);
      cxCheckListBox->insertItem(R - 1, I);
      I->setSelected(true);
      FLoading = false;
      SetModified(true);
      return;
    }
  }
}

void TFrmBaseCheckList::MoveDown() {
  for (int R = cxCheckListBox->count() - 2; R >= 0; --R) {
    QListWidgetItem *I = cxCheckListBox->item(R);
    if (I->isSelected() && !cxCheckListBox->item(R + 1)->isSelected()) {
      FLoading = true;
      cxCheckListBox->takeItem(R);
      cxCheckListBox->insertItem(R + 1, I);
      I->setSelected(true);
      FLoading = false;
      SetModified(true);
      return;
    }
  }
}

void TFrmBaseCheckList::CheckAll(bool Checked) {
  bool Changed = false;
  FLoading = true;
  for (int R = 0; R < cxCheckListBox->count(); ++R) {
    QListWidgetItem *I = cxCheckListBox->item(R);
    if ((I->checkState() == Qt::Checked) != Checked) {
      I->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
      Changed = true;
    }
  }
  FLoading = false;
  if (Changed)
    SetModified(true);
}

void TFrmBaseCheckList::UpdateActions() {
  bool UpOK = false, DownOK = false;
  const int N = cxCheckListBox->count();
  for (int R = 0; R < N; ++R)
    if (cxCheckListBox->item(R)->isSelected()) {
      UpOK = UpOK || R > 0;
      DownOK = DownOK || R < N - 1;
    }
  ActionMoveUp->setEnabled(UpOK);
  ActionMoveDown->setEnabled(DownOK);
  ActionUpdate_DoOk();
}

bool TFrmBaseCheckList::eventFilter(QObject *Watched, QEvent *Event) {
  // A right click alone selects the row under the mouse before the menu.
  if (Watched == cxCheckListBox->viewport() && Event->type() == QEvent::MouseButtonPress) {
    auto *M = static_cast<QMouseEvent *>(Event);
    if (M->button() == Qt::RightButton && M->modifiers() == Qt::NoModifier)
      if (QListWidgetItem *I = cxCheckListBox->itemAt(M->position().toPoint())) {
        cxCheckListBox->clearSelection();
        I->setSelected(true);
      }
  }
  return TFrmBaseEdit::eventFilter(Watched, Event);
}

} // namespace zel::client
