// The view-controller root and its list over the recording fake of the
// connection module: deferred refreshes by dock-panel state, the master
// relation, the command gate, the print commands and the walks after a
// batch.
#include "client/connection/BaseSimpleViewCtrl.h"
#include "client/core/EventManager.h"
#include "testing/client/RecordingConnection.h"

#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QtTest>

#include <functional>
#include <memory>

using namespace zel;
using namespace zel::client;
using namespace zel::protocol;
using zel::testing::TRecordingConnection;

namespace {

constexpr int64_t RootID = 5;

// A controller that queues one query per refresh and records its calls.
class TProbeCtrl : public TBaseSimpleViewCtrl {
public:
  using TBaseSimpleViewCtrl::TBaseSimpleViewCtrl;
  int Refreshes = 0;
  bool Connected = true;
  std::vector<std::string> *Log = nullptr;
  std::function<void()> OnAfterRead;

  std::string ClassName() const override { return "TProbeCtrl"; }
  void RefreshData() override {
    ++Refreshes;
    if (InPacket())
      CurrentCommand().AddSQL("select id from probe where master = " + std::to_string(MasterID()),
                              nullptr, "Refresh");
  }
  void AfterReadResult() override {
    if (Log)
      Log->push_back(ClassName() + ":" + CaptionText());
    if (OnAfterRead)
      OnAfterRead();
  }

protected:
  bool ClientConnected() const override { return Connected; }
};

struct TFixture : TRecordingConnection {
  TBaseSimpleViewCtrlManager Manager;
  TFixture() {
    BindViewCtrlManager(Module, Manager);
    // The initial load gives the root task group's id.
    Script("GET_ADMIN_AG", Row({{"result", int64_t{3}}}));
    Script("GET_ROOTTASK_ID", Row({{"id_root", RootID}}));
    Script("statuses_imgcnt", Row({{"cnt", int64_t{1}}}));
    Script("statuses_id_first_group", [](TMemData &D) {
      D.AddField("sid", ftLargeint, 0);
      D.Open();
    });
    Module.LoadInitialData();
    Batches.clear();
  }
  std::unique_ptr<TProbeCtrl> Make() { return std::make_unique<TProbeCtrl>(Module, Manager); }
};

// A main window with one dock panel, not shown yet.
struct TDockWindow {
  QMainWindow Window;
  QDockWidget *Dock = new QDockWidget("Panel", &Window);
  TDockWindow() {
    Window.setCentralWidget(new QLabel("centre"));
    Dock->setWidget(new QLabel("panel"));
    Window.addDockWidget(Qt::LeftDockWidgetArea, Dock);
    Window.resize(400, 300);
  }
  void Show() {
    Window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Window));
  }
};

class TPrintProbe : public TPrintLink {
public:
  std::string Title;
  int Prints = 0, Previews = 0;
  void SetReportTitle(const std::string &T) override { Title = T; }
  void PrintWithDialog() override { ++Prints; }
  void Preview() override { ++Previews; }
};

bool Allowed(TBaseSimpleViewCtrl &C) { return C.Commands().CanExecute(); }

} // namespace

class TBaseSimpleViewCtrlTest : public QObject {
  Q_OBJECT

private slots:
  void creationGivesABracedGuidTheClassSectionAndTheListEntry() {
    TFixture F;
    auto A = F.Make();
    auto B = F.Make();
    const QString Guid = QString::fromStdString(A->InstanceGUID());
    QVERIFY(!QUuid::fromString(Guid).isNull());
    QVERIFY(Guid.startsWith('{') && Guid.endsWith('}'));
    QVERIFY(A->InstanceGUID() != B->InstanceGUID());
    QCOMPARE(A->GetSectionName(), std::string("Section_TProbeCtrl"));
    QCOMPARE(A->MasterID(), -1);
    QCOMPARE(A->ActivePageIndex(), -1);
    QCOMPARE(A->CurrentUserID(), 0);
    QCOMPARE(F.Manager.Count(), 2);
    F.Manager.Add(A.get());
    QCOMPARE(F.Manager.Count(), 2);
    A.reset();
    QCOMPARE(F.Manager.Count(), 1);
    QCOMPARE(F.Manager.Items(0), B.get());
  }

  // The edge cases of the root, one fresh module each.
  void edgeCases() {
    struct TCase {
      const char *Name;
      std::function<void(TFixture &)> Run;
    };
    const TCase Cases[] = {
        {"no panel: a pending refresh runs at once",
         [](TFixture &F) {
           auto C = F.Make();
           QVERIFY(C->IsShowing());
           C->ChangeMasterID(4);
           QCOMPARE(C->Refreshes, 1);
           QCOMPARE(C->MasterID(), 4);
           QVERIFY(!C->RefreshPending());
         }},
        {"hidden panel: refreshes in its own batch when shown",
         [](TFixture &F) {
           TDockWindow W;
           auto C = F.Make();
           C->SetDockPanel(W.Dock);
           C->ChangeMasterID(4);
           QCOMPARE(C->Refreshes, 0);
           QVERIFY(C->RefreshPending());
           QVERIFY(!C->IsShowing());
           W.Show();
           QTRY_COMPARE(C->Refreshes, 1);
           QVERIFY(C->IsShowing());
           QVERIFY(!C->RefreshPending());
           QCOMPARE(F.Batches.size(), size_t(1));
           QCOMPARE(F.Batches[0][0].SQL, std::string("select id from probe where master = 4"));
           QVERIFY(!C->InPacket());
           // hidden again: nothing pending, nothing sent
           W.Dock->hide();
           QVERIFY(!C->IsShowing());
           QCOMPARE(F.Batches.size(), size_t(1));
         }},
        {"a tab that is not current is not showing",
         [](TFixture &F) {
           TDockWindow W;
           auto *Other = new QDockWidget("Other", &W.Window);
           Other->setWidget(new QLabel("other"));
           W.Window.addDockWidget(Qt::LeftDockWidgetArea, Other);
           W.Window.tabifyDockWidget(W.Dock, Other);
           auto C = F.Make();
           C->SetDockPanel(W.Dock);
           W.Show();
           Other->raise();
           QTRY_VERIFY(!C->IsShowing());
           W.Dock->raise();
           QTRY_VERIFY(C->IsShowing());
         }},
        {"a freed panel is forgotten",
         [](TFixture &F) {
           auto C = F.Make();
           auto *Dock = new QDockWidget("Gone");
           C->SetDockPanel(Dock);
           delete Dock;
           QCOMPARE(C->DockPanel(), nullptr);
           QVERIFY(C->IsShowing());
         }},
        {"the root task group's id gives -1",
         [](TFixture &F) {
           auto C = F.Make();
           C->ChangeMasterID(static_cast<int32_t>(RootID));
           QCOMPARE(C->MasterID(), -1);
           C->ChangeMasterID(0);
           QCOMPARE(C->MasterID(), 0);
         }},
        {"SetMasterID with the current value does nothing; UserChanged reloads",
         [](TFixture &F) {
           auto C = F.Make();
           C->SetMasterID(4);
           QCOMPARE(C->Refreshes, 1);
           C->SetMasterID(4);
           QCOMPARE(C->Refreshes, 1);
           C->SetCurrentUserID(7);
           QCOMPARE(C->CurrentUserID(), 7);
           QCOMPARE(C->Refreshes, 2);
         }},
        {"the gate",
         [](TFixture &F) {
           auto C = F.Make();
           QVERIFY(Allowed(*C)); // any page, connected, idle, no master kind
           C->SetActivePageIndex(1);
           QVERIFY(!Allowed(*C)); // its page is not the current one
           C->PageChanging(0, 1);
           QVERIFY(Allowed(*C));
           C->Connected = false;
           QVERIFY(!Allowed(*C));
           C->Connected = true;
           C->SetMasterEventKind(ekFocusedTaskChanged);
           QCOMPARE(C->MasterID(), -1);
           QVERIFY(!Allowed(*C)); // a detail view without a master record
           C->SetMasterID(0);
           QVERIFY(Allowed(*C));
           C->BeforeExecutePacket();
           QVERIFY(!Allowed(*C)); // its own batch is executing
           C->AfterExecutePacket();
           QVERIFY(Allowed(*C));
           // a refused gate disables a bound action and runs nothing
           TPrintProbe *Raw = nullptr;
           auto Link = std::make_shared<TPrintProbe>();
           Raw = Link.get();
           C->SetPrintLink(Link);
           TCommandAction Print("ActionPrint");
           C->SetActionPrint(&Print);
           C->SetMasterID(-1);
           Print.Update();
           Print.Execute();
           QVERIFY(!Print.Enabled);
           QCOMPARE(Raw->Prints, 0);
         }},
        {"a failing ExecutePacket clears Executing",
         [](TFixture &F) {
           auto C = F.Make();
           F.FailNext(fbeDBError, "boom");
           C->BeginPacket();
           C->CurrentCommand().AddSQL("select 1 from rdb$database");
           bool Raised = false;
           try {
             C->ExecutePacket();
           } catch (const std::exception &) {
             Raised = true;
           }
           C->EndPacket();
           QVERIFY(Raised);
           QVERIFY(!C->Executing());
         }},
        {"the master event follows the posting view",
         [](TFixture &F) {
           TOVEventManager Bus;
           auto Master = F.Make();
           auto Detail = F.Make();
           Detail->Listener().SetManager(&Bus);
           Detail->SetMasterEventKind(ekFocusedTaskChanged);
           Bus.PostEvent(ekFocusedTaskChanged, static_cast<TBaseSimpleViewCtrl *>(Master.get()));
           QCOMPARE(Detail->MasterViewCtrl(), Master.get());
           // not data-bound: no record to follow
           QCOMPARE(Detail->MasterID(), -1);
           Master.reset();
           QCOMPARE(Detail->MasterViewCtrl(), nullptr);
           // switching the kind off: the old kind is no longer heard
           Detail->SetMasterEventKind(TBusEventKind{});
           auto Again = F.Make();
           Bus.PostEvent(ekFocusedTaskChanged, static_cast<TBaseSimpleViewCtrl *>(Again.get()));
           QCOMPARE(Detail->MasterViewCtrl(), nullptr);
         }},
    };
    for (const TCase &K : Cases) {
      TFixture F;
      K.Run(F);
      if (QTest::currentTestFailed()) {
        qWarning("case: %s", K.Name);
        return;
      }
    }
  }

  void printCommandsFollowThePrintLinkAndCarryTheCaption() {
    TFixture F;
    auto C = F.Make();
    TCommandAction Print("ActionPrint"), Preview("ActionPrintPreview");
    C->SetActionPrint(&Print);
    C->SetActionPrintPreview(&Preview);
    QCOMPARE(C->ActionPrint(), &Print);
    Print.Update();
    QVERIFY(!Print.Enabled);
    auto Link = std::make_shared<TPrintProbe>();
    C->SetPrintLink(Link);
    QLabel Caption;
    C->SetCaptionControl(&Caption);
    C->SetCaptionText("Notes of task 4");
    QCOMPARE(Caption.text(), QString("Notes of task 4"));
    Print.Update();
    Preview.Update();
    QVERIFY(Print.Enabled && Preview.Enabled);
    Print.Execute();
    Preview.Execute();
    QCOMPARE(Link->Prints, 1);
    QCOMPARE(Link->Previews, 1);
    QCOMPARE(Link->Title, std::string("Notes of task 4"));
    Link.reset(); // the panel's link is freed
    QVERIFY(!C->PrintLink());
    Print.Update();
    QVERIFY(!Print.Enabled);
  }

  void everyLiveControllerHearsEachBatchOnceAndADestroyedOneIsSkipped() {
    TFixture F;
    std::vector<std::string> Log;
    auto A = F.Make();
    auto B = F.Make();
    auto C = F.Make();
    for (auto *P : {A.get(), B.get(), C.get()})
      P->Log = &Log;
    A->SetCaptionText("a");
    B->SetCaptionText("b");
    C->SetCaptionText("c");
    // A destroys B during the walk, and makes a new controller.
    std::unique_ptr<TProbeCtrl> Late;
    A->OnAfterRead = [&] {
      B.reset();
      Late = F.Make();
      Late->Log = &Log;
      Late->SetCaptionText("late");
    };
    F.Module.BeginPacket();
    F.Module.GetCurrentCommand().AddSQL("select 1 from rdb$database");
    F.Module.ExecutePacket();
    F.Module.EndPacket();
    QCOMPARE(Log, (std::vector<std::string>{"TProbeCtrl:a", "TProbeCtrl:c"}));
  }

  void theBusRoundAddsTheRecalculationOnceToTheOpenBatch() {
    TFixture F;
    TOVEventManager Bus;
    auto A = F.Make();
    auto B = F.Make();
    A->Listener().SetManager(&Bus);
    B->Listener().SetManager(&Bus);
    F.Module.BeginPacket();
    F.Module.GetCurrentCommand().AddSQL("select 1 from rdb$database", nullptr, "One");
    Bus.PostEvent(ekUserChanged, int32_t{7});
    const auto Names = zel::testing::QueryNames(
        zel::testing::RecordPacket(*F.Module.dbc.PacketBuilder().GetCurrentPacket()));
    F.Module.EndPacket();
    QCOMPARE(std::count(Names.begin(), Names.end(), std::string(RecalcTaskQueryName)), 1);
  }
};

QTEST_MAIN(TBaseSimpleViewCtrlTest)
#include "BaseSimpleViewCtrlQtTest.moc"
