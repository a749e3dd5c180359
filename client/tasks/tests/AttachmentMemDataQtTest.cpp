// A task's attachment list: the state rule, deleting new and stored
// items, visible positions, the file check; the grid's model over it and
// the focused attachment of a bound grid; a picture of the grid.
#include "client/tasks/AttachmentMemData.h"
#include "testing/TempDir.h"
#include "testing/qt/GrabWidget.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include <fstream>
#include <functional>

using namespace zel::client;
using zel::protocol::TFieldValue;

namespace {

// An item in a given state, as loading or adding makes one.
TAttachment &ItemIn(TAttachmentList &L, TAttachmentState State) {
  TAttachment &A = L.Add();
  if (State == asNew)
    return A;
  A.MarkUnchanged();
  A.SetState(State);
  return A;
}

void WriteFile(const std::string &Path) { std::ofstream(Path) << "content"; }

} // namespace

class AttachmentMemDataQtTest : public QObject {
  Q_OBJECT
private slots:
  void stateRule() {
    struct TCase {
      const char *Name;
      TAttachmentState Start;
      std::function<void(TAttachment &)> Act;
      TAttachmentState Expected;
    };
    const auto Edit = [](TAttachment &A) { A.SetDescription("changed"); };
    const TCase Cases[] = {
        {"new, edited, stays new", asNew, Edit, asNew},
        {"unchanged, edited, becomes modified", asUnchanged, Edit, asModified},
        {"modified, edited, stays modified", asModified, Edit, asModified},
        {"deleted, edited, stays deleted", asDeleted, Edit, asDeleted},
        {"deleted cannot become new", asDeleted, [](TAttachment &A) { A.SetState(asNew); },
         asDeleted},
        {"new can be deleted", asNew, [](TAttachment &A) { A.SetState(asDeleted); }, asDeleted},
        {"a new name", asUnchanged, [](TAttachment &A) { A.SetName("b"); }, asModified},
        {"a new kind", asUnchanged, [](TAttachment &A) { A.SetIsFile(true); }, asModified},
        {"a new id", asUnchanged, [](TAttachment &A) { A.SetId(4); }, asModified},
        {"the icon is no change", asUnchanged, [](TAttachment &A) { A.SetIcon("i"); }, asUnchanged},
    };
    for (const TCase &C : Cases) {
      TAttachmentList L;
      TAttachment &A = ItemIn(L, C.Start);
      C.Act(A);
      QVERIFY2(A.State() == C.Expected, C.Name);
    }
  }

  void deletingNewAndStoredItems() {
    TAttachmentList L;
    TAttachment &Stored = ItemIn(L, asUnchanged);
    Stored.SetName("http://stored");
    TAttachment &Added = L.Add();
    TAttachment &Third = ItemIn(L, asUnchanged);
    QCOMPARE(L.Count(), 3);
    L.Delete(L.IndexOf(&Added)); // never stored: gone
    QCOMPARE(L.Count(), 2);
    QCOMPARE(L.IndexOf(&Third), 1);
    L.Delete(L.IndexOf(&Stored)); // stored: hidden, kept for the save
    QCOMPARE(L.Count(), 2);
    QCOMPARE(Stored.State(), asDeleted);
    QCOMPARE(L.VisibleCount(), 1);
    QCOMPARE(L.VisibleItems(0), &Third);
    QCOMPARE(L.VisibleItems(1), nullptr);
    QCOMPARE(L.VisibleItems(-1), nullptr);
    QCOMPARE(L.VisibleIndexOf(&Stored), -1);
    L.Delete(5); // outside: nothing
    QCOMPARE(L.Count(), 2);

    // The third item's visible position when the second is deleted.
    TAttachmentList M;
    TAttachment *Items[] = {&ItemIn(M, asUnchanged), &ItemIn(M, asUnchanged),
                            &ItemIn(M, asUnchanged)};
    M.Delete(1);
    QCOMPARE(M.VisibleIndexOf(Items[2]), 1);
    QCOMPARE(M.IndexOf(Items[2]), 2);
    // Insert clamps its position.
    TAttachment &First = M.Insert(-4);
    QCOMPARE(M.IndexOf(&First), 0);
    TAttachment &Last = M.Insert(99);
    QCOMPARE(M.IndexOf(&Last), M.Count() - 1);
    QCOMPARE(Last.State(), asNew);
    QCOMPARE(Last.Id(), int64_t(-1));
  }

  void onlyNewFilesMustExist() {
    zel::testing::TTempDir Dir;
    const std::string File = Dir.File("report.txt");
    WriteFile(File);
    TAttachmentList L;
    TAttachment &Link = L.Add();
    Link.SetName("not a file at all");
    TAttachment &New = L.Add();
    New.SetIsFile(true);
    New.SetName(File);
    TAttachment &Stored = ItemIn(L, asUnchanged);
    Stored.SetIsFile(true);
    Stored.SetName(Dir.File("stored elsewhere.bin"));
    QVERIFY(L.AllFilesExist());
    std::filesystem::remove(File);
    QVERIFY(!L.AllFilesExist());
    L.Delete(L.IndexOf(&New)); // a new item is freed: nothing left to read
    QVERIFY(L.AllFilesExist());
  }

  void modelShowsTheVisibleItemsByTag() {
    TAttachmentMemData Mem;
    TAttachmentListDataSource &S = *Mem.DataSource();
    QAbstractItemModelTester Tester(&S, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const char *const Captions[] = {"Id", "Name", "Type", "...", "Description"};
    for (int Tag : {aiDisplayName, aiKind, aiDescription, aiId, aiIcon})
      S.AddColumn({}, QString::fromLatin1(Captions[Tag])).Tag = Tag;
    TAttachment &File = ItemIn(Mem.List(), asUnchanged);
    File.SetIsFile(true);
    File.SetName("/home/ann/docs/plan.odt");
    File.SetId(31);
    File.SetIcon("ICON");
    File.SetDescription("the plan");
    TAttachment &Gone = ItemIn(Mem.List(), asUnchanged);
    Gone.SetName("http://gone");
    TAttachment &Link = Mem.List().Add();
    Link.SetName("https://example.org/a?b=c");
    Mem.List().Delete(1);
    S.DataChanged();
    QCOMPARE(S.rowCount(), 2);
    const auto Row = [&S](int R) {
      std::vector<TFieldValue> V;
      for (int C = 0; C < S.columnCount(); ++C)
        V.push_back(S.Value(R, C));
      return V;
    };
    QVERIFY(Row(0) ==
            (std::vector<TFieldValue>{std::string("plan.odt"), int64_t(2), std::string("the plan"),
                                      int64_t(31), std::string("ICON")}));
    QVERIFY(Row(1) ==
            (std::vector<TFieldValue>{std::string("https://example.org/a?b=c"), int64_t(1),
                                      std::string(), int64_t(-1), TFieldValue()}));
    QVERIFY(zel::protocol::VarIsNull(S.ItemValue(2, aiId)));
    // An item changed in place is read again at DataChanged.
    QSignalSpy Resets(&S, &QAbstractItemModel::modelReset);
    File.SetDescription("the new plan");
    S.DataChanged();
    QCOMPARE(Resets.count(), 1);
    QVERIFY(S.Value(0, 2) == TFieldValue(std::string("the new plan")));
    // The grid edits nothing.
    QVERIFY(!S.setData(S.index(0, 0), QStringLiteral("x")));
    QCOMPARE(File.Name(), std::string("/home/ann/docs/plan.odt"));

    QCOMPARE(S.AppendRecord(), 2);
    QCOMPARE(S.rowCount(), 3);
    S.DeleteRecord(2); // a new one: gone
    S.DeleteRecord(0); // a stored one: hidden
    QCOMPARE(S.rowCount(), 1);
    QCOMPARE(Mem.List().Count(), 3);
    QCOMPARE(File.State(), asDeleted);
    S.DeleteRecord(7);
    QCOMPARE(S.rowCount(), 1);
  }

  void focusedAttachmentOfABoundGrid() {
    TAttachmentMemData Mem;
    TAttachmentListDataSource &S = *Mem.DataSource();
    S.AddColumn({}, QStringLiteral("...")).Tag = aiIcon;
    S.AddColumn({}, QStringLiteral("Name")).Tag = aiDisplayName;
    S.AddColumn({}, QStringLiteral("Description")).Tag = aiDescription;
    S.Column(0).Width = 28;
    S.Column(0).EditorKind = zel::widgets::TEditorKind::ekPicture;
    S.Column(1).Width = 220;
    S.Column(2).Width = 240;
    const char *const Names[] = {"/srv/share/minutes.odt", "https://wiki.example.org/Plan",
                                 "/tmp/gone.txt", "/home/bob/photo.png"};
    for (int I = 0; I < 4; ++I) {
      TAttachment &A = ItemIn(Mem.List(), asUnchanged);
      A.SetIsFile(I != 1);
      A.SetName(Names[I]);
      A.SetDescription(I == 1 ? "where the plan lives" : "");
    }
    Mem.List().Delete(2);
    S.DataChanged();
    zel::widgets::TGridDataController Grid(&S);
    zel::widgets::TGridView View(&Grid);
    View.SetGroupByBoxVisible(false);
    View.resize(520, 160);
    QCOMPARE(Mem.FocuseAttachment(), nullptr); // no view
    QVERIFY(Mem.SetView(&View));
    QCOMPARE(Mem.FocuseAttachment(), nullptr); // no focus
    Mem.SetFocuseAttachment(Mem.List().Items(3));
    QCOMPARE(Grid.FocusedRecord(), 2);
    QCOMPARE(Grid.SelectedRecords(), std::vector<int>{2});
    QCOMPARE(Mem.FocuseAttachment(), Mem.List().Items(3));
    Mem.SetFocuseAttachment(Mem.List().Items(2)); // deleted: nothing
    QCOMPARE(Grid.FocusedRecord(), 2);
    Mem.SetFocuseAttachment(Mem.List().Items(1));
    QCOMPARE(Grid.SelectedRecords(), std::vector<int>{1});
    QCOMPARE(Grid.data(Grid.index(Grid.RowOfRecord(0), 1)).toString(),
             QStringLiteral("minutes.odt"));

    // A grid over another model is not bound.
    TAttachmentMemData Other;
    zel::widgets::TGridDataController OtherGrid(Other.DataSource());
    zel::widgets::TGridView OtherView(&OtherGrid);
    QVERIFY(!Mem.SetView(&OtherView));
    QCOMPARE(Mem.View(), &View);
    QVERIFY(!zel::testing::GrabToPng(View, QStringLiteral("AttachmentGrid")).isEmpty());
  }
};

QTEST_MAIN(AttachmentMemDataQtTest)
#include "AttachmentMemDataQtTest.moc"
