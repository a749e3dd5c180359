// TFrmRecordView: the current row of a dataset shown one field a line in
// a vertical grid, following the dataset's cursor and edits. Kept on top,
// freed when closed. Main thread only; the dataset must outlive the form
// or be unbound first.
#pragma once

#include "client/ui/FrmBase.h"
#include "protocol/MemData.h"

namespace zel::widgets {
class TVerticalGrid;
}

namespace zel::client {

class TFrmRecordView : public TFrmBase {
  Q_OBJECT
public:
  explicit TFrmRecordView(QWidget *Parent = nullptr);
  ~TFrmRecordView() override;

  // Binds DataSet (nullptr unbinds) and rebuilds the rows: one per field
  // (the dataset's RecId left out), in field order, named after the field.
  void SetDataSet(protocol::TMemData *DataSet);
  protocol::TMemData *DataSet() const { return FDataSet; }
  widgets::TVerticalGrid *vg() const { return FGrid; }

private:
  void Rebuild();
  void ShowValues();

  widgets::TVerticalGrid *FGrid;
  protocol::TMemData *FDataSet = nullptr;
  int FObserver = 0;
};

} // namespace zel::client
