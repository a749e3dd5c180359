// A colour button: shows its colour and, when clicked, lets the user choose
// another in QColorDialog. Main thread only.
#pragma once

#include <QColor>
#include <QToolButton>

namespace zel::widgets {

class TColorPicker : public QToolButton {
  Q_OBJECT
public:
  explicit TColorPicker(QWidget *Parent = nullptr);

  QColor Color() const { return FColor; }
  // Shows Color; emits ColorChanged when it differs from the one shown.
  void SetColor(const QColor &Color);

signals:
  void ColorChanged(const QColor &Color);

private:
  void Choose();
  void UpdateIcon();

  QColor FColor = Qt::black;
};

} // namespace zel::widgets
