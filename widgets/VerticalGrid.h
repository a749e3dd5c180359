// TVerticalGrid: rows of captions and values, one per setting, under
// category rows that fold; each editor row edits its value in place with a
// text, masked integer or popup editor.
#pragma once

#include <QTreeWidget>

#include <memory>
#include <vector>

namespace zel::widgets {

class TVerticalGrid;

enum class TVGRowKind : uint8_t { rkCategory, rkEditor };
enum class TVGEditorKind : uint8_t {
  vekText,        // a line of text
  vekMaskInteger, // digits with an optional sign; the value is a qlonglong, empty invalid
  vekPopup,       // a TPopupEdit whose drop-down the owner fills before it opens
};

// A row of the grid, owned by it. Setters show the change at once.
class TVerticalGridRow {
public:
  TVGRowKind Kind() const { return FKind; }
  const QString &Name() const { return FName; }
  const QString &Caption() const { return FCaption; }
  void SetCaption(const QString &Caption);
  int Tag() const { return FTag; }
  void SetTag(int Tag) { FTag = Tag; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool On);
  // Categories fold.
  bool Expanded() const;
  void SetExpanded(bool On);
  TVGEditorKind EditorKind() const { return FEditor; }
  void SetEditorKind(TVGEditorKind Kind) { FEditor = Kind; }
  // The value shown; set by the owner or by a posted edit. Popup rows show
  // the text the popup edit holds when it posts.
  const QVariant &Value() const { return FValue; }
  void SetValue(const QVariant &Value);
  // The category it stands under, nullptr at top level.
  TVerticalGridRow *Category() const;
  // Place under its category (or among the top-level rows).
  int Index() const;

private:
  friend class TVerticalGrid;
  TVerticalGridRow(TVerticalGrid *Grid, TVGRowKind Kind) : FGrid(Grid), FKind(Kind) {}
  TVerticalGrid *FGrid;
  TVGRowKind FKind;
  QString FName, FCaption;
  int FTag = 0;
  bool FVisible = true;
  TVGEditorKind FEditor = TVGEditorKind::vekText;
  QVariant FValue;
  QTreeWidgetItem *FItem = nullptr;
};

// Main thread only.
class TVerticalGrid : public QTreeWidget {
  Q_OBJECT
public:
  explicit TVerticalGrid(QWidget *Parent = nullptr);
  ~TVerticalGrid() override;

  // A category at the end of the top-level rows; expanded.
  TVerticalGridRow *AddCategory(const QString &Caption, int Tag = 0);
  // An editor row at the end of Category's rows (top level for nullptr).
  TVerticalGridRow *AddEditorRow(TVerticalGridRow *Category, const QString &Name,
                                 const QString &Caption, TVGEditorKind Editor, int Tag = 0);
  // Deletes the row (a category with its rows); the pointer dies.
  void RemoveRow(TVerticalGridRow *Row);
  // Moves an editor row under Category (nullptr: top level) at Index
  // (clamped to the rows there).
  void MoveRow(TVerticalGridRow *Row, TVerticalGridRow *Category, int Index);

  int RowCount() const { return int(FRows.size()); }
  // Rows in the order they were added.
  TVerticalGridRow *Row(int Index) const { return FRows.at(size_t(Index)).get(); }
  // The row of that name (without regard to case), nullptr when none.
  TVerticalGridRow *RowByName(const QString &Name) const;
  TVerticalGridRow *RowOfItem(const QTreeWidgetItem *Item) const;
  // Rows under Category (nullptr: top level) in the order shown.
  std::vector<TVerticalGridRow *> RowsOf(TVerticalGridRow *Category) const;

  TVerticalGridRow *FocusedRow() const;
  void SetFocusedRow(TVerticalGridRow *Row);
  int RowHeaderWidth() const { return columnWidth(0); }
  void SetRowHeaderWidth(int Width) { setColumnWidth(0, Width); }

  // Opens the in-place editor of an editor row; false for a category.
  bool EditRow(TVerticalGridRow *Row);
  // The open in-place editor, nullptr when none.
  QWidget *ActiveEditor() const;
  // Posts the open editor's value to its row (ValueChanged) and closes it.
  void PostEditor();

  void BeginUpdate();
  void EndUpdate();

signals:
  // An in-place editor was made for the row; the owner may prepare it
  // (a QLineEdit for text and integer rows, a TPopupEdit for popup rows).
  void InitEdit(zel::widgets::TVerticalGridRow *Row, QWidget *Editor);
  // A value was posted into the row by its editor.
  void ValueChanged(zel::widgets::TVerticalGridRow *Row);

private:
  friend class TVerticalGridRow;
  friend class TVerticalGridDelegate;
  void ShowValue(TVerticalGridRow *Row);
  void Post(TVerticalGridRow *Row, const QVariant &Value);

  std::vector<std::unique_ptr<TVerticalGridRow>> FRows;
  int FUpdateCount = 0;
};

} // namespace zel::widgets
