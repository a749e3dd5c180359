// TFrmBaseEditItem: the task and task-group editor on the record dialog.
// Its pages hold the controls whose values move to and from TEditItemData
// (ReadControls / WriteControls); the couplings and rules are the value
// object's functions; the load and save go through the editor's batch
// parts. TFrmEditTask edits a task, TFrmEditFolder a task group.
// MakeTaskEditor wraps either for the task views. Main thread only.
#pragma once
#include "client/core/RecurrenceManager.h"
#include "client/core/StatusManager.h"
#include "client/core/XmlDoc.h"
#include "client/tasks/EditItemBatch.h"
#include "client/ui/FrmBaseEdit.h"
#include "client/views/TaskViewCtrl.h"
#include "widgets/RichTextEdit.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTimeEdit;
class QToolButton;
class QUrl;

namespace zel::widgets {
class TPopupEdit;
class TGridDataController;
class TGridView;
class TTableCheckController;
} // namespace zel::widgets

namespace zel::client {

class TBaseSimpleViewCtrlManager;
class TCFLayoutControl;
class TCFManager;
class TConnectionUI;
class TPopupTreeCtrl;
class TOVImageComboBox;

class TFrmBaseEditItem : public TFrmBaseEdit {
  Q_OBJECT

public:
  // TaskType: 1 task group, 2 task.
  explicit TFrmBaseEditItem(int TaskType, QWidget *Parent = nullptr);
  ~TFrmBaseEditItem() override;

  TEditItemData Data;
  // The recurrence stores itself through a document of its own.
  TXmlDoc RecurrenceDoc;
  TRecurrenceManager Recurrence;
  int64_t CalendarEventID = -1;
  int64_t DefaultParent = 0;
  // The status a new task starts in (its workflow chosen with it); 0 or
  // below: the parent's default workflow and its first status.
  int32_t NewTaskStatus = -1;
  std::vector<TEditItemCustomField> Fields;
  TNotifyLogCtrl *NotifyLog = nullptr;
  // The recurrence dialog; tests replace it.
  std::function<bool(TRecurrenceManager &, double &, double &, bool &, QWidget *)> OnEditRecurrence;
  // Asked when a changed reminder of an edited task may be turned on again.
  std::function<bool()> OnAskReminderUpdate;
  // The reminder-resource picker on the list (true: taken); tests replace it.
  std::function<bool(TEditResourceCheckListDataObject &, QWidget *)> OnPickReminderResources;
  // The attachment dialog on the values (Kind 0 link, 1 file; true: taken);
  // tests replace it.
  std::function<bool(int &Kind, std::string &Url, std::string &Description, bool LockKind,
                     QWidget *)>
      OnEditAttachment;
  // Opens a link or a file not yet stored (already checked); tests replace it.
  std::function<void(const QUrl &)> OnOpenUrl;
  // The folder to save a stored file into; empty: cancelled.
  std::function<std::string(QWidget *)> OnChooseFolder;
  // The workflows and statuses offered, reloaded from the connection's
  // shared datasets at each load.
  TOVStatusManager Statuses;
  // The load's resource rows and default assignments and workflow.
  protocol::TMemData qTaskResourceData, qDefAssignments, qDefWorkflow, qAttachments;
  // The item's change log and comments as loaded.
  protocol::TMemData tTaskLog, tTaskComments;

  // Widgets into Data, Data into the widgets.
  void ReadControls();
  void WriteControls();
  // Enables what the values allow; applies the reminder option rules.
  void UpdateControlStates();
  void RecurrenceClick();
  // Synchronises the reminder resources and runs the picker on them.
  void PickReminderResources();
  // The attachment commands on the focused attachment.
  void NewAttachment();
  void EditAttachment();
  void DeleteAttachment();
  void OpenAttachment();
  void SaveAttachment();
  TAttachment *FocusedAttachment() const;
  void UpdateAttachmentActions();
  QString RecurrenceText() const;
  QWidget *Page(TEditItemPage P) const { return FPages[P]; }
  QWidget *ControlOf(TEditItemControl C) const;
  // The group picked last ("id_parent" of the placement file); nothing when
  // none was kept.
  std::optional<int64_t> RememberedParent() const;

  QTabWidget *pcPages = nullptr;
  QLineEdit *edName = nullptr;
  QSpinBox *sePriority = nullptr, *seComplete = nullptr;
  QDoubleSpinBox *seEstimated = nullptr, *seActual = nullptr;
  QCheckBox *cbIsHaveDueDate = nullptr, *cbIsHaveTime = nullptr, *cbAllDay = nullptr;
  QDateEdit *deDueDate = nullptr, *deStart = nullptr, *deFinish = nullptr;
  QTimeEdit *teStart = nullptr, *teFinish = nullptr;
  QPushButton *bRecurrence = nullptr;
  QLabel *lRecurrence = nullptr;
  QCheckBox *cbPrivate = nullptr, *cbReminder = nullptr;
  QRadioButton *rbAt = nullptr, *rbBefore = nullptr;
  QDateEdit *deReminderAt = nullptr;
  QTimeEdit *teReminderAt = nullptr;
  QSpinBox *seBeforeMinutes = nullptr;
  QComboBox *cbBeforeType = nullptr;
  QLineEdit *edReminderMsg = nullptr;
  widgets::TRichTextEdit *meNote = nullptr;
  // The group picker's edit; edParent is its text.
  widgets::TPopupEdit *eParent = nullptr;
  QLineEdit *edParent = nullptr;
  // The drop-down tree of task groups on eParent, on the bridge client
  // (set it first) and the main window's controllers; its size is kept in
  // SettingsFolder. Without it the group is shown, not picked.
  void SetGroupPicker(TBaseSimpleViewCtrlManager &Manager, TConnectionUI &UI,
                      const std::string &SettingsFolder);
  TPopupTreeCtrl *GroupPicker() const { return FGroupPicker.get(); }
  TOVImageComboBox *cbWorkflow = nullptr, *cbStatus = nullptr;
  QLineEdit *edRemindeResources = nullptr;
  QToolButton *bRemindeResources = nullptr;
  QCheckBox *cbIsHaveDefAssignments = nullptr;
  QLabel *lDefAssignments = nullptr;
  widgets::TGridView *gridResources = nullptr, *gridWatch = nullptr;
  widgets::TTableCheckController *RAController = nullptr, *WController = nullptr;
  QAction *ActionWCheckAll = nullptr, *ActionWUnCheckAll = nullptr;
  widgets::TGridView *gridAttachments = nullptr;
  QAction *ActionNewAttachment = nullptr, *ActionEditAttachment = nullptr,
          *ActionDeleteAttachment = nullptr, *ActionOpenAttachment = nullptr,
          *ActionSaveAttachment = nullptr;
  QWidget *pHistory = nullptr, *pComments = nullptr;
  QWidget *pCustomFields = nullptr;
  // The custom-field editors, one per editable field.
  TCFLayoutControl *lcCF = nullptr;
  // The client's custom fields; without it the page stays empty and no
  // value is loaded or stored.
  const TCFManager *CFManager = nullptr;
  // The values of the custom fields as loaded (id to value; null: none).
  std::map<std::string, TVariant> LoadedCustomValues;
  // Keeps the "CF_EDIT_LIST" text; a text unlike the last rebuilds the
  // editors.
  void SetEditableCustomFields(const std::string &Text);
  // The user picked another task group: its editable custom fields and,
  // for a new task, its default workflow and (resources not touched) its
  // default assignments, in one batch of its own.
  void TaskGroupChanged(int64_t GroupID);
  widgets::TGridView *gridTaskLog = nullptr, *gridComments = nullptr;
  // The new comment, saved with the item.
  widgets::TRichTextEdit *meComment = nullptr;
  QCheckBox *cbCommentsSortDescending = nullptr;
  // The message of the last failed validation, shown on its page.
  std::array<QLabel *, epPageCount> lPageError{};

protected:
  void ClearControls() override;
  void AfterLoadControls() override;
  void AddLoadCommands() override;
  void LoadControls() override;
  void BeforeSaveQueries() override;
  void StoreControls() override;
  void AfterSaveQueries() override;
  void PostBeforeEvents() override;
  void Validate(bool &OK, QString &Message, bool ShowErrors) override;
  void CanOkByEnter(bool &Allow) override;

private:
  void BuildPages();
  // Fields from the manager, the "CF_EDIT_LIST" of the last batch applied.
  void ApplyEditableCustomFieldsResult();
  // The rows of "CF_EDIT_LIST" and of each "CF_<id>" of the last load.
  protocol::TMemData FEditableCFRows;
  std::map<std::string, std::unique_ptr<protocol::TMemData>> FCFRows;
  std::string FEditableCFText;
  bool FHaveEditableCFText = false;
  std::unique_ptr<TPopupTreeCtrl> FGroupPicker;
  // Shows the group in the edit (and the picker when its tree knows it).
  void ShowParent(int64_t ID, const QString &Fallback = {});
  // An empty drop-down tree starts with the client's loaded task groups.
  void FillGroupPickerTree();
  QWidget *FRequiredCFEditor = nullptr;
  void BuildResourcePages();
  // The workflow combo from the status model, with Current chosen (0: the
  // first one).
  void FillWorkflows(int32_t Current);
  // The chosen workflow's statuses, with Current chosen (0: the first one).
  void FillStatuses(int32_t Current);
  void WorkflowChanged();
  void StatusChanged();
  void CompleteChanged();
  void RefreshGrids();
  void ReloadStatuses();
  // The name of a task group from the connection's task groups; empty when
  // not known.
  QString GroupName(int64_t ID) const;
  void Changed();
  void PeriodDateChanged(bool Start);
  double ModifiedStamp();
  std::array<QWidget *, epPageCount> FPages{};
  int32_t FEventKey = 0;
  int32_t FTaskLogID = -1;
  bool FAdjusting = false;
  widgets::TGridDataController *FRAGridData = nullptr, *FWGridData = nullptr;
  QFormLayout *FGeneralForm = nullptr;
  // The item as loaded, for the change log.
  TLogItemValues FLoadedValues;
  std::unique_ptr<TAttachmentListDataSource> FAttachmentSource;
  widgets::TGridDataController *FAttachmentGridData = nullptr;
  void BuildAttachmentsPage();
  void BuildHistoryAndCommentsPages();
  void RefreshHistoryAndComments();
  // The values kept from one run to the next, in the placement file's
  // "Default" section.
  void RestoreRememberedValues();
  void SaveRememberedValues();
  std::unique_ptr<widgets::TDataSetTableModel> FTaskLogModel, FCommentsModel;
  widgets::TGridDataController *FTaskLogGridData = nullptr, *FCommentsGridData = nullptr;
  void RefreshAttachments(const TAttachment *Focus);
};

class TFrmEditTask : public TFrmBaseEditItem {
  Q_OBJECT
public:
  explicit TFrmEditTask(QWidget *Parent = nullptr) : TFrmBaseEditItem(2, Parent) {}
};

class TFrmEditFolder : public TFrmBaseEditItem {
  Q_OBJECT
public:
  explicit TFrmEditFolder(QWidget *Parent = nullptr) : TFrmBaseEditItem(1, Parent) {}
};

// The editor of a task type (1 group, 2 task; nullptr for any other) as the
// task views' editor factory makes it, on View's bridge client.
std::unique_ptr<TOVTaskEditor> MakeTaskEditor(int TaskType, TOVBaseViewCtrl &View);
// The same editors writing their changes through Log, the client's one
// change log (it names statuses through its status manager); Log must
// outlive every editor made.
TOVTaskEditorFactory TaskEditorFactory(TNotifyLogCtrl &Log);
// The same with the group picker on the main window's controllers; the
// three must outlive every editor made.
TOVTaskEditorFactory TaskEditorFactory(TNotifyLogCtrl &Log, TBaseSimpleViewCtrlManager &Manager,
                                       TConnectionUI &UI, const std::string &SettingsFolder);

} // namespace zel::client
