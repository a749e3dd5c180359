#include "widgets/FileIcon.h"

#include <QApplication>
#include <QBuffer>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QStyle>

namespace zel::widgets {

namespace {

QIcon IconOf(const QString &FileName) {
  const QMimeType Type = QMimeDatabase().mimeTypeForFile(FileName, QMimeDatabase::MatchExtension);
  if (Type.isValid() && !Type.isDefault()) {
    QIcon Icon = QIcon::fromTheme(Type.iconName());
    if (Icon.isNull())
      Icon = QIcon::fromTheme(Type.genericIconName());
    if (!Icon.isNull())
      return Icon;
  }
  QIcon Icon = QFileIconProvider().icon(QFileInfo(FileName));
  if (Icon.isNull())
    Icon = QIcon::fromTheme(QStringLiteral("application-octet-stream"));
  if (Icon.isNull() && QApplication::style())
    Icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
  return Icon;
}

} // namespace

bool GetFileIcon(const QString &FileName, QPixmap *Large, QPixmap *Small) {
  const QIcon Icon = IconOf(FileName);
  const QPixmap L = Icon.isNull() ? QPixmap() : Icon.pixmap(FileIconLargeSize, FileIconLargeSize);
  const QPixmap S = Icon.isNull() ? QPixmap() : Icon.pixmap(FileIconSmallSize, FileIconSmallSize);
  const bool Found = !L.isNull() || !S.isNull();
  if (Large)
    *Large = Found ? L : QPixmap();
  if (Small)
    *Small = Found ? S : QPixmap();
  return Found;
}

QByteArray GetFileIconPng(const QString &FileName) {
  QPixmap Small;
  if (!GetFileIcon(FileName, nullptr, &Small) || Small.isNull())
    return {};
  QByteArray Bytes;
  QBuffer Buffer(&Bytes);
  Buffer.open(QIODevice::WriteOnly);
  Small.save(&Buffer, "PNG");
  return Bytes;
}

} // namespace zel::widgets
