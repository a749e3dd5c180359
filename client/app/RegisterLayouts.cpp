// The stored layouts of the task list (kind 1) and the task tree (kind 2):
// the layout manager, its store in the database, the layout combo and
// menus of both pages, and the preview under each row (none, the note as
// plain or rich text, the custom-field information).
#include "client/app/OvdeskProgram.h"
#include "client/app/SessionParts.h"

#include "client/connection/RunGuarded.h"
#include "client/ui/DmService.h"
#include "client/views/LayoutManager.h"
#include "client/views/TaskGridViewCtrl.h"
#include "client/views/TreeViewCtrl.h"
#include "widgets/DataSetTableModel.h"
#include "widgets/DataSetTreeModel.h"
#include "widgets/GridDataController.h"
#include "widgets/GridView.h"
#include "widgets/TreeList.h"

#include <QComboBox>
#include <QToolBar>
#include <QToolButton>

#include <stdexcept>

namespace zel::client {

namespace {

constexpr uint8_t GridLayoutKind = 1, TreeLayoutKind = 2;

// Shows Column's text under each row of View (a grid view or a tree
// list) as the preview mode says; the note and custom-field columns are
// never offered for customisation.
template <typename TView>
void ApplyPreview(TView &View, widgets::TDataSetTableModel &Columns, uint8_t Mode) {
  const int Note = Columns.FindColumn("NOTE");
  const int CF = Columns.FindColumn("CFVIEW_DATA");
  if (Note < 0 || CF < 0)
    return;
  for (int C : {Note, CF})
    Columns.Column(C).HiddenFromCustomisation = true;
  if (Mode == 1 || Mode == 2) {
    if (Tdm_service *S = dm_service())
      if (const TEditRepositoryItem *Item = S->EditItem(Mode == 1 ? "reNotePlain" : "reNoteRich"))
        Item->ApplyTo(Columns.Column(Note));
    View.SetPreviewColumn(Note);
    View.SetPreviewVisible(true);
  } else if (Mode == 3) {
    View.SetPreviewColumn(CF);
    View.SetPreviewVisible(true);
  } else {
    View.SetPreviewVisible(false);
    View.SetPreviewColumn(-1);
  }
  // The preview shows the column; as a column of its own it stays hidden.
  View.SetColumnVisible(Note, false);
  View.SetColumnVisible(CF, false);
}

// Every row once more, now with the preview's data; in the open batch or
// in one of its own.
void ReloadAll(Tdm_bridge_client &Module, const std::vector<TOVBaseViewCtrl *> &Views) {
  const auto Queue = [&Views] {
    for (TOVBaseViewCtrl *V : Views)
      if (V) {
        V->SQLQueryData().SetUpdateMode(ovuAllRecordsNextOnly);
        V->QueueRefresh();
      }
  };
  if (Module.dbc.PacketBuilder().InPacket()) {
    Queue();
    return;
  }
  Module.BeginPacket();
  const std::string Error = GuardedError([&] {
    Queue();
    Module.ExecutePacket();
  });
  Module.EndPacket();
  if (!Error.empty())
    throw std::runtime_error(Error);
}

template <typename T> T *ViewOf(TMainComposition &C, const char *Name) {
  TComposedCtrl *X = C.Find(Name);
  return X ? dynamic_cast<T *>(X->Ctrl) : nullptr;
}

} // namespace

TLayoutParts::TLayoutParts(QObject *Parent)
    : QObject(Parent), Manager({GridLayoutKind, TreeLayoutKind}) {
  setObjectName(LayoutPartsName);
}

TLayoutParts::~TLayoutParts() = default;

void TLayoutParts::ApplyGridPreview(TMainComposition &C) {
  auto *List = ViewOf<TOVTaskGridViewCtrl>(C, TaskGridCtrlName);
  if (!List || !List->GridView())
    return;
  widgets::TGridView &View = *List->GridView();
  ApplyPreview(View, *View.Controller()->Model(), Manager.Current(GridLayoutKind).Preview());
  ReloadAll(List->Module(), {ViewOf<TOVBaseViewCtrl>(C, "TaskGroupCtrl"), List});
}

void TLayoutParts::ApplyTreePreview(TMainComposition &C) {
  auto *Tree = ViewOf<TOVTreeViewCtrl>(C, TreeViewCtrlName);
  if (!Tree || !Tree->TreeList())
    return;
  widgets::TTreeList &View = *Tree->TreeList();
  ApplyPreview(View, View.TreeModel()->Columns(), Manager.Current(TreeLayoutKind).Preview());
  ReloadAll(Tree->Module(), {Tree});
}

void TLayoutParts::SetLayoutPreview(TMainComposition &C, uint8_t Kind, uint8_t Mode) {
  Manager.Current(Kind).SetPreview(Mode);
  Manager.SetCurrentModified(Kind, true);
  if (Kind == TreeLayoutKind)
    ApplyTreePreview(C);
  else if (Kind == GridLayoutKind)
    ApplyGridPreview(C);
}

void AddLayoutControls(TFrmMain &W, TOVBaseTaskViewCtrl &V, TMainComposition &C, bool Grid) {
  auto *Parts = W.findChild<TLayoutParts *>(LayoutPartsName);
  if (!Parts)
    return;
  V.SetLayoutManager(&Parts->Manager);
  V.OnSetLayoutPreview = [Parts, &C](uint8_t Kind, uint8_t Mode) {
    Parts->SetLayoutPreview(C, Kind, Mode);
  };
  const QString Prefix = Grid ? "dxBarGrid" : "dxBarTree";
  QToolBar *Bar = W.ToolBar(Grid ? "Task List" : "Task Tree");
  if (!Bar)
    return;
  Bar->addSeparator();
  auto *Combo = new QComboBox(Bar);
  Combo->setObjectName(Prefix + "ComboLayoutSelect");
  Combo->setAccessibleName(QObject::tr("Layout"));
  Combo->setMinimumContentsLength(12);
  Bar->addWidget(Combo);
  auto AddMenu = [&](const QString &Name, const QString &Text) {
    auto *Menu = new QMenu(Bar);
    Menu->setObjectName(Prefix + Name);
    Menu->setAccessibleName(Text);
    auto *B = new QToolButton(Bar);
    B->setText(Text);
    B->setAccessibleName(Text);
    B->setMenu(Menu);
    B->setPopupMode(QToolButton::InstantPopup);
    B->setToolButtonStyle(Qt::ToolButtonTextOnly);
    Bar->addWidget(B);
    return Menu;
  };
  TOVLayoutControlHelper &H = V.LayoutControlHelper();
  H.SetSelectCombo(Combo);
  H.SetSaveAsItem(AddMenu("SubLayoutSaveAs", QObject::tr("Save Layout As")));
  H.SetRemoveItem(AddMenu("SubLayoutRemove", QObject::tr("Remove Layout")));
}

void RegisterLayouts(TOvdeskProgram &P, TMainComposition &C) {
  TFrmMain &W = *P.Window();
  auto *Parts = new TLayoutParts(&W);
  TOVLayoutManager &M = Parts->Manager;
  // 4. The manager reads and writes layouts through the module's document.
  C.AddStep(4, [&P, &M] { M.SetXMLDocument(&P.Module().xml); });
  // 23. The layouts stored in the database, and the page's view applies a
  // chosen one.
  C.AddStep(23, [&P, &C, &W, &M] {
    M.Confirm = [&P](const std::string &Q) { return P.UI().Confirm(Q); };
    M.OnLoad = [&P](TOVLayoutManager &Into) {
      P.Module().LoadLayouts([&Into](const TLayoutRow &R) {
        Into.AddLoaded(static_cast<int32_t>(R.ID), R.Name, R.Shared, static_cast<uint8_t>(R.Type),
                       R.IsCurrent, R.Data);
      });
    };
    M.OnSave = [&P](TOVLayoutManager &, TOVLayout &L, bool IsCurrent) {
      TLayoutToSave S;
      S.ID = L.ID();
      S.Name = L.Name();
      S.Type = L.Kind();
      S.Shared = L.Shared();
      S.Data = L.SaveToStream(P.Module().xml);
      P.Module().SaveLayout(S, IsCurrent,
                            [&L](const TLayoutRow &R) { L.SetID(static_cast<int32_t>(R.ID)); });
    };
    M.OnDelete = [&P](TOVLayoutManager &, TOVLayout &L) {
      if (L.ID() > 0)
        P.Module().RemoveLayout(L.ID());
    };
    M.OnChange = [&C, &W](TOVLayoutManager &, TOVLayout &L) {
      const char *Name = W.ActivePageIndex() == pgGrid       ? TaskGridCtrlName
                         : W.ActivePageIndex() == pgTreeView ? TreeViewCtrlName
                                                             : nullptr;
      if (auto *V = Name ? ViewOf<TOVBaseTGViewCtrl>(C, Name) : nullptr)
        V->ApplyLayout(V->LayoutControlHelper(), L);
    };
    // A new user's layouts come with the user.
    P.Session().Hooks.LoadLayouts = [&M] { M.Load(); };
    M.Load();
  });
  // 24. The stored previews and layouts take effect.
  C.AddStep(24, [&C, Parts] {
    Parts->ApplyGridPreview(C);
    if (auto *V = ViewOf<TOVBaseTGViewCtrl>(C, TaskGridCtrlName))
      V->ApplyCurrentLayout();
    Parts->ApplyTreePreview(C);
    if (auto *V = ViewOf<TOVBaseTGViewCtrl>(C, TreeViewCtrlName))
      V->ApplyCurrentLayout();
  });
}

} // namespace zel::client
