// TCommentsViewCtrl: the "Comments" panel, the comments of the task focused
// in the active task view (ekFocusedTaskChanged) and an input area for a
// new one as rich text; list and input share a splitter, one above the
// other or side by side. The typed text is emptied only after a successful
// add, or on a change of task after the save question: a refused add or a
// reload of the same task keeps it. Main thread only.
#pragma once

#include "client/connection/BaseSimpleViewCtrl.h"
#include "client/connection/ConnectionUI.h"

#include <QPointer>
#include <QSplitter>

namespace zel::widgets {
class TGridView;
class TRichTextEdit;
} // namespace zel::widgets

namespace zel::client {

class TOVAppPropertiesMng;
class TRichEditController;

inline constexpr int32_t cmdCommentsAdd = 101, cmdCommentsSwitchLayout = 102,
                         cmdCommentsCopyRecords = 103, cmdCommentsCancel = 104,
                         cmdCommentsSortDescending = 105, cmdCommentsSortAscending = 106;
inline constexpr const char *CommentsGrantName = "CommetsGrantEdit";
inline constexpr const char *CommentsLoadName = "qTaskComments";

class TCommentsViewCtrl : public TBaseSimpleViewCtrl {
public:
  // UI and Settings (ArchiveMode) must outlive the controller.
  TCommentsViewCtrl(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Manager,
                    TConnectionUI &UI, const TOVAppPropertiesMng &Settings,
                    QObject *Owner = nullptr);
  std::string ClassName() const override { return "TCommentsViewCtrl"; }

  // --- set-up; none of these is owned ---
  void SetRichEditController(TRichEditController *Controller);
  // The COMMENT_TEXT column, when there is one, shows the comment's text.
  void SetGridView(widgets::TGridView *View);
  void SetDataSet(protocol::TMemData *Data) { FData = Data; }
  void SetSplitter(QSplitter *Splitter, QWidget *InputPanel, QWidget *ListPanel);
  void SetAction(int32_t ID, TCommandAction *Action) { Commands().SetAction(ID, Action); }

  bool Modified() const { return FModified; }
  bool GrantEdit() const { return FGrant; }
  // Input above the list.
  bool VerticalLayout() const;
  void SetVerticalLayout(bool Vertical);
  // Adds the typed comment: into the open batch, else in one of its own.
  void AddComment();

  // --- overrides ---
  void RefreshData() override;
  void BeforeMasterChange() override;
  void RecordChanged(TBusEventKind Kind, const TOVEventData &Data,
                     const std::string &Text) override;
  void AfterReadResult() override;
  void CanExecuteActions(bool &Allow) override;
  void SaveSettings(const std::string &FileName) override;
  void LoadSettings(const std::string &FileName) override;

protected:
  // The save question; tests override it.
  virtual bool AskSave();
  virtual bool AskCancel();

private:
  widgets::TRichTextEdit *Editor() const;
  void QueueLoad();
  void QueueAdd();
  void ClearEditor();
  void EditorChanged();
  int DateColumn() const;
  void FlipSort();
  void SortUpdate(TCommandAction &A, int CheckedOrder);
  void RegisterTaskEdited();

  TConnectionUI &FUI;
  const TOVAppPropertiesMng &FSettings;
  QPointer<TRichEditController> FRichEdit;
  QMetaObject::Connection FEditConnection;
  QPointer<widgets::TGridView> FGridView;
  protocol::TMemData *FData = nullptr;
  QPointer<QSplitter> FSplitter;
  QPointer<QWidget> FInputPanel, FListPanel;
  int FRestoreSize = 0; // the input area's size before it collapsed
  bool FModified = false;
  bool FGrant = false;
  bool FFilling = false;
  bool FReloading = false;
  int32_t FLoadedMaster = -1; // the task of the rows shown
};

} // namespace zel::client
