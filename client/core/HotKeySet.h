// The set of global hot keys: for each item its key (an ordinal of the key
// table below), its modifier bits, whether it is enabled and what it runs.
// Stored as an INI file with one section per item ("HotKey0", "HotKey1", ...)
// holding "Key", "Modifiers" and "Enabled". This class only keeps the items;
// a subclass registers them with the desktop through the Registration hooks.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zel::client {

// Modifier bits of a hot key.
enum : std::uint8_t { HotKeyShift = 1, HotKeyCtrl = 2, HotKeyAlt = 4, HotKeyWin = 8 };

// Key ordinals: 0 is "None", 1 to HotKeyLastKey the named keys.
constexpr int HotKeyLastKey = 102;
// The key's name; empty outside 0..HotKeyLastKey.
std::string HotKeyName(int Key);
// The ordinal of Name (exact match), -1 when there is none.
int HotKeyByName(const std::string &Name);

struct THotKey {
  int Key = 0;
  std::uint8_t Modifiers = 0;
  bool Enabled = true;
  std::function<void()> OnHotKey;
};

class THotKeySet {
public:
  THotKeySet() = default;
  // Tells every watcher that the set is gone.
  virtual ~THotKeySet();
  THotKeySet(const THotKeySet &) = delete;
  THotKeySet &operator=(const THotKeySet &) = delete;

  std::size_t Count() const { return FItems.size(); }
  // Index must be below Count().
  const THotKey &Item(std::size_t Index) const { return FItems.at(Index); }

  // Unregisters and removes every item.
  void Clear();
  // Appends an item (registered when enabled); returns its index.
  std::size_t Add(int Key, std::uint8_t Modifiers, bool Enabled = true);
  // Changing a combination or the enabled state registers the item anew.
  void SetKey(std::size_t Index, int Key);
  void SetModifiers(std::size_t Index, std::uint8_t Modifiers);
  void SetEnabled(std::size_t Index, bool Enabled);
  void SetOnHotKey(std::size_t Index, std::function<void()> Handler);
  // Runs the item's handler (the desktop pressed its combination).
  void Trigger(std::size_t Index) const;

  // Replaces the items with those of the file (a missing file gives none);
  // sections are read from "HotKey0" on until one is missing. Handlers of
  // kept indices stay. Throws platform::EIniError when the file exists but
  // cannot be read.
  void LoadFromFile(const std::string &FileName);
  // Writes every item, and removes stale "HotKeyN" sections beyond them.
  // Throws platform::EIniError when it cannot be written.
  void SaveToFile(const std::string &FileName) const;

  // Owner is a token for Unwatch; Freed runs from the destructor.
  void Watch(const void *Owner, std::function<void()> Freed);
  void Unwatch(const void *Owner);

protected:
  // Registration hooks: called when an enabled item's combination is to be
  // taken (Register) or given back (Unregister). Return false when the
  // desktop refused it; the item stays in the set either way.
  virtual bool Register(std::size_t /*Index*/, const THotKey & /*Item*/) { return true; }
  virtual void Unregister(std::size_t /*Index*/, const THotKey & /*Item*/) {}
  // Subclasses call this from their destructor, while their hooks still work.
  void UnregisterAll();

private:
  void Reregister(std::size_t Index, const THotKey &Old);

  std::vector<THotKey> FItems;
  std::vector<std::pair<const void *, std::function<void()>>> FWatchers;
};

} // namespace zel::client
