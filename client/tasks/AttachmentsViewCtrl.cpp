#include "client/tasks/AttachmentsViewCtrl.h"

#include "client/core/AppPropertiesMng.h"
#include "client/tasks/AttachmentDrop.h"
#include "client/tasks/EditAttachment.h"
#include "client/views/RecordEditor.h"

namespace zel::client {

TOVAttachmentsViewCtrl::TOVAttachmentsViewCtrl(Tdm_bridge_client &Module,
                                               TBaseSimpleViewCtrlManager &Manager,
                                               TConnectionUI &UI,
                                               const TOVAppPropertiesMng &Settings, QObject *Owner)
    : TOVBaseTGViewCtrl(Module, Manager, UI, Owner), FSettings(Settings) {
  TSQLQueryData &Q = SQLQueryData();
  Q.View = "mv_attachments";
  Q.Table = "attachments";
  Q.SetDeleteProcedureName("SP_Attachment_DELETE");
  SetMasterEventKind(ekFocusedRecordChanged);
  const auto Reload = [this](TBusEventKind, const TOVEventData &, const std::string &) {
    ChangeMasterID(MasterID());
  };
  for (TBusEventKind K : {ekAttachmentInserted, ekAttachmentEdited, ekAttachmentDeleted})
    RegisterEventHandler(K, Reload);
  // 10 and 13 are the group kinds the bus does not name yet; their id is a
  // group's, never the master task's, so listening costs nothing.
  for (int K : {7, 9, 10, 11, 12, 13})
    RegisterEventHandler(static_cast<TBusEventKind>(K),
                         [this](TBusEventKind Kind, const TOVEventData &D, const std::string &T) {
                           RecordChanged(Kind, D, T);
                         });
  Commands().RegisterCommand(
      cmdAttachmentOpen, [this](TCommandAction &A) { ActionOpenUpdate(A); },
      [this](TCommandAction &A) { ActionOpenExecute(A); });
  Commands().RegisterCommand(
      cmdAttachmentSave, [this](TCommandAction &A) { ActionSaveUpdate(A); },
      [this](TCommandAction &A) { ActionSaveExecute(A); });
}

bool TOVAttachmentsViewCtrl::ArchiveMode() const { return FSettings.ArchiveMode(); }

void TOVAttachmentsViewCtrl::PrepareQuery() {
  TOVBaseTGViewCtrl::PrepareQuery();
  TSQLQueryData &Q = SQLQueryData();
  Q.HardWhereItems.SetValue("task_id", "id_task = " + std::to_string(MasterID()));
  Q.HardWhereItems.SetValue("root_id",
                            std::to_string(MasterID()) + "<>" + std::to_string(RootTaskID()));
}

void TOVAttachmentsViewCtrl::CanExecuteActions(bool &Allow) {
  TOVBaseTGViewCtrl::CanExecuteActions(Allow);
  if (MasterID() < 0)
    Allow = false;
}

std::unique_ptr<TOVRecordEditor> TOVAttachmentsViewCtrl::CreateEditForm() {
  auto Form = std::make_unique<TFrmEditAttachmentDB>();
  Form->MaxFileSize = FSettings.MaxFileSize();
  Form->OnGetTaskID = [this] { return int64_t(MasterID()); };
  return std::make_unique<TFrmBaseEditRecordEditor>(std::move(Form));
}

void TOVAttachmentsViewCtrl::AfterPostDeleteEvents() {
  if (TOVEventManager *M = Listener().Manager())
    M->PostEvent(ekTaskEdited, MasterID());
}

void TOVAttachmentsViewCtrl::ActionNewUpdate(TCommandAction &A) {
  TOVBaseTGViewCtrl::ActionNewUpdate(A);
  A.Visible = !ArchiveMode();
  A.Enabled = A.Enabled && A.Visible && MasterID() >= 0;
}

void TOVAttachmentsViewCtrl::ActionEditUpdate(TCommandAction &A) {
  TOVBaseTGViewCtrl::ActionEditUpdate(A);
  A.Visible = !ArchiveMode();
  A.Enabled = A.Enabled && A.Visible && MasterID() >= 0;
}

void TOVAttachmentsViewCtrl::ActionDeleteUpdate(TCommandAction &A) {
  TOVBaseTGViewCtrl::ActionDeleteUpdate(A);
  A.Visible = !ArchiveMode();
  A.Enabled = A.Enabled && A.Visible && MasterID() >= 0;
}

void TOVAttachmentsViewCtrl::ActionOpenUpdate(TCommandAction &A) {
  A.Enabled = MemData() && MasterID() >= 0 && GetFocusedID() > 0;
}

void TOVAttachmentsViewCtrl::ActionOpenExecute(TCommandAction &) {
  const int32_t ID = GetFocusedID();
  if (ID > 0)
    Module().OpenAttachment(ID);
}

void TOVAttachmentsViewCtrl::ActionSaveUpdate(TCommandAction &A) {
  ActionOpenUpdate(A);
  if (A.Enabled) {
    const protocol::TFieldValue Kind = GetFocusedValue("KIND");
    const int64_t *N = std::get_if<int64_t>(&Kind);
    A.Enabled = N && *N == 2;
  }
}

void TOVAttachmentsViewCtrl::ActionSaveExecute(TCommandAction &) {
  const int32_t ID = GetFocusedID();
  if (ID > 0)
    Module().SaveAttachmentAs(ID, {});
}

void TOVAttachmentsViewCtrl::ViewDblClick() {
  TBaseViewCtrlHelper *H = ActiveHelper();
  if (!H)
    return;
  if (TCommandAction *Open = GetActionByIndex(cmdAttachmentOpen); Open && H->IsMouseOverRecord())
    Open->Execute();
  else if (TCommandAction *New = GetActionByIndex(cmdNew);
           New && !ArchiveMode() && H->IsMouseOverEmptyArea())
    New->Execute();
}

bool TOVAttachmentsViewCtrl::ViewDragOver(const QMimeData *Data) {
  return Data && !ArchiveMode() && MasterID() >= 0 && !DroppedFileNames(*Data).empty();
}

void TOVAttachmentsViewCtrl::ViewDragDrop(const QMimeData *Data) {
  if (!Data)
    return;
  // A drop arrives from the event loop: nothing may escape into it.
  try {
    DropFiles(DroppedFileNames(*Data));
  } catch (const std::exception &E) {
    UI().ShowError(E.what());
  }
}

void TOVAttachmentsViewCtrl::DropFiles(const std::vector<std::string> &Files) {
  if (Files.empty() || MasterID() < 0 || ArchiveMode())
    return;
  client::DropFiles(Module(), Listener().Manager(), UI(), FSettings, MasterID(), Files);
}

} // namespace zel::client
