#include "client/core/StatusManager.h"

#include "protocol/ProtocolTypes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace zel::client {

namespace {

using protocol::TFieldValue;
using protocol::TMemData;

// Reads one row of a shared dataset by position, so that walking it does
// not move the cursor that its views follow.
class TRowReader {
public:
  TRowReader(const TMemData &DataSet, int Row) : FDataSet(DataSet), FRow(Row) {}

  int32_t Integer(const char *Name) const {
    const TFieldValue v = FDataSet.FieldByName(Name).ValueAt(FRow);
    int64_t n = 0;
    if (auto *b = std::get_if<bool>(&v))
      n = *b ? 1 : 0;
    else if (auto *i = std::get_if<int64_t>(&v))
      n = *i;
    else if (auto *d = std::get_if<double>(&v))
      n = std::isfinite(*d) ? std::llround(*d) : 0;
    else if (auto *s = std::get_if<std::string>(&v))
      n = ParseInteger(*s);
    return static_cast<int32_t>(std::clamp<int64_t>(n, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
  }
  bool Flag(const char *Name) const { return Integer(Name) == 1; }
  // Text and blob bytes; "" for null.
  std::string Bytes(const char *Name) const {
    const TFieldValue v = FDataSet.FieldByName(Name).ValueAt(FRow);
    if (auto *s = std::get_if<std::string>(&v))
      return *s;
    return protocol::VarIsNull(v) ? std::string() : std::to_string(Integer(Name));
  }

private:
  static int64_t ParseInteger(const std::string &Text) {
    const size_t b = Text.find_first_not_of(' ');
    const size_t e = Text.find_last_not_of(' ');
    if (b == std::string::npos)
      return 0;
    int64_t n = 0;
    const auto [end, ec] = std::from_chars(Text.data() + b, Text.data() + e + 1, n);
    if (ec != std::errc() || end != Text.data() + e + 1)
      throw protocol::Exception("'" + Text + "' is not a valid number");
    return n;
  }

  const TMemData &FDataSet;
  int FRow;
};

template <class T> void SortByFollow(std::vector<T *> &List) {
  std::stable_sort(List.begin(), List.end(),
                   [](const T *a, const T *b) { return a->Follow() < b->Follow(); });
}

} // namespace

// --- group

TOVStatusGroup::~TOVStatusGroup() {
  for (TOVStatusData *s : FStatuses)
    s->FGroup = nullptr;
}

TOVStatusData *TOVStatusGroup::GetStatus(int Index) const {
  return Index >= 0 && Index < StatusCount() ? FStatuses[Index] : nullptr;
}

int TOVStatusGroup::ActiveStatusCount() const {
  return static_cast<int>(std::count_if(FStatuses.begin(), FStatuses.end(),
                                        [](const TOVStatusData *s) { return s->Active(); }));
}

int TOVStatusGroup::IndexOfStatus(int32_t Id) const {
  for (int i = 0; i < StatusCount(); ++i)
    if (FStatuses[i]->Id() == Id)
      return i;
  return -1;
}

int TOVStatusGroup::AddStatus(TOVStatusData *Status) {
  if (Status == nullptr || IndexOfStatus(Status->Id()) >= 0)
    return -1;
  FStatuses.push_back(Status);
  return StatusCount() - 1;
}

void TOVStatusGroup::RemoveStatus(const TOVStatusData *Status) {
  if (Status == nullptr)
    return;
  const int i = IndexOfStatus(Status->Id());
  if (i >= 0)
    FStatuses.erase(FStatuses.begin() + i);
}

// --- status

TOVStatusData::~TOVStatusData() { SetGroup(nullptr); }

void TOVStatusData::SetCompleteMin(int32_t Value) {
  if (Value < 0 || Value > 100)
    return;
  FCompleteMin = Value;
  if (FCompleteMax < Value)
    FCompleteMax = Value;
}

void TOVStatusData::SetCompleteMax(int32_t Value) {
  if (Value < 0 || Value > 100)
    return;
  FCompleteMax = Value;
  if (FCompleteMin > Value)
    FCompleteMin = Value;
}

void TOVStatusData::SetGroup(TOVStatusGroup *Value) {
  if (Value == FGroup)
    return;
  if (FGroup != nullptr)
    FGroup->RemoveStatus(this);
  FGroup = Value;
  if (FGroup != nullptr)
    FGroup->AddStatus(this);
}

std::string TOVStatusData::GetDisplayText() const {
  return "(" + (FGroup != nullptr ? FGroup->Name() : std::string()) + ")" + FName;
}

bool TOVStatusData::IsRangeValid() const {
  return 0 <= FCompleteMin && FCompleteMin <= FCompleteMax && FCompleteMax <= 100;
}

// --- manager

TOVStatusManager::~TOVStatusManager() {
  FStatuses.clear();
  FGroups.clear();
}

void TOVStatusManager::Reload(const TMemData &StatusGroups, const TMemData &Workflow) {
  // Built aside and swapped in, so a failing row leaves the old model whole.
  TOVStatusManager fresh;
  for (int row = 0; row < StatusGroups.RecordCount(); ++row) {
    const TRowReader r(StatusGroups, row);
    auto g = std::make_unique<TOVStatusGroup>();
    g->SetId(r.Integer("id"));
    g->SetName(r.Bytes("name"));
    g->SetFollow(r.Integer("follow"));
    g->SetActive(r.Flag("is_active"));
    fresh.FGroups.push_back(std::move(g));
  }
  for (int row = 0; row < Workflow.RecordCount(); ++row) {
    const TRowReader r(Workflow, row);
    auto s = std::make_unique<TOVStatusData>();
    s->SetId(r.Integer("id"));
    s->SetName(r.Bytes("name"));
    s->SetCompleteMin(r.Integer("complete_min"));
    s->SetCompleteMax(r.Integer("complete_max"));
    s->SetFollow(r.Integer("follow"));
    s->SetColor(r.Integer("color"));
    s->SetActive(r.Flag("is_active"));
    s->SetCompleteRelated(r.Flag("is_complete_related"));
    s->SetDraftMode(r.Flag("is_draft_mode"));
    s->SetValue(r.Integer("val"));
    s->SetBitmap(r.Bytes("bitmap"));
    s->SetGroup(fresh.FindGroup(r.Integer("id_status_group")));
    fresh.FStatuses.push_back(std::move(s));
  }
  for (const auto &s : fresh.FStatuses) {
    if (s->Bitmap().empty())
      continue;
    fresh.FImages.push_back(s->Bitmap());
    fresh.FImageIndex[s->Id()] = static_cast<int>(fresh.FImages.size()) - 1;
  }
  FStatuses.clear();
  FGroups.clear();
  std::swap(FStatuses, fresh.FStatuses);
  std::swap(FGroups, fresh.FGroups);
  std::swap(FImages, fresh.FImages);
  std::swap(FImageIndex, fresh.FImageIndex);
}

TOVStatusGroup *TOVStatusManager::FindGroup(int32_t Id) const {
  for (const auto &g : FGroups)
    if (g->Id() == Id)
      return g.get();
  return nullptr;
}

TOVStatusData *TOVStatusManager::FindStatus(int32_t Id) const {
  for (const auto &s : FStatuses)
    if (s->Id() == Id)
      return s.get();
  return nullptr;
}

TOVStatusGroup *TOVStatusManager::GetGroup(int Index) const {
  return Index >= 0 && Index < GroupCount() ? FGroups[Index].get() : nullptr;
}

TOVStatusData *TOVStatusManager::GetStatus(int Index) const {
  return Index >= 0 && Index < StatusCount() ? FStatuses[Index].get() : nullptr;
}

int TOVStatusManager::GetImageIndex(int32_t StatusId) const {
  const auto it = FImageIndex.find(StatusId);
  return it == FImageIndex.end() ? -1 : it->second;
}

bool TOVStatusManager::GetGroups(std::vector<TOVStatusGroup *> &List, bool ActiveOnly) const {
  List.clear();
  for (const auto &g : FGroups)
    if (!ActiveOnly || (g->Active() && g->ActiveStatusCount() > 0))
      List.push_back(g.get());
  SortByFollow(List);
  return !List.empty();
}

bool TOVStatusManager::GetGroupStatuses(std::vector<TOVStatusData *> &List, int32_t GroupId,
                                        bool ActiveOnly) const {
  List.clear();
  const TOVStatusGroup *group = FindGroup(GroupId);
  if (group != nullptr && !group->Active() && ActiveOnly)
    return false;
  for (const auto &s : FStatuses)
    if (s->Group() != nullptr && s->Group()->Id() == GroupId && (!ActiveOnly || s->Active()))
      List.push_back(s.get());
  SortByFollow(List);
  return !List.empty();
}

TOVStatusData *TOVStatusManager::GetStatusByComplete(double Percent, const TOVStatusGroup *Group) {
  if (Group == nullptr)
    return nullptr;
  TOVStatusData *last = nullptr;
  for (int i = 0; i < Group->StatusCount(); ++i) {
    TOVStatusData *s = Group->GetStatus(i);
    if (!s->IsRangeValid() || !s->CompleteRelated() || Percent < s->CompleteMin() ||
        Percent > s->CompleteMax())
      continue;
    if (s->IsStrongValue())
      return s;
    last = s;
  }
  return last != nullptr ? last : Group->GetStatus(0);
}

} // namespace zel::client
