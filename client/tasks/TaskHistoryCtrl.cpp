#include "client/tasks/TaskHistoryCtrl.h"

#include "client/core/Settings.h"
#include "protocol/qt/QtDateTime.h"
#include "widgets/GridValues.h"

#include <QFontMetrics>

namespace zel::client {

namespace {
const char *const SettingsSection = "History";
}

TOVTaskHistoryCtrl::TOVTaskHistoryCtrl(Tdm_bridge_client &Module,
                                       TBaseSimpleViewCtrlManager &Manager, TConnectionUI &UI,
                                       QObject *Owner)
    : TOVBaseTGViewCtrl(Module, Manager, UI, Owner) {
  TSQLQueryData &Q = SQLQueryData();
  Q.View = "mv_task_log";
  Q.Table = "task_log";
  SetMasterEventKind(ekFocusedTaskChanged);
  for (int K : {7, 9, 10})
    RegisterEventHandler(static_cast<TBusEventKind>(K),
                         [this](TBusEventKind Kind, const TOVEventData &D, const std::string &T) {
                           RecordChanged(Kind, D, T);
                         });
  for (TBusEventKind K : {ekCustomFieldInserted, ekCustomFieldEdited, ekCustomFieldDeleted})
    RegisterEventHandler(K, [this](TBusEventKind, const TOVEventData &, const std::string &) {
      FFilter.RebuildFields();
      FFilter.ApplyFilter();
    });
  const auto Flip = [this](TCommandAction &) { FlipSort(); };
  Commands().RegisterCommand(
      cmdHistorySortDescending, [this](TCommandAction &A) { SortUpdate(A, widgets::soDescending); },
      Flip);
  Commands().RegisterCommand(
      cmdHistorySortAscending, [this](TCommandAction &A) { SortUpdate(A, widgets::soAscending); },
      Flip);
  const auto Always = [](TCommandAction &A) { A.Enabled = true; };
  Commands().RegisterCommand(cmdHistoryFieldsMenu, Always, [](TCommandAction &) {});
  Commands().RegisterCommand(cmdHistoryInterval, Always, [](TCommandAction &) {});
  Commands().RegisterCommand(
      cmdHistoryFilterClear, [this](TCommandAction &A) { A.Enabled = FFilter.CanClear(); },
      [this](TCommandAction &) { FFilter.ClearFilter(); });
}

TOVTaskHistoryCtrl::~TOVTaskHistoryCtrl() { FFilter.SetGridView(nullptr); }

void TOVTaskHistoryCtrl::SetHistoryGridView(widgets::TGridView *View) {
  SetGridView(View);
  FFilter.SetGridView(View);
  if (!View)
    return;
  widgets::TDataSetTableModel *Model = View->Model();
  // The lines of one entry follow the entry's direction by their ID. A
  // compare hook cannot do it: the grid also asks the hook where groups
  // end, and a tie-break there splits every entry into one group per line.
  // So the ID is the second sort key, on a column of its own.
  if (Model->FindColumn(QStringLiteral("ID")) < 0) {
    widgets::TDataColumn &Id = Model->AddColumn(QStringLiteral("ID"), QStringLiteral("ID"));
    Id.Visible = false;
    Id.HiddenFromCustomisation = true;
  }
  FitDateColumn(*View);
  const int Column = EntryColumn();
  widgets::TGridDataController *Grid = View->Controller();
  Grid->SetGroupTextHook([Grid, Model, Column](const widgets::TGridGroup &G, QString &Text) {
    if (G.Column != Column || G.First >= G.End)
      return;
    const protocol::TMemData *D = Model->DataSet();
    const int Row = Grid->SortedRecords()[size_t(G.First)];
    const protocol::TField *Author = D ? D->FindField("DISP_RESOURCE") : nullptr;
    const protocol::TField *When = D ? D->FindField("DATE_MODIFIED") : nullptr;
    if (!Author || !When)
      return;
    const protocol::TFieldValue A = Author->ValueAt(Row), W = When->ValueAt(Row);
    const std::string *Name = std::get_if<std::string>(&A);
    const double *Date = std::get_if<double>(&W);
    Text = TaskLogGroupCaption(Name ? QString::fromStdString(*Name) : QString(), Date ? *Date : 0);
  });
}

// The time of a change is read whole: the column is at least as wide as
// the longest date and time of a year in the grid's own format and font.
void TOVTaskHistoryCtrl::FitDateColumn(widgets::TGridView &View) {
  widgets::TDataSetTableModel *Model = View.Model();
  const int Column = Model->FindColumn(QStringLiteral("DATE_MODIFIED"));
  if (Column < 0)
    return;
  const widgets::TDataColumn &C = Model->Column(Column);
  const QFontMetrics FM = View.fontMetrics();
  int Widest = 0;
  for (int Month = 1; Month <= 12; ++Month) {
    const auto When =
        protocol::QDateTimeToDateTime(QDateTime(QDate(2026, Month, 28), QTime(23, 58)));
    if (!When)
      continue;
    const QString Text =
        widgets::ValueText(protocol::TFieldValue(*When), protocol::ftDateTime, C.DisplayFormat);
    Widest = std::max(Widest, FM.horizontalAdvance(Text));
  }
  // The cell's margins on both sides and a little air.
  const int Needed = Widest + 24;
  if (C.Width < Needed)
    View.SetColumnWidth(Column, Needed);
}

int TOVTaskHistoryCtrl::EntryColumn() const {
  widgets::TGridView *View = GridView();
  return View ? View->Model()->FindColumn(QStringLiteral("ID_TASK_LOG")) : -1;
}

void TOVTaskHistoryCtrl::FlipSort() {
  const int Column = EntryColumn();
  if (Column < 0)
    return;
  SetEntryOrder(FlipSortOrder(GridView()->Controller()->SortOrderOf(Column)));
}

void TOVTaskHistoryCtrl::SetEntryOrder(widgets::TSortOrder Order) {
  const int Column = EntryColumn();
  if (Column < 0)
    return;
  widgets::TGridDataController *Grid = GridView()->Controller();
  Grid->SetSortOrder(Column, Order, true);
  const int Id = GridView()->Model()->FindColumn(QStringLiteral("ID"));
  if (Id >= 0)
    Grid->SetSortOrder(Id, Order, true);
}

void TOVTaskHistoryCtrl::SortUpdate(TCommandAction &A, widgets::TSortOrder CheckedOrder) {
  const int Column = EntryColumn();
  A.Enabled = Column >= 0;
  A.Checked = Column >= 0 && GridView()->Controller()->SortOrderOf(Column) == CheckedOrder;
}

void TOVTaskHistoryCtrl::PrepareQuery() {
  TOVBaseTGViewCtrl::PrepareQuery();
  TSQLQueryData &Q = SQLQueryData();
  Q.HardWhereItems.SetValue("task_id", "id_task = " + std::to_string(MasterID()));
  Q.HardWhereItems.SetValue("root_id",
                            std::to_string(MasterID()) + "<>" + std::to_string(RootTaskID()));
}

void TOVTaskHistoryCtrl::EndViewUpdate() {
  TOVBaseTGViewCtrl::EndViewUpdate();
  FFilter.RebuildAuthors();
  // The author choice was just reset to all: the filter must follow, or
  // rows of an author unchecked before the reload would stay hidden.
  FFilter.ApplyFilter();
}

void TOVTaskHistoryCtrl::SaveSettings(const std::string &FileName) {
  TOVBaseTGViewCtrl::SaveSettings(FileName);
  const int Column = EntryColumn();
  if (Column < 0)
    return;
  TSettings S(FileName);
  S.Write(SettingsSection, "sorting", int(GridView()->Controller()->SortOrderOf(Column)));
  S.UpdateFile();
}

void TOVTaskHistoryCtrl::LoadSettings(const std::string &FileName) {
  TOVBaseTGViewCtrl::LoadSettings(FileName);
  const int Column = EntryColumn();
  if (Column < 0)
    return;
  const TSettings S(FileName);
  const long long Order = S.ReadInteger(SettingsSection, "sorting", 1);
  SetEntryOrder(Order == widgets::soAscending || Order == widgets::soDescending
                    ? static_cast<widgets::TSortOrder>(Order)
                    : widgets::soNone);
}

} // namespace zel::client
