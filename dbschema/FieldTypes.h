// Which dataset field type each engine column type becomes: one table.
#pragma once

#include "dbschema/FBComponents.h"
#include "protocol/Field.h"

namespace zel::db {

// The dataset field type and size (characters for strings, else 0) of a
// select column. NUMERIC and DECIMAL become floating-point fields, BIGINT
// large integers, text BLOBs memos, other BLOBs blobs.
struct TFBFieldDef {
  protocol::TFieldType Type;
  int Size;
};
TFBFieldDef FieldDefOf(const TFBColumn &Column);

// The dataset value of a column value.
protocol::TFieldValue ToVariant(const TDbValue &Value);

} // namespace zel::db
