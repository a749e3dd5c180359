#include "client/app/OvdeskProgram.h"

#include "client/connection/RunGuarded.h"
#include "client/filters/gui/FiltersGui.h"
#include "client/manage/EditResource.h"
#include "client/manage/Imports.h"
#include "client/manage/ReportContext.h"
#include "client/ui/FrmBaseEdit.h"
#include "client/views/RecordEditor.h"
#include "client/views/ResourceViewCtrl.h"
#include "widgets/DataSetTableModel.h"
#include "widgets/GridDataController.h"
#include "widgets/GridView.h"
#include "widgets/PopupEdit.h"
#include "widgets/VerticalGrid.h"

#include <QObject>

#include <memory>

namespace zel::client {

namespace {

// The filter panel and the custom fields, kept by the window: the window's
// shut-down still saves their settings, and the grids they show are the
// window's own.
class TFilterPanelParts : public QObject {
public:
  TFilterPanelParts(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Controllers,
                    QObject *Parent)
      : QObject(Parent), CustomFields(Module, Controllers), Filter(Module, Controllers) {
    setObjectName("FilterPanelParts");
  }
  ~TFilterPanelParts() override { SetReportContext({}); }
  TOVCustomFiledsCtrl CustomFields;
  TOVNFilterCtrl Filter;
};

void RegisterFilterPanel(TOvdeskProgram &P, TMainComposition &C) {
  TFrmMain &W = *P.Window();
  auto *Parts = new TFilterPanelParts(P.Module(), P.Controllers(), &W);
  // 5. The custom-field definitions, with their editor command.
  C.AddStep(5, [&P, &W, Parts] {
    P.Session().AttachViewCtrl(Parts->CustomFields);
    AttachCustomFields(Parts->CustomFields, &P.Session().GetEventManager(),
                       W.Command("ActionCutomFiledsEdit"));
  });
  // 6. The filter panel: its rows in each page's grid, its stored filter.
  C.AddStep(6, [&P, &W, Parts] {
    for (widgets::TVerticalGrid *G : {W.vgFilterTaskList, W.vgTaskTreeFilters, W.vgFiltersCalendar})
      AddTaskFilterGridRows(*G);
    P.Session().AttachViewCtrl(Parts->Filter);
    TTaskFilterSetup Setup;
    Setup.EventManager = &P.Session().GetEventManager();
    Setup.CurrentUserID = P.Session().CurrentUserID();
    Setup.CFManager = &Parts->CustomFields.CFManager();
    Setup.Resources = &P.Module().DataSets.qResourceList.Data();
    AttachTaskFilter(Parts->Filter, Setup);
  });
  TOVNFilterCtrl &F = Parts->Filter;
  C.Filter.Ctrl = &F;
  C.Filter.ClearBinding = [&F] {
    F.SetActionByIndex(cmdFilterSwitch, nullptr);
    F.SetActionByIndex(cmdFilterClearAll, nullptr);
    F.SetFilterLabel(nullptr);
    F.SetSummaryPanel(nullptr);
  };
  // The task view binding comes with the task views; a page without one
  // leaves the panel unbound.
  C.Filter.Bind = [&F, &W](TComposedCtrl *, const TFilterPageBinding *Binding) {
    F.SetTaskViewCtrl(nullptr);
    F.SetVerticalGrid(Binding ? W.findChild<widgets::TVerticalGrid *>(
                                    QString::fromStdString(Binding->VerticalGrid))
                              : nullptr);
    F.SetPresetsCombo(nullptr);
    F.SetPresetsSubItem(nullptr);
  };
  C.Filter.UpdateFilterText = [&F] { F.UpdateFilterText(); };
}

// The resource list page: its model, grid and controller, kept by the
// window like the filter panel.
class TResourceListParts : public QObject {
public:
  TResourceListParts(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Controllers,
                     TConnectionUI &UI, QObject *Parent)
      : QObject(Parent), Grid(&Model), Ctrl(Module, Controllers, UI) {
    setObjectName("ResourceListParts");
  }
  widgets::TDataSetTableModel Model;
  widgets::TGridDataController Grid;
  TOVResourceViewCtrl Ctrl;
};

void RegisterResourceList(TOvdeskProgram &P, TMainComposition &C) {
  TViewCtrlRow Row;
  Row.Name = ResourceListCtrlName;
  Row.PageIndex = pgResource;
  Row.Commands = {{1, "ActionNewResource"},
                  {2, "ActionEditResource"},
                  {3, "ActionDeleteResource"},
                  {44, "ActionResourceList_Refresh"},
                  {cmdDeletePresetFilters, "ActionResourceList_DeleteAllFilters"},
                  {cmdRecalcPermissions, "ActionResourceList_RecalculatePermissions"}};
  Row.Create = [&P, &C](TFrmMain &W) {
    auto *Parts = new TResourceListParts(P.Module(), P.Controllers(), P.UI(), &W);
    protocol::TMemData &Data = P.Module().DataSets.qResourceList.Data();
    AddResourceListColumns(Parts->Model);
    Parts->Model.SetDataSet(&Data);
    auto *View = new widgets::TGridView(&Parts->Grid, W.pageResource);
    View->setObjectName("GridContactsTableView");
    View->setAccessibleName(QObject::tr("Resource List"));
    W.pageResource->setCentralWidget(View);
    TOVResourceViewCtrl &R = Parts->Ctrl;
    R.SetName(ResourceListCtrlName);
    R.SetMemData(&Data);
    R.SetGridView(View);
    R.SetSession(&P.Session());
    // New, Edit and "Edit User Profile" open the resource editor.
    R.SetEditFormFactory([Make = ResourceEditorFactory(P.Session(), P.Module()),
                          &W](TOVBaseViewCtrl &) -> std::unique_ptr<TOVRecordEditor> {
      return std::make_unique<TFrmBaseEditRecordEditor>(std::unique_ptr<TFrmBaseEdit>(Make(&W)));
    });
    C.EditCurrentUser = [&R] { R.EditCurrentUser(); };
    TComposedCtrl Out;
    Out.Ctrl = &R;
    Out.SqlBacked = true;
    Out.TGView = true;
    Out.SetRefreshHold = [&R](bool Hold) { R.SetRefreshLocked(Hold); };
    Out.QueueRefresh = [&R] { R.QueueRefresh(); };
    Out.SetAutoWidthAction = [&R](TCommandAction *A) { R.SetAutoWidthAction(A); };
    return Out;
  };
  C.AddViewCtrl(std::move(Row));
}

// The two imports of the File menu and what reports need of this client.
void RegisterImportsAndReports(TOvdeskProgram &P, TMainComposition &C) {
  TFrmMain &W = *P.Window();
  W.Hooks.ImportTLXML = [&P](const std::string &File) {
    RunGuarded([&] {
      TImportTLXML Import(P.Module(), P.UI());
      Import.XMLDoc = &P.Module().xml;
      Import.EventManager = &P.Session().GetEventManager();
      Import.CurrentUserID = P.Session().CurrentUserID();
      Import.ImportFile(File);
    });
  };
  W.Hooks.ImportOutlook = [&P, &C, &W] {
    RunGuarded([&] {
      RunMailItemsImport(
          &W, MailItemsImportSession(P.Module(), P.UI(), P.Session().GetEventManager(),
                                     &C.StatusManager(), P.Session().CurrentUserID(), P.Props()));
    });
  };
  C.AddStep(6, [&P, &W] {
    TReportContext R;
    R.Module = &P.Module();
    R.UI = &P.UI();
    if (auto *Parts = W.findChild<TFilterPanelParts *>("FilterPanelParts"))
      R.CFManager = &Parts->CustomFields.CFManager();
    R.Events = &P.Session().GetEventManager();
    R.XSLTFolder = P.Props().XSLTFolder();
    SetReportContext(R);
  });
}

} // namespace

// The composition's table: each view's issue adds one entry here that
// registers its controller rows (TMainComposition::AddViewCtrl, in the
// order of the window's table), its build steps (AddStep) and its hooks
// on the window and the session.
const std::vector<TRegistration> &Registrations() {
  static const std::vector<TRegistration> Table{RegisterFilterPanel, RegisterResourceList,
                                                RegisterImportsAndReports};
  return Table;
}

} // namespace zel::client
