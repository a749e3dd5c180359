#include "client/manage/MailItemsImportOptions.h"

#include "client/core/Settings.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zel::client {

namespace {

constexpr const char *Section = "Default";

QCheckBox *Check(const QString &Text, QWidget *Parent, QVBoxLayout *Layout) {
  auto *C = new QCheckBox(Text, Parent);
  C->setAccessibleName(Text);
  Layout->addWidget(C);
  return C;
}

} // namespace

TTaskGroupPickerFactory TFrmOutlookImportOptions::PickerFactory;

TFrmOutlookImportOptions::TFrmOutlookImportOptions(QWidget *Parent) : TFrmBase(Parent) {
  setWindowTitle(tr("Import Outlook options"));
  auto *Main = new QVBoxLayout(this);
  auto *Form = new QFormLayout;
  auto *SourceRow = new QHBoxLayout;
  eSource = new QLineEdit(this);
  eSource->setAccessibleName(tr("Import from:"));
  eSource->setMinimumWidth(320);
  eSource->setPlaceholderText(tr("A folder of .vcf and .ics files, or such files"));
  bBrowse = new QToolButton(this);
  bBrowse->setText(QStringLiteral("..."));
  bBrowse->setAccessibleName(tr("Choose the folder to import from"));
  SourceRow->addWidget(eSource, 1);
  SourceRow->addWidget(bBrowse);
  Form->addRow(tr("Import from:"), SourceRow);
  if (PickerFactory)
    FPicker = PickerFactory(this);
  if (FPicker) {
    QWidget *W = FPicker->Widget();
    W->setAccessibleName(tr("Import into:"));
    Form->addRow(tr("Import into:"), W);
    FPicker->OnChange = [this] { UpdateOk(); };
  } else {
    auto *None = new QLabel(tr("No task group can be chosen here."), this);
    None->setAccessibleName(tr("Import into:"));
    Form->addRow(tr("Import into:"), None);
  }
  Main->addLayout(Form);

  auto *Kinds = new QGroupBox(tr("Outlook groups"), this);
  Kinds->setAccessibleName(tr("Outlook groups"));
  auto *KindsLayout = new QVBoxLayout(Kinds);
  cbImportTasks = Check(tr("Import tasks"), Kinds, KindsLayout);
  cbImportJournals = Check(tr("Import journals"), Kinds, KindsLayout);
  cbImportEvents = Check(tr("Import appointments"), Kinds, KindsLayout);
  cbImportContacts = Check(tr("Import contacts"), Kinds, KindsLayout);
  Main->addWidget(Kinds);

  auto *Options = new QGroupBox(tr("Options"), this);
  Options->setAccessibleName(tr("Options"));
  auto *OptionsLayout = new QVBoxLayout(Options);
  cbCompleteTasks = Check(tr("Import uncompleted tasks only"), Options, OptionsLayout);
  cbDoNotImportAttachments = Check(tr("Don`t import attachments"), Options, OptionsLayout);
  cbDifferentGroups =
      Check(tr("Divide tasks into groups (Tasks,Journals etc.)"), Options, OptionsLayout);
  cbNotImportImportedTasks =
      Check(tr("Don't import tasks that were imported before"), Options, OptionsLayout);
  cbNotImportImportedContacts =
      Check(tr("Don't import contacts that were imported before"), Options, OptionsLayout);
  Main->addWidget(Options);

  auto *Buttons = new QHBoxLayout;
  Buttons->addStretch(1);
  bOk = new QPushButton(ActionOk->text(), this);
  bCancel = new QPushButton(ActionCancel->text(), this);
  bOk->setAccessibleName(tr("Ok"));
  bCancel->setAccessibleName(tr("Cancel"));
  bOk->setDefault(true);
  Buttons->addWidget(bOk);
  Buttons->addWidget(bCancel);
  Main->addLayout(Buttons);
  connect(bOk, &QPushButton::clicked, ActionOk, &QAction::trigger);
  connect(bCancel, &QPushButton::clicked, ActionCancel, &QAction::trigger);
  connect(bBrowse, &QToolButton::clicked, this, [this] { Browse(); });

  // The defaults, then (when shown) what was chosen last time.
  ApplyChoices(nullptr);
  OnRestorePlacement = [this](TFrmBase &) {
    try {
      LoadChoices(TSettings(PlacementFile()));
    } catch (const std::exception &) {
      // An unreadable file keeps the defaults.
    }
  };
  OnSavePlacement = [this](TFrmBase &) {
    try {
      TSettings S(PlacementFile());
      SaveChoices(S);
      S.UpdateFile();
    } catch (const std::exception &) {
      // Choices that cannot be kept are not worth an error box.
    }
  };
  UpdateOk();
}

TFrmOutlookImportOptions::~TFrmOutlookImportOptions() {
  // The picker's control belongs to the dialog: it goes before the picker,
  // so that nothing it signals on the way out reaches a freed picker.
  if (FPicker) {
    FPicker->OnChange = nullptr;
    delete FPicker->Widget();
  }
}

void TFrmOutlookImportOptions::LoadChoices(const TSettings &S) { ApplyChoices(&S); }

void TFrmOutlookImportOptions::ApplyChoices(const TSettings *S) {
  const auto Bool = [S](const char *Key, bool Default) {
    return S ? S->ReadBool(Section, Key, Default) : Default;
  };
  cbCompleteTasks->setChecked(Bool("CompleteTasks", true));
  cbDoNotImportAttachments->setChecked(Bool("DoNotImportAttachments", false));
  cbImportTasks->setChecked(Bool("ImportTasks", true));
  cbImportJournals->setChecked(Bool("ImportJournals", true));
  cbImportEvents->setChecked(Bool("ImportEvents", true));
  cbImportContacts->setChecked(Bool("ImportContacts", true));
  cbDifferentGroups->setChecked(Bool("DifferentGroups", true));
  cbNotImportImportedTasks->setChecked(Bool("NotImportImportedTasks", true));
  cbNotImportImportedContacts->setChecked(Bool("NotImportImportedContacts", true));
  eSource->setText(
      QString::fromStdString(S ? S->ReadString(Section, "Source", "") : std::string()).trimmed());
  if (FPicker)
    FPicker->SetGroupID(static_cast<int32_t>(S ? S->ReadInteger(Section, "TaskGroup", -1) : -1));
  UpdateOk();
}

void TFrmOutlookImportOptions::SaveChoices(TSettings &S) const {
  S.Write(Section, "CompleteTasks", cbCompleteTasks->isChecked());
  S.Write(Section, "DoNotImportAttachments", cbDoNotImportAttachments->isChecked());
  S.Write(Section, "ImportTasks", cbImportTasks->isChecked());
  S.Write(Section, "ImportJournals", cbImportJournals->isChecked());
  S.Write(Section, "ImportEvents", cbImportEvents->isChecked());
  S.Write(Section, "ImportContacts", cbImportContacts->isChecked());
  S.Write(Section, "DifferentGroups", cbDifferentGroups->isChecked());
  S.Write(Section, "NotImportImportedTasks", cbNotImportImportedTasks->isChecked());
  S.Write(Section, "NotImportImportedContacts", cbNotImportImportedContacts->isChecked());
  // A text value must not be empty, and a line break cannot be stored.
  const std::string Source = eSource->text().simplified().toStdString();
  S.Write(Section, "Source", Source.empty() ? std::string(" ") : Source);
  S.Write(Section, "TaskGroup", static_cast<long long>(FPicker ? FPicker->GroupID() : -1));
}

bool TFrmOutlookImportOptions::CanAccept() const { return FPicker && FPicker->GroupID() > 0; }

void TFrmOutlookImportOptions::UpdateOk() {
  const bool Enabled = CanAccept();
  ActionOk->setEnabled(Enabled);
  if (bOk)
    bOk->setEnabled(Enabled);
}

void TFrmOutlookImportOptions::Browse() {
  const QString Folder =
      QFileDialog::getExistingDirectory(this, tr("Import from:"), eSource->text());
  if (!Folder.isEmpty())
    eSource->setText(Folder);
}

void TFrmOutlookImportOptions::ActionOkExecute() {
  if (!CanAccept())
    return;
  FOptions.ImportTasks = cbImportTasks->isChecked();
  FOptions.ImportJournals = cbImportJournals->isChecked();
  FOptions.ImportAppointments = cbImportEvents->isChecked();
  FOptions.ImportContacts = cbImportContacts->isChecked();
  FOptions.DifferentGroups = cbDifferentGroups->isChecked();
  FOptions.ImportCompleted = !cbCompleteTasks->isChecked();
  FOptions.SkipAttachments = cbDoNotImportAttachments->isChecked();
  FOptions.SkipImportedTasks = cbNotImportImportedTasks->isChecked();
  FOptions.SkipImportedContacts = cbNotImportImportedContacts->isChecked();
  FOptions.TaskGroupId = FPicker->GroupID();
  FOptions.Source = eSource->text().trimmed().toStdString();
  accept();
}

bool TFrmOutlookImportOptions::Execute() {
  if (exec() != QDialog::Accepted)
    return false;
  return FOptions.ImportTasks || FOptions.ImportJournals || FOptions.ImportAppointments ||
         FOptions.ImportContacts;
}

bool RunMailItemsImport(QWidget *Parent, const TMailItemsImportSession &Session) {
  TFrmOutlookImportOptions Dialog(Parent);
  if (!Dialog.Execute())
    return false;
  TOvnOutlookImport Import(Dialog.Options(), Session);
  Import.Execute();
  return true;
}

} // namespace zel::client
