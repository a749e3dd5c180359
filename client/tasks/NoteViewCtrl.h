// TNoteViewCtrl: the "Notes" panel, the rich-text note of the task focused
// in the active task view (ekFocusedRecordChanged), edited and saved in
// place. The note is stored as RTF and as its plain text; an emptied note
// stores neither. The typed changes stay marked until a save succeeds.
// Main thread only.
#pragma once

#include "client/connection/BaseSimpleViewCtrl.h"
#include "client/connection/ConnectionUI.h"

#include <QPointer>

namespace zel::widgets {
class TRichTextEdit;
}

namespace zel::client {

class TOVAppPropertiesMng;
class TRichEditController;

inline constexpr int32_t cmdNoteApply = 101, cmdNoteCancel = 102;
inline constexpr const char *NoteLoadName = "LoadNotes";
inline constexpr const char *NoteSaveSQL =
    "execute procedure sp_task_notes_full_w(:id_task, :id_user, :note_rtf, :note_plain)";

class TNoteViewCtrl : public TBaseSimpleViewCtrl {
public:
  // UI and Settings (ArchiveMode) must outlive the controller.
  TNoteViewCtrl(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Manager, TConnectionUI &UI,
                const TOVAppPropertiesMng &Settings, QObject *Owner = nullptr);
  std::string ClassName() const override { return "TNoteViewCtrl"; }

  // Not owned; its editor's changes are followed.
  void SetRichEditController(TRichEditController *Controller);
  void SetAction(int32_t ID, TCommandAction *Action) { Commands().SetAction(ID, Action); }

  bool Modified() const { return FModified; }
  // Saves the note: into the open batch, else in one of its own (then
  // Modified is cleared once it went through). A failure propagates and
  // keeps Modified.
  void SaveNote();

  // --- overrides ---
  void RefreshData() override;
  void BeforeMasterChange() override;
  void AfterReadResult() override;
  void CanExecuteActions(bool &Allow) override;

protected:
  virtual bool AskSave();
  virtual bool AskCancel();

private:
  widgets::TRichTextEdit *Editor() const;
  void QueueLoad();
  void QueueSave();
  void EditorChanged();
  bool GrantEdit() const;
  void RegisterTaskEdited();

  TConnectionUI &FUI;
  const TOVAppPropertiesMng &FSettings;
  QPointer<TRichEditController> FRichEdit;
  QMetaObject::Connection FEditConnection;
  bool FModified = false;
  bool FFilling = false;
  bool FBeforeEdit = false;
};

} // namespace zel::client
