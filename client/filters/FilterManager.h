// The filter model: one working filter (the current filter, the one that is
// applied), any number of saved filters (presets), the catalogue of fields
// that can be filtered, the update bracket that reports changes once, the
// rule that exclusive and ordinary conditions never stay set together, and
// the "OVFILTER" document of the whole set. It knows nothing of tasks or SQL
// columns: its owner supplies them through the events.
#pragma once

#include "client/core/XmlDoc.h"
#include "client/filters/FilterCondition.h"
#include "client/filters/FilterItem.h"
#include "client/filters/FilterStruct.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zel::client {

class TOVFilterBaseCtrl;

// Receives the manager's three notifications (not owned by the manager).
class TOVFilterManagerEventsProxy {
public:
  virtual ~TOVFilterManagerEventsProxy() = default;
  virtual void FilterChanged(TOVFilterManager &Sender) = 0;
  virtual void FilterApplied(TOVFilterManager &Sender, const std::string &Where) = 0;
  virtual void PresetsChanged(TOVFilterManager &Sender) = 0;
};

// The filter model (see the file comment). No operation reports an error:
// lookups give none, -1 or "", creations none, indexes out of range are
// ignored; only LoadFromXML throws (EXmlError for a document that does not
// parse, which then changes nothing). Main thread only; not re-entrant from
// other threads.
class TOVFilterManager {
public:
  // One empty current item "WorkItem", no presets, RealTimeUpdateQuery false,
  // no factory, no document.
  TOVFilterManager();
  virtual ~TOVFilterManager();
  TOVFilterManager(const TOVFilterManager &) = delete;
  TOVFilterManager &operator=(const TOVFilterManager &) = delete;

  // Update bracket: changes inside are reported once, at the outermost
  // EndUpdate (change, then presets change, then OnEndUpdate). The outermost
  // BeginUpdate fires OnBeginUpdate.
  void BeginUpdate();
  void EndUpdate();
  bool IsUpdating() const { return FUpdateCount != 0; }

  // The current filter changed since it was last applied.
  bool GetModified() const { return FModified; }
  void ResetModified() { FModified = false; }
  // Applies the current filter (OnApply with its where text) when it is
  // modified and no update is open.
  void Apply();

  // Item 0; none when the list is empty.
  TOVFilterItem *GetCurrentItem() const;
  // A new item owned by this manager, appended.
  TOVFilterItem *NewItem();
  void EnsureCurrentItem();

  // Presets are indexed from 0 (item index - 1); indexes outside
  // 0..count-1 do nothing and give none.
  int GetPresetCount() const;
  TOVFilterItem *GetPreset(int Index) const;
  // Without regard to case; -1 when absent.
  int IndexOfPreset(const std::string &Name) const;
  // A copy of the current filter (without hard conditions) saved as Name;
  // the new index, or -1 when the name exists.
  int AddPreset(const std::string &Name);
  // Preset Index := the current filter (without hard conditions); name kept.
  void ReplacePreset(int Index);
  // The current filter := preset Index; hard conditions stay.
  void ApplyPreset(int Index);
  void DeletePreset(int Index);

  // Not owned; must outlive the manager or be unset first.
  void SetConditionFactory(const TOVFilterConditionFactory *Factory) { FFactory = Factory; }
  const TOVFilterConditionFactory *GetConditionFactory() const { return FFactory; }
  // The document the set is written through (not owned; must outlive the
  // manager or be unset first). Without one, SaveToXML and the reading of
  // LoadFromXML do nothing.
  void SetXMLDocument(TXmlDoc *Doc) { FXMLDocument = Doc; }
  TXmlDoc *GetXMLDocument() const { return FXMLDocument; }
  // Not owned; none for no proxy.
  void SetEventsProxy(TOVFilterManagerEventsProxy *Proxy) { FEventsProxy = Proxy; }
  TOVFilterManagerEventsProxy *GetEventsProxy() const { return FEventsProxy; }
  TOVFilterStructManager &GetStructManager() { return FStructManager; }
  const TOVFilterStructManager &GetStructManager() const { return FStructManager; }

  bool GetRealTimeUpdateQuery() const { return FRealTimeUpdateQuery; }
  void SetRealTimeUpdateQuery(bool Value) { FRealTimeUpdateQuery = Value; }

  // The current item's texts; "" without one.
  std::string GetWhereText();
  std::string GetDisplayText() const;

  // Writes the current filter and the presets as the "OVFILTER" document
  // into the stream and fires OnSaveStream. Nothing without a document or
  // while loading. Throws EXmlError only if the document cannot be built.
  void SaveToXML();
  // Gets the stored document through OnLoadStream (without the event, the
  // stream as it stands) and replaces the presets and the current filter's
  // values by it; conditions keep the column names their owner gives them.
  // A document that does not parse throws EXmlError and changes nothing.
  void LoadFromXML();

  // The document as last written or read (owned).
  const std::string &GetStream() const { return FStream; }
  std::string &GetStream() { return FStream; }
  void ClearStream() { FStream.clear(); }

  bool IsBuildingWhere() const { return FBuildingWhere; }
  bool IsLoading() const { return FLoading; }

  // Called by items and conditions: each fires the event of its name.
  void DoGetConditionSQL(const TOVFilterCondition &Condition, std::string &SQL);
  void DoConditionCreated(TOVFilterCondition *Condition);
  void DoBeforeWhere();
  void DoAfterWhere(std::string &Where);
  void DoBeforeApplyPreset(TOVFilterItem &Preset);
  // A change of the current filter: counted inside an update, reported
  // (OnChange, the proxy, apply when RealTimeUpdateQuery) outside one.
  virtual void DoChange();
  // A change of the presets: marked inside an update, reported outside.
  virtual void DoPresetsChanged();

  // Events. Sender is this manager.
  std::function<void(TOVFilterManager &)> OnChange;
  std::function<void(TOVFilterManager &, const std::string &Where)> OnApply;
  std::function<void(TOVFilterManager &)> OnPresetsChanged;
  // Fills Stream with the stored document (it is empty on entry).
  std::function<void(TOVFilterManager &, std::string &Stream)> OnLoadStream;
  std::function<void(TOVFilterManager &, const std::string &Stream)> OnSaveStream;
  // May wrap a condition's predicate; to put the condition over another
  // column expression use Condition.GetSQLWithColumn, never text
  // substitution into SQL.
  std::function<void(TOVFilterManager &, const TOVFilterCondition &, std::string &SQL)>
      OnGetConditionSQL;
  // A condition was created by name: the owner gives it its column names.
  std::function<void(TOVFilterManager &, TOVFilterCondition *)> OnConditionCreated;
  std::function<void(TOVFilterManager &, std::string &Where)> OnAfterWhere;
  std::function<void(TOVFilterManager &)> OnBeforeWhere;
  std::function<void(TOVFilterManager &, TOVFilterItem &Preset)> OnBeforeApplyPreset;
  std::function<void(TOVFilterManager &)> OnBeginUpdate;
  std::function<void(TOVFilterManager &)> OnEndUpdate;

protected:
  virtual void DoLoadStream();
  virtual void DoSaveStream();
  virtual void DoApply();

private:
  friend class TOVFilterBaseCtrl;
  friend class TOVFilterItem;

  void ReadDocument(TXmlNode Body);
  void DeletePresets();

  int32_t FUpdateCount = 0;
  int32_t FPendingChanges = 0;
  bool FModified = false;
  bool FPresetsChangedPending = false;
  std::vector<std::unique_ptr<TOVFilterItem>> FItems;
  const TOVFilterConditionFactory *FFactory = nullptr;
  TOVFilterStructManager FStructManager;
  bool FRealTimeUpdateQuery = false;
  TOVFilterManagerEventsProxy *FEventsProxy = nullptr;
  TXmlDoc *FXMLDocument = nullptr;
  std::string FStream;
  bool FBuildingWhere = false;
  bool FLoading = false;
  bool FHadExclusive = false;
  std::vector<TOVFilterBaseCtrl *> FControllers; // told when the manager dies
};

// Opens an update of Manager (none: nothing) for its lifetime. The closing
// EndUpdate's errors propagate, except while another exception unwinds.
class TOVFilterUpdate {
public:
  explicit TOVFilterUpdate(TOVFilterManager *Manager)
      : FManager(Manager), FExceptions(std::uncaught_exceptions()) {
    if (FManager)
      FManager->BeginUpdate();
  }
  ~TOVFilterUpdate() noexcept(false) {
    if (!FManager)
      return;
    if (std::uncaught_exceptions() > FExceptions) {
      try {
        FManager->EndUpdate();
      } catch (...) {
      }
    } else {
      FManager->EndUpdate();
    }
  }
  TOVFilterUpdate(const TOVFilterUpdate &) = delete;
  TOVFilterUpdate &operator=(const TOVFilterUpdate &) = delete;

private:
  TOVFilterManager *FManager;
  int FExceptions;
};

} // namespace zel::client
