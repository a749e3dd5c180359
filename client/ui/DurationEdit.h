// TDurationEdit: a combo box whose text is a duration in whole minutes,
// with the 25 standard durations in its list. Typed text is a number ("."
// or ",") with an optional unit (min, minute, h, hour, d, day, w, week,
// and their plurals); a bare number is minutes. The canonical text uses
// the largest unit that divides the minutes, worded as the list is.
// Main thread only.
#pragma once

#include <QComboBox>

#include <optional>

namespace zel::client {

// The canonical text of Minutes (>= 0): "0 minutes", "1 hour", "2 days".
QString DurationToText(int Minutes);
// The minutes of Text; nothing when it does not convert (or is negative).
std::optional<int> TextToDuration(const QString &Text);

class TDurationEdit : public QComboBox {
  Q_OBJECT

public:
  explicit TDurationEdit(QWidget *Parent = nullptr);

  // 0 when the text does not convert.
  int GetMinutes() const;
  // Negative values are ignored.
  void SetMinutes(int Minutes);
  double GetDays() const { return GetMinutes() / 1440.0; }
  void SetDays(double Days);

  // Checks the typed text: false with Error "Invalid number" when it does
  // not convert; otherwise rewrites it canonically, caret at the end.
  bool ValidateText(QString &Error);
  bool IsModified() const { return FModified; }
  void showPopup() override;

signals:
  void ValidationFailed(const QString &Error);

protected:
  void focusOutEvent(QFocusEvent *Event) override;

private:
  bool FModified = false;
};

} // namespace zel::client
