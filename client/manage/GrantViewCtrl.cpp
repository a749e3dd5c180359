#include "client/manage/GrantViewCtrl.h"

#include "client/connection/RunGuarded.h"
#include "client/connection/Session.h"
#include "client/core/AppPropertiesMng.h"
#include "client/manage/RoleViewCtrl.h"
#include "protocol/Packet.h"
#include "widgets/DataSetTableModel.h"
#include "widgets/GridView.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <functional>

namespace zel::client {

namespace {

struct TRightColumn {
  const char *Field;
  const char *Caption;
  int Tag; // the access type
};
const TRightColumn RightColumns[] = {
    {"G_VIEW", QT_TRANSLATE_NOOP("TOVGrantViewCtrl", "View"), 5},
    {"G_CREATE", QT_TRANSLATE_NOOP("TOVGrantViewCtrl", "Create"), 1},
    {"G_EDIT", QT_TRANSLATE_NOOP("TOVGrantViewCtrl", "Edit"), 2},
    {"G_DELETE", QT_TRANSLATE_NOOP("TOVGrantViewCtrl", "Delete"), 3},
    {"G_EDITGRANT", QT_TRANSLATE_NOOP("TOVGrantViewCtrl", "Setting permissions"), 4}};
constexpr int CreateTag = 1;

std::optional<int64_t> IntOf(const protocol::TFieldValue &V) {
  if (const auto *N = std::get_if<int64_t>(&V))
    return *N;
  if (const auto *D = std::get_if<double>(&V))
    return static_cast<int64_t>(*D);
  if (const auto *B = std::get_if<bool>(&V))
    return *B ? 1 : 0;
  return std::nullopt;
}

std::string U(int64_t V) { return std::to_string(static_cast<uint32_t>(V)); }

// A tick for allow, a cross for deny; a right taken from a parent group
// is drawn pale.
QIcon MakeRightIcon(int Right) {
  QPixmap Pixmap(16, 16);
  Pixmap.fill(Qt::transparent);
  QPainter P(&Pixmap);
  P.setRenderHint(QPainter::Antialiasing);
  const bool Allow = Right == grAllow || Right == grAllowByParent;
  const bool Own = Right == grAllow || Right == grDeny;
  const QColor Colour = Allow ? QColor(0x2e, 0x8b, 0x2e) : QColor(0xc8, 0x28, 0x28);
  if (Own) {
    P.setPen(Qt::NoPen);
    P.setBrush(Colour.lighter(185));
    P.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
  }
  QPen Pen(Own ? Colour : Colour.lighter(150), Own ? 2.6 : 2.0);
  Pen.setCapStyle(Qt::RoundCap);
  Pen.setJoinStyle(Qt::RoundJoin);
  P.setPen(Pen);
  P.setBrush(Qt::NoBrush);
  if (Allow) {
    QPainterPath Tick;
    Tick.moveTo(3.5, 8.5);
    Tick.lineTo(6.5, 11.5);
    Tick.lineTo(12.5, 4.5);
    P.drawPath(Tick);
  } else {
    P.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
    P.drawLine(QPointF(11.5, 4.5), QPointF(4.5, 11.5));
  }
  return QIcon(Pixmap);
}

// Hands the left-button presses of a grid's viewport to a callback before
// the grid sees them; lives as long as the viewport.
class TPressWatcher : public QObject {
public:
  TPressWatcher(QWidget *Viewport, std::function<void(QMouseEvent &)> OnPress)
      : QObject(Viewport), FOnPress(std::move(OnPress)) {
    Viewport->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject *, QEvent *Event) override {
    if (Event->type() == QEvent::MouseButtonPress) {
      auto *M = static_cast<QMouseEvent *>(Event);
      if (M->button() == Qt::LeftButton)
        FOnPress(*M);
    }
    return false;
  }

private:
  std::function<void(QMouseEvent &)> FOnPress;
};

} // namespace

QIcon GrantRightIcon(int Right) {
  if (Right < grDenyByParent || Right > grAllow)
    return {};
  static std::array<QIcon, 4> Icons;
  if (Icons[size_t(Right)].isNull())
    Icons[size_t(Right)] = MakeRightIcon(Right);
  return Icons[size_t(Right)];
}

QString GrantRightText(int Right) {
  static const char *Texts[] = {QT_TRANSLATE_NOOP("TOVGrantViewCtrl", "Deny(By Parent)"),
                                QT_TRANSLATE_NOOP("TOVGrantViewCtrl", "Allow(By Parent)"),
                                QT_TRANSLATE_NOOP("TOVGrantViewCtrl", "Deny"),
                                QT_TRANSLATE_NOOP("TOVGrantViewCtrl", "Allow")};
  if (Right < grDenyByParent || Right > grAllow)
    return {};
  return QCoreApplication::translate("TOVGrantViewCtrl", Texts[Right]);
}

void AddGrantColumns(widgets::TDataSetTableModel &Model) {
  widgets::TDataColumn &Name =
      Model.AddColumn("NAME", QCoreApplication::translate("TOVGrantViewCtrl", "Roles"));
  Name.EditorKind = widgets::TEditorKind::ekReadOnly;
  Name.Width = 150;
  for (const TRightColumn &R : RightColumns) {
    widgets::TDataColumn &C =
        Model.AddColumn(R.Field, QCoreApplication::translate("TOVGrantViewCtrl", R.Caption));
    C.EditorKind = widgets::TEditorKind::ekReadOnly;
    C.Tag = R.Tag;
    C.Width = R.Tag == 4 ? 140 : 130;
    C.OnGetDisplayText = [&Model, Field = QString::fromLatin1(R.Field)](int Row, bool,
                                                                        QString &Text) {
      const std::optional<int64_t> V = IntOf(Model.Value(Row, Model.FindColumn(Field)));
      Text = V ? GrantRightText(int(*V)) : QString();
    };
  }
  for (const char *Hidden : {"IS_DEFAULT", "AG_FLAG"}) {
    widgets::TDataColumn &C = Model.AddColumn(Hidden, QString::fromLatin1(Hidden));
    C.Visible = false;
    C.HiddenFromCustomisation = true;
  }
}

void SetGrantGridOrder(widgets::TGridDataController &Grid) {
  widgets::TDataSetTableModel &M = *Grid.Model();
  Grid.SetSortOrder(M.FindColumn("IS_DEFAULT"), widgets::soAscending);
  Grid.SetSortOrder(M.FindColumn("NAME"), widgets::soAscending, true);
}

TOVGrantViewCtrl::TOVGrantViewCtrl(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Manager,
                                   TConnectionUI &UI, QObject *Owner)
    : TOVBaseTGViewCtrl(Module, Manager, UI, Owner) {
  SetName("qGrants");
  StoreSettings = false;
  SetMemData(&Module.DataSets.qGrants.Data());
  TSQLQueryData &Q = SQLQueryData();
  Q.View = "access_groups";
  Q.Table = "access_groups";
  SetMasterEventKind(ekFocusedRecordChanged);
  for (int Kind : {1, 2, 3, 4, 5, 6, 28, 29, 30, 33})
    RegisterEventHandler(TBusEventKind(Kind),
                         [this](TBusEventKind K, const TOVEventData &D, const std::string &T) {
                           RecordChanged(K, D, T);
                         });
  Commands().RegisterCommand(
      cmdGrantsByParent, [this](TCommandAction &A) { ActionClearUpdate(A); },
      [this](TCommandAction &A) { ActionClearExecute(A); });
  Commands().RegisterCommand(
      cmdGrantsAllow, [this](TCommandAction &A) { ActionAllowUpdate(A); },
      [this](TCommandAction &A) { ActionAllowExecute(A); });
  Commands().RegisterCommand(
      cmdGrantsDeny, [this](TCommandAction &A) { ActionDenyUpdate(A); },
      [this](TCommandAction &A) { ActionDenyExecute(A); });
}

TOVGrantViewCtrl::~TOVGrantViewCtrl() { delete FPressWatcher.data(); }

// --- select ---

protocol::TFieldValue TOVGrantViewCtrl::MasterValue(const std::string &Field) const {
  auto *Master = dynamic_cast<TOVBaseViewCtrl *>(MasterViewCtrl());
  if (!Master || MasterID() < 0)
    return {};
  return Master->GetRecordValue(Field, MasterID());
}

void TOVGrantViewCtrl::PrepareQuery() {
  TSQLQueryData &Q = SQLQueryData();
  const std::string View = Q.GetViewSQLName();
  const std::string Task = U(MasterID());
  Q.ClearSelectItems();
  for (const char *Field : {"ID", "NAME", "IS_DEFAULT"})
    Q.SetSelectItem(Field, "1");
  for (const TRightColumn &R : RightColumns)
    Q.SetSelectItem(R.Field, "(select result from sp_calc_access_groups(" + View + ".id," + Task +
                                 "," + std::to_string(R.Tag) + "))");
  Q.SetSelectItem("AG_FLAG", "(select count(*) from resource_ag RAG where RAG.id_resource=" +
                                 U(CurrentUserID()) + " and RAG.id_ag=" + View + ".id)");
  Q.HardWhereItems.SetValue("task_id", std::to_string(MasterID()) + ">-1");
  Q.HardWhereItems.SetValue("root_id", std::to_string(MasterID()) + "<>" +
                                           std::to_string(Module().GetRootTaskID()));
  const std::optional<int64_t> EditGrant = IntOf(MasterValue("grant_editgrant"));
  Q.HardWhereItems.SetValue("is_editgrant", std::to_string(EditGrant.value_or(0)) + "=1");
  Q.HardWhereItems.Remove("is_default");
  TOVBaseTGViewCtrl::PrepareQuery();
}

void TOVGrantViewCtrl::RefreshData() {
  TOVBaseTGViewCtrl::RefreshData();
  widgets::TGridView *View = GridView();
  if (!View)
    return;
  const std::optional<int64_t> Type = IntOf(MasterValue("task_type"));
  const bool Show = MasterID() < 0 || !Type || *Type == 1;
  for (int C = 0; C < View->Model()->ColumnCount(); ++C)
    if (View->Model()->Column(C).Tag == CreateTag) {
      View->SetColumnVisible(C, Show);
      if (!Show) {
        FSelectedColumns.erase(C);
        if (FFocusedColumn == C)
          FFocusedColumn = -1;
      }
    }
}

void TOVGrantViewCtrl::CanExecuteActions(bool &Allow) { Allow = MasterID() >= 0; }

// --- cells ---

std::vector<int> TOVGrantViewCtrl::RightColumnsShown() const {
  std::vector<int> Out;
  widgets::TGridView *View = GridView();
  if (!View)
    return Out;
  for (int C : View->ColumnOrder())
    if (View->Model()->Column(C).Tag > 0 && View->Model()->Column(C).Visible)
      Out.push_back(C);
  return Out;
}

void TOVGrantViewCtrl::FocusColumn(int Column, bool Extend, bool Add) {
  widgets::TGridView *View = GridView();
  if (!View || Column < 0 || Column >= View->Model()->ColumnCount() ||
      View->Model()->Column(Column).Tag <= 0 || !View->Model()->Column(Column).Visible)
    return;
  const std::vector<int> Shown = RightColumnsShown();
  if (Extend && FAnchorColumn >= 0) {
    const int A = View->ColumnPosition(FAnchorColumn), B = View->ColumnPosition(Column);
    FSelectedColumns.clear();
    for (int C : Shown) {
      const int At = View->ColumnPosition(C);
      if (At >= std::min(A, B) && At <= std::max(A, B))
        FSelectedColumns.insert(C);
    }
  } else if (Add) {
    FSelectedColumns.insert(Column);
    FAnchorColumn = Column;
  } else {
    FSelectedColumns = {Column};
    FAnchorColumn = Column;
  }
  FFocusedColumn = Column;
  View->viewport()->update();
}

int TOVGrantViewCtrl::FocusedColumnTag() const {
  widgets::TGridView *View = GridView();
  if (!View || !MemData() || !MemData()->Active() || FFocusedColumn < 0 ||
      FFocusedColumn >= View->Model()->ColumnCount())
    return -1;
  const int Tag = View->Model()->Column(FFocusedColumn).Tag;
  return Tag > 0 ? Tag : -1;
}

int TOVGrantViewCtrl::CellRight(int32_t Role, int Column) const {
  widgets::TGridView *View = GridView();
  if (!View || Column < 0 || Column >= View->Model()->ColumnCount())
    return -1;
  const std::optional<int64_t> V =
      IntOf(GetRecordValue(View->Model()->Column(Column).FieldName.toStdString(), Role));
  return V && *V >= grDenyByParent && *V <= grAllow ? int(*V) : -1;
}

int TOVGrantViewCtrl::FocusedCellRight() {
  const int32_t Role = GetFocusedID();
  if (Role <= 0 || FocusedColumnTag() < 0)
    return -1;
  return CellRight(Role, FFocusedColumn);
}

int TOVGrantViewCtrl::SelectedCellCount() {
  TOVDataController *DC = GetDataController();
  if (!GridView() || !DC || !MemData() || !MemData()->Active())
    return 0;
  int Columns = 0;
  for (int C : RightColumnsShown())
    Columns += FSelectedColumns.count(C) ? 1 : 0;
  return Columns * static_cast<int>(DC->SelectedKeys().size());
}

// --- commands ---

int64_t TOVGrantViewCtrl::OwnRoleID() const { return FSession ? FSession->CurrentUserRoleID() : 0; }

bool TOVGrantViewCtrl::IsArchive() const { return FProps && FProps->ArchiveMode(); }

bool TOVGrantViewCtrl::MayRestrict(int32_t Role) const {
  return Role != Module().GetAdminRoleID() && Role != BuiltInRoleID &&
         !(OwnRoleID() > 0 && Role == OwnRoleID());
}

void TOVGrantViewCtrl::CommonUpdate(TCommandAction &A, int Excluded) {
  A.Visible = !IsArchive();
  const int32_t Role = GetFocusedID();
  const int Right = FocusedCellRight();
  const int Count = SelectedCellCount();
  bool Cells;
  if (Excluded < 0) // back to inherited: only an explicit right or a selection
    Cells = Right > 1 || Count > 0;
  else
    Cells = Right != Excluded || Count > 0;
  A.Enabled = Role >= 1 && FocusedColumnTag() >= 1 && MasterID() >= 1 && Cells &&
              !(OwnRoleID() > 0 && Role == OwnRoleID()) && !IsArchive();
}

void TOVGrantViewCtrl::ActionClearUpdate(TCommandAction &A) { CommonUpdate(A, -1); }
void TOVGrantViewCtrl::ActionAllowUpdate(TCommandAction &A) { CommonUpdate(A, grAllow); }
void TOVGrantViewCtrl::ActionDenyUpdate(TCommandAction &A) { CommonUpdate(A, grDeny); }

void TOVGrantViewCtrl::AllowOrDeny(int IsData, int Excluded) {
  if (GetFocusedID() < 1 || FocusedColumnTag() < 1 || MasterID() <= 0)
    return;
  if (FocusedCellRight() == Excluded && SelectedCellCount() == 0)
    return;
  SetTaskRights(MasterID(), IsData);
}

void TOVGrantViewCtrl::ActionAllowExecute(TCommandAction &) { AllowOrDeny(1, grAllow); }
void TOVGrantViewCtrl::ActionDenyExecute(TCommandAction &) { AllowOrDeny(0, grDeny); }

void TOVGrantViewCtrl::PostGrantsChanged(int32_t TaskID) {
  PostInBracket({{ekGrantsChanged, TaskID}});
}

void TOVGrantViewCtrl::SetTaskRights(int32_t TaskID, int IsData) {
  if (TaskID <= 0 || SelectedCellCount() == 0)
    return;
  UpdateSelectedIDs(false);
  const std::vector<int32_t> Roles = SelectedIDs();
  std::vector<int> Columns;
  for (int C : RightColumnsShown())
    if (FSelectedColumns.count(C))
      Columns.push_back(C);
  widgets::TDataSetTableModel &M = *GridView()->Model();
  InBatch([&] {
    Module().AddCheckEditGrant(TaskID, CurrentUserID());
    for (int32_t Role : Roles) {
      if (!MayRestrict(Role))
        continue;
      for (int C : Columns) {
        const int Right = CellRight(Role, C);
        if (Right < 0)
          continue;
        const int Tag = M.Column(C).Tag;
        TSQLBuilder &B = SQLBuilder();
        B.Clear();
        B.SetTableName("task_ag");
        B.AddInteger("is_data", IsData);
        if (Right <= grAllowByParent) {
          // No explicit row yet.
          B.AddInteger("id_task", TaskID);
          B.AddInteger("id_ag", Role);
          B.AddInteger("access_type", Tag);
          CurrentCommand().AddSQL(B.GetInsertSQL());
        } else {
          B.SetWhere("id_task=" + U(TaskID) + " and id_ag=" + U(Role) +
                     " and access_type=" + U(Tag));
          CurrentCommand().AddSQL(B.GetUpdateSQL());
        }
      }
    }
    PostGrantsChanged(TaskID);
  });
}

void TOVGrantViewCtrl::AddDelete(int32_t TaskID, int32_t Role, int Tag) {
  CurrentCommand().AddSQL("delete from task_ag where id_task=" + U(TaskID) +
                          " and id_ag=" + U(Role) + " and access_type=" + U(Tag));
}

void TOVGrantViewCtrl::ActionClearExecute(TCommandAction &) {
  const int32_t Focused = GetFocusedID();
  const int Tag = FocusedColumnTag();
  const int Right = FocusedCellRight();
  const int Count = SelectedCellCount();
  const int32_t Task = MasterID();
  if (Focused < 1 || Tag < 1 || Task <= 0 || !(Right > 1 || Count > 0))
    return;
  // The user's own role may go back to inherited: that only gives up an
  // explicit setting, it restricts nothing the parent does not.
  const auto MayClear = [this](int32_t Role) {
    return Role != Module().GetAdminRoleID() && Role != BuiltInRoleID;
  };
  InBatch([&] {
    if (Count == 0 && Right > 1) {
      if (MayClear(Focused)) {
        Module().AddCheckEditGrant(Task, CurrentUserID());
        AddDelete(Task, Focused, Tag);
      }
    } else {
      UpdateSelectedIDs(false);
      const std::vector<int32_t> Roles = SelectedIDs();
      if (!Roles.empty())
        Module().AddCheckEditGrant(Task, CurrentUserID());
      widgets::TDataSetTableModel &M = *GridView()->Model();
      for (int32_t Role : Roles) {
        if (!MayClear(Role))
          continue;
        for (int C : RightColumnsShown())
          if (FSelectedColumns.count(C))
            AddDelete(Task, Role, M.Column(C).Tag);
      }
    }
    PostGrantsChanged(Task);
  });
}

// --- the grid ---

void TOVGrantViewCtrl::ViewKeyDown(int Key, Qt::KeyboardModifiers Modifiers, bool &Handled) {
  const bool Shift = (Modifiers & Qt::ShiftModifier) != 0;
  if (Key == Qt::Key_Left || Key == Qt::Key_Right) {
    const std::vector<int> Shown = RightColumnsShown();
    if (!Shown.empty()) {
      auto It = std::find(Shown.begin(), Shown.end(), FFocusedColumn);
      int Next;
      if (It == Shown.end())
        Next = Shown.front();
      else if (Key == Qt::Key_Left)
        Next = It == Shown.begin() ? *It : *(It - 1);
      else
        Next = It + 1 == Shown.end() ? *It : *(It + 1);
      FocusColumn(Next, Shift);
    }
    Handled = true;
    return;
  }
  // Nothing is edited in place here.
  if (Key == Qt::Key_F2) {
    Handled = true;
    return;
  }
  TOVBaseTGViewCtrl::ViewKeyDown(Key, Modifiers, Handled);
}

void TOVGrantViewCtrl::ViewAttached() {
  widgets::TGridView *View = GridView();
  if (!View)
    return;
  delete FPressWatcher.data();
  FPressWatcher = new TPressWatcher(View->viewport(), [this](QMouseEvent &E) {
    widgets::TGridView *G = GridView();
    if (!G)
      return;
    const widgets::TGridHitInfo Hit = G->HitTest(E.position().toPoint());
    if (Hit.Kind == widgets::TGridHitKind::htCell)
      FocusColumn(Hit.Column, (E.modifiers() & Qt::ShiftModifier) != 0,
                  (E.modifiers() & Qt::ControlModifier) != 0);
  });
  View->SetDrawCellHook([this](QPainter &P, widgets::TGridDrawCell &Cell, bool &Done) {
    widgets::TGridView *G = GridView();
    if (!G || Cell.Preview || Cell.Record < 0 || Cell.Column < 0)
      return;
    widgets::TDataSetTableModel &M = *G->Model();
    const widgets::TDataColumn &C = M.Column(Cell.Column);
    const QPalette &Pal = G->palette();
    const bool Right = C.Tag > 0;
    const bool Selected = Right && Cell.Selected && FSelectedColumns.count(Cell.Column) > 0;
    QColor Background = Selected ? Pal.color(QPalette::Highlight) : Pal.color(QPalette::Base);
    const QColor Text = Pal.color(Selected ? QPalette::HighlightedText : QPalette::Text);
    QFont Font = G->font();
    if (!Right) {
      const std::optional<int64_t> Default =
          IntOf(M.Value(Cell.Record, M.FindColumn("IS_DEFAULT")));
      const std::optional<int64_t> Member = IntOf(M.Value(Cell.Record, M.FindColumn("AG_FLAG")));
      Font.setBold(Default && *Default == 0);
      // The roles the user belongs to stand out.
      if (Member && *Member > 0) {
        const QColor H = Pal.color(QPalette::Highlight), B = Pal.color(QPalette::Base);
        Background = QColor((H.red() + 3 * B.red()) / 4, (H.green() + 3 * B.green()) / 4,
                            (H.blue() + 3 * B.blue()) / 4);
      }
    }
    P.save();
    P.fillRect(Cell.Rect, Background);
    QRect R = Cell.Rect.adjusted(3, 0, -3, 0);
    if (Right) {
      const std::optional<int64_t> V = IntOf(M.Value(Cell.Record, Cell.Column));
      if (V) {
        const QIcon Icon = GrantRightIcon(int(*V));
        if (!Icon.isNull()) {
          const QRect IR(R.left(), R.top() + (R.height() - 16) / 2, 16, 16);
          Icon.paint(&P, IR);
          R.setLeft(IR.right() + 5);
        }
      }
    }
    P.setFont(Font);
    P.setPen(Text);
    P.drawText(R, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(Font).elidedText(Cell.Text, Qt::ElideRight, R.width()));
    if (Right && Cell.Focused && Cell.Column == FFocusedColumn) {
      P.setPen(QPen(Text, 1, Qt::DotLine));
      P.drawRect(Cell.Rect.adjusted(1, 1, -2, -2));
    }
    P.setPen(Pal.color(QPalette::Midlight));
    P.drawLine(Cell.Rect.topRight(), Cell.Rect.bottomRight());
    P.restore();
    Done = true;
  });
}

} // namespace zel::client
