#include "client/views/LayoutManager.h"

#include "client/connection/ConnectionUI.h"
#include "platform/Text.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace zel::client {

namespace {

std::string TrL(const char *Text) {
  return QCoreApplication::translate("TOVLayoutManager", Text).toStdString();
}

std::string Fill(std::string Format, const std::string &Value) {
  const size_t At = Format.find("%s");
  if (At != std::string::npos)
    Format.replace(At, 2, Value);
  return Format;
}

} // namespace

TOVLayoutCurrent::TOVLayoutCurrent(uint8_t Kind)
    : FKind(Kind), FLayout(std::make_unique<TOVLayout>()) {
  FLayout->SetKind(Kind);
  FLayout->OnChange = [this](TOVLayout &) { Modified = true; };
}

TOVLayoutManager::TOVLayoutManager(const std::vector<uint8_t> &Kinds) {
  for (uint8_t K : Kinds)
    FCurrent.push_back(std::make_unique<TOVLayoutCurrent>(K));
}

TOVLayoutManager::~TOVLayoutManager() {
  FLayouts.clear();
  FCurrent.clear();
}

TXmlDoc &TOVLayoutManager::Xml() {
  if (FXml)
    return *FXml;
  if (!FOwnXml)
    FOwnXml = std::make_unique<TXmlDoc>();
  return *FOwnXml;
}

void TOVLayoutManager::Load() {
  Clear();
  if (OnLoad)
    OnLoad(*this);
  for (auto &C : FCurrent)
    C->Modified = false;
}

bool TOVLayoutManager::AddLoaded(int32_t ID, const std::string &Name, bool Shared, uint8_t Kind,
                                 bool IsCurrent, const std::string &Stream) {
  const auto Fill = [&](TOVLayout &L) {
    L.SetID(ID);
    L.SetName(Name);
    L.SetShared(Shared);
    L.SetKind(Kind);
    L.LoadFromStream(Stream, Xml());
  };
  TOVLayout &Cur = Current(Kind); // raises for an unknown kind before anything changes
  try {
    if (IsCurrent) {
      Fill(Cur);
      return true;
    }
    if (FindByName(Name, Shared))
      return true;
    auto L = std::make_unique<TOVLayout>();
    Fill(*L);
    FLayouts.push_back(std::move(L));
    return true;
  } catch (const EXmlError &) {
    return false; // one bad row costs only itself
  }
}

TOVLayoutCurrent &TOVLayoutManager::GetCurrentObject(uint8_t Kind) {
  for (auto &C : FCurrent)
    if (C->Layout().Kind() == Kind)
      return *C;
  throw std::logic_error("Internal error: TOVLayoutManager.GetCurrentObject return nil");
}

TOVLayout *TOVLayoutManager::FindByName(const std::string &Name, bool Shared) const {
  const std::string Upper = platform::UpperAscii(Name);
  for (const auto &L : FLayouts)
    if (L->Shared() == Shared && platform::UpperAscii(L->Name()) == Upper)
      return L.get();
  return nullptr;
}

TOVLayout *TOVLayoutManager::FindMatching(uint8_t Kind) {
  TOVLayout &Cur = Current(Kind);
  TOVLayout *Other = nullptr;
  for (const auto &L : FLayouts)
    if (L->SameContent(Cur)) {
      if (L->Kind() == Cur.Kind())
        return L.get();
      Other = L.get();
    }
  return Other ? Other : &Cur;
}

void TOVLayoutManager::Select(TOVLayout &Layout, uint8_t Kind) {
  TOVLayout &Cur = Current(Kind);
  Cur.Assign(Layout);
  Cur.SetName({});
  Cur.SetKind(Kind);
  // The working layout is the user's own, as the database keeps it.
  Cur.SetShared(false);
  SetCurrentModified(Kind, true);
  if (OnChange)
    OnChange(*this, Cur);
}

void TOVLayoutManager::SaveCurrent(uint8_t Kind) {
  TOVLayoutCurrent &C = GetCurrentObject(Kind);
  if (C.Modified && OnSave)
    OnSave(*this, C.Layout(), true);
  C.Modified = false;
}

bool TOVLayoutManager::AskReplace(const std::string &Name) {
  const std::string Q =
      Fill(TrL("Layout with name \"%s\" already exists. Do you want to replace it?"), Name);
  return Confirm && Confirm(Q);
}

bool TOVLayoutManager::SaveAs(const std::string &Name, bool Shared, uint8_t Kind) {
  TOVLayout *Found = FindByName(Name, Shared);
  if (Found && !AskReplace(Name))
    return false;
  SetCurrentModified(Kind, true);
  SaveCurrent(Kind);
  TOVLayout *Target = Found;
  if (!Target) {
    FLayouts.push_back(std::make_unique<TOVLayout>());
    Target = FLayouts.back().get();
  }
  Target->Assign(Current(Kind));
  Target->SetName(Name);
  Target->SetShared(Shared);
  if (OnSave)
    OnSave(*this, *Target, false);
  return true;
}

bool TOVLayoutManager::Replace(TOVLayout &Layout, uint8_t Kind) {
  if (!AskReplace(Layout.Name()))
    return false;
  SetCurrentModified(Kind, true);
  SaveCurrent(Kind);
  const std::string Name = Layout.Name();
  const bool Shared = Layout.Shared();
  Layout.Assign(Current(Kind));
  Layout.SetName(Name);
  Layout.SetShared(Shared);
  if (OnSave)
    OnSave(*this, Layout, false);
  return true;
}

void TOVLayoutManager::Delete(const std::string &Name, bool Shared) {
  TOVLayout *L = FindByName(Name, Shared);
  if (!L)
    return;
  if (OnDelete)
    OnDelete(*this, *L);
  for (auto It = FLayouts.begin(); It != FLayouts.end(); ++It)
    if (It->get() == L) {
      FLayouts.erase(It);
      break;
    }
}

// --- the save-as dialog ---

TFrmLayoutSaveAs::TFrmLayoutSaveAs(TLayoutName &Object, int32_t CurrentUserID, QWidget *Parent)
    : TFrmBase(Parent), FObject(Object), FUserID(CurrentUserID) {
  setWindowTitle(tr("Enter name of new layout"));
  setAccessibleName(tr("Enter name of new layout"));
  auto *L = new QVBoxLayout(this);
  auto *Form = new QFormLayout;
  eName = new QLineEdit(QString::fromStdString(Object.Name), this);
  eName->setAccessibleName(tr("Name"));
  eName->setMinimumWidth(260);
  Form->addRow(tr("Name:"), eName);
  cbShared = new QCheckBox(tr("Shared"), this);
  cbShared->setAccessibleName(tr("Shared"));
  cbShared->setChecked(Object.Shared);
  cbShared->setVisible(CurrentUserID == LayoutAdminUserID);
  Form->addRow(QString(), cbShared);
  L->addLayout(Form);
  lError = new QLabel(this);
  lError->setAccessibleName(tr("Error"));
  lError->setStyleSheet(QStringLiteral("color: #b00020"));
  lError->hide();
  L->addWidget(lError);
  auto *Buttons = new QHBoxLayout;
  Buttons->addStretch(1);
  bOk = new QPushButton(ActionOk->text(), this);
  auto *bCancel = new QPushButton(ActionCancel->text(), this);
  bOk->setAccessibleName(tr("Ok"));
  bCancel->setAccessibleName(tr("Cancel"));
  bOk->setDefault(true);
  Buttons->addWidget(bOk);
  Buttons->addWidget(bCancel);
  L->addLayout(Buttons);
  connect(bOk, &QPushButton::clicked, ActionOk, &QAction::trigger);
  connect(bCancel, &QPushButton::clicked, ActionCancel, &QAction::trigger);
  connect(eName, &QLineEdit::textChanged, this, [this] { SetModified(); });
  connect(cbShared, &QCheckBox::toggled, this, [this] { SetModified(); });
  ActionOk->setEnabled(false);
  bOk->setEnabled(false);
}

void TFrmLayoutSaveAs::SetModified() {
  FModified = true;
  lError->hide();
  ActionOk->setEnabled(true);
  bOk->setEnabled(true);
}

void TFrmLayoutSaveAs::ActionOkExecute() {
  if (!FModified)
    return;
  if (eName->text().isEmpty()) {
    lError->setText(tr("You need to enter '%1'").arg(tr("Name")));
    lError->show();
    eName->setFocus();
    return;
  }
  FObject.Name = eName->text().toStdString();
  FObject.Shared = FUserID == LayoutAdminUserID && cbShared->isChecked();
  accept();
}

bool ExecuteLayoutSaveAs(bool &Shared, std::string &Name, int32_t CurrentUserID, QWidget *Parent) {
  TLayoutName Object{Name, Shared};
  TFrmLayoutSaveAs Form(Object, CurrentUserID, Parent);
  if (Form.exec() != QDialog::Accepted)
    return false;
  Name = Object.Name;
  Shared = Object.Shared;
  return true;
}

// --- the control helper ---

TOVLayoutControlHelper::TOVLayoutControlHelper(TConnectionUI &UI, int32_t CurrentUserID)
    : FUI(UI), FUserID(CurrentUserID) {
  SaveAsDialog = [this](bool &Shared, std::string &Name) {
    return ExecuteLayoutSaveAs(Shared, Name, FUserID);
  };
}

TOVLayoutControlHelper::~TOVLayoutControlHelper() = default;

void TOVLayoutControlHelper::SetSelectCombo(QComboBox *Combo) {
  if (FCombo)
    QObject::disconnect(FCombo, nullptr, this, nullptr);
  FCombo = Combo;
  if (Combo)
    QObject::connect(Combo, &QComboBox::currentIndexChanged, this,
                     [this](int) { SelectComboChange(); });
}

void TOVLayoutControlHelper::RequestStoreLayout() {
  if (FManager && FManager->IsCurrentModified(FKind) && OnStoreLayout)
    OnStoreLayout();
}

void TOVLayoutControlHelper::RebuildMenus() {
  if (!FRebuildNeeded || !FManager)
    return;
  const bool Updating = FUpdatingCombo;
  FUpdatingCombo = true;
  FComboLayouts.clear();
  if (FCombo)
    FCombo->clear();
  if (FSaveAs)
    FSaveAs->clear();
  if (FRemove)
    FRemove->clear();
  if (FSaveAs) {
    QAction *New = FSaveAs->addAction(QCoreApplication::translate("TOVLayoutManager", "New..."));
    QObject::connect(New, &QAction::triggered, this, [this] { SaveAsNewClick(); });
  }
  bool First = true;
  for (int I = 0; I < FManager->Count(); ++I) {
    TOVLayout *L = &FManager->Items(I);
    const QString Name = QString::fromStdString(L->Name());
    if (FCombo) {
      FCombo->addItem(Name);
      FComboLayouts.push_back(L);
    }
    // Shared layouts are the administrator's to replace or remove.
    if (L->Shared() && FUserID != LayoutAdminUserID)
      continue;
    if (FSaveAs) {
      if (First)
        FSaveAs->addSeparator();
      QAction *A = FSaveAs->addAction(Name);
      QObject::connect(A, &QAction::triggered, this, [this, L] { ReplaceClick(*L); });
    }
    if (FRemove) {
      QAction *A = FRemove->addAction(Name);
      QObject::connect(A, &QAction::triggered, this, [this, L] { RemoveClick(*L); });
    }
    First = false;
  }
  if (FCombo)
    FCombo->setCurrentIndex(-1);
  FUpdatingCombo = Updating;
  FRebuildNeeded = false;
}

void TOVLayoutControlHelper::ActionSelectUpdate(TCommandAction &A) {
  A.Enabled = FManager && FManager->Count() > 0;
  if (!A.Enabled)
    return;
  RequestStoreLayout();
  TOVLayout *Match = FManager->FindMatching(FKind);
  FUpdatingCombo = true;
  RebuildMenus();
  if (FCombo) {
    int Index = -1;
    for (size_t I = 0; I < FComboLayouts.size(); ++I)
      if (FComboLayouts[I] == Match)
        Index = int(I);
    FCombo->setCurrentIndex(Index);
  }
  FUpdatingCombo = false;
}

void TOVLayoutControlHelper::SelectComboChange() {
  if (FUpdatingCombo || !FCombo || !FManager)
    return;
  const int Index = FCombo->currentIndex();
  if (Index < 0 || Index >= int(FComboLayouts.size()))
    return;
  TOVLayout *L = FComboLayouts[size_t(Index)];
  if (L == FManager->FindMatching(FKind))
    return;
  FManager->Select(*L, FKind);
  FManager->SetCurrentModified(FKind, true);
  FManager->SaveCurrent(FKind);
}

void TOVLayoutControlHelper::ActionSaveAsUpdate(TCommandAction &A) {
  A.Enabled = FManager && FManager->FindMatching(FKind) == &FManager->Current(FKind);
  if (A.Enabled)
    RebuildMenus();
}

void TOVLayoutControlHelper::ActionRemoveUpdate(TCommandAction &A) {
  A.Enabled = FManager && FManager->Count() > 0;
  if (A.Enabled)
    RebuildMenus();
}

void TOVLayoutControlHelper::SaveAsNewClick() {
  if (!FManager)
    return;
  bool Shared = false;
  std::string Name;
  if (!SaveAsDialog || !SaveAsDialog(Shared, Name))
    return;
  if (Name.empty()) {
    FUI.ShowError(TrL("Name is empty!"));
    return;
  }
  FManager->SetCurrentModified(FKind, true);
  RequestStoreLayout();
  FManager->SaveAs(Name, Shared, FKind);
  FRebuildNeeded = true;
}

void TOVLayoutControlHelper::ReplaceClick(TOVLayout &Layout) {
  if (!FManager)
    return;
  FManager->SetCurrentModified(FKind, true);
  RequestStoreLayout();
  FManager->Replace(Layout, FKind);
  FRebuildNeeded = true;
}

void TOVLayoutControlHelper::RemoveClick(TOVLayout &Layout) {
  if (!FManager)
    return;
  if (!FUI.Confirm(Fill(TrL("Delete layout \"%s\"?"), Layout.Name())))
    return;
  const std::string Name = Layout.Name();
  FManager->Delete(Name, Layout.Shared());
  FRebuildNeeded = true;
}

} // namespace zel::client
