// TFrmSendTaskEmailOptions: the modal wizard "Setting parameters for sending
// tasks via E-Mail". The client never speaks SMTP: for every task and every
// recipient it queues one message in the database (sp_em_for_task) whose
// body is that task's report (HTML through a template, or the report XML),
// and the service's mail dispatcher sends the queue. Three pages: the
// report's sections, the recipients, the output options. Main thread only.
#pragma once

#include "client/manage/ReportContext.h"
#include "client/manage/ReportManager.h"
#include "client/ui/FrmBase.h"

#include <map>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;

namespace zel::client {

// What the wizard asks of the task view it was opened from: the text the
// view shows for a task's column; "" when the view does not hold the task.
class TTaskViewTexts {
public:
  virtual ~TTaskViewTexts() = default;
  virtual std::string GetRecordDisplayText(int32_t TaskID, const std::string &Column) const = 0;
};

struct TSubjectMacro {
  const char *Name;
  const char *Column;
};
// The subject macros in the order they are offered and replaced.
extern const std::vector<TSubjectMacro> SubjectMacros;

inline constexpr const char *SendTaskEmailSQL =
    "execute procedure sp_em_for_task(:id_task, :data, :bcc, :ATTACH_FILES, :id_user, "
    ":id_task_log, :subject)";

class TFrmSendTaskEmailOptions : public TFrmBase {
  Q_OBJECT

public:
  // Context must outlive the wizard. Loads the resources that have an
  // e-mail address (a batch of its own) when connected.
  explicit TFrmSendTaskEmailOptions(const TReportContext &Context, QWidget *Parent = nullptr);
  ~TFrmSendTaskEmailOptions() override;

  // Copies the tasks and, parallel to them, each task's assigned resource
  // ids ("," or ";" between them).
  void SetTasks(const TIDList &Tasks, const std::vector<std::string> &Resources);
  // Not owned; may be nullptr (every macro then gives "").
  void SetTaskView(const TTaskViewTexts *View) { FView = View; }

  // Moves to Page when the current page may be left (see the checks in
  // the .cpp); false, with the error shown, when refused.
  bool SetPage(int Page);
  int Page() const;
  void bNextFinishClick();
  void bBackClick();
  void UpdateButtons();
  // Replaces the selection of the subject (or inserts at the caret) by
  // macro Index's text.
  void InsertMacro(int Index);

  // The e-mail address of a resource, trimmed; "" for none.
  std::string ResourceEmail(int32_t ID) const;
  // The addresses of task Index, ";" between them.
  std::string BuildRecipients(int Index) const;
  // The custom subject with the task's macro texts; "" when not chosen.
  std::string ExpandSubject(int32_t TaskID) const;
  // "Send": queues the messages; nothing without a connection. Failures
  // reach the error box; nothing is queued then.
  void SendMessages();

  TOVReportManager &Manager() { return FManager; }

  QStackedWidget *pc = nullptr;
  QListWidget *lSections = nullptr;
  QToolButton *bCheckAll_Sections = nullptr;
  QToolButton *bUncheckAll_Sections = nullptr;
  QCheckBox *eAttachFiles = nullptr;
  QRadioButton *rToByTasks = nullptr;
  QRadioButton *rToFromList = nullptr;
  QListWidget *lResources = nullptr;
  QToolButton *bCheckAll_Res = nullptr;
  QToolButton *bUnCheckAll_Res = nullptr;
  QLineEdit *eAdditionalEmails = nullptr;
  QComboBox *eHtmlTmpl = nullptr;
  QCheckBox *chSubject = nullptr;
  QComboBox *eSubject = nullptr;
  QToolButton *eSubjectButton = nullptr;
  QMenu *MacroMenu = nullptr;
  QPlainTextEdit *eHeader = nullptr;
  QPlainTextEdit *eFooter = nullptr;
  QPushButton *bBack = nullptr;
  QPushButton *bNextFinish = nullptr;
  QPushButton *bClose = nullptr;

private:
  void LoadResources();
  bool CanLeave(int Page);
  void SendNow();
  void RestoreState();
  void SaveState();
  void Fail(const std::string &Text, QWidget *Focus);

  const TReportContext &FContext;
  TIDList FTasks;
  std::vector<std::string> FResources;
  std::map<int32_t, std::string> FEmails;
  const TTaskViewTexts *FView = nullptr;
  TOVReportManager FManager;
};

// Shows the wizard modally with the global report context; nothing for an
// empty task list.
void ShowSendTaskEmailOptions(const TIDList &Tasks, const std::vector<std::string> &Resources,
                              const TTaskViewTexts *View, QWidget *Parent = nullptr);

} // namespace zel::client
