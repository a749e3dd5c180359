// The text form shared by the controls' stored states: "[Section]" lines
// and "Key=Value" lines, booleans as "Y"/"N". A line that is neither is
// skipped, so one damaged entry loses only itself. Main thread only.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zel::widgets {

// Appends "Key=Value" when V holds a value.
void PutStateValue(QStringList &Out, const QString &Key, const std::optional<int> &V);
void PutStateValue(QStringList &Out, const QString &Key, const std::optional<bool> &V);

// "Y" and "N"; anything else gives no value.
std::optional<bool> ReadStateBool(const QString &V);
// A whole number; anything else gives no value.
std::optional<int> ReadStateInt(const QString &V);

// Walks Text: OnSection with each section's name (without brackets), then
// OnValue with each key and value under it.
void ReadStateText(const QString &Text, const std::function<void(const QString &)> &OnSection,
                   const std::function<void(const QString &, const QString &)> &OnValue);

} // namespace zel::widgets
