// platform/rtf: our RTF codec. Start here.
//
// - TRtfDocument (RtfDocument.h): the document model, plain values.
// - TRtfReader (RtfReader.h): RTF to the model; bounded, never throws.
// - TRtfWriter (RtfWriter.h): the model to RTF.
// - RtfToText (RtfToText.h): the plain text a rich-text control shows.
// - The \fcharset character sets and their code pages (RtfCharsets.h).
//
// Not for display: nothing here lays out or paints, and it uses no Qt; the
// editor's bridge to QTextDocument lives in widgets/.
#pragma once

#include "platform/rtf/RtfCharsets.h"
#include "platform/rtf/RtfDocument.h"
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfToText.h"
#include "platform/rtf/RtfWriter.h"
