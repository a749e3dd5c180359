// The panels below the pages that follow the focused task: assignments,
// attachments, history, note and comments. Each is made into its dock
// panel with a caption line above its body.
#include "client/app/OvdeskProgram.h"

#include "client/manage/EditResource.h"
#include "client/tasks/AttachmentsViewCtrl.h"
#include "client/tasks/CommentsViewCtrl.h"
#include "client/tasks/NoteViewCtrl.h"
#include "client/tasks/RAViewCtrl.h"
#include "client/tasks/TaskHistoryCtrl.h"
#include "client/ui/FrmBaseEdit.h"
#include "client/ui/RichEditController.h"
#include "client/views/RecordEditor.h"
#include "client/views/ResourceViewCtrl.h"
#include "widgets/DataSetTableModel.h"
#include "widgets/GridDataController.h"
#include "widgets/GridView.h"
#include "widgets/RichTextEdit.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QObject>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace zel::client {

namespace {

// The caption line and the body of a panel; the panel's own bar stays on top.
QLabel *PanelBody(QDockWidget *Panel, QWidget *Body, const char *CaptionName) {
  auto *Inner = static_cast<QMainWindow *>(Panel->widget());
  auto *Box = new QWidget(Inner);
  Box->setObjectName(Panel->objectName() + "_Body");
  auto *L = new QVBoxLayout(Box);
  L->setContentsMargins(2, 2, 2, 2);
  L->setSpacing(2);
  auto *Caption = new QLabel(Box);
  Caption->setObjectName(CaptionName);
  Caption->setAccessibleName(QObject::tr("%1 of the task").arg(Panel->windowTitle()));
  Caption->setTextFormat(Qt::PlainText);
  L->addWidget(Caption);
  Body->setParent(Box);
  L->addWidget(Body, 1);
  Inner->setCentralWidget(Box);
  return Caption;
}

// What a SQL-backed panel gives the page switch.
template <typename TCtrl> TComposedCtrl ComposePanel(TCtrl &V) {
  TComposedCtrl Out;
  Out.Ctrl = &V;
  Out.SqlBacked = true;
  Out.SetRefreshHold = [&V](bool Hold) { V.SetRefreshLocked(Hold); };
  Out.QueueRefresh = [&V] { V.QueueRefresh(); };
  return Out;
}

// A panel's model, grid and controller, kept by its dock panel.
template <typename TCtrl> class TPanelParts : public QObject {
public:
  template <typename... A>
  TPanelParts(const char *Name, QObject *Parent, A &&...Args)
      : QObject(Parent), Grid(&Model), Ctrl(std::forward<A>(Args)...) {
    setObjectName(Name);
  }
  widgets::TDataSetTableModel Model;
  widgets::TGridDataController Grid;
  TCtrl Ctrl;
};

widgets::TGridView *MakeGrid(widgets::TGridDataController &Grid, const char *Name,
                             const QString &Accessible) {
  auto *View = new widgets::TGridView(&Grid);
  View->setObjectName(Name);
  View->setAccessibleName(Accessible);
  return View;
}

void RegisterAssignments(TOvdeskProgram &P, TMainComposition &C) {
  TViewCtrlRow Row;
  Row.Name = AssignmentsCtrlName;
  Row.PageIndex = -1;
  Row.Commands = {{1, "ActionRA_NewResource"},
                  {2, "ActionRA_EditResource"},
                  {3, "ActionRA_DeleteResource"},
                  {cmdDeletePresetFilters, "ActionRA_DeleteAllFilters"}};
  Row.Create = [&P](TFrmMain &W) {
    using TParts = TPanelParts<TOVRAViewCtrl>;
    auto *Parts = new TParts("RAParts", W.dpRA, P.Module(), P.Controllers(), P.UI(), P.Props());
    protocol::TMemData &Data = P.Module().DataSets.qRA.Data();
    widgets::TDataColumn &Check = Parts->Model.AddColumn("IS_ASSIGNED", QObject::tr("Assigned"));
    Check.EditorKind = widgets::TEditorKind::ekCheck;
    Check.Width = 30;
    AddResourceListColumns(Parts->Model);
    Parts->Model.SetDataSet(&Data);
    Parts->Model.SetKeyFieldName("ID");
    auto *View = MakeGrid(Parts->Grid, "GridRATableView", QObject::tr("Resource Assignment"));
    QLabel *Caption = PanelBody(W.dpRA, View, "eRACaption");
    TOVRAViewCtrl &V = Parts->Ctrl;
    V.SetName(AssignmentsCtrlName);
    V.SetMemData(&Data);
    V.SetSession(&P.Session());
    V.SetGridView(View);
    V.SetDockPanel(W.dpRA);
    V.SetCaptionControl(Caption);
    V.SetEditFormFactory([Make = ResourceEditorFactory(P.Session(), P.Module()),
                          &W](TOVBaseViewCtrl &) -> std::unique_ptr<TOVRecordEditor> {
      return std::make_unique<TFrmBaseEditRecordEditor>(std::unique_ptr<TFrmBaseEdit>(Make(&W)));
    });
    TComposedCtrl Out = ComposePanel(V);
    Out.TGView = true;
    Out.SetTaskDragSource = [&V](QWidget *Source) { V.SetTaskDragSourceView(Source); };
    return Out;
  };
  C.AddViewCtrl(std::move(Row));
}

void RegisterAttachments(TOvdeskProgram &P, TMainComposition &C) {
  TViewCtrlRow Row;
  Row.Name = "AttachmentsCtrl";
  Row.Commands = {{1, "ActionAttachment_New"},
                  {2, "ActionAttachment_Edit"},
                  {3, "ActionAttachment_Delete"},
                  {cmdAttachmentOpen, "ActionAttachment_Open"},
                  {cmdAttachmentSave, "ActionAttachment_Save"}};
  Row.Create = [&P](TFrmMain &W) {
    using TParts = TPanelParts<TOVAttachmentsViewCtrl>;
    auto *Parts = new TParts("AttachmentParts", W.dp_Attachment, P.Module(), P.Controllers(),
                             P.UI(), P.Props());
    protocol::TMemData &Data = P.Module().DataSets.qAttachments.Data();
    widgets::TDataSetTableModel &M = Parts->Model;
    M.AddColumn("NAME", QObject::tr("Name")).Width = 220;
    widgets::TDataColumn &Kind = M.AddColumn("KIND", QObject::tr("Type"));
    Kind.EditorKind = widgets::TEditorKind::ekImage;
    Kind.ImageItems = {{int64_t(1), QObject::tr("Link"), {}},
                       {int64_t(2), QObject::tr("File"), {}}};
    Kind.Width = 60;
    M.AddColumn("NOTE", QObject::tr("Description")).Width = 260;
    M.SetDataSet(&Data);
    M.SetKeyFieldName("ID");
    auto *View = MakeGrid(Parts->Grid, "GridAttachmentsTableView", QObject::tr("Attachments"));
    QLabel *Caption = PanelBody(W.dp_Attachment, View, "eAttachmentsCaption");
    TOVAttachmentsViewCtrl &V = Parts->Ctrl;
    V.SetName("qAttachments");
    V.SetMemData(&Data);
    V.SetGridView(View);
    V.SetDockPanel(W.dp_Attachment);
    V.SetCaptionControl(Caption);
    // Files dropped on the window become attachments of the focused task.
    W.Hooks.DropFiles = [&V](const std::vector<std::string> &Files) { V.DropFiles(Files); };
    TComposedCtrl Out = ComposePanel(V);
    Out.TGView = true;
    return Out;
  };
  C.AddViewCtrl(std::move(Row));
}

// A drop-down button on a panel's bar for one of its menus.
void AddMenuButton(QToolBar *Bar, QMenu *Menu, const QString &Text) {
  auto *B = new QToolButton(Bar);
  B->setText(Text);
  B->setAccessibleName(Text);
  B->setMenu(Menu);
  B->setPopupMode(QToolButton::InstantPopup);
  B->setToolButtonStyle(Qt::ToolButtonTextOnly);
  Bar->addWidget(B);
}

void RegisterHistory(TOvdeskProgram &P, TMainComposition &C) {
  TViewCtrlRow Row;
  Row.Name = "TaskHistoryCtrl";
  Row.Commands = {{cmdViewPrintPreview, "ActionTaskHistory_PintPreview"},
                  {cmdViewPrint, "ActionTaskHistory_Print"},
                  {cmdHistorySortDescending, "ActionTaskHistory_SortDescending"},
                  {cmdHistorySortAscending, "ActionTaskHistory_SortAscending"},
                  {cmdHistoryFieldsMenu, "ActionTaskHistory_FieldsMenu"},
                  {cmdHistoryInterval, "ActionTaskHistory_Interval"},
                  {cmdHistoryFilterClear, "ActionTaskHistory_FilterClear"}};
  Row.Create = [&P](TFrmMain &W) {
    using TParts = TPanelParts<TOVTaskHistoryCtrl>;
    auto *Parts =
        new TParts("TaskHistoryParts", W.dpTaskHistory, P.Module(), P.Controllers(), P.UI());
    protocol::TMemData &Data = P.Module().DataSets.tTaskLog.Data();
    widgets::TDataSetTableModel &M = Parts->Model;
    M.AddColumn("ID_TASK_LOG", QObject::tr("Entry")).Width = 50;
    M.AddColumn("DATE_MODIFIED", QObject::tr("Date Modified")).Width = 130;
    M.AddColumn("DISP_RESOURCE", QObject::tr("User")).Width = 90;
    M.AddColumn("DESCRIPTION", QObject::tr("Description")).Width = 320;
    M.SetDataSet(&Data);
    M.SetKeyFieldName("ID");
    auto *View = MakeGrid(Parts->Grid, "gridTaskLogTableView", QObject::tr("Task history"));
    QLabel *Caption = PanelBody(W.dpTaskHistory, View, "eTaskHistoryCaption");
    // The field and author menus and the period, on the panel's bar.
    QToolBar *Bar = W.ToolBar("dpTaskHistory bar");
    auto *Fields = new QMenu(W.dpTaskHistory);
    Fields->setObjectName("dxTaskHistory_FieldsMenu");
    Fields->setAccessibleName(QObject::tr("Fields"));
    auto *Authors = new QMenu(W.dpTaskHistory);
    Authors->setObjectName("dxTaskHistory_ResourcesMenu");
    Authors->setAccessibleName(QObject::tr("Authors"));
    auto *Interval = new QComboBox(Bar);
    Interval->setObjectName("dxTaskHistory_IntervalCombo");
    Interval->setAccessibleName(QObject::tr("Period"));
    if (Bar) {
      AddMenuButton(Bar, Fields, QObject::tr("Fields"));
      AddMenuButton(Bar, Authors, QObject::tr("Authors"));
      Bar->addWidget(Interval);
    }
    TOVTaskHistoryCtrl &V = Parts->Ctrl;
    V.SetName("tTaskLog");
    V.SetMemData(&Data);
    V.SetHistoryGridView(View);
    V.SetFieldsMenu(Fields);
    V.SetIntervalCombo(Interval);
    V.SetAuthorsMenu(Authors);
    V.SetDockPanel(W.dpTaskHistory);
    V.SetCaptionControl(Caption);
    TComposedCtrl Out = ComposePanel(V);
    Out.TGView = true;
    return Out;
  };
  C.AddViewCtrl(std::move(Row));
}

// A rich-text panel's editor and its controller, kept by the dock panel.
template <typename TCtrl> class TRichPanelParts : public QObject {
public:
  template <typename... A>
  TRichPanelParts(const char *Name, QObject *Parent, A &&...Args)
      : QObject(Parent), Ctrl(std::forward<A>(Args)...) {
    setObjectName(Name);
  }
  TRichEditController Rich;
  TCtrl Ctrl;
};

void RegisterNote(TOvdeskProgram &P, TMainComposition &C) {
  TViewCtrlRow Row;
  Row.Name = "NoteCtrl";
  Row.FirstRefresh = false;
  Row.Commands = {{cmdViewPrint, "ActionNote_Print"},
                  {cmdViewPrintPreview, "ActionNote_PrintPreview"},
                  {cmdNoteApply, "ActionNote_Apply"},
                  {cmdNoteCancel, "ActionNote_Cancel"}};
  Row.Create = [&P](TFrmMain &W) {
    using TParts = TRichPanelParts<TNoteViewCtrl>;
    auto *Parts =
        new TParts("NoteParts", W.dpNotes, P.Module(), P.Controllers(), P.UI(), P.Props());
    auto *Edit = new widgets::TRichTextEdit;
    Edit->setObjectName("reNote");
    Edit->setAccessibleName(QObject::tr("Note"));
    QLabel *Caption = PanelBody(W.dpNotes, Edit, "eNotesCaption");
    Parts->Rich.setObjectName("Note_RichEditController");
    Parts->Rich.SetRichEdit(Edit);
    TNoteViewCtrl &V = Parts->Ctrl;
    V.setObjectName("NoteCtrl");
    V.SetRichEditController(&Parts->Rich);
    V.SetDockPanel(W.dpNotes);
    V.SetCaptionControl(Caption);
    TComposedCtrl Out;
    Out.Ctrl = &V;
    return Out;
  };
  C.AddViewCtrl(std::move(Row));
}

void RegisterComments(TOvdeskProgram &P, TMainComposition &C) {
  TViewCtrlRow Row;
  Row.Name = "CommentsCtrl";
  Row.FirstRefresh = false;
  Row.Commands = {{cmdViewPrint, "ActionComments_Print"},
                  {cmdViewPrintPreview, "ActionComments_PrintPreview"},
                  {cmdCommentsCopyRecords, "ActionComments_CopyRecords"},
                  {cmdCommentsSortAscending, "ActionCommentsView_SortAscending"},
                  {cmdCommentsSortDescending, "ActionCommentsView_SortDescending"},
                  {cmdCommentsAdd, "ActionComments_AddComment"},
                  {cmdCommentsCancel, "ActionComment_Cancel"},
                  {cmdCommentsSwitchLayout, "ActionComments_SwitchLayout"}};
  Row.Create = [&P](TFrmMain &W) {
    struct TParts : QObject {
      TParts(TOvdeskProgram &P, QObject *Parent)
          : QObject(Parent), Grid(&Model), Ctrl(P.Module(), P.Controllers(), P.UI(), P.Props()) {
        setObjectName("CommentsParts");
      }
      widgets::TDataSetTableModel Model;
      widgets::TGridDataController Grid;
      TRichEditController Rich;
      TCommentsViewCtrl Ctrl;
    };
    auto *Parts = new TParts(P, W.dpComments);
    protocol::TMemData &Data = P.Module().DataSets.qTaskComments.Data();
    widgets::TDataSetTableModel &M = Parts->Model;
    M.AddColumn("DISP_RESOURCE", QObject::tr("User")).Width = 90;
    M.AddColumn("DATE_MODIFIED", QObject::tr("Date Modified")).Width = 140;
    widgets::TDataColumn &Text = M.AddColumn("COMMENT_TEXT", QObject::tr("Comment"));
    Text.EditorKind = widgets::TEditorKind::ekRichText;
    Text.Width = 320;
    M.SetDataSet(&Data);
    M.SetKeyFieldName("ID");
    auto *Splitter = new QSplitter(Qt::Vertical);
    Splitter->setObjectName("cxCommentsSplitter");
    Splitter->setAccessibleName(QObject::tr("Comments and new comment"));
    // The input above the list, as the layout switch expects.
    auto *Input = new QWidget(Splitter);
    Input->setObjectName("pCommentsInput");
    auto *Edit = new widgets::TRichTextEdit(Input);
    Edit->setObjectName("reCommentInput");
    Edit->setAccessibleName(QObject::tr("New comment"));
    auto *IL = new QVBoxLayout(Input);
    IL->setContentsMargins(0, 0, 0, 0);
    IL->addWidget(Edit);
    auto *List = new QWidget(Splitter);
    List->setObjectName("pCommentsList");
    auto *View = MakeGrid(Parts->Grid, "GridCommentsTableView", QObject::tr("Comments"));
    View->SetGroupByBoxVisible(false);
    auto *LL = new QVBoxLayout(List);
    LL->setContentsMargins(0, 0, 0, 0);
    LL->addWidget(View);
    Splitter->addWidget(Input);
    Splitter->addWidget(List);
    // The list gets the room; the input a few lines.
    Splitter->setStretchFactor(0, 1);
    Splitter->setStretchFactor(1, 3);
    QLabel *Caption = PanelBody(W.dpComments, Splitter, "eCommentsCaption");
    Parts->Rich.setObjectName("RichEditController_Comments");
    Parts->Rich.SetRichEdit(Edit);
    TCommentsViewCtrl &V = Parts->Ctrl;
    V.setObjectName("CommentsCtrl");
    V.SetRichEditController(&Parts->Rich);
    V.SetDockPanel(W.dpComments);
    V.SetCaptionControl(Caption);
    TComposedCtrl Out;
    Out.Ctrl = &V;
    return Out;
  };
  C.AddViewCtrl(std::move(Row));
}

} // namespace

void RegisterTaskPanels(TOvdeskProgram &P, TMainComposition &C) {
  RegisterAssignments(P, C);
  RegisterAttachments(P, C);
  RegisterHistory(P, C);
}

void RegisterTextPanels(TOvdeskProgram &P, TMainComposition &C) {
  RegisterNote(P, C);
  RegisterComments(P, C);
  // 11. Once their commands are bound the two listen to the bus again, and
  // the comments get their splitter, panels, data set and grid.
  C.AddStep(11, [&P, &C] {
    TFrmMain &W = *P.Window();
    TOVEventManager *Bus = &P.Session().GetEventManager();
    if (TComposedCtrl *N = C.Find("NoteCtrl"))
      N->Ctrl->Listener().SetManager(Bus);
    TComposedCtrl *K = C.Find("CommentsCtrl");
    auto *Comments = K ? dynamic_cast<TCommentsViewCtrl *>(K->Ctrl) : nullptr;
    if (!Comments)
      return;
    Comments->Listener().SetManager(Bus);
    auto *Splitter = W.findChild<QSplitter *>("cxCommentsSplitter");
    Comments->SetSplitter(Splitter, W.findChild<QWidget *>("pCommentsInput"),
                          W.findChild<QWidget *>("pCommentsList"));
    Comments->SetDataSet(&P.Module().DataSets.qTaskComments.Data());
    Comments->SetGridView(W.findChild<widgets::TGridView *>("GridCommentsTableView"));
  });
}

} // namespace zel::client
