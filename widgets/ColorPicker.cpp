#include "widgets/ColorPicker.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

namespace zel::widgets {

TColorPicker::TColorPicker(QWidget *Parent) : QToolButton(Parent) {
  setAccessibleName(tr("Colour"));
  setToolTip(tr("Colour"));
  setAutoRaise(true);
  UpdateIcon();
  connect(this, &QToolButton::clicked, this, &TColorPicker::Choose);
}

void TColorPicker::SetColor(const QColor &Color) {
  if (Color == FColor)
    return;
  FColor = Color;
  UpdateIcon();
  emit ColorChanged(FColor);
}

void TColorPicker::Choose() {
  const QColor Chosen = QColorDialog::getColor(FColor, this, tr("Choose a colour"));
  if (Chosen.isValid())
    SetColor(Chosen);
}

void TColorPicker::UpdateIcon() {
  // a letter over a bar of the colour, as formatting tool bars show it
  QPixmap Picture(20, 20);
  Picture.fill(Qt::transparent);
  QPainter Painter(&Picture);
  QFont Font = font();
  Font.setBold(true);
  Font.setPixelSize(13);
  Painter.setFont(Font);
  Painter.setPen(palette().color(QPalette::ButtonText));
  Painter.drawText(QRect(0, 0, 20, 15), Qt::AlignCenter, QStringLiteral("A"));
  Painter.fillRect(QRect(2, 15, 16, 4), FColor.isValid() ? FColor : QColor(Qt::black));
  Painter.end();
  setIcon(QIcon(Picture));
}

} // namespace zel::widgets
