#include "protocol/PeriodicalQuery.h"

#include "platform/Text.h"
#include "protocol/Param.h"

namespace zel::protocol {

using TGuard = std::lock_guard<std::recursive_mutex>;

std::string TFBPeriodicalQuery::Name() const {
  TGuard G(FCollection->FLock);
  return FName;
}

bool TFBPeriodicalQuery::SetName(const std::string &Name) {
  TGuard G(FCollection->FLock);
  if (Name == FName)
    return true;
  const int Other = FCollection->IndexOfName(Name);
  if (Other >= 0 && &FCollection->GetItem(Other) != this) {
    if (FCollection->OnShowMessage)
      FCollection->OnShowMessage("Query with name '" + Name + "' already exists!");
    return false;
  }
  FName = Name;
  return true;
}

std::string TFBPeriodicalQuery::SQLText() const {
  TGuard G(FCollection->FLock);
  return FSQLText;
}

void TFBPeriodicalQuery::SetSQLText(const std::string &SQL) {
  TGuard G(FCollection->FLock);
  FSQLText = SQL;
}

uint32_t TFBPeriodicalQuery::Period() const {
  TGuard G(FCollection->FLock);
  return FPeriod;
}

void TFBPeriodicalQuery::SetPeriod(uint32_t Ms) {
  TGuard G(FCollection->FLock);
  FPeriod = Ms;
}

uint32_t TFBPeriodicalQuery::LastRun() const {
  TGuard G(FCollection->FLock);
  return FLastRun;
}

void TFBPeriodicalQuery::SetLastRun(uint32_t Tick) {
  TGuard G(FCollection->FLock);
  FLastRun = Tick;
}

void TFBPeriodicalQuery::Assign(const TFBPeriodicalQuery &Other) {
  if (&Other == this)
    return;
  const uint32_t LastRun = Other.LastRun();
  const std::string Name = Other.Name(), SQL = Other.SQLText();
  const uint32_t Period = Other.Period();
  TGuard G(FCollection->FLock);
  FLastRun = LastRun;
  SetName(Name);
  FSQLText = SQL;
  FPeriod = Period;
}

TFBPeriodicalQueries::~TFBPeriodicalQueries() = default;

std::string TFBPeriodicalQueries::FreeName() const {
  for (int N = 1;; ++N) {
    const std::string Name = "pQuery" + std::to_string(N);
    if (IndexOfName(Name) < 0)
      return Name;
  }
}

TFBPeriodicalQuery &TFBPeriodicalQueries::Add() {
  TGuard G(FLock);
  return *FItems.emplace_back(new TFBPeriodicalQuery(this, FreeName()));
}

int TFBPeriodicalQueries::Count() const {
  TGuard G(FLock);
  return static_cast<int>(FItems.size());
}

TFBPeriodicalQuery &TFBPeriodicalQueries::GetItem(int Index) const {
  TGuard G(FLock);
  if (Index < 0 || Index >= static_cast<int>(FItems.size()))
    throw Exception("List index out of bounds (" + std::to_string(Index) + ")");
  return *FItems[Index];
}

int TFBPeriodicalQueries::IndexOfName(const std::string &Name) const {
  TGuard G(FLock);
  for (size_t I = 0; I < FItems.size(); ++I)
    if (platform::SameTextAscii(FItems[I]->FName, Name))
      return static_cast<int>(I);
  return -1;
}

void TFBPeriodicalQueries::Delete(int Index) {
  TFBPeriodicalQuery &Item = GetItem(Index);
  if (OnItemDeleting)
    OnItemDeleting(Item);
  TGuard G(FLock);
  std::erase_if(FItems, [&Item](const auto &P) { return P.get() == &Item; });
}

void TFBPeriodicalQueries::Clear() {
  while (Count() > 0)
    Delete(Count() - 1);
}

void TFBPeriodicalQueries::NotifyAllChanged() {
  if (OnAllChanged)
    OnAllChanged();
}

} // namespace zel::protocol
