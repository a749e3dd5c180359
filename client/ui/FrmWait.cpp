#include "client/ui/FrmWait.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMovie>
#include <QScreen>

#include <memory>
#include <vector>

namespace zel::client {

namespace {

struct TWaitState {
  TFrmWait *Form = nullptr;
  std::vector<QString> TextStack; // index 0 is the top
};

TWaitState &State() {
  static TWaitState S;
  return S;
}

void ProcessPending() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

} // namespace

TFrmWait::TFrmWait(QWidget *Parent)
    : QWidget(Parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("FrmWait"));
  setAccessibleName(tr("Please wait..."));
  auto *Outer = new QHBoxLayout(this);
  Outer->setContentsMargins(0, 0, 0, 0);
  auto *Panel1 = new QFrame(this);
  Panel1->setFrameShape(QFrame::Box);
  Outer->addWidget(Panel1);
  auto *L = new QHBoxLayout(Panel1);
  FPanelLayout = L;
  FFrameWidth = Panel1->frameWidth();
  L->setContentsMargins(8, 8, 8, 8);
  img = new QLabel(Panel1);
  img->setFixedSize(32, 32);
  img->setAccessibleName(tr("Busy"));
  FMovie = new QMovie(QStringLiteral(":/client/ui/resources/wait.gif"), QByteArray(), this);
  img->setMovie(FMovie);
  FMovie->start();
  lText = new QLabel(tr("Please wait..."), Panel1);
  lText->setAccessibleName(tr("Wait message"));
  L->addWidget(img);
  L->addWidget(lText, 1);
  setFixedHeight(32 + 2 * 8 + 2);
}

void TFrmWait::SetText(const QString &Text) {
  const QFontMetrics M(lText->font());
  // Room for the text, the picture and both margins.
  // Where the label starts inside the window, whether laid out yet or not.
  const QMargins M2 = FPanelLayout->contentsMargins();
  const int LabelLeft = FFrameWidth + M2.left() + img->width() + FPanelLayout->spacing();
  setFixedWidth(M.horizontalAdvance(Text) + 3 * M.height() + LabelLeft - 15);
  lText->setText(Text);
  if (const QScreen *S = QGuiApplication::primaryScreen()) {
    const QRect Area = S->availableGeometry();
    move(Area.center().x() - width() / 2, Area.center().y() - height() / 2);
  }
}

bool ShowWaitMessage(const QString &Text) {
  TWaitState &S = State();
  if (S.Form) {
    S.TextStack.insert(S.TextStack.begin(), S.Form->lText->text());
    SetWaitMessage(Text);
    return true;
  }
  S.Form = new TFrmWait();
  S.Form->setAttribute(Qt::WA_DeleteOnClose, false);
  S.Form->SetText(Text);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  S.Form->show();
  ProcessPending();
  return false;
}

void SetWaitMessage(const QString &Text) {
  TWaitState &S = State();
  if (!S.Form)
    return;
  S.Form->SetText(Text);
  ProcessPending();
}

void HideWaitMessage(bool Force) {
  TWaitState &S = State();
  if (!S.Form)
    return;
  if (Force || S.TextStack.empty()) {
    std::unique_ptr<TFrmWait> Form(S.Form);
    S.Form = nullptr;
    S.TextStack.clear();
    Form->close();
    QApplication::restoreOverrideCursor();
    if (QWidget *Active = QApplication::activeWindow())
      Active->repaint();
    return;
  }
  const QString Top = S.TextStack.front();
  SetWaitMessage(Top);
  S.TextStack.erase(S.TextStack.begin());
}

TFrmWait *WaitForm() { return State().Form; }

void TWaitConnectionUI::ShowWaitMessage(const std::string &Text) {
  client::ShowWaitMessage(QString::fromStdString(Text));
}

void TWaitConnectionUI::HideWaitMessage() { client::HideWaitMessage(false); }

int ShiftStateOf(Qt::KeyboardModifiers M) {
  int Out = 0;
  if (M.testFlag(Qt::ShiftModifier))
    Out |= ssShift;
  if (M.testFlag(Qt::AltModifier))
    Out |= ssAlt;
  if (M.testFlag(Qt::ControlModifier))
    Out |= ssCtrl;
  return Out;
}

int GetShiftState() { return ShiftStateOf(QGuiApplication::queryKeyboardModifiers()); }

} // namespace zel::client
