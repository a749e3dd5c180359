#include "client/filters/FilterManager.h"

#include "client/core/ArchXML.h"
#include "client/filters/FilterBaseCtrl.h"
#include "client/filters/FilterFormats.h"
#include "platform/Text.h"
#include "protocol/Param.h"

namespace zel::client {

namespace {
const char *const KCurrentItemName = "WorkItem";
const char *const KRootName = "OVFILTER";
} // namespace

TOVFilterManager::TOVFilterManager() { EnsureCurrentItem(); }

TOVFilterManager::~TOVFilterManager() {
  // Tell the controllers first, so that none touches a half-destroyed model.
  std::vector<TOVFilterBaseCtrl *> Controllers;
  Controllers.swap(FControllers);
  for (TOVFilterBaseCtrl *Ctrl : Controllers) {
    Ctrl->ManagerFreed();
    Ctrl->FFilterManager = nullptr;
  }
  // Items are freed without owner notifications.
  for (auto &Item : FItems)
    Item->FOwner = nullptr;
  FItems.clear();
}

void TOVFilterManager::BeginUpdate() {
  if (FUpdateCount == 0) {
    FPendingChanges = 0;
    FPresetsChangedPending = false;
    if (OnBeginUpdate)
      OnBeginUpdate(*this);
  }
  ++FUpdateCount;
  if (FUpdateCount == 1) {
    TOVFilterItem *Current = GetCurrentItem();
    FHadExclusive = Current && Current->HasActiveExclusive();
  }
}

void TOVFilterManager::EndUpdate() {
  if (FUpdateCount <= 0)
    return;
  if (FUpdateCount == 1) {
    TOVFilterItem *Current = GetCurrentItem();
    if (Current && Current->HasActiveExclusive() && Current->HasActiveNormal()) {
      try {
        Current->ClearConflicting(FHadExclusive);
      } catch (...) {
        --FUpdateCount;
        throw;
      }
    }
  }
  --FUpdateCount;
  if (FUpdateCount != 0)
    return;
  if (FPendingChanges > 0)
    DoChange();
  if (FPresetsChangedPending)
    DoPresetsChanged();
  if (OnEndUpdate)
    OnEndUpdate(*this);
}

void TOVFilterManager::Apply() { DoApply(); }

TOVFilterItem *TOVFilterManager::GetCurrentItem() const {
  return FItems.empty() ? nullptr : FItems.front().get();
}

TOVFilterItem *TOVFilterManager::NewItem() {
  FItems.push_back(std::make_unique<TOVFilterItem>(this));
  return FItems.back().get();
}

void TOVFilterManager::EnsureCurrentItem() {
  if (FItems.empty())
    NewItem()->SetName(KCurrentItemName);
}

int TOVFilterManager::GetPresetCount() const {
  return FItems.size() <= 1 ? 0 : static_cast<int>(FItems.size()) - 1;
}

TOVFilterItem *TOVFilterManager::GetPreset(int Index) const {
  if (Index < 0 || Index >= GetPresetCount())
    return nullptr;
  return FItems[static_cast<size_t>(Index) + 1].get();
}

int TOVFilterManager::IndexOfPreset(const std::string &Name) const {
  for (int I = 0; I < GetPresetCount(); ++I)
    if (platform::SameTextAscii(GetPreset(I)->GetName(), Name))
      return I;
  return -1;
}

int TOVFilterManager::AddPreset(const std::string &Name) {
  if (IndexOfPreset(Name) >= 0)
    return -1;
  TOVFilterUpdate Update(this);
  TOVFilterItem *Preset = NewItem();
  if (TOVFilterItem *Current = GetCurrentItem(); Current && Current != Preset)
    Preset->Assign(*Current, false);
  Preset->SetName(Name);
  DoPresetsChanged();
  return GetPresetCount() - 1;
}

void TOVFilterManager::ReplacePreset(int Index) {
  TOVFilterItem *Preset = GetPreset(Index);
  if (!Preset)
    return;
  TOVFilterUpdate Update(this);
  Preset->Assign(*GetCurrentItem(), false);
  DoPresetsChanged();
}

void TOVFilterManager::ApplyPreset(int Index) {
  TOVFilterItem *Preset = GetPreset(Index);
  if (!Preset)
    return;
  TOVFilterUpdate Update(this);
  DoBeforeApplyPreset(*Preset);
  GetCurrentItem()->Assign(*Preset, false);
  DoChange();
}

void TOVFilterManager::DeletePreset(int Index) {
  if (!GetPreset(Index))
    return;
  TOVFilterUpdate Update(this);
  FItems.erase(FItems.begin() + Index + 1);
  DoPresetsChanged();
}

void TOVFilterManager::DeletePresets() {
  for (int I = GetPresetCount() - 1; I >= 0; --I)
    DeletePreset(I);
}

std::string TOVFilterManager::GetWhereText() {
  TOVFilterItem *Current = GetCurrentItem();
  return Current ? Current->GetWhereText() : std::string();
}

std::string TOVFilterManager::GetDisplayText() const {
  TOVFilterItem *Current = GetCurrentItem();
  return Current ? Current->GetDisplayText() : std::string();
}

void TOVFilterManager::DoGetConditionSQL(const TOVFilterCondition &Condition, std::string &SQL) {
  if (OnGetConditionSQL)
    OnGetConditionSQL(*this, Condition, SQL);
}

void TOVFilterManager::DoConditionCreated(TOVFilterCondition *Condition) {
  if (OnConditionCreated)
    OnConditionCreated(*this, Condition);
}

void TOVFilterManager::DoBeforeWhere() {
  if (OnBeforeWhere)
    OnBeforeWhere(*this);
}

void TOVFilterManager::DoAfterWhere(std::string &Where) {
  if (OnAfterWhere)
    OnAfterWhere(*this, Where);
}

void TOVFilterManager::DoBeforeApplyPreset(TOVFilterItem &Preset) {
  if (OnBeforeApplyPreset)
    OnBeforeApplyPreset(*this, Preset);
}

void TOVFilterManager::DoChange() {
  if (IsUpdating()) {
    ++FPendingChanges;
    return;
  }
  if (FPendingChanges <= 0)
    return;
  FPendingChanges = 0;
  if (!FBuildingWhere) {
    if (OnChange)
      OnChange(*this);
    if (FEventsProxy)
      FEventsProxy->FilterChanged(*this);
  }
  FModified = true;
  if (FRealTimeUpdateQuery && !FBuildingWhere)
    DoApply();
}

void TOVFilterManager::DoApply() {
  if (IsUpdating() || !FModified)
    return;
  std::string Where = GetWhereText();
  if (OnApply)
    OnApply(*this, Where);
  if (FEventsProxy)
    FEventsProxy->FilterApplied(*this, Where);
  FModified = false;
}

void TOVFilterManager::DoPresetsChanged() {
  if (IsUpdating() || !FPresetsChangedPending) {
    FPresetsChangedPending = true;
    return;
  }
  FPresetsChangedPending = false;
  if (OnPresetsChanged)
    OnPresetsChanged(*this);
  if (FEventsProxy)
    FEventsProxy->PresetsChanged(*this);
}

void TOVFilterManager::DoLoadStream() {
  if (!OnLoadStream)
    return;
  ClearStream();
  OnLoadStream(*this, FStream);
}

void TOVFilterManager::DoSaveStream() {
  if (OnSaveStream)
    OnSaveStream(*this, FStream);
}

void TOVFilterManager::SaveToXML() {
  if (!FXMLDocument || FLoading)
    return;
  TXmlNode Body = CreateDocumentFrame(*FXMLDocument, KRootName);
  TXmlNode Manager = Body.AddElement("FilterManager");
  TArchXML(Manager).WriteBool("RealTimeUpdateQuery", FRealTimeUpdateQuery);
  TXmlNode Items = Manager.AddElement("Items");
  for (const auto &Item : FItems)
    Item->SaveToXML(Items);
  ClearStream();
  FStream = FXMLDocument->SaveToString(true);
  DoSaveStream();
}

void TOVFilterManager::LoadFromXML() {
  struct TLoading {
    TOVFilterManager &M;
    explicit TLoading(TOVFilterManager &Manager) : M(Manager) { M.FLoading = true; }
    ~TLoading() {
      M.FLoading = false;
      if (M.FXMLDocument)
        M.FXMLDocument->Clear();
    }
  } Loading(*this);
  TOVFilterUpdate Update(this);
  // Parse before anything is emptied: a document that does not parse
  // throws here and leaves the presets and the current filter as they were.
  if (FXMLDocument) {
    FXMLDocument->Clear();
    DoLoadStream();
    if (!FStream.empty())
      FXMLDocument->LoadFromString(FStream);
  }
  DeletePresets();
  if (TOVFilterItem *Current = GetCurrentItem())
    Current->ClearValues(true);
  FRealTimeUpdateQuery = true;
  if (FXMLDocument)
    ReadDocument(FindDocumentBody(*FXMLDocument, KRootName));
}

void TOVFilterManager::ReadDocument(TXmlNode Body) {
  TXmlNode Manager = Body.FirstChild("FilterManager");
  if (!Manager)
    return;
  if (Manager.FirstChild("RealTimeUpdateQuery"))
    FRealTimeUpdateQuery = TArchXML(Manager).ReadBool("RealTimeUpdateQuery");
  TXmlNode Items = Manager.FirstChild("Items");
  if (!Items)
    return;
  DeletePresets();
  bool First = true;
  for (TXmlNode Node : Items.Elements("Item")) {
    TOVFilterItem *Item = First ? GetCurrentItem() : NewItem();
    First = false;
    if (Item)
      Item->LoadFromXML(Node);
  }
}

} // namespace zel::client
