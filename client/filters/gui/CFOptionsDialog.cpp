#include "client/filters/gui/CFOptionsDialog.h"

#include "client/connection/BridgeClientModule.h"
#include "client/core/AppConst.h"
#include "client/core/EventKinds.h"
#include "client/filters/CustomField.h"
#include "protocol/Command.h"
#include "protocol/MemData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QTreeWidget>

namespace zel::client {

namespace {

QString Q(const std::string &S) { return QString::fromStdString(S); }

std::optional<int64_t> IntOf(const protocol::TMemData &D, const char *Name) {
  const protocol::TField *F = D.FindField(Name);
  if (!F || F->IsNull())
    return std::nullopt;
  return F->AsLargeInt();
}

std::optional<int> SmallOf(const protocol::TMemData &D, const char *Name) {
  const auto V = IntOf(D, Name);
  return V ? std::optional<int>(static_cast<int>(*V)) : std::nullopt;
}

} // namespace

TFrmEditCustomFieldsEVOptions::TFrmEditCustomFieldsEVOptions(QWidget *Parent)
    : TFrmBaseEdit(Parent) {
  EditEventKind = ekTaskEdited;
  auto *G = new QGridLayout(pMain);
  eSide = new QComboBox(pMain);
  eSide->setAccessibleName(tr("Settings for"));
  eSide->addItem(tr("Subgroups&tasks"), 0);
  eSide->addItem(tr("Self"), 1);
  lFields = new QTreeWidget(pMain);
  lFields->setAccessibleName(tr("Custom fields"));
  lFields->setHeaderHidden(true);
  lFields->setRootIsDecorated(false);
  lName = new QLabel(pMain);
  QFont Bold = lName->font();
  Bold.setBold(true);
  lName->setFont(Bold);
  eEnable = new QComboBox(pMain);
  eEnable->setAccessibleName(tr("Enabled"));
  eEnable->addItem(tr("Inherited"), 0);
  eEnable->addItem(tr("Disable"), 3);
  eEnable->addItem(tr("Enable"), 4);
  chView = new QCheckBox(tr("View in preview sections"), pMain);
  rEdit = new QRadioButton(tr("Edit"), pMain);
  rAggregated = new QRadioButton(tr("Aggregated (for taskgroup)"), pMain);
  rCalculated = new QRadioButton(tr("Calculated by custom field formula (for taskgroup)"), pMain);
  eFunction = new QComboBox(pMain);
  eFunction->setAccessibleName(tr("Aggregate function"));
  eSource = new QComboBox(pMain);
  eSource->setAccessibleName(tr("Field"));
  for (QAbstractButton *B :
       std::initializer_list<QAbstractButton *>{chView, rEdit, rAggregated, rCalculated})
    B->setAccessibleName(B->text());
  G->addWidget(new QLabel(tr("Settings for:"), pMain), 0, 0);
  G->addWidget(eSide, 0, 1);
  G->addWidget(lFields, 1, 0, 8, 2);
  G->addWidget(lName, 1, 2, 1, 2);
  G->addWidget(eEnable, 2, 2, 1, 2);
  G->addWidget(chView, 3, 2, 1, 2);
  G->addWidget(rEdit, 4, 2, 1, 2);
  G->addWidget(rAggregated, 5, 2, 1, 2);
  G->addWidget(eFunction, 6, 2);
  G->addWidget(new QLabel(tr("Field:"), pMain), 7, 2);
  G->addWidget(eSource, 7, 3);
  G->addWidget(rCalculated, 8, 2, 1, 2);
  G->setColumnStretch(3, 1);
  G->setRowStretch(9, 1);
  auto Changed = [this] {
    if (FLoading)
      return;
    StoreFieldControls();
    UpdateEnabled();
  };
  connect(eEnable, &QComboBox::currentIndexChanged, this, Changed);
  connect(chView, &QCheckBox::toggled, this, Changed);
  for (QRadioButton *R : {rEdit, rAggregated, rCalculated})
    connect(R, &QRadioButton::toggled, this, Changed);
  connect(eFunction, &QComboBox::currentIndexChanged, this, Changed);
  connect(eSource, &QComboBox::currentIndexChanged, this, Changed);
  connect(eSide, &QComboBox::currentIndexChanged, this, [this] {
    if (!FLoading)
      ChangeSide(eSide->currentData().toInt());
  });
  connect(lFields, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *Now) {
    if (FLoading || !Now)
      return;
    FFocused = Now->data(0, Qt::UserRole).toLongLong();
    LoadFieldControls();
  });
  resize(620, 360);
}

TCFOptionRow *TFrmEditCustomFieldsEVOptions::Row(int64_t CF, int Side) {
  for (TCFOptionRow &R : FRows)
    if (R.CFID == CF && R.IsSelf == Side)
      return &R;
  return nullptr;
}

bool TFrmEditCustomFieldsEVOptions::HasFormula(int64_t CF) const {
  const TCFField *F = CFManager ? CFManager->FindField(std::to_string(CF)) : nullptr;
  return F && F->IsCalculated();
}

void TFrmEditCustomFieldsEVOptions::AddLoadCommands() {
  protocol::TFBCommand *C = GetCurrentCommand();
  qr.Close();
  qr.ClearFields();
  protocol::TFBSQLQuery &Q =
      C->AddSQL("select * from sp_calc_cf_options_for_task(:id_task)", &qr, "qr");
  Q.SetCreateFields(true);
  SetIDParam(Q.ParamByName("id_task"), RecordID);
  FTaskData.Close();
  FTaskData.ClearFields();
  protocol::TFBSQLQuery &T =
      C->AddSQL("select task_type,name from tasks where id=:id_task", &FTaskData, "q_task_type");
  T.SetCreateFields(true);
  SetIDParam(T.ParamByName("id_task"), RecordID);
}

void TFrmEditCustomFieldsEVOptions::ClearControls() {
  FRows.clear();
  for (qr.First(); qr.FieldCount() > 1 && !qr.Eof(); qr.Next()) {
    TCFOptionRow R;
    R.CFID = IntOf(qr, "id_cf").value_or(0);
    if (const protocol::TField *N = qr.FindField("name"); N && !N->IsNull())
      R.Name = N->AsString();
    R.IsSelf = SmallOf(qr, "is_self").value_or(0);
    R.TaskSrc = IntOf(qr, "id_task_src");
    R.Enable = SmallOf(qr, "is_enable");
    R.View = SmallOf(qr, "is_view");
    R.EditKind = SmallOf(qr, "edit_kind");
    R.AgKind = SmallOf(qr, "ag_kind");
    R.CFSrc = IntOf(qr, "id_cf_src");
    FRows.push_back(R);
  }
  std::string Name;
  FTaskData.First();
  if (FTaskData.FieldCount() > 1 && !FTaskData.Eof()) {
    FTaskType = SmallOf(FTaskData, "task_type").value_or(1);
    if (const protocol::TField *N = FTaskData.FindField("name"); N && !N->IsNull())
      Name = N->AsString();
  }
  EditCaption = NewCaption = tr("Edit custom fields options for ") + " '" + Q(Name) + "'";
  FLoading = true;
  FSide = FTaskType == 2 ? 1 : 0;
  eSide->setItemText(1, FTaskType == 2 ? tr("This task") : tr("This task group"));
  eSide->setCurrentIndex(FSide);
  eSide->setEnabled(FTaskType == 1);
  FLoading = false;
  FillList();
}

void TFrmEditCustomFieldsEVOptions::FillList() {
  FLoading = true;
  lFields->clear();
  std::vector<std::pair<int, const TCFOptionRow *>> Listed;
  for (const TCFOptionRow &R : FRows)
    if (R.IsSelf == FSide) {
      const TCFField *F = CFManager ? CFManager->FindField(std::to_string(R.CFID)) : nullptr;
      Listed.emplace_back(F ? F->Follow() : 0, &R);
    }
  std::stable_sort(Listed.begin(), Listed.end(),
                   [](const auto &A, const auto &B) { return A.first < B.first; });
  QTreeWidgetItem *Focus = nullptr;
  for (const auto &[Follow, R] : Listed) {
    auto *Item = new QTreeWidgetItem(lFields, {Q(R->Name)});
    Item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(R->CFID));
    Item->setIcon(0, style()->standardIcon(R->Enable.value_or(0) == 1
                                               ? QStyle::SP_DialogApplyButton
                                               : QStyle::SP_DialogCancelButton));
    if (R->CFID == FFocused)
      Focus = Item;
  }
  if (!Focus && lFields->topLevelItemCount())
    Focus = lFields->topLevelItem(0);
  FFocused = Focus ? Focus->data(0, Qt::UserRole).toLongLong() : -1;
  if (Focus)
    lFields->setCurrentItem(Focus);
  FLoading = false;
  LoadFieldControls();
}

void TFrmEditCustomFieldsEVOptions::LoadFieldControls() {
  FLoading = true;
  const TCFField *F = CFManager ? CFManager->FindField(std::to_string(FFocused)) : nullptr;
  // The aggregate functions the field's kind allows.
  eFunction->clear();
  const auto &Names = Vocabularies().SummaryNames;
  std::vector<int> Allowed = {1, 2, 3, 4, 5};
  if (F && F->Kind() == TCFFieldKind::cfkString)
    Allowed = {1};
  else if (F && (F->Kind() == TCFFieldKind::cfkDate || F->Kind() == TCFFieldKind::cfkTime ||
                 F->Kind() == TCFFieldKind::cfkDateTime || F->Kind() == TCFFieldKind::cfkList))
    Allowed = {4, 5};
  for (int K : Allowed)
    eFunction->addItem(Q(Names.at(static_cast<size_t>(K - 1))), K);
  eSource->clear();
  if (F && CFManager)
    for (const TCFField *Other : CFManager->GetSortedFields())
      if (Other->Active() && Other->Kind() == F->Kind())
        eSource->addItem(Q(Other->Title()), Q(Other->ID()).toLongLong());
  const TCFOptionRow *Parent = Row(FFocused, 2);
  eEnable->setItemText(0, Parent ? (Parent->Enable.value_or(0) == 1 ? tr("Enable by parent")
                                                                    : tr("Disable by parent"))
                                 : tr("Inherited"));
  const TCFOptionRow *Own = Row(FFocused, FSide);
  if (Own) {
    lName->setText(Q(Own->Name));
    const bool Here = Own->TaskSrc && *Own->TaskSrc == RecordID;
    eEnable->setCurrentIndex(eEnable->findData(Here ? 3 + Own->Enable.value_or(0) : 0));
    const TCFOptionRow *From = Here ? Own : Parent;
    if (From) {
      chView->setChecked(From->View.value_or(1) == 1);
      const bool Root = BridgeClient && RecordID == BridgeClient->GetRootTaskID();
      if (From->EditKind.value_or(0) == 1 && !HasFormula(FFocused) && !Root)
        rEdit->setChecked(true);
      else if (From->EditKind.value_or(0) == 3 && HasFormula(FFocused))
        rCalculated->setChecked(true);
      else
        rAggregated->setChecked(true);
      const int Fn = eFunction->findData(From->AgKind.value_or(-1));
      eFunction->setCurrentIndex(Fn < 0 ? 0 : Fn);
      const int Src =
          eSource->findData(QVariant::fromValue<qlonglong>(From->CFSrc.value_or(FFocused)));
      eSource->setCurrentIndex(Src < 0 ? 0 : Src);
    }
  } else {
    lName->clear();
    eEnable->setCurrentIndex(0);
    chView->setChecked(false);
  }
  FLoading = false;
  UpdateEnabled();
}

void TFrmEditCustomFieldsEVOptions::UpdateEnabled() {
  const bool Group = FTaskType == 1;
  const bool Formula = HasFormula(FFocused);
  chView->setEnabled(eEnable->currentData().toInt() == 4);
  rEdit->setEnabled(chView->isEnabled() && !Formula && Group);
  rAggregated->setEnabled(chView->isEnabled() && Group);
  rCalculated->setEnabled(rAggregated->isEnabled() && Formula);
  eFunction->setEnabled(rAggregated->isEnabled() && rAggregated->isChecked());
  eSource->setEnabled(eFunction->isEnabled());
  for (QWidget *W :
       std::initializer_list<QWidget *>{rEdit, rAggregated, rCalculated, eFunction, eSource})
    W->setVisible(Group);
}

void TFrmEditCustomFieldsEVOptions::StoreFieldControls() {
  TCFOptionRow *Own = Row(FFocused, FSide);
  if (!Own)
    return;
  const TCFOptionRow *Parent = Row(FFocused, 2);
  const bool HasParent = Parent && Parent->Enable.has_value();
  const int Choice = eEnable->currentData().toInt();
  if (Choice == 3 || Choice == 4) {
    Own->Enable = Choice == 4 ? 1 : 0;
    Own->TaskSrc = RecordID;
  } else {
    // Inherited: the item follows its parent again.
    Own->Enable = HasParent ? *Parent->Enable : 0;
    Own->TaskSrc = HasParent ? Parent->TaskSrc.value_or(-1) : -1;
  }
  Own->View = chView->isChecked() ? 1 : 0;
  Own->EditKind = rEdit->isChecked() ? 1 : rAggregated->isChecked() ? 2 : 3;
  Own->AgKind = eFunction->currentIndex() >= 0 ? eFunction->currentData().toInt() : 0;
  Own->CFSrc = eSource->currentIndex() >= 0 ? eSource->currentData().toLongLong() : 0;
  Own->Changed = true;
  if (QTreeWidgetItem *Item = lFields->currentItem())
    Item->setIcon(0, style()->standardIcon(Own->Enable.value_or(0) == 1
                                               ? QStyle::SP_DialogApplyButton
                                               : QStyle::SP_DialogCancelButton));
  SetModified(true);
}

void TFrmEditCustomFieldsEVOptions::FocusField(int64_t ID) {
  for (int I = 0; I < lFields->topLevelItemCount(); ++I)
    if (lFields->topLevelItem(I)->data(0, Qt::UserRole).toLongLong() == ID)
      lFields->setCurrentItem(lFields->topLevelItem(I));
}

void TFrmEditCustomFieldsEVOptions::ChangeSide(int Side) {
  FSide = Side;
  FLoading = true;
  eSide->setCurrentIndex(eSide->findData(Side));
  FLoading = false;
  FillList();
}

void TFrmEditCustomFieldsEVOptions::BeforeSaveQueries() {
  if (BridgeClient)
    BridgeClient->AddCheckEditable(RecordID, CurrentUserID);
}

void TFrmEditCustomFieldsEVOptions::AfterSaveQueries() {
  protocol::TFBCommand *C = GetCurrentCommand();
  if (!C)
    return;
  // Only rows the user changed are written: browsing rewrites nothing.
  std::vector<const TCFOptionRow *> Changed;
  for (const TCFOptionRow &R : FRows)
    if (R.IsSelf != 2 && R.Changed)
      Changed.push_back(&R);
  if (!Changed.empty()) {
    protocol::TFBSQLQuery &Q =
        C->AddSQL("execute procedure sp_write_cf_options_for_task(:id_task, :id_cf, :is_self, "
                  ":id_task_src, :is_enable, :is_view, :edit_kind, :ag_kind, :id_cf_src)",
                  nullptr, "WriteCFOptions");
    for (const TCFOptionRow *R : Changed) {
      Q.AddParamList();
      SetIDParam(Q.ParamByName("id_task"), RecordID);
      SetIDParam(Q.ParamByName("id_cf"), R->CFID);
      Q.ParamByName("is_self").SetAsInteger(R->IsSelf);
      SetIDParam(Q.ParamByName("id_task_src"), R->TaskSrc.value_or(-1));
      Q.ParamByName("is_enable").SetAsInteger(R->Enable.value_or(0));
      Q.ParamByName("is_view").SetAsInteger(R->View.value_or(0));
      Q.ParamByName("edit_kind").SetAsInteger(R->EditKind.value_or(0));
      Q.ParamByName("ag_kind").SetAsInteger(R->AgKind.value_or(0));
      SetIDParam(Q.ParamByName("id_cf_src"), R->CFSrc.value_or(0));
    }
  }
  SetIDParam(C->AddSQL("execute procedure SP_TASK_TOUCH_WITH_SUBTASK_Calc(:id)").ParamByName("id"),
             RecordID);
  if (BridgeClient)
    BridgeClient->AddRecalcTask(false);
}

} // namespace zel::client
