#include "widgets/StateText.h"

namespace zel::widgets {

void PutStateValue(QStringList &Out, const QString &Key, const std::optional<int> &V) {
  if (V)
    Out << QStringLiteral("%1=%2").arg(Key).arg(*V);
}

void PutStateValue(QStringList &Out, const QString &Key, const std::optional<bool> &V) {
  if (V)
    Out << QStringLiteral("%1=%2").arg(Key, *V ? QStringLiteral("Y") : QStringLiteral("N"));
}

std::optional<bool> ReadStateBool(const QString &V) {
  if (V == u"Y")
    return true;
  if (V == u"N")
    return false;
  return std::nullopt;
}

std::optional<int> ReadStateInt(const QString &V) {
  bool Ok = false;
  const int N = V.toInt(&Ok);
  return Ok ? std::optional<int>(N) : std::nullopt;
}

void ReadStateText(const QString &Text, const std::function<void(const QString &)> &OnSection,
                   const std::function<void(const QString &, const QString &)> &OnValue) {
  for (const QString &Raw : Text.split(u'\n')) {
    const QString Line = Raw.trimmed();
    if (Line.isEmpty())
      continue;
    if (Line.startsWith(u'[') && Line.endsWith(u']')) {
      OnSection(Line.mid(1, Line.size() - 2));
      continue;
    }
    const qsizetype Eq = Line.indexOf(u'=');
    if (Eq > 0)
      OnValue(Line.left(Eq), Line.mid(Eq + 1));
  }
}

} // namespace zel::widgets
