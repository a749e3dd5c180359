#include "client/views/TaskTreeViewCtrl.h"

#include "client/connection/RunGuarded.h"
#include "client/core/Utils.h"
#include "client/filters/FilterConditions.h"
#include "client/filters/FilterItem.h"
#include "client/filters/FilterManager.h"
#include "client/filters/gui/NFilterCtrl.h"
#include "client/ui/FrmBaseEdit.h"
#include "client/views/TaskColors.h"
#include "platform/IniFile.h"
#include "protocol/Packet.h"
#include "protocol/ResultContainer.h"
#include "widgets/PopupEdit.h"
#include "widgets/TreeList.h"

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace zel::client {

using protocol::TFieldValue;

namespace {

constexpr const char *ArchiveCondition =
    "((is_arch=1) or (%s=%u) or ( (is_arch = 0) and (exists(select TC2.id from task_tree_cnt "
    "TC2 left join tasks TT on TT.id = TC2.id_slave where TC2.id_parent = %s and TT.is_arch = 1) "
    ") ))";
constexpr const char *SubtaskCount = "case %s.task_type when 1 then  (select result from "
                                     "GET_SUBTASK_CNT_FOR_RES(%s.%s,%u,%u)) when 2 then null end";

// Replaces each "%s" and "%u" in order with the next of Values.
std::string Format(const std::string &Pattern, const std::vector<std::string> &Values) {
  std::string Out;
  size_t Next = 0;
  for (size_t I = 0; I < Pattern.size(); ++I) {
    if (Pattern[I] == '%' && I + 1 < Pattern.size() &&
        (Pattern[I + 1] == 's' || Pattern[I + 1] == 'u') && Next < Values.size()) {
      Out += Values[Next++];
      ++I;
    } else {
      Out += Pattern[I];
    }
  }
  return Out;
}

std::optional<int64_t> AsInt(const TFieldValue &V) {
  if (const auto *I = std::get_if<int64_t>(&V))
    return *I;
  if (const auto *D = std::get_if<double>(&V))
    return static_cast<int64_t>(*D);
  return std::nullopt;
}

QIcon NodeImage(int Index) {
  struct TImage {
    const char *Theme;
    QStyle::StandardPixmap Fallback;
  };
  static const TImage Images[] = {{"folder", QStyle::SP_DirClosedIcon},
                                  {"folder-open", QStyle::SP_DirOpenIcon},
                                  {"view-task", QStyle::SP_FileIcon},
                                  {"view-filter", QStyle::SP_DialogApplyButton}};
  if (Index < 0 || Index > 3)
    return {};
  static QIcon Cache[4];
  if (Cache[Index].isNull())
    Cache[Index] = QIcon::fromTheme(QString::fromLatin1(Images[Index].Theme),
                                    QApplication::style()->standardIcon(Images[Index].Fallback));
  return Cache[Index];
}

} // namespace

TOVBaseTaskTreeViewCtrl::TOVBaseTaskTreeViewCtrl(Tdm_bridge_client &Module,
                                                 TBaseSimpleViewCtrlManager &Manager,
                                                 TConnectionUI &UI, QObject *Owner)
    : TOVBaseTaskViewCtrl(Module, Manager, UI, Owner) {
  Commands().RegisterCommand(
      cmdNewGroup,
      [this](TCommandAction &A) {
        A.Visible = !ArchiveMode();
        A.Enabled = !ArchiveMode() && MemData() && !FEditDisabled && GetFocusedID() > 0;
      },
      [this](TCommandAction &) {
        if (!FEditDisabled)
          NewTask(1);
      });
  Commands().RegisterCommand(
      cmdSetGroupFilter,
      [this](TCommandAction &A) {
        const int32_t ID = GetFocusedID();
        A.Enabled = TreeList() && ID >= 0 && !IsRootTask(ID) && FGroupFilter &&
                    FGroupFilter->GetCurrentItem() && GetFocusedTaskType() == 1;
        TOVFilterCondition_Array *C = A.Enabled ? GroupFilterCondition() : nullptr;
        A.Checked = C && C->HasValue(std::to_string(ID));
      },
      [this](TCommandAction &) { SetGroupFilterExecute(); });
  Commands().RegisterCommand(
      cmdClearGroupFilter, [](TCommandAction &) {},
      [this](TCommandAction &) {
        TOVFilterCondition_Array *C = TreeList() ? GroupFilterCondition() : nullptr;
        if (!C || C->GetValueCount() == 0)
          return;
        InBatch([&] {
          {
            TOVFilterUpdate U(FGroupFilter);
            while (C->GetValueCount() > 0)
              C->DeleteValue(0);
          }
          FGroupFilter->Apply();
        });
      });
  for (const int32_t ID : {cmdExpandAll, cmdCollapseAll})
    Commands().RegisterCommand(
        ID, [this](TCommandAction &A) { A.Enabled = MemData() && TreeList(); },
        [this, ID](TCommandAction &) {
          if (widgets::TTreeList *T = MemData() ? TreeList() : nullptr)
            ID == cmdExpandAll ? T->FullExpand() : T->FullCollapse();
        });
  Commands().RegisterCommand(
      cmdMoveUp, [this](TCommandAction &A) { MoveUpdate(A, -1); },
      [this](TCommandAction &) { MoveAmongSiblings(-1); });
  Commands().RegisterCommand(
      cmdMoveDown, [this](TCommandAction &A) { MoveUpdate(A, 1); },
      [this](TCommandAction &) { MoveAmongSiblings(1); });
}

void TOVBaseTaskTreeViewCtrl::SetGroupFilterManager(TOVFilterManager *Manager) {
  if (Manager == FGroupFilter)
    return;
  FGroupFilter = Manager;
  if (Manager)
    GroupFilterChanged();
}

bool TOVBaseTaskTreeViewCtrl::IsInGroupFilter(int64_t ID) const {
  const TOVFilterItem *Item = FGroupFilter ? FGroupFilter->GetCurrentItem() : nullptr;
  const auto *C =
      Item ? dynamic_cast<const TOVFilterCondition_Array *>(Item->FindCondition("id_parent"))
           : nullptr;
  return C && C->HasValue(std::to_string(ID));
}

void TOVBaseTaskTreeViewCtrl::GroupFilterChanged() {
  widgets::TTreeList *T = TreeList();
  if (!T || !CanRefresh())
    return;
  T->viewport()->update();
}

TFieldValue TOVBaseTaskTreeViewCtrl::RowValue(int Row, const char *Field) const {
  const protocol::TMemData *D = MemData();
  const protocol::TField *F = D ? D->FindField(Field) : nullptr;
  if (!F || Row < 0 || Row >= D->RecordCount())
    return {};
  return F->ValueAt(Row);
}

int TOVBaseTaskTreeViewCtrl::GetNodeImageIndex(int Row) const {
  widgets::TTreeList *T = TreeList();
  if (!T || !MemData())
    return -1;
  const auto Type = AsInt(RowValue(Row, "TASK_TYPE"));
  if (Type == 2)
    return niTask;
  if (Type != 1)
    return -1;
  const auto ID = AsInt(RowValue(Row, GetKeyFieldName().c_str()));
  if (!ID)
    return -1;
  if (IsInGroupFilter(*ID))
    return niFilteredGroup;
  const QModelIndex Node = T->FindNode(*ID);
  return Node.isValid() && T->isExpanded(Node.siblingAtColumn(0)) ? niExpandedGroup
                                                                  : niCollapsedGroup;
}

void TOVBaseTaskTreeViewCtrl::TreeCustomDrawCell(widgets::TTreeDrawCell &Cell) {
  if (!MemData() || Cell.Row < 0 || Cell.Row >= MemData()->RecordCount())
    return;
  const bool Archive = ArchiveMode();
  const auto Type = AsInt(RowValue(Cell.Row, "TASK_TYPE"));
  if (!Archive && Type == 1 && AsInt(RowValue(Cell.Row, "grant_create")) == 0)
    Cell.TextColor = QColor(Qt::gray); // no right to create in it
  if (Archive && AsInt(RowValue(Cell.Row, "is_arch")) == 1)
    Cell.TextColor = QColor(Qt::gray);
  if (const auto ID = AsInt(RowValue(Cell.Row, GetKeyFieldName().c_str()));
      ID && IsInGroupFilter(*ID))
    Cell.Bold = true;
  if (Archive || Cell.Selected)
    return;
  if (const QColor C = StatusFontColor(FStatuses, RowValue(Cell.Row, "ID_STATUS")); C.isValid())
    Cell.TextColor = C;
  if (const QColor B = OverdueBackground(AppProperties(), RowValue(Cell.Row, "is_overdue"),
                                         RowValue(Cell.Row, "before_overdue_color_kind"));
      B.isValid())
    Cell.Background = B;
}

void TOVBaseTaskTreeViewCtrl::AfterQueueDelete() {
  TOVFilterManager *M = FTaskFilterCtrl ? &FTaskFilterCtrl->FilterManager() : nullptr;
  TOVFilterItem *Item = M ? M->GetCurrentItem() : nullptr;
  auto *C =
      Item ? dynamic_cast<TOVFilterCondition_Array *>(Item->FindCondition("id_parent")) : nullptr;
  if (TreeList() && C && C->GetValueCount() > 0) {
    std::vector<std::pair<int32_t, std::string>> Gone;
    CollectGroupNames(SelectedIDs(), true, Gone);
    // The filter change joins the delete's batch rather than sending one
    // of its own.
    const bool Own = FTaskFilterCtrl->OwnPacketOnUpdate;
    FTaskFilterCtrl->OwnPacketOnUpdate = false;
    try {
      TOVFilterUpdate U(M);
      for (const auto &[ID, Name] : Gone)
        C->RemoveValue(std::to_string(ID));
    } catch (...) {
      FTaskFilterCtrl->OwnPacketOnUpdate = Own;
      throw;
    }
    FTaskFilterCtrl->OwnPacketOnUpdate = Own;
  }
  TOVBaseTaskViewCtrl::AfterQueueDelete();
}

TOVFilterCondition_Array *TOVBaseTaskTreeViewCtrl::GroupFilterCondition() {
  TOVFilterItem *Item = FGroupFilter ? FGroupFilter->GetCurrentItem() : nullptr;
  if (!Item)
    return nullptr;
  TOVFilterCondition *C = Item->FindCondition("id_parent");
  if (!C) {
    C = Item->AddCondition("id_parent", "TOVFilterCondition_Array");
    if (C)
      C->SetHard(true); // survives clearing the filter
  }
  if (C)
    C->SetTitle(QCoreApplication::translate("TOVBaseTaskTreeViewCtrl", "Task Group").toStdString());
  return dynamic_cast<TOVFilterCondition_Array *>(C);
}

void TOVBaseTaskTreeViewCtrl::CollectGroupNames(
    const std::vector<int32_t> &IDs, bool IncludeListed,
    std::vector<std::pair<int32_t, std::string>> &List) const {
  const protocol::TMemData *D = MemData();
  if (!D)
    return;
  const protocol::TField *Key = D->FindField("ID"), *Parent = D->FindField("ID_PARENT"),
                         *Type = D->FindField("TASK_TYPE"), *Name = D->FindField("NAME");
  if (!Key || !Parent || !Type)
    return;
  auto NameOf = [&](int Row) {
    const TFieldValue V = Name ? Name->ValueAt(Row) : TFieldValue();
    const auto *S = std::get_if<std::string>(&V);
    return S ? *S : std::string();
  };
  std::function<void(int32_t, int)> Below = [&](int32_t ID, int Depth) {
    if (Depth > 1000)
      return; // a cycle in the rows
    for (int R = 0; R < D->RecordCount(); ++R)
      if (AsInt(Parent->ValueAt(R)) == ID && AsInt(Type->ValueAt(R)) == 1) {
        const auto Child = static_cast<int32_t>(AsInt(Key->ValueAt(R)).value_or(-1));
        if (Child == ID)
          continue;
        List.push_back({Child, NameOf(R)});
        Below(Child, Depth + 1);
      }
  };
  for (int32_t ID : IDs) {
    const int Row = RowOfKey(ID);
    if (Row < 0)
      continue;
    if (IncludeListed && AsInt(Type->ValueAt(Row)) == 1)
      List.push_back({ID, NameOf(Row)});
    Below(ID, 0);
  }
}

void TOVBaseTaskTreeViewCtrl::ChangeGroupFilter(const std::vector<int32_t> &IDs,
                                                bool WithDescendants, bool Replace) {
  TOVFilterCondition_Array *C = GroupFilterCondition();
  if (!C || IDs.empty())
    return;
  std::vector<std::pair<int32_t, std::string>> All;
  if (WithDescendants)
    CollectGroupNames(IDs, true, All);
  InBatch([&] {
    {
      TOVFilterUpdate U(FGroupFilter);
      bool Contained = false;
      for (int32_t ID : IDs) {
        Contained = C->HasValue(std::to_string(ID));
        if (Contained && !Replace) {
          if (WithDescendants) {
            std::vector<std::pair<int32_t, std::string>> Own;
            CollectGroupNames({ID}, true, Own);
            for (const auto &[G, N] : Own)
              C->RemoveValue(std::to_string(G));
          } else {
            C->RemoveValue(std::to_string(ID));
          }
        }
      }
      if (Replace)
        while (C->GetValueCount() > 0)
          C->DeleteValue(0);
      if (!Contained) {
        if (WithDescendants) {
          for (const auto &[G, N] : All)
            C->AddValue(std::to_string(G), N);
        } else {
          for (int32_t ID : IDs) {
            const TFieldValue V = GetRecordValue("NAME", ID);
            const auto *S = std::get_if<std::string>(&V);
            C->AddValue(std::to_string(ID), S ? *S : std::string());
          }
        }
      }
    }
    FGroupFilter->Apply();
  });
}

void TOVBaseTaskTreeViewCtrl::SetGroupFilterExecute() {
  const int32_t Focused = GetFocusedID();
  if (!TreeList() || Focused < 0 || IsRootTask(Focused) || !GroupFilterCondition() ||
      GetFocusedTaskType() != 1)
    return;
  ChangeGroupFilter(Selection(), true, !UI().CtrlHeld());
}

TOVBaseTaskTreeViewCtrl::~TOVBaseTaskTreeViewCtrl() {
  for (const QMetaObject::Connection &C : FTreeConnections)
    QObject::disconnect(C);
}

void TOVBaseTaskTreeViewCtrl::PrepareQuery() {
  TSQLQueryData &Q = SQLQueryData();
  const std::string Key = Q.GetViewSQLName() + "." + GetKeyFieldName();
  const std::string Root = std::to_string(RootTaskID());
  Q.HardWhereItems.SetValue("is_arch", ArchiveMode() ? Format(ArchiveCondition, {Key, Root, Key})
                                                     : std::string("is_arch=0"));
  TOVBaseTaskViewCtrl::PrepareQuery();
  Q.SetSelectItem(
      "SUBTASK_COUNT_CLEAR",
      Format(SubtaskCount, {Q.GetViewSQLName(), Q.GetViewSQLName(), GetKeyFieldName(),
                            std::to_string(CurrentUserID()), ArchiveMode() ? "1" : "0"}));
  Q.SetSelectItem("SUBTASK_COUNT_CLEAR_ALL", "Null");
}

void TOVBaseTaskTreeViewCtrl::ViewAttached() {
  TOVBaseTaskViewCtrl::ViewAttached();
  for (const QMetaObject::Connection &C : FTreeConnections)
    QObject::disconnect(C);
  FTreeConnections.clear();
  widgets::TTreeList *T = TreeList();
  if (!T)
    return;
  T->SetDragOverHook([this](const widgets::TTreeHitInfo &Hit, const QMimeData *Data) {
    return TOVBaseTGViewDragObject::From(Data) && Hit.IsNode() && CanDropOn(Hit.ID);
  });
  FTreeConnections.push_back(QObject::connect(
      T, &widgets::TTreeList::NodeDropped, this,
      [this](const widgets::TTreeHitInfo &Hit, const QMimeData *Data, Qt::KeyboardModifiers M) {
        const TOVBaseTGViewDragObject *D = TOVBaseTGViewDragObject::From(Data);
        if (D && Hit.IsNode())
          DropOn(Hit.ID, D->IDs(), M);
      }));
  T->SetStateImageHook([this](int Row) { return NodeImage(GetNodeImageIndex(Row)); });
  T->SetDrawCellHook([this](QPainter &, widgets::TTreeDrawCell &Cell, bool &) {
    RunGuarded([&] { TreeCustomDrawCell(Cell); });
  });
  // Collapsing and expanding changes a group's image.
  FTreeConnections.push_back(
      QObject::connect(T, &QTreeView::expanded, T->viewport(), qOverload<>(&QWidget::update)));
  FTreeConnections.push_back(
      QObject::connect(T, &QTreeView::collapsed, T->viewport(), qOverload<>(&QWidget::update)));
  T->FullExpand();
}

int TOVBaseTaskTreeViewCtrl::GetNodeTaskType(const QModelIndex &Node) const {
  auto V = AsInt(GetNodeValue(Node, "TASK_TYPE"));
  if (!V)
    V = AsInt(GetRecordValue("TASK_TYPE", static_cast<int32_t>(NodeID(Node))));
  return V ? static_cast<int>(*V) : -1;
}

bool TOVBaseTaskTreeViewCtrl::CanDropOn(int64_t Target) const {
  if (Target <= 0 || AsInt(GetRecordValue("TASK_TYPE", static_cast<int32_t>(Target))) != 1)
    return false;
  const auto &Sel = SelectedIDs();
  return std::find(Sel.begin(), Sel.end(), Target) == Sel.end();
}

bool TOVBaseTaskTreeViewCtrl::DropOn(int64_t Target, const std::vector<int32_t> &IDs,
                                     Qt::KeyboardModifiers Modifiers) {
  FDropTarget = -1;
  if (Target <= 0 || AsInt(GetRecordValue("TASK_TYPE", static_cast<int32_t>(Target))) != 1 ||
      std::find(IDs.begin(), IDs.end(), Target) != IDs.end())
    return false;
  FDroppedIDs = IDs;
  FDropTarget = static_cast<int32_t>(Target);
  FDropModifiers = Modifiers;
  // The command, its dialogs and its exchange run once QDrag::exec has
  // returned, not inside the drop event.
  QTimer::singleShot(0, this, [this] { RunGuarded([this] { PerformDrop(); }); });
  return true;
}

void TOVBaseTaskTreeViewCtrl::PerformDrop() {
  if (FDropTarget <= 0)
    return;
  const int32_t Target = FDropTarget;
  std::vector<int32_t> IDs = std::move(FDroppedIDs);
  const Qt::KeyboardModifiers M = FDropModifiers;
  FDropTarget = -1;
  FDroppedIDs.clear();
  if (M & Qt::ControlModifier)
    DuplicateTasks(Target, IDs);
  else if (!(M & (Qt::ShiftModifier | Qt::AltModifier)))
    ChangeParent(Target, IDs);
}

void TOVBaseTaskTreeViewCtrl::UpdateSelectedIDs(bool IncludeFocused) {
  // The tree's data controller gives its selected node ids; the base adds
  // the focused one. (Selecting them in the tree again would leave the
  // view's own list empty, and delete and the commands with nothing.)
  TOVBaseTaskViewCtrl::UpdateSelectedIDs(IncludeFocused);
}

// --- manual order ---

int TOVBaseTaskTreeViewCtrl::FollowColumn() const { return FindTreeColumn("follow"); }

bool TOVBaseTaskTreeViewCtrl::IsFollowSorted() const {
  const int F = FollowColumn();
  return TreeList() && F >= 0 && TreeList()->SortOrderOf(F) != widgets::soNone;
}

void TOVBaseTaskTreeViewCtrl::ToggleFollowSort() {
  widgets::TTreeList *T = TreeList();
  const int Follow = FollowColumn();
  if (!T || Follow < 0)
    return;
  const bool Was = IsFollowSorted();
  if (!Was) {
    FRememberedSort.clear();
    for (const auto &K : T->SortKeys())
      FRememberedSort.push_back({K.Column, K.Order});
  }
  T->BeginUpdate();
  T->ClearSorting();
  if (Was) {
    if (FRememberedSort.empty()) {
      if (const int Name = FindTreeColumn("name"); Name >= 0)
        T->SetSortOrder(Name, widgets::soAscending);
    }
    for (const auto &[Column, Order] : FRememberedSort)
      T->SetSortOrder(Column, Order, true);
  } else {
    T->SetSortOrder(Follow, widgets::soAscending);
  }
  T->EndUpdate();
}

int64_t TOVBaseTaskTreeViewCtrl::SwapSibling(int Direction) const {
  widgets::TTreeList *T = TreeList();
  if (!T || !MemData() || !IsFollowSorted() || ArchiveMode())
    return -1;
  const QModelIndex Node = T->currentIndex().siblingAtColumn(0);
  const int64_t ID = NodeID(Node);
  if (ID <= 0 || IsRootTask(static_cast<int32_t>(ID)))
    return -1;
  const QModelIndex Other = Node.sibling(Node.row() + Direction, 0);
  if (!Other.isValid())
    return -1;
  if (GetNodeTaskType(Other) != GetNodeTaskType(Node))
    return -1; // groups and tasks keep apart
  const int64_t OtherID = NodeID(Other);
  return OtherID > 0 ? OtherID : -1;
}

void TOVBaseTaskTreeViewCtrl::MoveUpdate(TCommandAction &A, int Direction) {
  A.Visible = !ArchiveMode();
  A.Enabled = SwapSibling(Direction) > 0;
}

void TOVBaseTaskTreeViewCtrl::MoveAmongSiblings(int Direction) {
  const int64_t Other = SwapSibling(Direction);
  const int32_t Focused = GetFocusedID();
  if (Other <= 0 || Focused <= 0)
    return;
  InBatch([&] { SwapFollow(Focused, static_cast<int32_t>(Other)); });
}

// --- edit disabled ---

void TOVBaseTaskTreeViewCtrl::ActionEditExecute(TCommandAction &A) {
  if (!FEditDisabled)
    TOVBaseTaskViewCtrl::ActionEditExecute(A);
}
void TOVBaseTaskTreeViewCtrl::ActionEditUpdate(TCommandAction &A) {
  TOVBaseTaskViewCtrl::ActionEditUpdate(A);
  if (FEditDisabled)
    A.Enabled = false;
}

// --- expanded groups ---

std::vector<int32_t> TOVBaseTaskTreeViewCtrl::ExpandedGroups() const {
  std::vector<int32_t> Out;
  widgets::TTreeList *T = TreeList();
  if (!T)
    return Out;
  std::function<void(const QModelIndex &)> Walk = [&](const QModelIndex &Parent) {
    const int N = T->model()->rowCount(Parent);
    for (int R = 0; R < N; ++R) {
      const QModelIndex I = T->model()->index(R, 0, Parent);
      if (T->model()->rowCount(I) > 0) {
        if (T->isExpanded(I) && GetNodeTaskType(I) == 1)
          Out.push_back(static_cast<int32_t>(NodeID(I)));
        Walk(I);
      }
    }
  };
  Walk(QModelIndex());
  std::sort(Out.begin(), Out.end());
  return Out;
}

void TOVBaseTaskTreeViewCtrl::RestoreExpandedNodes(const std::vector<int32_t> &IDs) {
  widgets::TTreeList *T = TreeList();
  if (!T)
    return;
  T->BeginUpdate();
  T->FullCollapse();
  for (int32_t ID : IDs)
    if (const QModelIndex I = T->FindNode(ID); I.isValid())
      T->expand(I.siblingAtColumn(0));
  T->EndUpdate();
}

void TOVBaseTaskTreeViewCtrl::EndDataUpdate(protocol::TMemData *Result) {
  TOVBaseTaskViewCtrl::EndDataUpdate(Result);
  if (!FWaitingExpanded.empty()) {
    RestoreExpandedNodes(FWaitingExpanded);
    FWaitingExpanded.clear();
  }
}

void TOVBaseTaskTreeViewCtrl::SaveSettings(const std::string &FileName) {
  TOVBaseTaskViewCtrl::SaveSettings(FileName);
  widgets::TTreeList *T = TreeList();
  if (!T || FileName.empty())
    return;
  try {
    platform::TIniFile Ini(FileName);
    Ini.WriteString(UserSettingsKey, T->objectName().toStdString(),
                    IDListToBase64(ExpandedGroups()));
    Ini.UpdateFile();
  } catch (const std::exception &) {
    // The expanded groups are a convenience; a settings file we cannot
    // write keeps the rest of the view working.
  }
}

void TOVBaseTaskTreeViewCtrl::LoadSettings(const std::string &FileName) {
  TOVBaseTaskViewCtrl::LoadSettings(FileName);
  widgets::TTreeList *T = TreeList();
  if (!T || FileName.empty())
    return;
  TIDList IDs;
  try {
    platform::TIniFile Ini(FileName);
    if (!Base64ToIDList(Ini.ReadString(UserSettingsKey, T->objectName().toStdString(), ""), IDs))
      return;
  } catch (const std::exception &) {
    return;
  }
  if (!CanRefresh() || RefreshLocked())
    FWaitingExpanded = IDs;
  else
    RestoreExpandedNodes(IDs);
}

} // namespace zel::client
