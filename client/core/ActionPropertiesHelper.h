// Command routing by command id (ViewCommandID): every view controller
// registers its commands with an execute and an update handler; the session
// hub binds one main-window action to each id. A bound action's execute and
// update go through the helper, which first asks the controller whether
// commands may run at all. Main thread only.
//
// Common ids: 1 New, 2 Edit, 3 Delete, 31 Print, 32 Print preview,
// 44 Refresh, 45 Copy, 46 Record view.
#pragma once

#include "client/core/CommandAction.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace zel::client {

class TActionPropertiesHelper;

// One registered command. Owned by its helper.
class TActionPropertyItem {
public:
  using TNotify = TCommandAction::TNotify;

  TActionPropertyItem(TActionPropertiesHelper &Helper, std::int32_t ID)
      : FHelper(&Helper), FID(ID) {}
  // Clears the events of an action still bound to it.
  ~TActionPropertyItem();
  TActionPropertyItem(const TActionPropertyItem &) = delete;
  TActionPropertyItem &operator=(const TActionPropertyItem &) = delete;

  std::int32_t ID() const { return FID; }
  TCommandAction *Action() const { return FAction; }
  TNotify OnUpdate;
  TNotify OnExecute;

  // Runs the execute handler when the helper allows commands.
  void ActionExecute(TCommandAction &Sender);
  // When the helper refuses commands: disables Sender, nothing else.
  // Otherwise runs the update handler; without one, Sender stays as it is.
  void ActionUpdate(TCommandAction &Sender);

private:
  friend class TActionPropertiesHelper;
  friend class TCommandAction;
  void Bind(TCommandAction *Action);

  TActionPropertiesHelper *FHelper;
  std::int32_t FID;
  TCommandAction *FAction = nullptr; // not owned
};

class TActionPropertiesHelper {
public:
  using TNotify = TCommandAction::TNotify;

  TActionPropertiesHelper() = default;
  // Frees the items; actions still bound are unbound (their events cleared).
  ~TActionPropertiesHelper() = default;
  TActionPropertiesHelper(const TActionPropertiesHelper &) = delete;
  TActionPropertiesHelper &operator=(const TActionPropertiesHelper &) = delete;

  // Creates the command of ID when missing and sets both handlers; an
  // existing command keeps its bound action.
  void RegisterCommand(std::int32_t ID, TNotify OnUpdate, TNotify OnExecute);
  // Nothing when ID is not registered. Otherwise the action bound so far has
  // its execute and update events cleared, and Action (may be none) is bound:
  // its execute and update are routed through the command. An action belongs
  // to one command at a time: binding it elsewhere unbinds it here.
  void SetAction(std::int32_t ID, TCommandAction *Action);
  // The bound action; none when ID is unknown or unbound.
  TCommandAction *GetAction(std::int32_t ID) const;
  // The command of ID; none when unknown.
  TActionPropertyItem *FindItem(std::int32_t ID) const;

  // True unless OnCanExecute clears Allow (which starts true).
  bool CanExecute() const;
  std::function<void(bool &Allow)> OnCanExecute;

private:
  std::map<std::int32_t, std::unique_ptr<TActionPropertyItem>> FCommands;
};

} // namespace zel::client
