#include "client/views/TreeViewCtrl.h"

#include "client/connection/RunGuarded.h"
#include "client/core/AppPropertiesMng.h"
#include "client/views/Layout.h"
#include "client/views/TaskColors.h"
#include "platform/Text.h"
#include "protocol/Packet.h"
#include "protocol/ResultContainer.h"
#include "widgets/TreeList.h"

#include <QHeaderView>

#include <algorithm>
#include <map>
#include <set>

namespace zel::client {

using protocol::TFieldValue;

namespace {

bool IsNull(const TFieldValue &V) { return std::holds_alternative<std::monostate>(V); }

std::optional<double> Number(const TFieldValue &V) {
  if (const auto *I = std::get_if<int64_t>(&V))
    return static_cast<double>(*I);
  if (const auto *D = std::get_if<double>(&V))
    return *D;
  if (const auto *B = std::get_if<bool>(&V))
    return *B ? 1.0 : 0.0;
  return std::nullopt;
}

// Nulls first; texts upper-cased.
int Compare(const TFieldValue &A, const TFieldValue &B) {
  if (IsNull(A) || IsNull(B))
    return IsNull(A) == IsNull(B) ? 0 : (IsNull(A) ? -1 : 1);
  auto X = Number(A), Y = Number(B);
  if (X && Y)
    return *X < *Y ? -1 : (*X > *Y ? 1 : 0);
  const auto *SA = std::get_if<std::string>(&A), *SB = std::get_if<std::string>(&B);
  if (SA && SB) {
    const std::string UA = platform::UpperAscii(*SA), UB = platform::UpperAscii(*SB);
    return UA < UB ? -1 : (UA > UB ? 1 : 0);
  }
  return 0;
}

} // namespace

TOVTreeViewCtrl::TOVTreeViewCtrl(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Manager,
                                 TConnectionUI &UI, QObject *Owner)
    : TOVBaseTaskTreeViewCtrl(Module, Manager, UI, Owner) {
  TrackFocus = true;
}

void TOVTreeViewCtrl::ViewAttached() {
  TOVBaseTaskTreeViewCtrl::ViewAttached();
  widgets::TTreeList *T = TreeList();
  if (!T)
    return;
  T->SetCompareHook([this](const widgets::TTreeCompareArgs &A) {
    return TreeCompare(A.Row1, A.Row2, A.Column, A.Descending);
  });
  // Column changes go into the current layout once they settle.
  for (const QMetaObject::Connection &C : FHeaderConnections)
    QObject::disconnect(C);
  FHeaderConnections = {QObject::connect(T->header(), &QHeaderView::sectionResized, this,
                                         [this] { RestartLayoutTimer(); }),
                        QObject::connect(T->header(), &QHeaderView::sectionMoved, this,
                                         [this] { RestartLayoutTimer(); })};
}

void TOVTreeViewCtrl::TreeCustomDrawCell(widgets::TTreeDrawCell &Cell) {
  TOVBaseTaskTreeViewCtrl::TreeCustomDrawCell(Cell);
  const protocol::TMemData *D = MemData();
  widgets::TTreeList *T = TreeList();
  if (!D || !T || ArchiveMode() || Cell.Row < 0 || Cell.Row >= D->RecordCount())
    return;
  auto Value = [&](const char *Field) {
    const protocol::TField *F = D->FindField(Field);
    return F ? F->ValueAt(Cell.Row) : TFieldValue();
  };
  if (Cell.Column >= 0 && Cell.Column < T->TreeModel()->Columns().ColumnCount() &&
      T->TreeModel()
              ->Columns()
              .Column(Cell.Column)
              .FieldName.compare("TimeLeft", Qt::CaseInsensitive) == 0) {
    const auto Left = Number(Value("TimeLeft"));
    if (Left && *Left < 0)
      Cell.TextColor = QColor(Qt::red);
  }
  const TOVAppPropertiesMng *P = AppProperties();
  if (P && P->HighlightTaskGroup() && !Cell.Selected && Number(Value("TASK_TYPE")) == 1.0)
    Cell.Background = StoredColorToQColor(P->TaskGroupColor());
}

void TOVTreeViewCtrl::StoreLayout(TOVLayout &Layout) {
  widgets::TTreeList *T = TreeList();
  if (!T)
    return;
  const widgets::TDataSetTableModel &Columns = T->TreeModel()->Columns();
  Layout.SetAutoWidth(T->ColumnAutoWidth());
  Layout.SetFooter(T->FooterVisible());
  Layout.Columns().Clear();
  std::vector<int> Order;
  for (int C = 0; C < Columns.ColumnCount(); ++C)
    if (!Columns.Column(C).HiddenFromCustomisation)
      Order.push_back(C);
  std::stable_sort(Order.begin(), Order.end(),
                   [T](int A, int B) { return T->ColumnPosition(A) < T->ColumnPosition(B); });
  for (const int C : Order) {
    TOVLayoutColumn &L = Layout.Columns().Add();
    L.SetName(Columns.Column(C).FieldName.toStdString());
    L.SetVisible(T->ColumnVisible(C));
    L.SetPosition(T->ColumnPosition(C));
    L.SetWidth(T->ColumnWidth(C));
    L.SetSortIndex(T->SortIndexOf(C));
    L.SetSortOrder(static_cast<uint8_t>(T->SortOrderOf(C)));
  }
}

void TOVTreeViewCtrl::ApplyLayout(TOVLayoutControlHelper &, TOVLayout &Layout) {
  widgets::TTreeList *T = TreeList();
  if (!T)
    return;
  const widgets::TDataSetTableModel &Columns = T->TreeModel()->Columns();
  T->BeginUpdate();
  T->SetColumnAutoWidth(Layout.AutoWidth());
  T->SetFooterVisible(Layout.Footer());
  std::set<std::string> Shown;
  for (int I = 0; I < Layout.Columns().Count(); ++I)
    if (const TOVLayoutColumn &L = Layout.Columns().Items(I); L.Visible())
      Shown.insert(platform::UpperAscii(L.Name()));
  std::map<std::string, int> ByName;
  for (int C = 0; C < Columns.ColumnCount(); ++C)
    if (!Columns.Column(C).HiddenFromCustomisation) {
      const std::string Name = platform::UpperAscii(Columns.Column(C).FieldName.toStdString());
      ByName[Name] = C;
      T->SetColumnVisible(C, Shown.count(Name) > 0);
    }
  T->ClearSorting();
  int Position = 0;
  for (const TOVLayoutColumn *L : Layout.Columns().ByPosition()) {
    const auto It = ByName.find(platform::UpperAscii(L->Name()));
    if (It == ByName.end())
      continue;
    T->MoveColumn(It->second, Position++);
    if (L->Width() > 0)
      T->SetColumnWidth(It->second, L->Width());
    const auto Order = static_cast<widgets::TSortOrder>(L->SortOrder());
    if (Order != widgets::soNone)
      T->SetSortOrder(It->second, Order, true);
  }
  T->EndUpdate();
}

std::optional<int> TOVTreeViewCtrl::TreeCompare(int Row1, int Row2, int Column,
                                                bool Descending) const {
  const protocol::TMemData *D = MemData();
  widgets::TTreeList *T = TreeList();
  if (!D || !T || Row1 < 0 || Row2 < 0 || Row1 >= D->RecordCount() || Row2 >= D->RecordCount())
    return std::nullopt;
  auto Value = [&](const char *Field, int Row) -> TFieldValue {
    const protocol::TField *F = D->FindField(Field);
    return F ? F->ValueAt(Row) : TFieldValue();
  };
  const auto Type1 = Number(Value("TASK_TYPE", Row1)), Type2 = Number(Value("TASK_TYPE", Row2));
  if (Type1 == 2.0 && Type2 == 2.0) {
    const QString Field = T->TreeModel()->Columns().Column(Column).FieldName;
    int R;
    if (Field.compare("id_status", Qt::CaseInsensitive) == 0)
      R = Compare(Value("STATUS_FOLLOW", Row1), Value("STATUS_FOLLOW", Row2));
    else
      R = Compare(Value(Field.toStdString().c_str(), Row1),
                  Value(Field.toStdString().c_str(), Row2));
    return Descending ? -R : R;
  }
  // Groups before tasks, and groups in their manual order, whatever the
  // sort direction.
  if (Type1 != Type2)
    return Type1 < Type2 ? -1 : 1;
  return Compare(Value("FOLLOW", Row1), Value("FOLLOW", Row2));
}

bool TOVTreeViewCtrl::CollectGroupsFromServer(const std::vector<int32_t> &IDs, bool IncludeListed,
                                              bool GroupsOnly,
                                              std::vector<std::pair<int32_t, std::string>> &List) {
  // "in ()" is no SQL: without ids there is nothing to ask.
  if (IDs.empty())
    return false;
  std::string In;
  for (int32_t ID : IDs)
    In += (In.empty() ? "" : ",") + std::to_string(ID);
  const std::string SQL =
      "select distinct TC.id_slave id_slave,T.name name from task_tree_cnt TC join tasks T on "
      "T.id=TC.id_slave where TC.id_parent in (" +
      In + ") and " + (IncludeListed ? "" : "TC.id_slave<>TC.id_parent and ") +
      (GroupsOnly ? "T.task_type = 1 and " : "") + "T.is_delete = 0 and " +
      "((select result from SP_CHECK_TASK_VISIBILITY(" + std::to_string(CurrentUserID()) +
      ",TC.id_slave))=1)";
  const size_t Before = List.size();
  BeginPacket();
  try {
    CurrentCommand().AddSQL(SQL, nullptr, SubTasksName);
    ExecutePacket();
    if (protocol::TFBResultItem *Item = ResultContainer().ItemByName(SubTasksName))
      if (protocol::TMemData *D = Item->GetDataSet()) {
        const protocol::TField *ID = D->FindField("id_slave");
        const protocol::TField *Name = D->FindField("name");
        for (int R = 0; ID && R < D->RecordCount(); ++R)
          if (auto V = Number(ID->ValueAt(R))) {
            const TFieldValue N = Name ? Name->ValueAt(R) : TFieldValue();
            const auto *S = std::get_if<std::string>(&N);
            List.push_back({static_cast<int32_t>(*V), S ? *S : std::string()});
          }
      }
  } catch (...) {
    EndPacket();
    throw;
  }
  EndPacket();
  return List.size() > Before;
}

// --- the group tree ---

TOVTaskGroupCtrl::TOVTaskGroupCtrl(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Manager,
                                   TConnectionUI &UI, QObject *Owner)
    : TOVBaseTaskTreeViewCtrl(Module, Manager, UI, Owner) {
  SQLQueryData().HardWhereItems.SetValue("task_type", "task_type=1");
  // Filter changes do not refresh the group tree; a change only repaints
  // the marks of the filtered groups.
  for (TBusEventKind K : {ekTaskFilterPresetsChanged, ekTaskFilterApplied})
    RegisterEventHandler(K, nullptr);
  RegisterEventHandler(ekTaskFilterChanged, [this](TBusEventKind, const TOVEventData &,
                                                   const std::string &) { GroupFilterChanged(); });
  StoreSettings = false;
}

void TOVTaskGroupCtrl::ViewAttached() {
  TOVBaseTaskTreeViewCtrl::ViewAttached();
  for (const QMetaObject::Connection &C : FGroupConnections)
    QObject::disconnect(C);
  FGroupConnections.clear();
  widgets::TTreeList *T = TreeList();
  if (!T)
    return;
  T->SetDragOverHook([this](const widgets::TTreeHitInfo &Hit, const QMimeData *Data) {
    const TOVBaseTGViewDragObject *D = TOVBaseTGViewDragObject::From(Data);
    if (!D || !Hit.IsNode())
      return false;
    if (AcceptedDragSource && D->SourceCtrl() == AcceptedDragSource)
      return !D->IDs().empty() &&
             GetRecordValue("TASK_TYPE", int32_t(Hit.ID)) == TFieldValue(int64_t(1));
    return CanDropOn(Hit.ID);
  });
  FGroupConnections.push_back(QObject::connect(
      T, &widgets::TTreeList::NodeDropped, this,
      [this](const widgets::TTreeHitInfo &Hit, const QMimeData *Data, Qt::KeyboardModifiers) {
        const TOVBaseTGViewDragObject *D = TOVBaseTGViewDragObject::From(Data);
        if (D && Hit.IsNode() && AcceptedDragSource && D->SourceCtrl() == AcceptedDragSource)
          RunGuarded([&] { DropRowsOn(Hit.ID, *D); });
      }));
}

bool TOVTaskGroupCtrl::DropRowsOn(int64_t Group, const TOVBaseTGViewDragObject &Drag) {
  if (!AcceptedDragSource || Drag.SourceCtrl() != AcceptedDragSource || Drag.IDs().empty() ||
      GetRecordValue("TASK_TYPE", static_cast<int32_t>(Group)) != TFieldValue(int64_t(1)))
    return false;
  FocusKeeper().ClearSelected();
  FocusKeeper().SetFocusedID(static_cast<int32_t>(Group));
  FocusKeeper().AddSelectedID(static_cast<int32_t>(Group));
  AcceptedDragSource->ChangeParent(static_cast<int32_t>(Group), Drag.IDs());
  return true;
}

void TOVTaskGroupCtrl::ChooseGroup() {
  if (TCommandAction *A = GetActionByIndex(101))
    A->Execute();
  else if (OnGroupSelected)
    OnGroupSelected(*this);
}

void TOVTaskGroupCtrl::ViewDblClick() {
  if (GetFocusedID() > 0)
    ChooseGroup();
}

void TOVTaskGroupCtrl::ViewKeyDown(int Key, Qt::KeyboardModifiers Modifiers, bool &Handled) {
  if (OnTreeKeyDown)
    OnTreeKeyDown(*this, Key, Modifiers);
  if (Key == 0) {
    Handled = true;
    return;
  }
  if (Key == Qt::Key_Space &&
      !(Modifiers & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier))) {
    ChooseGroup();
    Handled = true;
    return;
  }
  TOVBaseTaskTreeViewCtrl::ViewKeyDown(Key, Modifiers, Handled);
}

} // namespace zel::client
