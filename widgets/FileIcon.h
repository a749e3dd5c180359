// The icons of a file type, by the file name's extension: the desktop's
// MIME database names the type, the icon theme gives its picture, and
// Qt's file icon provider, then the style's file icon, stand in when the
// theme has none. Main thread only (it needs a QApplication).
#pragma once

#include <QByteArray>
#include <QPixmap>
#include <QString>

namespace zel::widgets {

inline constexpr int FileIconLargeSize = 32;
inline constexpr int FileIconSmallSize = 16;

// The large (32 x 32) and small (16 x 16) icons of FileName's type; either
// out value may be null. False, with both set to null pixmaps, when no
// icon was found. The file need not exist.
bool GetFileIcon(const QString &FileName, QPixmap *Large, QPixmap *Small);
// The small icon as PNG bytes; empty when there is none.
QByteArray GetFileIconPng(const QString &FileName);

} // namespace zel::widgets
