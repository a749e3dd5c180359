#include "widgets/PopupEdit.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QSizeGrip>
#include <QToolButton>
#include <QVBoxLayout>

namespace zel::widgets {

class TPopupEdit::TFrame : public QFrame {
public:
  explicit TFrame(TPopupEdit *Owner) : QFrame(Owner, Qt::Popup), FOwner(Owner) {
    setFrameShape(QFrame::Box);
    setAccessibleName(tr("Drop-down"));
    auto *L = new QVBoxLayout(this);
    L->setContentsMargins(2, 2, 2, 2);
    L->setSpacing(0);
    auto *Grip = new QSizeGrip(this);
    Grip->setAccessibleName(tr("Resize"));
    L->addStretch();
    L->addWidget(Grip, 0, Qt::AlignRight | Qt::AlignBottom);
  }
  void Host(QWidget *W) {
    auto *L = static_cast<QVBoxLayout *>(layout());
    delete L->takeAt(0); // the stretch or the old widget's item
    L->insertWidget(0, W, 1);
  }

protected:
  void hideEvent(QHideEvent *Event) override {
    QFrame::hideEvent(Event);
    FOwner->Closed();
  }
  void keyPressEvent(QKeyEvent *Event) override {
    if (Event->key() == Qt::Key_Escape) {
      FOwner->ClosePopup(false);
      Event->accept();
      return;
    }
    QFrame::keyPressEvent(Event);
  }

private:
  TPopupEdit *FOwner;
};

TPopupEdit::TPopupEdit(QWidget *Parent) : QWidget(Parent) {
  auto *L = new QHBoxLayout(this);
  L->setContentsMargins(0, 0, 0, 0);
  L->setSpacing(0);
  FEdit = new QLineEdit(this);
  FEdit->setReadOnly(true);
  FEdit->setAccessibleName(tr("Value"));
  FButton = new QToolButton(this);
  FButton->setArrowType(Qt::DownArrow);
  FButton->setAccessibleName(tr("Open drop-down"));
  FButton->setFocusPolicy(Qt::NoFocus);
  L->addWidget(FEdit, 1);
  L->addWidget(FButton);
  setFocusProxy(FEdit);
  FFrame = new TFrame(this);
  FFrame->hide();
  connect(FButton, &QToolButton::clicked, this,
          [this] { PoppedUp() ? ClosePopup(false) : Popup(); });
}

TPopupEdit::~TPopupEdit() { FClosing = true; }

QString TPopupEdit::Text() const { return FEdit->text(); }

void TPopupEdit::SetText(const QString &Text) { FEdit->setText(Text); }

void TPopupEdit::SetPopupWidget(QWidget *Widget) {
  if (FWidget == Widget)
    return;
  delete FWidget.data();
  FWidget = Widget;
  if (Widget)
    FFrame->Host(Widget);
}

void TPopupEdit::SetPopupSize(const QSize &Size) {
  FPopupSize = Size.expandedTo(QSize(40, 30));
  if (PoppedUp())
    FFrame->resize(FPopupSize);
}

bool TPopupEdit::PoppedUp() const { return FFrame->isVisible(); }

QFrame *TPopupEdit::PopupFrame() const { return FFrame; }

void TPopupEdit::Popup() {
  if (PoppedUp())
    return;
  emit BeforePopup();
  FAccepted = false;
  QPoint At = mapToGlobal(QPoint(0, height()));
  // Stay on the screen: open upwards when there is no room below.
  if (const QScreen *S = screen()) {
    const QRect Avail = S->availableGeometry();
    if (At.y() + FPopupSize.height() > Avail.bottom() &&
        At.y() - height() - FPopupSize.height() >= Avail.top())
      At.ry() -= height() + FPopupSize.height();
    At.rx() = std::clamp(At.x(), Avail.left(),
                         std::max(Avail.left(), Avail.right() - FPopupSize.width()));
  }
  FFrame->setGeometry(QRect(At, FPopupSize));
  FFrame->show();
  if (FWidget)
    FWidget->setFocus();
}

void TPopupEdit::ClosePopup(bool Accepted) {
  if (!PoppedUp())
    return;
  FAccepted = Accepted;
  FFrame->hide(); // Closed() reports the result
}

void TPopupEdit::Closed() {
  if (FClosing)
    return;
  FPopupSize = FFrame->size();
  const bool Accepted = FAccepted;
  FAccepted = false;
  emit CloseUp(Accepted);
  if (Accepted)
    emit EditValueChanged();
}

} // namespace zel::widgets
