// The options dialog: TFrmBaseOptions is the reusable frame (a tree of page
// names, pages without tabs, a caption above them, Ok and Cancel), and
// TFrmOptions edits the per-user settings with it. Main thread only.
#pragma once

#include "client/ui/FrmBase.h"

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSoundEffect;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace zel::widgets {
class TColorPicker;
}

namespace zel::client {

class TDurationEdit;
class TOVAppPropertiesMng;
class TOVImageComboBox;

class TFrmBaseOptions : public TFrmBase {
  Q_OBJECT

public:
  explicit TFrmBaseOptions(QWidget *Parent = nullptr);

  TOVAppPropertiesMng *Properties() const { return FProperties; }
  // Loads the controls from Value (when given), focuses the first page and
  // clears Modified; nothing when Value is held already.
  void SetProperties(TOVAppPropertiesMng *Value);

  bool Modified() const { return FModified; }
  // Ok is enabled exactly while Modified.
  void SetModified(bool Value);

  // Adds a page under a tree node called Name; returns its index.
  int AddPage(const QString &Name, QWidget *Page);

  QTreeWidget *tree = nullptr;
  QStackedWidget *pc = nullptr;
  QLabel *lCaption = nullptr;
  QPushButton *bOk = nullptr;
  QPushButton *bCancel = nullptr;

protected:
  virtual void LoadOptions(TOVAppPropertiesMng & /*Props*/) {}
  virtual void SaveOptions(TOVAppPropertiesMng & /*Props*/) {}
  // Ok starts true and Message empty; a failure with a message is shown.
  virtual void ValidateOptions(bool & /*Ok*/, QString & /*Message*/) {}
  void ActionOkExecute() override;

private:
  void treeFocusedNodeChanged(QTreeWidgetItem *Node);

  TOVAppPropertiesMng *FProperties = nullptr;
  bool FModified = false;
};

class TFrmOptions : public TFrmBaseOptions {
  Q_OBJECT

public:
  explicit TFrmOptions(QWidget *Parent = nullptr);
  ~TFrmOptions() override;

  // General
  QCheckBox *cbAutoStart, *cbStartupMinimize, *cbMinimizeToTray, *cbAssigneToOwner,
      *cbHideInactiveStatuses;
  TOVImageComboBox *cbDTRoundType;
  // Attachments
  QSpinBox *seMaxFileSize;
  // Global Hot Keys: restore, minimize, new task
  struct THotKeyRow {
    QCheckBox *Enabled, *Ctrl, *Shift, *Alt, *Win;
    TOVImageComboBox *Key;
  };
  std::array<THotKeyRow, 3> HotKeyRows;
  // Task list and tree
  QSpinBox *seRowHeight;
  QCheckBox *cbHighlightOverdueTask, *cbHighlightTaskGroup, *cbViewNoteAsPlainText;
  widgets::TColorPicker *cpOverdueColor, *cpColorBefore1, *cpColorBefore2, *cpTaskGroupColor;
  TDurationEdit *deOverdue1, *deOverdue2;
  // Sounds
  QCheckBox *cbReminderSound, *cbNotificationSound;
  QLineEdit *eReminderSoundFile, *eNotificationSoundFile;
  QPushButton *bReminderBrowse, *bReminderPlay, *bNotificationBrowse, *bNotificationPlay;

  // Plays FileName asynchronously (nothing for an empty name or without
  // sound support); StopSound ends it.
  void PlaySound(const QString &FileName);
  void StopSound();

protected:
  void LoadOptions(TOVAppPropertiesMng &Props) override;
  void SaveOptions(TOVAppPropertiesMng &Props) override;
  void done(int Result) override;

private:
  QWidget *MakeGeneralPage();
  QWidget *MakeAttachmentsPage();
  QWidget *MakeHotKeysPage();
  QWidget *MakeTaskListPage();
  QWidget *MakeSoundsPage();
  void UpdateEnabling();
  void Watch(QCheckBox *Box);

  QSoundEffect *FSound = nullptr;
};

} // namespace zel::client
