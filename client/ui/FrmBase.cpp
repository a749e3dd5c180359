#include "client/ui/FrmBase.h"

#include "client/core/Settings.h"

#include <QCloseEvent>
#include <QShowEvent>

namespace zel::client {

namespace {

std::string &Folder() {
  static std::string F;
  return F;
}

constexpr const char *PlacementSection = "Default";
constexpr const char *PlacementKey = "Placement";

} // namespace

TFrmBase::TFrmBase(QWidget *Parent) : QDialog(Parent) {
  ActionOk = new QAction(tr("Ok"), this);
  ActionCancel = new QAction(tr("Cancel"), this);
  connect(ActionOk, &QAction::triggered, this, [this] { ActionOkExecute(); });
  connect(ActionCancel, &QAction::triggered, this, [this] { ActionCancelExecute(); });
}

TFrmBase::~TFrmBase() = default;

void TFrmBase::SetPlacementFolder(const std::string &F) { Folder() = F; }
const std::string &TFrmBase::PlacementFolder() { return Folder(); }

QString TFrmBase::PlacementName() const {
  QString Name = QString::fromLatin1(metaObject()->className());
  const int Colon = Name.lastIndexOf(QLatin1Char(':'));
  return Colon >= 0 ? Name.mid(Colon + 1) : Name;
}

std::string TFrmBase::PlacementFile() const {
  if (Folder().empty())
    return {};
  return Folder() + PlacementName().toStdString() + "_pro.dsk";
}

void TFrmBase::RestorePlacement() {
  const std::string File = PlacementFile();
  if (File.empty())
    return;
  try {
    TSettings S(File);
    const std::string Text = S.ReadString(PlacementSection, PlacementKey, "");
    if (!Text.empty())
      restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(Text)));
  } catch (const std::exception &) {
    // An unreadable placement file leaves the designed placement.
  }
  if (OnRestorePlacement)
    OnRestorePlacement(*this);
}

void TFrmBase::SavePlacement() {
  const std::string File = PlacementFile();
  if (File.empty())
    return;
  try {
    TSettings S(File);
    S.Write(PlacementSection, PlacementKey, TVariant(saveGeometry().toBase64().toStdString()));
    S.UpdateFile();
  } catch (const std::exception &) {
    // Same as above: the next show uses the designed placement.
  }
  if (OnSavePlacement)
    OnSavePlacement(*this);
}

void TFrmBase::showEvent(QShowEvent *Event) {
  if (!FRestored) {
    FRestored = true;
    RestorePlacement();
  }
  FSaved = false;
  QDialog::showEvent(Event);
}

void TFrmBase::done(int Result) {
  if (!FSaved && isVisible()) {
    FSaved = true;
    SavePlacement();
  }
  QDialog::done(Result);
}

void TFrmBase::closeEvent(QCloseEvent *Event) {
  if (!FSaved && isVisible()) {
    FSaved = true;
    SavePlacement();
  }
  QDialog::closeEvent(Event);
}

void TFrmBase::ActionOkExecute() { accept(); }
void TFrmBase::ActionCancelExecute() { reject(); }

} // namespace zel::client
