#include "client/tasks/EditAttachment.h"

#include "client/connection/BridgeClientModule.h"
#include "protocol/PacketBuilder.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

#include <filesystem>

namespace zel::client {

namespace {

QIcon ThemeIcon(const char *Name, QStyle::StandardPixmap Fallback) {
  return QIcon::fromTheme(QString::fromLatin1(Name), qApp->style()->standardIcon(Fallback));
}

QString FromUtf8(const std::string &S) { return QString::fromUtf8(S.data(), qsizetype(S.size())); }

} // namespace

TFrmEditAttachment::TFrmEditAttachment(QWidget *Parent) : TFrmBaseEdit(Parent) {
  NewCaption = tr("New Attachment");
  EditCaption = tr("Edit Attachment");
  setWindowTitle(NewCaption);

  auto *Form = new QFormLayout(pMain);
  Form->setContentsMargins(0, 0, 0, 0);
  cbType = new QComboBox(pMain);
  cbType->addItem(ThemeIcon("text-html", QStyle::SP_DriveNetIcon), tr("Link"));
  cbType->addItem(ThemeIcon("text-x-generic", QStyle::SP_FileIcon), tr("File"));
  cbType->setAccessibleName(tr("Type"));
  eUrl = new QLineEdit(pMain);
  eUrl->setAccessibleName(tr("URL"));
  eUrl->setMinimumWidth(320);
  bUrl = new QToolButton(pMain);
  bUrl->setText(QStringLiteral("..."));
  bUrl->setAccessibleName(tr("Choose file"));
  bUrl->setToolTip(tr("Choose file"));
  auto *UrlRow = new QHBoxLayout;
  UrlRow->setContentsMargins(0, 0, 0, 0);
  UrlRow->addWidget(eUrl, 1);
  UrlRow->addWidget(bUrl);
  eDescription = new QLineEdit(pMain);
  eDescription->setAccessibleName(tr("Description"));
  Form->addRow(tr("Type:"), cbType);
  Form->addRow(tr("URL:"), UrlRow);
  Form->addRow(tr("Description:"), eDescription);
  if (auto *L = qobject_cast<QLabel *>(Form->labelForField(UrlRow)))
    L->setBuddy(eUrl);

  const auto Changed = [this] {
    if (!FFilling)
      SetModified(true);
  };
  connect(cbType, &QComboBox::currentIndexChanged, this, Changed);
  connect(eUrl, &QLineEdit::textChanged, this, Changed);
  connect(eDescription, &QLineEdit::textChanged, this, Changed);
  connect(bUrl, &QToolButton::clicked, this, [this] {
    const QString File = ChooseFile();
    if (!File.isEmpty())
      eUrl->setText(File);
  });
  ClearControls();
}

TFrmEditAttachment::~TFrmEditAttachment() = default;

QString TFrmEditAttachment::ChooseFile() {
  return QFileDialog::getOpenFileName(this, tr("Selecting file for attachment"), eUrl->text());
}

void TFrmEditAttachment::SetKindLocked(bool Locked) {
  FKindLocked = Locked;
  cbType->setEnabled(!Locked);
  eUrl->setEnabled(!Locked);
  bUrl->setEnabled(!Locked);
}

int TFrmEditAttachment::Kind() const { return cbType->currentIndex(); }
std::string TFrmEditAttachment::Url() const { return eUrl->text().toStdString(); }
std::string TFrmEditAttachment::Description() const { return eDescription->text().toStdString(); }

void TFrmEditAttachment::SetValues(int Kind, const std::string &Url,
                                   const std::string &Description) {
  FFilling = true;
  cbType->setCurrentIndex(Kind == akFile ? akFile : Kind == akLink ? akLink : -1);
  eUrl->setText(FromUtf8(Url));
  eDescription->setText(FromUtf8(Description));
  FFilling = false;
}

void TFrmEditAttachment::ClearControls() {
  SetKindLocked(false);
  SetValues(akLink, {}, {});
}

void TFrmEditAttachment::LoadControls() {
  if (const auto *O = static_cast<const TAttachmentDataObject *>(DataObject))
    SetValues(O->Kind, O->Url, O->Description);
}

void TFrmEditAttachment::StoreControls() {
  auto *O = static_cast<TAttachmentDataObject *>(DataObject);
  if (!O)
    return;
  if (!FKindLocked) {
    O->Kind = Kind();
    O->Url = Url();
  }
  O->Description = Description();
}

QString TFrmEditAttachment::CheckValues(QWidget **Culprit) const {
  if (FKindLocked)
    return {};
  const auto Fail = [Culprit](QWidget *Editor, const QString &Message) {
    if (Culprit)
      *Culprit = Editor;
    return Message;
  };
  if (Kind() < 0)
    return Fail(cbType, tr("You need to enter '%1'").arg(tr("Type")));
  if (eUrl->text().isEmpty())
    return Fail(eUrl, tr("You need to enter '%1'").arg(tr("URL")));
  if (Kind() == akFile) {
    const std::filesystem::path Path(eUrl->text().toStdString());
    std::error_code Error;
    if (!std::filesystem::is_regular_file(Path, Error))
      return Fail(eUrl, tr("File doesn't exist."));
    const auto Size = std::filesystem::file_size(Path, Error);
    const uint64_t Limit = uint64_t(std::max(MaxFileSize, 0)) * 1048576u;
    if (Error || Size > Limit)
      return Fail(eUrl, tr("The size of file(%1) is bigger than %2 MB")
                            .arg(QString::fromStdString(Path.filename().string()))
                            .arg(MaxFileSize));
  }
  return {};
}

void TFrmEditAttachment::Validate(bool &OK, QString &Message, bool ShowErrors) {
  QWidget *Culprit = nullptr;
  Message = CheckValues(&Culprit);
  OK = Message.isEmpty();
  if (!OK && ShowErrors && Culprit)
    Culprit->setFocus();
}

bool ShowAttachmentDialog(int &Kind, std::string &Url, std::string &Description, bool LockKind,
                          int MaxFileSize, QWidget *Parent) {
  TAttachmentDataObject Object{Kind, Url, Description};
  TFrmEditAttachment Dialog(Parent);
  Dialog.MaxFileSize = MaxFileSize;
  Dialog.SetDataObject(&Object);
  Dialog.SetKindLocked(LockKind);
  Dialog.setWindowTitle(Url.empty() ? Dialog.NewCaption : Dialog.EditCaption);
  if (Dialog.exec() != QDialog::Accepted)
    return false;
  if (!LockKind) {
    Kind = Object.Kind;
    Url = Object.Url;
  }
  Description = Object.Description;
  return true;
}

TFrmEditAttachmentDB::TFrmEditAttachmentDB(QWidget *Parent) : TFrmEditAttachment(Parent) {
  TableName = "attachments";
  ViewName = "mv_attachments";
  ExistsCheckProc = "SP_ATTACHMENTS_EXISTS_CHECK";
  InsertEventKind = ekAttachmentInserted;
  EditEventKind = ekAttachmentEdited;
}

int64_t TFrmEditAttachmentDB::CurrentUserID() const {
  return BridgeClient && BridgeClient->Hooks.CurrentUserID ? BridgeClient->Hooks.CurrentUserID()
                                                           : -1;
}

void TFrmEditAttachmentDB::AddLoadCommands() {
  // One identifier beyond the record's own is reserved with every load.
  BridgeClient->PrepareIDs(1);
}

void TFrmEditAttachmentDB::LoadControls() {
  if (!qr.Active() || qr.IsEmpty())
    return;
  qr.First();
  const protocol::TField *KindField = qr.FindField("kind");
  const protocol::TField *Name = qr.FindField("name");
  const protocol::TField *Note = qr.FindField("note");
  SetValues(KindField && !KindField->IsNull() ? KindField->AsInteger() - 1 : -1,
            Name ? Name->AsString() : std::string(), Note ? Note->AsString() : std::string());
}

void TFrmEditAttachmentDB::AfterLoadControls() {
  if (RecordID > 0 && Kind() == akFile)
    SetKindLocked(true);
}

void TFrmEditAttachmentDB::StoreControls() {
  if (!KindLocked()) {
    SQLBuilder.AddInteger("kind", Kind() + 1);
    SQLBuilder.AddString("name", Url());
  }
  SQLBuilder.AddString("note", Description());
}

void TFrmEditAttachmentDB::AfterSaveQueries() {
  if (KindLocked()) {
    protocol::TFBSQLQuery &Q = BridgeClient->GetCurrentCommand().AddSQL(
        "execute procedure sp_attchment_logevent_create(:id_task,:id_user)");
    protocol::TFBParamList &L = Q.AddParamList();
    SetIDParam(L.ParamByName("id_task"), TaskID());
    SetIDParam(L.ParamByName("id_user"), CurrentUserID());
  } else {
    BridgeClient->AddSaveAttachment(RecordID, TaskID(), Kind() + 1, Url(), Description(), true);
  }
  BridgeClient->AddRecalcTask(false);
}

void TFrmEditAttachmentDB::PostAfterEvents() {
  EventManager->PostEvent(ekTaskEdited, TOVEventData(int32_t(TaskID())));
}

} // namespace zel::client
