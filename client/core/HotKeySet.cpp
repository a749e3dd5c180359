#include "client/core/HotKeySet.h"

#include "client/core/Settings.h"

#include <array>

namespace zel::client {

namespace {

std::array<std::string, HotKeyLastKey + 1> MakeKeyNames() {
  std::array<std::string, HotKeyLastKey + 1> Names;
  std::size_t I = 0;
  for (const char *N :
       {"None",   "Cancel", "Back",   "Tab",     "Clear",    "Return", "Pause",  "Capital",
        "Escape", "Space",  "Prior",  "Next",    "End",      "Home",   "Left",   "Up",
        "Right",  "Down",   "Select", "Execute", "Snapshot", "Insert", "Delete", "Help"})
    Names[I++] = N;
  for (char C = '0'; C <= '9'; ++C)
    Names[I++] = std::string(1, C);
  for (char C = 'A'; C <= 'Z'; ++C)
    Names[I++] = std::string(1, C);
  for (int D = 0; D <= 9; ++D)
    Names[I++] = "Numpad" + std::to_string(D);
  for (const char *N : {"Multiply", "Add", "Separator", "Subtract", "Decimal", "Divide"})
    Names[I++] = N;
  for (int F = 1; F <= 24; ++F)
    Names[I++] = "F" + std::to_string(F);
  for (const char *N : {"Numlock", "Scroll", "Apps"})
    Names[I++] = N;
  return Names;
}

const std::array<std::string, HotKeyLastKey + 1> &KeyNames() {
  static const auto Names = MakeKeyNames();
  return Names;
}

std::string SectionName(std::size_t Index) { return "HotKey" + std::to_string(Index); }

} // namespace

std::string HotKeyName(int Key) {
  return Key < 0 || Key > HotKeyLastKey ? std::string() : KeyNames()[Key];
}

int HotKeyByName(const std::string &Name) {
  for (int I = 0; I <= HotKeyLastKey; ++I)
    if (KeyNames()[I] == Name)
      return I;
  return -1;
}

THotKeySet::~THotKeySet() {
  auto Watchers = std::move(FWatchers);
  for (auto &W : Watchers)
    if (W.second)
      W.second();
}

void THotKeySet::Clear() {
  UnregisterAll();
  FItems.clear();
}

void THotKeySet::UnregisterAll() {
  for (std::size_t I = 0; I < FItems.size(); ++I)
    if (FItems[I].Enabled)
      Unregister(I, FItems[I]);
}

std::size_t THotKeySet::Add(int Key, std::uint8_t Modifiers, bool Enabled) {
  THotKey H;
  H.Key = Key;
  H.Modifiers = Modifiers;
  H.Enabled = Enabled;
  FItems.push_back(std::move(H));
  const std::size_t Index = FItems.size() - 1;
  if (Enabled)
    Register(Index, FItems[Index]);
  return Index;
}

void THotKeySet::Reregister(std::size_t Index, const THotKey &Old) {
  if (Old.Enabled)
    Unregister(Index, Old);
  if (FItems[Index].Enabled)
    Register(Index, FItems[Index]);
}

void THotKeySet::SetKey(std::size_t Index, int Key) {
  THotKey Old = FItems.at(Index);
  FItems[Index].Key = Key;
  Reregister(Index, Old);
}

void THotKeySet::SetModifiers(std::size_t Index, std::uint8_t Modifiers) {
  THotKey Old = FItems.at(Index);
  FItems[Index].Modifiers = Modifiers;
  Reregister(Index, Old);
}

void THotKeySet::SetEnabled(std::size_t Index, bool Enabled) {
  THotKey Old = FItems.at(Index);
  FItems[Index].Enabled = Enabled;
  Reregister(Index, Old);
}

void THotKeySet::SetOnHotKey(std::size_t Index, std::function<void()> Handler) {
  FItems.at(Index).OnHotKey = std::move(Handler);
}

void THotKeySet::Trigger(std::size_t Index) const {
  if (Index < FItems.size() && FItems[Index].Enabled && FItems[Index].OnHotKey) {
    // A copy: the handler may change the set.
    auto Handler = FItems[Index].OnHotKey;
    Handler();
  }
}

void THotKeySet::LoadFromFile(const std::string &FileName) {
  TSettings S(FileName);
  std::vector<std::function<void()>> Handlers;
  for (auto &H : FItems)
    Handlers.push_back(std::move(H.OnHotKey));
  Clear();
  // A section is there when it has its key.
  for (std::size_t I = 0;; ++I) {
    const std::string Section = SectionName(I);
    const long long Key = S.ReadInteger(Section, "Key", -1);
    if (Key < 0)
      break;
    const long long Mods = S.ReadInteger(Section, "Modifiers", 0);
    Add(Key > HotKeyLastKey ? 0 : static_cast<int>(Key), static_cast<std::uint8_t>(Mods & 0x0F),
        S.ReadBool(Section, "Enabled", true));
    if (I < Handlers.size())
      FItems[I].OnHotKey = std::move(Handlers[I]);
  }
}

void THotKeySet::SaveToFile(const std::string &FileName) const {
  platform::TIniFile Ini(FileName);
  for (std::size_t I = FItems.size(); Ini.SectionExists(SectionName(I)); ++I)
    Ini.EraseSection(SectionName(I));
  for (std::size_t I = 0; I < FItems.size(); ++I) {
    const std::string Section = SectionName(I);
    Ini.WriteInteger(Section, "Key", FItems[I].Key);
    Ini.WriteInteger(Section, "Modifiers", FItems[I].Modifiers);
    Ini.WriteString(Section, "Enabled", BoolToYN(FItems[I].Enabled));
  }
  Ini.UpdateFile(0600);
}

void THotKeySet::Watch(const void *Owner, std::function<void()> Freed) {
  Unwatch(Owner);
  FWatchers.emplace_back(Owner, std::move(Freed));
}

void THotKeySet::Unwatch(const void *Owner) {
  std::erase_if(FWatchers, [Owner](const auto &W) { return W.first == Owner; });
}

} // namespace zel::client
