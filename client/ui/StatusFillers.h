// Fills the status and workflow pickers and the "new task in workflow"
// menu from the status model. Main thread only.
#pragma once

#include "client/core/StatusManager.h"
#include "client/ui/SmallControls.h"

#include <QMenu>

namespace zel::client {

// The model's status pictures as icons, by image index.
std::vector<QIcon> StatusIcons(const TOVStatusManager &Manager);

// The statuses of workflow GroupId (-1: of every workflow), in load order;
// with ActiveOnly an inactive status only when it is CurrentStatusId.
// Value = status id.
void FillStatusCombo(const TOVStatusManager &Manager, TOVImageComboBox &Combo, bool ActiveOnly,
                     int32_t CurrentStatusId, int32_t GroupId);
// The workflows by Follow that have an active status and are active (with
// ActiveOnly), or the current one. Value = workflow id.
void FillGroupCombo(const TOVStatusManager &Manager, TOVImageComboBox &Combo, bool ActiveOnly,
                    int32_t CurrentGroupId);
// One action per workflow that has an active status and is active (or
// every such workflow without ActiveOnly); its data is the workflow id.
void FillGroupMenu(const TOVStatusManager &Manager, QMenu &Menu, bool ActiveOnly);

} // namespace zel::client
