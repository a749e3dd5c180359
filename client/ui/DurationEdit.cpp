#include "client/ui/DurationEdit.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QRegularExpression>

#include <cmath>
#include <cstdlib>

namespace zel::client {

namespace {

struct TUnit {
  int Minutes;
  const char *One, *Many;
};
// Largest first: the canonical text takes the first unit dividing the value.
constexpr TUnit Units[] = {{10080, "week", "weeks"},
                           {1440, "day", "days"},
                           {60, "hour", "hours"},
                           {1, "minute", "minutes"}};

constexpr int Standard[] = {0,   5,   10,  15,  20,  30,   60,   120,  180,  240,  300,   360,  420,
                            480, 540, 600, 660, 720, 1080, 1440, 2880, 4320, 5760, 10080, 20160};

int UnitOf(const QString &Word) {
  static const std::pair<const char *, int> Names[] = {
      {"min", 1},   {"mins", 1},     {"minute", 1},   {"minutes", 1}, {"h", 60},
      {"hour", 60}, {"hours", 60},   {"d", 1440},     {"day", 1440},  {"days", 1440},
      {"w", 10080}, {"week", 10080}, {"weeks", 10080}};
  for (const auto &[Name, M] : Names)
    if (Word == QLatin1String(Name))
      return M;
  return 0;
}

} // namespace

QString DurationToText(int Minutes) {
  for (const TUnit &U : Units)
    if (Minutes == 0 ? U.Minutes == 1 : Minutes % U.Minutes == 0) {
      const int N = Minutes / U.Minutes;
      return QStringLiteral("%1 %2").arg(N).arg(
          QCoreApplication::translate("TDurationEdit", N == 1 ? U.One : U.Many));
    }
  return {};
}

std::optional<int> TextToDuration(const QString &Text) {
  static const QRegularExpression Re(
      QStringLiteral("^\\s*(\\d+(?:[.,]\\d*)?|[.,]\\d+)\\s*([a-z]*)\\s*$"),
      QRegularExpression::CaseInsensitiveOption);
  const auto M = Re.match(Text);
  if (!M.hasMatch())
    return std::nullopt;
  QString Number = M.captured(1);
  Number.replace(QLatin1Char(','), QLatin1Char('.'));
  bool Ok = false;
  const double Value = Number.toDouble(&Ok);
  if (!Ok)
    return std::nullopt;
  const QString Word = M.captured(2).toLower();
  const int Unit = Word.isEmpty() ? 1 : UnitOf(Word);
  if (Unit == 0)
    return std::nullopt;
  const double Minutes = std::round(Value * Unit);
  if (Minutes > 1e9)
    return std::nullopt;
  return static_cast<int>(Minutes);
}

TDurationEdit::TDurationEdit(QWidget *Parent) : QComboBox(Parent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  setCompleter(nullptr);
  setAccessibleName(tr("Duration"));
  for (int M : Standard)
    addItem(DurationToText(M), M);
  setCurrentIndex(-1);
  setEditText(QString());
  connect(lineEdit(), &QLineEdit::textEdited, this, [this] { FModified = true; });
}

int TDurationEdit::GetMinutes() const { return TextToDuration(currentText()).value_or(0); }

void TDurationEdit::SetMinutes(int Minutes) {
  if (Minutes < 0)
    return;
  setEditText(DurationToText(Minutes));
}

void TDurationEdit::SetDays(double Days) { SetMinutes(static_cast<int>(std::lround(Days * 1440))); }

bool TDurationEdit::ValidateText(QString &Error) {
  const auto Minutes = TextToDuration(currentText());
  if (!Minutes) {
    Error = tr("Invalid number");
    return false;
  }
  setEditText(DurationToText(*Minutes));
  lineEdit()->end(false);
  return true;
}

void TDurationEdit::showPopup() {
  if (const auto Minutes = TextToDuration(currentText())) {
    const QString Canonical = DurationToText(*Minutes);
    if (Canonical != currentText()) {
      FModified = true;
    }
    int Nearest = 0;
    for (int I = 1; I < count(); ++I)
      if (std::abs(itemData(I).toInt() - *Minutes) < std::abs(itemData(Nearest).toInt() - *Minutes))
        Nearest = I;
    const bool Blocked = blockSignals(true);
    setCurrentIndex(Nearest);
    blockSignals(Blocked);
    setEditText(Canonical);
    lineEdit()->end(false);
  }
  QComboBox::showPopup();
}

void TDurationEdit::focusOutEvent(QFocusEvent *Event) {
  QString Error;
  if (!currentText().isEmpty() && !ValidateText(Error))
    emit ValidationFailed(Error);
  QComboBox::focusOutEvent(Event);
}

} // namespace zel::client
