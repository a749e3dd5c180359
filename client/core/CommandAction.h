// A user command as the main window offers it (menu item, tool-bar button,
// hot key), without any widget: the main window's Qt actions mirror one of
// these each, so command routing is the same with or without a window.
// Main thread only.
#pragma once

#include <functional>
#include <string>

namespace zel::client {

class TActionPropertyItem;

class TCommandAction {
public:
  using TNotify = std::function<void(TCommandAction &Sender)>;

  explicit TCommandAction(std::string Name = {}) : FName(std::move(Name)) {}
  // Unbinds itself from the command it is routed to.
  ~TCommandAction();
  TCommandAction(const TCommandAction &) = delete;
  TCommandAction &operator=(const TCommandAction &) = delete;

  const std::string &Name() const { return FName; }

  // Runs OnExecute (when set) with this action as sender.
  void Execute();
  // Runs OnUpdate (when set): it refreshes Enabled, Checked and Visible.
  void Update();

  TNotify OnExecute;
  TNotify OnUpdate;
  bool Enabled = true;
  bool Checked = false;
  bool Visible = true;

private:
  friend class TActionPropertyItem;
  std::string FName;
  TActionPropertyItem *FBoundItem = nullptr; // the command routing it, if any
};

} // namespace zel::client
