#include "client/filters/gui/FilterVGridCtrl.h"

#include "client/connection/RunGuarded.h"
#include "client/core/Settings.h"
#include "client/filters/CustomField.h"
#include "client/filters/FilterConditions.h"
#include "client/filters/FilterManager.h"
#include "client/filters/TaskFilter.h"
#include "client/filters/gui/FilterValueDialogs.h"
#include "client/ui/FrmBaseEdit.h"
#include "widgets/PopupEdit.h"
#include "widgets/VerticalGrid.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include <limits>

namespace zel::client {

using widgets::TPopupEdit;
using widgets::TVerticalGrid;
using widgets::TVerticalGridRow;

namespace {
const char *const DesignedSizeProperty = "zelDesignedSize";
const char *const PopupHeightKey = "PopupHeight";
const char *const PopupWidthKey = "PopupWidth";

// A popup editor's load through Convert: no condition (the empty value) or
// one of its kind, and only with a row. False when nothing was loaded.
template <typename TCond, typename TObj>
bool LoadThrough(const TVerticalGridRow *Row, TOVFilterCondition *Condition, TObj &Object,
                 void (*Convert)(const TCond *, TObj &)) {
  auto *C = dynamic_cast<TCond *>(Condition);
  if (!Row || (Condition && !C))
    return false;
  Convert(C, Object);
  return true;
}

// The reverse, into a condition of the editor's kind only.
template <typename TCond, typename TObj>
void ApplyThrough(const TVerticalGridRow *Row, TOVFilterCondition &Condition, const TObj &Object,
                  void (*Convert)(const TObj &, TCond &)) {
  if (auto *C = Row ? dynamic_cast<TCond *>(&Condition) : nullptr)
    Convert(Object, *C);
}
} // namespace

// --- popup binding ---

TOVBasePopupeditCtrl::~TOVBasePopupeditCtrl() {
  for (const auto &C : FHooks)
    disconnect(C);
}

void TOVBasePopupeditCtrl::SetPopupProp(TPopupEdit *Edit) {
  for (const auto &C : FHooks)
    disconnect(C);
  FHooks.clear();
  FEdit = Edit;
  if (!Edit)
    return;
  FHooks.push_back(connect(Edit, &TPopupEdit::BeforePopup, this,
                           [this, Edit] { RunGuarded([&] { InitPopup(*Edit); }); }));
  FHooks.push_back(connect(Edit, &TPopupEdit::CloseUp, this, [this, Edit](bool Accepted) {
    RunGuarded([&] { CloseUpPopup(*Edit, Accepted); });
  }));
}

void TOVBasePopupeditCtrl::InitPopup(TPopupEdit &Edit) {
  if (!FForm)
    return;
  if (OnBeforePopup)
    OnBeforePopup(*this);
  FForm->setResult(QDialog::Rejected);
  FForm->SetPopupEdit(&Edit);
  // The dialog is shared by every edit that shows it: it lives in a host
  // of this drop-down and leaves it again when the drop-down closes.
  auto *Host = new QWidget;
  auto *L = new QVBoxLayout(Host);
  L->setContentsMargins(0, 0, 0, 0);
  FForm->setWindowFlags(Qt::Widget);
  FForm->setParent(Host);
  L->addWidget(FForm);
  FForm->show();
  Edit.SetPopupWidget(Host);
  FForm->SetDataObject(FDataObject);
  const QSize Designed = TOVFilterVGridPopupFormFactory::DesignedSize(*FForm);
  QSize Size = Designed;
  if (SavePopupSize) {
    const std::string File = FForm->PlacementFile();
    if (!File.empty()) {
      try {
        TSettings S(File);
        const std::string Section = IniSection.toStdString();
        Size = QSize(static_cast<int>(S.ReadInteger(Section, PopupWidthKey, Designed.width())),
                     static_cast<int>(S.ReadInteger(Section, PopupHeightKey, Designed.height())));
      } catch (const std::exception &) {
        // An unreadable file: the designed size.
      }
    }
  }
  Edit.SetPopupSize(Size);
}

void TOVBasePopupeditCtrl::CloseUpPopup(TPopupEdit &Edit, bool Accepted) {
  if (!FForm)
    return;
  if (Accepted) {
    UpdateEditText(Edit);
    if (OnCloseUpPopup)
      OnCloseUpPopup(*this);
  }
  if (SavePopupSize) {
    const std::string File = FForm->PlacementFile();
    if (!File.empty()) {
      try {
        TSettings S(File);
        const std::string Section = IniSection.toStdString();
        S.Write(Section, PopupHeightKey, TVariant(Edit.PopupSize().height()));
        S.Write(Section, PopupWidthKey, TVariant(Edit.PopupSize().width()));
        S.UpdateFile();
      } catch (const std::exception &) {
        // The size is not worth an error box.
      }
    }
  }
  FForm->SetPopupEdit(nullptr);
  FForm->hide();
  FForm->setParent(nullptr);
}

void TOVBasePopupeditCtrl::UpdateEditText(TPopupEdit &Edit) {
  Edit.SetText(FDataObject ? QString::fromStdString(FDataObject->ToString()) : QString());
}

// --- dialogs of the program ---

TOVFilterVGridPopupFormFactory &TOVFilterVGridPopupFormFactory::Instance() {
  static TOVFilterVGridPopupFormFactory Factory;
  return Factory;
}

TFrmBaseEdit *TOVFilterVGridPopupFormFactory::GetForm(const QString &ClassName) {
  const QString Key = ClassName.toLower();
  QPointer<TFrmBaseEdit> &Form = FForms[Key];
  if (!Form) {
    TFrmBaseEdit *Made = nullptr;
    if (!RunGuarded([&] { Made = CreateFilterDialog(ClassName); }) || !Made) {
      FForms.erase(Key);
      return nullptr;
    }
    Made->setProperty(DesignedSizeProperty, Made->size());
    Form = Made;
  }
  return Form;
}

QSize TOVFilterVGridPopupFormFactory::DesignedSize(const TFrmBaseEdit &Form) {
  const QVariant V = Form.property(DesignedSizeProperty);
  return V.isValid() ? V.toSize() : Form.size();
}

// --- editors ---

void TOVFilterVGridEditorCtrl_String::ApplyToCondition(TOVFilterCondition &Condition) {
  auto *C = dynamic_cast<TOVFilterCondition_String *>(&Condition);
  if (!Row || !C)
    return;
  const QVariant V = Row->Value();
  if (!V.isValid() || V.toString().isEmpty())
    C->ClearValue();
  else
    C->SetStrValue(V.toString().toStdString());
}

void TOVFilterVGridEditorCtrl_String::LoadFromCondition(TOVFilterCondition *Condition) {
  auto *C = dynamic_cast<TOVFilterCondition_String *>(Condition);
  if (!Row || (Condition && !C))
    return;
  Row->SetValue(!C || C->IsEmpty() ? QString() : QString::fromStdString(C->GetStrValue()));
}

void TOVFilterVGridEditorCtrl_Integer::ApplyToCondition(TOVFilterCondition &Condition) {
  auto *C = dynamic_cast<TOVFilterCondition_Integer *>(&Condition);
  if (!Row || !C)
    return;
  const QVariant V = Row->Value();
  bool Ok = false;
  const qlonglong N = V.isValid() ? V.toLongLong(&Ok) : 0;
  if (!V.isValid() || !Ok || N == 0) {
    C->ClearValue();
    return;
  }
  // Task numbers are 32-bit: a larger number cannot match.
  if (N < std::numeric_limits<int32_t>::min() || N > std::numeric_limits<int32_t>::max())
    return;
  C->SetIntValue(static_cast<int32_t>(N));
}

void TOVFilterVGridEditorCtrl_Integer::LoadFromCondition(TOVFilterCondition *Condition) {
  auto *C = dynamic_cast<TOVFilterCondition_Integer *>(Condition);
  if (!Row || (Condition && !C))
    return;
  Row->SetValue(!C || C->IsEmpty() ? QVariant() : QVariant(qlonglong(C->GetIntValue())));
}

IOVDataObjectToString *TOVFilterVGridEditorCtrl_PopupBase::GetDataObject() {
  if (!FDataObject)
    FDataObject = CreateDataObject();
  return FDataObject.get();
}

void TOVFilterVGridEditorCtrl_PopupBase::InitEditor(QWidget *Editor) {
  auto *P = qobject_cast<TPopupEdit *>(Editor);
  if (!P)
    return;
  Popup.SetPopupEditForm(TOVFilterVGridPopupFormFactory::Instance().GetForm(GetPopupFormClass()));
  Popup.SetPopupProp(P);
  Popup.IniSection = QStringLiteral("PopupPosition") + QString::number(Row ? Row->Tag() : 0);
  Popup.SavePopupSize = true;
  Popup.SetDataObject(GetDataObject());
}

void TOVFilterVGridEditorCtrl_PopupBase::ShowText() {
  if (Row)
    Row->SetValue(QString::fromStdString(GetDataObject()->ToString()));
}

void TOVFilterVGridEditorCtrl_Array::LoadFromCondition(TOVFilterCondition *Condition) {
  if (LoadThrough(Row, Condition, Data(), ArrayConditionToDataObject))
    ShowText();
}

void TOVFilterVGridEditorCtrl_Array::ApplyToCondition(TOVFilterCondition &Condition) {
  ApplyThrough(Row, Condition, Data(), DataObjectToArrayCondition);
}

void TOVFilterVGridEditorCtrl_ArrayStatus::LoadFromCondition(TOVFilterCondition *Condition) {
  auto *C = dynamic_cast<TOVFilterCondition_Array *>(Condition);
  if (!Row || (Condition && !C))
    return;
  Data().Statuses.clear();
  if (C && !C->IsEmpty())
    for (int I = 0; I < C->GetValueCount(); ++I) {
      try {
        Data().Statuses[std::stoi(C->GetValue(I))] = C->GetDescription(I);
      } catch (const std::exception &) {
        // Not a status id: it cannot be shown in the status tree.
      }
    }
  ShowText();
}

void TOVFilterVGridEditorCtrl_ArrayStatus::ApplyToCondition(TOVFilterCondition &Condition) {
  auto *C = dynamic_cast<TOVFilterCondition_Array *>(&Condition);
  if (!Row || !C)
    return;
  TOVFilterUpdate Update(C->GetManager());
  // Rewritten only when it differs: an unchanged value makes no change.
  bool Same = C->GetShowNull() && C->GetValueCount() == static_cast<int>(Data().Statuses.size());
  int I = 0;
  for (const auto &[Id, Name] : Data().Statuses)
    Same = Same && C->GetValue(I++) == std::to_string(Id);
  if (Same)
    return;
  C->ClearValue();
  for (const auto &[Id, Name] : Data().Statuses)
    C->AddValue(std::to_string(Id), Name);
  C->SetShowNull(true);
}

void TOVFilterVGridEditorCtrl_NumBase::LoadFromCondition(TOVFilterCondition *Condition) {
  auto *C = dynamic_cast<TOVFilterCondition_Float *>(Condition);
  if (!Row || (Condition && !C))
    return;
  if (C) {
    Data().Kind = C->GetKind();
    Data().Value1 = C->GetFloatValue();
    Data().Value2 = C->GetFloatValue2();
  }
  Row->SetValue(!C || C->IsEmpty() ? QVariant()
                                   : QVariant(QString::fromStdString(Data().ToString())));
}

void TOVFilterVGridEditorCtrl_NumBase::ApplyToCondition(TOVFilterCondition &Condition) {
  auto *C = dynamic_cast<TOVFilterCondition_Float *>(&Condition);
  if (!Row || !C)
    return;
  TOVFilterUpdate Update(C->GetManager());
  C->SetKind(static_cast<uint8_t>(Data().Kind));
  C->SetFloatValue(Data().Value1);
  C->SetFloatValue2(Data().Value2);
}

void TOVFilterVGridEditorCtrl_NumBase::InitEditor(QWidget *Editor) {
  TOVFilterVGridEditorCtrl_PopupBase::InitEditor(Editor);
  Popup.SavePopupSize = false;
}

void TOVFilterVGridEditorCtrl_Date::LoadFromCondition(TOVFilterCondition *Condition) {
  if (LoadThrough(Row, Condition, Data(), DateConditionToDataObject))
    ShowText();
}

void TOVFilterVGridEditorCtrl_Date::ApplyToCondition(TOVFilterCondition &Condition) {
  ApplyThrough(Row, Condition, Data(), DataObjectToDateCondition);
}

void TOVFilterVGridEditorCtrl_Date::InitEditor(QWidget *Editor) {
  TOVFilterVGridEditorCtrl_PopupBase::InitEditor(Editor);
  Popup.SavePopupSize = false;
}

std::unique_ptr<TOVFilterVGridEditorCtrl>
TOVFilterVGridEditorCtrlFactory_Concrete::CreateEditorByClassName(const std::string &Name) const {
  const QString N = QString::fromStdString(Name).toLower();
  if (N == "tovfiltervgrideditorctrl_string")
    return std::make_unique<TOVFilterVGridEditorCtrl_String>();
  if (N == "tovfiltervgrideditorctrl_integer")
    return std::make_unique<TOVFilterVGridEditorCtrl_Integer>();
  if (N == "tovfiltervgrideditorctrl_array")
    return std::make_unique<TOVFilterVGridEditorCtrl_Array>();
  if (N == "tovfiltervgrideditorctrl_arraystatus")
    return std::make_unique<TOVFilterVGridEditorCtrl_ArrayStatus>();
  if (N == "tovfiltervgrideditorctrl_integer2")
    return std::make_unique<TOVFilterVGridEditorCtrl_Integer2>();
  if (N == "tovfiltervgrideditorctrl_float")
    return std::make_unique<TOVFilterVGridEditorCtrl_Float>();
  if (N == "tovfiltervgrideditorctrl_currency")
    return std::make_unique<TOVFilterVGridEditorCtrl_Currency>();
  if (N == "tovfiltervgrideditorctrl_duration")
    return std::make_unique<TOVFilterVGridEditorCtrl_Duration>();
  if (N == "tovfiltervgrideditorctrl_date")
    return std::make_unique<TOVFilterVGridEditorCtrl_Date>();
  if (N == "tovfiltervgrideditorctrl_date3")
    return std::make_unique<TOVFilterVGridEditorCtrl_Date3>();
  return nullptr;
}

// --- grid controller ---

TOVFilterVGridCtrl::TOVFilterVGridCtrl(QObject *Owner) : QObject(Owner) {}

TOVFilterVGridCtrl::~TOVFilterVGridCtrl() {
  for (const auto &C : FHooks)
    disconnect(C);
}

void TOVFilterVGridCtrl::SetVerticalGrid(TVerticalGrid *Grid) {
  for (const auto &C : FHooks)
    disconnect(C);
  FHooks.clear();
  FGrid = Grid;
  if (!Grid)
    return;
  FHooks.push_back(
      connect(Grid, &TVerticalGrid::InitEdit, this, [this](TVerticalGridRow *Row, QWidget *Editor) {
        RunGuarded([&] { InitEdit(Row, Editor); });
      }));
  FHooks.push_back(connect(Grid, &TVerticalGrid::ValueChanged, this,
                           [this] { RunGuarded([&] { ApplyToConditions(); }); }));
  LoadFromConditions();
}

void TOVFilterVGridCtrl::SetCFManager(const TCFManager *Manager) {
  FCFManager = Manager;
  if (Manager)
    RebuildCFRows();
}

std::string TOVFilterVGridCtrl::CFIDOfRow(const TVerticalGridRow &Row) {
  const std::string Name = Row.Name().toStdString();
  const size_t At = Name.find("CFID_");
  return At == std::string::npos ? std::string() : Name.substr(At + 5);
}

std::string TOVFilterVGridCtrl::ConditionNameOfRow(const TVerticalGridRow &Row) const {
  if (Row.Tag() == CFFilterRowTag) {
    const std::string ID = CFIDOfRow(Row);
    return ID.empty() ? std::string() : CFConditionPrefix + ID;
  }
  TOVFilterManager *M = GetFilterManager();
  return M ? M->GetStructManager().GetNameByID(Row.Tag()) : std::string();
}

TOVFilterVGridEditorCtrl *TOVFilterVGridCtrl::GetEditor(const std::string &ConditionName) {
  auto It = FEditors.find(ConditionName);
  if (It != FEditors.end())
    return It->second.get();
  TOVFilterManager *M = GetFilterManager();
  if (!FFactory || !M)
    return nullptr;
  const TOVFilterStructItem *F = M->GetStructManager().FindField(ConditionName);
  if (!F || F->EditorClass.empty())
    return nullptr;
  auto Editor = FFactory->CreateEditor(F->EditorClass);
  if (!Editor)
    return nullptr;
  return (FEditors[ConditionName] = std::move(Editor)).get();
}

std::vector<TVerticalGridRow *> TOVFilterVGridCtrl::EditorRows() const {
  std::vector<TVerticalGridRow *> Rows;
  if (!FGrid)
    return Rows;
  for (int I = 0; I < FGrid->RowCount(); ++I) {
    TVerticalGridRow *R = FGrid->Row(I);
    if (R->Kind() == widgets::TVGRowKind::rkEditor && R->Tag() > 0 && R->Visible())
      Rows.push_back(R);
  }
  return Rows;
}

void TOVFilterVGridCtrl::LoadFromConditions() {
  TOVFilterManager *M = GetFilterManager();
  if (!M || !FFactory || !FGrid)
    return;
  RebuildCFRows();
  TOVFilterItem *Current = M->GetCurrentItem();
  for (TVerticalGridRow *R : EditorRows()) {
    const std::string Name = ConditionNameOfRow(*R);
    if (Name.empty())
      continue;
    TOVFilterVGridEditorCtrl *E = GetEditor(Name);
    if (!E)
      continue;
    E->Row = R;
    E->LoadFromCondition(Current ? Current->FindCondition(Name) : nullptr);
  }
  // An open editor shows its row's value again.
  if (QWidget *Active = FGrid->ActiveEditor()) {
    if (TVerticalGridRow *R = FGrid->FocusedRow();
        R && R->Kind() == widgets::TVGRowKind::rkEditor) {
      const QString Text = R->Value().isValid() ? R->Value().toString() : QString();
      if (auto *P = qobject_cast<TPopupEdit *>(Active))
        P->SetText(Text);
      else if (auto *L = qobject_cast<QLineEdit *>(Active))
        L->setText(Text);
    }
  }
}

void TOVFilterVGridCtrl::ApplyToConditions() {
  TOVFilterManager *M = GetFilterManager();
  if (!M || !FFactory || !FGrid || FApplying)
    return;
  FApplying = true;
  try {
    TOVFilterUpdate Update(M);
    TOVFilterItem *Current = M->GetCurrentItem();
    for (TVerticalGridRow *R : EditorRows()) {
      const std::string Name = ConditionNameOfRow(*R);
      if (Name.empty() || !Current)
        continue;
      TOVFilterVGridEditorCtrl *E = GetEditor(Name);
      if (!E)
        continue;
      TOVFilterCondition *C = Current->FindCondition(Name);
      if (!C)
        C = Current->AddCondition(Name, {});
      if (!C)
        continue;
      E->Row = R;
      E->ApplyToCondition(*C);
    }
  } catch (...) {
    FApplying = false;
    throw;
  }
  FApplying = false;
}

void TOVFilterVGridCtrl::InitEdit(TVerticalGridRow *Row, QWidget *Editor) {
  if (!Row || Row->Tag() <= 0 || !GetFilterManager())
    return;
  const std::string Name = ConditionNameOfRow(*Row);
  TOVFilterVGridEditorCtrl *E = Name.empty() ? nullptr : GetEditor(Name);
  if (!E)
    return;
  E->Row = Row;
  if (OnInitEditor)
    OnInitEditor(*this, *E);
  E->InitEditor(Editor);
}

void SetupCFFilterRowProperties(TVerticalGridRow &Row, const TCFField &Field) {
  Row.SetEditorKind(Field.Kind() == TCFFieldKind::cfkString ? widgets::TVGEditorKind::vekText
                                                            : widgets::TVGEditorKind::vekPopup);
}

void TOVFilterVGridCtrl::RebuildCFRows() {
  if (!FGrid)
    return;
  TVerticalGridRow *Category = nullptr;
  for (int I = 0; I < FGrid->RowCount() && !Category; ++I)
    if (FGrid->Row(I)->Kind() == widgets::TVGRowKind::rkCategory && FGrid->Row(I)->Tag() == -2)
      Category = FGrid->Row(I);
  if (!FCFManager) {
    if (Category)
      Category->SetVisible(false);
    return;
  }
  FGrid->BeginUpdate();
  std::vector<std::string> Kept;
  for (int I = FGrid->RowCount() - 1; I >= 0; --I) {
    TVerticalGridRow *R = FGrid->Row(I);
    if (R->Kind() != widgets::TVGRowKind::rkEditor)
      continue;
    const std::string ID = CFIDOfRow(*R);
    if (ID.empty())
      continue;
    const TCFField *F = FCFManager->FindField(ID);
    if (!F || !F->Filtering()) {
      FEditors.erase(CFConditionPrefix + ID);
      FGrid->RemoveRow(R);
      continue;
    }
    Kept.push_back(ID);
    R->SetVisible(F->Active());
    FGrid->MoveRow(R, nullptr, FGrid->RowsOf(nullptr).size());
  }
  for (int I = 0; I < FCFManager->GetFieldCount(); ++I) {
    const TCFField *F = FCFManager->GetField(I);
    if (!F->Filtering() || std::find(Kept.begin(), Kept.end(), F->ID()) != Kept.end())
      continue;
    TVerticalGridRow *R = FGrid->AddEditorRow(
        nullptr, FGrid->objectName() + QStringLiteral("_CFID_") + QString::fromStdString(F->ID()),
        QString::fromStdString(F->Title()),
        F->Kind() == TCFFieldKind::cfkString ? widgets::TVGEditorKind::vekText
                                             : widgets::TVGEditorKind::vekPopup,
        CFFilterRowTag);
    R->SetVisible(F->Active());
    SetupCFFilterRowProperties(*R, *F);
  }
  if (Category) {
    const std::vector<TCFField *> Sorted = FCFManager->GetSortedFields();
    for (size_t Position = 0; Position < Sorted.size(); ++Position) {
      const TCFField *F = Sorted[Position];
      if (!F->Filtering())
        continue;
      TVerticalGridRow *Last = nullptr;
      for (int I = 0; I < FGrid->RowCount(); ++I)
        if (FGrid->Row(I)->Kind() == widgets::TVGRowKind::rkEditor &&
            CFIDOfRow(*FGrid->Row(I)) == F->ID())
          Last = FGrid->Row(I);
      if (!Last)
        continue;
      FGrid->MoveRow(Last, Category, static_cast<int>(Position));
      Last->SetCaption(QString::fromStdString(F->Title()));
    }
  }
  FGrid->EndUpdate();
}

} // namespace zel::client
