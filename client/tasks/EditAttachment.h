// The attachment dialog: the kind (link or file), the address or file
// path and a description of one attachment. TFrmEditAttachment edits a
// TAttachmentDataObject in memory (the task editor's list);
// TFrmEditAttachmentDB writes one attachment to the server at once.
// Main thread only.
#pragma once

#include "client/ui/FrmBaseEdit.h"

#include <cstdint>
#include <functional>
#include <string>

class QComboBox;
class QLineEdit;
class QToolButton;

namespace zel::client {

// What the dialog exchanges in data-object mode. Kind: 0 link, 1 file.
struct TAttachmentDataObject {
  int Kind = 0;
  std::string Url; // a file's path or a link's address
  std::string Description;
};

class TFrmEditAttachment : public TFrmBaseEdit {
  Q_OBJECT

public:
  enum TKind : int { akLink = 0, akFile = 1 };

  explicit TFrmEditAttachment(QWidget *Parent = nullptr);
  ~TFrmEditAttachment() override;

  QComboBox *cbType = nullptr;
  QLineEdit *eUrl = nullptr;
  QToolButton *bUrl = nullptr;
  QLineEdit *eDescription = nullptr;

  // The largest file in mebibytes ([Attachment] MaxFileSize); the opener
  // sets it from the settings.
  int MaxFileSize = 20;

  // Locked: "Type:" and "URL:" are disabled, neither validated nor stored
  // (a stored file keeps its kind and content; only its description may
  // change).
  void SetKindLocked(bool Locked);
  bool KindLocked() const { return FKindLocked; }

  // The kind chosen (-1 none) and the path or address as entered.
  int Kind() const;
  std::string Url() const;
  std::string Description() const;

  // The checks of Ok, in order, the first failure winning: no kind, no
  // URL, a file that does not exist, a file above MaxFileSize MiB. Empty
  // when the values pass; a locked dialog always passes.
  QString CheckValues(QWidget **Culprit = nullptr) const;

protected:
  void ClearControls() override;
  void LoadControls() override;
  void StoreControls() override;
  void Validate(bool &OK, QString &Message, bool ShowErrors) override;
  // The file-open dialog of the URL button; empty when cancelled.
  virtual QString ChooseFile();

  // Editors are filled without marking the dialog modified.
  void SetValues(int Kind, const std::string &Url, const std::string &Description);

private:
  bool FKindLocked = false;
  bool FFilling = false;
};

// Shows the dialog modally over a new data object holding the values; on
// Ok returns true with the values read back (Kind and Url unchanged while
// LockKind); false with them unchanged. The caption is "New Attachment"
// for an empty Url, else "Edit Attachment".
bool ShowAttachmentDialog(int &Kind, std::string &Url, std::string &Description, bool LockKind,
                          int MaxFileSize = 20, QWidget *Parent = nullptr);

// The dialog bound to the server: loads an attachment row of
// "mv_attachments" and saves it into "attachments" in one batch, with the
// file's content through the connection module (SP_ATTACHMENTS_IU), the
// events 23 or 24 and 9 (the task) inside that batch. A stored file is
// locked after loading: saving it sends the description only and logs the
// change through sp_attchment_logevent_create.
class TFrmEditAttachmentDB : public TFrmEditAttachment {
  Q_OBJECT

public:
  explicit TFrmEditAttachmentDB(QWidget *Parent = nullptr);

  // The task the attachment belongs to; without it the id is -1.
  std::function<int64_t()> OnGetTaskID;
  int64_t TaskID() const { return OnGetTaskID ? OnGetTaskID() : -1; }

protected:
  void AddLoadCommands() override;
  void LoadControls() override;
  void AfterLoadControls() override;
  void StoreControls() override;
  void AfterSaveQueries() override;
  void PostAfterEvents() override;

private:
  int64_t CurrentUserID() const;
};

} // namespace zel::client
