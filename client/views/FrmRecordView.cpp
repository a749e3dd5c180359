#include "client/views/FrmRecordView.h"

#include "widgets/VerticalGrid.h"

#include <QVBoxLayout>

namespace zel::client {

using protocol::TDataSetEvent;

TFrmRecordView::TFrmRecordView(QWidget *Parent) : TFrmBase(Parent) {
  setObjectName(QStringLiteral("FrmRecordView"));
  setWindowTitle(tr("FrmRecordView"));
  setAccessibleName(tr("Record view"));
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  setAttribute(Qt::WA_DeleteOnClose, true);
  FGrid = new widgets::TVerticalGrid(this);
  FGrid->setObjectName(QStringLiteral("vg"));
  FGrid->setAccessibleName(tr("Record fields"));
  auto *L = new QVBoxLayout(this);
  L->setContentsMargins(4, 4, 4, 4);
  L->addWidget(FGrid);
  resize(360, 260);
}

TFrmRecordView::~TFrmRecordView() { SetDataSet(nullptr); }

void TFrmRecordView::SetDataSet(protocol::TMemData *DataSet) {
  if (FDataSet && FObserver)
    FDataSet->RemoveObserver(FObserver);
  FObserver = 0;
  FDataSet = DataSet;
  if (FDataSet) {
    FObserver = FDataSet->AddObserver([this](TDataSetEvent Event, int) {
      if (Event == TDataSetEvent::LayoutChanged)
        Rebuild();
      else
        ShowValues();
    });
    Rebuild();
  }
}

void TFrmRecordView::Rebuild() {
  FGrid->BeginUpdate();
  while (FGrid->RowCount() > 0)
    FGrid->RemoveRow(FGrid->Row(FGrid->RowCount() - 1));
  // Field 0 is the dataset's own record counter, not a field of the record.
  for (int I = 1; I < FDataSet->FieldCount(); ++I) {
    const QString Name = QString::fromStdString(FDataSet->Field(I).FieldName());
    FGrid->AddEditorRow(nullptr, Name, Name, widgets::TVGEditorKind::vekText);
  }
  FGrid->EndUpdate();
  ShowValues();
}

void TFrmRecordView::ShowValues() {
  if (!FDataSet)
    return;
  for (int I = 1; I < FDataSet->FieldCount() && I - 1 < FGrid->RowCount(); ++I) {
    const protocol::TField &F = FDataSet->Field(I);
    FGrid->Row(I - 1)->SetValue(F.IsNull() ? QVariant()
                                           : QVariant(QString::fromStdString(F.AsString())));
  }
}

} // namespace zel::client
