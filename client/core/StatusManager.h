// The status model: the client's in-memory copy of every workflow (status
// group) and status, filled from the connection module's shared datasets
// qStatusGroups and qWorkflow. Task views, the task editor, the change log
// and the status filter read it. It holds the stored pictures of the
// statuses as bytes; drawing them is the views' work (no QtGui here).
// Main thread only.
#pragma once

#include "protocol/MemData.h"
#include "protocol/ProtocolTypes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zel::client {

// A colour as the database stores it: the Windows colour value 0x00BBGGRR,
// or a system colour (high byte 0xFF) such as the status default
// clWindowText; clNone means no colour.
using TOVColor = int32_t;
constexpr TOVColor clNone = 0x1FFFFFFF;
constexpr TOVColor clWindowText = static_cast<TOVColor>(0xFF000008);

class TOVStatusData;

// One workflow. Lists its statuses in the order in which they joined it;
// does not own them. Owned by TOVStatusManager.
class TOVStatusGroup {
public:
  TOVStatusGroup() = default;
  ~TOVStatusGroup();
  TOVStatusGroup(const TOVStatusGroup &) = delete;
  TOVStatusGroup &operator=(const TOVStatusGroup &) = delete;

  int32_t Id() const { return FId; }
  void SetId(int32_t Value) { FId = Value; }
  const std::string &Name() const { return FName; }
  void SetName(std::string Value) { FName = std::move(Value); }
  // The sort position.
  int32_t Follow() const { return FFollow; }
  void SetFollow(int32_t Value) { FFollow = Value; }
  bool Active() const { return FActive; }
  void SetActive(bool Value) { FActive = Value; }

  // nullptr outside 0..StatusCount()-1.
  TOVStatusData *GetStatus(int Index) const;
  int StatusCount() const { return static_cast<int>(FStatuses.size()); }
  int ActiveStatusCount() const;
  // -1 when no listed status has that id.
  int IndexOfStatus(int32_t Id) const;
  // The new index; -1 for no status or one whose id is already listed.
  int AddStatus(TOVStatusData *Status);
  // Removes the entry of the status's id; nothing when absent.
  void RemoveStatus(const TOVStatusData *Status);

private:
  int32_t FId = 0;
  std::string FName;
  int32_t FFollow = 0;
  bool FActive = false;
  std::vector<TOVStatusData *> FStatuses;
};

// One status. Owned by TOVStatusManager.
class TOVStatusData {
public:
  TOVStatusData() = default;
  ~TOVStatusData();
  TOVStatusData(const TOVStatusData &) = delete;
  TOVStatusData &operator=(const TOVStatusData &) = delete;

  int32_t Id() const { return FId; }
  void SetId(int32_t Value) { FId = Value; }
  const std::string &Name() const { return FName; }
  void SetName(std::string Value) { FName = std::move(Value); }
  // Percent complete 0..100, CompleteMin <= CompleteMax, both 0 until set.
  int32_t CompleteMin() const { return FCompleteMin; }
  int32_t CompleteMax() const { return FCompleteMax; }
  // A value outside 0..100 is ignored; CompleteMax is raised to it when lower.
  void SetCompleteMin(int32_t Value);
  // A value outside 0..100 is ignored; CompleteMin is lowered to it when higher.
  void SetCompleteMax(int32_t Value);
  int32_t Follow() const { return FFollow; }
  void SetFollow(int32_t Value) { FFollow = Value; }
  // Chosen by percent complete.
  bool CompleteRelated() const { return FCompleteRelated; }
  void SetCompleteRelated(bool Value) { FCompleteRelated = Value; }
  bool Active() const { return FActive; }
  void SetActive(bool Value) { FActive = Value; }
  bool DraftMode() const { return FDraftMode; }
  void SetDraftMode(bool Value) { FDraftMode = Value; }
  TOVColor Color() const { return FColor; }
  void SetColor(TOVColor Value) { FColor = Value; }
  // The status's value from the database, kept for its users.
  int32_t Value() const { return FValue; }
  void SetValue(int32_t Value) { FValue = Value; }
  // The stored 16 x 16 picture (a bitmap stream); empty when there is none.
  const std::string &Bitmap() const { return FBitmap; }
  void SetBitmap(std::string Value) { FBitmap = std::move(Value); }

  TOVStatusGroup *Group() const { return FGroup; }
  // Leaves the old group's list and joins the end of Value's (none: no group).
  void SetGroup(TOVStatusGroup *Value);

  // "(group name)status name"; an empty group name without a group.
  std::string GetDisplayText() const;
  // 0 <= CompleteMin <= CompleteMax <= 100.
  bool IsRangeValid() const;
  // A valid range of one value.
  bool IsStrongValue() const { return IsRangeValid() && FCompleteMin == FCompleteMax; }

private:
  friend class TOVStatusGroup;
  int32_t FId = -1;
  std::string FName;
  int32_t FCompleteMin = 0;
  int32_t FCompleteMax = 0;
  int32_t FFollow = 0;
  bool FCompleteRelated = false;
  bool FActive = true;
  bool FDraftMode = false;
  TOVColor FColor = clNone;
  int32_t FValue = 0;
  std::string FBitmap;
  TOVStatusGroup *FGroup = nullptr;
};

// Every workflow and status, in load order. Objects handed out stay valid
// until the next Reload or the manager's destruction; hold ids to survive a
// reload. Empty until the first Reload.
class TOVStatusManager {
public:
  TOVStatusManager() = default;
  ~TOVStatusManager();
  TOVStatusManager(const TOVStatusManager &) = delete;
  TOVStatusManager &operator=(const TOVStatusManager &) = delete;

  // Replaces everything with the rows of qStatusGroups (id, name, follow,
  // is_active) and qWorkflow (id, name, complete_min, complete_max, follow,
  // color, is_active, is_complete_related, is_draft_mode, val,
  // id_status_group, bitmap), and rebuilds the picture list. The datasets'
  // cursors are not moved. Throws protocol::Exception "Field 'x' not found"
  // for a missing column, or "'x' is not a valid number"; the manager is then
  // unchanged.
  void Reload(const protocol::TMemData &StatusGroups, const protocol::TMemData &Workflow);

  // Linear searches; nullptr when absent.
  TOVStatusGroup *FindGroup(int32_t Id) const;
  TOVStatusData *FindStatus(int32_t Id) const;
  int GroupCount() const { return static_cast<int>(FGroups.size()); }
  // nullptr outside the range.
  TOVStatusGroup *GetGroup(int Index) const;
  int StatusCount() const { return static_cast<int>(FStatuses.size()); }
  TOVStatusData *GetStatus(int Index) const;

  // The pictures of the statuses that have one, in load order: the image list.
  const std::vector<std::string> &Images() const { return FImages; }
  // Index into Images(); -1 when the status has no picture.
  int GetImageIndex(int32_t StatusId) const;

  // Fills List with every group, or with ActiveOnly the Active groups that
  // have an active status, sorted by Follow; true when List is not empty.
  bool GetGroups(std::vector<TOVStatusGroup *> &List, bool ActiveOnly) const;
  // Fills List with the statuses of group GroupId (the active ones with
  // ActiveOnly) sorted by Follow; true when not empty. False at once for an
  // inactive group with ActiveOnly.
  bool GetGroupStatuses(std::vector<TOVStatusData *> &List, int32_t GroupId, bool ActiveOnly) const;
  // Among the group's completion-related statuses whose valid range holds
  // Percent: the first with a strong value, else the last one; when none
  // qualifies, the group's first status; nullptr for no group or an empty one.
  static TOVStatusData *GetStatusByComplete(double Percent, const TOVStatusGroup *Group);

private:
  std::vector<std::unique_ptr<TOVStatusData>> FStatuses;
  std::vector<std::unique_ptr<TOVStatusGroup>> FGroups;
  std::vector<std::string> FImages;
  std::map<int32_t, int> FImageIndex;
};

} // namespace zel::client
