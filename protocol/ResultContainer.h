// The reply to an SQL batch: per query its success, error text and rows.
#pragma once

#include "protocol/Arch.h"
#include "protocol/MemData.h"

#include <map>
#include <memory>
#include <vector>

namespace zel::protocol {

class TFBPacket;
class TFBResultContainer;
class TFBSQLQuery;

// The result of one query: its identifier, success, error text (only when
// it failed) and, when rows came and no caller dataset is registered for
// the query, a dataset of its own. Owned by its container.
class TFBResultItem {
public:
  TFBResultItem(TFBResultContainer *Container, int32_t QueryID = 0)
      : FContainer(Container), FQueryID(QueryID) {}

  int32_t QueryID() const { return FQueryID; }
  void SetQueryID(int32_t ID) { FQueryID = ID; }
  bool Success() const { return FSuccess; }
  void SetSuccess(bool On) { FSuccess = On; }
  const std::string &ErrorText() const { return FErrorText; }
  void SetErrorText(const std::string &Text) { FErrorText = Text; }

  // The caller dataset registered for the query, else the item's own
  // (nullptr when neither exists). Not owned by the caller.
  TMemData *GetDataSet() const;
  // Makes the item's own dataset when GetDataSet gives none; returns it.
  TMemData &EnsureDataSet();
  // The name of the item's query in the packet; "" when it is not there.
  std::string GetQueryName() const;

  // Query id, success byte, error text when failed, dataset block.
  void SaveToArch(TArch &Arch) const;
  // Reads the layout above; rows go into GetDataSet (made when missing)
  // between the query's before-load and after-load events. A block of size
  // 0 leaves every dataset as it was.
  void LoadFromArch(TArch &Arch);

private:
  TFBResultContainer *FContainer;
  int32_t FQueryID;
  bool FSuccess = false;
  std::string FErrorText;
  std::unique_ptr<TMemData> FDataSet;
};

// A per-command entry of the result format: a key, two integers and a text.
// The service writes none and nobody reads them.
struct TFBResultCommandItem {
  int32_t Key = 0;
  int32_t Value1 = 0;
  int32_t Value2 = 0;
  std::string Text;
};

// The results of one batch: the result items in read order, the command
// items by key, and the caller datasets registered per query identifier
// (not owned). Owned by its packet; the thread rule of its batch.
class TFBResultContainer {
public:
  explicit TFBResultContainer(TFBPacket *Packet) : FPacket(Packet) {}
  TFBPacket *Packet() const { return FPacket; }

  // The first item, in read order, whose query (by identifier in the
  // packet) has that name without regard to case; nullptr when none.
  TFBResultItem *ItemByName(const std::string &Name) const;
  TFBResultItem *FindItem(int32_t QueryID) const;
  // That query's item; a new one is appended when there is none.
  TFBResultItem &ItemForQuery(const TFBSQLQuery &Query);
  int ItemCount() const { return static_cast<int>(FItems.size()); }
  TFBResultItem &GetItem(int Index) const { return *FItems.at(Index); }

  // Registers or replaces (nullptr: forgets) the caller dataset of a query.
  void SetQueryDataSet(int32_t QueryID, TMemData *DataSet);
  TMemData *FindQueryDataSet(int32_t QueryID) const;
  void ClearDataSets() { FDataSets.clear(); }
  void ClearItems() { FItems.clear(); }
  // Frees result and command items (registrations stay).
  void Clear() {
    ClearItems();
    FCommandItems.clear();
  }

  TFBResultCommandItem &GetCommandItem(int32_t Key);
  TFBResultCommandItem *FindCommandItem(int32_t Key);

  // Command-item count and items, result count and items.
  void SaveToArch(TArch &Arch) const;
  // Frees the items (registrations stay) and reads the layout above.
  void LoadFromArch(TArch &Arch);

private:
  TFBPacket *FPacket;
  std::vector<std::unique_ptr<TFBResultItem>> FItems;
  std::map<int32_t, TFBResultCommandItem> FCommandItems;
  std::map<int32_t, TMemData *> FDataSets;
};

} // namespace zel::protocol
