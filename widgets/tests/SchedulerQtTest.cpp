// The scheduler control and the date navigator offscreen: drags that move,
// resize and reassign events through the storage, clicks that report their
// cell, the navigator choosing the scheduler's days, and a picture of each
// view.
#include "testing/qt/GrabWidget.h"
#include "widgets/DateNavigator.h"
#include "widgets/Scheduler.h"

#include <QComboBox>
#include <QDateEdit>
#include <QMimeData>
#include <QPainter>
#include <QSignalSpy>
#include <QStyle>
#include <QtTest>

using namespace zel::widgets;
using namespace zel::protocol;
using zel::platform::DayFromCivil;
using zel::platform::TDay;

Q_DECLARE_METATYPE(zel::widgets::TSchedulerHitInfo)

namespace {

const TDay March4 = DayFromCivil(2024, 3, 4); // a Monday

double At(TDay Day, int Hour, int Minute = 0) {
  return static_cast<double>(Day) + (Hour * 60 + Minute) / 1440.0;
}

struct TFixture {
  TMemData Events, Resources;
  TSchedulerStorage Storage;
  std::unique_ptr<TScheduler> View;
  // What the modification hook heard: "[", "]" and "id start finish res".
  QStringList Trace;
  bool Handle = false;

  TFixture() {
    Events.AddField("ID", ftInteger);
    Events.AddField("Start", ftDateTime);
    Events.AddField("Finish", ftDateTime);
    Events.AddField("Options", ftInteger);
    Events.AddField("Caption", ftString, 80);
    Events.AddField("ResourceID", ftString, 60);
    Events.AddField("LabelColor", ftInteger);
    Events.Open();
    Add(1, At(March4, 9), At(March4, 10), "2", "Review the <b>plan</b>");
    Add(2, At(March4, 9), At(March4, 10), "3", "Call the printer shop");
    Add(3, March4 + 1, March4 + 2, "2", "Company day", soAllDay);
    Add(4, At(March4 + 2, 11), At(March4 + 4, 15), "2,3", "Trade fair");
    Add(5, At(March4, 13), At(March4, 14, 30), "1", "Lunch talk");
    Add(6, At(March4, 9, 30), At(March4, 11), "2", "Budget");
    Resources.AddField("ID", ftInteger);
    Resources.AddField("NAME", ftString, 30);
    Resources.Open();
    for (auto [ID, Name] : {std::pair{1, "Unassigned"}, {2, "Ann"}, {3, "Bob"}}) {
      Resources.Append();
      Resources.FieldByName("ID").SetAsInteger(ID);
      Resources.FieldByName("NAME").SetAsString(Name);
      Resources.Post();
    }
    Storage.SetEventData(&Events);
    Storage.SetResourceData(&Resources);
    Storage.OnModifyBegin = [this] { Trace << "["; };
    Storage.OnModifyEnd = [this] { Trace << "]"; };
    Storage.OnEventModified = [this](const TSchedulerEvent &E, bool &Handled) {
      Trace << QStringLiteral("%1 %2 %3 %4")
                   .arg(E.ID)
                   .arg(Minutes(E.Start))
                   .arg(Minutes(E.Finish))
                   .arg(QString::fromStdString(ResourceIDsToText(E.ResourceIDs)));
      Handled = Handle;
    };
    View = std::make_unique<TScheduler>(&Storage);
    View->resize(900, 640);
    View->SetActiveView(TSchedulerViewKind::vkDay);
    View->SetSelectedDays({March4});
    View->SetGroupingKind(3);
    View->SetTimeScale(30);
    View->SetFirstTimeRow(14);
  }

  void Add(int ID, double Start, double Finish, const char *Res, const char *Caption,
           int Options = 0) {
    Events.Append();
    Events.FieldByName("ID").SetAsInteger(ID);
    Events.FieldByName("Start").SetAsDateTime(Start);
    Events.FieldByName("Finish").SetAsDateTime(Finish);
    Events.FieldByName("Options").SetAsInteger(Options);
    Events.FieldByName("Caption").SetAsString(Caption);
    Events.FieldByName("ResourceID").SetAsString(Res);
    Events.Post();
  }

  // Minutes since March 4, 0:00.
  static long Minutes(double T) { return std::lround((T - March4) * 1440); }

  QRect Piece(int ID, int64_t Resource = 0) const {
    for (const auto *P : View->Layout().PiecesOf({ID, -1}))
      if (Resource == 0 || P->Resource == Resource)
        return P->Rect;
    return {};
  }
  QRect Cell(double Start, int64_t Resource) const {
    const auto *C = View->Layout().FindCell(TSchedulerCellKind::ckTime, Start, Resource);
    return C ? C->Rect : QRect();
  }
  std::string StoredResources(int ID) {
    Events.Locate("ID", TFieldValue(int64_t(ID)));
    return Events.FieldByName("ResourceID").AsString();
  }
};

void Send(QWidget *W, QEvent::Type Type, QPoint Pos, Qt::MouseButton Button,
          Qt::MouseButtons Buttons, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
  QMouseEvent E(Type, QPointF(Pos), W->mapToGlobal(QPointF(Pos)), Button, Buttons, Mods);
  QApplication::sendEvent(W, &E);
}

// A left-button drag in steps, as a hand moves.
void Drag(QWidget *W, QPoint From, QPoint To, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
  Send(W, QEvent::MouseButtonPress, From, Qt::LeftButton, Qt::LeftButton, Mods);
  for (int I = 1; I <= 4; ++I)
    Send(W, QEvent::MouseMove, From + (To - From) * I / 4, Qt::NoButton, Qt::LeftButton, Mods);
  Send(W, QEvent::MouseButtonRelease, To, Qt::LeftButton, Qt::NoButton, Mods);
}

void Click(QWidget *W, QPoint At, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
  Send(W, QEvent::MouseButtonPress, At, Qt::LeftButton, Qt::LeftButton, Mods);
  Send(W, QEvent::MouseButtonRelease, At, Qt::LeftButton, Qt::NoButton, Mods);
}

} // namespace

class SchedulerQtTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() { qRegisterMetaType<TSchedulerHitInfo>(); }

  void draggingMovesAndTheBottomEdgeResizes() {
    TFixture F;
    F.View->show();
    const QRect E = F.Piece(1);
    QVERIFY(!E.isEmpty());
    const int Row = F.View->Layout().Params().RowHeight;
    // One hour later: two rows of 30 minutes down.
    Drag(F.View.get(), E.center(), E.center() + QPoint(0, 2 * Row));
    QCOMPARE(F.Trace, QStringList({"[", "1 600 660 2", "]"}));
    F.Trace.clear();
    const QRect Moved = F.Piece(1);
    QCOMPARE(Moved.top(), E.top() + 2 * Row);
    // The bottom edge one row further: 10:00 to 11:30.
    const QPoint Edge(Moved.center().x(), Moved.bottom() - 1);
    QCOMPARE(F.View->HitTest(Edge).Part, TSchedulerEventPart::epFinish);
    Drag(F.View.get(), Edge, Edge + QPoint(0, Row));
    QCOMPARE(F.Trace, QStringList({"[", "1 600 690 2", "]"}));
    // Unhandled: the dataset has the new times.
    F.Events.Locate("ID", TFieldValue(int64_t(1)));
    QCOMPARE(F.Minutes(F.Events.FieldByName("Finish").AsDateTime()), 690L);
    // A drag that ends where it started changes nothing.
    F.Trace.clear();
    const QRect Now = F.Piece(1);
    Drag(F.View.get(), Now.center(), Now.center() + QPoint(0, 3));
    QVERIFY(F.Trace.isEmpty());
  }

  void aMultiSelectionDragCallsTheHookInsideOneBracket() {
    TFixture F;
    F.Handle = true;
    F.View->show();
    Click(F.View.get(), F.Piece(1).center());
    Click(F.View.get(), F.Piece(6).center() + QPoint(0, 10), Qt::ControlModifier);
    QCOMPARE(F.View->SelectedEvents().size(), size_t(2));
    const int Row = F.View->Layout().Params().RowHeight;
    const QPoint From = F.Piece(1).center();
    Drag(F.View.get(), From, From + QPoint(0, 4 * Row));
    QCOMPARE(F.Trace, QStringList({"[", "1 660 720 2", "6 690 780 2", "]"}));
    // Handled: the dataset kept its times, the events moved in memory.
    F.Events.Locate("ID", TFieldValue(int64_t(6)));
    QCOMPARE(F.Minutes(F.Events.FieldByName("Start").AsDateTime()), 570L);
    QCOMPARE(F.Minutes(F.Storage.FindEvent(6)->Start), 690L);
    // Ctrl on a selected event takes it out of the selection.
    Click(F.View.get(), F.Piece(6).center(), Qt::ControlModifier);
    QCOMPARE(F.View->SelectedEvents().size(), size_t(1));
  }

  void aDropInAnotherResourceChangesTheListAndUnassignedGivesOne() {
    TFixture F;
    F.View->show();
    const QRect E = F.Piece(1, 2);
    const QRect BobCell = F.Cell(At(March4, 9), 3);
    QVERIFY(!BobCell.isEmpty());
    Drag(F.View.get(), E.center(), QPoint(BobCell.center().x(), E.center().y()));
    QCOMPARE(F.Trace, QStringList({"[", "1 540 600 3", "]"}));
    QCOMPARE(F.StoredResources(1), std::string("3"));
    // The event of two resources, dragged from Ann's column to Unassigned.
    F.Trace.clear();
    F.View->SetSelectedDays({March4 + 2});
    const QRect Fair = F.Piece(4, 2);
    QVERIFY(!Fair.isEmpty());
    const auto *Free = F.View->Layout().FindCell(TSchedulerCellKind::ckAllDay, March4 + 2, 1);
    QVERIFY(Free);
    Drag(F.View.get(), Fair.center(), Free->Rect.center());
    QCOMPARE(F.StoredResources(4), std::string("1"));
  }

  void doubleClickAndContextPopupReportTheirCell() {
    TFixture F;
    F.View->show();
    QSignalSpy Double(F.View.get(), &TScheduler::DoubleClicked);
    QSignalSpy Popup(F.View.get(), &TScheduler::ContextPopup);
    const QRect Empty = F.Cell(At(March4, 15, 30), 3);
    Click(F.View.get(), Empty.center());
    Send(F.View.get(), QEvent::MouseButtonDblClick, Empty.center(), Qt::LeftButton, Qt::LeftButton);
    Send(F.View.get(), QEvent::MouseButtonRelease, Empty.center(), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(Double.count(), 1);
    auto Hit = Double.at(0).at(0).value<TSchedulerHitInfo>();
    QCOMPARE(Hit.Kind, TSchedulerHitKind::htTimeCell);
    QCOMPARE(F.Minutes(Hit.Time), 930L);
    QCOMPARE(Hit.Resource, int64_t(3));
    // The press before the double click selected that cell.
    QVERIFY(F.View->HasTimeSelection());
    QCOMPARE(F.Minutes(F.View->SelectionStart()), 930L);
    QCOMPARE(F.Minutes(F.View->SelectionFinish()), 960L);
    QCOMPARE(F.View->SelectionResource(), int64_t(3));

    const QRect Other = F.Cell(At(March4, 8), 1);
    QContextMenuEvent Menu(QContextMenuEvent::Mouse, Other.center(),
                           F.View->mapToGlobal(Other.center()));
    QApplication::sendEvent(F.View.get(), &Menu);
    QCOMPARE(Popup.count(), 1);
    Hit = Popup.at(0).at(0).value<TSchedulerHitInfo>();
    QVERIFY(Hit.HasTime);
    QCOMPARE(F.Minutes(Hit.Time), 480L);
    QCOMPARE(Hit.Resource, int64_t(1));
  }

  void dragsIntoAndOutOfTheAllDayRowAndOutOfTheControl() {
    TFixture F;
    F.View->show();
    const QRect E = F.Piece(1, 2);
    const auto *AllDay = F.View->Layout().FindCell(TSchedulerCellKind::ckAllDay, March4, 2);
    QVERIFY(AllDay);
    Drag(F.View.get(), E.center(), AllDay->Rect.center());
    QCOMPARE(F.Trace, QStringList({"[", "1 0 1440 2", "]"}));
    QVERIFY(F.Storage.FindEvent(1)->AllDay());
    // The owner's data for a drag leaving the control.
    int Asked = 0;
    F.View->SetStartDragHook([&](const TSchedulerHitInfo &Hit) -> QMimeData * {
      ++Asked;
      [&] { QCOMPARE(Hit.Key.ID, int64_t(5)); }();
      return nullptr; // keep it inside
    });
    const QRect Lunch = F.Piece(5);
    Send(F.View.get(), QEvent::MouseButtonPress, Lunch.center(), Qt::LeftButton, Qt::LeftButton);
    Send(F.View.get(), QEvent::MouseMove, Lunch.center() + QPoint(0, 10), Qt::NoButton,
         Qt::LeftButton);
    Send(F.View.get(), QEvent::MouseMove, QPoint(-20, -20), Qt::NoButton, Qt::LeftButton);
    Send(F.View.get(), QEvent::MouseButtonRelease, QPoint(-20, -20), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(Asked, 1);
  }

  void outsideDropsAreAskedOfTheOwnerAndKeysGoToTheOwnerFirst() {
    TFixture F;
    F.View->show();
    std::vector<TSchedulerHitInfo> Dropped;
    connect(F.View.get(), &TScheduler::Dropped, this,
            [&](const TSchedulerHitInfo &Hit, const QMimeData *Data) {
              QCOMPARE(Data->data("application/x-test-task"), QByteArray("42"));
              Dropped.push_back(Hit);
            });
    std::vector<int64_t> Over;
    F.View->SetDragOverHook([&](const TSchedulerHitInfo &Hit, const QMimeData *Data) {
      Over.push_back(Hit.Resource);
      return Data->hasFormat("application/x-test-task");
    });
    const QPoint Pos = F.Cell(At(March4, 16), 3).center();
    QMimeData Task, Other;
    Task.setData("application/x-test-task", "42");
    Other.setText("plain");
    // Straight to the widget: outside a real drag the application hands
    // drops to no one.
    QObject *Target = F.View.get();
    QDragMoveEvent Move(Pos, Qt::CopyAction, &Other, Qt::LeftButton, Qt::NoModifier);
    Target->event(&Move);
    QVERIFY(!Move.isAccepted());
    QDropEvent Refused(QPointF(Pos), Qt::CopyAction, &Other, Qt::LeftButton, Qt::NoModifier);
    Target->event(&Refused);
    QCOMPARE(Dropped.size(), size_t(0));
    QDropEvent Taken(QPointF(Pos), Qt::CopyAction, &Task, Qt::LeftButton, Qt::NoModifier);
    Target->event(&Taken);
    QCOMPARE(Dropped.size(), size_t(1));
    const TSchedulerHitInfo Hit = Dropped[0];
    QCOMPARE(F.Minutes(Hit.Time), 960L);
    QCOMPARE(Hit.Resource, int64_t(3));
    QCOMPARE(Over, (std::vector<int64_t>{3, 3, 3}));

    int Keys = 0;
    connect(F.View.get(), &TScheduler::KeyDown, this,
            [&](int Key, Qt::KeyboardModifiers, bool *Handled) {
              Keys += Key == Qt::Key_Delete;
              *Handled = true;
            });
    QTest::keyClick(F.View.get(), Qt::Key_Delete);
    QCOMPARE(Keys, 1);
    // Nothing is deleted by the control itself.
    QCOMPARE(F.Events.RecordCount(), 6);
  }

  void hooksGiveStyleImagesAndPlainHints() {
    TFixture F;
    int Styled = 0;
    F.View->SetEventStyleHook([&](const TSchedulerEvent &, bool, TSchedulerEventStyle &S) {
      ++Styled;
      S.Background = Qt::yellow;
    });
    std::vector<int64_t> Imaged;
    F.View->SetEventImagesHook([&](const TSchedulerEvent &E, std::vector<int> &Images) {
      Imaged.push_back(E.ID);
      Images = {0, 7}; // 7 is past the list: skipped
    });
    F.View->SetImages({F.View->style()->standardIcon(QStyle::SP_MessageBoxWarning)});
    F.View->SetHintHook([](const TSchedulerEvent &E, QString &Text) {
      Text += QStringLiteral("\nid %1").arg(E.ID);
    });
    F.View->show();
    QImage Image(F.View->size(), QImage::Format_ARGB32);
    F.View->render(&Image);
    QVERIFY(Styled > 0);
    QVERIFY(!Imaged.empty());
    const QRect E = F.Piece(2);
    QCOMPARE(Image.pixelColor(E.right() - 3, E.bottom() - 3), QColor(Qt::yellow));
    const QString Hint = F.View->HintText(*F.Storage.FindEvent(1));
    QVERIFY(Hint.startsWith("Review the <b>plan</b>\n"));
    QVERIFY(Hint.endsWith("\nid 1"));
    // Printing paints the same into any target.
    QImage Page(600, 400, QImage::Format_ARGB32);
    Page.fill(Qt::black);
    QPainter Painter(&Page);
    F.View->Render(Painter, QRect(0, 0, 600, 400));
    Painter.end();
    QVERIFY(Page.pixelColor(300, 300) != QColor(Qt::black));
  }

  void settingsPagingAndExport() {
    TFixture F;
    F.View->SetResourcesPerPage(2);
    QCOMPARE(F.View->PageCount(), 2);
    F.View->show();
    const auto Controls = F.View->Layout().Controls();
    QCOMPARE(Controls.size(), size_t(2));
    Click(F.View.get(), Controls[1].Rect.center());
    QCOMPARE(F.View->Page(), 1);
    QCOMPARE(F.View->Layout().PageResources().front().ID, int64_t(3));
    F.View->SetTimeGridUnits(3, 1);
    QCOMPARE(F.View->TimeGridMajorUnit(), 3);
    QCOMPARE(F.View->TimeGridMinorUnit(), 1);
    F.View->SetTimeScale(90);
    QCOMPARE(F.View->TimeScale(), 60);
    F.View->GoToDate(March4 + 10, TSchedulerViewKind::vkWeek);
    QCOMPARE(F.View->ActiveView(), TSchedulerViewKind::vkWeek);
    QCOMPARE(F.View->SelectedDays().front(), March4 + 7);
    QCOMPARE(F.View->SelectedDays().size(), size_t(7));
    F.View->GoToDate(March4, TSchedulerViewKind::vkWeek);
    const auto Rows = F.View->ExportRows();
    QCOMPARE(Rows.size(), size_t(6));
    QCOMPARE(Rows[0].Caption, QString("Review the <b>plan</b>"));
    auto Fair = std::find_if(Rows.begin(), Rows.end(),
                             [](const auto &R) { return R.Caption == "Trade fair"; });
    QVERIFY(Fair != Rows.end());
    QCOMPARE(Fair->Resources, QString("Ann, Bob"));
  }

  void theNavigatorChoosesTheSchedulersDays() {
    TFixture F;
    TDateNavigator Nav;
    Nav.resize(Nav.sizeHint());
    Nav.LinkScheduler(F.View.get());
    F.View->SetActiveView(TSchedulerViewKind::vkWeek);
    Nav.SetFirstMonth(2024, 3);
    QSignalSpy Period(&Nav, &TDateNavigator::PeriodChanged);
    const TDay March5 = DayFromCivil(2024, 3, 5), March6 = DayFromCivil(2024, 3, 6);
    Nav.show();
    Click(&Nav, Nav.DayRect(March5).center());
    Click(&Nav, Nav.DayRect(March6).center(), Qt::ShiftModifier);
    QCOMPARE(Nav.SelectionText(), QString("45356,45357"));
    QCOMPARE(Period.count(), 2);
    QCOMPARE(F.View->ActiveView(), TSchedulerViewKind::vkDay);
    QCOMPARE(F.View->SelectedDays(), (std::vector<TDay>{March5, March6}));
    QCOMPARE(F.View->Layout().RangeStart(), double(March5));
    QCOMPARE(F.View->Layout().RangeFinish(), double(March6 + 1));
    // Ctrl adds and removes a day; the last day never goes.
    const TDay March8 = DayFromCivil(2024, 3, 8);
    Click(&Nav, Nav.DayRect(March8).center(), Qt::ControlModifier);
    QCOMPARE(Nav.SelectionText(), QString("45356,45357,45359"));
    Click(&Nav, Nav.DayRect(March5).center(), Qt::ControlModifier);
    QCOMPARE(Nav.SelectionText(), QString("45357,45359"));
    // A whole week shows in the week view; the scheduler's days come back.
    Click(&Nav, Nav.DayRect(March4).center());
    Click(&Nav, Nav.DayRect(March4 + 6).center(), Qt::ShiftModifier);
    QCOMPARE(F.View->ActiveView(), TSchedulerViewKind::vkWeek);
    F.View->GoToDate(DayFromCivil(2024, 4, 10), TSchedulerViewKind::vkDay);
    QCOMPARE(Nav.SelectedDays(), (std::vector<TDay>{DayFromCivil(2024, 4, 10)}));
    QVERIFY(!Nav.DayRect(DayFromCivil(2024, 4, 10)).isEmpty());
    // The days of the neighbouring months in the first row are not taken.
    Nav.SetFirstMonth(2024, 3);
    const QPoint March1 = Nav.DayRect(DayFromCivil(2024, 3, 1)).center();
    QCOMPARE(Nav.DayAt(March1), std::optional<TDay>(DayFromCivil(2024, 3, 1)));
    QCOMPARE(Nav.DayAt(March1 - QPoint(4 * Nav.DayRect(March4).width(), 0)), std::nullopt);
    QVERIFY(!zel::testing::GrabToPng(Nav, "DateNavigator").isEmpty());
  }

  void theGoToDateDialogGivesADateAndAView() {
    TGoToDateDialog Dialog({March4, TSchedulerViewKind::vkWeek});
    QCOMPARE(Dialog.Value().Date, March4);
    QCOMPARE(Dialog.Value().View, TSchedulerViewKind::vkWeek);
    Dialog.DateEdit()->setDate(QDate(2024, 5, 17));
    Dialog.ViewCombo()->setCurrentIndex(2);
    QCOMPARE(Dialog.Value().Date, DayFromCivil(2024, 5, 17));
    QCOMPARE(Dialog.Value().View, TSchedulerViewKind::vkMonth);
    QVERIFY(!zel::testing::GrabToPng(Dialog, "GoToDateDialog").isEmpty());
  }

  void eachViewIsGrabbed() {
    TFixture F;
    F.View->Storage()->Select({6, -1}, false);
    struct TShot {
      const char *Name;
      TSchedulerViewKind View;
      int Grouping;
      std::vector<TDay> Days;
    } Shots[] = {
        {"SchedulerDay", TSchedulerViewKind::vkDay, 3, {March4, March4 + 1}},
        {"SchedulerDayByDate", TSchedulerViewKind::vkDay, 2, {March4, March4 + 1}},
        {"SchedulerWeek", TSchedulerViewKind::vkWeek, 1, {March4}},
        {"SchedulerWeekByResource", TSchedulerViewKind::vkWeek, 3, {March4}},
        {"SchedulerMonth", TSchedulerViewKind::vkMonth, 1, {March4}},
        {"SchedulerYear", TSchedulerViewKind::vkYear, 1, {March4}},
        {"SchedulerTimeGrid", TSchedulerViewKind::vkTimeGrid, 3, {March4}},
    };
    for (const TShot &S : Shots) {
      F.View->SetActiveView(S.View);
      F.View->SetGroupingKind(S.Grouping);
      F.View->SetSelectedDays(S.Days);
      QVERIFY(!zel::testing::GrabToPng(*F.View, S.Name).isEmpty());
    }
  }
};

QTEST_MAIN(SchedulerQtTest)
#include "SchedulerQtTest.moc"
