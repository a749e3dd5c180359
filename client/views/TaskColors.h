// Colours that the task grid and the task trees share: a row's status
// font colour and the overdue backgrounds. Main thread only.
#pragma once

#include "protocol/Field.h"

#include <QColor>

#include <cstdint>
#include <optional>

namespace zel::client {

class TOVAppPropertiesMng;
class TOVStatusManager;

// A stored colour (0x00BBGGRR) as Qt's.
QColor StoredColorToQColor(int32_t Color);

// The font colour of the status StatusID; invalid when the status is
// unknown or has no colour of its own.
QColor StatusFontColor(const TOVStatusManager *Statuses, const protocol::TFieldValue &StatusID);

// With HighlightOverdueTask on: the overdue colour when IsOverdue, the
// first or second "before" colour for kinds 1 and 2 (the later rule wins);
// invalid otherwise.
QColor OverdueBackground(const TOVAppPropertiesMng *Props, const protocol::TFieldValue &IsOverdue,
                         const protocol::TFieldValue &BeforeKind);

// A number held by a field value (booleans as 0 and 1); nothing for null
// and texts.
std::optional<double> FieldNumber(const protocol::TFieldValue &V);

} // namespace zel::client
