#include "client/views/ChartCtrl.h"

#include "client/connection/RunGuarded.h"
#include "client/core/AppConst.h"
#include "client/core/AppPropertiesMng.h"
#include "client/core/StatusManager.h"
#include "client/core/Utils.h"
#include "client/filters/CustomField.h"
#include "client/views/TaskViewCtrl.h"
#include "widgets/GridDataController.h"
#include "widgets/GridView.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QGraphicsSimpleTextItem>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegendMarker>
#include <QLocale>
#include <QPieSeries>
#include <QPieSlice>
#include <QSignalBlocker>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace zel::client {

using protocol::TFieldValue;

namespace {

QString Tr(const char *Text) { return QCoreApplication::translate("TOVChartCtrl", Text); }
std::string TrS(const char *Text) { return Tr(Text).toStdString(); }
QString Q(const std::string &Text) { return QString::fromStdString(Text); }

bool SameName(const std::string &A, const char *B) {
  return QString::fromStdString(A).compare(QLatin1String(B), Qt::CaseInsensitive) == 0;
}

// The custom field's id behind a combo entry; "" for the fixed entries.
constexpr int CFIDRole = Qt::UserRole + 1;
constexpr int FixedValueEntries = 4;

bool IsChartedKind(TCFFieldKind Kind) {
  return Kind == TCFFieldKind::cfkInteger || Kind == TCFFieldKind::cfkCurrency ||
         Kind == TCFFieldKind::cfkFloat || Kind == TCFFieldKind::cfkDuration;
}

std::optional<double> AsNumber(const TFieldValue &V) {
  if (const auto *I = std::get_if<int64_t>(&V))
    return static_cast<double>(*I);
  if (const auto *D = std::get_if<double>(&V))
    return *D;
  return std::nullopt;
}

} // namespace

// --- the chart widget ---

TOVChartView::TOVChartView(QWidget *Parent)
    : QWidget(Parent), FView(new QChartView(new QChart, this)), FPathLabel(new QLabel(this)),
      FPageLabel(new QLabel(this)), FBack(new QToolButton(this)), FPrev(new QToolButton(this)),
      FNext(new QToolButton(this)) {
  setAccessibleName(Tr("Chart"));
  FView->setObjectName("ChartView");
  FView->setAccessibleName(Tr("Chart"));
  FView->setRenderHint(QPainter::Antialiasing);
  FView->chart()->legend()->setAlignment(Qt::AlignRight);
  // Room above the pies for the series' captions.
  FView->chart()->setMargins(QMargins(4, 26, 4, 4));
  FView->setMinimumSize(280, 200);
  FBack->setObjectName("ChartBack");
  FBack->setText(Tr("Back"));
  FBack->setToolTip(Tr("Back to the level above"));
  FBack->setAccessibleName(Tr("Back to the level above"));
  FPrev->setObjectName("ChartPreviousPage");
  FPrev->setText(Tr("<"));
  FPrev->setAccessibleName(Tr("Previous page"));
  FPrev->setToolTip(Tr("Previous page"));
  FNext->setObjectName("ChartNextPage");
  FNext->setText(Tr(">"));
  FNext->setAccessibleName(Tr("Next page"));
  FNext->setToolTip(Tr("Next page"));
  FPathLabel->setObjectName("ChartPath");
  FPathLabel->setAccessibleName(Tr("Chart level"));
  FPageLabel->setObjectName("ChartPage");
  FPageLabel->setAccessibleName(Tr("Chart page"));
  auto *Bar = new QHBoxLayout;
  Bar->setContentsMargins(4, 2, 4, 2);
  Bar->addWidget(FBack);
  Bar->addWidget(FPathLabel, 1);
  Bar->addWidget(FPrev);
  Bar->addWidget(FPageLabel);
  Bar->addWidget(FNext);
  auto *Box = new QVBoxLayout(this);
  Box->setContentsMargins(0, 0, 0, 0);
  Box->setSpacing(0);
  Box->addLayout(Bar);
  Box->addWidget(FView, 1);
  FDataTimer.setSingleShot(true);
  FDataTimer.setInterval(0);
  connect(&FDataTimer, &QTimer::timeout, this, [this] { RunGuarded([this] { Rebuild(); }); });
  connect(Chart(), &QChart::plotAreaChanged, this, [this] { PlaceCaptions(); });
  connect(FBack, &QToolButton::clicked, this, [this] { RunGuarded([this] { DrillUp(); }); });
  connect(FPrev, &QToolButton::clicked, this,
          [this] { RunGuarded([this] { SetPage(FPage - 1); }); });
  connect(FNext, &QToolButton::clicked, this,
          [this] { RunGuarded([this] { SetPage(FPage + 1); }); });
  Draw();
}

TOVChartView::~TOVChartView() { Observe(nullptr); }

void TOVChartView::Observe(const protocol::TMemData *Data) {
  if (FObserved == Data)
    return;
  if (FObserved)
    FObserved->RemoveObserver(FObserverID);
  FDataTimer.stop();
  // Observing changes nothing in the rows.
  FObserved = const_cast<protocol::TMemData *>(Data);
  FObserverID = 0;
  if (FObserved)
    FObserverID = FObserved->AddObserver([this](protocol::TDataSetEvent Event, int) {
      if (Event != protocol::TDataSetEvent::Scrolled)
        FDataTimer.start();
    });
}

QChart *TOVChartView::Chart() const { return FView->chart(); }

void TOVChartView::SetSetup(TChartSetup Setup, TChartTextContext Texts) {
  FSetup = std::move(Setup);
  FTexts = std::move(Texts);
  Observe(FSetup.Data);
  FPath.clear();
  FPage = 0;
  Rebuild();
}

void TOVChartView::Rebuild() {
  FCategories = ChartCategories(FSetup, FPath);
  FPage = std::clamp(FPage, 0, PageCount() - 1);
  Draw();
}

std::string TOVChartView::CategoryText(const TChartCategory &C) const {
  if (C.Record >= 0 || FPath.size() >= FSetup.Levels.size())
    return ChartGroupValueText(FTexts, FSetup.CategoryField, C.Key);
  return ChartGroupValueText(FTexts, FSetup.Levels[FPath.size()], C.Key);
}

void TOVChartView::SetPage(int Page) {
  Page = std::clamp(Page, 0, PageCount() - 1);
  if (Page == FPage)
    return;
  FPage = Page;
  Draw();
}

bool TOVChartView::ClickCategory(int Index) {
  if (Index < 0 || Index >= static_cast<int>(FCategories.size()))
    return false;
  const TChartCategory &C = FCategories[static_cast<size_t>(Index)];
  bool Handled = false;
  if (OnValueClick)
    OnValueClick(C, Handled);
  if (Handled || FPath.size() >= FSetup.Levels.size())
    return false;
  FPath.push_back(C.Key);
  FPage = 0;
  Rebuild();
  return true;
}

bool TOVChartView::DrillUp() {
  if (FPath.empty())
    return false;
  FPath.pop_back();
  FPage = 0;
  Rebuild();
  return true;
}

widgets::TExportTable TOVChartView::ExportTable() const {
  widgets::TExportTable T;
  const bool Grouped = FPath.size() < FSetup.Levels.size();
  QString First = Tr("Name");
  if (Grouped && FPath.size() < FLevelCaptions.size())
    First = Q(FLevelCaptions[FPath.size()]);
  T.Columns.push_back({First, false});
  for (const TChartSeriesDef &S : FSetup.Series)
    T.Columns.push_back({Q(S.Caption), true});
  for (const TChartCategory &C : FCategories) {
    widgets::TExportRow Row;
    const std::string Text = CategoryText(C);
    Row.Cells.push_back({Q(Text), TFieldValue(Text), protocol::ftString});
    for (size_t S = 0; S < FSetup.Series.size(); ++S) {
      const std::optional<double> V = S < C.Values.size() ? C.Values[S] : std::nullopt;
      widgets::TExportCell Cell;
      Cell.Text = Q(ChartSeriesValueText(FTexts, FSetup.Series[S], V));
      if (V) {
        Cell.Value = *V;
        Cell.Type = protocol::ftFloat;
      }
      Row.Cells.push_back(std::move(Cell));
    }
    T.Rows.push_back(std::move(Row));
  }
  return T;
}

std::vector<QString> TOVChartView::SliceLabels(int S) const {
  std::vector<QString> Out;
  const QList<QAbstractSeries *> All = Chart()->series();
  if (S < 0 || S >= All.size())
    return Out;
  if (auto *Pie = qobject_cast<QPieSeries *>(All[S]))
    for (QPieSlice *Slice : Pie->slices())
      Out.push_back(Slice->label());
  return Out;
}

std::vector<QString> TOVChartView::LegendLabels() const {
  // The first series' markers carry every series' values; the others are hidden.
  std::vector<QString> Out;
  const QList<QAbstractSeries *> All = Chart()->series();
  if (!All.isEmpty())
    for (QLegendMarker *M : Chart()->legend()->markers(All.front()))
      Out.push_back(M->label());
  return Out;
}

void TOVChartView::PlaceCaptions() {
  const QRectF Area = Chart()->plotArea();
  const QList<QAbstractSeries *> All = Chart()->series();
  for (int S = 0; S < static_cast<int>(FCaptions.size()) && S < All.size(); ++S) {
    auto *Pie = qobject_cast<QPieSeries *>(All[S]);
    QGraphicsSimpleTextItem *Caption = FCaptions[static_cast<size_t>(S)];
    const double X = Area.left() + Area.width() * Pie->horizontalPosition() -
                     Caption->boundingRect().width() / 2;
    Caption->setPos(std::max(Area.left(), X), Area.top() - Caption->boundingRect().height() - 4);
  }
}

void TOVChartView::Draw() {
  QChart *C = Chart();
  C->removeAllSeries();
  qDeleteAll(FCaptions);
  FCaptions.clear();
  int First = 0, Last = 0;
  ChartPageRange(static_cast<int>(FCategories.size()), FPage, First, Last);
  const size_t SeriesCount = FSetup.Series.size();
  std::vector<QPieSeries *> Pies;
  for (size_t S = 0; S < SeriesCount; ++S) {
    auto *Pie = new QPieSeries;
    Pie->setName(Q(FSetup.Series[S].Caption));
    const double Centre = SeriesCount > 1 ? (S + 0.5) / static_cast<double>(SeriesCount) : 0.5;
    Pie->setHorizontalPosition(Centre);
    Pie->setVerticalPosition(0.55);
    Pie->setPieSize(SeriesCount > 1 ? 0.7 / static_cast<double>(SeriesCount) : 0.6);
    for (int I = First; I < Last; ++I) {
      const TChartCategory &Cat = FCategories[static_cast<size_t>(I)];
      const std::optional<double> V = S < Cat.Values.size() ? Cat.Values[S] : std::nullopt;
      // A pie has no room for nothing or for less than nothing.
      auto *Slice = Pie->append(Q(CategoryText(Cat)), V && *V > 0 ? *V : 0.0);
      const QString Hint =
          Q(CategoryText(Cat)) + ": " + Q(ChartSeriesValueText(FTexts, FSetup.Series[S], V));
      connect(Slice, &QPieSlice::hovered, this, [Hint](bool On) {
        if (On)
          QToolTip::showText(QCursor::pos(), Hint);
        else
          QToolTip::hideText();
      });
      connect(Slice, &QPieSlice::clicked, this,
              [this, I] { RunGuarded([this, I] { ClickCategory(I); }); });
    }
    C->addSeries(Pie);
    Pies.push_back(Pie);
  }
  // Each slice is captioned with its share of its pie.
  for (QPieSeries *Pie : Pies)
    for (QPieSlice *Slice : Pie->slices()) {
      Slice->setLabel(QString::asprintf("%.0f %%", Slice->percentage() * 100));
      Slice->setLabelVisible(Slice->value() > 0);
    }
  // One legend: the categories with each series' value text.
  for (size_t S = 0; S < Pies.size(); ++S) {
    const QList<QLegendMarker *> Markers = C->legend()->markers(Pies[S]);
    for (int M = 0; M < Markers.size(); ++M) {
      if (S > 0) {
        Markers[M]->setVisible(false);
        continue;
      }
      const TChartCategory &Cat = FCategories[static_cast<size_t>(First + M)];
      QString Text = Q(CategoryText(Cat));
      QStringList Values;
      for (size_t V = 0; V < SeriesCount; ++V)
        Values << Q(ChartSeriesValueText(FTexts, FSetup.Series[V],
                                         V < Cat.Values.size() ? Cat.Values[V] : std::nullopt));
      Markers[M]->setLabel(Text + ": " + Values.join(" / "));
    }
  }
  // The same category has the same colour in every pie, so one legend
  // serves them all.
  for (size_t S = 1; S < Pies.size(); ++S)
    for (int I = 0; I < Pies[S]->count() && I < Pies[0]->count(); ++I)
      Pies[S]->slices()[I]->setBrush(Pies[0]->slices()[I]->brush());
  // The series' captions over their pies (none over an empty chart).
  for (QPieSeries *Pie : Pies) {
    if (FCategories.empty())
      break;
    auto *Caption = new QGraphicsSimpleTextItem(Pie->name(), C);
    QFont Font = Caption->font();
    Font.setBold(true);
    Caption->setFont(Font);
    FCaptions.push_back(Caption);
  }
  PlaceCaptions();
  C->setTitle(FCategories.empty() ? Tr("No data to show") : QString());

  QStringList Path;
  for (size_t L = 0; L < FPath.size(); ++L) {
    const QString Caption = L < FLevelCaptions.size() ? Q(FLevelCaptions[L]) : Q(FSetup.Levels[L]);
    Path << Caption + ": " + Q(ChartGroupValueText(FTexts, FSetup.Levels[L], FPath[L]));
  }
  if (FPath.size() < FSetup.Levels.size() && FPath.size() < FLevelCaptions.size())
    Path << Q(FLevelCaptions[FPath.size()]);
  FPathLabel->setText(Path.join(QStringLiteral(" > ")));
  FBack->setEnabled(!FPath.empty());
  FPrev->setEnabled(FPage > 0);
  FNext->setEnabled(FPage + 1 < PageCount());
  FPageLabel->setText(QStringLiteral("%1 / %2").arg(FPage + 1).arg(PageCount()));
}

// --- the controller ---

TOVChartCtrl::TOVChartCtrl(Tdm_bridge_client &Module, TBaseSimpleViewCtrlManager &Manager,
                           TConnectionUI &UI, QObject *Owner)
    : TOVBaseViewCtrl(Module, Manager, UI, Owner) {
  RegisterChartCommands();
  for (int K : {7, 9, 10})
    RegisterEventHandler(static_cast<TBusEventKind>(K),
                         [this](TBusEventKind Kind, const TOVEventData &D, const std::string &T) {
                           RecordEvent(Kind, D, T);
                         });
  SetMasterEventKind(ekFocusedRecordChanged);
}

TOVChartCtrl::~TOVChartCtrl() {
  for (QMetaObject::Connection *C : {&FCombo1Hook, &FCombo2Hook, &FSumKindHook, &FGroupingHook})
    disconnect(*C);
}

void TOVChartCtrl::RegisterChartCommands() {
  const auto WithView = [this](TCommandAction &A) { A.Enabled = FChartView != nullptr; };
  const auto Nothing = [](TCommandAction &) {};
  Commands().RegisterCommand(cmdChartFieldCombo1, WithView, Nothing);
  Commands().RegisterCommand(cmdChartFieldCombo2, WithView, Nothing);
  Commands().RegisterCommand(
      cmdChartSumKind1,
      [this](TCommandAction &A) {
        const TMasterKind Kind = MasterKind();
        A.Visible = Kind != mkTree;
        const auto Chosen = [](const QComboBox *C) {
          return C && !C->currentData().toString().isEmpty();
        };
        bool Levels = false;
        if (Kind == mkGrid)
          Levels = !TaskMaster()->GridView()->Controller()->GroupColumns().empty();
        else if (Kind == mkScheduler)
          Levels = true;
        A.Enabled = FChartView && (Chosen(FCombo1) || Chosen(FCombo2)) && Levels;
      },
      Nothing);
  Commands().RegisterCommand(cmdChartSumKind2, Nothing, Nothing);
  Commands().RegisterCommand(cmdChartExport, WithView, [this](TCommandAction &) { Export(); });
}

void TOVChartCtrl::SetChartView(TOVChartView *View) {
  if (FChartView)
    FChartView->OnValueClick = nullptr;
  FChartView = View;
  if (View)
    View->OnValueClick = [this](const TChartCategory &, bool &Handled) {
      // A tree's chart shows one group's members: nothing to drill into.
      if (MasterKind() == mkTree)
        Handled = true;
    };
}

void TOVChartCtrl::SetValueCombo(QPointer<QComboBox> &Slot, QMetaObject::Connection &Hook,
                                 QComboBox *Combo) {
  disconnect(Hook);
  Slot = Combo;
  if (!Combo)
    return;
  FillValueCombo(Combo);
  Hook = connect(Combo, &QComboBox::currentIndexChanged, this,
                 [this] { RunGuarded([this] { QueueRefresh(); }); });
}

void TOVChartCtrl::SetSummaryKindCombo(QComboBox *Combo) {
  disconnect(FSumKindHook);
  FSumKind = Combo;
  if (!Combo)
    return;
  FillSummaryKindCombo();
  FSumKindHook = connect(Combo, &QComboBox::currentIndexChanged, this,
                         [this] { RunGuarded([this] { QueueRefresh(); }); });
}

void TOVChartCtrl::FillValueCombo(QComboBox *Combo) {
  if (!Combo)
    return;
  const QSignalBlocker Quiet(Combo);
  const int Was = Combo->currentIndex();
  const QString WasField =
      Was >= FixedValueEntries ? Combo->itemData(Was, CFIDRole).toString() : QString();
  Combo->clear();
  Combo->addItem(Tr("None"), QString());
  Combo->addItem(Tr("Estimated time"), QStringLiteral("estimated_time"));
  Combo->addItem(Tr("Actual time"), QStringLiteral("actual_time"));
  Combo->addItem(Tr("Complete"), QStringLiteral("complete"));
  if (FCFManager)
    for (int I = 0; I < FCFManager->GetFieldCount(); ++I) {
      const TCFField *F = FCFManager->GetField(I);
      if (!F || !IsChartedKind(F->Kind()))
        continue;
      Combo->addItem(Q(F->Title()), Q("CF_" + F->ID()));
      Combo->setItemData(Combo->count() - 1, Q(F->ID()), CFIDRole);
    }
  int Choice = -1;
  if (!WasField.isEmpty())
    Choice = Combo->findData(WasField, CFIDRole);
  else if (Was >= 0 && Was < FixedValueEntries)
    Choice = Was;
  if (Choice < 0 && Combo->count() > 0)
    Choice = 0;
  Combo->setCurrentIndex(Choice);
}

void TOVChartCtrl::FillSummaryKindCombo() {
  if (!FSumKind)
    return;
  const QSignalBlocker Quiet(FSumKind.data());
  const int Was = FSumKind->currentIndex();
  FSumKind->clear();
  const std::vector<std::string> &Names = Vocabularies().SummaryKinds;
  for (int I = 0; I < ChartSummaryKindCount; ++I)
    FSumKind->addItem(I < static_cast<int>(Names.size()) ? Q(Names[static_cast<size_t>(I)])
                                                         : QString::number(I));
  FSumKind->setCurrentIndex(Was >= 0 && Was < ChartSummaryKindCount ? Was : 0);
}

TOVBaseTaskViewCtrl *TOVChartCtrl::TaskMaster() const {
  return dynamic_cast<TOVBaseTaskViewCtrl *>(MasterViewCtrl());
}

TOVChartCtrl::TMasterKind TOVChartCtrl::MasterKind() const {
  TOVBaseTaskViewCtrl *T = TaskMaster();
  if (!T)
    return mkNone;
  if (T->Scheduler())
    return mkScheduler;
  if (T->TreeList())
    return mkTree;
  if (T->GridView())
    return mkGrid;
  return mkNone;
}

std::vector<TChartSeriesDef> TOVChartCtrl::SeriesDefs() const {
  const int Kind = FSumKind && FSumKind->currentIndex() > 0 ? FSumKind->currentIndex() : cskNone;
  std::vector<TChartSeriesDef> Out;
  for (const QComboBox *C : {FCombo1.data(), FCombo2.data()}) {
    const QString Field = C ? C->currentData().toString() : QString();
    if (!Field.isEmpty())
      Out.push_back({Field.toStdString(), Kind, C->currentText().toStdString()});
  }
  if (Out.empty())
    Out.push_back({std::string(), cskCount, TrS("Record count")});
  return Out;
}

TChartTextContext TOVChartCtrl::TextContext(TMasterKind Kind,
                                            const protocol::TMemData *Data) const {
  TChartTextContext T;
  T.GridMaster = Kind == mkGrid;
  T.Data = Data;
  T.Unassigned = TrS("Unassigned");
  if (TOVStatusManager *S = FStatuses)
    T.StatusName = [S](int64_t ID) -> std::optional<std::string> {
      if (const TOVStatusData *D = S->FindStatus(static_cast<int32_t>(ID)))
        return D->Name();
      return std::nullopt;
    };
  T.PriorityName = [](int P) { return PriorityToText(P); };
  const int Style = FProps ? FProps->DTRoundType() : 1;
  T.Duration = [Style](double Days) { return FormatDuration(Style, Days); };
  T.ShortDate = [](double Day) {
    const QDate D = QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(Day)));
    return QLocale().toString(D, QLocale::ShortFormat).toStdString();
  };
  if (TCFManager *M = FCFManager)
    T.CustomFieldText = [M](const std::string &ID,
                            const TFieldValue &V) -> std::optional<std::string> {
      const TCFField *F = M->FindField(ID);
      if (!F)
        return std::nullopt;
      const std::optional<double> N = AsNumber(V);
      if (!N)
        return F->ValueToText(TVariant::Null(), false);
      switch (F->Kind()) {
      case TCFFieldKind::cfkInteger:
        if (*N == std::floor(*N))
          return F->ValueToText(TVariant(static_cast<long long>(*N)), false);
        return F->ValueToText(TVariant(*N), false);
      case TCFFieldKind::cfkCurrency: return F->ValueToText(TVariant::Currency(*N), false);
      default: return F->ValueToText(TVariant(*N), false);
      }
    };
  return T;
}

void TOVChartCtrl::Rebuild() {
  TOVBaseTaskViewCtrl *T = TaskMaster();
  const TMasterKind Kind = MasterKind();
  if (!T || Kind == mkNone)
    return;
  FillValueCombo(FCombo1);
  FillValueCombo(FCombo2);
  FillSummaryKindCombo();
  if (!FChartView)
    return;
  TChartSetup S;
  S.KeyField = T->GetKeyFieldName();
  S.CategoryField = "name";
  std::vector<std::string> Captions;
  if (Kind == mkGrid) {
    widgets::TGridView *G = T->GridView();
    S.Data = G->Model()->DataSet();
    for (int Col : G->Controller()->GroupColumns()) {
      const widgets::TDataColumn &C = G->Model()->Column(Col);
      std::string Field = C.FieldName.toStdString();
      if (SameName(Field, "DISP_PARENT"))
        Field = "id_parent";
      S.Levels.push_back(Field);
      Captions.push_back(C.Caption.toStdString());
    }
  } else if (Kind == mkTree) {
    S.Data = T->MemData();
    FShownParentID = MasterID();
    if (MasterID() > 0 && AsNumber(T->GetRecordValue("task_type", MasterID())) == 2.0)
      if (auto Parent = AsNumber(T->GetRecordValue("id_parent", MasterID())))
        FShownParentID = static_cast<int64_t>(*Parent);
    // The fields are looked up per row: the rows may change shape while
    // the chart is bound to them.
    const protocol::TMemData *D = S.Data;
    const std::string KeyField = S.KeyField;
    const int64_t Shown = FShownParentID;
    S.RecordFilter = [D, KeyField, Shown](int R) {
      const protocol::TField *Key = D ? D->FindField(KeyField) : nullptr;
      const protocol::TField *Parent = D ? D->FindField("id_parent") : nullptr;
      if (!Key || !Parent || Key->IsNullAt(R))
        return false;
      const auto P = AsNumber(Parent->ValueAt(R));
      return P && static_cast<int64_t>(*P) == Shown;
    };
  } else {
    S.Data = T->MemData();
    S.Levels.push_back("ASSIGNED_STR");
    Captions.push_back(TrS("Resources"));
  }
  S.Series = SeriesDefs();
  FChartView->SetLevelCaptions(std::move(Captions));
  const protocol::TMemData *Data = S.Data;
  FChartView->SetSetup(std::move(S), TextContext(Kind, Data));
}

void TOVChartCtrl::QueueRefresh() {
  if (CanRefresh()) {
    QueueRefreshQuery();
    SetViewRefreshPending(false);
  } else {
    SetViewRefreshPending(true);
  }
}

void TOVChartCtrl::QueueRefreshQuery() { Rebuild(); }

void TOVChartCtrl::RefreshData() {
  const bool Tree = MasterKind() == mkTree;
  if (Tree)
    QueueRefresh();
  if (QLabel *L = CaptionControl())
    L->setVisible(Tree);
}

void TOVChartCtrl::DockPanelShown() {
  if (MasterKind() == mkTree)
    TOVBaseViewCtrl::DockPanelShown();
  else
    QueueRefresh();
}

void TOVChartCtrl::MasterViewChanged() {
  TOVBaseViewCtrl::MasterViewChanged();
  disconnect(FGroupingHook);
  if (MasterKind() == mkGrid)
    FGroupingHook = connect(TaskMaster()->GridView()->Controller(),
                            &widgets::TGridDataController::GroupingChanged, this,
                            [this] { RunGuarded([this] { QueueRefresh(); }); });
  QueueRefresh();
}

void TOVChartCtrl::CanExecuteActions(bool &Allow) {
  TOVBaseViewCtrl::CanExecuteActions(Allow);
  if (!Allow && MasterID() == -1) {
    const TMasterKind Kind = MasterKind();
    if (Kind == mkGrid || Kind == mkScheduler)
      Allow = true;
  }
}

void TOVChartCtrl::RecordEvent(TBusEventKind Kind, const TOVEventData &Data,
                               const std::string &Text) {
  if (MasterKind() == mkTree)
    RecordChanged(Kind, Data, Text);
  else
    QueueRefresh();
}

void TOVChartCtrl::Export() {
  // The spreadsheet is written as .xlsx, so the filter names that.
  const std::string Filter = TrS("Excel Files") + "|*.xlsx";
  std::string Path;
  if (!UI().AskSaveFileName(TrS("Select export file name"), ExportFileName, "*.xlsx", Filter, Path))
    return;
  if (!FChartView)
    return;
  QString Error;
  const QString File = QString::fromStdString(Path);
  if (!widgets::TViewExporter::SaveXlsx(FChartView->ExportTable(), File, &Error)) {
    UI().ShowError(Error.toStdString());
    return;
  }
  if (UI().Confirm(TrS("Do you want to open result file?")))
    UI().ShellOpen(
        QUrl::fromLocalFile(QFileInfo(File).absoluteFilePath()).toString().toStdString());
}

} // namespace zel::client
