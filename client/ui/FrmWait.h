// The wait pop-up: one small frameless "Please wait..." window in the
// middle of the screen with an animation and a line of text, and the busy
// cursor while it is shown. Nested operations push their own text and get
// the outer one back when they end. Also GetShiftState, the modifier keys
// held now. Main thread only.
#pragma once

#include "client/connection/ConnectionUI.h"

#include <QLabel>
#include <QWidget>

#include <string>

class QLayout;
class QMovie;

namespace zel::client {

class TFrmWait : public QWidget {
  Q_OBJECT

public:
  explicit TFrmWait(QWidget *Parent = nullptr);
  QLabel *img = nullptr;
  QLabel *lText = nullptr;
  // Sets the text, the width that fits it and centres the window.
  void SetText(const QString &Text);

private:
  QMovie *FMovie = nullptr;
  QLayout *FPanelLayout = nullptr;
  int FFrameWidth = 0;
};

// Shows Text; true when the window was already shown (a nested call).
bool ShowWaitMessage(const QString &Text);
// Replaces the shown text without touching the stack; nothing when hidden.
void SetWaitMessage(const QString &Text);
// One level less (the previous text comes back), or every level with
// Force; the window closes and the cursor comes back at the last level.
// Nothing when hidden.
void HideWaitMessage(bool Force = false);
// The shown window, nullptr when hidden (for tests and the lost-connection
// dialog).
TFrmWait *WaitForm();

// Bit 0 Shift, bit 1 Alt, bit 2 Ctrl.
enum TShiftStateBits : int { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
int GetShiftState();
// The same for a given set of Qt modifiers.
int ShiftStateOf(Qt::KeyboardModifiers Modifiers);

// The connection module's wait port on this pop-up; the program derives
// its full TConnectionUI from it (the wizard and the other windows).
class TWaitConnectionUI : public TConnectionUI {
public:
  void ShowWaitMessage(const std::string &Text) override;
  void HideWaitMessage() override;
};

} // namespace zel::client
