// Binds one rich-text editor to formatting actions and tool-bar combos, so
// that every rich-text area of the client (the task note, the new comment,
// the note panel) formats the same way: the actions act on the editor's
// selection, and an update pass keeps their checked states and the combos in
// step with it. F5 inserts the current date and time. Main thread only.
#pragma once

#include <QAction>
#include <QComboBox>
#include <QFontComboBox>
#include <QObject>
#include <QPointer>
#include <QTextCharFormat>

#include <array>

#include "widgets/ColorPicker.h"
#include "widgets/RichTextEdit.h"

namespace zel::client {

class TRichEditController : public QObject {
  Q_OBJECT
public:
  enum TAction {
    reBold,
    reItalic,
    reUnderline,
    reBullets,
    reFontSizeUp,
    reFontSizeDown,
    reFontDialog,
    reAlignLeft,
    reAlignCenter,
    reAlignRight,
    reFontColor,
    reFontSize,
    reFontName,
    reActionCount
  };

  explicit TRichEditController(QObject *Parent = nullptr);

  // The editor, the combos and the actions are the caller's; the controller
  // forgets each when it is destroyed.
  widgets::TRichTextEdit *RichEdit() const { return FEdit; }
  void SetRichEdit(widgets::TRichTextEdit *Edit);
  void SetFontNameCombo(QFontComboBox *Combo);
  void SetColorCombo(widgets::TColorPicker *Picker);
  // Filled with the sizes 5 to 44.
  void SetFontSizeCombo(QComboBox *Combo);
  // Filled with the identifiers of the \fcharset character sets.
  void SetCharSetCombo(QComboBox *Combo);
  QFontComboBox *FontNameCombo() const { return FFontName; }
  widgets::TColorPicker *ColorCombo() const { return FColor; }
  QComboBox *FontSizeCombo() const { return FFontSize; }
  QComboBox *CharSetCombo() const { return FCharSet; }

  // Stores the action and gives it its handler; the toggles become checkable.
  void SetAction(TAction Kind, QAction *Action);
  QAction *Action(TAction Kind) const { return FActions[Kind]; }
  void SetAction_Bold(QAction *A) { SetAction(reBold, A); }
  void SetAction_Italic(QAction *A) { SetAction(reItalic, A); }
  void SetAction_Underline(QAction *A) { SetAction(reUnderline, A); }
  void SetAction_Bullets(QAction *A) { SetAction(reBullets, A); }
  void SetAction_FontSizeUp(QAction *A) { SetAction(reFontSizeUp, A); }
  void SetAction_FontSizeDown(QAction *A) { SetAction(reFontSizeDown, A); }
  void SetAction_FontDialog(QAction *A) { SetAction(reFontDialog, A); }
  void SetAction_AlignLeft(QAction *A) { SetAction(reAlignLeft, A); }
  void SetAction_AlignCenter(QAction *A) { SetAction(reAlignCenter, A); }
  void SetAction_AlignRight(QAction *A) { SetAction(reAlignRight, A); }
  void SetAction_FontColor(QAction *A) { SetAction(reFontColor, A); }
  void SetAction_FontSize(QAction *A) { SetAction(reFontSize, A); }
  void SetAction_FontName(QAction *A) { SetAction(reFontName, A); }

  // Clears the editor's text; what is typed next has the colour, font,
  // character set, style and size of the selection before.
  void ClearKeepFont();

  // The update pass: enabled and checked states of the actions, then the
  // combos, without writing anything back into the text.
  void UpdateActions();

  // "<short date> <long time>" of now, in the user's locale.
  static QString DateTimeText();

  // The selection's size in points (the insertion point's without one).
  double SelectionSize() const;

protected:
  bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
  void Execute(TAction Kind);
  void Synchronize();
  QTextCharFormat SelectionFormat() const;
  void Apply(const QTextCharFormat &Format);
  void SetSelectionSize(double Points);
  void ToggleBullets();
  void OpenFontDialog();
  bool Editable() const;

  QPointer<widgets::TRichTextEdit> FEdit;
  QPointer<QFontComboBox> FFontName;
  QPointer<widgets::TColorPicker> FColor;
  QPointer<QComboBox> FFontSize;
  QPointer<QComboBox> FCharSet;
  std::array<QPointer<QAction>, reActionCount> FActions;
  std::array<QMetaObject::Connection, reActionCount> FActionConnections;
  QList<QMetaObject::Connection> FEditConnections;
};

} // namespace zel::client
