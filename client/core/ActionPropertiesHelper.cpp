#include "client/core/ActionPropertiesHelper.h"

namespace zel::client {

// ---- TCommandAction

TCommandAction::~TCommandAction() {
  if (FBoundItem)
    FBoundItem->FAction = nullptr;
}

void TCommandAction::Execute() {
  // A copy: the handler may rebind this action.
  if (TNotify Handler = OnExecute)
    Handler(*this);
}

void TCommandAction::Update() {
  if (TNotify Handler = OnUpdate)
    Handler(*this);
}

// ---- TActionPropertyItem

TActionPropertyItem::~TActionPropertyItem() { Bind(nullptr); }

void TActionPropertyItem::Bind(TCommandAction *Action) {
  if (FAction) {
    FAction->OnExecute = nullptr;
    FAction->OnUpdate = nullptr;
    FAction->FBoundItem = nullptr;
  }
  FAction = Action;
  if (!Action)
    return;
  if (Action->FBoundItem && Action->FBoundItem != this)
    Action->FBoundItem->FAction = nullptr;
  Action->FBoundItem = this;
  Action->OnExecute = [this](TCommandAction &Sender) { ActionExecute(Sender); };
  Action->OnUpdate = [this](TCommandAction &Sender) { ActionUpdate(Sender); };
}

void TActionPropertyItem::ActionExecute(TCommandAction &Sender) {
  if (FHelper && FHelper->CanExecute())
    if (TNotify Handler = OnExecute)
      Handler(Sender);
}

void TActionPropertyItem::ActionUpdate(TCommandAction &Sender) {
  if (FHelper && !FHelper->CanExecute()) {
    Sender.Enabled = false;
    return;
  }
  if (TNotify Handler = OnUpdate)
    Handler(Sender);
}

// ---- TActionPropertiesHelper

void TActionPropertiesHelper::RegisterCommand(std::int32_t ID, TNotify OnUpdate,
                                              TNotify OnExecute) {
  std::unique_ptr<TActionPropertyItem> &Item = FCommands[ID];
  if (!Item)
    Item = std::make_unique<TActionPropertyItem>(*this, ID);
  Item->OnUpdate = std::move(OnUpdate);
  Item->OnExecute = std::move(OnExecute);
}

void TActionPropertiesHelper::SetAction(std::int32_t ID, TCommandAction *Action) {
  if (TActionPropertyItem *Item = FindItem(ID))
    Item->Bind(Action);
}

TCommandAction *TActionPropertiesHelper::GetAction(std::int32_t ID) const {
  TActionPropertyItem *Item = FindItem(ID);
  return Item ? Item->Action() : nullptr;
}

TActionPropertyItem *TActionPropertiesHelper::FindItem(std::int32_t ID) const {
  auto It = FCommands.find(ID);
  return It == FCommands.end() ? nullptr : It->second.get();
}

bool TActionPropertiesHelper::CanExecute() const {
  bool Allow = true;
  if (OnCanExecute)
    OnCanExecute(Allow);
  return Allow;
}

} // namespace zel::client
