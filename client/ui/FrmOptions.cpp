#include "client/ui/FrmOptions.h"

#include "client/core/AppPropertiesMng.h"
#include "client/ui/DmService.h"
#include "client/ui/DurationEdit.h"
#include "client/ui/SmallControls.h"
#include "widgets/ColorPicker.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#ifdef ZEL_HAVE_MULTIMEDIA
#include <QSoundEffect>
#endif

#include <exception>

namespace zel::client {

// ---------------------------------------------------------------- frame

TFrmBaseOptions::TFrmBaseOptions(QWidget *Parent) : TFrmBase(Parent) {
  setWindowTitle(tr("Options"));
  tree = new QTreeWidget(this);
  tree->setAccessibleName(tr("Pages"));
  tree->setColumnCount(2);
  tree->setHeaderHidden(true);
  tree->setColumnHidden(1, true);
  tree->setRootIsDecorated(false);
  tree->setFixedWidth(170);
  pc = new QStackedWidget(this);
  lCaption = new QLabel(this);
  QFont F = lCaption->font();
  F.setBold(true);
  lCaption->setFont(F);
  lCaption->setFrameShape(QFrame::StyledPanel);
  lCaption->setAutoFillBackground(true);
  bOk = new QPushButton(ActionOk->text(), this);
  bOk->setAccessibleName(tr("Ok"));
  bOk->setDefault(true);
  bCancel = new QPushButton(ActionCancel->text(), this);
  bCancel->setAccessibleName(tr("Cancel"));
  connect(bOk, &QPushButton::clicked, ActionOk, &QAction::trigger);
  connect(bCancel, &QPushButton::clicked, ActionCancel, &QAction::trigger);
  connect(ActionOk, &QAction::enabledChanged, bOk, &QPushButton::setEnabled);
  ActionOk->setEnabled(false);
  bOk->setEnabled(false);

  auto *Right = new QVBoxLayout;
  Right->addWidget(lCaption);
  Right->addWidget(pc, 1);
  auto *Top = new QHBoxLayout;
  Top->addWidget(tree);
  Top->addLayout(Right, 1);
  auto *Buttons = new QHBoxLayout;
  Buttons->addStretch(1);
  Buttons->addWidget(bOk);
  Buttons->addWidget(bCancel);
  auto *Main = new QVBoxLayout(this);
  Main->addLayout(Top, 1);
  Main->addLayout(Buttons);

  connect(tree, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem *Node) { treeFocusedNodeChanged(Node); });
}

int TFrmBaseOptions::AddPage(const QString &Name, QWidget *Page) {
  const int Index = pc->addWidget(Page);
  auto *Node = new QTreeWidgetItem(tree);
  Node->setText(0, Name);
  Node->setData(1, Qt::DisplayRole, Index);
  return Index;
}

void TFrmBaseOptions::SetProperties(TOVAppPropertiesMng *Value) {
  if (Value == FProperties)
    return;
  FProperties = Value;
  if (FProperties)
    LoadOptions(*FProperties);
  if (!tree->currentItem() && tree->topLevelItemCount() > 0)
    tree->setCurrentItem(tree->topLevelItem(0));
  SetModified(false);
}

void TFrmBaseOptions::SetModified(bool Value) {
  FModified = Value;
  ActionOk->setEnabled(Value);
}

void TFrmBaseOptions::treeFocusedNodeChanged(QTreeWidgetItem *Node) {
  if (!Node)
    return;
  pc->setCurrentIndex(Node->data(1, Qt::DisplayRole).toInt());
  lCaption->setText(QStringLiteral(" ") + Node->text(0));
}

void TFrmBaseOptions::ActionOkExecute() {
  // An editor being typed in posts its value when it loses the focus.
  bOk->setFocus();
  if (!FModified)
    return;
  bool Ok = true;
  QString Message;
  ValidateOptions(Ok, Message);
  if (!Ok) {
    if (!Message.isEmpty())
      QMessageBox::information(this, windowTitle(), Message, QMessageBox::Ok);
    return;
  }
  try {
    if (FProperties)
      SaveOptions(*FProperties);
  } catch (const std::exception &E) {
    QMessageBox::critical(this, windowTitle(), QString::fromStdString(E.what()));
    return;
  }
  TFrmBase::ActionOkExecute();
}

// ---------------------------------------------------------------- options

namespace {

QCheckBox *MakeCheck(const QString &Text, QWidget *Parent) {
  auto *B = new QCheckBox(Text, Parent);
  B->setAccessibleName(QString(Text).replace(QLatin1String("&&"), QLatin1String("&")));
  return B;
}

QSpinBox *MakeSpin(int Min, int Max, const QString &Name, QWidget *Parent) {
  auto *S = new QSpinBox(Parent);
  S->setRange(Min, Max);
  S->setAccessibleName(Name);
  return S;
}

} // namespace

TFrmOptions::TFrmOptions(QWidget *Parent) : TFrmBaseOptions(Parent) {
  AddPage(tr("General"), MakeGeneralPage());
  AddPage(tr("Attachments"), MakeAttachmentsPage());
  AddPage(tr("Global Hot Keys"), MakeHotKeysPage());
  AddPage(tr("Task list and tree"), MakeTaskListPage());
  AddPage(tr("Sounds"), MakeSoundsPage());
  UpdateEnabling();
  resize(640, 400);
}

TFrmOptions::~TFrmOptions() { StopSound(); }

void TFrmOptions::Watch(QCheckBox *Box) {
  connect(Box, &QCheckBox::toggled, this, [this] {
    UpdateEnabling();
    SetModified(true);
  });
}

QWidget *TFrmOptions::MakeGeneralPage() {
  auto *Page = new QWidget(this);
  cbAutoStart = MakeCheck(tr("Automatically load program on startup"), Page);
  cbStartupMinimize = MakeCheck(tr("Run program minimized"), Page);
  cbMinimizeToTray = MakeCheck(tr("Minimize to tray"), Page);
  cbDTRoundType = new TOVImageComboBox(Page);
  cbDTRoundType->setAccessibleName(tr("Format Estimated&Actual time:"));
  cbDTRoundType->AddItem({tr("Default"), -1, 0});
  cbDTRoundType->AddItem({tr("In Hours"), -1, 1});
  cbDTRoundType->AddItem({tr("In Days"), -1, 2});
  cbAssigneToOwner = MakeCheck(tr("Assign task to owner by default"), Page);
  cbHideInactiveStatuses = MakeCheck(tr("Hide inactive statuses in filter list"), Page);
  auto *L = new QVBoxLayout(Page);
  L->addWidget(cbAutoStart);
  L->addWidget(cbStartupMinimize);
  L->addWidget(cbMinimizeToTray);
  auto *Row = new QHBoxLayout;
  auto *Label = new QLabel(tr("Format Estimated&&Actual time:"), Page);
  Label->setBuddy(cbDTRoundType);
  Row->addWidget(Label);
  Row->addWidget(cbDTRoundType);
  Row->addStretch(1);
  L->addLayout(Row);
  L->addWidget(cbAssigneToOwner);
  L->addWidget(cbHideInactiveStatuses);
  L->addStretch(1);
  for (QCheckBox *B :
       {cbAutoStart, cbStartupMinimize, cbMinimizeToTray, cbAssigneToOwner, cbHideInactiveStatuses})
    Watch(B);
  connect(cbDTRoundType, &QComboBox::currentIndexChanged, this, [this] { SetModified(true); });
  return Page;
}

QWidget *TFrmOptions::MakeAttachmentsPage() {
  auto *Page = new QWidget(this);
  seMaxFileSize = MakeSpin(1, 100, tr("File size limit (MBytes):"), Page);
  auto *L = new QFormLayout(Page);
  // A number of at most three digits: the box keeps its own width.
  L->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  L->addRow(tr("File size limit (MBytes):"), seMaxFileSize);
  connect(seMaxFileSize, &QSpinBox::valueChanged, this, [this] { SetModified(true); });
  return Page;
}

QWidget *TFrmOptions::MakeHotKeysPage() {
  auto *Page = new QWidget(this);
  auto *G = new QGridLayout(Page);
  const QString Captions[] = {tr("Restore from tray"), tr("Minimize to tray"),
                              tr("Create new task")};
  for (int R = 0; R < 3; ++R) {
    THotKeyRow &Row = HotKeyRows[R];
    Row.Enabled = MakeCheck(Captions[R], Page);
    Row.Ctrl = MakeCheck(tr("Ctrl"), Page);
    Row.Shift = MakeCheck(tr("Shift"), Page);
    Row.Alt = MakeCheck(tr("Alt"), Page);
    Row.Win = MakeCheck(tr("Win"), Page);
    for (QCheckBox *B : {Row.Ctrl, Row.Shift, Row.Alt, Row.Win})
      B->setAccessibleName(Captions[R] + QStringLiteral(": ") + B->text());
    Row.Key = new TOVImageComboBox(Page);
    Row.Key->setAccessibleName(Captions[R] + QStringLiteral(": ") + tr("Key"));
    for (int K = 1; K <= HotKeyLastKey; ++K)
      Row.Key->AddItem({QString::fromStdString(HotKeyName(K)), -1, K});
    Row.Key->SetId(HotKeyByName("A"));
    G->addWidget(Row.Enabled, R * 2, 0, 1, 5);
    G->addWidget(Row.Ctrl, R * 2 + 1, 0);
    G->addWidget(Row.Shift, R * 2 + 1, 1);
    G->addWidget(Row.Alt, R * 2 + 1, 2);
    G->addWidget(Row.Win, R * 2 + 1, 3);
    G->addWidget(Row.Key, R * 2 + 1, 4);
    for (QCheckBox *B : {Row.Enabled, Row.Ctrl, Row.Shift, Row.Alt, Row.Win})
      Watch(B);
    connect(Row.Key, &QComboBox::currentIndexChanged, this, [this] { SetModified(true); });
  }
  G->setColumnStretch(5, 1);
  G->setRowStretch(6, 1);
  return Page;
}

QWidget *TFrmOptions::MakeTaskListPage() {
  auto *Page = new QWidget(this);
  seRowHeight = MakeSpin(0, 40, tr("Row height(0 - Auto):"), Page);
  cbHighlightOverdueTask = MakeCheck(tr("Highlight overdue task"), Page);
  auto MakeColor = [&](const QString &Name) {
    auto *C = new widgets::TColorPicker(Page);
    C->setAccessibleName(Name);
    connect(C, &widgets::TColorPicker::ColorChanged, this, [this] { SetModified(true); });
    return C;
  };
  auto MakeDuration = [&](const QString &Name) {
    auto *D = new TDurationEdit(Page);
    D->setAccessibleName(Name);
    connect(D, &QComboBox::currentTextChanged, this, [this] { SetModified(true); });
    return D;
  };
  cpOverdueColor = MakeColor(tr("Overdue color:"));
  cpColorBefore1 = MakeColor(tr("Color:") + QStringLiteral(" 1"));
  deOverdue1 = MakeDuration(tr("before") + QStringLiteral(" 1"));
  cpColorBefore2 = MakeColor(tr("Color:") + QStringLiteral(" 2"));
  deOverdue2 = MakeDuration(tr("before") + QStringLiteral(" 2"));
  cbHighlightTaskGroup = MakeCheck(tr("Highlight task group on tree view:"), Page);
  cpTaskGroupColor = MakeColor(tr("Color:") + QStringLiteral(" ") + tr("task group"));
  cbViewNoteAsPlainText = MakeCheck(tr("Show note as plain text"), Page);

  auto *L = new QGridLayout(Page);
  L->addWidget(new QLabel(tr("Row height(0 - Auto):"), Page), 0, 0);
  L->addWidget(seRowHeight, 0, 1);
  L->addWidget(cbHighlightOverdueTask, 1, 0, 1, 4);
  L->addWidget(new QLabel(tr("Overdue color:"), Page), 2, 0);
  L->addWidget(cpOverdueColor, 2, 1);
  L->addWidget(new QLabel(tr("Color:"), Page), 3, 0);
  L->addWidget(cpColorBefore1, 3, 1);
  L->addWidget(new QLabel(tr("before"), Page), 3, 2);
  L->addWidget(deOverdue1, 3, 3);
  L->addWidget(new QLabel(tr("Color:"), Page), 4, 0);
  L->addWidget(cpColorBefore2, 4, 1);
  L->addWidget(new QLabel(tr("before"), Page), 4, 2);
  L->addWidget(deOverdue2, 4, 3);
  L->addWidget(cbHighlightTaskGroup, 5, 0, 1, 4);
  L->addWidget(new QLabel(tr("Color:"), Page), 6, 0);
  L->addWidget(cpTaskGroupColor, 6, 1);
  L->addWidget(cbViewNoteAsPlainText, 7, 0, 1, 4);
  L->setColumnStretch(4, 1);
  L->setRowStretch(8, 1);
  connect(seRowHeight, &QSpinBox::valueChanged, this, [this] { SetModified(true); });
  for (QCheckBox *B : {cbHighlightOverdueTask, cbHighlightTaskGroup, cbViewNoteAsPlainText})
    Watch(B);
  return Page;
}

QWidget *TFrmOptions::MakeSoundsPage() {
  auto *Page = new QWidget(this);
  auto *L = new QGridLayout(Page);
  auto MakeRow = [&](int Row, const QString &Caption, QCheckBox *&Box, QLineEdit *&Edit,
                     QPushButton *&Browse, QPushButton *&Play) {
    Box = MakeCheck(Caption, Page);
    Edit = new QLineEdit(Page);
    Edit->setAccessibleName(Caption + QStringLiteral(": ") + tr("Sound file:"));
    Browse = new QPushButton(QStringLiteral("..."), Page);
    Browse->setAccessibleName(Caption + QStringLiteral(": ") + tr("Select Sound File"));
    Browse->setToolTip(tr("Select Sound File"));
    Browse->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Browse->setFixedWidth(Browse->fontMetrics().horizontalAdvance(Browse->text()) + 24);
    Play = new QPushButton(tr("Play"), Page);
    Play->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Play->setAccessibleName(Caption + QStringLiteral(": ") + tr("Play"));
    L->addWidget(Box, Row, 0, 1, 4);
    L->addWidget(new QLabel(tr("Sound file:"), Page), Row + 1, 0);
    L->addWidget(Edit, Row + 1, 1);
    L->addWidget(Browse, Row + 1, 2);
    L->addWidget(Play, Row + 1, 3);
    Watch(Box);
    connect(Edit, &QLineEdit::textChanged, this, [this] { SetModified(true); });
    connect(Browse, &QPushButton::clicked, this, [this, Edit] {
      const QString File = QFileDialog::getOpenFileName(
          this, tr("Select Sound File"), Edit->text(),
          FileFilterToQt(tr("Media Files") + QStringLiteral("|*.wav")));
      if (!File.isEmpty())
        Edit->setText(File);
    });
    connect(Play, &QPushButton::clicked, this, [this, Edit] { PlaySound(Edit->text()); });
  };
  MakeRow(0, tr("Play Sound On Reminder"), cbReminderSound, eReminderSoundFile, bReminderBrowse,
          bReminderPlay);
  MakeRow(2, tr("Play Sound On Notification"), cbNotificationSound, eNotificationSoundFile,
          bNotificationBrowse, bNotificationPlay);
  L->setColumnStretch(1, 1);
  L->setRowStretch(4, 1);
  return Page;
}

void TFrmOptions::UpdateEnabling() {
  for (THotKeyRow &Row : HotKeyRows) {
    const bool On = Row.Enabled->isChecked();
    for (QWidget *W :
         std::initializer_list<QWidget *>{Row.Ctrl, Row.Shift, Row.Alt, Row.Win, Row.Key})
      W->setEnabled(On);
  }
  const bool Overdue = cbHighlightOverdueTask->isChecked();
  for (QWidget *W : std::initializer_list<QWidget *>{cpOverdueColor, cpColorBefore1, cpColorBefore2,
                                                     deOverdue1, deOverdue2})
    W->setEnabled(Overdue);
  cpTaskGroupColor->setEnabled(cbHighlightTaskGroup->isChecked());
  for (auto [Box, Edit, Browse, Play] :
       {std::tuple{cbReminderSound, eReminderSoundFile, bReminderBrowse, bReminderPlay},
        std::tuple{cbNotificationSound, eNotificationSoundFile, bNotificationBrowse,
                   bNotificationPlay}}) {
    for (QWidget *W : std::initializer_list<QWidget *>{Edit, Browse, Play})
      W->setEnabled(Box->isChecked());
  }
}

void TFrmOptions::LoadOptions(TOVAppPropertiesMng &P) {
  cbAutoStart->setChecked(P.AutoStart());
  cbStartupMinimize->setChecked(P.StartupMinimize());
  cbMinimizeToTray->setChecked(P.MinimizeToTray());
  cbDTRoundType->SetId(static_cast<int>(P.DTRoundType()));
  cbAssigneToOwner->setChecked(P.AssigneToOwner());
  cbHideInactiveStatuses->setChecked(P.HideInactiveStatusesInFilter());
  seMaxFileSize->setValue(P.MaxFileSize());
  if (THotKeySet *H = P.AMHotKeys(); H && H->Count() > 2) {
    for (std::size_t I = 0; I < HotKeyRows.size(); ++I) {
      const THotKey &K = H->Item(I);
      THotKeyRow &Row = HotKeyRows[I];
      Row.Enabled->setChecked(K.Enabled);
      Row.Ctrl->setChecked(K.Modifiers & HotKeyCtrl);
      Row.Shift->setChecked(K.Modifiers & HotKeyShift);
      Row.Alt->setChecked(K.Modifiers & HotKeyAlt);
      Row.Win->setChecked(K.Modifiers & HotKeyWin);
      Row.Key->SetId(K.Key);
    }
  }
  seRowHeight->setValue(P.RowHeight());
  cbHighlightOverdueTask->setChecked(P.HighlightOverdueTask());
  cpOverdueColor->SetColor(ColorToQColor(P.OverdueTaskColor()));
  cpColorBefore1->SetColor(ColorToQColor(P.OverdueTaskColorBefore1()));
  cpColorBefore2->SetColor(ColorToQColor(P.OverdueTaskColorBefore2()));
  deOverdue1->SetDays(P.DurationOverdue1());
  deOverdue2->SetDays(P.DurationOverdue2());
  cbHighlightTaskGroup->setChecked(P.HighlightTaskGroup());
  cpTaskGroupColor->SetColor(ColorToQColor(P.TaskGroupColor()));
  cbViewNoteAsPlainText->setChecked(P.ViewNoteAsPlainText());
  cbReminderSound->setChecked(P.ReminderSoundEnable());
  eReminderSoundFile->setText(QString::fromStdString(P.ReminderSoundFile()));
  cbNotificationSound->setChecked(P.NotificationSoundEnable());
  eNotificationSoundFile->setText(QString::fromStdString(P.NotificationSoundFile()));
  UpdateEnabling();
}

void TFrmOptions::SaveOptions(TOVAppPropertiesMng &P) {
  P.BeginUpdate();
  try {
    P.SetAutoStart(cbAutoStart->isChecked());
    P.SetStartupMinimize(cbStartupMinimize->isChecked());
    P.SetMinimizeToTray(cbMinimizeToTray->isChecked());
    P.SetDTRoundType(static_cast<std::uint8_t>(cbDTRoundType->GetId().toInt()));
    P.SetAssigneToOwner(cbAssigneToOwner->isChecked());
    P.SetHideInactiveStatusesInFilter(cbHideInactiveStatuses->isChecked());
    P.SetMaxFileSize(seMaxFileSize->value());
    if (THotKeySet *H = P.AMHotKeys(); H && H->Count() > 2) {
      for (std::size_t I = 0; I < HotKeyRows.size(); ++I) {
        const THotKeyRow &Row = HotKeyRows[I];
        const QVariant Key = Row.Key->GetId();
        H->SetKey(I, Key.isValid() ? Key.toInt() : 0);
        std::uint8_t M = 0;
        if (Row.Ctrl->isChecked())
          M |= HotKeyCtrl;
        if (Row.Shift->isChecked())
          M |= HotKeyShift;
        if (Row.Alt->isChecked())
          M |= HotKeyAlt;
        if (Row.Win->isChecked())
          M |= HotKeyWin;
        H->SetModifiers(I, M);
        // Setting the state registers the new combination anew.
        H->SetEnabled(I, Row.Enabled->isChecked());
      }
    }
    P.SetRowHeight(seRowHeight->value());
    P.SetHighlightOverdueTask(cbHighlightOverdueTask->isChecked());
    P.SetOverdueTaskColor(QColorToColor(cpOverdueColor->Color()));
    P.SetOverdueTaskColorBefore1(QColorToColor(cpColorBefore1->Color()));
    P.SetOverdueTaskColorBefore2(QColorToColor(cpColorBefore2->Color()));
    P.SetDurationOverdue1(deOverdue1->GetDays());
    P.SetDurationOverdue2(deOverdue2->GetDays());
    P.SetHighlightTaskGroup(cbHighlightTaskGroup->isChecked());
    P.SetTaskGroupColor(QColorToColor(cpTaskGroupColor->Color()));
    P.SetViewNoteAsPlainText(cbViewNoteAsPlainText->isChecked());
    P.SetReminderSoundEnable(cbReminderSound->isChecked());
    P.SetReminderSoundFile(eReminderSoundFile->text().toStdString());
    P.SetNotificationSoundEnable(cbNotificationSound->isChecked());
    P.SetNotificationSoundFile(eNotificationSoundFile->text().toStdString());
  } catch (...) {
    P.EndUpdate();
    throw;
  }
  P.EndUpdate();
  P.Save();
}

void TFrmOptions::PlaySound(const QString &FileName) {
  if (FileName.isEmpty())
    return;
#ifdef ZEL_HAVE_MULTIMEDIA
  StopSound();
  if (!FSound)
    FSound = new QSoundEffect(this);
  FSound->setSource(QUrl::fromLocalFile(FileName));
  FSound->play();
#endif
}

void TFrmOptions::StopSound() {
#ifdef ZEL_HAVE_MULTIMEDIA
  if (FSound)
    FSound->stop();
#endif
}

void TFrmOptions::done(int Result) {
  StopSound();
  TFrmBaseOptions::done(Result);
}

} // namespace zel::client
