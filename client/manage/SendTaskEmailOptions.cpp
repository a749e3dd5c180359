#include "client/manage/SendTaskEmailOptions.h"

#include "client/connection/BridgeClientModule.h"
#include "client/connection/RunGuarded.h"
#include "client/core/EventManager.h"
#include "client/core/Settings.h"
#include "client/manage/ReportItemTask.h"
#include "client/manage/TaskReportOptions.h"
#include "protocol/Command.h"
#include "protocol/MemData.h"
#include "protocol/SQLQuery.h"
#include "protocol/TableCheckData.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>

namespace zel::client {

using namespace protocol;

const std::vector<TSubjectMacro> SubjectMacros{
    {"Number", "TASK_NUMBER"},       {"Name", "NAME"},
    {"Priority", "PRIORITY"},        {"Owner", "DISP_OWNER"},
    {"Group", "DISP_PARENT"},        {"Status", "DISP_STATUS"},
    {"StartedDate", "started_date"}, {"CompletedDate", "completed_date"},
    {"Complete", "complete"},        {"DueDate", "due_date"},
    {"Start", "begin_date"},         {"Finish", "end_date"},
    {"Resources", "assigned_str"}};

namespace {

constexpr const char *Section = "Default";
constexpr int PageCount = 3;
constexpr int MaxSubjectHistory = 20;

std::string Trim(const std::string &S) {
  const size_t B = S.find_first_not_of(" \t\r\n");
  if (B == std::string::npos)
    return {};
  return S.substr(B, S.find_last_not_of(" \t\r\n") - B + 1);
}

std::string MacroText(const TSubjectMacro &M) { return std::string("%") + M.Name + "%"; }

void ReplaceAll(std::string &Text, const std::string &What, const std::string &With) {
  for (size_t At = Text.find(What); At != std::string::npos; At = Text.find(What, At + With.size()))
    Text.replace(At, What.size(), With);
}

QToolButton *CheckButton(QWidget *Parent, bool Check, const QString &Hint) {
  auto *B = new QToolButton(Parent);
  B->setIcon(Check ? QIcon::fromTheme(QStringLiteral("edit-select-all"),
                                      Parent->style()->standardIcon(QStyle::SP_DialogApplyButton))
                   : QIcon::fromTheme(QStringLiteral("edit-select-none"),
                                      Parent->style()->standardIcon(QStyle::SP_DialogResetButton)));
  B->setToolTip(Hint);
  B->setAccessibleName(Hint);
  return B;
}

void SetAllChecked(QListWidget &List, bool On) {
  for (int I = 0; I < List.count(); ++I)
    List.item(I)->setCheckState(On ? Qt::Checked : Qt::Unchecked);
}

QLabel *PageTitle(const QString &Text, QWidget *Parent) {
  auto *L = new QLabel(Text, Parent);
  QFont F = L->font();
  F.setBold(true);
  L->setFont(F);
  return L;
}

std::vector<std::string> Lines(const QPlainTextEdit &E) {
  std::vector<std::string> Out;
  const QString Text = E.toPlainText();
  if (Text.isEmpty())
    return Out;
  for (const QString &L : Text.split(QLatin1Char('\n')))
    Out.push_back(L.toStdString());
  return Out;
}

void SetLines(QPlainTextEdit &E, const std::vector<std::string> &L) {
  QStringList Q;
  for (const std::string &S : L)
    Q << QString::fromStdString(S);
  E.setPlainText(Q.join(QLatin1Char('\n')));
}

// Ends what SendNow opened whatever happens: the batch unsent and the
// event bracket closed.
struct TSendScope {
  Tdm_bridge_client &Module;
  TOVEventManager *Events;
  bool Bracket = false;
  TSendScope(Tdm_bridge_client &M, TOVEventManager *E) : Module(M), Events(E) {
    Module.BeginPacket();
    if (Events) {
      Events->BeginUpdate();
      Bracket = true;
    }
  }
  void CloseBracket() {
    if (Bracket) {
      Bracket = false;
      Events->EndUpdate();
    }
  }
  ~TSendScope() {
    try {
      if (Bracket)
        Events->EndUpdate();
    } catch (...) {
    }
    try {
      Module.EndPacket();
    } catch (...) {
    }
  }
};

} // namespace

TFrmSendTaskEmailOptions::TFrmSendTaskEmailOptions(const TReportContext &Context, QWidget *Parent)
    : TFrmBase(Parent), FContext(Context) {
  setWindowTitle(tr("Setting parameters for sending tasks via E-Mail"));
  setAccessibleName(windowTitle());

  FManager.DBClient = FContext.Module ? &FContext.Module->dbc : nullptr;
  FManager.CFManager = FContext.CFManager;
  FManager.AddItems(TaskReportSectionClasses());

  pc = new QStackedWidget(this);

  // Page 0: data sections.
  auto *P0 = new QWidget(pc);
  lSections = new QListWidget(P0);
  lSections->setAccessibleName(tr("Data sections"));
  lSections->setFlow(QListView::TopToBottom);
  lSections->setWrapping(true);
  lSections->setGridSize(QSize(170, 24));
  lSections->setFixedHeight(4 * 24 + 12);
  lSections->setMinimumWidth(2 * 170 + 12);
  lSections->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  bCheckAll_Sections = CheckButton(P0, true, tr("Check All"));
  bUncheckAll_Sections = CheckButton(P0, false, tr("Uncheck All"));
  eAttachFiles = new QCheckBox(tr("Also send attachments "), P0);
  eAttachFiles->setAccessibleName(tr("Also send attachments"));
  {
    auto *G = new QGridLayout(P0);
    G->addWidget(PageTitle(tr(" Data sections"), P0), 0, 0, 1, 2);
    G->addWidget(lSections, 1, 0, 3, 1, Qt::AlignTop);
    G->addWidget(bCheckAll_Sections, 1, 1);
    G->addWidget(bUncheckAll_Sections, 2, 1);
    G->addWidget(eAttachFiles, 4, 0, 1, 2);
    G->setRowStretch(5, 1);
  }

  // Page 1: recipients.
  auto *P1 = new QWidget(pc);
  rToByTasks = new QRadioButton(tr("Assigned resources(for task only)"), P1);
  rToByTasks->setAccessibleName(tr("Assigned resources (for task only)"));
  rToFromList = new QRadioButton(tr("Custom list"), P1);
  rToFromList->setAccessibleName(tr("Custom list"));
  lResources = new QListWidget(P1);
  lResources->setAccessibleName(tr("Resources"));
  lResources->setFlow(QListView::TopToBottom);
  lResources->setWrapping(true);
  lResources->setGridSize(QSize(170, 22));
  lResources->setMinimumHeight(4 * 22 + 12);
  auto *Note = new QLabel(
      tr("The list contains only resources who have e-mail address in 'E-mail' field"), P1);
  Note->setWordWrap(true);
  bCheckAll_Res = CheckButton(P1, true, tr("Check All"));
  bUnCheckAll_Res = CheckButton(P1, false, tr("Uncheck All"));
  eAdditionalEmails = new QLineEdit(P1);
  eAdditionalEmails->setAccessibleName(tr("Additional e-mail list"));
  auto *AddLabel = new QLabel(tr("Additional e-mail list:"), P1);
  AddLabel->setBuddy(eAdditionalEmails);
  {
    auto *G = new QGridLayout(P1);
    G->addWidget(PageTitle(tr(" Recipients"), P1), 0, 0, 1, 2);
    G->addWidget(rToByTasks, 1, 0, 1, 2);
    G->addWidget(rToFromList, 2, 0, 1, 2);
    G->addWidget(lResources, 3, 0, 3, 1);
    G->addWidget(bCheckAll_Res, 3, 1);
    G->addWidget(bUnCheckAll_Res, 4, 1);
    G->addWidget(Note, 6, 0, 1, 2);
    G->addWidget(AddLabel, 7, 0, 1, 2);
    G->addWidget(eAdditionalEmails, 8, 0, 1, 2);
    G->setRowStretch(5, 1);
  }

  // Page 2: output options.
  auto *P2 = new QWidget(pc);
  eHtmlTmpl = new QComboBox(P2);
  eHtmlTmpl->setAccessibleName(tr("Templates"));
  chSubject = new QCheckBox(tr("Custom subject:"), P2);
  chSubject->setAccessibleName(tr("Custom subject"));
  eSubject = new QComboBox(P2);
  eSubject->setEditable(true);
  eSubject->setInsertPolicy(QComboBox::NoInsert);
  eSubject->setAccessibleName(tr("Subject"));
  eSubjectButton = new QToolButton(P2);
  eSubjectButton->setText(QStringLiteral("%"));
  eSubjectButton->setToolTip(tr("Insert a macro"));
  eSubjectButton->setAccessibleName(tr("Insert a macro"));
  MacroMenu = new QMenu(this);
  eHeader = new QPlainTextEdit(P2);
  eHeader->setAccessibleName(tr("Message header"));
  eFooter = new QPlainTextEdit(P2);
  eFooter->setAccessibleName(tr("Message footer"));
  {
    auto *V = new QVBoxLayout(P2);
    V->addWidget(PageTitle(tr("Output options"), P2));
    auto *Form = new QFormLayout;
    Form->addRow(tr("Templates:"), eHtmlTmpl);
    auto *SubjectRow = new QHBoxLayout;
    SubjectRow->addWidget(eSubject, 1);
    SubjectRow->addWidget(eSubjectButton);
    Form->addRow(chSubject, SubjectRow);
    Form->addRow(tr("Message header:"), eHeader);
    Form->addRow(tr("Message footer:"), eFooter);
    V->addLayout(Form);
  }
  pc->addWidget(P0);
  pc->addWidget(P1);
  pc->addWidget(P2);

  bBack = new QPushButton(tr("Back"), this);
  bBack->setAccessibleName(tr("Back"));
  bNextFinish = new QPushButton(tr("Next"), this);
  bNextFinish->setAccessibleName(tr("Next"));
  bNextFinish->setDefault(true);
  bClose = new QPushButton(tr("Close"), this);
  bClose->setAccessibleName(tr("Close"));
  auto *Buttons = new QHBoxLayout;
  Buttons->addStretch();
  Buttons->addWidget(bBack);
  Buttons->addWidget(bNextFinish);
  Buttons->addWidget(bClose);
  auto *Main = new QVBoxLayout(this);
  Main->addWidget(pc, 1);
  Main->addLayout(Buttons);

  connect(bBack, &QPushButton::clicked, this, [this] { bBackClick(); });
  connect(bNextFinish, &QPushButton::clicked, this, [this] { bNextFinishClick(); });
  connect(bClose, &QPushButton::clicked, ActionCancel, &QAction::trigger);
  connect(rToByTasks, &QRadioButton::toggled, this, [this] { UpdateButtons(); });
  connect(rToFromList, &QRadioButton::toggled, this, [this] { UpdateButtons(); });
  connect(bCheckAll_Sections, &QToolButton::clicked, this,
          [this] { SetAllChecked(*lSections, true); });
  connect(bUncheckAll_Sections, &QToolButton::clicked, this,
          [this] { SetAllChecked(*lSections, false); });
  connect(bCheckAll_Res, &QToolButton::clicked, this, [this] { SetAllChecked(*lResources, true); });
  connect(bUnCheckAll_Res, &QToolButton::clicked, this,
          [this] { SetAllChecked(*lResources, false); });
  connect(chSubject, &QCheckBox::toggled, eSubject, &QWidget::setEnabled);
  connect(eSubjectButton, &QToolButton::clicked, this,
          [this] { MacroMenu->popup(QCursor::pos()); });

  OnRestorePlacement = [this](TFrmBase &) { RestoreState(); };
  OnSavePlacement = [this](TFrmBase &) { SaveState(); };

  // Creation.
  eAttachFiles->setChecked(false);
  FillReportSections(*lSections, FManager);
  eHeader->clear();
  eFooter->clear();
  eSubject->setEditText({});
  eSubject->setEnabled(chSubject->isChecked());
  QString Hint;
  for (size_t I = 0; I < SubjectMacros.size(); ++I) {
    const QString Text = QString::fromStdString(MacroText(SubjectMacros[I]));
    Hint += Text + QStringLiteral("\r\n");
    QAction *A = MacroMenu->addAction(Text);
    connect(A, &QAction::triggered, this, [this, I] { InsertMacro(int(I)); });
  }
  eSubject->setToolTip(Hint.trimmed());
  for (const std::string &Path : FindReportTemplates(FContext.XSLTFolder))
    eHtmlTmpl->addItem(QString::fromStdString(std::filesystem::path(Path).filename().string()),
                       QString::fromStdString(Path));
  if (eHtmlTmpl->currentIndex() < 0 && eHtmlTmpl->count() > 0)
    eHtmlTmpl->setCurrentIndex(0);
  RunGuarded([this] { LoadResources(); });
  rToByTasks->setChecked(true);
  eAdditionalEmails->clear();
  pc->setCurrentIndex(0);
  UpdateButtons();
}

TFrmSendTaskEmailOptions::~TFrmSendTaskEmailOptions() = default;

void TFrmSendTaskEmailOptions::LoadResources() {
  if (!FContext.Module || !FContext.Connected())
    return;
  Tdm_bridge_client &M = *FContext.Module;
  M.BeginPacket();
  try {
    M.GetCurrentCommand().AddSQL("select id,name,email from resources where id<>1 and is_delete "
                                 "= 0  and email <> '' order by name",
                                 nullptr, "Resources");
    M.ExecutePacket();
    TMemData &D = M.ResultByName("Resources");
    for (D.First(); !D.Eof(); D.Next()) {
      const int32_t ID = D.FieldByName("id").AsInteger();
      FEmails[ID] = D.FieldByName("email").AsString();
      auto *W =
          new QListWidgetItem(QString::fromStdString(D.FieldByName("name").AsString()), lResources);
      W->setFlags(W->flags() | Qt::ItemIsUserCheckable);
      W->setCheckState(Qt::Unchecked);
      W->setData(Qt::UserRole, ID);
    }
  } catch (...) {
    M.EndPacket();
    throw;
  }
  M.EndPacket();
}

void TFrmSendTaskEmailOptions::SetTasks(const TIDList &Tasks,
                                        const std::vector<std::string> &Resources) {
  FTasks = Tasks;
  FResources = Resources;
}

int TFrmSendTaskEmailOptions::Page() const { return pc->currentIndex(); }

void TFrmSendTaskEmailOptions::UpdateButtons() {
  bBack->setEnabled(Page() > 0);
  bNextFinish->setText(Page() == PageCount - 1 ? tr("Send") : tr("Next"));
  bNextFinish->setAccessibleName(bNextFinish->text());
  const bool Custom = rToFromList->isChecked();
  lResources->setEnabled(Custom);
  bCheckAll_Res->setEnabled(Custom);
  bUnCheckAll_Res->setEnabled(Custom);
}

void TFrmSendTaskEmailOptions::Fail(const std::string &Text, QWidget *Focus) {
  QApplication::beep();
  if (FContext.UI)
    FContext.UI->ShowError(Text);
  if (Focus)
    Focus->setFocus();
}

bool TFrmSendTaskEmailOptions::CanLeave(int From) {
  if (From == 0) {
    bool Any = false;
    for (int I = 0; I < lSections->count(); ++I)
      Any = Any || lSections->item(I)->checkState() == Qt::Checked;
    if (!Any) {
      Fail(tr("You need to select at least one data section.").toStdString(), lSections);
      return false;
    }
  }
  if (From == 1 && rToFromList->isChecked()) {
    bool Any = false;
    for (int I = 0; I < lResources->count(); ++I)
      Any = Any || lResources->item(I)->checkState() == Qt::Checked;
    if (!Any && eAdditionalEmails->text().isEmpty()) {
      Fail(tr("The e-mail list is empty.\rYou need to select some resources or to fill field "
              "'Additional e-mail list'.")
               .toStdString(),
           eAdditionalEmails);
      return false;
    }
  }
  return true;
}

bool TFrmSendTaskEmailOptions::SetPage(int NewPage) {
  if (NewPage < 0 || NewPage >= PageCount || NewPage == Page())
    return false;
  if (!CanLeave(Page()))
    return false;
  pc->setCurrentIndex(NewPage);
  UpdateButtons();
  return true;
}

void TFrmSendTaskEmailOptions::bNextFinishClick() {
  if (Page() < PageCount - 1)
    SetPage(Page() + 1);
  else
    SendMessages();
}

void TFrmSendTaskEmailOptions::bBackClick() { SetPage(Page() - 1); }

void TFrmSendTaskEmailOptions::InsertMacro(int Index) {
  if (Index < 0 || Index >= int(SubjectMacros.size()))
    return;
  // insert() replaces the selection and leaves the caret after the text.
  eSubject->lineEdit()->insert(QString::fromStdString(MacroText(SubjectMacros[size_t(Index)])));
}

std::string TFrmSendTaskEmailOptions::ResourceEmail(int32_t ID) const {
  auto It = FEmails.find(ID);
  return It == FEmails.end() ? std::string() : Trim(It->second);
}

std::string TFrmSendTaskEmailOptions::BuildRecipients(int Index) const {
  std::string Out = Trim(eAdditionalEmails->text().toStdString());
  if (!Out.empty() && Out.back() != ';')
    Out += ';';
  if (rToByTasks->isChecked()) {
    TIDList IDs;
    if (Index >= 0 && size_t(Index) < FResources.size())
      ParseIDList(FResources[size_t(Index)], IDs);
    for (int32_t ID : IDs)
      if (const std::string E = ResourceEmail(ID); !E.empty())
        Out += "; " + E;
  } else {
    for (int I = 0; I < lResources->count(); ++I) {
      const QListWidgetItem *W = lResources->item(I);
      if (W->checkState() != Qt::Checked)
        continue;
      if (const std::string E = ResourceEmail(W->data(Qt::UserRole).toInt()); !E.empty())
        Out += E + ";";
    }
  }
  return Out;
}

std::string TFrmSendTaskEmailOptions::ExpandSubject(int32_t TaskID) const {
  if (!chSubject->isChecked())
    return {};
  std::string Text = eSubject->currentText().toStdString();
  for (const TSubjectMacro &M : SubjectMacros)
    if (Text.find(MacroText(M)) != std::string::npos)
      ReplaceAll(Text, MacroText(M), FView ? FView->GetRecordDisplayText(TaskID, M.Column) : "");
  // The dispatcher refuses line breaks in a subject.
  for (char &C : Text)
    if (C == '\r' || C == '\n')
      C = ' ';
  return Text;
}

void TFrmSendTaskEmailOptions::SendMessages() {
  RunGuarded([this] { SendNow(); });
}

void TFrmSendTaskEmailOptions::SendNow() {
  if (!FContext.Module || !FContext.Connected())
    return;
  Tdm_bridge_client &M = *FContext.Module;
  FManager.ReportFormatKind = trfHtml;
  const QVariant Template = eHtmlTmpl->currentData();
  FManager.HtmlTemplateFileName =
      Template.isValid() && !Template.isNull() ? Template.toString().toStdString() : std::string();
  FManager.HeaderText = eHeader->toPlainText().toStdString();
  FManager.FooterText = eFooter->toPlainText().toStdString();
  FManager.BuildReport(ReportSectionKeys(*lSections), true, FTasks);

  M.BeginPacket();
  try {
    M.PrepareIDs(1);
    M.ExecutePacket();
  } catch (...) {
    M.EndPacket();
    throw;
  }
  M.EndPacket();
  const int32_t LogID = M.GetReservedID();
  const int64_t User = M.Hooks.CurrentUserID ? M.Hooks.CurrentUserID() : -1;

  TSendScope Scope(M, FContext.Events);
  TFBSQLQuery &Q = M.GetCurrentCommand().AddSQL(SendTaskEmailSQL);
  const std::string Attach = eAttachFiles->isChecked() ? "1" : "0";
  unsigned Count = 0;
  for (size_t I = 0; I < FTasks.size(); ++I) {
    const int32_t Task = FTasks[I];
    const std::string Recipients = BuildRecipients(int(I));
    if (Recipients.empty())
      continue;
    std::vector<std::string> Pieces;
    SplitText(Recipients, ";", Pieces);
    for (const std::string &Piece : Pieces) {
      // A blank around an address would reach the queue as part of it.
      const std::string Address = Trim(Piece);
      if (Address.empty())
        continue;
      TFBParamList &L = Q.AddParamList();
      SetIDParam(L.ParamByName("id_task"), Task);
      L.ParamByName("data").SetAsString(FManager.GetTaskHtml(Task));
      L.ParamByName("bcc").SetAsString(Address);
      L.ParamByName("ATTACH_FILES").SetAsString(Attach);
      SetIDParam(L.ParamByName("id_user"), User);
      SetIDParam(L.ParamByName("id_task_log"), LogID);
      L.ParamByName("subject").Clear();
      if (chSubject->isChecked())
        L.ParamByName("subject").SetAsString(ExpandSubject(Task));
      ++Count;
    }
    if (FContext.Events) {
      FContext.Events->PostEvent(ekTaskEdited, Task);
      FContext.Events->PostEvent(ekTaskGroupEdited, Task);
    }
  }
  Scope.CloseBracket();
  if (Count == 0) {
    if (FContext.UI)
      FContext.UI->ShowError(tr("There are no messages for sending.\rTask haven't any assigned "
                                "resource or resources have empty E-mail address field.")
                                 .toStdString());
    return;
  }
  M.ExecutePacket();
  if (chSubject->isChecked() && !eSubject->currentText().isEmpty()) {
    const QString Used = eSubject->currentText();
    const int Old = eSubject->findText(Used);
    if (Old >= 0)
      eSubject->removeItem(Old);
    eSubject->insertItem(0, Used);
    while (eSubject->count() > MaxSubjectHistory)
      eSubject->removeItem(eSubject->count() - 1);
    eSubject->setEditText(Used);
  }
  if (FContext.UI)
    FContext.UI->ShowInformation(
        tr("%1 message(s) have been sent to queue.").arg(Count).toStdString());
}

void TFrmSendTaskEmailOptions::RestoreState() {
  if (PlacementFile().empty())
    return;
  try {
    TSettings S(PlacementFile());
    ApplyReportListState(*lSections, S.ReadString(Section, "ListState", ""));
    eAttachFiles->setChecked(S.ReadBool(Section, "eAttachFiles", false));
    SetLines(*eHeader, SplitCommaText(S.ReadString(Section, "eHeader", "")));
    SetLines(*eFooter, SplitCommaText(S.ReadString(Section, "eFooter", "")));
    eAdditionalEmails->setText(
        QString::fromStdString(S.ReadString(Section, "eAdditionalEmails", "")));
    const long long Template = S.ReadInteger(Section, "eHtmlTmpl", 0);
    if (Template >= 0 && Template < eHtmlTmpl->count())
      eHtmlTmpl->setCurrentIndex(int(Template));
    chSubject->setChecked(S.ReadBool(Section, "chSubject", false));
    eSubject->clear();
    for (const std::string &H : SplitCommaText(S.ReadString(Section, "eSubjectHistory", "")))
      eSubject->addItem(QString::fromStdString(H));
    eSubject->setEditText(QString::fromStdString(S.ReadString(Section, "eSubject", "")));
    eSubject->setEnabled(chSubject->isChecked());
  } catch (const std::exception &) {
    // An unreadable file leaves the first-use state.
  }
}

void TFrmSendTaskEmailOptions::SaveState() {
  if (PlacementFile().empty())
    return;
  try {
    TSettings S(PlacementFile());
    S.Write(Section, "ListState", TVariant(ReportListState(*lSections)));
    S.Write(Section, "eAttachFiles", TVariant(eAttachFiles->isChecked()));
    S.Write(Section, "eHeader", TVariant(JoinCommaText(Lines(*eHeader))));
    S.Write(Section, "eFooter", TVariant(JoinCommaText(Lines(*eFooter))));
    S.Write(Section, "eAdditionalEmails", TVariant(eAdditionalEmails->text().toStdString()));
    S.Write(Section, "eHtmlTmpl",
            TVariant(eHtmlTmpl->currentIndex() < 0 ? 0 : eHtmlTmpl->currentIndex()));
    S.Write(Section, "chSubject", TVariant(chSubject->isChecked()));
    S.Write(Section, "eSubject", TVariant(eSubject->currentText().toStdString()));
    std::vector<std::string> History;
    for (int I = 0; I < eSubject->count(); ++I)
      History.push_back(eSubject->itemText(I).toStdString());
    S.Write(Section, "eSubjectHistory", TVariant(JoinCommaText(History)));
    S.UpdateFile();
  } catch (const std::exception &) {
    // Like the placement itself: not worth an error box.
  }
}

void ShowSendTaskEmailOptions(const TIDList &Tasks, const std::vector<std::string> &Resources,
                              const TTaskViewTexts *View, QWidget *Parent) {
  if (Tasks.empty())
    return;
  TFrmSendTaskEmailOptions Dialog(ReportContext(), Parent);
  Dialog.SetTasks(Tasks, Resources);
  Dialog.SetTaskView(View);
  Dialog.exec();
}

} // namespace zel::client
