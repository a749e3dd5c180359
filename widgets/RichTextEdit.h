// The rich-text editor of notes and comments: a QTextEdit that loads and
// saves RTF through the codec. Links are not opened here: clicking one
// (Ctrl+click while editable) only raises LinkActivated, and the caller's
// allow-listed opener decides. Main thread only.
#pragma once

#include <QTextEdit>

#include <string>

namespace zel::widgets {

class TRichTextEdit : public QTextEdit {
  Q_OBJECT
public:
  explicit TRichTextEdit(QWidget *Parent = nullptr);

  // Shows Rtf; a text that is no RTF is shown as plain text. Returns false
  // when the document was damaged (LastError says how); what could be read
  // is shown either way. Clears Modified.
  bool LoadRtf(const std::string &Rtf);
  // The editor's content as RTF.
  std::string SaveRtf() const;
  // The text as the codec's plain text gives it: paragraphs joined by CR LF.
  QString PlainText() const;
  // No line, or one empty line.
  bool IsEmpty() const;
  QString LastError() const { return FLastError; }

  bool Modified() const;
  void SetModified(bool Modified);
  bool ReadOnly() const { return isReadOnly(); }
  void SetReadOnly(bool ReadOnly) { setReadOnly(ReadOnly); }

signals:
  void LinkActivated(const QString &Href);

protected:
  void mouseReleaseEvent(QMouseEvent *Event) override;

private:
  QString FLastError;
};

} // namespace zel::widgets
