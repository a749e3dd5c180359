#include "client/ui/RichEditController.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QFontComboBox>
#include <QFontDialog>
#include <QKeyEvent>
#include <QLocale>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QTime>

#include "platform/rtf/RtfCharsets.h"
#include "widgets/ColorPicker.h"
#include "widgets/RichTextEdit.h"
#include "widgets/RtfTextDocument.h"

namespace zel::client {

namespace {

constexpr int kDefaultCharset = 1; // DEFAULT_CHARSET

bool IsBulletList(const QTextList *L) {
  if (!L)
    return false;
  const QTextListFormat::Style S = L->format().style();
  return S == QTextListFormat::ListDisc || S == QTextListFormat::ListCircle ||
         S == QTextListFormat::ListSquare;
}

QString SizeText(double Points) { return QLocale::c().toString(Points, 'g', 4); }

} // namespace

TRichEditController::TRichEditController(QObject *Parent) : QObject(Parent) {}

void TRichEditController::SetRichEdit(widgets::TRichTextEdit *Edit) {
  if (Edit == FEdit)
    return;
  for (const QMetaObject::Connection &C : FEditConnections)
    disconnect(C);
  FEditConnections.clear();
  if (FEdit)
    FEdit->removeEventFilter(this);
  FEdit = Edit;
  if (Edit) {
    // only the insertion point: a selection's text stays as it is
    if (!Edit->textCursor().hasSelection()) {
      QTextCharFormat F;
      F.setProperty(widgets::rtpCharset, kDefaultCharset);
      Edit->mergeCurrentCharFormat(F);
    }
    Edit->installEventFilter(this);
    auto Changed = [this] { UpdateActions(); };
    FEditConnections << connect(Edit, &QTextEdit::currentCharFormatChanged, this, Changed)
                     << connect(Edit, &QTextEdit::cursorPositionChanged, this, Changed)
                     << connect(Edit, &QTextEdit::selectionChanged, this, Changed)
                     << connect(Edit, &QObject::destroyed, this, [this] {
                          FEdit = nullptr; // the editor is half gone: touch nothing of it
                          FEditConnections.clear();
                          UpdateActions();
                        });
  }
  UpdateActions();
}

void TRichEditController::SetFontNameCombo(QFontComboBox *Combo) {
  if (FFontName)
    disconnect(FFontName, nullptr, this, nullptr);
  FFontName = Combo;
  if (!Combo)
    return;
  connect(Combo, &QComboBox::textActivated, this, [this](const QString &Family) {
    if (Family.isEmpty())
      return;
    QTextCharFormat F;
    F.setFontFamilies(QStringList{Family});
    Apply(F);
  });
  Synchronize();
}

void TRichEditController::SetColorCombo(widgets::TColorPicker *Picker) {
  if (FColor)
    disconnect(FColor, nullptr, this, nullptr);
  FColor = Picker;
  if (!Picker)
    return;
  connect(Picker, &widgets::TColorPicker::ColorChanged, this, [this](const QColor &Color) {
    QTextCharFormat F;
    F.setForeground(Color);
    Apply(F);
  });
  Synchronize();
}

void TRichEditController::SetFontSizeCombo(QComboBox *Combo) {
  if (FFontSize)
    disconnect(FFontSize, nullptr, this, nullptr);
  FFontSize = Combo;
  if (!Combo)
    return;
  {
    const QSignalBlocker Block(Combo);
    Combo->clear();
    for (int Size = 5; Size <= 44; ++Size)
      Combo->addItem(QString::number(Size));
  }
  connect(Combo, &QComboBox::textActivated, this, [this](const QString &Text) {
    bool Ok = false;
    const double Points = QLocale::c().toDouble(Text.trimmed(), &Ok);
    if (Ok && Points >= 1)
      SetSelectionSize(Points);
  });
  Synchronize();
}

void TRichEditController::SetCharSetCombo(QComboBox *Combo) {
  if (Combo == FCharSet)
    return;
  if (FCharSet)
    disconnect(FCharSet, nullptr, this, nullptr);
  FCharSet = Combo;
  if (!Combo)
    return;
  {
    const QSignalBlocker Block(Combo);
    Combo->clear();
    for (const rtf::TRtfCharset &C : rtf::RtfCharsets())
      Combo->addItem(QString::fromLatin1(C.Ident));
  }
  connect(Combo, &QComboBox::textActivated, this, [this](const QString &Ident) {
    const int Charset = rtf::CharsetOfIdent(Ident.toStdString());
    if (Charset < 0)
      return; // not one of ours: nothing changes
    QTextCharFormat F;
    F.setProperty(widgets::rtpCharset, Charset);
    Apply(F);
  });
  Synchronize();
}

void TRichEditController::SetAction(TAction Kind, QAction *Action) {
  if (FActionConnections[Kind])
    disconnect(FActionConnections[Kind]);
  FActions[Kind] = Action;
  if (!Action)
    return;
  switch (Kind) {
  case reBold:
  case reItalic:
  case reUnderline:
  case reBullets:
  case reAlignLeft:
  case reAlignCenter:
  case reAlignRight: Action->setCheckable(true); break;
  default: break;
  }
  FActionConnections[Kind] =
      connect(Action, &QAction::triggered, this, [this, Kind] { Execute(Kind); });
  UpdateActions();
}

bool TRichEditController::Editable() const {
  return FEdit && FEdit->isEnabled() && !FEdit->isReadOnly();
}

QTextCharFormat TRichEditController::SelectionFormat() const {
  if (!FEdit)
    return {};
  const QTextCursor C = FEdit->textCursor();
  if (!C.hasSelection())
    return FEdit->currentCharFormat();
  // the selection's first character speaks for it
  QTextCursor First(FEdit->document());
  First.setPosition(C.selectionStart() + 1);
  return First.charFormat();
}

double TRichEditController::SelectionSize() const {
  const QTextCharFormat F = SelectionFormat();
  if (F.hasProperty(QTextFormat::FontPointSize) && F.fontPointSize() > 0)
    return F.fontPointSize();
  return FEdit ? FEdit->document()->defaultFont().pointSizeF() : 0;
}

void TRichEditController::Apply(const QTextCharFormat &Format) {
  if (!Editable())
    return;
  FEdit->mergeCurrentCharFormat(Format);
  UpdateActions();
}

void TRichEditController::SetSelectionSize(double Points) {
  QTextCharFormat F;
  F.setFontPointSize(Points);
  Apply(F);
}

void TRichEditController::ToggleBullets() {
  QTextCursor C = FEdit->textCursor();
  C.beginEditBlock();
  if (!C.block().textList()) {
    C.createList(QTextListFormat::ListDisc);
  } else {
    // every paragraph of the selection leaves its list
    QTextDocument *D = FEdit->document();
    const QTextBlock Last = D->findBlock(C.selectionEnd());
    for (QTextBlock B = D->findBlock(C.selectionStart()); B.isValid(); B = B.next()) {
      if (QTextList *L = B.textList())
        L->remove(B);
      QTextCursor BC(B);
      QTextBlockFormat BF = BC.blockFormat();
      BF.setIndent(0);
      BC.setBlockFormat(BF);
      if (B == Last)
        break;
    }
  }
  C.endEditBlock();
}

void TRichEditController::OpenFontDialog() {
  const QTextCharFormat Current = SelectionFormat();
  QFont Start = FEdit->document()->defaultFont();
  const QString Family = Current.fontFamilies().toStringList().value(0);
  if (!Family.isEmpty())
    Start.setFamilies({Family});
  Start.setPointSizeF(SelectionSize());
  Start.setWeight(static_cast<QFont::Weight>(Current.fontWeight()));
  Start.setItalic(Current.fontItalic());
  Start.setUnderline(Current.fontUnderline());
  Start.setStrikeOut(Current.fontStrikeOut());
  bool Ok = false;
  const QFont Chosen = QFontDialog::getFont(&Ok, Start, FEdit, tr("Font"));
  if (!Ok)
    return;
  QTextCharFormat F;
  F.setFontFamilies({Chosen.family()});
  F.setFontPointSize(Chosen.pointSizeF());
  F.setFontWeight(Chosen.weight());
  F.setFontItalic(Chosen.italic());
  F.setFontUnderline(Chosen.underline());
  F.setFontStrikeOut(Chosen.strikeOut());
  Apply(F);
}

void TRichEditController::Execute(TAction Kind) {
  if (!Editable())
    return;
  const QTextCharFormat Current = SelectionFormat();
  QTextCharFormat F;
  switch (Kind) {
  case reBold:
    F.setFontWeight(Current.fontWeight() >= QFont::DemiBold ? QFont::Normal : QFont::Bold);
    Apply(F);
    break;
  case reItalic:
    F.setFontItalic(!Current.fontItalic());
    Apply(F);
    break;
  case reUnderline:
    F.setFontUnderline(!Current.fontUnderline());
    Apply(F);
    break;
  case reBullets: ToggleBullets(); break;
  case reAlignLeft: FEdit->setAlignment(Qt::AlignLeft); break;
  case reAlignCenter: FEdit->setAlignment(Qt::AlignHCenter); break;
  case reAlignRight: FEdit->setAlignment(Qt::AlignRight); break;
  case reFontSizeUp: SetSelectionSize(SelectionSize() + 1); break;
  case reFontSizeDown:
    if (SelectionSize() > 1)
      SetSelectionSize(SelectionSize() - 1);
    break;
  case reFontDialog: OpenFontDialog(); break;
  default: break; // they carry the enabled state of their tool-bar items only
  }
  UpdateActions();
}

void TRichEditController::ClearKeepFont() {
  if (!FEdit)
    return;
  const QTextCharFormat Was = SelectionFormat();
  QTextCharFormat Keep;
  const QString Family = Was.fontFamilies().toStringList().value(0);
  if (!Family.isEmpty())
    Keep.setFontFamilies({Family});
  Keep.setFontPointSize(SelectionSize());
  Keep.setFontWeight(Was.fontWeight());
  Keep.setFontItalic(Was.fontItalic());
  Keep.setFontUnderline(Was.fontUnderline());
  Keep.setFontStrikeOut(Was.fontStrikeOut());
  if (Was.hasProperty(QTextFormat::ForegroundBrush))
    Keep.setForeground(Was.foreground());
  if (Was.hasProperty(widgets::rtpCharset))
    Keep.setProperty(widgets::rtpCharset, Was.property(widgets::rtpCharset));
  // an empty document, with nothing kept of the one loaded before
  widgets::TRtfTextDocument::Load(rtf::TRtfDocument{}, *FEdit->document());
  FEdit->setCurrentCharFormat(Keep);
  UpdateActions();
}

void TRichEditController::UpdateActions() {
  const bool Enabled = Editable();
  const QTextCharFormat F = SelectionFormat();
  const QTextBlock Block = FEdit ? FEdit->textCursor().block() : QTextBlock();
  const Qt::Alignment Align = FEdit ? FEdit->alignment() : Qt::AlignLeft;
  for (int K = 0; K < reActionCount; ++K) {
    QAction *A = FActions[K];
    if (!A)
      continue;
    A->setEnabled(Enabled);
    bool Checked = false;
    switch (K) {
    case reBold: Checked = F.fontWeight() >= QFont::DemiBold; break;
    case reItalic: Checked = F.fontItalic(); break;
    case reUnderline: Checked = F.fontUnderline(); break;
    case reBullets: Checked = Block.isValid() && IsBulletList(Block.textList()); break;
    case reAlignLeft:
      Checked = !(Align & (Qt::AlignHCenter | Qt::AlignRight | Qt::AlignJustify));
      break;
    case reAlignCenter: Checked = (Align & Qt::AlignHCenter) != 0; break;
    case reAlignRight: Checked = (Align & Qt::AlignRight) != 0; break;
    default: continue;
    }
    if (!FEdit)
      Checked = false;
    A->setChecked(Checked);
  }
  Synchronize();
}

void TRichEditController::Synchronize() {
  if (!FEdit)
    return;
  const QTextCharFormat F = SelectionFormat();
  if (FFontName) {
    QString Family = F.fontFamilies().toStringList().value(0);
    if (Family.isEmpty())
      Family = FEdit->document()->defaultFont().family();
    if (Family == QLatin1String("MS Sans Serif"))
      Family = QStringLiteral("Microsoft Sans Serif");
    const QSignalBlocker Block(FFontName.data());
    const int Index = FFontName->findText(Family);
    if (Index >= 0)
      FFontName->setCurrentIndex(Index);
    else if (FFontName->isEditable())
      FFontName->setEditText(Family);
  }
  if (FColor) {
    const QSignalBlocker Block(FColor.data());
    FColor->SetColor(F.hasProperty(QTextFormat::ForegroundBrush) ? F.foreground().color()
                                                                 : QColor(Qt::black));
  }
  if (FFontSize) {
    const QString Text = SizeText(SelectionSize());
    const QSignalBlocker Block(FFontSize.data());
    const int Index = FFontSize->findText(Text);
    FFontSize->setCurrentIndex(Index); // -1 for a size not listed
    if (Index < 0 && FFontSize->isEditable())
      FFontSize->setEditText(Text);
  }
  if (FCharSet && F.hasProperty(widgets::rtpCharset)) {
    const QString Ident =
        QString::fromStdString(rtf::CharsetIdent(F.intProperty(widgets::rtpCharset)));
    const int Index = Ident.isEmpty() ? -1 : FCharSet->findText(Ident);
    if (Index >= 0) {
      const QSignalBlocker Block(FCharSet.data());
      FCharSet->setCurrentIndex(Index);
    }
  }
}

QString TRichEditController::DateTimeText() {
  const QLocale L;
  return L.toString(QDate::currentDate(), QLocale::ShortFormat) + QLatin1Char(' ') +
         L.toString(QTime::currentTime(), QLocale::LongFormat);
}

bool TRichEditController::eventFilter(QObject *Watched, QEvent *Event) {
  if (Watched != FEdit)
    return QObject::eventFilter(Watched, Event);
  const QEvent::Type T = Event->type();
  if (T == QEvent::EnabledChange || T == QEvent::ReadOnlyChange) {
    UpdateActions();
    return false;
  }
  if (T != QEvent::KeyPress && T != QEvent::ShortcutOverride)
    return false;
  auto *Key = static_cast<QKeyEvent *>(Event);
  if (Key->key() != Qt::Key_F5 ||
      (Key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
    return false;
  if (T == QEvent::ShortcutOverride) {
    Event->accept(); // F5 is the editor's here, not a window shortcut's
    return true;
  }
  if (Editable()) {
    // inserted where the cursor is; the clipboard keeps what it held
    QTextCursor C = FEdit->textCursor();
    C.insertText(DateTimeText());
    FEdit->setTextCursor(C);
  }
  return true;
}

} // namespace zel::client
