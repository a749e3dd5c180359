#include "widgets/Scheduler.h"

#include "protocol/qt/QtDateTime.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>

namespace zel::widgets {

using platform::TDay;

namespace {

QString TimeText(double Value) {
  return QLocale().toString(protocol::DateTimeToQDateTime(Value), QLocale::ShortFormat);
}

} // namespace

TScheduler::TScheduler(TSchedulerStorage *Storage, QWidget *Parent)
    : QWidget(Parent), FStorage(Storage) {
  setAccessibleName(tr("Scheduler"));
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setAcceptDrops(true);
  setMinimumSize(200, 150);
  FParams.SelectedDays = {Today()};
  FParams.Size = size();
  FStorageListener = FStorage->AddChangeListener([this] { Changed(); });
}

TScheduler::~TScheduler() { FStorage->RemoveChangeListener(FStorageListener); }

TDay TScheduler::Today() { return protocol::QDateToDay(QDate::currentDate()).value_or(0); }

void TScheduler::BeginUpdate() { ++FUpdateDepth; }

void TScheduler::EndUpdate() {
  if (FUpdateDepth > 0 && --FUpdateDepth == 0)
    Changed();
}

void TScheduler::Changed() {
  FDirty = true;
  if (FUpdateDepth == 0)
    update();
}

void TScheduler::Relayout() const {
  if (!FDirty)
    return;
  FDirty = false;
  TSchedulerLayoutParams P = FParams;
  P.Size = size();
  P.Page = FLayout.Params().Page;
  FLayout.Calculate(*FStorage, P);
}

const TSchedulerLayout &TScheduler::Layout() const {
  Relayout();
  return FLayout;
}

TSchedulerHitInfo TScheduler::HitTest(const QPoint &Pos) const { return Layout().HitTest(Pos); }

void TScheduler::SetActiveView(TSchedulerViewKind View) {
  if (FParams.View == View)
    return;
  FParams.View = View;
  Changed();
  emit ActiveViewChanged();
}

void TScheduler::SetResourcesPerPage(int Count) {
  FParams.ResourcesPerPage = std::max(0, Count);
  Changed();
}

void TScheduler::SetPage(int Page) {
  FParams.Page = Page;
  // The layout keeps the page it clamped; start from the one asked for.
  TSchedulerLayoutParams P = FLayout.Params();
  P.Page = Page;
  FLayout.Calculate(*FStorage, P);
  FDirty = true;
  Changed();
}

void TScheduler::SetTimeScale(int Minutes) {
  FParams.TimeScale = std::clamp(Minutes, 5, 60);
  Changed();
}

void TScheduler::SetGroupingKind(int Kind) {
  FParams.Grouping = static_cast<TSchedulerGrouping>(std::clamp(Kind, 0, 3));
  Changed();
}

void TScheduler::SetTimeGridUnits(int Major, int Minor) {
  FParams.MajorUnit = static_cast<TSchedulerTimeUnit>(std::clamp(Major, 0, 5));
  FParams.MinorUnit = static_cast<TSchedulerTimeUnit>(std::clamp(Minor, 0, 5));
  Changed();
}

void TScheduler::SetFirstTimeRow(int Row) {
  FParams.FirstTimeRow = std::max(0, Row);
  Changed();
}

void TScheduler::SetSelectedDays(std::vector<TDay> Days) {
  if (Days.empty())
    Days.push_back(Today());
  std::sort(Days.begin(), Days.end());
  Days.erase(std::unique(Days.begin(), Days.end()), Days.end());
  if (Days == FParams.SelectedDays)
    return;
  FParams.SelectedDays = std::move(Days);
  Changed();
  emit SelectedDaysChanged();
}

void TScheduler::GoToDate(TDay Date, TSchedulerViewKind View) {
  BeginUpdate();
  std::vector<TDay> Days;
  switch (View) {
  case TSchedulerViewKind::vkWeek: {
    const TDay Monday = Date - (platform::IsoWeekday(Date) - 1);
    for (int I = 0; I < 7; ++I)
      Days.push_back(Monday + I);
    break;
  }
  case TSchedulerViewKind::vkMonth: {
    const auto C = platform::CivilFromDay(Date);
    const TDay First = platform::DayFromCivil(C.Year, C.Month, 1);
    for (int I = 0; I < platform::DaysInMonth(C.Year, C.Month); ++I)
      Days.push_back(First + I);
    break;
  }
  default: Days.push_back(Date); break;
  }
  SetActiveView(View);
  SetSelectedDays(std::move(Days));
  EndUpdate();
}

void TScheduler::GoToToday() {
  const TSchedulerViewKind View = FParams.View;
  GoToDate(Today(), View == TSchedulerViewKind::vkDay || View == TSchedulerViewKind::vkWeek ||
                            View == TSchedulerViewKind::vkMonth
                        ? View
                        : TSchedulerViewKind::vkDay);
  SetActiveView(View);
}

std::vector<TSchedulerEvent> TScheduler::SelectedEvents() const {
  std::vector<TSchedulerEvent> Out;
  for (const TSchedulerEvent &E : Layout().Events())
    if (FStorage->IsSelected(KeyOf(E)))
      Out.push_back(E);
  return Out;
}

void TScheduler::SelectTimeRange(double Start, double Finish, int64_t Resource) {
  FHasRange = true;
  FRangeStart = std::min(Start, Finish);
  FRangeFinish = std::max(Start, Finish);
  FRangeResource = Resource;
  FStorage->ClearSelection();
  Changed();
  emit SelectionChanged();
}

void TScheduler::SetImages(QList<QIcon> Images) {
  FImages = std::move(Images);
  update();
}

QString TScheduler::HintText(const TSchedulerEvent &Event) const {
  QString Text = Event.Caption;
  if (!Event.Location.isEmpty())
    Text += QStringLiteral(" (") + Event.Location + QStringLiteral(")");
  Text +=
      QStringLiteral("\n") + TimeText(Event.Start) + QStringLiteral(" - ") + TimeText(Event.Finish);
  if (FOnHint)
    FOnHint(Event, Text);
  return Text;
}

// --- painting ---

void TScheduler::paintEvent(QPaintEvent *) {
  QPainter Painter(this);
  PaintLayout(Painter, Layout());
}

void TScheduler::Render(QPainter &Painter, const QRect &Target) const {
  TSchedulerLayoutParams P = FLayout.Params();
  P.Size = Target.size();
  TSchedulerLayout L;
  L.Calculate(*FStorage, P);
  Painter.save();
  Painter.translate(Target.topLeft());
  Painter.setClipRect(QRect(QPoint(0, 0), Target.size()));
  PaintLayout(Painter, L);
  Painter.restore();
}

void TScheduler::PaintLayout(QPainter &Painter, const TSchedulerLayout &L) const {
  const QPalette &Pal = palette();
  const QColor Grid = Pal.color(QPalette::Mid);
  const QColor HeaderBack = Pal.color(QPalette::Button);
  Painter.fillRect(QRect(QPoint(0, 0), L.Params().Size), Pal.color(QPalette::Base));
  const TDay Today = TScheduler::Today();

  for (const TSchedulerCell &C : L.Cells()) {
    QColor Back = Pal.color(QPalette::Base);
    if (C.Kind == TSchedulerCellKind::ckAllDay)
      Back = Pal.color(QPalette::AlternateBase);
    if (C.OtherMonth)
      Back = Pal.color(QPalette::AlternateBase);
    if (C.Kind == TSchedulerCellKind::ckTime) {
      const int64_t Hour = MSecOfDay(C.Start) / 3600000;
      if (Hour < 8 || Hour >= 18)
        Back = Pal.color(QPalette::AlternateBase);
    }
    if (FHasRange && C.Start < FRangeFinish && C.Finish > FRangeStart &&
        (FRangeResource == 0 || C.Resource == FRangeResource) &&
        (C.Kind != TSchedulerCellKind::ckAllDay || FRangeFinish - FRangeStart >= 1 - 1e-9))
      Back = Pal.color(QPalette::Highlight).lighter(160);
    Painter.fillRect(C.Rect, Back);
    Painter.setPen(Grid);
    Painter.drawRect(C.Rect.adjusted(0, 0, -1, -1));
    if (C.Kind == TSchedulerCellKind::ckDay) {
      const TDay D = DayOfTime(C.Start);
      const bool IsToday = D == Today;
      QFont F = Painter.font();
      F.setBold(IsToday);
      Painter.setFont(F);
      Painter.setPen(Pal.color(C.OtherMonth ? QPalette::PlaceholderText : QPalette::Text));
      const QString Text = L.Params().View == TSchedulerViewKind::vkYear
                               ? QString()
                               : (platform::CivilFromDay(D).Day == 1
                                      ? QLocale().toString(protocol::DayToQDate(D), "d MMM")
                                      : QString::number(platform::CivilFromDay(D).Day));
      Painter.drawText(C.Rect.adjusted(3, 1, -3, 0), Qt::AlignRight | Qt::AlignTop, Text);
      F.setBold(false);
      Painter.setFont(F);
    }
  }
  auto PaintHeader = [&](const TSchedulerHeader &H) {
    Painter.fillRect(H.Rect, HeaderBack);
    Painter.setPen(Grid);
    Painter.drawRect(H.Rect.adjusted(0, 0, -1, -1));
    Painter.setPen(Pal.color(QPalette::ButtonText));
    const bool Vertical =
        H.Rect.height() > H.Rect.width() * 2 && H.Kind == TSchedulerHitKind::htResourceHeader;
    Painter.drawText(
        H.Rect.adjusted(3, 0, -3, 0),
        (Vertical ? Qt::AlignHCenter | Qt::AlignVCenter : Qt::AlignCenter) | Qt::TextWordWrap,
        Painter.fontMetrics().elidedText(H.Text, Qt::ElideRight,
                                         std::max(H.Rect.width() - 6, 10) * (Vertical ? 3 : 1)));
  };
  for (const TSchedulerHeader &H : L.Headers())
    PaintHeader(H);
  for (const TSchedulerHeader &H : L.Ruler()) {
    Painter.fillRect(H.Rect, HeaderBack);
    Painter.setPen(Grid);
    Painter.drawLine(H.Rect.topLeft(), H.Rect.topRight());
    Painter.setPen(Pal.color(QPalette::ButtonText));
    Painter.drawText(H.Rect.adjusted(2, 0, -4, 0), Qt::AlignRight | Qt::AlignTop, H.Text);
  }

  // Events, with the drag's preview in place of the dragged ones.
  const bool Dragging = FDrag.State == TDrag::Events && FDrag.Valid && &L == &FLayout;
  std::set<TSchedulerEventKey> Dragged;
  if (Dragging)
    for (const TSchedulerEvent &E : DraggedEvents())
      Dragged.insert(KeyOf(E));
  const int LineHeight = Painter.fontMetrics().height();
  for (const TSchedulerEventPiece &P : L.Pieces()) {
    const TSchedulerEvent &E = L.Events()[P.Event];
    const bool Selected = FStorage->IsSelected(KeyOf(E));
    TSchedulerEventStyle Style;
    Style.Background = Selected ? Pal.color(QPalette::Highlight) : QColor(0xE8, 0xF0, 0xFC);
    Style.TextColor = Selected ? Pal.color(QPalette::HighlightedText) : Pal.color(QPalette::Text);
    if (E.LabelColor != 0 && !Selected) // stored as 0x00BBGGRR
      Style.Background =
          QColor(E.LabelColor & 0xFF, (E.LabelColor >> 8) & 0xFF, (E.LabelColor >> 16) & 0xFF);
    if (FOnEventStyle)
      FOnEventStyle(E, Selected, Style);
    QRect R = P.Rect;
    Painter.fillRect(R, Style.Background);
    Painter.setPen(
        QPen(Grid.darker(130), 1, Dragged.contains(KeyOf(E)) ? Qt::DashLine : Qt::SolidLine));
    Painter.drawRect(R.adjusted(0, 0, -1, -1));
    int X = R.left() + 3;
    if (FOnEventImages) {
      std::vector<int> Images;
      FOnEventImages(E, Images);
      const int Side = std::min(16, R.height() - 2);
      for (int I : Images)
        if (I >= 0 && I < FImages.size() && X + Side < R.right()) {
          FImages[I].paint(&Painter, QRect(X, R.top() + 1, Side, Side));
          X += Side + 1;
        }
    }
    Painter.setPen(Style.TextColor);
    const QRect TextRect(X, R.top() + 1, R.right() - X - 2, R.height() - 2);
    QString Text = E.Caption;
    if (P.Vertical && R.height() >= 2 * LineHeight)
      Painter.drawText(TextRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, Text);
    else
      Painter.drawText(TextRect, Qt::AlignLeft | Qt::AlignVCenter,
                       Painter.fontMetrics().elidedText(Text, Qt::ElideRight, TextRect.width()));
  }
  if (Dragging) {
    // Outline where the dragged events would land.
    QPen Pen(Pal.color(QPalette::Highlight), 2, Qt::DashLine);
    Painter.setPen(Pen);
    Painter.setBrush(Qt::NoBrush);
    for (const TSchedulerEvent &E : DragPreview()) {
      for (const TSchedulerCell &C : L.Cells()) {
        const bool Wide = E.AllDay() || E.Finish - E.Start >= 1;
        const bool Row = C.Kind == TSchedulerCellKind::ckAllDay;
        if (L.Params().View == TSchedulerViewKind::vkDay && Wide != Row)
          continue;
        if (C.Start < E.Finish - 1e-9 && C.Finish > E.Start + 1e-9 &&
            (C.Resource == 0 || E.HasResource(C.Resource)))
          Painter.drawRect(C.Rect.adjusted(1, 1, -2, -2));
      }
    }
  }
  for (const TSchedulerControlRect &C : L.Controls()) {
    Painter.fillRect(C.Rect, HeaderBack);
    Painter.setPen(Grid);
    Painter.drawRect(C.Rect.adjusted(0, 0, -1, -1));
    Painter.setPen(Pal.color(QPalette::ButtonText));
    Painter.drawText(C.Rect, Qt::AlignCenter,
                     C.Control == TSchedulerControl::scPrevPage ? QStringLiteral("<")
                                                                : QStringLiteral(">"));
  }
  if (L.PageCount() > 1) {
    const int Top = L.Params().Size.height() - L.Params().ControlHeight;
    Painter.setPen(Pal.color(QPalette::Text));
    Painter.drawText(QRect(0, Top, L.Params().Size.width(), L.Params().ControlHeight),
                     Qt::AlignCenter,
                     tr("Page %1 of %2").arg(L.Params().Page + 1).arg(L.PageCount()));
  }
}

void TScheduler::resizeEvent(QResizeEvent *) { Changed(); }

// --- mouse ---

void TScheduler::mousePressEvent(QMouseEvent *Event) {
  setFocus(Qt::MouseFocusReason);
  const TSchedulerHitInfo Hit = HitTest(Event->position().toPoint());
  if (Event->button() == Qt::RightButton) {
    // A right click on an unselected event selects it first, as the menu
    // acts on the selection.
    if (Hit.IsEvent() && !FStorage->IsSelected(Hit.Key)) {
      FHasRange = false;
      FStorage->Select(Hit.Key, false);
      emit SelectionChanged();
    }
    return;
  }
  if (Event->button() != Qt::LeftButton)
    return;
  const bool Ctrl = Event->modifiers() & Qt::ControlModifier;
  if (Hit.Kind == TSchedulerHitKind::htControl) {
    SetPage(Layout().Params().Page + (Hit.Control == TSchedulerControl::scNextPage ? 1 : -1));
    return;
  }
  if (Hit.IsEvent()) {
    FHasRange = false;
    if (Ctrl && FStorage->IsSelected(Hit.Key))
      FStorage->Unselect(Hit.Key);
    else if (!FStorage->IsSelected(Hit.Key) || Ctrl)
      FStorage->Select(Hit.Key, Ctrl);
    emit SelectionChanged();
    if (FStorage->IsSelected(Hit.Key)) {
      FDrag = {};
      FDrag.State = TDrag::Pending;
      FDrag.Kind = Hit.Part == TSchedulerEventPart::epStart    ? TSchedulerDragKind::dkResizeStart
                   : Hit.Part == TSchedulerEventPart::epFinish ? TSchedulerDragKind::dkResizeFinish
                                                               : TSchedulerDragKind::dkMove;
      FDrag.PressPos = Event->position().toPoint();
      FDrag.From = Hit;
    }
    return;
  }
  if (Hit.HasTime && Hit.Kind != TSchedulerHitKind::htTimeRuler &&
      Hit.Kind != TSchedulerHitKind::htUnitHeader && Hit.Kind != TSchedulerHitKind::htDayHeader) {
    FRangeAnchor = Hit;
    FDrag = {};
    FDrag.State = TDrag::Range;
    SelectTimeRange(Hit.CellStart, Hit.CellFinish, Hit.Resource);
  }
}

std::vector<TSchedulerEvent> TScheduler::DraggedEvents() const {
  std::vector<TSchedulerEvent> Out;
  for (const TSchedulerEvent &E : Layout().Events()) {
    const bool Pressed = KeyOf(E) == FDrag.From.Key;
    // A resize acts on the event under the mouse alone.
    if (Pressed || (FDrag.Kind == TSchedulerDragKind::dkMove && FStorage->IsSelected(KeyOf(E))))
      Out.push_back(E);
  }
  return Out;
}

std::vector<TSchedulerEvent> TScheduler::DragPreview() const {
  std::vector<TSchedulerEvent> Out;
  for (const TSchedulerEvent &E : DraggedEvents()) {
    TSchedulerHitInfo To = FDrag.To;
    // Another selected event that lacks the resource dragged from keeps
    // its own resources.
    if (!E.HasResource(FDrag.From.Resource))
      To.Resource = FDrag.From.Resource;
    Out.push_back(DragResult(E, FDrag.Kind, FDrag.From, To, FParams.TimeScale));
  }
  return Out;
}

void TScheduler::mouseMoveEvent(QMouseEvent *Event) {
  const QPoint Pos = Event->position().toPoint();
  if (!(Event->buttons() & Qt::LeftButton)) {
    const TSchedulerHitInfo Hit = HitTest(Pos);
    Qt::CursorShape Shape = Qt::ArrowCursor;
    if (Hit.IsEvent() && Hit.Part != TSchedulerEventPart::epBody) {
      const auto &P = Layout();
      bool Vertical = false;
      for (const auto *Piece : P.PiecesOf(Hit.Key))
        if (Piece->Rect.contains(Pos))
          Vertical = Piece->Vertical;
      Shape = Vertical ? Qt::SizeVerCursor : Qt::SizeHorCursor;
    }
    setCursor(Shape);
    return;
  }
  if (FDrag.State == TDrag::Pending &&
      (Pos - FDrag.PressPos).manhattanLength() >= QApplication::startDragDistance())
    FDrag.State = TDrag::Events;
  if (FDrag.State == TDrag::Events) {
    if (!rect().contains(Pos) && FOnStartDrag) {
      // Out of the control: the owner's drag, if it has one.
      if (QMimeData *Data = FOnStartDrag(FDrag.From)) {
        CancelDrag();
        auto *Drag = new QDrag(this);
        Drag->setMimeData(Data);
        Drag->exec(Qt::CopyAction | Qt::MoveAction);
        return;
      }
    }
    const TSchedulerHitInfo Hit = HitTest(Pos);
    FDrag.Valid = Hit.HasTime && Hit.Kind != TSchedulerHitKind::htTimeRuler &&
                  Hit.Kind != TSchedulerHitKind::htDayHeader &&
                  Hit.Kind != TSchedulerHitKind::htUnitHeader;
    if (FDrag.Valid)
      FDrag.To = Hit;
    update();
    return;
  }
  if (FDrag.State == TDrag::Range) {
    const TSchedulerHitInfo Hit = HitTest(Pos);
    if (Hit.HasTime && Hit.AllDayArea == FRangeAnchor.AllDayArea &&
        Hit.Kind != TSchedulerHitKind::htTimeRuler) {
      SelectTimeRange(std::min(Hit.CellStart, FRangeAnchor.CellStart),
                      std::max(Hit.CellFinish, FRangeAnchor.CellFinish), FRangeAnchor.Resource);
    }
  }
}

void TScheduler::mouseReleaseEvent(QMouseEvent *Event) {
  if (Event->button() != Qt::LeftButton)
    return;
  if (FDrag.State == TDrag::Events && FDrag.Valid)
    FinishDrag();
  CancelDrag();
}

void TScheduler::FinishDrag() {
  const std::vector<TSchedulerEvent> Moved = DragPreview();
  std::vector<TSchedulerEvent> Changes;
  for (const TSchedulerEvent &New : Moved) {
    const TSchedulerEvent *Old = nullptr;
    for (const TSchedulerEvent &E : Layout().Events())
      if (KeyOf(E) == KeyOf(New))
        Old = &E;
    if (Old && (Old->Start != New.Start || Old->Finish != New.Finish ||
                Old->Options != New.Options || Old->ResourceIDs != New.ResourceIDs))
      Changes.push_back(New);
  }
  if (Changes.empty())
    return;
  FDrag = {};
  FStorage->BeginModify();
  for (const TSchedulerEvent &E : Changes)
    FStorage->ModifyEvent(E);
  FStorage->EndModify();
}

void TScheduler::CancelDrag() {
  const bool Repaint = FDrag.State == TDrag::Events;
  FDrag = {};
  if (Repaint)
    update();
}

void TScheduler::mouseDoubleClickEvent(QMouseEvent *Event) {
  if (Event->button() != Qt::LeftButton)
    return;
  CancelDrag();
  emit DoubleClicked(HitTest(Event->position().toPoint()));
}

void TScheduler::contextMenuEvent(QContextMenuEvent *Event) {
  emit ContextPopup(HitTest(Event->pos()), Event->globalPos());
}

void TScheduler::keyPressEvent(QKeyEvent *Event) {
  bool Handled = false;
  emit KeyDown(Event->key(), Event->modifiers(), &Handled);
  if (Handled)
    return;
  if (Event->key() == Qt::Key_Escape && FDrag.State != TDrag::None) {
    CancelDrag();
    return;
  }
  QWidget::keyPressEvent(Event);
}

void TScheduler::wheelEvent(QWheelEvent *Event) {
  if (FParams.View != TSchedulerViewKind::vkDay) {
    QWidget::wheelEvent(Event);
    return;
  }
  const int Steps = Event->angleDelta().y() / 40;
  SetFirstTimeRow(std::clamp(Layout().Params().FirstTimeRow - Steps, 0,
                             std::max(0, Layout().TimeRows() - Layout().VisibleTimeRows())));
}

// --- drops from outside ---

void TScheduler::dragEnterEvent(QDragEnterEvent *Event) {
  if (FOnDragOver && FOnDragOver(HitTest(Event->position().toPoint()), Event->mimeData()))
    Event->acceptProposedAction();
  else
    Event->ignore();
}

void TScheduler::dragMoveEvent(QDragMoveEvent *Event) {
  if (FOnDragOver && FOnDragOver(HitTest(Event->position().toPoint()), Event->mimeData()))
    Event->acceptProposedAction();
  else
    Event->ignore();
}

void TScheduler::dropEvent(QDropEvent *Event) {
  const TSchedulerHitInfo Hit = HitTest(Event->position().toPoint());
  if (!FOnDragOver || !FOnDragOver(Hit, Event->mimeData())) {
    Event->ignore();
    return;
  }
  Event->acceptProposedAction();
  emit Dropped(Hit, Event->mimeData());
}

bool TScheduler::event(QEvent *Event) {
  if (Event->type() == QEvent::ToolTip) {
    auto *Help = static_cast<QHelpEvent *>(Event);
    const TSchedulerHitInfo Hit = HitTest(Help->pos());
    if (!Hit.IsEvent()) {
      QToolTip::hideText();
      Event->ignore();
      return true;
    }
    // Plain text: captions come from users.
    QToolTip::showText(Help->globalPos(),
                       QStringLiteral("<p style='white-space:pre-wrap'>") +
                           HintText(Layout().Events()[Hit.Event]).toHtmlEscaped() +
                           QStringLiteral("</p>"),
                       this);
    return true;
  }
  return QWidget::event(Event);
}

std::vector<TSchedulerExportRow> TScheduler::ExportRows() const {
  std::vector<TSchedulerExportRow> Rows;
  for (const TSchedulerEvent &E : Layout().Events()) {
    TSchedulerExportRow R;
    R.Caption = E.Caption;
    R.Start = E.Start;
    R.Finish = E.Finish;
    R.AllDay = E.AllDay();
    QStringList Names;
    for (int64_t ID : E.ResourceIDs) {
      const QString Name = FStorage->ResourceName(ID);
      Names << (Name.isEmpty() ? QString::number(ID) : Name);
    }
    R.Resources = Names.join(QStringLiteral(", "));
    R.Location = E.Location;
    R.Message = E.Message;
    Rows.push_back(std::move(R));
  }
  return Rows;
}

} // namespace zel::widgets
