// TFrmOutlookImportOptions: the options dialog of the mail-items import.
// The user names the folder or files to read, picks the task group that
// receives the items and chooses the kinds and options; the choices are
// kept in the dialog's placement file (section "Default").
//
// The task-group picker belongs to the task views: the main window sets
// TFrmOutlookImportOptions::PickerFactory at start-up. Without one, no
// group can be chosen and OK stays disabled.
//
// Main thread only.
#pragma once

#include "client/manage/MailItemsImportWriter.h"
#include "client/ui/FrmBase.h"

#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace zel::client {

class TSettings;

// A control in which the user chooses a task group. Calls OnChange when
// the choice changes.
class TTaskGroupPicker {
public:
  virtual ~TTaskGroupPicker() = default;
  // The control to place in the dialog (owned by the dialog once placed).
  virtual QWidget *Widget() = 0;
  // The chosen group; 0 or below when none is chosen.
  virtual int32_t GroupID() const = 0;
  virtual void SetGroupID(int32_t ID) = 0;
  std::function<void()> OnChange;
};
using TTaskGroupPickerFactory = std::function<std::unique_ptr<TTaskGroupPicker>(QWidget *Parent)>;

class TFrmOutlookImportOptions : public TFrmBase {
  Q_OBJECT

public:
  // Set once by the main window; empty in a program without task views.
  static TTaskGroupPickerFactory PickerFactory;

  explicit TFrmOutlookImportOptions(QWidget *Parent = nullptr);
  ~TFrmOutlookImportOptions() override;

  // Modal. True when closed with OK and at least one kind chosen; the
  // choices are then in Options().
  bool Execute();
  const TOutlookImportOptions &Options() const { return FOptions; }

  // Reads and writes the choices in Settings' section "Default".
  void LoadChoices(const TSettings &Settings);
  void SaveChoices(TSettings &Settings) const;

  QLineEdit *eSource = nullptr;
  QToolButton *bBrowse = nullptr;
  TTaskGroupPicker *Picker() const { return FPicker.get(); }
  QCheckBox *cbImportTasks = nullptr, *cbImportJournals = nullptr, *cbImportEvents = nullptr,
            *cbImportContacts = nullptr;
  QCheckBox *cbCompleteTasks = nullptr, *cbDoNotImportAttachments = nullptr,
            *cbDifferentGroups = nullptr, *cbNotImportImportedTasks = nullptr,
            *cbNotImportImportedContacts = nullptr;
  QPushButton *bOk = nullptr, *bCancel = nullptr;

protected:
  void ActionOkExecute() override;

private:
  // Settings' choices; the defaults for none.
  void ApplyChoices(const TSettings *Settings);
  void UpdateOk();
  void Browse();
  bool CanAccept() const;

  TOutlookImportOptions FOptions;
  std::unique_ptr<TTaskGroupPicker> FPicker;
};

// The menu command's whole run: the dialog over Parent, then the import
// with its choices. Returns whether an import ran. Throws what the import
// throws (the caller shows it in the error box).
bool RunMailItemsImport(QWidget *Parent, const TMailItemsImportSession &Session);

} // namespace zel::client
