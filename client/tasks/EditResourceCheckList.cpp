#include "client/tasks/EditResourceCheckList.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <optional>

namespace zel::client {

TResourceCheckListItem &
TEditResourceCheckListDataObject::AddItem(int64_t Id, const std::string &Name, bool IsAssigned) {
  FItems.push_back({Id, Name, IsAssigned, false});
  return FItems.back();
}

TResourceCheckListItem *TEditResourceCheckListDataObject::Items(int Index) {
  return Index >= 0 && Index < Count() ? &FItems[size_t(Index)] : nullptr;
}

const TResourceCheckListItem *TEditResourceCheckListDataObject::Items(int Index) const {
  return Index >= 0 && Index < Count() ? &FItems[size_t(Index)] : nullptr;
}

TResourceCheckListItem *TEditResourceCheckListDataObject::ItemOf(int64_t Id) {
  const auto It = std::find_if(FItems.begin(), FItems.end(),
                               [Id](const TResourceCheckListItem &I) { return I.Id == Id; });
  return It == FItems.end() ? nullptr : &*It;
}

const TResourceCheckListItem *TEditResourceCheckListDataObject::ItemOf(int64_t Id) const {
  return const_cast<TEditResourceCheckListDataObject *>(this)->ItemOf(Id);
}

bool TEditResourceCheckListDataObject::NoneChecked() const {
  return std::none_of(FItems.begin(), FItems.end(),
                      [](const TResourceCheckListItem &I) { return I.Checked; });
}

bool TEditResourceCheckListDataObject::HasAssignments() const {
  return std::any_of(FItems.begin(), FItems.end(),
                     [](const TResourceCheckListItem &I) { return I.IsAssigned; });
}

void TEditResourceCheckListDataObject::SetChecked(int64_t Id, bool Checked) {
  if (TResourceCheckListItem *I = ItemOf(Id))
    I->Checked = Checked;
}

void TEditResourceCheckListDataObject::SetAssigned(int64_t Id, bool Assigned) {
  if (TResourceCheckListItem *I = ItemOf(Id))
    I->IsAssigned = Assigned;
}

std::string TEditResourceCheckListDataObject::ToString() const {
  std::string Text;
  for (const TResourceCheckListItem &I : FItems)
    if (I.Checked)
      Text += (Text.empty() ? "" : ",") + I.Name;
  return Text;
}

void TEditResourceCheckListDataObject::SyncWithAssignments(
    const protocol::TTableCheckData &Assignments, int64_t Owner, int64_t CurrentUser) {
  for (int R = 0; R < Assignments.RowCount(); ++R) {
    const bool Assigned = Assignments.IsChecked(R);
    if (R < Count()) {
      FItems[size_t(R)].IsAssigned = Assigned;
      continue;
    }
    const std::string Cell = Assignments.GetCell(R, 2);
    int64_t Id = -1;
    const auto [End, Error] = std::from_chars(Cell.data(), Cell.data() + Cell.size(), Id);
    if (Error != std::errc() || End != Cell.data() + Cell.size())
      Id = -1;
    AddItem(Id, Assignments.GetCell(R, 1), Assigned);
  }
  OwnerID = Owner;
  CurrentUserID = CurrentUser;
}

TFrmEditResourceCheckList::TFrmEditResourceCheckList(QWidget *Parent) : TFrmBaseEdit(Parent) {
  setWindowTitle(tr("Resources"));
  EditCaption = NewCaption = windowTitle();
  auto *L = new QVBoxLayout(pMain);
  L->setContentsMargins(0, 0, 0, 0);
  auto *Bar = new QHBoxLayout;
  Bar->setContentsMargins(0, 0, 0, 0);
  const auto MakeAction = [this, Bar](QAction *&Action, const QString &Caption, int Tag) {
    Action = new QAction(Caption, this);
    Action->setData(Tag);
    connect(Action, &QAction::triggered, this, [this, Tag] { Select(Tag); });
    auto *B = new QToolButton(pMain);
    B->setDefaultAction(Action);
    B->setAccessibleName(Caption);
    Bar->addWidget(B);
  };
  MakeAction(ActionSelectAll, tr("Select All"), slAll);
  MakeAction(ActionUnSelectAll, tr("Unselect All"), slNone);
  MakeAction(ActionSelectOwner, tr("Select Owner"), slOwner);
  MakeAction(ActionSelectCurrentUser, tr("Select Me"), slCurrentUser);
  MakeAction(ActionSelectAssignRes, tr("Select Assignments"), slAssigned);
  Bar->addStretch(1);
  lbResources = new QListWidget(pMain);
  lbResources->setAccessibleName(tr("Resources"));
  L->addLayout(Bar);
  L->addWidget(lbResources, 1);
  connect(lbResources, &QListWidget::itemChanged, this, [this] {
    if (!FFilling)
      SetModified(true);
  });
  UpdateActions();
}

TFrmEditResourceCheckList::~TFrmEditResourceCheckList() = default;

void TFrmEditResourceCheckList::UpdateActions() {
  ActionSelectAssignRes->setEnabled(Object() && Object()->HasAssignments());
}

void TFrmEditResourceCheckList::Select(int Tag) {
  const TEditResourceCheckListDataObject *O = Object();
  bool Changed = false;
  FFilling = true;
  for (int R = 0; R < lbResources->count(); ++R) {
    QListWidgetItem *Item = lbResources->item(R);
    const int64_t Id = Item->data(Qt::UserRole).toLongLong();
    std::optional<bool> Check;
    switch (Tag) {
    case slAll: Check = true; break;
    case slNone: Check = false; break;
    case slOwner:
      if (O && Id == O->OwnerID)
        Check = true;
      break;
    case slCurrentUser:
      if (O && Id == O->CurrentUserID)
        Check = true;
      break;
    case slAssigned: {
      const TResourceCheckListItem *I = O ? O->ItemOf(Id) : nullptr;
      if (I && I->IsAssigned)
        Check = true;
      break;
    }
    default: break;
    }
    const Qt::CheckState State = Check && *Check ? Qt::Checked : Qt::Unchecked;
    if (Check && Item->checkState() != State) {
      Item->setCheckState(State);
      Changed = true;
    }
  }
  FFilling = false;
  if (Changed)
    SetModified(true);
}

void TFrmEditResourceCheckList::ClearControls() {
  FFilling = true;
  lbResources->clear();
  FFilling = false;
  UpdateActions();
}

void TFrmEditResourceCheckList::LoadControls() {
  const TEditResourceCheckListDataObject *O = Object();
  FFilling = true;
  lbResources->clear();
  for (int I = 0; O && I < O->Count(); ++I) {
    const TResourceCheckListItem &R = *O->Items(I);
    auto *Item = new QListWidgetItem(QString::fromStdString(R.Name), lbResources);
    Item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    Item->setCheckState(R.Checked ? Qt::Checked : Qt::Unchecked);
    Item->setData(Qt::UserRole, qlonglong(R.Id));
  }
  FFilling = false;
  UpdateActions();
}

void TFrmEditResourceCheckList::StoreControls() {
  TEditResourceCheckListDataObject *O = Object();
  if (!O)
    return;
  for (int R = 0; R < lbResources->count(); ++R) {
    const QListWidgetItem *Item = lbResources->item(R);
    O->SetChecked(Item->data(Qt::UserRole).toLongLong(), Item->checkState() == Qt::Checked);
  }
}

} // namespace zel::client
