#include "client/views/PopupTreeCtrl.h"

#include "platform/IniFile.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

namespace zel::client {

TFrmPopupTree::TFrmPopupTree(QWidget *Parent) : QWidget(Parent) {
  setObjectName("FrmPopupTree");
  auto *L = new QVBoxLayout(this);
  L->setContentsMargins(2, 2, 2, 2);
  auto *Bar = new QToolBar(this);
  Bar->setObjectName("TaskFolders");
  Bar->setAccessibleName(tr("Task Folders"));
  TaskFolderTree = new widgets::TTreeList(&Model, this);
  TaskFolderTree->setObjectName("TaskFolderTree");
  TaskFolderTree->setAccessibleName(tr("Task groups"));
  TaskFolderTree->SetColumnAutoWidth(true);
  auto Make = [&](const QString &Text, const char *Icon) {
    auto *A = new QAction(QIcon::fromTheme(Icon), Text, this);
    return A;
  };
  ActionOk = Make(tr("Ok"), "dialog-ok");
  ActionCancel = Make(tr("Cancel"), "dialog-cancel");
  ActionRefresh = Make(tr("Refresh"), "view-refresh");
  ActionNew = Make(tr("New"), "folder-new");
  ActionEdit = Make(tr("Edit"), "document-edit");
  ActionDelete = Make(tr("Delete"), "edit-delete");
  ActionMoveUp = Make(tr("Move Up"), "go-up");
  ActionMoveDown = Make(tr("Move Down"), "go-down");
  ActionExpandAll = Make(tr("Expand All"), "expand-all");
  ActionCollapseAll = Make(tr("Collapse All"), "collapse-all");
  for (QAction *A :
       {ActionNew, ActionEdit, ActionDelete, ActionMoveUp, ActionMoveDown, ActionRefresh})
    Bar->addAction(A);
  L->addWidget(Bar);
  L->addWidget(TaskFolderTree, 1);
  auto *Buttons = new QHBoxLayout;
  Buttons->addStretch();
  for (QAction *A : {ActionOk, ActionCancel}) {
    auto *B = new QPushButton(A->text(), this);
    B->setAccessibleName(A->text());
    connect(B, &QPushButton::clicked, A, &QAction::trigger);
    connect(A, &QAction::changed, B, [A, B] { B->setEnabled(A->isEnabled()); });
    Buttons->addWidget(B);
  }
  L->addLayout(Buttons);
  resize(300, 320);
}

TFrmPopupTree::~TFrmPopupTree() {
  if (OnDestroying)
    OnDestroying();
}

TPopupTreeCtrl::TPopupTreeCtrl(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Manager,
                               TConnectionUI &UI, const std::string &SettingsFolder, QObject *Owner)
    : QObject(Owner), FSettingsFile(SettingsFolder + "PopupTaskTree.dsk"),
      FOwnedForm(std::make_unique<TFrmPopupTree>()), FCtrl(Module, Manager, UI) {
  FForm = FOwnedForm.get();
  // The edit's frame owns the form once set: whoever goes first, the
  // controller lets go of the tree before it is destroyed.
  FForm->OnDestroying = [this] {
    FCtrl.SetTreeList(nullptr);
    FForm = nullptr;
  };
  for (const char *N : {"ID", "ID_PARENT", "TASK_TYPE", "FOLLOW", "SUBTASK_COUNT_CLEAR",
                        "SUBTASK_COUNT_CLEAR_ALL", "grant_create", "grant_edit", "grant_delete"})
    FData.AddField(N, protocol::ftLargeint);
  FData.AddField("NAME", protocol::ftString, 255);
  FData.Open();
  FForm->Model.SetDataSet(&FData);
  FForm->Model.AddColumn("NAME", tr("Name"));
  FCtrl.SetName("qPopupTree");
  FCtrl.SetMemData(&FData);
  FCtrl.SetTreeList(FForm->TaskFolderTree);
  FCtrl.SetEditDisabled(false);
  FCtrl.SQLQueryData().SetUpdateMode(ovuAllRecordsNextOnly);
  FCtrl.SetRefreshLocked(true);
  FCtrl.OnGroupSelected = [this](TOVTaskGroupCtrl &) {
    if (FEdit)
      ChooseFocused();
  };
  FCtrl.OnTreeKeyDown = [this](TOVTaskGroupCtrl &, int &Key, Qt::KeyboardModifiers S) {
    TreeKeyDown(Key, S);
  };
  connect(FForm->ActionOk, &QAction::triggered, this, [this] { ChooseFocused(); });
  connect(FForm->ActionCancel, &QAction::triggered, this, [this] {
    if (FEdit)
      FEdit->ClosePopup(false);
  });
  auto UpdateOk = [this] {
    FForm->ActionOk->setEnabled(FEdit && FForm->TaskFolderTree->FocusedID() > 0);
  };
  connect(FForm->TaskFolderTree, &widgets::TTreeList::FocusedNodeChanged, this, UpdateOk);
  UpdateOk();
}

TPopupTreeCtrl::~TPopupTreeCtrl() {
  FCtrl.SetTreeList(nullptr);
  if (FForm)
    FForm->OnDestroying = nullptr;
  if (FEdit && !FOwnedForm && FForm)
    FEdit->SetPopupWidget(nullptr);
}

void TPopupTreeCtrl::SetPopupEdit(widgets::TPopupEdit *Edit) {
  FEdit = Edit;
  if (!Edit)
    return;
  Edit->SetPopupWidget(FOwnedForm.release());
  connect(Edit, &widgets::TPopupEdit::BeforePopup, this, [this] { InitPopup(); });
  connect(Edit, &widgets::TPopupEdit::CloseUp, this, [this](bool) { CloseUp(); });
  if (FGroupID == 0)
    Edit->SetText({});
  FForm->ActionOk->setEnabled(FForm->TaskFolderTree->FocusedID() > 0);
}

std::string TPopupTreeCtrl::GroupName(int32_t ID) const {
  const protocol::TFieldValue V = FCtrl.GetRecordValue("name", ID);
  const auto *S = std::get_if<std::string>(&V);
  return S ? *S : std::string();
}

void TPopupTreeCtrl::SetGroupID(int32_t ID) {
  if (ID == FGroupID)
    return;
  const bool Known = ID > 0 && FCtrl.GetRecordValue("ID", ID) != protocol::TFieldValue();
  FGroupID = Known ? ID : 0;
  if (FEdit)
    FEdit->SetText(Known ? QString::fromStdString(GroupName(ID)) : QString());
}

void TPopupTreeCtrl::InitPopup() {
  FCtrl.LoadSettings(FSettingsFile);
  FCtrl.SetRefreshLocked(false);
  if (FData.IsEmpty())
    if (TCommandAction *A = FCtrl.GetActionByIndex(cmdRefresh))
      A->Execute();
  if (FGroupID > 0)
    FForm->TaskFolderTree->SetFocusedID(FGroupID);
  try {
    platform::TIniFile Ini(FSettingsFile);
    const QSize Now = FEdit ? FEdit->PopupSize() : FForm->size();
    const int W = static_cast<int>(Ini.ReadInteger("Size", "Width", Now.width()));
    const int H = static_cast<int>(Ini.ReadInteger("Size", "Height", Now.height()));
    if (FEdit && W > 0 && H > 0)
      FEdit->SetPopupSize(QSize(W, H));
  } catch (const std::exception &) {
    // A broken settings file leaves the drop-down at its present size.
  }
}

void TPopupTreeCtrl::CloseUp() {
  try {
    FCtrl.SaveSettings(FSettingsFile);
    platform::TIniFile Ini(FSettingsFile);
    const QSize S = FEdit ? FEdit->PopupSize() : FForm->size();
    Ini.WriteString("Size", "Width", std::to_string(S.width()));
    Ini.WriteString("Size", "Height", std::to_string(S.height()));
    Ini.UpdateFile();
  } catch (const std::exception &) {
    // The size is a convenience; the choice stands without it.
  }
  FCtrl.SetRefreshLocked(true);
}

void TPopupTreeCtrl::ChooseFocused() {
  const int64_t Focused = FForm->TaskFolderTree->FocusedID();
  if (Focused <= 0)
    return;
  const bool Same = Focused == FGroupID;
  FGroupID = static_cast<int32_t>(Focused);
  if (FEdit) {
    FEdit->SetText(QString::fromStdString(GroupName(FGroupID)));
    FEdit->ClosePopup(true);
  }
  if (!Same && FOnChange)
    FOnChange(*this);
}

void TPopupTreeCtrl::TreeKeyDown(int &Key, Qt::KeyboardModifiers Shift) {
  auto Run = [this](int32_t ID) {
    if (TCommandAction *A = FCtrl.GetActionByIndex(ID))
      A->Execute();
  };
  const bool None = Shift == Qt::NoModifier;
  if (Key == Qt::Key_Escape && None) {
    if (FEdit)
      FEdit->ClosePopup(false);
    Key = 0;
  } else if ((Key == Qt::Key_Return || Key == Qt::Key_Enter) && None) {
    if (FEdit)
      ChooseFocused();
    Key = 0;
  } else if (Key == Qt::Key_Insert && None) {
    Run(cmdNewGroup);
  } else if (Key == Qt::Key_F4 && None) {
    Run(cmdEdit);
  } else if ((Key == Qt::Key_F8 || Key == Qt::Key_Delete) && None) {
    Run(cmdDelete);
  } else if (Key == Qt::Key_Up && Shift == Qt::ControlModifier) {
    FCtrl.MoveAmongSiblings(-1);
  } else if (Key == Qt::Key_Down && Shift == Qt::ControlModifier) {
    FCtrl.MoveAmongSiblings(1);
    Key = 0;
  }
}

// --- "Select task group" ---

TFrmSelectTaskGroup::TFrmSelectTaskGroup(Tdm_bridge_client &Module,
                                         TBaseSimpleViewCtrlManager &Manager, TConnectionUI &UI,
                                         const std::string &SettingsFolder, QWidget *Parent)
    : TFrmBase(Parent), Picker(Module, Manager, UI, SettingsFolder) {
  setObjectName("FrmSelectTaskGroup");
  setWindowTitle(tr("Select task group"));
  auto *L = new QVBoxLayout(this);
  auto *Form = new QFormLayout;
  eParent = new widgets::TPopupEdit(this);
  eParent->setObjectName("eParent");
  eParent->setAccessibleName(tr("Task group:"));
  Form->addRow(tr("Task group:"), eParent);
  chDate = new QCheckBox(tr("Date"), this);
  chDate->setAccessibleName(tr("Date"));
  eDate = new QDateEdit(this);
  eDate->setAccessibleName(tr("Date"));
  eDate->setCalendarPopup(true);
  eDate->setSpecialValueText(" "); // the minimum stands for "no date"
  eDateKind = new QComboBox(this);
  eDateKind->setAccessibleName(tr("Date kind"));
  eDateKind->addItem(tr("Start date"), 1);
  eDateKind->addItem(tr("Finish date"), 2);
  auto *DateRow = new QHBoxLayout;
  DateRow->addWidget(chDate);
  DateRow->addWidget(eDate, 1);
  DateRow->addWidget(eDateKind);
  L->addLayout(Form);
  L->addLayout(DateRow);
  eCopyPermissions = new QCheckBox(tr("Copy permissions"), this);
  eCopyPermissions->setAccessibleName(tr("Copy permissions"));
  L->addWidget(eCopyPermissions);
  L->addStretch();
  auto *Buttons = new QHBoxLayout;
  Buttons->addStretch();
  bOk = new QPushButton(tr("OK"), this);
  bOk->setAccessibleName(tr("OK"));
  bCancel = new QPushButton(tr("Cancel"), this);
  bCancel->setAccessibleName(tr("Cancel"));
  Buttons->addWidget(bOk);
  Buttons->addWidget(bCancel);
  L->addLayout(Buttons);
  connect(bOk, &QPushButton::clicked, this, [this] { ActionOkExecute(); });
  connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(chDate, &QCheckBox::toggled, this, [this] { UpdateControls(); });
  connect(eCopyPermissions, &QCheckBox::toggled, this, [this] { UpdateControls(); });
  connect(eDate, &QDateEdit::dateChanged, this, [this] { UpdateControls(); });
  Picker.SetPopupEdit(eParent);
  Picker.SetOnChange([this](TPopupTreeCtrl &) { UpdateControls(); });
  resize(420, 170);
  UpdateControls();
}

void TFrmSelectTaskGroup::UpdateControls() {
  eDate->setEnabled(chDate->isChecked());
  eDateKind->setEnabled(chDate->isChecked());
  const bool HasDate = eDate->date() != eDate->minimumDate();
  bOk->setEnabled(Picker.GetGroupID() > 0 && (!chDate->isChecked() || HasDate));
}

void TFrmSelectTaskGroup::Warn(const QString &Text) {
  QMessageBox::warning(this, windowTitle(), Text);
}

void TFrmSelectTaskGroup::ActionOkExecute() {
  bOk->setFocus();
  if (Picker.GetGroupID() <= 0) {
    eParent->setFocus();
    Warn(tr("You need to select task group."));
    return;
  }
  if (chDate->isChecked() && eDate->date() == eDate->minimumDate()) {
    eDate->setFocus();
    Warn(tr("You need to fill date."));
    return;
  }
  accept();
}

bool SelectTaskGroupDlg(TFrmSelectTaskGroup &D, TSelectTaskGroupValue &Value,
                        const QString &Caption) {
  D.Picker.SetGroupID(Value.GroupID);
  if (D.Picker.GetGroupID() > 0 || Value.GroupID <= 0)
    D.eParent->SetText(QString::fromStdString(Value.GroupText));
  D.eCopyPermissions->setChecked(Value.CopyPermissions);
  if (!Caption.isEmpty())
    D.setWindowTitle(Caption);
  const QDate Base(1899, 12, 30);
  D.chDate->setChecked(Value.Date.has_value());
  if (Value.Date) {
    D.eDate->setDate(Base.addDays(static_cast<qint64>(std::floor(*Value.Date))));
    D.eDateKind->setCurrentIndex(Value.DateKind == 2 ? 1 : 0);
  } else {
    D.eDate->setDate(QDate::currentDate());
    D.eDateKind->setCurrentIndex(0);
  }
  D.UpdateControls();
  if (D.exec() != QDialog::Accepted)
    return false;
  Value.GroupID = D.Picker.GetGroupID();
  Value.GroupText = D.eParent->Text().toStdString();
  Value.CopyPermissions = D.eCopyPermissions->isChecked();
  Value.Date.reset();
  Value.DateKind = 1;
  if (D.chDate->isChecked()) {
    Value.Date = static_cast<double>(Base.daysTo(D.eDate->date()));
    Value.DateKind = D.eDateKind->currentData().toInt();
  }
  return true;
}

} // namespace zel::client
