#include "client/views/TaskGridViewCtrl.h"

#include "client/core/AppPropertiesMng.h"
#include "client/core/Utils.h"
#include "client/filters/CustomField.h"
#include "client/views/Layout.h"
#include "client/views/LayoutManager.h"
#include "client/views/TaskColors.h"
#include "platform/IniFile.h"
#include "platform/Text.h"
#include "platform/rtf/RtfReader.h"
#include "widgets/GridView.h"
#include "widgets/RtfTextDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <QPainter>
#include <QTextDocument>

#include <cmath>

namespace zel::client {

using protocol::TFieldValue;

namespace {

std::optional<double> Number(const TFieldValue &V) {
  if (const auto *I = std::get_if<int64_t>(&V))
    return static_cast<double>(*I);
  if (const auto *D = std::get_if<double>(&V))
    return *D;
  if (const auto *B = std::get_if<bool>(&V))
    return *B ? 1.0 : 0.0;
  return std::nullopt;
}

bool IsNull(const TFieldValue &V) { return std::holds_alternative<std::monostate>(V); }

// Nulls first; numbers by value; anything else by its text.
int Plain(const TFieldValue &A, const TFieldValue &B) {
  const bool NA = IsNull(A), NB = IsNull(B);
  if (NA || NB)
    return NA == NB ? 0 : (NA ? -1 : 1);
  auto X = Number(A), Y = Number(B);
  if (X && Y)
    return *X < *Y ? -1 : (*X > *Y ? 1 : 0);
  const std::string *SA = std::get_if<std::string>(&A), *SB = std::get_if<std::string>(&B);
  if (SA && SB)
    return SA->compare(*SB) < 0 ? -1 : (*SA == *SB ? 0 : 1);
  return 0;
}

// Notes kept laid out for the preview; past this many the cache starts
// again, so a long scroll does not keep every note.
constexpr size_t MaxRtfPreviews = 400;
// The preview's text starts one indent in, as the grid's plain preview.
constexpr int PreviewIndent = 18;

std::string Lower(const QString &S) { return S.toLower().toStdString(); }

} // namespace

TOVTaskGridViewCtrl::TOVTaskGridViewCtrl(Tdm_bridge_client &Module,
                                         TBaseSimpleViewCtrlManager &Manager, TConnectionUI &UI,
                                         QObject *Owner)
    : TOVBaseTaskViewCtrl(Module, Manager, UI, Owner) {
  TrackFocus = true;
  TSQLQueryData &Q = SQLQueryData();
  Q.HardWhereItems.SetValue("task_type", "task_type=2");
  Q.OrderByFiledPairs.SetValue("id_status", "STATUS_FOLLOW");
  Commands().RegisterCommand(
      cmdMoveUp, [this](TCommandAction &A) { ActionMoveUpdate(A, -1); },
      [this](TCommandAction &A) {
        if (IsFollowSorted())
          ActionMoveUpExecute(A);
      });
  Commands().RegisterCommand(
      cmdMoveDown, [this](TCommandAction &A) { ActionMoveUpdate(A, 1); },
      [this](TCommandAction &A) {
        if (IsFollowSorted())
          ActionMoveDownExecute(A);
      });
  Commands().RegisterCommand(
      cmdExpandAll, [this](TCommandAction &A) { ActionExpandAllUpdate(A); },
      [this](TCommandAction &) { ActionExpandAllExecute(true); });
  Commands().RegisterCommand(
      cmdCollapseAll, [this](TCommandAction &A) { ActionExpandAllUpdate(A); },
      [this](TCommandAction &) { ActionExpandAllExecute(false); });
  Commands().RegisterCommand(
      cmdAlwaysExpand, [this](TCommandAction &A) { ActionAlwaysExpandUpdate(A); },
      [this](TCommandAction &) { ActionAlwaysExpandExecute(); });
}

TOVTaskGridViewCtrl::~TOVTaskGridViewCtrl() = default;

void TOVTaskGridViewCtrl::ViewAttached() {
  TOVBaseTaskViewCtrl::ViewAttached();
  widgets::TGridView *G = GridView();
  if (!G)
    return;
  G->Controller()->SetCompareHook([this](const widgets::TCompareArgs &A) -> std::optional<int> {
    if (A.Row2 < 0)
      return std::nullopt;
    return GridCompare(A.Row1, A.Row2, A.Column);
  });
  G->Controller()->SetGroupTextHook(
      [this](const widgets::TGridGroup &Group, QString &Text) { GroupText(Group, Text); });
  GridHelper().OnAfterSummary = [this](widgets::TGridDataController &C) { AfterSummary(C); };
  G->SetDrawCellHook([this](QPainter &P, widgets::TGridDrawCell &Cell, bool &Done) {
    if (Cell.Preview) {
      if (PreviewMode() == 2) {
        PaintRtfPreview(P, Cell.Rect, Cell.Record, Cell.Selected, Cell.Background);
        Done = true;
      }
      return;
    }
    if (QColor T = CellTextColor(Cell.Record, Cell.Column, Cell.Selected, Cell.Focused);
        T.isValid())
      Cell.TextColor = T;
    if (QColor B = CellBackground(Cell.Record, Cell.Selected); B.isValid())
      Cell.Background = B;
  });
}

TFieldValue TOVTaskGridViewCtrl::ValueAt(int Record, const char *Field) const {
  const protocol::TMemData *D = MemData();
  const protocol::TField *F = D ? D->FindField(Field) : nullptr;
  if (!F || Record < 0 || Record >= D->RecordCount())
    return {};
  return F->ValueAt(Record);
}

bool TOVTaskGridViewCtrl::IsDayColumn(int Column) const {
  widgets::TGridView *G = GridView();
  if (!G || Column < 0 || Column >= G->Model()->ColumnCount())
    return false;
  const widgets::TDataColumn &C = G->Model()->Column(Column);
  if (C.Tag == tgcDate)
    return true;
  if (CFManager() && C.FieldName.startsWith("CF_", Qt::CaseInsensitive)) {
    const TCFField *F = CFManager()->FindField(C.FieldName.mid(3).toStdString());
    return F && F->Kind() == TCFFieldKind::cfkDateTime;
  }
  return false;
}

std::optional<int> TOVTaskGridViewCtrl::GridCompare(int Row1, int Row2, int Column) const {
  widgets::TGridView *G = GridView();
  if (!G || Row1 < 0 || Row2 < 0)
    return std::nullopt;
  const widgets::TGridDataController &C = *G->Controller();
  const int Tag = G->Model()->Column(Column).Tag;
  if (IsDayColumn(Column) && C.GroupIndexOf(Column) >= 0) {
    auto A = Number(C.Value(Column, Row1)), B = Number(C.Value(Column, Row2));
    if (!A || !B)
      return (!A && !B) ? 0 : (!A ? -1 : 1);
    const double DA = std::floor(*A), DB = std::floor(*B);
    return DA < DB ? -1 : (DA > DB ? 1 : 0);
  }
  if (Tag == tgcStatus)
    return Plain(ValueAt(Row1, "STATUS_FOLLOW"), ValueAt(Row2, "STATUS_FOLLOW"));
  if (Tag == tgcTaskGroup) {
    const int R = Plain(C.Value(Column, Row1), C.Value(Column, Row2));
    return R != 0 ? R : Plain(ValueAt(Row1, "ID_PARENT"), ValueAt(Row2, "ID_PARENT"));
  }
  return Plain(C.Value(Column, Row1), C.Value(Column, Row2));
}

void TOVTaskGridViewCtrl::GroupText(const widgets::TGridGroup &Group, QString &Text) const {
  widgets::TGridView *G = GridView();
  if (!G || !IsDayColumn(Group.Column) || Group.First >= Group.End)
    return;
  const int Record = G->Controller()->SortedRecords().at(size_t(Group.First));
  auto V = Number(G->Controller()->Value(Group.Column, Record));
  if (!V)
    return;
  const QDate Day = QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(*V)));
  Text = G->Model()->Column(Group.Column).Caption + ": " +
         QLocale().toString(Day, QLocale::ShortFormat);
}

void TOVTaskGridViewCtrl::AfterSummary(widgets::TGridDataController &C) {
  const int Style = AppProperties() ? AppProperties()->DTRoundType() : 0;
  auto Prefix = [](widgets::TSummaryKind K) -> QString {
    switch (K) {
    case widgets::skMin: return QCoreApplication::translate("TOVTaskGridViewCtrl", "Min: ");
    case widgets::skMax: return QCoreApplication::translate("TOVTaskGridViewCtrl", "Max: ");
    case widgets::skAverage: return QCoreApplication::translate("TOVTaskGridViewCtrl", "AVG: ");
    default: return {};
    }
  };
  auto Setup = [&](widgets::TSummaryItem &Item) {
    if (Item.Column < 0 || Item.Column >= C.Model()->ColumnCount())
      return;
    const widgets::TDataColumn &Col = C.Model()->Column(Item.Column);
    const std::string Field = Lower(Col.FieldName);
    std::optional<TCFFieldKind> Kind;
    std::string Mask;
    if (CFManager() && Field.rfind("cf_", 0) == 0)
      if (const TCFField *F = CFManager()->FindField(Field.substr(3))) {
        Kind = F->Kind();
        Mask = F->Mask();
      }
    const bool Counted = Item.Kind == widgets::skCount || Item.Kind == widgets::skNone;
    if (Kind == TCFFieldKind::cfkInteger || Kind == TCFFieldKind::cfkFloat) {
      Item.Format = Counted ? QString() : QString::fromStdString(Mask);
      return;
    }
    const bool Duration = Field == "estimated_time" || Field == "actual_time" ||
                          Field == "timeleft" || Kind == TCFFieldKind::cfkDuration;
    const bool Percent = Field == "complete";
    if (!Duration && !Percent)
      return;
    if (Counted) {
      Item.OnGetText = nullptr;
      return;
    }
    Item.OnGetText = [Duration, Style, Prefix](const widgets::TSummaryItem &I, const TFieldValue &V,
                                               QString &Text) {
      auto N = Number(V);
      if (!N)
        return;
      Text = Duration ? QString::fromStdString(FormatDuration(Style, *N))
                      : QString::asprintf("%.0f", *N) + " %";
      Text = Prefix(I.Kind) + Text;
    };
  };
  for (widgets::TSummaryItem &I : C.DefaultSummaries())
    Setup(I);
  for (widgets::TSummaryItem &I : C.FooterSummaries())
    Setup(I);
}

QColor TOVTaskGridViewCtrl::CellTextColor(int Record, int Column, bool Selected,
                                          bool Focused) const {
  widgets::TGridView *G = GridView();
  if (!G || Record < 0)
    return {};
  const bool TimeLeft =
      Column >= 0 && Column < G->Model()->ColumnCount() &&
      G->Model()->Column(Column).FieldName.compare("TimeLeft", Qt::CaseInsensitive) == 0;
  if (ArchiveMode()) {
    if (!Selected && Number(ValueAt(Record, "is_arch")).value_or(0) == 1)
      return QColor(Qt::gray);
    return {};
  }
  if (TimeLeft) {
    auto V = Number(ValueAt(Record, "TimeLeft"));
    return V && *V < 0 ? QColor(Qt::red) : QColor();
  }
  // Selected and focused rows keep the palette's colours, so they stay
  // readable on the highlight.
  if (Selected || Focused)
    return {};
  return StatusFontColor(FStatuses, ValueAt(Record, "ID_STATUS"));
}

QColor TOVTaskGridViewCtrl::CellBackground(int Record, bool Selected) const {
  if (ArchiveMode() || Selected || Record < 0)
    return {};
  return OverdueBackground(AppProperties(), ValueAt(Record, "is_overdue"),
                           ValueAt(Record, "before_overdue_color_kind"));
}

uint8_t TOVTaskGridViewCtrl::PreviewMode() const {
  if (!LayoutManager() || LayoutKind() == 0)
    return 0;
  try {
    return LayoutManager()->Current(LayoutKind()).Preview();
  } catch (const std::exception &) {
    return 0; // no current layout of this kind
  }
}

QTextDocument *TOVTaskGridViewCtrl::RtfPreview(int Record, int Width) {
  widgets::TGridView *G = GridView();
  if (!G || G->PreviewColumn() < 0 || G->PreviewColumn() >= G->Model()->ColumnCount())
    return nullptr;
  const QString Field = G->Model()->Column(G->PreviewColumn()).FieldName;
  const TFieldValue V = ValueAt(Record, Field.toStdString().c_str());
  const auto *Text = std::get_if<std::string>(&V);
  if (!Text || Text->empty()) {
    FRtfPreviews.erase(Record);
    return nullptr;
  }
  auto It = FRtfPreviews.find(Record);
  if (It == FRtfPreviews.end() || It->second.Source != *Text) {
    if (FRtfPreviews.size() >= MaxRtfPreviews)
      FRtfPreviews.clear();
    TRtfPreviewEntry &E = FRtfPreviews[Record];
    E.Source = *Text;
    E.Document = std::make_unique<QTextDocument>();
    E.Document->setDefaultFont(G->font());
    E.Document->setDocumentMargin(0);
    // A note that is no RTF (an older plain note) shows as its text.
    if (rtf::LooksLikeRtf(*Text))
      widgets::TRtfTextDocument::Load(rtf::TRtfReader().Read(*Text).Document, *E.Document);
    else
      E.Document->setPlainText(QString::fromStdString(*Text));
    It = FRtfPreviews.find(Record);
  }
  It->second.Document->setTextWidth(Width);
  return It->second.Document.get();
}

void TOVTaskGridViewCtrl::PaintRtfPreview(QPainter &P, const QRect &Rect, int Record, bool Selected,
                                          const QColor &Background) {
  P.fillRect(Rect, Background);
  const QRect TR = Rect.adjusted(PreviewIndent, 1, -4, -2);
  QTextDocument *Doc = TR.width() > 0 ? RtfPreview(Record, TR.width()) : nullptr;
  if (!Doc)
    return;
  P.save();
  P.setClipRect(TR);
  P.translate(TR.topLeft());
  QAbstractTextDocumentLayout::PaintContext Ctx;
  Ctx.clip = QRectF(0, 0, TR.width(), TR.height());
  if (Selected && GridView())
    Ctx.palette.setColor(QPalette::Text, GridView()->palette().color(QPalette::HighlightedText));
  Doc->documentLayout()->draw(&P, Ctx);
  P.restore();
}

void TOVTaskGridViewCtrl::ActionExpandAllUpdate(TCommandAction &A) {
  widgets::TGridView *G = GridView();
  A.Enabled = G && !G->Controller()->GroupColumns().empty() && !G->Controller()->AlwaysExpanded();
}

void TOVTaskGridViewCtrl::ActionExpandAllExecute(bool Expand) {
  widgets::TGridView *G = GridView();
  if (!G)
    return;
  if (Expand)
    G->Controller()->FullExpand();
  else
    G->Controller()->FullCollapse();
}

void TOVTaskGridViewCtrl::ActionAlwaysExpandUpdate(TCommandAction &A) {
  widgets::TGridView *G = GridView();
  A.Enabled = G && !G->Controller()->GroupColumns().empty();
  A.Checked = G && G->Controller()->AlwaysExpanded();
}

void TOVTaskGridViewCtrl::ActionAlwaysExpandExecute() {
  if (widgets::TGridView *G = GridView())
    G->Controller()->SetAlwaysExpanded(!G->Controller()->AlwaysExpanded());
}

void TOVTaskGridViewCtrl::SaveSettings(const std::string &FileName) {
  TOVBaseTaskViewCtrl::SaveSettings(FileName);
  widgets::TGridView *G = GridView();
  if (!G || FileName.empty())
    return;
  try {
    platform::TIniFile Ini(FileName);
    Ini.WriteBool(ClassName(), "AlwaysExpand", G->Controller()->AlwaysExpanded());
    Ini.UpdateFile();
  } catch (const std::exception &) {
    // A settings file we cannot write keeps the view working as it is.
  }
}

void TOVTaskGridViewCtrl::LoadSettings(const std::string &FileName) {
  TOVBaseTaskViewCtrl::LoadSettings(FileName);
  widgets::TGridView *G = GridView();
  if (!G || FileName.empty())
    return;
  try {
    if (platform::TIniFile(FileName).ReadBool(ClassName(), "AlwaysExpand", false))
      G->Controller()->SetAlwaysExpanded(true);
  } catch (const std::exception &) {
    // An unreadable settings file leaves the groups as they are.
  }
}

int TOVTaskGridViewCtrl::FollowColumn() const {
  widgets::TGridView *G = GridView();
  if (!G)
    return -1;
  for (int I = 0; I < G->Model()->ColumnCount(); ++I)
    if (G->Model()->Column(I).FieldName.compare("follow", Qt::CaseInsensitive) == 0)
      return I;
  return -1;
}

bool TOVTaskGridViewCtrl::IsFollowSorted() const {
  widgets::TGridView *G = GridView();
  if (!G)
    return false;
  const auto &Keys = G->Controller()->SortKeys();
  return Keys.size() == 1 && Keys[0].Column == FollowColumn();
}

void TOVTaskGridViewCtrl::ToggleFollowSort() {
  widgets::TGridView *G = GridView();
  const int Follow = FollowColumn();
  if (!G || Follow < 0)
    return;
  const bool Was = IsFollowSorted();
  const int32_t Focused = GetFocusedID();
  const bool Track = TrackFocus;
  TrackFocus = false;
  G->Controller()->BeginUpdate();
  G->Controller()->ClearSorting();
  if (!Was)
    G->Controller()->SetSortOrder(Follow, widgets::soAscending);
  G->Controller()->EndUpdate();
  TrackFocus = Track;
  ClearSelection();
  SetFocusedID(Focused);
}

void TOVTaskGridViewCtrl::ActionMoveUpdate(TCommandAction &A, int Direction) {
  A.Visible = !ArchiveMode();
  widgets::TGridView *G = GridView();
  A.Enabled = false;
  if (ArchiveMode() || !MemData() || !G || !IsFollowSorted() || GetFocusedID() <= 0)
    return;
  const auto &Order = G->Controller()->SortedRecords();
  const int Focused = G->Controller()->FocusedRecord();
  if (Order.empty() || Focused < 0)
    return;
  A.Enabled = Direction < 0 ? Order.front() != Focused : Order.back() != Focused;
}

bool TOVTaskGridViewCtrl::InLayout(int Column) const {
  const widgets::TDataColumn &C = GridView()->Model()->Column(Column);
  return !C.HiddenFromCustomisation && C.FieldName.compare("NOTE", Qt::CaseInsensitive) != 0 &&
         C.FieldName.compare("CFVIEW_DATA", Qt::CaseInsensitive) != 0;
}

void TOVTaskGridViewCtrl::StoreLayout(TOVLayout &Layout) {
  widgets::TGridView *G = GridView();
  if (!G)
    return;
  widgets::TGridDataController &C = *G->Controller();
  Layout.SetAutoWidth(G->ColumnAutoWidth());
  Layout.SetFooter(G->FooterVisible());
  Layout.SetGroupFooters(static_cast<uint8_t>(C.GroupFooters()));
  Layout.SetGroupByBox(G->GroupByBoxVisible());
  Layout.Columns().Clear();
  for (int Column : G->ColumnOrder()) {
    if (!InLayout(Column))
      continue;
    const widgets::TDataColumn &D = G->Model()->Column(Column);
    TOVLayoutColumn &L = Layout.Columns().Add();
    L.SetName(D.FieldName.toStdString());
    L.SetVisible(D.Visible);
    L.SetPosition(G->ColumnPosition(Column));
    L.SetWidth(D.Width);
    L.SetSortIndex(C.SortIndexOf(Column));
    L.SetSortOrder(static_cast<uint8_t>(C.SortOrderOf(Column)));
    L.SetGroupIndex(C.GroupIndexOf(Column));
  }
  auto Summaries = [&](const std::vector<widgets::TSummaryItem> &Items,
                       TOVLayoutSummaryCollection &Out) {
    Out.Clear();
    for (const widgets::TSummaryItem &I : Items) {
      if (I.Column < 0 || I.Column >= G->Model()->ColumnCount())
        continue;
      TOVLayoutSummary &S = Out.Add();
      S.SetFieldName(G->Model()->Column(I.Column).FieldName.toStdString());
      S.SetFormat(I.Format.toStdString());
      S.SetKind(static_cast<uint8_t>(I.Kind));
      S.SetPosition(static_cast<uint8_t>(I.Position));
    }
  };
  Summaries(C.DefaultSummaries(), Layout.DefaultSummaries());
  Summaries(C.FooterSummaries(), Layout.FooterSummaries());
}

void TOVTaskGridViewCtrl::ApplyLayout(TOVLayoutControlHelper &, TOVLayout &Layout) {
  widgets::TGridView *G = GridView();
  if (!G)
    return;
  widgets::TGridDataController &C = *G->Controller();
  G->BeginUpdate();
  C.BeginUpdate();
  G->SetColumnAutoWidth(Layout.AutoWidth());
  G->SetFooterVisible(Layout.Footer());
  C.SetGroupFooters(static_cast<widgets::TGroupFootersMode>(Layout.GroupFooters()));
  G->SetGroupByBoxVisible(Layout.GroupByBox());
  std::map<std::string, int> ByName;
  for (int I = 0; I < G->Model()->ColumnCount(); ++I)
    if (InLayout(I))
      ByName[platform::UpperAscii(G->Model()->Column(I).FieldName.toStdString())] = I;
  for (const auto &[Name, Column] : ByName)
    if (!Layout.Columns().ByName(G->Model()->Column(Column).FieldName.toStdString())) {
      G->SetColumnVisible(Column, true);
      C.SetGroupIndex(Column, -1);
      C.SetSortOrder(Column, widgets::soNone, true);
    }
  C.ClearGrouping();
  C.ClearSorting();
  std::vector<std::pair<int, const TOVLayoutColumn *>> Groups, Sorts;
  for (const TOVLayoutColumn *L : Layout.Columns().ByPosition()) {
    auto It = ByName.find(platform::UpperAscii(L->Name()));
    if (It == ByName.end())
      continue;
    const int Column = It->second;
    if (L->Position() >= 0)
      G->MoveColumn(Column, L->Position());
    G->SetColumnVisible(Column, L->Visible());
    if (L->Width() > 0)
      G->SetColumnWidth(Column, L->Width());
    if (L->GroupIndex() >= 0)
      Groups.push_back({L->GroupIndex(), L});
    if (L->SortOrder() != 0)
      Sorts.push_back({L->SortIndex(), L});
  }
  std::sort(Groups.begin(), Groups.end(),
            [](const auto &A, const auto &B) { return A.first < B.first; });
  std::sort(Sorts.begin(), Sorts.end(),
            [](const auto &A, const auto &B) { return A.first < B.first; });
  for (const auto &[Index, L] : Groups)
    C.SetGroupIndex(ByName[platform::UpperAscii(L->Name())], Index);
  for (const auto &[Index, L] : Sorts)
    C.SetSortOrder(ByName[platform::UpperAscii(L->Name())],
                   static_cast<widgets::TSortOrder>(L->SortOrder()), true);
  auto Summaries = [&](const TOVLayoutSummaryCollection &In,
                       std::vector<widgets::TSummaryItem> &Out) {
    Out.clear();
    for (int I = 0; I < In.Count(); ++I) {
      const TOVLayoutSummary &S = In.Items(I);
      auto It = ByName.find(platform::UpperAscii(S.FieldName()));
      if (It == ByName.end())
        continue;
      widgets::TSummaryItem Item;
      Item.Column = It->second;
      Item.Format = QString::fromStdString(S.Format());
      Item.Kind = static_cast<widgets::TSummaryKind>(S.Kind());
      Item.Position = static_cast<widgets::TSummaryPosition>(S.Position());
      Out.push_back(std::move(Item));
    }
  };
  Summaries(Layout.DefaultSummaries(), C.DefaultSummaries());
  Summaries(Layout.FooterSummaries(), C.FooterSummaries());
  C.SummariesChanged();
  C.EndUpdate();
  G->EndUpdate();
}

} // namespace zel::client
