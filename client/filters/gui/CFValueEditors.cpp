#include "client/filters/gui/CFValueEditors.h"

#include "client/filters/CustomField.h"
#include "client/ui/DurationEdit.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QDoubleValidator>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QRegularExpressionValidator>
#include <QSaveFile>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zel::client {

namespace {

const char *const TagProperty = "zelTag";
const char *const EditorProperty = "zelEditor";
const char *const TimeEditorProperty = "zelTimeEditor";
const QDate DayZero(1899, 12, 30);

QString Q(const std::string &S) { return QString::fromStdString(S); }

QDateEdit *NewDateEdit(QWidget *Owner) {
  auto *E = new QDateEdit(Owner);
  E->setCalendarPopup(true);
  E->setMinimumDate(QDate(1900, 1, 1));
  E->setSpecialValueText(QStringLiteral(" ")); // the minimum stands for no date
  E->setDate(E->minimumDate());
  return E;
}
bool DateEmpty(const QDateEdit *E) { return E->date() == E->minimumDate(); }

QLineEdit *NewTimeEdit(QWidget *Owner) {
  auto *E = new QLineEdit(Owner);
  E->setPlaceholderText(QStringLiteral("hh:mm"));
  E->setValidator(
      new QRegularExpressionValidator(QRegularExpression("([01]?[0-9]|2[0-3]):[0-5][0-9]"), E));
  return E;
}
// Fraction of a day; none when empty or incomplete.
std::optional<double> TimeOf(const QLineEdit *E) {
  if (!E->hasAcceptableInput())
    return std::nullopt;
  const QTime T = QTime::fromString(E->text(), "H:mm");
  return T.isValid() ? std::optional(QTime(0, 0).msecsTo(T) / 86400000.0) : std::nullopt;
}
void SetTime(QLineEdit *E, double Fraction) {
  E->setText(QTime(0, 0)
                 .addMSecs(static_cast<int>(std::lround(Fraction * 86400000.0)) % 86400000)
                 .toString("HH:mm"));
}

bool Shown(const std::vector<std::string> &IDs, const std::string &ID) {
  return std::find(IDs.begin(), IDs.end(), ID) != IDs.end();
}

QWidget *EditorOf(const QWidget *Item) {
  return Item ? Item->property(EditorProperty).value<QWidget *>() : nullptr;
}

TVariant ReadValue(const TCFField &F, const QWidget *Item) {
  QWidget *E = EditorOf(Item);
  if (!E)
    return {};
  switch (F.Kind()) {
  case TCFFieldKind::cfkInteger: {
    auto *L = static_cast<QLineEdit *>(E);
    bool Ok = false;
    const long long V = L->text().toLongLong(&Ok);
    return Ok && L->hasAcceptableInput() ? TVariant(V) : TVariant();
  }
  case TCFFieldKind::cfkString: {
    const QString T = static_cast<QLineEdit *>(E)->text();
    return T.isEmpty() ? TVariant() : TVariant(T.toStdString());
  }
  case TCFFieldKind::cfkDate: {
    auto *D = static_cast<QDateEdit *>(E);
    return DateEmpty(D) ? TVariant() : TVariant(static_cast<double>(DayZero.daysTo(D->date())));
  }
  case TCFFieldKind::cfkTime: {
    const auto T = TimeOf(static_cast<QLineEdit *>(E));
    return T ? TVariant(*T) : TVariant();
  }
  case TCFFieldKind::cfkDateTime: {
    auto *D = static_cast<QDateEdit *>(E);
    const auto T = TimeOf(Item->property(TimeEditorProperty).value<QLineEdit *>());
    // A date without a time is no value.
    if (DateEmpty(D) || !T)
      return {};
    return TVariant(static_cast<double>(DayZero.daysTo(D->date())) + *T);
  }
  case TCFFieldKind::cfkList: {
    auto *C = static_cast<QComboBox *>(E);
    return C->currentIndex() < 0 ? TVariant() : TVariant(C->currentData().toString().toStdString());
  }
  case TCFFieldKind::cfkCurrency: {
    auto *L = static_cast<QLineEdit *>(E);
    bool Ok = false;
    const double V = QLocale().toDouble(L->text(), &Ok);
    return Ok ? TVariant(V) : TVariant();
  }
  case TCFFieldKind::cfkFloat: return TVariant(static_cast<QDoubleSpinBox *>(E)->value());
  case TCFFieldKind::cfkDuration: return TVariant(static_cast<TDurationEdit *>(E)->GetDays());
  }
  return {};
}

void WriteValue(const TCFField &F, QWidget *Item, const TVariant &V) {
  QWidget *E = EditorOf(Item);
  if (!E)
    return;
  const bool None = V.IsEmpty() || V.IsNull();
  switch (F.Kind()) {
  case TCFFieldKind::cfkInteger:
    static_cast<QLineEdit *>(E)->setText(None ? QString() : QString::number(V.AsInteger()));
    break;
  case TCFFieldKind::cfkString:
    static_cast<QLineEdit *>(E)->setText(None ? QString() : Q(V.AsString()));
    break;
  case TCFFieldKind::cfkDate: {
    auto *D = static_cast<QDateEdit *>(E);
    D->setDate(None ? D->minimumDate()
                    : DayZero.addDays(static_cast<qint64>(std::floor(V.AsFloat()))));
    break;
  }
  case TCFFieldKind::cfkTime:
    if (None)
      static_cast<QLineEdit *>(E)->clear();
    else
      SetTime(static_cast<QLineEdit *>(E), V.AsFloat() - std::floor(V.AsFloat()));
    break;
  case TCFFieldKind::cfkDateTime: {
    auto *D = static_cast<QDateEdit *>(E);
    auto *T = Item->property(TimeEditorProperty).value<QLineEdit *>();
    if (None) {
      D->setDate(D->minimumDate());
      T->clear();
    } else {
      D->setDate(DayZero.addDays(static_cast<qint64>(std::floor(V.AsFloat()))));
      SetTime(T, V.AsFloat() - std::floor(V.AsFloat()));
    }
    break;
  }
  case TCFFieldKind::cfkList: {
    auto *C = static_cast<QComboBox *>(E);
    C->setCurrentIndex(None ? -1 : C->findData(Q(V.AsString())));
    break;
  }
  case TCFFieldKind::cfkCurrency:
    static_cast<QLineEdit *>(E)->setText(None ? QString()
                                              : QLocale().toString(V.AsFloat(), 'f', 4));
    break;
  case TCFFieldKind::cfkFloat:
    static_cast<QDoubleSpinBox *>(E)->setValue(None ? 0 : V.AsFloat());
    break;
  case TCFFieldKind::cfkDuration: {
    auto *D = static_cast<TDurationEdit *>(E);
    D->SetMinutes(0);
    if (!None)
      D->SetDays(V.AsFloat());
    break;
  }
  }
}

void HookChange(QWidget *E, const std::function<void()> &OnChange) {
  if (!OnChange || !E)
    return;
  if (auto *L = qobject_cast<QLineEdit *>(E))
    QObject::connect(L, &QLineEdit::textChanged, E, [OnChange] { OnChange(); });
  else if (auto *D = qobject_cast<QDateEdit *>(E))
    QObject::connect(D, &QDateEdit::dateChanged, E, [OnChange] { OnChange(); });
  else if (auto *S = qobject_cast<QDoubleSpinBox *>(E))
    QObject::connect(S, &QDoubleSpinBox::valueChanged, E, [OnChange] { OnChange(); });
  else if (auto *C = qobject_cast<QComboBox *>(E))
    QObject::connect(C, &QComboBox::currentTextChanged, E, [OnChange] { OnChange(); });
}

} // namespace

// --- layout control ---

TCFLayoutControl::TCFLayoutControl(QWidget *Parent) : QWidget(Parent) {
  setAccessibleName(tr("Custom fields"));
  FLayout = new QVBoxLayout(this);
  FLayout->addStretch(1);
}

QWidget *TCFLayoutControl::FindItem(const QString &Name) const {
  for (QWidget *I : FItems)
    if (I->objectName() == Name)
      return I;
  return nullptr;
}

QWidget *TCFLayoutControl::AddItem(const QString &Name, const QString &Caption, QWidget *Editor) {
  auto *Item = new QWidget(this);
  Item->setObjectName(Name);
  auto *L = new QHBoxLayout(Item);
  L->setContentsMargins(0, 0, 0, 0);
  auto *Label = new QLabel(Caption, Item);
  Label->setObjectName("caption");
  Label->setMinimumWidth(120);
  L->addWidget(Label);
  if (Editor) {
    Editor->setParent(Item);
    L->addWidget(Editor, 1);
    Label->setBuddy(Editor);
  }
  Item->setProperty(EditorProperty, QVariant::fromValue<QWidget *>(Editor));
  FItems.push_back(Item);
  Item->hide();
  return Item;
}

void TCFLayoutControl::SetItemShown(QWidget *Item, bool On) {
  FLayout->removeWidget(Item);
  Item->setVisible(On);
  if (!On)
    return;
  // Shown items keep the restored order, else their creation order.
  std::vector<QWidget *> Order = FItems;
  if (!FRestoredOrder.empty())
    std::stable_sort(Order.begin(), Order.end(), [this](QWidget *A, QWidget *B) {
      auto Pos = [this](QWidget *W) {
        auto It =
            std::find(FRestoredOrder.begin(), FRestoredOrder.end(), W->objectName().toStdString());
        return It == FRestoredOrder.end() ? FRestoredOrder.size()
                                          : size_t(It - FRestoredOrder.begin());
      };
      return Pos(A) < Pos(B);
    });
  int At = 0;
  for (QWidget *W : Order) {
    if (W == Item)
      break;
    if (ItemShown(W))
      ++At;
  }
  FLayout->insertWidget(At, Item);
}

bool TCFLayoutControl::ItemShown(const QWidget *Item) const {
  return FLayout->indexOf(const_cast<QWidget *>(Item)) >= 0;
}

std::string TCFLayoutControl::SaveLayoutText() const {
  std::string Text;
  for (int I = 0; I < FLayout->count(); ++I)
    if (QWidget *W = FLayout->itemAt(I)->widget())
      Text += W->objectName().toStdString() + "\n";
  return Text;
}

void TCFLayoutControl::RestoreLayoutText(const std::string &Text) {
  FRestoredOrder.clear();
  for (const QString &Line : Q(Text).split('\n', Qt::SkipEmptyParts))
    FRestoredOrder.push_back(Line.trimmed().toStdString());
  for (QWidget *W : FItems)
    if (ItemShown(W))
      SetItemShown(W, true);
}

bool TCFLayoutControl::SaveToFile(const std::string &Path) const {
  QSaveFile F(Q(Path));
  if (!F.open(QIODevice::WriteOnly))
    return false;
  const std::string Text = SaveLayoutText();
  F.write(Text.data(), static_cast<qint64>(Text.size()));
  return F.commit();
}

bool TCFLayoutControl::RestoreFromFile(const std::string &Path) {
  QFile F(Q(Path));
  if (!F.open(QIODevice::ReadOnly))
    return false;
  RestoreLayoutText(F.readAll().toStdString());
  return true;
}

// --- functions ---

QString CFLayoutItemName(const std::string &ID) { return "lcCF_" + Q(ID); }

std::vector<std::string> ParseShownIDs(const std::string &Text) {
  std::vector<std::string> IDs;
  for (const QString &Part : Q(Text).split(QRegularExpression("[,;]"), Qt::SkipEmptyParts))
    if (!Part.trimmed().isEmpty())
      IDs.push_back(Part.trimmed().toStdString());
  return IDs;
}

void SetupCFEditProperties(QWidget *Editor, const TCFField &F) {
  if (!Editor)
    return;
  switch (F.Kind()) {
  case TCFFieldKind::cfkInteger: {
    auto *L = static_cast<QLineEdit *>(Editor);
    L->setClearButtonEnabled(true);
    L->setValidator(new QRegularExpressionValidator(QRegularExpression("-?\\d{1,9}"), L));
    break;
  }
  case TCFFieldKind::cfkString: static_cast<QLineEdit *>(Editor)->setMaxLength(255); break;
  case TCFFieldKind::cfkList: {
    auto *C = static_cast<QComboBox *>(Editor);
    C->clear();
    for (int I = 0; I < F.ItemCount(); ++I) {
      const TCFFieldArrayItem *Item = F.Item(I);
      const int Image = F.ItemImageIndex(I);
      QIcon Icon;
      if (Image >= 0 && Image < static_cast<int>(F.Images().size())) {
        QPixmap P;
        const std::string &B = F.Images()[static_cast<size_t>(Image)];
        P.loadFromData(reinterpret_cast<const uchar *>(B.data()), static_cast<uint>(B.size()));
        Icon = QIcon(P);
      }
      C->addItem(Icon, Q(Item->Title()), Q(Item->Value()));
    }
    C->setCurrentIndex(-1);
    break;
  }
  case TCFFieldKind::cfkCurrency: {
    auto *L = static_cast<QLineEdit *>(Editor);
    L->setMaxLength(11);
    auto *V = new QDoubleValidator(L);
    V->setDecimals(4);
    V->setNotation(QDoubleValidator::StandardNotation);
    L->setValidator(V);
    break;
  }
  case TCFFieldKind::cfkFloat: {
    auto *S = static_cast<QDoubleSpinBox *>(Editor);
    S->setRange(-1e12, 1e12);
    S->setDecimals(4);
    break;
  }
  default: break;
  }
}

QWidget *CreateCFEdit(const TCFField &F, QWidget *Owner) {
  QWidget *E = nullptr;
  switch (F.Kind()) {
  case TCFFieldKind::cfkInteger:
  case TCFFieldKind::cfkString:
  case TCFFieldKind::cfkCurrency: E = new QLineEdit(Owner); break;
  case TCFFieldKind::cfkDate: E = NewDateEdit(Owner); break;
  case TCFFieldKind::cfkTime: E = NewTimeEdit(Owner); break;
  case TCFFieldKind::cfkDateTime: return nullptr;
  case TCFFieldKind::cfkList: E = new QComboBox(Owner); break;
  case TCFFieldKind::cfkFloat: E = new QDoubleSpinBox(Owner); break;
  case TCFFieldKind::cfkDuration: E = new TDurationEdit(Owner); break;
  }
  E->setAccessibleName(Q(F.Title()));
  SetupCFEditProperties(E, F);
  return E;
}

void SetCFLayoutItem(const TCFField &F, QWidget *Item) {
  if (auto *Label = Item->findChild<QLabel *>("caption"))
    Label->setText(Q(F.Title()));
  Item->setObjectName(CFLayoutItemName(F.ID()));
  bool Ok = false;
  const qlonglong Tag = Q(F.ID()).toLongLong(&Ok);
  Item->setProperty(TagProperty, Ok ? Tag : 0);
}

void CreateCFEditors(const TCFManager *M, TCFLayoutControl *Layout, const std::string &LayoutFile,
                     const std::vector<std::string> &ShownIDs,
                     const std::function<void()> &OnChange) {
  if (!M || !Layout)
    return;
  if (!LayoutFile.empty())
    Layout->RestoreFromFile(LayoutFile);
  for (const TCFField *F : M->GetSortedFields()) {
    if (!F->Active() || F->IsCalculated())
      continue; // calculated fields get no editor
    QWidget *Item = Layout->FindItem(CFLayoutItemName(F->ID()));
    if (!Item) {
      if (F->Kind() == TCFFieldKind::cfkDateTime) {
        auto *Group = new QWidget;
        auto *L = new QHBoxLayout(Group);
        L->setContentsMargins(0, 0, 0, 0);
        QDateEdit *D = NewDateEdit(Group);
        QLineEdit *T = NewTimeEdit(Group);
        D->setAccessibleName(Q(F->Title()));
        T->setAccessibleName(Q(F->Title()) + QObject::tr(" (time)"));
        L->addWidget(D, 1);
        L->addWidget(T);
        Item = Layout->AddItem(CFLayoutItemName(F->ID()), Q(F->Title()), Group);
        Item->setProperty(EditorProperty, QVariant::fromValue<QWidget *>(D));
        Item->setProperty(TimeEditorProperty, QVariant::fromValue<QLineEdit *>(T));
        HookChange(D, OnChange);
        HookChange(T, OnChange);
      } else {
        QWidget *E = CreateCFEdit(*F, Layout);
        Item = Layout->AddItem(CFLayoutItemName(F->ID()), Q(F->Title()), E);
        HookChange(E, OnChange);
      }
      SetCFLayoutItem(*F, Item);
      const TVariant &Default = F->DefaultValue();
      if (!Default.IsEmpty() && !Default.IsNull())
        WriteValue(*F, Item, Default);
    }
    Layout->SetItemShown(Item, Shown(ShownIDs, F->ID()));
  }
}

void ReadCFEditorValues(const TCFManager *M, const TCFLayoutControl *Layout, TCFValues &Values,
                        const std::vector<std::string> &ShownIDs) {
  Values.clear();
  if (!M || !Layout)
    return;
  for (int I = 0; I < M->GetFieldCount(); ++I) {
    const TCFField &F = *M->GetField(I);
    const QWidget *Item = Layout->FindItem(CFLayoutItemName(F.ID()));
    if (Item && Shown(ShownIDs, F.ID()))
      Values[F.ID()] = ReadValue(F, Item);
  }
}

void WriteCFEditorValues(const TCFManager *M, TCFLayoutControl *Layout, const TCFValues &Values,
                         const std::vector<std::string> &ShownIDs) {
  if (!M || !Layout)
    return;
  for (int I = 0; I < M->GetFieldCount(); ++I) {
    const TCFField &F = *M->GetField(I);
    QWidget *Item = Layout->FindItem(CFLayoutItemName(F.ID()));
    if (!Item || !Shown(ShownIDs, F.ID()))
      continue;
    auto It = Values.find(F.ID());
    WriteValue(F, Item, It == Values.end() ? TVariant() : It->second);
  }
}

bool CheckRequiredCFValues(const TCFManager *M, const TCFLayoutControl *Layout, QString &Message,
                           const std::vector<std::string> &ShownIDs, QWidget *&Editor) {
  Editor = nullptr;
  if (!M || !Layout)
    return true;
  for (const TCFField *F : M->GetSortedFields()) {
    if (!F->Requared() || !F->Active() || F->IsCalculated() || !Shown(ShownIDs, F->ID()))
      continue;
    const QWidget *Item = Layout->FindItem(CFLayoutItemName(F->ID()));
    if (!Item)
      continue;
    const TVariant V = ReadValue(*F, Item);
    if (V.IsEmpty() || V.IsNull() || (V.Type() == TVariantType::vtString && V.AsString().empty())) {
      Message = QObject::tr("You need to fill '%1'.").arg(Q(F->Title()));
      Editor = EditorOf(Item);
      return false;
    }
  }
  return true;
}

} // namespace zel::client
