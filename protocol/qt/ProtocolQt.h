// The protocol's values in Qt's types, for the widget kit and the client
// alike. Start here. QtCore only.
//
//   QtDateTime.h    day numbers and date-times as QDate, QTime, QDateTime
//   FieldVariant.h  dataset field values as QVariant
//
// Not for: widgets, or any other conversion of dates or field values; the
// controls and views convert through these and nowhere else.
#pragma once

#include "protocol/qt/FieldVariant.h"
#include "protocol/qt/QtDateTime.h"
