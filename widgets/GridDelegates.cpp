#include "widgets/GridDelegates.h"

#include "widgets/DataSetTableModel.h"
#include "widgets/GridValues.h"

#include "protocol/qt/FieldVariant.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTimeEdit>

namespace zel::widgets {

TGridDelegate::TGridDelegate(TEditorKind Kind, const TDataSetTableModel &Model, QObject *Parent)
    : QStyledItemDelegate(Parent), FKind(Kind), FModel(Model) {}

const TDataColumn &TGridDelegate::ColumnOf(const QModelIndex &Index) const {
  return FModel.Column(Index.column());
}

QColor TGridDelegate::StoredToColor(qlonglong Value) {
  return QColor(int(Value & 0xFF), int((Value >> 8) & 0xFF), int((Value >> 16) & 0xFF));
}

qlonglong TGridDelegate::ColorToStored(const QColor &Color) {
  return qlonglong(Color.red()) | (qlonglong(Color.green()) << 8) | (qlonglong(Color.blue()) << 16);
}

void TGridDelegate::PaintText(QPainter *Painter, const QStyleOptionViewItem &Option,
                              const QString &Text, Qt::Alignment Align) const {
  const QRect R = Option.rect.adjusted(4, 0, -4, 0);
  // Plain text always: a value is never read as markup.
  const QString Shown = Option.fontMetrics.elidedText(Text, Qt::ElideRight, R.width());
  Painter->drawText(R, int(Align), Shown);
}

void TGridDelegate::paint(QPainter *Painter, const QStyleOptionViewItem &Option,
                          const QModelIndex &Index) const {
  const TDataColumn &C = ColumnOf(Index);
  const QVariant Value = Index.data(grValueRole);
  const QString Text = Index.data(Qt::DisplayRole).toString();
  QStyle *Style = Option.widget ? Option.widget->style() : QApplication::style();
  Painter->save();
  const bool Selected = Option.state & QStyle::State_Selected;
  Painter->setPen(Option.palette.color(Selected ? QPalette::HighlightedText : QPalette::Text));
  switch (FKind) {
  case TEditorKind::ekCheck:
  case TEditorKind::ekTriState: {
    QStyleOptionButton B;
    B.rect = QStyle::alignedRect(
        Option.direction, Qt::AlignCenter,
        QSize(Option.rect.height() - 6, Option.rect.height() - 6).boundedTo(QSize(16, 16)),
        Option.rect);
    const int V = Value.isNull() ? 0 : Value.toInt();
    B.state = QStyle::State_Enabled;
    if (FKind == TEditorKind::ekCheck)
      B.state |= V != 0 ? QStyle::State_On : QStyle::State_Off;
    else
      B.state |= V == 2 ? QStyle::State_On : (V == 1 ? QStyle::State_NoChange : QStyle::State_Off);
    Style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &B, Painter, Option.widget);
    break;
  }
  case TEditorKind::ekImage: {
    const TImageItem *Item = nullptr;
    for (const TImageItem &I : C.ImageItems)
      if (!Value.isNull() && protocol::FieldValueToQVariant(I.Value) == Value)
        Item = &I;
    if (!Item)
      break;
    const int S = std::min(16, Option.rect.height() - 2);
    if (C.ImageCentred || Item->Text.isEmpty()) {
      const QRect IR =
          QStyle::alignedRect(Option.direction, Qt::AlignCenter, QSize(S, S), Option.rect);
      Item->Icon.paint(Painter, IR);
    } else {
      const QRect IR(Option.rect.left() + 2, Option.rect.top() + (Option.rect.height() - S) / 2, S,
                     S);
      Item->Icon.paint(Painter, IR);
      QStyleOptionViewItem O = Option;
      O.rect.setLeft(IR.right() + 2);
      PaintText(Painter, O, Item->Text, Qt::AlignLeft | Qt::AlignVCenter);
    }
    break;
  }
  case TEditorKind::ekProgress: {
    QStyleOptionProgressBar Bar;
    Bar.rect = Option.rect.adjusted(2, 2, -2, -2);
    Bar.minimum = 0;
    Bar.maximum = 100;
    Bar.progress = std::clamp(Value.toInt(), 0, 100);
    Bar.text = QStringLiteral("%1 %").arg(Bar.progress);
    Bar.textVisible = true;
    Bar.state = QStyle::State_Enabled | QStyle::State_Horizontal;
    Style->drawControl(QStyle::CE_ProgressBar, &Bar, Painter, Option.widget);
    break;
  }
  case TEditorKind::ekHyperlink: {
    QFont F = Option.font;
    F.setUnderline(true);
    Painter->setFont(F);
    if (!Selected)
      Painter->setPen(Option.palette.color(QPalette::Link));
    PaintText(Painter, Option, Text, C.Alignment);
    break;
  }
  case TEditorKind::ekColor: {
    if (Value.isNull())
      break;
    const QColor Col = StoredToColor(Value.toLongLong());
    const int S = Option.rect.height() - 6;
    const QRect Swatch(Option.rect.left() + 3, Option.rect.top() + 3, S * 2, S);
    Painter->fillRect(Swatch, Col);
    Painter->drawRect(Swatch.adjusted(0, 0, -1, -1));
    QStyleOptionViewItem O = Option;
    O.rect.setLeft(Swatch.right() + 2);
    PaintText(Painter, O, Col.name(), Qt::AlignLeft | Qt::AlignVCenter);
    break;
  }
  case TEditorKind::ekPicture: {
    QImage Image;
    if (!Value.isNull() && Image.loadFromData(Value.toByteArray())) {
      const QImage S = Image.scaled(Option.rect.size() - QSize(2, 2), Qt::KeepAspectRatio,
                                    Qt::SmoothTransformation);
      Painter->drawImage(
          QStyle::alignedRect(Option.direction, Qt::AlignCenter, S.size(), Option.rect), S);
    }
    break;
  }
  case TEditorKind::ekMemo:
  case TEditorKind::ekRichText: {
    QString Line = Text;
    Line.replace(u'\n', u' ').replace(u'\r', u' ');
    PaintText(Painter, Option, Line, C.Alignment);
    break;
  }
  default: PaintText(Painter, Option, Text, C.Alignment);
  }
  Painter->restore();
}

QSize TGridDelegate::sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const {
  const QString Text = Index.data(Qt::DisplayRole).toString();
  int W = Option.fontMetrics.horizontalAdvance(Text) + 8;
  if (FKind == TEditorKind::ekImage)
    W += 20;
  else if (FKind == TEditorKind::ekColor)
    W = Option.fontMetrics.horizontalAdvance(QStringLiteral("#000000")) + 40;
  else if (FKind == TEditorKind::ekCheck || FKind == TEditorKind::ekTriState)
    W = 24;
  return {W, Option.fontMetrics.height() + 6};
}

QWidget *TGridDelegate::createEditor(QWidget *Parent, const QStyleOptionViewItem &,
                                     const QModelIndex &Index) const {
  const TDataColumn &C = ColumnOf(Index);
  if (FFactory)
    if (QWidget *W = FFactory(Parent, C, Index))
      return W;
  QWidget *W = nullptr;
  switch (FKind) {
  case TEditorKind::ekText:
  case TEditorKind::ekHyperlink: {
    auto *E = new QLineEdit(Parent);
    if (C.MaxLength > 0)
      E->setMaxLength(C.MaxLength);
    W = E;
    break;
  }
  case TEditorKind::ekCheck: W = new QCheckBox(Parent); break;
  case TEditorKind::ekTriState: {
    auto *E = new QCheckBox(Parent);
    E->setTristate(true);
    W = E;
    break;
  }
  case TEditorKind::ekMemo: W = new QPlainTextEdit(Parent); break;
  case TEditorKind::ekImage: {
    auto *E = new QComboBox(Parent);
    for (const TImageItem &I : C.ImageItems)
      E->addItem(I.Icon, I.Text, protocol::FieldValueToQVariant(I.Value));
    W = E;
    break;
  }
  case TEditorKind::ekProgress: {
    auto *E = new QSpinBox(Parent);
    E->setRange(0, 100);
    E->setSuffix(QStringLiteral(" %"));
    W = E;
    break;
  }
  case TEditorKind::ekColor: {
    auto *E = new QLineEdit(Parent);
    E->setInputMask(QStringLiteral("\\#HHHHHH"));
    W = E;
    break;
  }
  case TEditorKind::ekSpin: {
    auto *E = new QDoubleSpinBox(Parent);
    E->setRange(-1e12, 1e12);
    E->setDecimals(C.DisplayFormat.contains(u'.')
                       ? int(C.DisplayFormat.size() - C.DisplayFormat.indexOf(u'.') - 1)
                       : 0);
    W = E;
    break;
  }
  case TEditorKind::ekDate: W = new QDateEdit(Parent); break;
  case TEditorKind::ekTime: W = new QTimeEdit(Parent); break;
  case TEditorKind::ekRichText:
  case TEditorKind::ekPicture:
  case TEditorKind::ekReadOnly: return nullptr;
  }
  W->setAccessibleName(C.Caption);
  return W;
}

void TGridDelegate::setEditorData(QWidget *Editor, const QModelIndex &Index) const {
  const QVariant V = Index.data(grValueRole);
  if (auto *E = qobject_cast<QCheckBox *>(Editor)) {
    if (E->isTristate())
      E->setCheckState(V.toInt() == 2 ? Qt::Checked
                                      : (V.toInt() == 1 ? Qt::PartiallyChecked : Qt::Unchecked));
    else
      E->setChecked(V.toInt() != 0);
  } else if (auto *E = qobject_cast<QComboBox *>(Editor)) {
    E->setCurrentIndex(E->findData(V));
  } else if (auto *E = qobject_cast<QSpinBox *>(Editor)) {
    E->setValue(V.toInt());
  } else if (auto *E = qobject_cast<QDoubleSpinBox *>(Editor)) {
    E->setValue(V.toDouble());
  } else if (auto *E = qobject_cast<QDateTimeEdit *>(Editor)) {
    if (V.typeId() == QMetaType::QTime)
      E->setTime(V.toTime());
    else if (V.typeId() == QMetaType::QDate)
      E->setDate(V.toDate());
    else
      E->setDateTime(V.toDateTime().isValid() ? V.toDateTime() : QDateTime::currentDateTime());
  } else if (auto *E = qobject_cast<QPlainTextEdit *>(Editor)) {
    E->setPlainText(V.toString());
  } else if (auto *E = qobject_cast<QLineEdit *>(Editor)) {
    E->setText(FKind == TEditorKind::ekColor && !V.isNull() ? StoredToColor(V.toLongLong()).name()
                                                            : V.toString());
  } else {
    QStyledItemDelegate::setEditorData(Editor, Index);
  }
}

void TGridDelegate::setModelData(QWidget *Editor, QAbstractItemModel *Model,
                                 const QModelIndex &Index) const {
  QVariant V;
  if (auto *E = qobject_cast<QCheckBox *>(Editor)) {
    V = E->isTristate() ? (E->checkState() == Qt::Checked            ? 2
                           : E->checkState() == Qt::PartiallyChecked ? 1
                                                                     : 0)
                        : (E->isChecked() ? 1 : 0);
  } else if (auto *E = qobject_cast<QComboBox *>(Editor)) {
    V = E->currentData();
  } else if (auto *E = qobject_cast<QSpinBox *>(Editor)) {
    V = E->value();
  } else if (auto *E = qobject_cast<QDoubleSpinBox *>(Editor)) {
    V = E->value();
  } else if (auto *E = qobject_cast<QTimeEdit *>(Editor)) {
    V = E->time();
  } else if (auto *E = qobject_cast<QDateEdit *>(Editor)) {
    V = E->date();
  } else if (auto *E = qobject_cast<QPlainTextEdit *>(Editor)) {
    V = E->toPlainText();
  } else if (auto *E = qobject_cast<QLineEdit *>(Editor)) {
    V = FKind == TEditorKind::ekColor ? QVariant(ColorToStored(QColor(E->text())))
                                      : QVariant(E->text());
  } else {
    QStyledItemDelegate::setModelData(Editor, Model, Index);
    return;
  }
  Model->setData(Index, V, Qt::EditRole);
}

} // namespace zel::widgets
