// TOVAttachmentsViewCtrl: the "Attachments" panel, the attachments of the
// task focused in the active task view (ekFocusedRecordChanged). New, edit
// and delete go through the record commands (hidden in archive mode);
// 201 opens the focused attachment through the connection module's safe
// opener (files into its private folder, links of the allowed schemes
// only), 202 saves a file attachment; files dropped on the panel become
// new file attachments of the task (ignored in archive mode).
// Main thread only.
#pragma once

#include "client/views/BaseTGViewCtrl.h"

namespace zel::client {

class TOVAppPropertiesMng;

inline constexpr int32_t cmdAttachmentOpen = 201, cmdAttachmentSave = 202;

class TOVAttachmentsViewCtrl : public TOVBaseTGViewCtrl {
public:
  // Settings (ArchiveMode, MaxFileSize) must outlive the controller.
  TOVAttachmentsViewCtrl(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Manager,
                         TConnectionUI &UI, const TOVAppPropertiesMng &Settings,
                         QObject *Owner = nullptr);
  std::string ClassName() const override { return "TOVAttachmentsViewCtrl"; }

  // Binds the open (201) or save (202) command.
  void SetAction(int32_t ID, TCommandAction *Action) { SetActionByIndex(ID, Action); }
  // Adds Files to the master task in one batch (DropFiles); nothing
  // without a master, in archive mode or without files. Errors propagate.
  void DropFiles(const std::vector<std::string> &Files);

  // --- overrides ---
  TBusEventKind GetChangeEventKind() const override { return ekAttachmentDeleted; }
  void PrepareQuery() override;
  void CanExecuteActions(bool &Allow) override;
  std::unique_ptr<TOVRecordEditor> CreateEditForm() override;
  void AfterPostDeleteEvents() override;
  void ActionNewUpdate(TCommandAction &A) override;
  void ActionEditUpdate(TCommandAction &A) override;
  void ActionDeleteUpdate(TCommandAction &A) override;
  void ViewDblClick() override;
  QMimeData *ViewStartDrag() override { return nullptr; }
  bool ViewDragOver(const QMimeData *Data) override;
  void ViewDragDrop(const QMimeData *Data) override;

  void ActionOpenExecute(TCommandAction &A);
  void ActionOpenUpdate(TCommandAction &A);
  void ActionSaveExecute(TCommandAction &A);
  void ActionSaveUpdate(TCommandAction &A);

private:
  bool ArchiveMode() const;
  const TOVAppPropertiesMng &FSettings;
};

} // namespace zel::client
