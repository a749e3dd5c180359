#include "client/manage/TaskReportOptions.h"

#include "client/connection/BridgeClientModule.h"
#include "client/connection/RunGuarded.h"
#include "client/core/Settings.h"
#include "client/core/Utils.h"
#include "client/manage/ReportItemTask.h"
#include "platform/rtf/RtfReader.h"
#include "widgets/RtfTextDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>

namespace zel::client {

namespace {

constexpr const char *Section = "Default";

QIcon SectionIcon(int Key) {
  static const char *const Names[] = {
      "document-properties", "system-users", "mail-attachment", "document-edit",
      "mail-message",        "view-history", "view-form"};
  const QIcon Fallback = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
  if (Key < 0 || Key >= int(std::size(Names)))
    return Fallback;
  return QIcon::fromTheme(QString::fromLatin1(Names[Key]), Fallback);
}

} // namespace

bool ListStateChecked(const std::string &State, int Index) {
  return int(State.size()) < Index + 1 || State[size_t(Index)] == '1';
}

void FillReportSections(QListWidget &List, const TOVReportManager &Manager) {
  QSignalBlocker Block(&List);
  List.clear();
  for (int I = 0; I < Manager.GetItemCount(); ++I) {
    const TOVReportItem &Item = Manager.GetItem(I);
    auto *W =
        new QListWidgetItem(SectionIcon(Item.Key), QString::fromStdString(Item.Caption), &List);
    W->setFlags(W->flags() | Qt::ItemIsUserCheckable);
    W->setCheckState(Qt::Checked);
    W->setData(Qt::UserRole, Item.Key);
  }
}

std::vector<int> ReportSectionKeys(const QListWidget &List) {
  std::vector<int> Keys;
  for (int I = 0; I < List.count(); ++I) {
    const QListWidgetItem *W = List.item(I);
    Keys.push_back(W->checkState() == Qt::Checked ? W->data(Qt::UserRole).toInt() : -1);
  }
  return Keys;
}

std::string ReportListState(const QListWidget &List) {
  std::string State;
  for (int I = 0; I < List.count(); ++I)
    State += List.item(I)->checkState() == Qt::Checked ? '1' : '0';
  return State;
}

void ApplyReportListState(QListWidget &List, const std::string &State) {
  QSignalBlocker Block(&List);
  for (int I = 0; I < List.count(); ++I)
    List.item(I)->setCheckState(ListStateChecked(State, I) ? Qt::Checked : Qt::Unchecked);
}

std::vector<std::string> FindReportTemplates(const std::string &Folder) {
  std::vector<std::string> List;
  if (!Folder.empty())
    FindFilesRecursive(List, Folder, "*.xslt");
  return List;
}

TFrmTaskReportOptions::TFrmTaskReportOptions(const TReportContext &Context, QWidget *Parent)
    : TFrmBase(Parent), FContext(Context) {
  setWindowTitle(tr("Report options"));
  setAccessibleName(tr("Report options"));

  FManager.DBClient = FContext.Module ? &FContext.Module->dbc : nullptr;
  FManager.RichView = &FRich;
  FManager.CFManager = FContext.CFManager;
  FManager.AddItems(TaskReportSectionClasses());

  auto *SectionsLabel = new QLabel(tr("Data sections:"), this);
  lSections = new QListWidget(this);
  lSections->setAccessibleName(tr("Data sections"));
  lSections->setFlow(QListView::TopToBottom);
  lSections->setWrapping(true);
  lSections->setResizeMode(QListView::Adjust);
  lSections->setGridSize(QSize(170, 24));
  // Two columns of four rows.
  lSections->setMinimumWidth(2 * 170 + 12);
  lSections->setFixedHeight(4 * 24 + 12);
  lSections->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  SectionsLabel->setBuddy(lSections);

  bCheckAll = new QToolButton(this);
  bCheckAll->setIcon(QIcon::fromTheme(QStringLiteral("edit-select-all"),
                                      style()->standardIcon(QStyle::SP_DialogApplyButton)));
  bCheckAll->setToolTip(tr("Check All"));
  bCheckAll->setAccessibleName(tr("Check All"));
  bUncheckAll = new QToolButton(this);
  bUncheckAll->setIcon(QIcon::fromTheme(QStringLiteral("edit-select-none"),
                                        style()->standardIcon(QStyle::SP_DialogResetButton)));
  bUncheckAll->setToolTip(tr("Uncheck All"));
  bUncheckAll->setAccessibleName(tr("Uncheck All"));

  rRTF = new QRadioButton(tr("RTF format"), this);
  rRTF->setAccessibleName(tr("RTF format"));
  rHTML = new QRadioButton(tr("HTML format"), this);
  rHTML->setAccessibleName(tr("HTML format"));
  lTmpl = new QLabel(tr("Templates"), this);
  eHtmlTmpl = new QComboBox(this);
  eHtmlTmpl->setAccessibleName(tr("Templates"));
  eHtmlTmpl->setMinimumWidth(200);
  lTmpl->setBuddy(eHtmlTmpl);

  bBuild = new QPushButton(tr("Build report"), this);
  bBuild->setToolTip(tr("Preview report"));
  bBuild->setAccessibleName(tr("Build report"));
  bBuild->setDefault(true);
  bClose = new QPushButton(tr("Close    "), this);
  bClose->setAccessibleName(tr("Close"));

  auto *Buttons = new QVBoxLayout;
  Buttons->addWidget(bCheckAll);
  Buttons->addWidget(bUncheckAll);
  Buttons->addStretch();
  auto *SectionRow = new QHBoxLayout;
  SectionRow->addWidget(lSections, 1);
  SectionRow->addLayout(Buttons);

  auto *Format = new QGroupBox(tr("Output"), this);
  auto *FormatGrid = new QGridLayout(Format);
  FormatGrid->addWidget(rRTF, 0, 0);
  FormatGrid->addWidget(rHTML, 1, 0);
  FormatGrid->addWidget(lTmpl, 1, 1);
  FormatGrid->addWidget(eHtmlTmpl, 1, 2);
  FormatGrid->setColumnStretch(2, 1);

  auto *Bottom = new QHBoxLayout;
  Bottom->addStretch();
  Bottom->addWidget(bBuild);
  Bottom->addWidget(bClose);

  auto *Main = new QVBoxLayout(this);
  Main->addWidget(SectionsLabel);
  Main->addLayout(SectionRow, 1);
  Main->addWidget(Format);
  Main->addLayout(Bottom);

  connect(lSections, &QListWidget::itemChanged, this, [this] { UpdateControls(); });
  connect(rRTF, &QRadioButton::toggled, this, [this] { UpdateControls(); });
  connect(rHTML, &QRadioButton::toggled, this, [this] { UpdateControls(); });
  connect(bCheckAll, &QToolButton::clicked, this, [this] { ActionCheckAllExecute(); });
  connect(bUncheckAll, &QToolButton::clicked, this, [this] { ActionUncheckAllExecute(); });
  connect(bBuild, &QPushButton::clicked, this, [this] { ActionPreviewExecute(); });
  connect(bClose, &QPushButton::clicked, ActionCancel, &QAction::trigger);

  OnRestorePlacement = [this](TFrmBase &) { RestoreState(); };
  OnSavePlacement = [this](TFrmBase &) { SaveState(); };

  FillSections();
  FillTemplates();
  rRTF->setChecked(true);
  UpdateControls();
}

TFrmTaskReportOptions::~TFrmTaskReportOptions() = default;

void TFrmTaskReportOptions::SetTasks(const TIDList &Tasks) { FTasks = Tasks; }

void TFrmTaskReportOptions::FillSections() { FillReportSections(*lSections, FManager); }

void TFrmTaskReportOptions::FillTemplates() {
  eHtmlTmpl->clear();
  eHtmlTmpl->addItem(tr("XML data"), QVariant());
  for (const std::string &Path : FindReportTemplates(FContext.XSLTFolder))
    eHtmlTmpl->addItem(QString::fromStdString(std::filesystem::path(Path).filename().string()),
                       QString::fromStdString(Path));
  if (eHtmlTmpl->currentIndex() < 0 && eHtmlTmpl->count() > 0)
    eHtmlTmpl->setCurrentIndex(0);
}

void TFrmTaskReportOptions::UpdateControls() {
  lTmpl->setEnabled(rHTML->isChecked());
  eHtmlTmpl->setEnabled(lTmpl->isEnabled());
  bool Any = false;
  for (int I = 0; I < lSections->count(); ++I)
    Any = Any || lSections->item(I)->checkState() == Qt::Checked;
  bBuild->setEnabled(Any);
}

void TFrmTaskReportOptions::ActionCheckAllExecute() {
  for (int I = 0; I < lSections->count(); ++I)
    lSections->item(I)->setCheckState(Qt::Checked);
  UpdateControls();
}

void TFrmTaskReportOptions::ActionUncheckAllExecute() {
  for (int I = 0; I < lSections->count(); ++I)
    lSections->item(I)->setCheckState(Qt::Unchecked);
  UpdateControls();
}

void TFrmTaskReportOptions::RestoreState() {
  std::string State;
  bool Rtf = false;
  if (!PlacementFile().empty())
    try {
      TSettings S(PlacementFile());
      State = S.ReadString(Section, "ListState", "");
      Rtf = S.ReadBool(Section, "rRTF", false);
    } catch (const std::exception &) {
      // An unreadable file gives the first-use state.
    }
  ApplyReportListState(*lSections, State);
  rRTF->setChecked(Rtf);
  rHTML->setChecked(!Rtf);
  UpdateControls();
}

void TFrmTaskReportOptions::SaveState() {
  if (PlacementFile().empty())
    return;
  const std::string State = ReportListState(*lSections);
  try {
    TSettings S(PlacementFile());
    S.Write(Section, "ListState", TVariant(State));
    S.Write(Section, "rRTF", TVariant(rRTF->isChecked()));
    S.UpdateFile();
  } catch (const std::exception &) {
    // Like the placement itself: not worth an error box.
  }
}

void TFrmTaskReportOptions::ActionPreviewExecute() {
  RunGuarded([this] { BuildNow(); });
}

void TFrmTaskReportOptions::BuildNow() {
  if (!FContext.Connected())
    return;
  const std::vector<int> Keys = ReportSectionKeys(*lSections);
  FManager.ReportFormatKind = trfRtf;
  if (rHTML->isChecked()) {
    FManager.ReportFormatKind = trfHtml;
    FManager.HtmlTemplateFileName.clear();
    const QVariant Template = eHtmlTmpl->currentData();
    std::string Extension = ".xml";
    if (Template.isValid() && !Template.isNull()) {
      FManager.HtmlTemplateFileName = Template.toString().toStdString();
      Extension = ".html";
    }
    // The file gets its final name at once: nothing without an extension
    // is left behind.
    FManager.HtmlOutputFileName =
        CreateUniqueReportFile(FContext.ReportFolder(), "html_task_info", Extension);
  }
  FManager.BuildReport(Keys, false, FTasks);
  if (FManager.ReportFormatKind == trfHtml) {
    FLastOutput = FManager.HtmlOutputFileName;
    if (FContext.UI)
      FContext.UI->ShellOpen(
          QUrl::fromLocalFile(QString::fromStdString(FLastOutput)).toString().toStdString());
    return;
  }
  ShowPreview();
}

void TFrmTaskReportOptions::SetupPrinter(QPrinter &Printer) {
  Printer.setPageSize(QPageSize(QPageSize::Letter));
  Printer.setPageOrientation(QPageLayout::Portrait);
  Printer.setPageMargins(QMarginsF(12.7, 12.7, 12.7, 12.7), QPageLayout::Millimeter);
}

void TFrmTaskReportOptions::ShowPreview() {
  // Through the codec and back, so the preview shows the RTF a printout
  // or an export would hold.
  const rtf::TRtfReadResult Read = rtf::TRtfReader().Read(FRich.SaveRtf());
  QTextDocument Doc;
  widgets::TRtfTextDocument::Load(Read.Document, Doc);
  // The report's horizontal lines are bottom borders, which Qt's layout
  // does not draw; its own rule after the block shows them.
  for (QTextBlock B = Doc.begin(); B.isValid(); B = B.next())
    if (B.blockFormat().boolProperty(widgets::rtpBorderBottom)) {
      QTextCursor C(B);
      QTextBlockFormat F = B.blockFormat();
      F.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                    QTextLength(QTextLength::PercentageLength, 100));
      C.setBlockFormat(F);
    }
  QPrinter Printer(QPrinter::HighResolution);
  SetupPrinter(Printer);
  QPrintPreviewDialog Preview(&Printer, this);
  Preview.setWindowTitle(tr("Preview report"));
  Preview.setAccessibleName(tr("Preview report"));
  connect(&Preview, &QPrintPreviewDialog::paintRequested, this, [&Doc](QPrinter *P) {
    // Laid out on the printer's page inside its margins, so that no
    // margins of Qt's own are added.
    Doc.documentLayout()->setPaintDevice(P);
    Doc.setPageSize(P->pageLayout().paintRectPixels(P->resolution()).size());
    Doc.print(P);
  });
  if (OnPreview)
    OnPreview(Preview, Printer);
  Preview.exec();
}

void ShowTaskReportOptions(const TIDList &Tasks, QWidget *Parent) {
  if (Tasks.empty())
    return;
  TFrmTaskReportOptions Dialog(ReportContext(), Parent);
  Dialog.SetTasks(Tasks);
  Dialog.exec();
}

} // namespace zel::client
