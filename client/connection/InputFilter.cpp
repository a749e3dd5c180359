#include "client/connection/InputFilter.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace zel::client {

TInputFilter::TInputFilter(std::function<bool()> Waiting, QObject *Parent)
    : QObject(Parent), FWaiting(std::move(Waiting)) {
  if (QCoreApplication::instance())
    QCoreApplication::instance()->installEventFilter(this);
}

TInputFilter::~TInputFilter() {
  if (QCoreApplication::instance())
    QCoreApplication::instance()->removeEventFilter(this);
}

bool TInputFilter::eventFilter(QObject *Watched, QEvent *Event) {
  switch (Event->type()) {
  case QEvent::KeyPress:
  case QEvent::KeyRelease:
  case QEvent::ShortcutOverride:
  case QEvent::Shortcut:
  case QEvent::InputMethod:
  case QEvent::ContextMenu: break;
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonRelease:
  case QEvent::MouseButtonDblClick: {
    const auto Button = static_cast<QMouseEvent *>(Event)->button();
    if (Button != Qt::LeftButton && Button != Qt::RightButton && Button != Qt::MiddleButton)
      return false;
    break;
  }
  default: return false;
  }
  if (!FWaiting || !FWaiting())
    return false;
  if (Event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent *>(Event)->button() == Qt::LeftButton) {
    // The grab would otherwise outlive the release that should end it.
    QWidget *Grabber = QWidget::mouseGrabber();
    if (Grabber) {
      // The event reaches the top-level window first, then the widget.
      auto *Widget = qobject_cast<QWidget *>(Watched);
      auto *Window = qobject_cast<QWindow *>(Watched);
      if ((Widget && Widget->window() == Grabber->window()) ||
          (Window && Grabber->window()->windowHandle() == Window))
        Grabber->releaseMouse();
    }
  }
  ++FDropped;
  return true;
}

} // namespace zel::client
