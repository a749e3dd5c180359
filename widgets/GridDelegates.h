// Painting and in-place editors of the grid's cells, one delegate per
// editor kind (TEditorKind). Edits go through the data model's setData to
// its commit hook; the dataset itself is never written.
#pragma once

#include "widgets/DataColumn.h"

#include <QStyledItemDelegate>

#include <functional>

namespace zel::widgets {

class TDataSetTableModel;

// Main thread only. Indexes are the TDataSetTableModel's.
class TGridDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  // An editor from a higher layer for the cell, or nullptr for the kit's.
  using TFactory = std::function<QWidget *(QWidget *Parent, const TDataColumn &Column,
                                           const QModelIndex &Index)>;

  TGridDelegate(TEditorKind Kind, const TDataSetTableModel &Model, QObject *Parent = nullptr);
  TEditorKind Kind() const { return FKind; }
  void SetFactory(TFactory Factory) { FFactory = std::move(Factory); }

  void paint(QPainter *Painter, const QStyleOptionViewItem &Option,
             const QModelIndex &Index) const override;
  QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override;
  QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &Option,
                        const QModelIndex &Index) const override;
  void setEditorData(QWidget *Editor, const QModelIndex &Index) const override;
  void setModelData(QWidget *Editor, QAbstractItemModel *Model,
                    const QModelIndex &Index) const override;

  // Colours are stored as 0x00BBGGRR.
  static QColor StoredToColor(qlonglong Value);
  static qlonglong ColorToStored(const QColor &Color);

private:
  const TDataColumn &ColumnOf(const QModelIndex &Index) const;
  void PaintText(QPainter *Painter, const QStyleOptionViewItem &Option, const QString &Text,
                 Qt::Alignment Align) const;

  TEditorKind FKind;
  const TDataSetTableModel &FModel;
  TFactory FFactory;
};

} // namespace zel::widgets
