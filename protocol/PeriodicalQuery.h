// Selects that the service runs for a connection on a timer, pushing the
// non-empty results: the items and their locked collection.
#pragma once

#include "protocol/ProtocolTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zel::protocol {

class TFBPeriodicalQueries;

// One periodic query: Name (default "pQuery" + the smallest free number),
// SQLText (default empty), Period in ms (default 60000) and the tick count
// (ms) of its last run, which the service keeps. Owned by its collection;
// the setters take the collection's lock.
class TFBPeriodicalQuery {
public:
  std::string Name() const;
  // Nothing when equal (compared exactly). When another item has that name
  // (without regard to case) the collection's OnShowMessage gets
  // "Query with name '<name>' already exists!" and the name stays; the
  // result is then false.
  bool SetName(const std::string &Name);
  std::string SQLText() const;
  void SetSQLText(const std::string &SQL);
  uint32_t Period() const;
  void SetPeriod(uint32_t Ms);
  uint32_t LastRun() const;
  void SetLastRun(uint32_t Tick);
  // Copies last run, name (through SetName), SQL text and period.
  void Assign(const TFBPeriodicalQuery &Other);
  // The item's display name: its Name.
  std::string DisplayName() const { return Name(); }
  TFBPeriodicalQueries &Collection() const { return *FCollection; }

private:
  friend class TFBPeriodicalQueries;
  TFBPeriodicalQuery(TFBPeriodicalQueries *Collection, std::string Name)
      : FCollection(Collection), FName(std::move(Name)) {}

  TFBPeriodicalQueries *FCollection;
  std::string FName;
  std::string FSQLText;
  uint32_t FPeriod = 60000;
  uint32_t FLastRun = 0;
};

// The periodic queries of a bridge client or of one service connection.
// Safe from any thread: every access to the items goes through the
// collection's (recursive) lock; a caller that walks the items holds it with
// Lock/Unlock around the walk. A change of one item fires no event: owners
// call NotifyAllChanged after editing.
class TFBPeriodicalQueries {
public:
  TFBPeriodicalQueries() = default;
  ~TFBPeriodicalQueries();
  TFBPeriodicalQueries(const TFBPeriodicalQueries &) = delete;
  TFBPeriodicalQueries &operator=(const TFBPeriodicalQueries &) = delete;

  std::function<void(TFBPeriodicalQuery &Item)> OnItemChanged;
  std::function<void()> OnAllChanged;
  // Fired with the item before it is deleted.
  std::function<void(TFBPeriodicalQuery &Item)> OnItemDeleting;
  // Where a refused rename tells the user (a message box in a program).
  std::function<void(const std::string &Text)> OnShowMessage;

  void Lock() const { FLock.lock(); }
  void Unlock() const { FLock.unlock(); }

  // Appends an item with the default name; the collection owns it.
  TFBPeriodicalQuery &Add();
  int Count() const;
  // The item at Index; Exception "List index out of bounds (%d)" outside.
  TFBPeriodicalQuery &GetItem(int Index) const;
  // First item with that name (without regard to case), or -1.
  int IndexOfName(const std::string &Name) const;
  // Fires OnItemDeleting, then frees the item.
  void Delete(int Index);
  void Clear();
  void NotifyAllChanged();

private:
  friend class TFBPeriodicalQuery;
  std::string FreeName() const;

  mutable std::recursive_mutex FLock;
  // guarded by FLock
  std::vector<std::unique_ptr<TFBPeriodicalQuery>> FItems;
};

} // namespace zel::protocol
