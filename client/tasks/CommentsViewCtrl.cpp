#include "client/tasks/CommentsViewCtrl.h"

#include "client/core/AppPropertiesMng.h"
#include "client/core/Settings.h"
#include "client/tasks/PanelCtrlBatch.h"
#include "client/tasks/TaskHistoryFilterHelper.h"
#include "client/ui/RichEditController.h"
#include "platform/rtf/RtfToText.h"
#include "widgets/GridView.h"
#include "widgets/RichTextEdit.h"

#include <QCoreApplication>

namespace zel::client {

namespace {

const char *const SettingsSection = "Comments";

std::string Tr(const char *Text) {
  return QCoreApplication::translate("TCommentsViewCtrl", Text).toStdString();
}

} // namespace

TCommentsViewCtrl::TCommentsViewCtrl(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Manager,
                                     TConnectionUI &UI, const TOVAppPropertiesMng &Settings,
                                     QObject *Owner)
    : TBaseSimpleViewCtrl(Module, Manager, Owner), FUI(UI), FSettings(Settings) {
  SetMasterEventKind(ekFocusedTaskChanged);
  for (int K : {7, 10})
    RegisterEventHandler(static_cast<TBusEventKind>(K),
                         [this](TBusEventKind Kind, const TOVEventData &D, const std::string &T) {
                           RecordChanged(Kind, D, T);
                         });
  RegisterTaskEdited();
  RegisterEventHandler(ekTaskBeforeEdit,
                       [this](TBusEventKind, const TOVEventData &D, const std::string &) {
                         const std::optional<int32_t> ID = RecordIdOf(D);
                         if (ID && *ID == MasterID())
                           BeforeMasterChange();
                       });
  const auto Editable = [this](TCommandAction &A) {
    A.Visible = !FSettings.ArchiveMode();
    A.Enabled = FModified && A.Visible;
  };
  Commands().RegisterCommand(cmdCommentsAdd, Editable, [this](TCommandAction &) { AddComment(); });
  Commands().RegisterCommand(
      cmdCommentsSwitchLayout,
      [this](TCommandAction &A) {
        A.Enabled = true;
        A.Checked = VerticalLayout();
      },
      [this](TCommandAction &) { SetVerticalLayout(!VerticalLayout()); });
  Commands().RegisterCommand(
      cmdCommentsCopyRecords, [](TCommandAction &) {},
      [this](TCommandAction &) {
        if (FGridView)
          FGridView->CopyAllToClipboard();
      });
  Commands().RegisterCommand(cmdCommentsCancel, Editable, [this](TCommandAction &) {
    if (AskCancel())
      ClearEditor();
  });
  const auto Flip = [this](TCommandAction &) { FlipSort(); };
  Commands().RegisterCommand(
      cmdCommentsSortDescending,
      [this](TCommandAction &A) { SortUpdate(A, widgets::soDescending); }, Flip);
  Commands().RegisterCommand(
      cmdCommentsSortAscending, [this](TCommandAction &A) { SortUpdate(A, widgets::soAscending); },
      Flip);
}

void TCommentsViewCtrl::RegisterTaskEdited() {
  RegisterEventHandler(ekTaskEdited, [this](TBusEventKind Kind, const TOVEventData &D,
                                            const std::string &T) { RecordChanged(Kind, D, T); });
}

void TCommentsViewCtrl::SetRichEditController(TRichEditController *Controller) {
  disconnect(FEditConnection);
  FRichEdit = Controller;
  if (widgets::TRichTextEdit *E = Editor())
    FEditConnection = connect(E, &QTextEdit::textChanged, this, [this] { EditorChanged(); });
}

void TCommentsViewCtrl::SetGridView(widgets::TGridView *View) {
  FGridView = View;
  if (!View)
    return;
  widgets::TDataSetTableModel *Model = View->Model();
  const int Column = Model->FindColumn(QStringLiteral("COMMENT_TEXT"));
  if (Column < 0)
    return;
  // The stored comment is RTF: a cell shows its words on one line.
  Model->Column(Column).OnGetDisplayText = [Model, Column](int Row, bool, QString &Text) {
    const protocol::TFieldValue V = Model->Value(Row, Column);
    const std::string *Rtf = std::get_if<std::string>(&V);
    Text = Rtf ? QString::fromStdString(rtf::RtfToText(*Rtf)).simplified() : QString();
  };
}

widgets::TRichTextEdit *TCommentsViewCtrl::Editor() const {
  return FRichEdit ? FRichEdit->RichEdit() : nullptr;
}

void TCommentsViewCtrl::EditorChanged() {
  // Only what the user types counts, not what the program puts there.
  widgets::TRichTextEdit *E = Editor();
  if (!FFilling && E && E->hasFocus())
    FModified = true;
}

void TCommentsViewCtrl::ClearEditor() {
  if (FRichEdit) {
    TFlagScope Filling(FFilling);
    FRichEdit->ClearKeepFont();
  }
  FModified = false;
}

void TCommentsViewCtrl::CanExecuteActions(bool &Allow) {
  TBaseSimpleViewCtrl::CanExecuteActions(Allow);
  if (MasterID() < 0)
    Allow = false;
}

// --- loading ---

void TCommentsViewCtrl::QueueLoad() {
  if (!FData)
    return;
  protocol::TFBCommand &C = CurrentCommand();
  C.AddSQL("select id,id_task,disp_resource,date_modified,comment_text from mv_task_comments "
           "where id_task=" +
               std::to_string(MasterID()),
           FData, CommentsLoadName);
  C.AddSQL("select result as grantedit from SP_CHECK_EDITABLE(" + std::to_string(MasterID()) + "," +
               std::to_string(CurrentUserID()) + ")",
           nullptr, CommentsGrantName);
}

void TCommentsViewCtrl::RefreshData() {
  if (!FData)
    return;
  QueueOrRunBatch(*this, [this] { QueueLoad(); });
}

void TCommentsViewCtrl::AfterReadResult() {
  TBaseSimpleViewCtrl::AfterReadResult();
  protocol::TFBResultItem *Item = ResultContainer().ItemByName(CommentsGrantName);
  if (!Item)
    return;
  protocol::TMemData *D = Item->GetDataSet();
  FGrant = false;
  if (D && !D->IsEmpty()) {
    D->First();
    const protocol::TField *G = D->FindField("grantedit");
    FGrant = G && !G->IsNull() && G->AsInteger() == 1;
  }
  if (widgets::TRichTextEdit *E = Editor())
    E->setEnabled(MasterID() >= 0 && FGrant && !FSettings.ArchiveMode());
  // A reload of the same task (a note saved, the task edited) keeps what
  // is being typed; another task's rows start with an empty input.
  if (MasterID() != FLoadedMaster)
    ClearEditor();
  FLoadedMaster = MasterID();
}

// --- adding ---

bool TCommentsViewCtrl::AskSave() {
  return FUI.Confirm(Tr("Comment has been modified. Do you want to save it?"));
}

bool TCommentsViewCtrl::AskCancel() { return FUI.Confirm(Tr("Do you want to cancel changing?")); }

void TCommentsViewCtrl::RecordChanged(TBusEventKind Kind, const TOVEventData &Data,
                                      const std::string &Text) {
  // A reload of the task shown: no question, and the typed text stays.
  TFlagScope Reloading(FReloading);
  TBaseSimpleViewCtrl::RecordChanged(Kind, Data, Text);
}

void TCommentsViewCtrl::BeforeMasterChange() {
  if (FReloading)
    return;
  if (MasterID() >= 0 && FModified && AskSave()) {
    // The add rides in the batch of the change; the input is emptied when
    // the new task's rows arrive.
    AddComment();
    return;
  }
  ClearEditor();
}

void TCommentsViewCtrl::QueueAdd() {
  widgets::TRichTextEdit *E = Editor();
  Module().AddSaveComment(E->SaveRtf(), E->PlainText().toStdString(), MasterID(), true);
  Module().AddRecalcTask(false);
  // Our own reload rides in this batch already.
  PostTaskEditedToOthers(*this, MasterID(), [this] { RegisterTaskEdited(); });
  QueueLoad();
}

void TCommentsViewCtrl::AddComment() {
  if (MasterID() <= 0 || !Editor() || FSettings.ArchiveMode())
    return;
  // A refused add throws and keeps the text for another try.
  if (QueueOrRunBatch(*this, [this] { QueueAdd(); }))
    ClearEditor();
}

// --- layout and sorting ---

bool TCommentsViewCtrl::VerticalLayout() const {
  return !FSplitter || FSplitter->orientation() == Qt::Vertical;
}

void TCommentsViewCtrl::SetSplitter(QSplitter *Splitter, QWidget *InputPanel, QWidget *ListPanel) {
  FSplitter = Splitter;
  FInputPanel = InputPanel;
  FListPanel = ListPanel;
  if (!Splitter)
    return;
  connect(Splitter, &QSplitter::splitterMoved, this, [this] {
    // Remember the open size, to restore it after a collapse.
    if (FSplitter && FSplitter->sizes().value(0) > 0)
      FRestoreSize = FSplitter->sizes().value(0);
  });
}

void TCommentsViewCtrl::SetVerticalLayout(bool Vertical) {
  if (!FSplitter || !FInputPanel || !FListPanel || Vertical == VerticalLayout())
    return;
  // The input takes half of the panel's extent in the new direction.
  const QSize Whole = FSplitter->size();
  FSplitter->setOrientation(Vertical ? Qt::Vertical : Qt::Horizontal);
  const int Extent = Vertical ? Whole.height() : Whole.width();
  FSplitter->setSizes({Extent / 2, Extent - Extent / 2});
  FRestoreSize = Extent / 2;
}

int TCommentsViewCtrl::DateColumn() const {
  return FGridView ? FGridView->Model()->FindColumn(QStringLiteral("DATE_MODIFIED")) : -1;
}

void TCommentsViewCtrl::FlipSort() {
  const int Column = DateColumn();
  if (Column < 0)
    return;
  widgets::TGridDataController *Grid = FGridView->Controller();
  Grid->SetSortOrder(Column, FlipSortOrder(Grid->SortOrderOf(Column)));
}

void TCommentsViewCtrl::SortUpdate(TCommandAction &A, int CheckedOrder) {
  const int Column = DateColumn();
  A.Enabled = Column >= 0;
  A.Checked = Column >= 0 && int(FGridView->Controller()->SortOrderOf(Column)) == CheckedOrder;
}

void TCommentsViewCtrl::SaveSettings(const std::string &FileName) {
  TBaseSimpleViewCtrl::SaveSettings(FileName);
  TSettings S(FileName);
  S.Write(SettingsSection, "layout", VerticalLayout());
  if (FSplitter) {
    const int Input = FSplitter->sizes().value(0);
    S.Write(SettingsSection, "pos_after_open", FRestoreSize);
    S.Write(SettingsSection, "opened", Input > 0);
    if (Input > 0)
      S.Write(SettingsSection, "size", Input);
  }
  const int Column = DateColumn();
  S.Write(SettingsSection, "sorting",
          Column < 0 ? 1 : int(FGridView->Controller()->SortOrderOf(Column)));
  S.UpdateFile();
}

void TCommentsViewCtrl::LoadSettings(const std::string &FileName) {
  TBaseSimpleViewCtrl::LoadSettings(FileName);
  const TSettings S(FileName);
  SetVerticalLayout(S.ReadBool(SettingsSection, "layout", VerticalLayout()));
  if (FSplitter) {
    const QList<int> Sizes = FSplitter->sizes();
    const int Whole = Sizes.value(0) + Sizes.value(1);
    const bool Opened = S.ReadBool(SettingsSection, "opened", Sizes.value(0) > 0);
    FRestoreSize = int(S.ReadInteger(SettingsSection, "pos_after_open", Sizes.value(0)));
    const int Input = Opened ? int(S.ReadInteger(SettingsSection, "size", Sizes.value(0))) : 0;
    FSplitter->setSizes({Input, std::max(0, Whole - Input)});
  }
  const int Column = DateColumn();
  const long long Order = S.ReadInteger(SettingsSection, "sorting", 1);
  if (Column >= 0 && Order >= 0 && Order <= 2)
    FGridView->Controller()->SetSortOrder(Column, static_cast<widgets::TSortOrder>(Order));
}

} // namespace zel::client
