// TDataColumn: one column of the data grid, bound to a dataset field by
// name: its caption, how its values read as text, its alignment and the
// in-place editor it uses.
#pragma once

#include "protocol/Field.h"

#include <QColor>
#include <QIcon>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

namespace zel::widgets {

// The in-place editor of a column (also how its cells are painted).
enum class TEditorKind : uint8_t {
  ekText,      // one line of text
  ekCheck,     // check box: checked 1, unchecked 0, null unchecked
  ekTriState,  // check box with a grey state: 0 unchecked, 1 grey, 2 checked
  ekMemo,      // several lines of plain text
  ekRichText,  // read-only rich text, shown as its plain text
  ekImage,     // image picker: a value from ImageItems, icon and text
  ekProgress,  // progress bar, 0 to 100
  ekHyperlink, // a link opened by a single click
  ekColor,     // a colour, stored as 0x00BBGGRR
  ekPicture,   // picture bytes, not editable
  ekSpin,      // number with up and down buttons
  ekDate,      // date part of a date-time
  ekTime,      // time part of a date-time
  ekReadOnly,  // a label, nothing editable
};

// One entry of an image picker: the stored value, its text and its icon.
struct TImageItem {
  protocol::TFieldValue Value;
  QString Text;
  QIcon Icon;
};

// A column of the grid. Plain data with hooks; owned by its
// TDataSetTableModel. Main thread only.
class TDataColumn {
public:
  // Fills Text for the value of record Row; Text holds the default text on
  // entry. GroupRow is set when the text is for a group row.
  using TTextHook = std::function<void(int Row, bool GroupRow, QString &Text)>;
  // The value of record Row when the column shows no field (or shows it
  // changed); the field's value on entry.
  using TValueHook = std::function<void(int Row, protocol::TFieldValue &Value)>;

  QString FieldName;
  QString Caption;
  // Number format of the display: "0", "#0.00", "#0 %" ("0" and "#" are
  // digits, "." the decimal point, "," groups thousands, quoted text and
  // other characters stand as they are).
  QString DisplayFormat;
  Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignVCenter;
  int Tag = 0;
  TTextHook OnGetDisplayText;
  TValueHook OnGetValue;
  TEditorKind EditorKind = TEditorKind::ekText;
  // Image picker entries; ImageCentred shows the icon alone, centred.
  std::vector<TImageItem> ImageItems;
  bool ImageCentred = false;
  // Characters an ekText editor takes; 0 without a limit.
  int MaxLength = 0;
  // Neither the column chooser nor a stored layout may change its width,
  // grouping or visibility.
  bool HiddenFromCustomisation = false;
  // The header shows a filter button.
  bool Filtering = false;
  // Layout of the column in the view.
  bool Visible = true;
  int Width = 100;

  // Index of the bound field in the dataset, -1 when the dataset lacks it.
  int FieldIndex = -1;
};

} // namespace zel::widgets
