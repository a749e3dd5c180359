// TFrmTaskReportOptions: the modal "Report options" dialog in which the
// user picks the report's sections and its form, and builds it: RTF opens
// in a print preview, HTML (or the report XML) is written to a private
// file that the desktop opens. The task views open it through
// ShowTaskReportOptions. Main thread only.
#pragma once

#include "client/manage/ReportContext.h"
#include "client/manage/ReportManager.h"
#include "client/manage/ReportRichDoc.h"
#include "client/ui/FrmBase.h"

#include <QPointer>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QListWidget;
class QPrinter;
class QPushButton;
class QRadioButton;
class QTextDocument;
class QToolButton;

namespace zel::client {

class TFrmTaskReportOptions : public TFrmBase {
  Q_OBJECT

public:
  // Context must outlive the dialog.
  explicit TFrmTaskReportOptions(const TReportContext &Context, QWidget *Parent = nullptr);
  ~TFrmTaskReportOptions() override;

  // Replaces the dialog's task list by a copy of Tasks.
  void SetTasks(const TIDList &Tasks);
  const TIDList &Tasks() const { return FTasks; }

  TOVReportManager &Manager() { return FManager; }
  // The RTF of the last RTF build, as the preview shows it.
  const TOVReportRichDoc &RichDoc() const { return FRich; }
  // The file of the last HTML build; empty before one.
  const std::string &LastOutputFile() const { return FLastOutput; }

  // Builds the report ("Build report"); nothing without a connection.
  // Failures reach the error box; the dialog stays open.
  void ActionPreviewExecute();
  void ActionCheckAllExecute();
  void ActionUncheckAllExecute();
  void UpdateControls();

  // Letter paper, 12.7 mm margins: the page of the RTF preview.
  static void SetupPrinter(QPrinter &Printer);

  QListWidget *lSections = nullptr;
  QToolButton *bCheckAll = nullptr;
  QToolButton *bUncheckAll = nullptr;
  QRadioButton *rRTF = nullptr;
  QRadioButton *rHTML = nullptr;
  QLabel *lTmpl = nullptr;
  QComboBox *eHtmlTmpl = nullptr;
  QPushButton *bBuild = nullptr;
  QPushButton *bClose = nullptr;

  // Called with the preview before it runs modally (tests look at it and
  // close it).
  std::function<void(QDialog &Preview, QPrinter &Printer)> OnPreview;

private:
  void FillSections();
  void FillTemplates();
  void RestoreState();
  void SaveState();
  void BuildNow();
  void ShowPreview();

  const TReportContext &FContext;
  TIDList FTasks;
  TOVReportRichDoc FRich;
  TOVReportManager FManager;
  std::string FLastOutput;
};

// Shows the dialog modally on Tasks with the global report context;
// nothing for an empty list.
void ShowTaskReportOptions(const TIDList &Tasks, QWidget *Parent = nullptr);

// The "*.xslt" files of Folder and its subfolders, in the order found.
std::vector<std::string> FindReportTemplates(const std::string &Folder);

// "ListState" and the sections' checks: item I is checked when the text is
// shorter than I + 1 or its character I is "1".
bool ListStateChecked(const std::string &State, int Index);

// The check list of a manager's sections (text Caption, tag Key), all
// checked; the keys it gives a build (Key when checked, else -1); and its
// "ListState" text and the reverse.
void FillReportSections(QListWidget &List, const TOVReportManager &Manager);
std::vector<int> ReportSectionKeys(const QListWidget &List);
std::string ReportListState(const QListWidget &List);
void ApplyReportListState(QListWidget &List, const std::string &State);

} // namespace zel::client
