// The attachments of a task while its editor is open: files (stored with
// their content) and links (an address), each with a state, so that the
// editor writes additions, edits and removals only when the task is saved.
// A grid shows the list through TAttachmentListDataSource.
#pragma once

#include "widgets/DataSetTableModel.h"
#include "widgets/GridView.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zel::client {

enum TAttachmentState : uint8_t { asUnchanged = 0, asNew = 1, asModified = 2, asDeleted = 3 };

// One attachment. Plain object; main thread only, like its list.
class TAttachment {
public:
  const std::string &Name() const { return FName; }
  bool IsFile() const { return FIsFile; }
  int64_t Id() const { return FId; }
  TAttachmentState State() const { return FState; }
  const std::string &Icon() const { return FIcon; }
  const std::string &Description() const { return FDescription; }

  // Each of these asks for asModified through SetState.
  void SetName(const std::string &Value);
  void SetIsFile(bool Value);
  void SetId(int64_t Value);
  void SetDescription(const std::string &Value);
  // The icon is loaded with the row and changes no state.
  void SetIcon(const std::string &Value) { FIcon = Value; }

  // The new state is taken only from asUnchanged, or when it is
  // asDeleted: a new item stays new, and a deleted one stays deleted.
  void SetState(TAttachmentState Value);
  // After loading from the server.
  void MarkUnchanged() { FState = asUnchanged; }

  // The file name without its folder for a file; the whole address for a
  // link.
  std::string DisplayName() const;
  // The kind as the database stores it: 1 link, 2 file.
  int Kind() const { return FIsFile ? 2 : 1; }

private:
  std::string FName;
  bool FIsFile = false;
  int64_t FId = -1;
  TAttachmentState FState = asNew;
  std::string FIcon;
  std::string FDescription;
};

// The ordered list; owns its items. Deleted items stay (the save deletes
// them on the server) but are invisible: visible positions skip them.
class TAttachmentList {
public:
  int Count() const { return int(FItems.size()); }
  // Nullptr outside the list.
  TAttachment *Items(int Index) const;

  // A new item (asNew) at Index, clamped to 0..Count.
  TAttachment &Insert(int Index);
  TAttachment &Add() { return Insert(Count()); }
  // A new item is removed; any other becomes asDeleted. Nothing outside
  // the list.
  void Delete(int Index);
  void Clear() { FItems.clear(); }

  int VisibleCount() const;
  // The Index-th item that is not deleted; nullptr out of range.
  TAttachment *VisibleItems(int Index) const;
  // -1 when absent.
  int IndexOf(const TAttachment *Item) const;
  // -1 for a deleted or absent item.
  int VisibleIndexOf(const TAttachment *Item) const;

  // False when a visible new file names no existing file (only their
  // content is read at saving).
  bool AllFilesExist() const;

private:
  std::vector<std::unique_ptr<TAttachment>> FItems;
};

// Item numbers the grid's columns are bound to through their Tag.
enum TAttachmentItem : int {
  aiId = 0,
  aiDisplayName = 1,
  aiKind = 2,
  aiIcon = 3,
  aiDescription = 4,
};

// The grid's model over one list (not owned): one record per visible
// item, record number = visible position. The grid edits nothing and
// cannot add or remove rows through Qt's model calls; after a change to
// the list, call DataChanged. Main thread only.
class TAttachmentListDataSource : public widgets::TDataSetTableModel {
  Q_OBJECT
public:
  explicit TAttachmentListDataSource(TAttachmentList &List, QObject *Parent = nullptr);
  ~TAttachmentListDataSource() override;

  TAttachmentList &List() const { return FList; }
  // The value of an item number for a visible position; null outside.
  protocol::TFieldValue ItemValue(int Record, int Item) const;
  // A new item at the end; its visible position.
  int AppendRecord();
  // Delete applied to the item at a visible position.
  void DeleteRecord(int Record);
  // The grid reads the list again (one model reset).
  void DataChanged();

private:
  void HookColumns(int First, int Last);

  TAttachmentList &FList;
  protocol::TMemData FRecords;
};

// Owns the list and its data source for its whole life and binds a grid.
class TAttachmentMemData : public QObject {
  Q_OBJECT
public:
  explicit TAttachmentMemData(QObject *Parent = nullptr);
  ~TAttachmentMemData() override;

  TAttachmentList &List() { return FList; }
  TAttachmentListDataSource *DataSource() const { return FDataSource.get(); }

  // The grid: it must be built over a controller on DataSource (false,
  // nothing bound, otherwise). Columns whose Tag is 0..4 show that item.
  bool SetView(widgets::TGridView *View);
  widgets::TGridView *View() const { return FView; }

  // The visible item of the focused record; nullptr without a view, a
  // focused record or past the visible items.
  TAttachment *FocuseAttachment() const;
  // Focuses a visible item's record and makes it the only one selected.
  void SetFocuseAttachment(const TAttachment *Item);

private:
  TAttachmentList FList;
  std::unique_ptr<TAttachmentListDataSource> FDataSource;
  QPointer<widgets::TGridView> FView;
};

} // namespace zel::client
