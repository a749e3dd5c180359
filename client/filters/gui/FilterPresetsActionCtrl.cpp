#include "client/filters/gui/FilterPresetsActionCtrl.h"

#include "client/connection/RunGuarded.h"
#include "client/filters/FilterManager.h"
#include "client/ui/FrmInputText.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>

namespace zel::client {

namespace {
const char *const PresetTagProperty = "zelPresetTag";
}

TOVFilterPresetsActionCtrl::TOVFilterPresetsActionCtrl(QObject *Owner) : QObject(Owner) {
  AskName = [](QString &Name) {
    Name = tr("New Filter");
    return InputTextDialog(Name, tr("Enter name of new filter"), tr("Name"));
  };
  Confirm = [](const QString &Question) {
    return QMessageBox::question(nullptr, QString(), Question,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
}

TOVFilterPresetsActionCtrl::~TOVFilterPresetsActionCtrl() {
  disconnect(FComboHook);
  disconnect(FMenuHook);
}

void TOVFilterPresetsActionCtrl::SetPresetsCombo(QComboBox *Combo) {
  disconnect(FComboHook);
  FCombo = Combo;
  if (!Combo)
    return;
  Combo->setPlaceholderText(tr("Current"));
  FComboHook = connect(Combo, &QComboBox::currentIndexChanged, this, [this] { PresetPicked(); });
  FillCombo();
}

void TOVFilterPresetsActionCtrl::SetPresetsSubItem(QMenu *Menu) {
  disconnect(FMenuHook);
  FMenu = Menu;
  if (Menu)
    FMenuHook = connect(Menu, &QMenu::aboutToShow, this,
                        [this] { RunGuarded([this] { RebuildReplaceMenu(); }); });
}

void TOVFilterPresetsActionCtrl::FillCombo() {
  TOVFilterManager *M = GetFilterManager();
  if (!FCombo || !M)
    return;
  FFilling = true;
  FCombo->clear();
  TOVFilterItem *Current = M->GetCurrentItem();
  const bool HasFilter = Current && !Current->IsEmpty(true);
  int Match = -1;
  for (int I = 0; I < M->GetPresetCount(); ++I) {
    TOVFilterItem *P = M->GetPreset(I);
    FCombo->addItem(QString::fromStdString(P->GetName()));
    if (HasFilter && P->Equals(*Current, false))
      Match = I;
  }
  FCombo->setCurrentIndex(Match);
  FFilling = false;
}

void TOVFilterPresetsActionCtrl::PresetPicked() {
  if (FFilling || FPickQueued)
    return;
  // The combo finishes its own change handling before the filter, and with
  // it the combo, is rebuilt.
  FPickQueued = true;
  QTimer::singleShot(1, this, [this] {
    FPickQueued = false;
    RunGuarded([this] { ApplyPicked(); });
  });
}

void TOVFilterPresetsActionCtrl::ApplyPicked() {
  TOVFilterManager *M = GetFilterManager();
  if (!FCombo || !M || FCombo->currentIndex() < 0)
    return;
  const int Index = M->IndexOfPreset(FCombo->currentText().toStdString());
  TOVFilterUpdate Update(M);
  M->ApplyPreset(Index);
}

void TOVFilterPresetsActionCtrl::SaveAsNewPreset() {
  TOVFilterManager *M = GetFilterManager();
  QString Name;
  if (!M || !AskName || !AskName(Name))
    return;
  M->AddPreset(Name.toStdString());
}

void TOVFilterPresetsActionCtrl::DeleteSelectedPreset() {
  TOVFilterManager *M = GetFilterManager();
  if (!M || !FCombo || FCombo->currentIndex() < 0 || FCombo->currentIndex() >= M->GetPresetCount())
    return;
  M->DeletePreset(M->IndexOfPreset(FCombo->currentText().toStdString()));
}

void TOVFilterPresetsActionCtrl::RebuildReplaceMenu() {
  TOVFilterManager *M = GetFilterManager();
  if (!FMenu || !M)
    return;
  const QList<QAction *> Actions = FMenu->actions();
  for (auto It = Actions.rbegin(); It != Actions.rend(); ++It)
    if ((*It)->property(PresetTagProperty).toInt() > 0 ||
        (*It)->property(PresetTagProperty).toInt() == -1)
      delete *It;
  std::vector<std::pair<QString, int>> Buttons;
  for (int I = 0; I < M->GetPresetCount(); ++I)
    Buttons.emplace_back(QString::fromStdString(M->GetPreset(I)->GetName()), I + 1);
  std::sort(Buttons.begin(), Buttons.end(),
            [](const auto &A, const auto &B) { return A.first.localeAwareCompare(B.first) < 0; });
  if (Buttons.empty())
    return;
  QAction *Separator = FMenu->addSeparator();
  Separator->setProperty(PresetTagProperty, -1);
  for (const auto &[Caption, Tag] : Buttons) {
    QAction *A = FMenu->addAction(Caption);
    A->setProperty(PresetTagProperty, Tag);
    connect(A, &QAction::triggered, this,
            [this, Tag] { RunGuarded([this, Tag] { ReplacePresetAsked(Tag - 1); }); });
  }
}

void TOVFilterPresetsActionCtrl::ReplacePresetAsked(int Index) {
  TOVFilterManager *M = GetFilterManager();
  if (!M || Index < 0 || Index >= M->GetPresetCount())
    return;
  const QString Question = tr("Are you sure you want to replace filter '%1'?")
                               .arg(QString::fromStdString(M->GetPreset(Index)->GetName()));
  if (!Confirm || !Confirm(Question))
    return;
  TOVFilterUpdate Update(M);
  M->ReplacePreset(Index);
}

void TOVFilterPresetsActionCtrl::UpdateApply(TCommandAction &A) {
  A.Enabled = GetFilterManager() && GetFilterManager()->GetModified();
}

void TOVFilterPresetsActionCtrl::ExecuteApply(TCommandAction &) {
  if (TOVFilterManager *M = GetFilterManager(); M && M->GetModified())
    M->Apply();
}

void TOVFilterPresetsActionCtrl::UpdateClear(TCommandAction &A) {
  TOVFilterManager *M = GetFilterManager();
  TOVFilterItem *C = M ? M->GetCurrentItem() : nullptr;
  A.Enabled = C && !C->IsEmpty(false);
}

void TOVFilterPresetsActionCtrl::ExecuteClear(TCommandAction &) {
  TOVFilterManager *M = GetFilterManager();
  TOVFilterItem *C = M ? M->GetCurrentItem() : nullptr;
  if (C && !C->IsEmpty(true))
    C->ClearValues(false);
}

void TOVFilterPresetsActionCtrl::UpdateSaveAs(TCommandAction &A) {
  TOVFilterManager *M = GetFilterManager();
  TOVFilterItem *C = M ? M->GetCurrentItem() : nullptr;
  A.Enabled = C && !C->IsEmpty(true);
}

void TOVFilterPresetsActionCtrl::ExecuteSaveAs(TCommandAction &) { SaveAsNewPreset(); }

void TOVFilterPresetsActionCtrl::UpdateDelete(TCommandAction &A) {
  A.Enabled = FCombo && FCombo->currentIndex() >= 0;
}

void TOVFilterPresetsActionCtrl::ExecuteDelete(TCommandAction &) { DeleteSelectedPreset(); }

void TOVFilterPresetsActionCtrl::UpdateReplaceMenu(TCommandAction &A) { UpdateSaveAs(A); }

void TOVFilterPresetsActionCtrl::UpdateRealTime(TCommandAction &A) {
  TOVFilterManager *M = GetFilterManager();
  A.Enabled = M != nullptr;
  A.Checked = M && M->GetRealTimeUpdateQuery();
}

void TOVFilterPresetsActionCtrl::ExecuteRealTime(TCommandAction &) {
  if (TOVFilterManager *M = GetFilterManager())
    M->SetRealTimeUpdateQuery(!M->GetRealTimeUpdateQuery());
}

} // namespace zel::client
