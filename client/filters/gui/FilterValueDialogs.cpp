#include "client/filters/gui/FilterValueDialogs.h"

#include "client/core/AppConst.h"
#include "client/core/StatusManager.h"
#include "client/filters/FilterDataObjects.h"
#include "client/ui/DurationEdit.h"
#include "client/ui/SmallControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace zel::client {

namespace {

const QDate DayZero(1899, 12, 30);

QDate ToQDate(double Value) { return DayZero.addDays(static_cast<qint64>(std::floor(Value))); }
double FromQDate(const QDate &Date) { return static_cast<double>(DayZero.daysTo(Date)); }

QString Q(const std::string &Text) { return QString::fromStdString(Text); }

// The check list's tool bar with "Check All" and "Uncheck All".
QToolBar *CheckToolBar(QWidget *Parent, const std::function<void(bool)> &Check) {
  auto *Bar = new QToolBar(Parent);
  Bar->setAccessibleName(QObject::tr("Check tools"));
  QAction *All = Bar->addAction(QObject::tr("Check All"));
  QAction *None = Bar->addAction(QObject::tr("Uncheck All"));
  QObject::connect(All, &QAction::triggered, Parent, [Check] { Check(true); });
  QObject::connect(None, &QAction::triggered, Parent, [Check] { Check(false); });
  return Bar;
}

void AddStatusBar(TFrmBaseEdit *Form) {
  auto *Bar = new TStatusBarWithSizeGrip(Form->pGlobal);
  Bar->setAccessibleName(QObject::tr("Status bar"));
  static_cast<QVBoxLayout *>(Form->pGlobal->layout())->addWidget(Bar);
}

} // namespace

TFilterDialogContext &FilterDialogContext() {
  static TFilterDialogContext Context;
  return Context;
}

// --- check list ---

TFrmEditFilterCheckList::TFrmEditFilterCheckList(QWidget *Parent) : TFrmBaseEdit(Parent) {
  setWindowTitle(tr("Values"));
  EditCaption = NewCaption = windowTitle();
  auto *L = new QVBoxLayout(pMain);
  L->setContentsMargins(0, 0, 0, 0);
  L->addWidget(CheckToolBar(this, [this](bool On) { CheckAll(On); }));
  eList = new QTreeWidget(pMain);
  eList->setAccessibleName(tr("Values"));
  eList->setColumnCount(2);
  eList->setHeaderHidden(true);
  eList->setRootIsDecorated(false);
  eList->header()->setStretchLastSection(true);
  eList->setColumnWidth(0, 24);
  L->addWidget(eList, 1);
  pShowNull = new QWidget(pMain);
  auto *N = new QHBoxLayout(pShowNull);
  N->setContentsMargins(0, 0, 0, 0);
  N->addWidget(new QLabel(tr("Show empty field:"), pShowNull));
  rEmptyYes = new QRadioButton(tr("Yes"), pShowNull);
  rEmptyNo = new QRadioButton(tr("No"), pShowNull);
  rEmptyYes->setAccessibleName(tr("Show empty field: Yes"));
  rEmptyNo->setAccessibleName(tr("Show empty field: No"));
  N->addWidget(rEmptyYes);
  N->addWidget(rEmptyNo);
  N->addStretch(1);
  L->addWidget(pShowNull);
  AddStatusBar(this);
  connect(eList, &QTreeWidget::itemChanged, this, [this] {
    if (!FLoading)
      SetModified(true);
  });
  connect(eList, &QTreeWidget::itemClicked, this, [this] { SetModified(true); });
  connect(rEmptyYes, &QRadioButton::toggled, this, [this] { SetModified(true); });
  connect(rEmptyNo, &QRadioButton::toggled, this, [this] { SetModified(true); });
  resize(260, 300);
}

void TFrmEditFilterCheckList::LoadControls() {
  auto *O = static_cast<TOVArrayFilterDataObject *>(DataObject);
  FLoading = true;
  eList->clear();
  for (int I = 0; I < O->ItemCount(); ++I) {
    const TOVArrayFilterDataObjectItem *Item = O->GetItem(I);
    auto *Entry = new QTreeWidgetItem(eList);
    Entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    Entry->setCheckState(0, Item->Checked ? Qt::Checked : Qt::Unchecked);
    Entry->setText(1, Q(Item->Text));
    if (O->GetImages() && Item->ImageIndex >= 0 &&
        Item->ImageIndex < static_cast<int>(O->GetImages()->Icons.size()))
      Entry->setIcon(1, O->GetImages()->Icons[static_cast<size_t>(Item->ImageIndex)]);
  }
  pShowNull->setVisible(O->GetShowEmptyOption());
  rEmptyYes->setChecked(O->GetEmptyMode() == 0);
  rEmptyNo->setChecked(O->GetEmptyMode() == 1);
  FLoading = false;
}

void TFrmEditFilterCheckList::StoreControls() {
  auto *O = static_cast<TOVArrayFilterDataObject *>(DataObject);
  if (rEmptyYes->isChecked())
    O->SetEmptyMode(0);
  else if (rEmptyNo->isChecked())
    O->SetEmptyMode(1);
  for (int I = 0; I < O->ItemCount() && I < eList->topLevelItemCount(); ++I)
    O->GetItem(I)->Checked = eList->topLevelItem(I)->checkState(0) == Qt::Checked;
}

void TFrmEditFilterCheckList::CheckAll(bool Checked) {
  for (int I = 0; I < eList->topLevelItemCount(); ++I)
    eList->topLevelItem(I)->setCheckState(0, Checked ? Qt::Checked : Qt::Unchecked);
}

// --- status tree ---

TFrmEditFilterStatus::TFrmEditFilterStatus(QWidget *Parent) : TFrmBaseEdit(Parent) {
  setWindowTitle(tr("Statuses"));
  EditCaption = NewCaption = windowTitle();
  auto *L = new QVBoxLayout(pMain);
  L->setContentsMargins(0, 0, 0, 0);
  L->addWidget(CheckToolBar(this, [this](bool On) { CheckAll(On); }));
  treeList = new QTreeWidget(pMain);
  treeList->setAccessibleName(tr("Statuses"));
  treeList->setHeaderHidden(true);
  treeList->setColumnCount(1);
  L->addWidget(treeList, 1);
  AddStatusBar(this);
  connect(treeList, &QTreeWidget::itemChanged, this,
          [this](QTreeWidgetItem *Item) { ItemChanged(Item); });
  resize(260, 320);
}

void TFrmEditFilterStatus::ClearControls() {
  FUpdating = true;
  treeList->clear();
  const TFilterDialogContext &C = FilterDialogContext();
  if (C.StatusManager) {
    const bool Active = C.HideInactiveStatuses;
    std::vector<TOVStatusGroup *> Groups;
    C.StatusManager->GetGroups(Groups, Active);
    for (TOVStatusGroup *G : Groups) {
      std::vector<TOVStatusData *> Statuses;
      C.StatusManager->GetGroupStatuses(Statuses, G->Id(), Active);
      if (Statuses.empty())
        continue;
      auto *Node = new QTreeWidgetItem(treeList);
      Node->setText(0, Q(G->Name()));
      Node->setData(0, Qt::UserRole, G->Id());
      Node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
      Node->setCheckState(0, Qt::Unchecked);
      for (TOVStatusData *S : Statuses) {
        auto *Child = new QTreeWidgetItem(Node);
        Child->setText(0, Q(S->Name()));
        Child->setData(0, Qt::UserRole, S->Id());
        Child->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        Child->setCheckState(0, Qt::Unchecked);
        const int Image = C.StatusManager->GetImageIndex(S->Id());
        if (Image >= 0) {
          QPixmap P;
          P.loadFromData(
              reinterpret_cast<const uchar *>(
                  C.StatusManager->Images()[static_cast<size_t>(Image)].data()),
              static_cast<uint>(C.StatusManager->Images()[static_cast<size_t>(Image)].size()));
          Child->setIcon(0, QIcon(P));
        }
      }
      Node->setExpanded(true);
    }
  }
  FUpdating = false;
}

void TFrmEditFilterStatus::UpdateGroupState(QTreeWidgetItem *Group) {
  int Checked = 0;
  for (int I = 0; I < Group->childCount(); ++I)
    Checked += Group->child(I)->checkState(0) == Qt::Checked;
  Group->setCheckState(0, Checked == 0                     ? Qt::Unchecked
                          : Checked == Group->childCount() ? Qt::Checked
                                                           : Qt::PartiallyChecked);
}

void TFrmEditFilterStatus::LoadControls() {
  auto *O = static_cast<TOVArrayStatusFilterDataObject *>(DataObject);
  FUpdating = true;
  for (int G = 0; G < treeList->topLevelItemCount(); ++G) {
    QTreeWidgetItem *Group = treeList->topLevelItem(G);
    for (int I = 0; I < Group->childCount(); ++I) {
      QTreeWidgetItem *S = Group->child(I);
      S->setCheckState(0, O->Statuses.count(S->data(0, Qt::UserRole).toInt()) ? Qt::Checked
                                                                              : Qt::Unchecked);
    }
    UpdateGroupState(Group);
  }
  FUpdating = false;
}

void TFrmEditFilterStatus::StoreControls() {
  auto *O = static_cast<TOVArrayStatusFilterDataObject *>(DataObject);
  O->Statuses.clear();
  for (int G = 0; G < treeList->topLevelItemCount(); ++G) {
    QTreeWidgetItem *Group = treeList->topLevelItem(G);
    for (int I = 0; I < Group->childCount(); ++I)
      if (Group->child(I)->checkState(0) == Qt::Checked)
        O->Statuses[Group->child(I)->data(0, Qt::UserRole).toInt()] =
            Group->child(I)->text(0).toStdString();
  }
}

void TFrmEditFilterStatus::ItemChanged(QTreeWidgetItem *Item) {
  if (FUpdating)
    return;
  FUpdating = true;
  if (QTreeWidgetItem *Group = Item->parent()) {
    UpdateGroupState(Group);
  } else {
    const Qt::CheckState State = Item->checkState(0) == Qt::Unchecked ? Qt::Unchecked : Qt::Checked;
    Item->setCheckState(0, State);
    for (int I = 0; I < Item->childCount(); ++I)
      Item->child(I)->setCheckState(0, State);
  }
  FUpdating = false;
  SetModified(true);
}

void TFrmEditFilterStatus::CheckAll(bool Checked) {
  FUpdating = true;
  for (int G = 0; G < treeList->topLevelItemCount(); ++G) {
    QTreeWidgetItem *Group = treeList->topLevelItem(G);
    Group->setCheckState(0, Checked ? Qt::Checked : Qt::Unchecked);
    for (int I = 0; I < Group->childCount(); ++I)
      Group->child(I)->setCheckState(0, Checked ? Qt::Checked : Qt::Unchecked);
  }
  FUpdating = false;
  SetModified(true);
}

// --- date condition ---

QDateEdit *TFrmEditDateFilter::NewDateEdit(const QString &Name) {
  auto *E = new QDateEdit(pMain);
  E->setAccessibleName(Name);
  E->setCalendarPopup(true);
  E->setMinimumDate(QDate(1900, 1, 1));
  // The minimum shows as an empty field.
  E->setSpecialValueText(QStringLiteral(" "));
  E->setDate(QDate::currentDate());
  // A Today button inside the field.
  if (auto *Line = E->findChild<QLineEdit *>()) {
    QIcon Icon = QIcon::fromTheme("go-jump-today", style()->standardIcon(QStyle::SP_BrowserReload));
    QAction *Today = Line->addAction(Icon, QLineEdit::TrailingPosition);
    Today->setText(tr("Today"));
    Today->setToolTip(tr("Today"));
    connect(Today, &QAction::triggered, E, [E] { E->setDate(QDate::currentDate()); });
    // Room for the longest date beside the button and the arrow.
    E->setMinimumWidth(E->fontMetrics().horizontalAdvance(QStringLiteral("28 Sep 2026")) + 64);
  }
  return E;
}

bool TFrmEditDateFilter::IsEmptyDate(const QDateEdit *Edit) {
  return Edit->date() == Edit->minimumDate();
}

void TFrmEditDateFilter::SetEmptyDate(QDateEdit *Edit) { Edit->setDate(Edit->minimumDate()); }

TFrmEditDateFilter::TFrmEditDateFilter(QWidget *Parent) : TFrmBaseEdit(Parent) {
  setWindowTitle(tr("Date"));
  EditCaption = NewCaption = windowTitle();
  auto *G = new QGridLayout(pMain);
  rNone = new QRadioButton(tr("None"), pMain);
  rRelative = new QRadioButton(tr("Relative"), pMain);
  rOneDate = new QRadioButton(tr("Date"), pMain);
  rRange = new QRadioButton(tr("Range"), pMain);
  for (QRadioButton *R : {rNone, rRelative, rOneDate, rRange})
    R->setAccessibleName(R->text());
  eRelative = new QComboBox(pMain);
  eRelative->setAccessibleName(tr("Relative period"));
  eRelativeOne = new QComboBox(pMain);
  eRelativeOne->setAccessibleName(tr("Comparison"));
  for (size_t I = 0; I < Vocabularies().Comparisons.size(); ++I)
    eRelativeOne->addItem(Q(Vocabularies().Comparisons[I]), static_cast<int>(I));
  eDateOne = NewDateEdit(tr("Date"));
  eDateBegin = NewDateEdit(tr("Start date"));
  eDateEnd = NewDateEdit(tr("Finish date"));
  chShowDateNull = new QCheckBox(tr("Show empty date"), pMain);
  chShowDateNull->setAccessibleName(chShowDateNull->text());
  G->addWidget(rNone, 0, 0);
  G->addWidget(rRelative, 1, 0);
  G->addWidget(eRelative, 1, 1, 1, 3);
  G->addWidget(rOneDate, 2, 0);
  G->addWidget(eRelativeOne, 2, 1);
  G->addWidget(eDateOne, 2, 2, 1, 2);
  G->addWidget(rRange, 3, 0);
  G->addWidget(eDateBegin, 3, 1);
  G->addWidget(new QLabel(tr(" to "), pMain), 3, 2);
  G->addWidget(eDateEnd, 3, 3);
  G->addWidget(chShowDateNull, 4, 0, 1, 4);
  FOptions = new QWidget(pMain);
  auto *O = new QVBoxLayout(FOptions);
  O->setContentsMargins(0, 0, 0, 0);
  G->addWidget(FOptions, 5, 0, 1, 4);
  G->setRowStretch(6, 1);
  for (QRadioButton *R : {rNone, rRelative, rOneDate, rRange})
    connect(R, &QRadioButton::toggled, this, [this](bool On) {
      if (!On)
        return;
      UpdateEnabled();
      SetModified(true);
    });
  auto Modified = [this] { SetModified(true); };
  connect(eRelative, &QComboBox::currentIndexChanged, this, Modified);
  connect(eRelativeOne, &QComboBox::currentIndexChanged, this, Modified);
  connect(eDateOne, &QDateEdit::dateChanged, this, Modified);
  connect(chShowDateNull, &QCheckBox::toggled, this, Modified);
  // The range stays ordered; the field set here does not react itself.
  connect(eDateBegin, &QDateEdit::dateChanged, this, [this](const QDate &D) {
    if (FAdjusting)
      return;
    FAdjusting = true;
    if (!IsEmptyDate(eDateEnd) && !IsEmptyDate(eDateBegin) && D > eDateEnd->date())
      eDateEnd->setDate(D);
    FAdjusting = false;
    SetModified(true);
  });
  connect(eDateEnd, &QDateEdit::dateChanged, this, [this](const QDate &D) {
    if (FAdjusting)
      return;
    FAdjusting = true;
    if (!IsEmptyDate(eDateEnd) && !IsEmptyDate(eDateBegin) && D < eDateBegin->date())
      eDateBegin->setDate(D);
    FAdjusting = false;
    SetModified(true);
  });
  resize(420, 220);
}

void TFrmEditDateFilter::FillRelative(uint16_t Mask) {
  const QSignalBlocker Block(eRelative);
  eRelative->clear();
  const auto &Names = Vocabularies().RelativePeriodsB;
  for (size_t I = 0; I < Names.size(); ++I)
    if (Mask & (1u << I))
      eRelative->addItem(Q(Names[I]), static_cast<int>(I));
}

void TFrmEditDateFilter::UpdateEnabled() {
  eRelative->setEnabled(rRelative->isChecked());
  eRelativeOne->setEnabled(rOneDate->isChecked());
  eDateOne->setEnabled(rOneDate->isChecked());
  eDateBegin->setEnabled(rRange->isChecked());
  eDateEnd->setEnabled(rRange->isChecked());
}

void TFrmEditDateFilter::ClearControls() {
  FillRelative(4095);
  rNone->setChecked(true);
  eRelative->setCurrentIndex(eRelative->findData(1));
  eRelativeOne->setCurrentIndex(0);
  chShowDateNull->setVisible(true);
  UpdateEnabled();
}

void TFrmEditDateFilter::LoadControls() {
  auto *O = static_cast<TOVDateFilterDataObject *>(DataObject);
  FillRelative(O->RelativeMask);
  QRadioButton *Choice[] = {rNone, rRelative, rOneDate, rRange};
  Choice[O->Kind < 4 ? O->Kind : 0]->setChecked(true);
  eRelative->setCurrentIndex(eRelative->findData(O->RelativeIndex));
  eRelativeOne->setCurrentIndex(eRelativeOne->findData(O->CompareIndex));
  FAdjusting = true;
  eDateOne->setDate(ToQDate(O->OneDate));
  eDateBegin->setDate(ToQDate(O->BeginDate));
  eDateEnd->setDate(ToQDate(O->EndDate));
  FAdjusting = false;
  chShowDateNull->setChecked(O->ShowEmpty);
  chShowDateNull->setVisible(O->AllowEmpty);
  UpdateEnabled();
}

void TFrmEditDateFilter::StoreControls() {
  auto *O = static_cast<TOVDateFilterDataObject *>(DataObject);
  O->Kind = rRelative->isChecked() ? 1 : rOneDate->isChecked() ? 2 : rRange->isChecked() ? 3 : 0;
  if (eRelative->currentIndex() >= 0)
    O->RelativeIndex = eRelative->currentData().toInt();
  if (eRelativeOne->currentIndex() >= 0)
    O->CompareIndex = eRelativeOne->currentData().toInt();
  O->OneDate = FromQDate(eDateOne->date());
  O->BeginDate = FromQDate(eDateBegin->date());
  O->EndDate = FromQDate(eDateEnd->date());
  O->ShowEmpty = chShowDateNull->isChecked() && !chShowDateNull->isHidden();
}

void TFrmEditDateFilter::Validate(bool &OK, QString &Message, bool ShowErrors) {
  QDateEdit *Empty = nullptr;
  QString Field;
  if (rOneDate->isChecked() && IsEmptyDate(eDateOne)) {
    Empty = eDateOne;
    Field = tr("Date");
  } else if (rRange->isChecked() && IsEmptyDate(eDateBegin)) {
    Empty = eDateBegin;
    Field = tr("Start date");
  } else if (rRange->isChecked() && IsEmptyDate(eDateEnd)) {
    Empty = eDateEnd;
    Field = tr("Finish date");
  }
  if (!Empty)
    return;
  OK = false;
  Message = tr("You need to enter '%1'").arg(Field);
  if (ShowErrors)
    Empty->setFocus();
}

TFrmEditDateFilter_Date3::TFrmEditDateFilter_Date3(QWidget *Parent) : TFrmEditDateFilter(Parent) {
  eDateScope = new QComboBox(FOptions);
  eDateScope->setAccessibleName(tr("Scope"));
  eDateScope->addItem(tr("Apply to task range and due date"), 0);
  eDateScope->addItem(tr("Apply to due date only"), 1);
  eDateScope->addItem(tr("Apply to task range only"), 2);
  FOptions->layout()->addWidget(eDateScope);
  connect(eDateScope, &QComboBox::currentIndexChanged, this, [this] { SetModified(true); });
}

void TFrmEditDateFilter_Date3::ClearControls() {
  TFrmEditDateFilter::ClearControls();
  eDateScope->setCurrentIndex(0);
}

void TFrmEditDateFilter_Date3::LoadControls() {
  TFrmEditDateFilter::LoadControls();
  eDateScope->setCurrentIndex(
      eDateScope->findData(static_cast<TOVDateFilterDataObject_Date3 *>(DataObject)->Scope));
}

void TFrmEditDateFilter_Date3::StoreControls() {
  TFrmEditDateFilter::StoreControls();
  static_cast<TOVDateFilterDataObject_Date3 *>(DataObject)->Scope =
      std::max(0, eDateScope->currentData().toInt());
}

// --- numeric comparison ---

TFrmEditFilterNumBase::TFrmEditFilterNumBase(QWidget *Parent) : TFrmBaseEdit(Parent) {
  setWindowTitle(tr("Value"));
  EditCaption = NewCaption = windowTitle();
  eKind = new QComboBox(pMain);
  eKind->setAccessibleName(tr("Comparison"));
  const std::pair<const char *, int> Kinds[] = {{QT_TR_NOOP("None"), 0},
                                                {QT_TR_NOOP("is empty"), 8},
                                                {QT_TR_NOOP("is not empty"), 9},
                                                {QT_TR_NOOP("equal"), 1},
                                                {QT_TR_NOOP("not equal"), 2},
                                                {QT_TR_NOOP("less"), 3},
                                                {QT_TR_NOOP("less or equal"), 4},
                                                {QT_TR_NOOP("greater"), 5},
                                                {QT_TR_NOOP("greater or equal"), 6},
                                                {QT_TR_NOOP("between"), 7}};
  for (const auto &[Text, Kind] : Kinds)
    eKind->addItem(tr(Text), Kind);
  lAnd = new QLabel(tr("and"), pMain);
  connect(eKind, &QComboBox::currentIndexChanged, this, [this] {
    UpdateVisible();
    SetModified(true);
  });
}

void TFrmEditFilterNumBase::CreateEditors() {
  // Placed in units of a twenty-fifth of the Ok button's height.
  const double U = bOk->sizeHint().height() / 25.0;
  auto At = [U](double V) { return static_cast<int>(std::lround(V * U)); };
  eKind->setGeometry(At(8), At(14), At(125), eKind->sizeHint().height());
  Editor1 = CreateValueEditor();
  Editor2 = CreateValueEditor();
  Editor1->setAccessibleName(tr("Value"));
  Editor2->setAccessibleName(tr("Upper value"));
  Editor1->setGeometry(At(139), At(14), At(74), Editor1->sizeHint().height());
  Editor2->setGeometry(At(255), At(14), At(74), Editor2->sizeHint().height());
  lAnd->setGeometry(At(218), At(14), At(34), Editor1->sizeHint().height());
  pMain->setMinimumSize(At(337), At(28) + Editor1->sizeHint().height());
  HookEditor(Editor1, [this] { ValueChanged(true); });
  HookEditor(Editor2, [this] { ValueChanged(false); });
  resize(At(345), sizeHint().height());
  UpdateVisible();
}

QWidget *TFrmEditFilterNumBase::CreateValueEditor() {
  auto *E = new QDoubleSpinBox(pMain);
  // The range rule runs on the finished value, not on each typed digit.
  E->setKeyboardTracking(false);
  E->setRange(-1e12, 1e12);
  E->setDecimals(2);
  return E;
}

void TFrmEditFilterNumBase::HookEditor(QWidget *Editor, std::function<void()> Changed) {
  connect(static_cast<QDoubleSpinBox *>(Editor), &QDoubleSpinBox::valueChanged, this,
          [Changed] { Changed(); });
}

double TFrmEditFilterNumBase::GetEditorValue(QWidget *Editor) const {
  return static_cast<QDoubleSpinBox *>(Editor)->value();
}

void TFrmEditFilterNumBase::SetEditorValue(QWidget *Editor, double Value) {
  static_cast<QDoubleSpinBox *>(Editor)->setValue(Value);
}

int TFrmEditFilterNumBase::SelectedKind() const { return eKind->currentData().toInt(); }

void TFrmEditFilterNumBase::SetKind(int Kind) {
  const int I = eKind->findData(Kind);
  eKind->setCurrentIndex(I < 0 ? 0 : I);
}

void TFrmEditFilterNumBase::UpdateVisible() {
  const int K = SelectedKind();
  if (!Editor1)
    return;
  Editor1->setVisible(K >= 1 && K <= 7);
  Editor2->setVisible(K == 7);
  lAnd->setVisible(K == 7);
}

void TFrmEditFilterNumBase::ValueChanged(bool First) {
  if (FAdjusting)
    return;
  FAdjusting = true;
  const double V1 = GetEditorValue(Editor1), V2 = GetEditorValue(Editor2);
  if (First && V1 > V2)
    SetEditorValue(Editor2, V1);
  else if (!First && V1 > V2)
    SetEditorValue(Editor1, V2);
  FAdjusting = false;
  SetModified(true);
}

void TFrmEditFilterNumBase::ClearControls() {
  SetKind(0);
  UpdateVisible();
}

void TFrmEditFilterNumBase::LoadControls() {
  auto *O = static_cast<TOVNumFilterDataObject *>(DataObject);
  SetKind(O->Kind);
  FAdjusting = true;
  SetEditorValue(Editor1, O->Value1);
  SetEditorValue(Editor2, O->Value2);
  FAdjusting = false;
  UpdateVisible();
}

void TFrmEditFilterNumBase::StoreControls() {
  auto *O = static_cast<TOVNumFilterDataObject *>(DataObject);
  O->Kind = SelectedKind();
  O->Value1 = GetEditorValue(Editor1);
  O->Value2 = GetEditorValue(Editor2);
}

void TFrmEditFilterNumBase::Validate(bool &OK, QString &Message, bool ShowErrors) {
  if (SelectedKind() != 7 || GetEditorValue(Editor1) <= GetEditorValue(Editor2))
    return;
  OK = false;
  Message = tr("The range is invalid: the first value exceeds the second.");
  if (ShowErrors)
    Editor2->setFocus();
}

TFrmEditFilterFloat::TFrmEditFilterFloat(QWidget *Parent) : TFrmEditFilterNumBase(Parent) {
  CreateEditors();
}

QWidget *TFrmEditFilterFloat::CreateValueEditor() {
  auto *E = static_cast<QDoubleSpinBox *>(TFrmEditFilterNumBase::CreateValueEditor());
  E->setDecimals(4);
  return E;
}

TFrmEditFilterCurrency::TFrmEditFilterCurrency(QWidget *Parent) : TFrmEditFilterNumBase(Parent) {
  CreateEditors();
}

QWidget *TFrmEditFilterCurrency::CreateValueEditor() {
  auto *E = static_cast<QDoubleSpinBox *>(TFrmEditFilterNumBase::CreateValueEditor());
  E->setDecimals(4);
  E->setGroupSeparatorShown(false);
  return E;
}

TFrmEditFilterInteger2::TFrmEditFilterInteger2(QWidget *Parent) : TFrmEditFilterNumBase(Parent) {
  CreateEditors();
}

QWidget *TFrmEditFilterInteger2::CreateValueEditor() {
  auto *E = new QSpinBox(pMain);
  E->setKeyboardTracking(false);
  E->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  return E;
}

void TFrmEditFilterInteger2::HookEditor(QWidget *Editor, std::function<void()> Changed) {
  connect(static_cast<QSpinBox *>(Editor), &QSpinBox::valueChanged, this, [Changed] { Changed(); });
}

double TFrmEditFilterInteger2::GetEditorValue(QWidget *Editor) const {
  return static_cast<QSpinBox *>(Editor)->value();
}

void TFrmEditFilterInteger2::SetEditorValue(QWidget *Editor, double Value) {
  static_cast<QSpinBox *>(Editor)->setValue(static_cast<int>(std::lround(Value)));
}

TFrmEditFilterDuration::TFrmEditFilterDuration(QWidget *Parent) : TFrmEditFilterNumBase(Parent) {
  CreateEditors();
}

QWidget *TFrmEditFilterDuration::CreateValueEditor() { return new TDurationEdit(pMain); }

void TFrmEditFilterDuration::HookEditor(QWidget *Editor, std::function<void()> Changed) {
  connect(static_cast<TDurationEdit *>(Editor), &QComboBox::currentTextChanged, this,
          [Changed] { Changed(); });
}

double TFrmEditFilterDuration::GetEditorValue(QWidget *Editor) const {
  return static_cast<TDurationEdit *>(Editor)->GetDays();
}

void TFrmEditFilterDuration::SetEditorValue(QWidget *Editor, double Value) {
  static_cast<TDurationEdit *>(Editor)->SetDays(Value);
}

TFrmBaseEdit *CreateFilterDialog(const QString &ClassName, QWidget *Parent) {
  const QString N = ClassName.toLower();
  if (N == "tfrmeditfilterchecklist")
    return new TFrmEditFilterCheckList(Parent);
  if (N == "tfrmeditfilterstatus")
    return new TFrmEditFilterStatus(Parent);
  if (N == "tfrmeditdatefilter")
    return new TFrmEditDateFilter(Parent);
  if (N == "tfrmeditdatefilter_date3")
    return new TFrmEditDateFilter_Date3(Parent);
  if (N == "tfrmeditfilterinteger2")
    return new TFrmEditFilterInteger2(Parent);
  if (N == "tfrmeditfilterfloat")
    return new TFrmEditFilterFloat(Parent);
  if (N == "tfrmeditfiltercurrency")
    return new TFrmEditFilterCurrency(Parent);
  if (N == "tfrmeditfilterduration")
    return new TFrmEditFilterDuration(Parent);
  return nullptr;
}

} // namespace zel::client
