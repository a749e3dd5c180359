#include "client/ui/GridHelpers.h"

#include "widgets/GridView.h"

#include <QEvent>
#include <QScrollBar>

namespace zel::client {

using widgets::TGridView;

// --- TGridColumnMenuCtrl ---

TGridColumnMenuCtrl::TGridColumnMenuCtrl(QObject *Parent) : QObject(Parent) {}

void TGridColumnMenuCtrl::SetMenu(QMenu *Menu) {
  if (FMenu)
    disconnect(FMenu, nullptr, this, nullptr);
  FMenu = Menu;
  if (Menu)
    connect(Menu, &QMenu::aboutToShow, this, [this, Menu] { Rebuild(Menu); });
}

void TGridColumnMenuCtrl::SetPopupMenu(QMenu *Menu) {
  if (FPopupMenu)
    disconnect(FPopupMenu, nullptr, this, nullptr);
  FPopupMenu = Menu;
  if (Menu)
    connect(Menu, &QMenu::aboutToShow, this, [this, Menu] { Rebuild(Menu); });
}

void TGridColumnMenuCtrl::Rebuild(QMenu *Menu) {
  Menu->clear();
  if (!FView)
    return;
  const auto *Model = FView->Model();
  for (int I = 0; I < Model->ColumnCount(); ++I) {
    const auto &Column = Model->Column(I);
    if (Column.HiddenFromCustomisation)
      continue;
    QAction *A = Menu->addAction(Column.Caption);
    A->setCheckable(true);
    A->setChecked(Column.Visible);
    A->setData(I);
    connect(A, &QAction::triggered, this, [this, I](bool Down) { ToggleColumn(I, Down); });
  }
}

void TGridColumnMenuCtrl::ToggleColumn(int Index, bool Visible) {
  if (!FView || Index < 0 || Index >= FView->Model()->ColumnCount())
    return;
  FView->BeginUpdate();
  FView->SetColumnVisible(Index, Visible);
  FView->EndUpdate();
}

// --- TDBTreeListColumnMenuCtrl ---

TDBTreeListColumnMenuCtrl::TDBTreeListColumnMenuCtrl(QObject *Parent) : QObject(Parent) {}

void TDBTreeListColumnMenuCtrl::SetMenu(QMenu *Menu) {
  if (FMenu)
    disconnect(FMenu, nullptr, this, nullptr);
  FMenu = Menu;
  if (Menu)
    connect(Menu, &QMenu::aboutToShow, this, &TDBTreeListColumnMenuCtrl::Rebuild);
}

void TDBTreeListColumnMenuCtrl::Rebuild() {
  if (!FMenu)
    return;
  FMenu->clear();
  if (!FTree)
    return;
  const auto &Columns = FTree->TreeModel()->Columns();
  for (int I = 0; I < Columns.ColumnCount(); ++I) {
    const auto &Column = Columns.Column(I);
    if (Column.HiddenFromCustomisation)
      continue;
    QAction *A = FMenu->addAction(Column.Caption);
    A->setCheckable(true);
    A->setChecked(FTree->ColumnVisible(I));
    A->setData(I);
    connect(A, &QAction::triggered, this, [this, I](bool Down) { ToggleColumn(I, Down); });
  }
}

void TDBTreeListColumnMenuCtrl::ToggleColumn(int Index, bool Visible) {
  if (!FTree || Index < 0 || Index >= FTree->TreeModel()->Columns().ColumnCount())
    return;
  FTree->BeginUpdate();
  FTree->SetColumnVisible(Index, Visible);
  FTree->EndUpdate();
  if (OnClick)
    OnClick(*this);
}

// --- TGridInSrollViewHelper ---

namespace {

constexpr int AdjustDelayMs = 50;
constexpr int MaxFruitlessSteps = 100;

} // namespace

TGridInSrollViewHelper::TGridInSrollViewHelper(QObject *Parent) : QObject(Parent) {
  FTimer.setSingleShot(true);
  FTimer.setInterval(AdjustDelayMs);
  connect(&FTimer, &QTimer::timeout, this, &TGridInSrollViewHelper::AdjustGridHeight);
}

void TGridInSrollViewHelper::SetGridView(TGridView *View) {
  if (FBox)
    FBox->removeEventFilter(this);
  FView = View;
  FBox = nullptr;
  for (QWidget *W = View ? View->parentWidget() : nullptr; W; W = W->parentWidget())
    if (auto *Box = qobject_cast<QScrollArea *>(W)) {
      FBox = Box;
      break;
    }
  if (FBox)
    FBox->installEventFilter(this);
}

bool TGridInSrollViewHelper::eventFilter(QObject *Watched, QEvent *Event) {
  if (Watched == FBox && Event->type() == QEvent::Resize && !FAdjusting && !FTimer.isActive())
    FTimer.start();
  return QObject::eventFilter(Watched, Event);
}

int TGridInSrollViewHelper::VisibleRows(int &HeightSum) const {
  HeightSum = 0;
  int Count = 0;
  const int Rows = static_cast<int>(FView->Controller()->Rows().size());
  const int Bottom = FView->viewport()->height();
  for (int R = 0; R < Rows; ++R) {
    const QRect Rect = FView->RowRect(R);
    if (Rect.isEmpty() || Rect.top() < 0 || Rect.bottom() >= Bottom)
      continue;
    ++Count;
    HeightSum += Rect.height();
  }
  return Count;
}

void TGridInSrollViewHelper::AdjustGridHeight() {
  FTimer.stop();
  if (!FView || !FBox || FAdjusting)
    return;
  FAdjusting = true;
  const auto OldPolicy = FBox->verticalScrollBarPolicy();
  struct TRestore {
    TGridInSrollViewHelper *Self;
    QScrollArea *Box;
    Qt::ScrollBarPolicy Policy;
    ~TRestore() {
      Box->setVerticalScrollBarPolicy(Policy);
      Self->FAdjusting = false;
    }
  } Restore{this, FBox, OldPolicy};
  FBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  const int BoxHeight = FBox->height() - 4;
  FView->setFixedHeight(BoxHeight);
  const int Total = static_cast<int>(FView->Controller()->Rows().size());
  int Sum = 0;
  int Visible = VisibleRows(Sum);
  if (Visible < Total) {
    // The rows' own heights, plus what lies around them (header, frame).
    FView->setFixedHeight(Sum + (FView->height() - FView->viewport()->height()));
    int Fruitless = 0;
    while (Visible < Total && FView->RowHeight() > 0 && Fruitless <= MaxFruitlessSteps) {
      FView->setFixedHeight(FView->height() + (Total - Visible) * FView->RowHeight());
      int Dummy = 0;
      const int Now = VisibleRows(Dummy);
      Fruitless = Now > Visible ? 0 : Fruitless + 1;
      Visible = Now;
    }
  } else if (Total == 1) {
    const QRect Only = FView->RowRect(0);
    FView->setFixedHeight(std::max(Only.height(), BoxHeight));
  }
}

} // namespace zel::client
