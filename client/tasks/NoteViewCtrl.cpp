#include "client/tasks/NoteViewCtrl.h"

#include "client/core/AppPropertiesMng.h"
#include "client/tasks/PanelCtrlBatch.h"
#include "client/ui/RichEditController.h"
#include "client/views/BaseViewCtrl.h"
#include "widgets/RichTextEdit.h"

#include <QCoreApplication>

namespace zel::client {

namespace {

std::string Tr(const char *Text) {
  return QCoreApplication::translate("TNoteViewCtrl", Text).toStdString();
}

} // namespace

TNoteViewCtrl::TNoteViewCtrl(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Manager,
                             TConnectionUI &UI, const TOVAppPropertiesMng &Settings, QObject *Owner)
    : TBaseSimpleViewCtrl(Module, Manager, Owner), FUI(UI), FSettings(Settings) {
  SetMasterEventKind(ekFocusedRecordChanged);
  for (int K : {7, 10})
    RegisterEventHandler(static_cast<TBusEventKind>(K),
                         [this](TBusEventKind Kind, const TOVEventData &D, const std::string &T) {
                           RecordChanged(Kind, D, T);
                         });
  RegisterTaskEdited();
  RegisterEventHandler(ekTaskBeforeEdit,
                       [this](TBusEventKind, const TOVEventData &D, const std::string &) {
                         const std::optional<int32_t> ID = RecordIdOf(D);
                         if (!ID || *ID != MasterID())
                           return;
                         // The editor opens on the stored note: a refused
                         // save shows it here too.
                         TFlagScope Editing(FBeforeEdit);
                         BeforeMasterChange();
                       });
  const auto Editable = [this](TCommandAction &A) {
    A.Visible = !FSettings.ArchiveMode();
    A.Enabled = FModified && A.Visible;
  };
  Commands().RegisterCommand(cmdNoteApply, Editable, [this](TCommandAction &) { SaveNote(); });
  Commands().RegisterCommand(cmdNoteCancel, Editable, [this](TCommandAction &) {
    if (AskCancel())
      RunInOwnBatch(*this, [this] { QueueLoad(); });
  });
}

void TNoteViewCtrl::RegisterTaskEdited() {
  RegisterEventHandler(ekTaskEdited, [this](TBusEventKind Kind, const TOVEventData &D,
                                            const std::string &T) { RecordChanged(Kind, D, T); });
}

void TNoteViewCtrl::SetRichEditController(TRichEditController *Controller) {
  disconnect(FEditConnection);
  FRichEdit = Controller;
  if (widgets::TRichTextEdit *E = Editor())
    FEditConnection = connect(E, &QTextEdit::textChanged, this, [this] { EditorChanged(); });
}

widgets::TRichTextEdit *TNoteViewCtrl::Editor() const {
  return FRichEdit ? FRichEdit->RichEdit() : nullptr;
}

void TNoteViewCtrl::EditorChanged() {
  widgets::TRichTextEdit *E = Editor();
  if (!FFilling && E && E->hasFocus())
    FModified = true;
}

void TNoteViewCtrl::CanExecuteActions(bool &Allow) {
  TBaseSimpleViewCtrl::CanExecuteActions(Allow);
  // Archive mode is left to the update handlers, which hide the commands.
  if (MasterID() < 0)
    Allow = false;
}

bool TNoteViewCtrl::GrantEdit() const {
  auto *Master = dynamic_cast<TOVBaseViewCtrl *>(MasterViewCtrl());
  if (!Master)
    return false;
  const protocol::TFieldValue V = Master->GetFocusedValue("grant_edit");
  const int64_t *N = std::get_if<int64_t>(&V);
  return N && *N == 1;
}

// --- loading ---

void TNoteViewCtrl::QueueLoad() {
  const std::string SQL = "select note from tasks where id=" + std::to_string(MasterID());
  protocol::TFBCommand &C = CurrentCommand();
  // A focus change and a task event in one batch load the note once.
  if (protocol::TFBSQLQuery *Q = C.FindQuery(NoteLoadName))
    Q->SetSQL(SQL);
  else
    C.AddSQL(SQL, nullptr, NoteLoadName);
}

void TNoteViewCtrl::RefreshData() {
  if (!Editor())
    return;
  QueueOrRunBatch(*this, [this] { QueueLoad(); });
}

void TNoteViewCtrl::AfterReadResult() {
  TBaseSimpleViewCtrl::AfterReadResult();
  widgets::TRichTextEdit *E = Editor();
  if (!E)
    return;
  TFlagScope Filling(FFilling);
  const bool Grant = GrantEdit();
  if (MasterID() == -1) {
    E->clear();
    FModified = false;
  } else if (protocol::TFBResultItem *Item = ResultContainer().ItemByName(NoteLoadName)) {
    protocol::TMemData *D = Item->GetDataSet();
    const protocol::TField *Note = D ? D->FindField("note") : nullptr;
    if (D && !D->IsEmpty())
      D->First();
    if (Note && D && !D->IsEmpty() && !Note->IsNull()) {
      QTextCursor Cursor = E->textCursor();
      const int Anchor = Cursor.anchor(), Position = Cursor.position();
      E->LoadRtf(Note->AsString());
      // Keep the selection where it was, as far as the new text reaches.
      const int End = E->document()->characterCount() - 1;
      Cursor = E->textCursor();
      Cursor.setPosition(std::min(Anchor, End));
      Cursor.setPosition(std::min(Position, End), QTextCursor::KeepAnchor);
      E->setTextCursor(Cursor);
    } else {
      E->clear();
    }
    FModified = false;
  }
  E->setEnabled(MasterID() >= 0 && Grant && !FSettings.ArchiveMode());
}

// --- saving ---

bool TNoteViewCtrl::AskSave() {
  return FUI.Confirm(Tr("Note has been modified. Do you want to save it?"));
}

bool TNoteViewCtrl::AskCancel() { return FUI.Confirm(Tr("Do you want to cancel changing?")); }

void TNoteViewCtrl::BeforeMasterChange() {
  if (MasterID() < 0 || !FModified)
    return;
  if (AskSave()) {
    SaveNote();
    return;
  }
  FModified = false;
  // A change of task loads the new note anyway.
  if (FBeforeEdit || InPacket())
    RefreshData();
}

void TNoteViewCtrl::QueueSave() {
  widgets::TRichTextEdit *E = Editor();
  protocol::TFBSQLQuery &Q = CurrentCommand().AddSQL(NoteSaveSQL);
  protocol::TFBParamList &L = Q.AddParamList();
  SetIDParam(L.ParamByName("id_task"), MasterID());
  SetIDParam(L.ParamByName("id_user"), CurrentUserID());
  if (E->IsEmpty()) {
    // An emptied note removes both forms.
    L.ParamByName("note_rtf").Clear();
    L.ParamByName("note_plain").Clear();
  } else {
    L.ParamByName("note_rtf").SetAsString(E->SaveRtf());
    L.ParamByName("note_plain").SetAsBlob(E->PlainText().toStdString());
  }
  // Our own reload would only load back what we save.
  PostTaskEditedToOthers(*this, MasterID(), [this] { RegisterTaskEdited(); });
}

void TNoteViewCtrl::SaveNote() {
  if (FSettings.ArchiveMode())
    return;
  if (!Editor() || MasterID() < 0 || !FModified) {
    FModified = false;
    return;
  }
  // A failed save throws: the note stays marked, to be saved again.
  if (QueueOrRunBatch(*this, [this] { QueueSave(); }))
    FModified = false;
}

} // namespace zel::client
