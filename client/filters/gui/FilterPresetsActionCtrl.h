// The saved filters on a tool bar: a combo that lists the presets and
// applies the one picked (after the combo's own handler has returned), a
// sub-menu that overwrites a preset with the current filter, and the
// handlers of the filter commands apply, clear, save as new preset, delete
// preset, replace menu and real-time switch. Main thread only.
#pragma once

#include "client/core/CommandAction.h"
#include "client/filters/FilterBaseCtrl.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include <QComboBox>
#include <QMenu>

namespace zel::client {

class TOVFilterPresetsActionCtrl : public QObject, public TOVFilterBaseCtrl {
public:
  explicit TOVFilterPresetsActionCtrl(QObject *Owner = nullptr);
  ~TOVFilterPresetsActionCtrl() override;

  void SetPresetsCombo(QComboBox *Combo);
  QComboBox *PresetsCombo() const { return FCombo; }
  void SetPresetsSubItem(QMenu *Menu);
  QMenu *PresetsSubItem() const { return FMenu; }

  void FilterChanged() override { FillCombo(); }
  void PresetsChanged() override { FillCombo(); }
  void FillCombo();
  void RebuildReplaceMenu();
  // Applies the combo's selected preset (what the deferred pick runs).
  void ApplyPicked();
  void SaveAsNewPreset();
  void DeleteSelectedPreset();
  void ReplacePresetAsked(int Index);

  // Asks for a new preset's name (default: the input dialog); false on
  // Cancel. Asks Yes or No (default: a question box).
  std::function<bool(QString &Name)> AskName;
  std::function<bool(const QString &Question)> Confirm;

  // Handlers of commands 1, 2, 3, 4, 5 and 7.
  void UpdateApply(TCommandAction &A);
  void ExecuteApply(TCommandAction &A);
  void UpdateClear(TCommandAction &A);
  void ExecuteClear(TCommandAction &A);
  void UpdateSaveAs(TCommandAction &A);
  void ExecuteSaveAs(TCommandAction &A);
  void UpdateDelete(TCommandAction &A);
  void ExecuteDelete(TCommandAction &A);
  void UpdateReplaceMenu(TCommandAction &A);
  void UpdateRealTime(TCommandAction &A);
  void ExecuteRealTime(TCommandAction &A);

private:
  void PresetPicked();
  QPointer<QComboBox> FCombo;
  QPointer<QMenu> FMenu;
  QMetaObject::Connection FComboHook, FMenuHook;
  bool FFilling = false;
  bool FPickQueued = false;
};

} // namespace zel::client
