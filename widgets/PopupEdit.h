// TPopupEdit: a read-only line edit with a button that drops down a frame
// hosting the owner's widget (a dialog in popup mode, a picker tree). The
// popup rows of the vertical grid and the pickers use it.
#pragma once

#include <QFrame>
#include <QPointer>
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace zel::widgets {

// Main thread only. The frame is a Qt::Popup window whose parent is the
// edit, so focus inside it still counts as inside the edit (an item view's
// editor stays open while it shows). A click outside closes it without a
// result.
class TPopupEdit : public QWidget {
  Q_OBJECT
public:
  explicit TPopupEdit(QWidget *Parent = nullptr);
  ~TPopupEdit() override;

  QString Text() const;
  void SetText(const QString &Text);

  // The widget shown in the drop-down; the frame takes ownership (the
  // previous one is deleted).
  void SetPopupWidget(QWidget *Widget);
  QWidget *PopupWidget() const { return FWidget; }
  // Size of the drop-down; a resize by the user through the grip is kept
  // here when it closes.
  QSize PopupSize() const { return FPopupSize; }
  void SetPopupSize(const QSize &Size);

  // Drops the frame down under the edit: BeforePopup first, so the owner
  // can prepare the widget and the size.
  void Popup();
  // Closes the drop-down with a result: CloseUp(Accepted), then, when
  // accepted, EditValueChanged. Does nothing when it is not shown.
  void ClosePopup(bool Accepted);
  bool PoppedUp() const;

  QLineEdit *LineEdit() const { return FEdit; }
  QToolButton *Button() const { return FButton; }
  QFrame *PopupFrame() const;

signals:
  void BeforePopup();
  void CloseUp(bool Accepted);
  // After an accepted close-up, once the owner had its say in CloseUp.
  void EditValueChanged();

private:
  class TFrame;
  void Closed();

  QLineEdit *FEdit;
  QToolButton *FButton;
  TFrame *FFrame;
  QPointer<QWidget> FWidget;
  QSize FPopupSize{320, 240};
  bool FClosing = false;
  bool FAccepted = false;
};

} // namespace zel::widgets
