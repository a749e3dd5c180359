#include "client/ui/SmallControls.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSizeGrip>
#include <QStyle>
#include <QVBoxLayout>

#ifndef ZEL_PROJECT_VERSION
#define ZEL_PROJECT_VERSION "0.0"
#endif

namespace zel::client {

// --- TOVImageComboBox ---

TOVImageComboBox::TOVImageComboBox(QWidget *Parent) : QComboBox(Parent) {
  // The owner names it for what it picks.
  setAccessibleName(tr("Choice"));
}

void TOVImageComboBox::ClearItems() {
  FItems.clear();
  Rebuild();
}

void TOVImageComboBox::AddItem(const TImageComboItem &Item) {
  FItems.push_back(Item);
  const bool HasIcon = Item.ImageIndex >= 0 && size_t(Item.ImageIndex) < FImages.size();
  addItem(HasIcon ? FImages[size_t(Item.ImageIndex)] : QIcon(), Item.Description, Item.Value);
}

void TOVImageComboBox::SetImages(std::vector<QIcon> Images) {
  FImages = std::move(Images);
  Rebuild();
}

void TOVImageComboBox::Rebuild() {
  const QVariant Id = GetId();
  const bool Blocked = blockSignals(true);
  clear();
  for (const auto &Item : FItems) {
    const bool HasIcon = Item.ImageIndex >= 0 && size_t(Item.ImageIndex) < FImages.size();
    addItem(HasIcon ? FImages[size_t(Item.ImageIndex)] : QIcon(), Item.Description, Item.Value);
  }
  SetId(Id);
  blockSignals(Blocked);
}

QVariant TOVImageComboBox::GetId() const {
  return currentIndex() >= 0 ? itemData(currentIndex()) : QVariant();
}

void TOVImageComboBox::SetId(const QVariant &Id) {
  setCurrentIndex(Id.isValid() ? findData(Id) : -1);
}

// --- TDispItemList ---

void TDispItemList::SetItem(int Id, const QString &Text) {
  FItems[Id] = Text;
  Changed();
}

void TDispItemList::Changed() {
  if (OnChange)
    OnChange(*this);
}

void TDispItemList::GetIDs(std::vector<int> &List) const {
  List.clear();
  for (const auto &[Id, Text] : FItems)
    List.push_back(Id);
}

QString TDispItemList::GetText(int Id) const {
  const auto It = FItems.find(Id);
  return It == FItems.end() ? QString() : It->second;
}

// --- TStatusBarWithSizeGrip ---

TStatusBarWithSizeGrip::TStatusBarWithSizeGrip(QWidget *Parent) : QStatusBar(Parent) {
  setAccessibleName(tr("Status bar"));
  // Qt's own grip hides away from a window's corner; ours stays.
  QStatusBar::setSizeGripEnabled(false);
  auto *Grip = new QSizeGrip(this);
  Grip->setAccessibleName(tr("Size grip"));
  FGripWidget = Grip;
  addPermanentWidget(Grip);
  SetSizeGripVisible(true);
}

void TStatusBarWithSizeGrip::SetSizeGripVisible(bool On) {
  FGrip = On;
  FGripWidget->setVisible(On);
}

// --- TAbout ---

QString AboutVersionLine(const QString &Version, const QString &Comment, const QString &Edition) {
  QStringList Parts = Version.split(QLatin1Char('.'), Qt::SkipEmptyParts);
  while (Parts.size() < 4)
    Parts << QStringLiteral("0");
  QString Line = QCoreApplication::translate("TAbout", "Version") + QStringLiteral(": ") +
                 QStringList(Parts.mid(0, 3)).join(QLatin1Char('.')) + QStringLiteral(" (") +
                 QCoreApplication::translate("TAbout", "Build") + QStringLiteral(": ") +
                 Parts.at(3) + QStringLiteral(")");
  if (!Comment.isEmpty())
    Line += QStringLiteral(" ") + Comment;
  if (!Edition.isEmpty())
    Line += QStringLiteral(" ") + Edition;
  return Line;
}

TAbout::TAbout(QWidget *Parent, const QString &Version, const QString &Comment,
               const QString &Edition)
    : TFrmBase(Parent) {
  setWindowTitle(tr("About"));
  auto *L = new QVBoxLayout(this);
  auto *Icon = new QLabel(this);
  QIcon AppIcon = QApplication::windowIcon();
  if (AppIcon.isNull())
    AppIcon = style()->standardIcon(QStyle::SP_MessageBoxInformation);
  Icon->setPixmap(AppIcon.pixmap(48, 48));
  Icon->setAlignment(Qt::AlignCenter);
  Icon->setAccessibleName(tr("Application icon"));
  auto *Name = new QLabel(QApplication::applicationName(), this);
  Name->setAlignment(Qt::AlignCenter);
  Name->setAccessibleName(tr("Program name"));
  lVersion =
      new QLabel(AboutVersionLine(Version.isEmpty() ? QStringLiteral(ZEL_PROJECT_VERSION) : Version,
                                  Comment, Edition),
                 this);
  lVersion->setAlignment(Qt::AlignCenter);
  lVersion->setAccessibleName(tr("Version"));
  auto *Buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  Buttons->button(QDialogButtonBox::Ok)->setAccessibleName(tr("Ok"));
  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  L->addWidget(Icon);
  L->addWidget(Name);
  L->addWidget(lVersion);
  L->addWidget(Buttons);
  // Clicks on the labels reach the form.
  for (QLabel *Label : {Icon, Name, lVersion})
    Label->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TAbout::mousePressEvent(QMouseEvent *Event) {
  Event->accept();
  accept();
}

} // namespace zel::client
