// TOVLayout: the saved arrangement of the task list grid (kind 1) or the
// task tree (kind 2): columns with their place, width, sorting and
// grouping, the grid's summaries and switches. Its content travels as an
// XML document with the root "Document"; ID, Name, Shared and Kind travel
// beside it as columns of the database row. No widgets. A plain object:
// whoever creates it frees it. Main thread only.
#pragma once

#include "client/core/XmlDoc.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zel::client {

class TOVLayout;
class TOVLayoutBaseCollection;

// Documents larger than this are refused: a layout is a few kilobytes.
inline constexpr size_t MaxLayoutDocumentSize = 1 << 20;

class TOVLayoutBaseItem {
public:
  explicit TOVLayoutBaseItem(TOVLayoutBaseCollection *Collection) : FCollection(Collection) {}
  virtual ~TOVLayoutBaseItem() = default;
  virtual bool IsEqual(const TOVLayoutBaseItem &Other) const = 0;
  virtual void Assign(const TOVLayoutBaseItem &Other) = 0;
  virtual void LoadFromXML(TXmlNode Element) = 0;
  virtual void SaveToXML(TXmlNode Element) const = 0;
  // Tells the owning collection.
  void Changed();
  // Kind of the layout that owns the collection.
  uint8_t LayoutKind() const;

protected:
  template <typename T> void Set(T &Field, const T &Value) {
    if (Field != Value) {
      Field = Value;
      Changed();
    }
  }

private:
  TOVLayoutBaseCollection *FCollection;
};

class TOVLayoutColumn : public TOVLayoutBaseItem {
public:
  using TOVLayoutBaseItem::TOVLayoutBaseItem;
  const std::string &Name() const { return FName; }
  bool Visible() const { return FVisible; }
  int32_t Position() const { return FPosition; }
  int32_t Width() const { return FWidth; }
  int32_t SortIndex() const { return FSortIndex; }
  uint8_t SortOrder() const { return FSortOrder; }
  int32_t GroupIndex() const { return FGroupIndex; }
  void SetName(const std::string &V) { Set(FName, V); }
  void SetVisible(bool V) { Set(FVisible, V); }
  void SetPosition(int32_t V) { Set(FPosition, V); }
  void SetWidth(int32_t V) { Set(FWidth, V); }
  void SetSortIndex(int32_t V) { Set(FSortIndex, V); }
  void SetSortOrder(uint8_t V) { Set(FSortOrder, V); }
  void SetGroupIndex(int32_t V) { Set(FGroupIndex, V); }

  // Name, visibility, position, sort index and order equal, width within
  // 4% of this one's, and (same kinds) the group index.
  bool IsEqual(const TOVLayoutBaseItem &Other) const override;
  // All seven fields, without notification.
  void Assign(const TOVLayoutBaseItem &Other) override;
  void LoadFromXML(TXmlNode Element) override;
  void SaveToXML(TXmlNode Element) const override;

private:
  std::string FName;
  bool FVisible = true;
  int32_t FPosition = -1, FWidth = -1, FSortIndex = -1;
  uint8_t FSortOrder = 0;
  int32_t FGroupIndex = -1;
};

class TOVLayoutSummary : public TOVLayoutBaseItem {
public:
  using TOVLayoutBaseItem::TOVLayoutBaseItem;
  const std::string &FieldName() const { return FFieldName; }
  const std::string &Format() const { return FFormat; }
  uint8_t Kind() const { return FKind; }
  uint8_t Position() const { return FPosition; }
  void SetFieldName(const std::string &V) { Set(FFieldName, V); }
  void SetFormat(const std::string &V) { Set(FFormat, V); }
  void SetKind(uint8_t V) { Set(FKind, V); }
  void SetPosition(uint8_t V) { Set(FPosition, V); }
  bool IsEqual(const TOVLayoutBaseItem &Other) const override;
  void Assign(const TOVLayoutBaseItem &Other) override;
  void LoadFromXML(TXmlNode Element) override;
  void SaveToXML(TXmlNode Element) const override;

private:
  std::string FFieldName, FFormat;
  uint8_t FKind = 0, FPosition = 0;
};

class TOVLayoutBaseCollection {
public:
  TOVLayoutBaseCollection(TOVLayout *Layout, std::string ItemElement)
      : FLayout(Layout), FItemElement(std::move(ItemElement)) {}
  virtual ~TOVLayoutBaseCollection() = default;
  TOVLayoutBaseCollection(const TOVLayoutBaseCollection &) = delete;
  TOVLayoutBaseCollection &operator=(const TOVLayoutBaseCollection &) = delete;

  TOVLayout *Layout() const { return FLayout; }
  virtual void Changed();
  // Operation 0 after an add, 1 after a clear.
  virtual void ItemsChanged(int Operation, TOVLayoutBaseItem *Item) {
    (void)Operation;
    (void)Item;
  }
  virtual bool IsEqual(const TOVLayoutBaseCollection &Other) const = 0;
  virtual void Assign(const TOVLayoutBaseCollection &Other);
  // Clears, then one item per child node of Element in document order:
  // elements and comments alike; text that is only white space is skipped.
  void LoadFromXML(TXmlNode Element);
  void SaveToXML(TXmlNode Element) const;
  TOVLayoutBaseItem &AddItem();
  void Clear();
  int Count() const { return static_cast<int>(FItems.size()); }

protected:
  virtual std::unique_ptr<TOVLayoutBaseItem> CreateItem() = 0;
  TOVLayoutBaseItem &ItemAt(int Index) const { return *FItems.at(size_t(Index)); }

private:
  TOVLayout *FLayout;
  std::string FItemElement;
  std::vector<std::unique_ptr<TOVLayoutBaseItem>> FItems;
};

using TOVColumnArray = std::vector<TOVLayoutColumn *>;

class TOVLayoutColumnCollection : public TOVLayoutBaseCollection {
public:
  explicit TOVLayoutColumnCollection(TOVLayout *Layout)
      : TOVLayoutBaseCollection(Layout, "Column") {}
  TOVLayoutColumn &Add() { return static_cast<TOVLayoutColumn &>(AddItem()); }
  TOVLayoutColumn &Items(int Index) const { return static_cast<TOVLayoutColumn &>(ItemAt(Index)); }
  void Changed() override;
  void ItemsChanged(int Operation, TOVLayoutBaseItem *Item) override;
  void Assign(const TOVLayoutBaseCollection &Other) override;
  bool IsEqual(const TOVLayoutBaseCollection &Other) const override;
  // The first column of that name (exact), nullptr when none.
  TOVLayoutColumn *ByName(const std::string &Name) const;
  // Visible columns by position; hidden grouped ones after the largest
  // position in collection order; equal positions keep collection order.
  const std::vector<TOVLayoutColumn *> &ByPosition() const;

protected:
  std::unique_ptr<TOVLayoutBaseItem> CreateItem() override;

private:
  void Rebuild() const;
  mutable bool FStale = true;
  mutable std::multimap<std::string, TOVLayoutColumn *> FByName;
  mutable std::vector<TOVLayoutColumn *> FByPosition;
};

class TOVLayoutSummaryCollection : public TOVLayoutBaseCollection {
public:
  explicit TOVLayoutSummaryCollection(TOVLayout *Layout)
      : TOVLayoutBaseCollection(Layout, "Summary") {}
  TOVLayoutSummary &Add() { return static_cast<TOVLayoutSummary &>(AddItem()); }
  TOVLayoutSummary &Items(int Index) const {
    return static_cast<TOVLayoutSummary &>(ItemAt(Index));
  }
  bool IsEqual(const TOVLayoutBaseCollection &Other) const override;

protected:
  std::unique_ptr<TOVLayoutBaseItem> CreateItem() override;
};

class TOVLayout {
public:
  TOVLayout();
  ~TOVLayout();
  TOVLayout(const TOVLayout &) = delete;
  TOVLayout &operator=(const TOVLayout &) = delete;

  int32_t ID() const { return FID; }
  const std::string &Name() const { return FName; }
  bool Shared() const { return FShared; }
  uint8_t Kind() const { return FKind; }
  bool AutoWidth() const { return FAutoWidth; }
  uint8_t Preview() const { return FPreview; }
  bool Footer() const { return FFooter; }
  uint8_t GroupFooters() const { return FGroupFooters; }
  bool GroupByBox() const { return FGroupByBox; }
  void SetID(int32_t V) { Set(FID, V); }
  void SetName(const std::string &V) { Set(FName, V); }
  void SetShared(bool V) { Set(FShared, V); }
  void SetKind(uint8_t V) { Set(FKind, V); }
  void SetAutoWidth(bool V) { Set(FAutoWidth, V); }
  void SetPreview(uint8_t V) { Set(FPreview, V); }
  void SetFooter(bool V) { Set(FFooter, V); }
  void SetGroupFooters(uint8_t V) { Set(FGroupFooters, V); }
  void SetGroupByBox(bool V) { Set(FGroupByBox, V); }

  TOVLayoutColumnCollection &Columns() { return FColumns; }
  const TOVLayoutColumnCollection &Columns() const { return FColumns; }
  TOVLayoutSummaryCollection &DefaultSummaries() { return FDefaultSummaries; }
  const TOVLayoutSummaryCollection &DefaultSummaries() const { return FDefaultSummaries; }
  TOVLayoutSummaryCollection &FooterSummaries() { return FFooterSummaries; }
  const TOVLayoutSummaryCollection &FooterSummaries() const { return FFooterSummaries; }

  std::function<void(TOVLayout &Sender)> OnChange;
  void Changed();

  bool IsEqual(const TOVLayout &Other) const;
  bool SameContent(const TOVLayout &Other) const;
  // Everything but ID.
  void Assign(const TOVLayout &Other);
  bool IsEmpty() const { return FColumns.Count() == 0; }
  TOVColumnArray GetColumnsByPosition() const;

  // The document text (UTF-8).
  std::string SaveToStream(TXmlDoc &Doc) const;
  // Reads a document into this layout. EXmlError when it does not parse
  // or is larger than MaxLayoutDocumentSize (nothing is read then); an
  // empty document changes nothing; unreadable values keep defaults.
  void LoadFromStream(const std::string &Stream, TXmlDoc &Doc);

private:
  template <typename T> void Set(T &Field, const T &Value) {
    if (Field != Value) {
      Field = Value;
      Changed();
    }
  }
  int32_t FID = -1;
  std::string FName;
  bool FShared = false;
  uint8_t FKind = 0;
  bool FAutoWidth = false;
  uint8_t FPreview = 0;
  bool FFooter = true;
  uint8_t FGroupFooters = 1;
  bool FGroupByBox = true;
  TOVLayoutColumnCollection FColumns{this};
  TOVLayoutSummaryCollection FDefaultSummaries{this}, FFooterSummaries{this};
};

} // namespace zel::client
