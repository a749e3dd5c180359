#include "widgets/RichTextEdit.h"

#include <QMouseEvent>
#include <QTextBlock>

#include "platform/rtf/Rtf.h"
#include "widgets/RtfTextDocument.h"

namespace zel::widgets {

TRichTextEdit::TRichTextEdit(QWidget *Parent) : QTextEdit(Parent) {
  setAccessibleName(tr("Rich text"));
  setAcceptRichText(true);
}

bool TRichTextEdit::LoadRtf(const std::string &Rtf) {
  FLastError.clear();
  if (!rtf::LooksLikeRtf(Rtf)) {
    setPlainText(QString::fromStdString(Rtf));
    document()->setModified(false);
    return true;
  }
  const rtf::TRtfReadResult Result = rtf::TRtfReader().Read(Rtf);
  TRtfTextDocument::Load(Result.Document, *document());
  document()->setModified(false);
  if (Result.Damaged)
    FLastError = QString::fromStdString(Result.Error);
  return !Result.Damaged;
}

std::string TRichTextEdit::SaveRtf() const {
  return rtf::TRtfWriter::Write(TRtfTextDocument::Save(*document()));
}

QString TRichTextEdit::PlainText() const {
  return QString::fromStdString(rtf::PlainTextOf(TRtfTextDocument::Save(*document())));
}

bool TRichTextEdit::IsEmpty() const {
  const QTextDocument *D = document();
  return D->isEmpty() || (D->blockCount() == 1 && D->firstBlock().length() <= 1);
}

bool TRichTextEdit::Modified() const { return document()->isModified(); }

void TRichTextEdit::SetModified(bool Modified) { document()->setModified(Modified); }

void TRichTextEdit::mouseReleaseEvent(QMouseEvent *Event) {
  QTextEdit::mouseReleaseEvent(Event);
  if (Event->button() != Qt::LeftButton)
    return;
  if (!isReadOnly() && !(Event->modifiers() & Qt::ControlModifier))
    return; // a click while editing places the cursor
  const QString Href = anchorAt(Event->position().toPoint());
  if (!Href.isEmpty())
    emit LinkActivated(Href);
}

} // namespace zel::widgets
