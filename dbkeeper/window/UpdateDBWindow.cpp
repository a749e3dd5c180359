#include "dbkeeper/window/UpdateDBWindow.h"

#include "widgets/GridDataController.h"
#include "widgets/GridView.h"
#include "widgets/TableCheckController.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace zel::dbkeeper {

TUpdateDBWindow::TUpdateDBWindow(TUpdateDBForm &Form, TKeeperUI &UI, QWidget *Parent)
    : client::TFrmBase(Parent), FForm(Form), FUI(UI),
      FController(std::make_unique<widgets::TTableCheckController>()) {
  setWindowTitle(tr(BatchUpdateTitle));
  auto *Layout = new QVBoxLayout(this);

  widgets::TTableCheckDataSource *Source = FController->DataSource();
  Source->AddColumn({}, QString()).Width = 24;
  Source->AddColumn({}, tr("Name")).Width = 300;
  Source->AddColumn({}, QString());
  ListData = new widgets::TGridDataController(Source, this);
  NeedUpdateDBList = new widgets::TGridView(ListData, this);
  NeedUpdateDBList->setAccessibleName(tr("Databases to update"));
  FController->SetData(&FForm.List);
  FController->SetTableView(NeedUpdateDBList);
  // only the check box takes input
  Source->Column(ucName).EditorKind = widgets::TEditorKind::ekReadOnly;
  Source->Column(ucIndex).EditorKind = widgets::TEditorKind::ekReadOnly;
  NeedUpdateDBList->SetGroupByBoxVisible(false);
  NeedUpdateDBList->SetBuiltInMenus(false);
  NeedUpdateDBList->SetColumnVisible(ucIndex, false);
  NeedUpdateDBList->SetColumnAutoWidth(true);
  Layout->addWidget(NeedUpdateDBList);

  auto *Buttons = new QHBoxLayout;
  Buttons->addStretch();
  bClose = new QPushButton(tr("Close"), this);
  bClose->setAccessibleName(tr("Close"));
  bUpdate = new QPushButton(tr("Update"), this);
  bUpdate->setAccessibleName(tr("Update"));
  bClose->setAutoDefault(false);
  bUpdate->setAutoDefault(false);
  Buttons->addWidget(bClose);
  Buttons->addWidget(bUpdate);
  Layout->addLayout(Buttons);

  connect(bClose, &QPushButton::clicked, this, &QDialog::reject);
  connect(bUpdate, &QPushButton::clicked, this, &TUpdateDBWindow::ButtonUpdateClick);
  resize(360, 300);
}

TUpdateDBWindow::~TUpdateDBWindow() = default;

void TUpdateDBWindow::ButtonUpdateClick() {
  try {
    FForm.ButtonUpdateClick();
  } catch (const std::exception &E) {
    FUI.ShowMessage(E.what());
  }
  FForm.List.DataChanged();
}

void TUpdateDBWindow::RunModal() {
  FForm.List.DataChanged();
  exec();
}

} // namespace zel::dbkeeper
