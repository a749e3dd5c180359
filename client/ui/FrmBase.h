// TFrmBase: the plain dialog every dialog of the client derives from. It
// keeps its placement per user in the "Dsk" folder, in a file named after
// its class ("<class>_pro.dsk", section "Default"), restored when it is
// first shown and saved when it closes; and it has the Ok and Cancel
// actions. Main thread only.
#pragma once

#include <QAction>
#include <QDialog>

#include <functional>
#include <string>

namespace zel::client {

class TFrmBase : public QDialog {
  Q_OBJECT

public:
  explicit TFrmBase(QWidget *Parent = nullptr);
  ~TFrmBase() override;

  // The folder of the placement files (ends with "/"); the program sets it
  // once from the settings' DskFolder. Empty: placements are not kept.
  static void SetPlacementFolder(const std::string &Folder);
  static const std::string &PlacementFolder();

  // The placement file of this dialog's class; empty without a folder.
  std::string PlacementFile() const;
  // Reads and writes the placement now (both never throw: a placement that
  // cannot be kept is not worth an error box).
  void RestorePlacement();
  void SavePlacement();

  // Called after the placement was restored or saved.
  std::function<void(TFrmBase &Sender)> OnRestorePlacement, OnSavePlacement;

  QAction *ActionOk = nullptr;
  QAction *ActionCancel = nullptr;

protected:
  // The class name the placement file is named after (the most derived
  // class's meta-object name, without its namespace).
  virtual QString PlacementName() const;
  void showEvent(QShowEvent *Event) override;
  void done(int Result) override;
  void closeEvent(QCloseEvent *Event) override;

  virtual void ActionOkExecute();
  virtual void ActionCancelExecute();

private:
  bool FRestored = false;
  bool FSaved = false;
};

} // namespace zel::client
