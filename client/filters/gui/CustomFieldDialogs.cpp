#include "client/filters/gui/CustomFieldDialogs.h"

#include "client/filters/CalcField.h"
#include "client/filters/ExprFunctions.h"
#include "client/filters/ExprTypes.h"
#include "client/ui/DurationEdit.h"

#include <QAbstractItemView>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStringListModel>
#include <QTextBlock>
#include <QTimeEdit>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace zel::client {

namespace {

QString Q(const std::string &S) { return QString::fromStdString(S); }

const QDate DayZero(1899, 12, 30);
QDate ToQDate(double V) { return DayZero.addDays(static_cast<qint64>(std::floor(V))); }
QTime ToQTime(double V) {
  const double Frac = V - std::floor(V);
  return QTime(0, 0).addMSecs(static_cast<int>(std::lround(Frac * 86400000.0)) % 86400000);
}
double FromQDate(const QDate &D) { return static_cast<double>(DayZero.daysTo(D)); }
double FromQTime(const QTime &T) { return QTime(0, 0).msecsTo(T) / 86400000.0; }

class TLineNumbers : public QWidget {
public:
  explicit TLineNumbers(TCFFormulaEdit *Edit) : QWidget(Edit), FEdit(Edit) {}
  QSize sizeHint() const override { return {FEdit->LineNumberAreaWidth(), 0}; }

protected:
  void paintEvent(QPaintEvent *Event) override { FEdit->PaintLineNumbers(Event); }

private:
  TCFFormulaEdit *FEdit;
};

// Codes are typed in lower case: capitals become small letters.
class TCodeValidator : public QRegularExpressionValidator {
public:
  explicit TCodeValidator(QObject *Parent)
      : QRegularExpressionValidator(QRegularExpression("[a-zA-Z]+[a-zA-Z0-9_]*"), Parent) {}
  State validate(QString &Input, int &Pos) const override {
    Input = Input.toLower();
    return QRegularExpressionValidator::validate(Input, Pos);
  }
};

bool IsTokenEnd(QChar C) { return QStringLiteral("()[]. +-/*$,<>=").contains(C); }

} // namespace

QString CFKindText(TCFFieldKind Kind) {
  return QCoreApplication::translate("zel::client::CustomFields", CFFieldKindName(Kind));
}

std::vector<TFormulaSpan> FormulaSpans(const QString &T) {
  std::vector<TFormulaSpan> Spans;
  int I = 0;
  const int N = static_cast<int>(T.size());
  while (I < N) {
    const QChar C = T[I];
    if (C == '"' || C == '\'') {
      int J = I + 1;
      while (J < N && T[J] != C)
        ++J;
      Spans.push_back({TFormulaSpan::skString, I, std::min(J + 1, N) - I});
      I = J + 1;
    } else if (C.isDigit()) {
      int J = I;
      while (J < N && (T[J].isDigit() || T[J] == '.'))
        ++J;
      Spans.push_back({TFormulaSpan::skNumber, I, J - I});
      I = J;
    } else if (C == '$') {
      int J = I + 1;
      while (J < N && (T[J].isLetterOrNumber() || T[J] == '_'))
        ++J;
      Spans.push_back({TFormulaSpan::skField, I, J - I});
      I = J;
    } else if (C.isLetter()) {
      int J = I;
      while (J < N && (T[J].isLetterOrNumber() || T[J] == '_'))
        ++J;
      if (FunctionTable().Find(T.mid(I, J - I).toStdString()))
        Spans.push_back({TFormulaSpan::skFunction, I, J - I});
      I = J;
    } else {
      ++I;
    }
  }
  return Spans;
}

namespace {
QTextCharFormat FormatOf(TFormulaSpan::TKind K) {
  QTextCharFormat F;
  switch (K) {
  case TFormulaSpan::skNumber: F.setForeground(QColor(Qt::magenta)); break;
  case TFormulaSpan::skString: F.setForeground(QColor(128, 0, 128)); break;
  case TFormulaSpan::skField:
    F.setForeground(QColor(Qt::darkBlue));
    F.setFontWeight(QFont::Bold);
    break;
  case TFormulaSpan::skFunction: F.setFontWeight(QFont::Bold); break;
  }
  return F;
}
} // namespace

QString FormulaToHtml(const QString &Formula) {
  QString Html;
  const QStringList Lines = Formula.split('\n');
  for (int L = 0; L < Lines.size(); ++L) {
    const QString &Line = Lines[L];
    int At = 0;
    for (const TFormulaSpan &S : FormulaSpans(Line)) {
      Html += Line.mid(At, S.Start - At).toHtmlEscaped();
      const QTextCharFormat F = FormatOf(S.Kind);
      QString Style = "color:" + F.foreground().color().name() + ";";
      if (F.fontWeight() == QFont::Bold)
        Style += "font-weight:bold;";
      Html += "<span style=\"" + Style + "\">" + Line.mid(S.Start, S.Length).toHtmlEscaped() +
              "</span>";
      At = S.Start + S.Length;
    }
    Html += Line.mid(At).toHtmlEscaped();
    if (L + 1 < Lines.size())
      Html += "<br>";
  }
  return Html;
}

void TCFFormulaHighlighter::highlightBlock(const QString &Text) {
  for (const TFormulaSpan &S : FormulaSpans(Text))
    setFormat(S.Start, S.Length, FormatOf(S.Kind));
}

// --- formula editor ---

TCFFormulaEdit::TCFFormulaEdit(QWidget *Parent) : QPlainTextEdit(Parent) {
  setAccessibleName(tr("Formula"));
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  new TCFFormulaHighlighter(document());
  FLineNumbers = new TLineNumbers(this);
  FCompleter = new QCompleter(this);
  FCompleter->setWidget(this);
  FCompleter->setCaseSensitivity(Qt::CaseInsensitive);
  FCompleter->setCompletionMode(QCompleter::PopupCompletion);
  FCompleter->setModel(new QStringListModel(FCompleter));
  connect(FCompleter, qOverload<const QString &>(&QCompleter::activated), this,
          [this](const QString &T) { InsertCompletion(T); });
  FDollarTimer = new QTimer(this);
  FDollarTimer->setSingleShot(true);
  FDollarTimer->setInterval(400);
  connect(FDollarTimer, &QTimer::timeout, this, [this] { ShowCompletion(); });
  connect(this, &QPlainTextEdit::blockCountChanged, this,
          [this] { setViewportMargins(LineNumberAreaWidth(), 0, 0, 0); });
  connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect &R, int Dy) {
    if (Dy)
      FLineNumbers->scroll(0, Dy);
    else
      FLineNumbers->update(0, R.y(), FLineNumbers->width(), R.height());
  });
  setViewportMargins(LineNumberAreaWidth(), 0, 0, 0);
}

void TCFFormulaEdit::SetCompletions(const QStringList &Codes, const QStringList &Functions) {
  static_cast<QStringListModel *>(FCompleter->model())->setStringList(Codes + Functions);
}

int TCFFormulaEdit::LineNumberAreaWidth() const {
  const int Digits = QString::number(std::max(1, blockCount())).size();
  return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * Digits;
}

void TCFFormulaEdit::resizeEvent(QResizeEvent *Event) {
  QPlainTextEdit::resizeEvent(Event);
  const QRect R = contentsRect();
  FLineNumbers->setGeometry(QRect(R.left(), R.top(), LineNumberAreaWidth(), R.height()));
}

void TCFFormulaEdit::PaintLineNumbers(QPaintEvent *Event) {
  QPainter P(FLineNumbers);
  P.fillRect(Event->rect(), palette().color(QPalette::Window));
  QTextBlock B = firstVisibleBlock();
  int Top = static_cast<int>(blockBoundingGeometry(B).translated(contentOffset()).top());
  while (B.isValid() && Top <= Event->rect().bottom()) {
    const int Bottom = Top + static_cast<int>(blockBoundingRect(B).height());
    if (B.isVisible())
      P.drawText(0, Top, FLineNumbers->width() - 4, fontMetrics().height(), Qt::AlignRight,
                 QString::number(B.blockNumber() + 1));
    B = B.next();
    Top = Bottom;
  }
}

QString TCFFormulaEdit::WordUnderCursor() const {
  QTextCursor C = textCursor();
  const QString Line = C.block().text();
  int Start = C.positionInBlock();
  while (Start > 0 && !IsTokenEnd(Line[Start - 1]))
    --Start;
  return Line.mid(Start, C.positionInBlock() - Start);
}

void TCFFormulaEdit::ShowCompletion() {
  FCompleter->setCompletionPrefix(WordUnderCursor());
  QRect R = cursorRect();
  R.setWidth(FCompleter->popup()->sizeHintForColumn(0) + 24);
  FCompleter->complete(R);
}

void TCFFormulaEdit::InsertCompletion(const QString &Text) {
  // Entries read "code : Type" or "Name(Val)": only the name goes in.
  QString Name = Text.section(' ', 0, 0);
  if (Name.endsWith(QLatin1String("(Val)")))
    Name.chop(5);
  QTextCursor C = textCursor();
  for (qsizetype I = 0; I < WordUnderCursor().size(); ++I)
    C.deletePreviousChar();
  C.insertText(Name);
  setTextCursor(C);
}

void TCFFormulaEdit::keyPressEvent(QKeyEvent *Event) {
  if (FCompleter->popup()->isVisible() &&
      (Event->key() == Qt::Key_Tab || Event->key() == Qt::Key_Return ||
       Event->key() == Qt::Key_Enter)) {
    const QModelIndex I = FCompleter->popup()->currentIndex();
    InsertCompletion(I.isValid() ? I.data().toString() : FCompleter->currentCompletion());
    FCompleter->popup()->hide();
    return;
  }
  if (Event->key() == Qt::Key_Space && (Event->modifiers() & Qt::ControlModifier)) {
    ShowCompletion();
    return;
  }
  QPlainTextEdit::keyPressEvent(Event);
  if (Event->text() == QLatin1String("$"))
    FDollarTimer->start();
  else if (FCompleter->popup()->isVisible())
    ShowCompletion();
}

// --- list item ---

TFrmEditCFListItem::TFrmEditCFListItem(QWidget *Parent) : TFrmBaseEdit(Parent) {
  EditCaption = tr("Edit list item");
  NewCaption = tr("New list item");
  auto *L = new QFormLayout(pMain);
  eValue = new QSpinBox(pMain);
  eValue->setRange(1, 10000);
  eValue->setAccessibleName(tr("Value"));
  eTitle = new QLineEdit(pMain);
  eTitle->setMaxLength(80);
  eTitle->setAccessibleName(tr("Title"));
  iImage = new QLabel(pMain);
  iImage->setFixedSize(20, 20);
  iImage->setFrameShape(QFrame::Box);
  iImage->setAccessibleName(tr("Image"));
  iImage->installEventFilter(this);
  L->addRow(tr("Value:"), eValue);
  L->addRow(tr("Title:"), eTitle);
  auto *Row = new QHBoxLayout;
  Row->addWidget(iImage);
  Row->addWidget(new QLabel(tr("Double click on the box to change image"), pMain), 1);
  L->addRow(tr("Image:"), Row);
  connect(eValue, &QSpinBox::valueChanged, this, [this] { SetModified(true); });
  connect(eTitle, &QLineEdit::textChanged, this, [this] { SetModified(true); });
  resize(340, 150);
}

void TFrmEditCFListItem::SetImageBytes(const std::string &Bytes) {
  FImage = Bytes;
  QPixmap P;
  P.loadFromData(reinterpret_cast<const uchar *>(Bytes.data()), static_cast<uint>(Bytes.size()));
  iImage->setPixmap(P);
}

bool TFrmEditCFListItem::eventFilter(QObject *Watched, QEvent *Event) {
  if (Watched == iImage && Event->type() == QEvent::MouseButtonDblClick) {
    const QString File =
        QFileDialog::getOpenFileName(this, tr("Image"), {}, tr("Images (*.bmp *.png *.ico)"));
    if (!File.isEmpty()) {
      QImage I(File);
      QByteArray Bmp;
      QBuffer B(&Bmp);
      B.open(QIODevice::WriteOnly);
      I.save(&B, "BMP"); // pictures are kept as BMP bytes
      SetImageBytes(Bmp.toStdString());
      SetModified(true);
    }
    return true;
  }
  return TFrmBaseEdit::eventFilter(Watched, Event);
}

void TFrmEditCFListItem::LoadControls() {
  auto *I = static_cast<TCustomFieldsDataObjectArrayItem *>(DataObject);
  bool Ok = false;
  const int V = Q(I->Value).toInt(&Ok);
  eValue->setValue(Ok ? V : 1);
  eTitle->setText(Q(I->Title));
  SetImageBytes(I->Image);
}

void TFrmEditCFListItem::StoreControls() {
  auto *I = static_cast<TCustomFieldsDataObjectArrayItem *>(DataObject);
  I->Value = std::to_string(eValue->value());
  I->Title = eTitle->text().toStdString();
  I->Image = FImage;
}

void TFrmEditCFListItem::Validate(bool &OK, QString &Message, bool ShowErrors) {
  QWidget *Focus = nullptr;
  if (eValue->text().isEmpty()) {
    Message = tr("You need to fill '%1'").arg(tr("Value"));
    Focus = eValue;
  } else if (CheckUnique && !CheckUnique(std::to_string(eValue->value()))) {
    Message = tr("Value must be unique.");
    Focus = eValue;
  } else if (eTitle->text().trimmed().isEmpty()) {
    Message = tr("You need to fill '%1'").arg(tr("Title"));
    Focus = eTitle;
  } else if (iImage->pixmap().height() > 16 || iImage->pixmap().width() > 16) {
    Message = tr("The image size should be 16*16.");
  } else {
    return;
  }
  OK = false;
  if (ShowErrors && Focus)
    Focus->setFocus();
}

// --- one field ---

TFrmEditCustomFieldOne::TFrmEditCustomFieldOne(QWidget *Parent) : TFrmBaseEdit(Parent) {
  EditCaption = tr("Edit Custom Field");
  NewCaption = tr("New Custom Field");
  auto *G = new QGridLayout(pMain);
  eTitle = new QLineEdit(pMain);
  eTitle->setAccessibleName(tr("Title"));
  eCode = new QLineEdit(pMain);
  eCode->setAccessibleName(tr("Code"));
  // The code is a variable of the recalculation procedure.
  eCode->setMaxLength(CFCodeMaxLength);
  eCode->setValidator(new TCodeValidator(eCode));
  eKind = new QComboBox(pMain);
  eKind->setAccessibleName(tr("Type"));
  for (int K = 0; K < CFFieldKindCount; ++K)
    eKind->addItem(CFKindText(static_cast<TCFFieldKind>(K)), K);
  chFiltering = new QCheckBox(tr("Allow filtering"), pMain);
  chGrouping = new QCheckBox(tr("Allow grouping"), pMain);
  chRequired = new QCheckBox(tr("Required"), pMain);
  chActive = new QCheckBox(tr("Active"), pMain);
  for (QCheckBox *C : {chFiltering, chGrouping, chRequired, chActive})
    C->setAccessibleName(C->text());
  eFormula = new TCFFormulaEdit(pMain);
  eFormula->setMinimumHeight(80);
  G->addWidget(new QLabel(tr("Title:"), pMain), 0, 0);
  G->addWidget(eTitle, 0, 1, 1, 3);
  G->addWidget(new QLabel(tr("Code:"), pMain), 1, 0);
  G->addWidget(eCode, 1, 1);
  G->addWidget(new QLabel(tr("Type:"), pMain), 1, 2);
  G->addWidget(eKind, 1, 3);
  G->addWidget(chFiltering, 2, 1);
  G->addWidget(chGrouping, 2, 2);
  G->addWidget(chRequired, 2, 3);
  G->addWidget(new QLabel(tr("Formula:"), pMain), 3, 0, Qt::AlignTop);
  G->addWidget(eFormula, 3, 1, 1, 3);
  pPages = new QStackedWidget(pMain);
  G->addWidget(pPages, 4, 0, 1, 4);
  G->setRowStretch(4, 1);
  static_cast<QHBoxLayout *>(pBottom->layout())->insertWidget(0, chActive);

  auto Page = [this](QWidget *Editor, QWidget *Extra = nullptr, const QString &ExtraLabel = {}) {
    auto *P = new QWidget(pPages);
    auto *L = new QGridLayout(P);
    L->setContentsMargins(0, 0, 0, 0);
    auto *Box = new QCheckBox(tr("Default value:"), P);
    Box->setAccessibleName(tr("Default value"));
    Editor->setParent(P);
    Editor->setAccessibleName(tr("Default value"));
    L->addWidget(Box, 0, 0);
    L->addWidget(Editor, 0, 1);
    if (Extra) {
      Extra->setParent(P);
      Extra->setAccessibleName(ExtraLabel);
      L->addWidget(new QLabel(ExtraLabel, P), 1, 0);
      L->addWidget(Extra, 1, 1);
    }
    L->setRowStretch(3, 1);
    connect(Box, &QCheckBox::toggled, Editor, &QWidget::setEnabled);
    connect(Box, &QCheckBox::toggled, this, [this] { SetModified(true); });
    chDefault.push_back(Box);
    pPages->addWidget(P);
    return L;
  };
  eDefInteger = new QSpinBox;
  eDefInteger->setRange(-999999999, 999999999);
  eIntegerMask = new QLineEdit;
  Page(eDefInteger, eIntegerMask, tr("Display format:"));
  eDefString = new QLineEdit;
  eDefString->setMaxLength(255);
  Page(eDefString);
  eDefDate = new QDateEdit;
  eDefDate->setCalendarPopup(true);
  Page(eDefDate);
  eDefTime = new QTimeEdit;
  eDefTime->setDisplayFormat("HH:mm");
  Page(eDefTime);
  eDefDateTime = new QDateTimeEdit;
  eDefDateTime->setCalendarPopup(true);
  Page(eDefDateTime);
  eDefList = new QComboBox;
  QGridLayout *ListPage = Page(eDefList);
  gItems = new QTreeWidget;
  gItems->setAccessibleName(tr("List items"));
  gItems->setHeaderLabels({tr("Value"), tr("Title"), tr("Image")});
  gItems->setRootIsDecorated(false);
  ListPage->addWidget(gItems, 2, 0, 1, 2);
  auto *Tools = new QToolBar;
  Tools->setAccessibleName(tr("List item tools"));
  connect(Tools->addAction(tr("Add...")), &QAction::triggered, this, [this] { AddListItem(); });
  connect(Tools->addAction(tr("Edit...")), &QAction::triggered, this,
          [this] { EditFocusedListItem(); });
  connect(Tools->addAction(tr("Delete")), &QAction::triggered, this,
          [this] { DeleteFocusedListItem(); });
  auto Move = [this](int Step) {
    const int I = gItems->indexOfTopLevelItem(gItems->currentItem());
    const int J = I + Step;
    if (I < 0 || J < 0 || J >= static_cast<int>(ListItems.size()))
      return;
    std::swap(ListItems[static_cast<size_t>(I)], ListItems[static_cast<size_t>(J)]);
    FillListItems(J);
    SetModified(true);
  };
  connect(Tools->addAction(tr("Move Up")), &QAction::triggered, this, [Move] { Move(-1); });
  connect(Tools->addAction(tr("Move Down")), &QAction::triggered, this, [Move] { Move(1); });
  QAction *Sort = Tools->addAction(tr("Sort"));
  Sort->setToolTip(tr("Alphabetical sorting"));
  connect(Sort, &QAction::triggered, this, [this] {
    TCustomFieldsDataObjectItem Tmp;
    Tmp.Items = ListItems;
    Tmp.SortItemsByTitle();
    ListItems = Tmp.Items;
    FillListItems(0);
    SetModified(true);
  });
  ListPage->addWidget(Tools, 3, 0, 1, 2);
  eDefCurrency = new QDoubleSpinBox;
  eDefCurrency->setRange(-1e9, 1e9);
  eDefCurrency->setDecimals(4);
  Page(eDefCurrency);
  eDefFloat = new QDoubleSpinBox;
  eDefFloat->setRange(-1e12, 1e12);
  eDefFloat->setDecimals(4);
  eFloatMask = new QLineEdit;
  Page(eDefFloat, eFloatMask, tr("Display format:"));
  eDefDuration = new TDurationEdit;
  Page(eDefDuration);

  EditListItem = [this](TCustomFieldsDataObjectArrayItem &I, bool ValueEditable,
                        const std::function<bool(const std::string &)> &Unique) {
    TFrmEditCFListItem D(this);
    D.CheckUnique = Unique;
    D.eValue->setEnabled(ValueEditable);
    D.SetDataObject(&I);
    return D.exec() == QDialog::Accepted;
  };
  auto Modified = [this] {
    if (!FLoading)
      SetModified(true);
  };
  connect(eTitle, &QLineEdit::textChanged, this, [this, Modified] {
    // An empty code follows the title's first change.
    if (!FLoading && eCode->text().isEmpty() && Item())
      eCode->setText(Q("cf_" + Item()->ID));
    Modified();
  });
  connect(eCode, &QLineEdit::textChanged, this, Modified);
  connect(eKind, &QComboBox::currentIndexChanged, this, [this, Modified] {
    KindOrFormulaChanged();
    Modified();
  });
  connect(eFormula, &QPlainTextEdit::textChanged, this, [this, Modified] {
    KindOrFormulaChanged();
    Modified();
  });
  for (QCheckBox *C : {chFiltering, chGrouping, chRequired, chActive})
    connect(C, &QCheckBox::toggled, this, Modified);
  resize(480, 420);
}

TCFFieldKind TFrmEditCustomFieldOne::Kind() const {
  return static_cast<TCFFieldKind>(std::max(0, eKind->currentData().toInt()));
}

void TFrmEditCustomFieldOne::KindOrFormulaChanged() {
  const TCFFieldKind K = Kind();
  pPages->setCurrentIndex(static_cast<int>(K));
  for (QCheckBox *C : {chFiltering, chGrouping, chRequired})
    C->setEnabled(true);
  auto Off = [](QCheckBox *C) {
    C->setChecked(false);
    C->setEnabled(false);
  };
  if (!eFormula->toPlainText().trimmed().isEmpty()) {
    // A calculated field has no default and is never required.
    Off(chDefault[static_cast<size_t>(K)]);
    Off(chRequired);
  } else {
    chDefault[static_cast<size_t>(K)]->setEnabled(true);
  }
  if (K == TCFFieldKind::cfkTime) {
    Off(chFiltering);
    Off(chGrouping);
  }
  if (K == TCFFieldKind::cfkCurrency || K == TCFFieldKind::cfkFloat ||
      K == TCFFieldKind::cfkDuration)
    Off(chGrouping);
  const double U = bOk->sizeHint().height() / 25.0;
  resize(width(), static_cast<int>(std::lround((K == TCFFieldKind::cfkList ? 565 : 364) * U)));
}

void TFrmEditCustomFieldOne::FillListItems(int Focus) {
  gItems->clear();
  for (const auto &I : ListItems) {
    auto *Row = new QTreeWidgetItem(gItems, {Q(I.Value), Q(I.Title), QString()});
    QPixmap P;
    P.loadFromData(reinterpret_cast<const uchar *>(I.Image.data()),
                   static_cast<uint>(I.Image.size()));
    if (!P.isNull())
      Row->setIcon(2, QIcon(P));
  }
  if (Focus >= 0 && Focus < gItems->topLevelItemCount())
    gItems->setCurrentItem(gItems->topLevelItem(Focus));
  FillDefaultList();
}

void TFrmEditCustomFieldOne::FillDefaultList() {
  const QVariant Was = eDefList->currentData();
  eDefList->clear();
  for (const auto &I : ListItems)
    eDefList->addItem(Q(I.Title), Q(I.Value));
  const int At = eDefList->findData(Was);
  eDefList->setCurrentIndex(At >= 0 ? At : (eDefList->count() ? 0 : -1));
}

void TFrmEditCustomFieldOne::AddListItem() {
  TCustomFieldsDataObjectItem Tmp;
  Tmp.Items = ListItems;
  TCustomFieldsDataObjectArrayItem New{Tmp.NextItemValue(), {}, {}};
  auto Unique = [this](const std::string &V) {
    TCustomFieldsDataObjectItem T;
    T.Items = ListItems;
    return !T.HasItemValue(V, -1);
  };
  if (!EditListItem || !EditListItem(New, true, Unique))
    return;
  ListItems.push_back(New);
  FillListItems(static_cast<int>(ListItems.size()) - 1);
  SetModified(true);
}

void TFrmEditCustomFieldOne::EditFocusedListItem() {
  const int I = gItems->indexOfTopLevelItem(gItems->currentItem());
  if (I < 0 || !EditListItem)
    return;
  TCustomFieldsDataObjectArrayItem Copy = ListItems[static_cast<size_t>(I)];
  auto Unique = [this, I](const std::string &V) {
    TCustomFieldsDataObjectItem T;
    T.Items = ListItems;
    return !T.HasItemValue(V, I);
  };
  // Stored values refer to existing values: only a new field's may change.
  if (!EditListItem(Copy, Item() && Item()->ID.empty(), Unique))
    return;
  ListItems[static_cast<size_t>(I)] = Copy;
  FillListItems(I);
  SetModified(true);
}

void TFrmEditCustomFieldOne::DeleteFocusedListItem() {
  const int I = gItems->indexOfTopLevelItem(gItems->currentItem());
  if (I < 0)
    return;
  ListItems.erase(ListItems.begin() + I);
  FillListItems(std::min(I, static_cast<int>(ListItems.size()) - 1));
  SetModified(true);
}

void TFrmEditCustomFieldOne::ClearControls() {
  FLoading = true;
  eTitle->clear();
  eCode->clear();
  eKind->setCurrentIndex(0);
  for (QCheckBox *C : {chFiltering, chGrouping, chRequired, chActive})
    C->setChecked(true);
  eFormula->clear();
  eIntegerMask->clear();
  eFloatMask->clear();
  ListItems.clear();
  FillListItems(-1);
  eDefInteger->setValue(0);
  eDefString->clear();
  eDefDate->setDate(QDate::currentDate());
  eDefTime->setTime(QTime::currentTime());
  eDefDateTime->setDateTime(QDateTime::currentDateTime());
  eDefCurrency->setValue(0);
  eDefFloat->setValue(0);
  eDefDuration->SetMinutes(0);
  for (size_t K = 0; K < chDefault.size(); ++K)
    chDefault[K]->setChecked(K != static_cast<size_t>(TCFFieldKind::cfkFloat) &&
                             K != static_cast<size_t>(TCFFieldKind::cfkDuration));
  KindOrFormulaChanged();
  FLoading = false;
}

void TFrmEditCustomFieldOne::LoadControls() {
  TCustomFieldsDataObjectItem *I = Item();
  FLoading = true;
  QStringList Codes;
  for (const TCFGeneralField &G : CFGeneralFields())
    Codes << QString("%1 : %2").arg(G.Code, ExprTypeName(G.Type));
  if (Fields)
    for (int J = 0; J < Fields->Count(); ++J)
      if (!Fields->Item(J)->MCode.empty())
        Codes << QString("%1 : %2").arg(Q(Fields->Item(J)->MCode),
                                        ExprTypeName(CFExprType(Fields->Item(J)->Kind)));
  QStringList Functions;
  for (int J = 0; J < FunctionTable().Count(); ++J)
    Functions << Q(FunctionTable().Item(J).Name) + "(Val)";
  eFormula->SetCompletions(Codes, Functions);
  eTitle->setText(Q(I->Title));
  eCode->setText(Q(I->MCode));
  eKind->setCurrentIndex(eKind->findData(static_cast<int>(I->Kind)));
  eKind->setEnabled(I->ID.empty());
  chFiltering->setChecked(I->Filtering);
  chGrouping->setChecked(I->Grouping);
  chRequired->setChecked(I->Requared);
  chActive->setChecked(I->Active);
  eFormula->setPlainText(Q(I->Formula));
  std::string Message;
  eCode->setReadOnly(!I->ID.empty() && Fields && Fields->IsReferenced(I->MCode, Message));
  (I->Kind == TCFFieldKind::cfkFloat ? eFloatMask : eIntegerMask)->setText(Q(I->Mask));
  ListItems = I->Items;
  FillListItems(0);
  const size_t K = static_cast<size_t>(I->Kind);
  const TVariant &V = I->DefaultValue;
  chDefault[K]->setChecked(!V.IsEmpty() && !V.IsNull());
  if (!V.IsEmpty() && !V.IsNull()) {
    switch (I->Kind) {
    case TCFFieldKind::cfkInteger: eDefInteger->setValue(static_cast<int>(V.AsInteger())); break;
    case TCFFieldKind::cfkString: eDefString->setText(Q(V.AsString())); break;
    case TCFFieldKind::cfkDate: eDefDate->setDate(ToQDate(V.AsFloat())); break;
    case TCFFieldKind::cfkTime: eDefTime->setTime(ToQTime(V.AsFloat())); break;
    case TCFFieldKind::cfkDateTime:
      eDefDateTime->setDateTime(QDateTime(ToQDate(V.AsFloat()), ToQTime(V.AsFloat())));
      break;
    case TCFFieldKind::cfkList:
      eDefList->setCurrentIndex(eDefList->findData(Q(V.AsString())));
      break;
    case TCFFieldKind::cfkCurrency: eDefCurrency->setValue(V.AsFloat()); break;
    case TCFFieldKind::cfkFloat: eDefFloat->setValue(V.AsFloat()); break;
    case TCFFieldKind::cfkDuration: eDefDuration->SetDays(V.AsFloat()); break;
    }
  }
  KindOrFormulaChanged();
  FLoading = false;
}

void TFrmEditCustomFieldOne::StoreControls() {
  TCustomFieldsDataObjectItem *I = Item();
  I->Title = eTitle->text().toStdString();
  I->Kind = Kind();
  I->Requared = chRequired->isChecked();
  I->Filtering = chFiltering->isChecked();
  I->Grouping = chGrouping->isChecked();
  I->Active = chActive->isChecked();
  I->MCode = eCode->text().toStdString();
  I->Formula = eFormula->toPlainText().toStdString();
  I->Mask = I->Kind == TCFFieldKind::cfkInteger ? eIntegerMask->text().toStdString()
            : I->Kind == TCFFieldKind::cfkFloat ? eFloatMask->text().toStdString()
                                                : std::string();
  I->Items = ListItems;
  I->DefaultValue = TVariant();
  if (!chDefault[static_cast<size_t>(I->Kind)]->isChecked())
    return;
  switch (I->Kind) {
  case TCFFieldKind::cfkInteger: I->DefaultValue = TVariant(eDefInteger->value()); break;
  case TCFFieldKind::cfkString: I->DefaultValue = TVariant(eDefString->text().toStdString()); break;
  case TCFFieldKind::cfkDate: I->DefaultValue = TVariant(FromQDate(eDefDate->date())); break;
  case TCFFieldKind::cfkTime: I->DefaultValue = TVariant(FromQTime(eDefTime->time())); break;
  case TCFFieldKind::cfkDateTime:
    I->DefaultValue = TVariant(FromQDate(eDefDateTime->date()) + FromQTime(eDefDateTime->time()));
    break;
  case TCFFieldKind::cfkList:
    if (eDefList->currentIndex() >= 0)
      I->DefaultValue = TVariant(eDefList->currentData().toString().toStdString());
    break;
  case TCFFieldKind::cfkCurrency: I->DefaultValue = TVariant(eDefCurrency->value()); break;
  case TCFFieldKind::cfkFloat: I->DefaultValue = TVariant(eDefFloat->value()); break;
  case TCFFieldKind::cfkDuration: I->DefaultValue = TVariant(eDefDuration->GetDays()); break;
  }
}

void TFrmEditCustomFieldOne::Validate(bool &OK, QString &Message, bool ShowErrors) {
  QWidget *Focus = nullptr;
  const std::string Code = eCode->text().toStdString();
  const TCustomFieldsDataObjectItem *Other = Fields ? Fields->FindByCode(Code) : nullptr;
  if (eTitle->text().trimmed().isEmpty()) {
    Message = tr("You need to fill '%1'").arg(tr("Title"));
    Focus = eTitle;
  } else if (eKind->currentIndex() < 0) {
    Message = tr("You need to fill '%1'").arg(tr("Type"));
    Focus = eKind;
  } else if (Code.empty() || !eCode->hasAcceptableInput()) {
    Message = tr("You need to fill '%1'").arg(tr("Code"));
    Focus = eCode;
  } else if (Other && Other != Item()) {
    Message = tr("Field with code '%1' already exists.").arg(eCode->text()) + "\r" +
              tr("Code must be unique.");
    Focus = eCode;
  } else if (!eFormula->toPlainText().trimmed().isEmpty() && Fields) {
    try {
      TCFCalculationManager Calc;
      Fields->FillCalculation(Calc, Item()->MCode, Code, Kind(),
                              eFormula->toPlainText().toStdString());
      Calc.Compile();
      return;
    } catch (const ESyntaxError &E) {
      Message = Q(E.what());
      if (ShowErrors) {
        QTextCursor C = eFormula->textCursor();
        C.setPosition(std::clamp(E.Column(), 0, static_cast<int>(eFormula->toPlainText().size())));
        eFormula->setTextCursor(C);
      }
      Focus = eFormula;
    } catch (const std::exception &E) {
      Message = Q(E.what());
      Focus = eCode;
    }
  } else {
    return;
  }
  OK = false;
  if (ShowErrors && Focus)
    Focus->setFocus();
}

void TFrmEditCustomFieldOne::CanCancelByEscape(bool &Allow) {
  // Escape in the list items belongs to the list.
  if (gItems->hasFocus())
    Allow = false;
}

// --- all fields ---

TFrmCustomFieldsEdit::TFrmCustomFieldsEdit(QWidget *Parent) : TFrmBaseEdit(Parent) {
  EditCaption = NewCaption = tr("Edit custom fields");
  setWindowTitle(EditCaption);
  auto *L = new QVBoxLayout(pMain);
  L->setContentsMargins(0, 0, 0, 0);
  auto *Tools = new QToolBar(pMain);
  Tools->setAccessibleName(tr("Custom field tools"));
  connect(Tools->addAction(tr("New")), &QAction::triggered, this, [this] { NewField(); });
  connect(Tools->addAction(tr("Edit")), &QAction::triggered, this, [this] { EditFocused(); });
  connect(Tools->addAction(tr("Delete")), &QAction::triggered, this, [this] { DeleteFocused(); });
  connect(Tools->addAction(tr("Move Up")), &QAction::triggered, this, [this] { MoveFocused(-1); });
  connect(Tools->addAction(tr("Move Down")), &QAction::triggered, this, [this] { MoveFocused(1); });
  L->addWidget(Tools);
  gFields = new QTreeWidget(pMain);
  gFields->setAccessibleName(tr("Custom fields"));
  gFields->setHeaderLabels({tr("Title"), tr("Code"), tr("Type"), tr("Required"), tr("Filtering"),
                            tr("Grouping"), tr("Active")});
  gFields->setRootIsDecorated(false);
  gFields->header()->setStretchLastSection(false);
  gFields->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  gFields->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  L->addWidget(gFields, 1);
  connect(gFields, &QTreeWidget::itemDoubleClicked, this, [this] { EditFocused(); });
  EditField = [this](TCustomFieldsDataObjectItem &I, const TCustomFieldsDataObject &All) {
    TFrmEditCustomFieldOne D(this);
    D.Fields = &All;
    D.SetDataObject(&I);
    return D.exec() == QDialog::Accepted;
  };
  Confirm = [this](const QString &Q) {
    return QMessageBox::question(this, windowTitle(), Q, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
  };
  Error = [this](const QString &M) { QMessageBox::critical(this, windowTitle(), M); };
  resize(640, 360);
}

void TFrmCustomFieldsEdit::LoadControls() { Refill(0); }

int TFrmCustomFieldsEdit::FocusedIndex() const {
  const QTreeWidgetItem *Row = gFields->currentItem();
  if (!Row)
    return -1;
  return (Row->parent() ? Row->parent() : Row)->data(0, Qt::UserRole).toInt();
}

void TFrmCustomFieldsEdit::Refill(int FocusIndex) {
  gFields->clear();
  if (!Data())
    return;
  std::vector<int> Order;
  for (int I = 0; I < Data()->Count(); ++I)
    Order.push_back(I);
  std::stable_sort(Order.begin(), Order.end(), [this](int A, int B) {
    return Data()->Item(A)->Follow < Data()->Item(B)->Follow;
  });
  auto Mark = [](bool On) { return On ? Qt::Checked : Qt::Unchecked; };
  for (int I : Order) {
    const TCustomFieldsDataObjectItem &F = *Data()->Item(I);
    auto *Row = new QTreeWidgetItem(gFields, {Q(F.Title), Q(F.MCode), CFKindText(F.Kind)});
    Row->setData(0, Qt::UserRole, I);
    Row->setCheckState(3, Mark(F.Requared));
    Row->setCheckState(4, Mark(F.Filtering));
    Row->setCheckState(5, Mark(F.Grouping));
    Row->setCheckState(6, Mark(F.Active));
    Row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (!F.Formula.empty()) {
      // The preview row: the formula coloured like the formula editor.
      auto *Preview = new QTreeWidgetItem(Row);
      Preview->setFlags(Qt::ItemIsEnabled);
      gFields->setFirstColumnSpanned(0, gFields->indexFromItem(Row), true);
      auto *Label = new QLabel(FormulaToHtml(Q(F.Formula)));
      Label->setTextFormat(Qt::RichText);
      Label->setAccessibleName(tr("Formula of %1").arg(Q(F.Title)));
      gFields->setItemWidget(Preview, 0, Label);
      gFields->setFirstColumnSpanned(0, gFields->indexFromItem(Row), true);
      Row->setExpanded(true);
    }
    if (I == FocusIndex)
      gFields->setCurrentItem(Row);
  }
  if (!gFields->currentItem() && gFields->topLevelItemCount())
    gFields->setCurrentItem(gFields->topLevelItem(0));
}

void TFrmCustomFieldsEdit::NewField() {
  if (!Data() || !EditField)
    return;
  TCustomFieldsDataObjectItem &New = Data()->Add();
  const int Index = Data()->Count() - 1;
  if (!EditField(New, *Data())) {
    Data()->Delete(Index);
    return;
  }
  Data()->Item(Index)->Follow = Data()->NextFollow();
  Refill(Index);
  SetModified(true);
}

void TFrmCustomFieldsEdit::EditFocused() {
  const int I = FocusedIndex();
  if (I < 0 || !EditField)
    return;
  TCustomFieldsDataObjectItem Copy;
  Copy.Assign(*Data()->Item(I));
  Copy.MCode = Data()->Item(I)->MCode;
  if (!EditField(*Data()->Item(I), *Data())) {
    const std::string Code = Copy.MCode;
    Data()->Item(I)->Assign(Copy);
    Data()->Item(I)->MCode = Code;
    return;
  }
  Refill(I);
  SetModified(true);
}

void TFrmCustomFieldsEdit::DeleteFocused() {
  const int I = FocusedIndex();
  if (I < 0 || !Confirm || !Confirm(tr("Do you really want to delete the field?")))
    return;
  std::string Message;
  if (Data()->IsReferenced(Data()->Item(I)->MCode, Message)) {
    if (Error)
      Error(tr("There are references to this custom field from other custom fields.\r"
               "You need to delete or modify these references before deleting this custom "
               "field. "));
    return;
  }
  Data()->Delete(I);
  Refill(std::max(0, I - 1));
  SetModified(true);
}

void TFrmCustomFieldsEdit::MoveFocused(int Step) {
  QTreeWidgetItem *Row = gFields->currentItem();
  if (!Row)
    return;
  if (Row->parent())
    Row = Row->parent();
  const int At = gFields->indexOfTopLevelItem(Row);
  QTreeWidgetItem *Other = gFields->topLevelItem(At + Step);
  if (!Other)
    return;
  const int I = Row->data(0, Qt::UserRole).toInt();
  Data()->SwapFollow(I, Other->data(0, Qt::UserRole).toInt());
  Refill(I);
  SetModified(true);
}

void TFrmCustomFieldsEdit::Validate(bool &OK, QString &Message, bool) {
  std::string Text;
  if (Data() && !Data()->CompileCheck(Text)) {
    OK = false;
    Message = Q(Text);
  }
}

} // namespace zel::client
