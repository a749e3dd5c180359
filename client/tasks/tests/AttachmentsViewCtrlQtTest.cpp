// The attachments panel over the recording fake: its select follows the
// focused task, archive mode hides the record commands and refuses drops,
// a Qt drop of files becomes one batch, open goes through the safe opener
// and save only offers files.
#include "client/core/AppPropertiesMng.h"
#include "client/tasks/AttachmentsViewCtrl.h"
#include "testing/client/ConnectedViewCtrl.h"
#include "testing/client/RecordingConnection.h"
#include "testing/qt/GrabWidget.h"
#include "widgets/GridView.h"

#include <QMimeData>
#include <QUrl>
#include <QtTest>

#include <filesystem>
#include <fstream>

using namespace zel;
using namespace zel::client;
using protocol::TFieldValue;
using protocol::TMemData;
using zel::testing::TRecordingConnection;

namespace {

using Strings = std::vector<std::string>;

using TTestAttachments = zel::testing::TConnectedViewCtrl<TOVAttachmentsViewCtrl>;

struct TRow {
  int64_t ID;
  std::string Name;
  int64_t Kind;
  std::string Note;
};

void Fill(TMemData &D, const std::vector<TRow> &Rows) {
  if (!D.Active()) {
    D.AddField("ID", protocol::ftLargeint);
    D.AddField("NAME", protocol::ftString, 200);
    D.AddField("KIND", protocol::ftInteger);
    D.AddField("ID_TASK", protocol::ftLargeint);
    D.AddField("NOTE", protocol::ftString, 200);
    D.Open();
  }
  for (const TRow &R : Rows) {
    D.Append();
    D.FieldByName("ID").SetAsLargeInt(R.ID);
    D.FieldByName("NAME").SetAsString(R.Name);
    D.FieldByName("KIND").SetAsInteger(int32_t(R.Kind));
    D.FieldByName("ID_TASK").SetAsLargeInt(77);
    D.FieldByName("NOTE").SetAsString(R.Note);
    D.Post();
  }
}

const std::vector<TRow> ThreeRows{{1, "report.pdf", 2, "the signed copy"},
                                  {2, "https://example.org/spec", 1, "where it came from"},
                                  {3, "photo of the board.jpg", 2, ""}};

struct TFixture {
  TRecordingConnection C;
  TBaseSimpleViewCtrlManager Views;
  TOVEventManager Bus;
  TOVEventListener Others;
  std::vector<std::pair<int, int32_t>> Posted;
  TMemData Data;
  widgets::TDataSetTableModel Model;
  widgets::TGridDataController Grid{&Model};
  widgets::TGridView GridView{&Grid};
  TTestAttachments View{C.Module, Views, C.UI, C.Props};
  TCommandAction New, Edit, Delete, Open, Save;

  TFixture() {
    C.Module.SetRecalcTaskEnabled(false);
    C.Module.Hooks.CurrentUserID = [] { return int64_t(5); };
    BindViewCtrlManager(C.Module, Views);
    Fill(Data, {});
    Model.SetDataSet(&Data);
    Model.SetKeyFieldName("ID");
    // As the main window's panel shows them.
    Model.AddColumn("NAME", "Name").Width = 190;
    widgets::TDataColumn &Kind = Model.AddColumn("KIND", "Type");
    Kind.EditorKind = widgets::TEditorKind::ekImage;
    Kind.ImageItems = {{int64_t(1), "Link", {}}, {int64_t(2), "File", {}}};
    Kind.Width = 60;
    Model.AddColumn("NOTE", "Description").Width = 250;
    View.SetName("qAttachments");
    View.SetMemData(&Data);
    View.SetRefreshLocked(false);
    View.Listener().SetManager(&Bus);
    View.SetGridView(&GridView);
    View.SetActionByIndex(cmdNew, &New);
    View.SetActionByIndex(cmdEdit, &Edit);
    View.SetActionByIndex(cmdDelete, &Delete);
    View.SetAction(cmdAttachmentOpen, &Open);
    View.SetAction(cmdAttachmentSave, &Save);
    Others.SetManager(&Bus);
    for (TBusEventKind K : {ekTaskEdited, ekAttachmentDeleted, ekAttachmentInserted})
      Others.RegisterHandler(
          K, [this](TBusEventKind Kind, const TOVEventData &D, const std::string &) {
            Posted.emplace_back(int(Kind), RecordIdOf(D).value_or(0));
          });
    GridView.resize(520, 200);
  }
  // Focuses task 77 in the task view and loads its attachments.
  void Load(const std::vector<TRow> &Rows = ThreeRows) {
    C.Script(View.FullRefreshName(), [Rows](TMemData &D) { Fill(D, Rows); });
    View.SetMasterID(77);
    TCommandAction Refresh;
    View.ActionRefreshExecute(Refresh);
  }
  void Focus(int64_t ID) { Grid.SetFocusedRecord(Model.RowOfKey(ID)); }
};

std::string MakeFile(const zel::testing::TTempDir &Dir, const std::string &Name, uint64_t Size) {
  const std::string Path = Dir.File(Name);
  std::ofstream(Path).close();
  std::filesystem::resize_file(Path, Size);
  return Path;
}

QMimeData *FileDrop(const Strings &Paths) {
  auto *M = new QMimeData;
  QList<QUrl> Urls;
  for (const std::string &P : Paths)
    Urls << QUrl::fromLocalFile(QString::fromStdString(P));
  M->setUrls(Urls);
  return M;
}

} // namespace

class AttachmentsViewCtrlQtTest : public QObject {
  Q_OBJECT
private slots:
  void theSelectFollowsTheFocusedTask() {
    TFixture F;
    F.Load();
    QCOMPARE(F.C.Batches.size(), size_t(1));
    const std::string &SQL = F.C.Batches[0][0].SQL;
    QVERIFY2(SQL.find("mv_attachments") != std::string::npos, SQL.c_str());
    QVERIFY2(SQL.find("id_task = 77") != std::string::npos, SQL.c_str());
    QCOMPARE(F.Data.RecordCount(), 3);
    F.Focus(1);
    F.GridView.show();
    QVERIFY(!zel::testing::GrabToPng(F.GridView, "AttachmentsPanel").isEmpty());
  }

  // Commands 1-3 are hidden in archive mode; open and save stay.
  void archiveModeHidesTheRecordCommandsAndRefusesDrops_data() {
    QTest::addColumn<bool>("Archive");
    QTest::newRow("normal") << false;
    QTest::newRow("archive") << true;
  }
  void archiveModeHidesTheRecordCommandsAndRefusesDrops() {
    QFETCH(bool, Archive);
    TFixture F;
    F.Load();
    F.Focus(1);
    F.C.Props.SetArchiveMode(Archive);
    for (TCommandAction *A : {&F.New, &F.Edit, &F.Delete, &F.Open, &F.Save})
      A->Update();
    for (TCommandAction *A : {&F.New, &F.Edit, &F.Delete}) {
      QCOMPARE(A->Visible, !Archive);
      QCOMPARE(A->Enabled, !Archive);
    }
    QVERIFY(F.Open.Visible && F.Open.Enabled);
    QVERIFY(F.Save.Visible && F.Save.Enabled);

    zel::testing::TTempDir Dir;
    std::unique_ptr<QMimeData> Drop(FileDrop({MakeFile(Dir, "a.txt", 3)}));
    QCOMPARE(F.View.ViewDragOver(Drop.get()), !Archive);
    F.View.ViewDragDrop(Drop.get());
    QCOMPARE(F.C.Batches.size(), size_t(Archive ? 1 : 2));
  }

  void withoutAFocusedTaskNothingRuns() {
    TFixture F;
    F.View.SetMasterID(-1);
    for (TCommandAction *A : {&F.New, &F.Open})
      A->Update();
    QVERIFY(!F.New.Enabled);
    QVERIFY(!F.Open.Enabled);
    zel::testing::TTempDir Dir;
    std::unique_ptr<QMimeData> Drop(FileDrop({MakeFile(Dir, "a.txt", 3)}));
    QVERIFY(!F.View.ViewDragOver(Drop.get()));
    F.View.ViewDragDrop(Drop.get());
    QVERIFY(F.C.Batches.empty());
  }

  void aQtDropOfThreeFilesTheSecondTooLargeIsOneBatch() {
    TFixture F;
    F.Load();
    zel::testing::TTempDir Dir;
    std::unique_ptr<QMimeData> Drop(
        FileDrop({MakeFile(Dir, "a.txt", 3), MakeFile(Dir, "b.iso", 20 * 1048576 + 1),
                  MakeFile(Dir, "c.png", 20 * 1048576)}));
    QVERIFY(F.View.ViewDragOver(Drop.get()));
    F.View.ViewDragDrop(Drop.get());
    QCOMPARE(F.C.Batches.size(), size_t(2));
    const auto &Batch = F.C.Batches[1];
    int Lists = 0;
    for (const auto &Q : Batch)
      if (Q.SQL.rfind("EXECUTE PROCEDURE SP_ATTACHMENTS_IU(", 0) == 0) {
        ++Lists;
        QVERIFY(Q.ParamText().find("id_task=77, id=0, kind=2") != std::string::npos);
      }
    QCOMPARE(Lists, 2);
    // The panel reloads itself in the same batch (event 23).
    const Strings Names = F.C.Names(1);
    QCOMPARE(std::count(Names.begin(), Names.end(), F.View.FullRefreshName()) +
                 std::count(Names.begin(), Names.end(), F.View.DiffRefreshName()),
             1);
    QCOMPARE(F.C.UI.With("error"), Strings{"error The size of file(b.iso) is bigger than 20 MB"});
  }

  // Opening goes through the connection module: a file into its private
  // folder, a link only for the allowed schemes.
  void openUsesTheSafeOpener_data() {
    QTest::addColumn<QString>("Name");
    QTest::addColumn<int>("Kind");
    QTest::addColumn<bool>("Opened");
    QTest::newRow("https link") << "https://example.org/a" << 1 << true;
    QTest::newRow("script link") << "javascript:alert(1)" << 1 << false;
    QTest::newRow("file") << "../../etc/passwd" << 2 << true;
  }
  void openUsesTheSafeOpener() {
    QFETCH(QString, Name);
    QFETCH(int, Kind);
    QFETCH(bool, Opened);
    TFixture F;
    F.Load();
    F.Focus(2);
    const std::string N = Name.toStdString();
    F.C.Script("Attachment", [N, Kind](TMemData &D) {
      D.AddField("name", protocol::ftString, 100);
      D.AddField("data", protocol::ftBlob);
      D.AddField("kind", protocol::ftInteger);
      D.Open();
      D.Append();
      D.FieldByName("name").SetAsString(N);
      D.FieldByName("data").SetAsString("bytes");
      D.FieldByName("kind").SetAsInteger(Kind);
      D.Post();
    });
    bool Threw = false;
    try {
      F.Open.Execute();
    } catch (const std::exception &) {
      Threw = true;
    }
    QCOMPARE(Threw, !Opened);
    const Strings Shell = F.C.UI.With("open ");
    QCOMPARE(Shell.size(), size_t(Opened ? 1 : 0));
    if (Opened && Kind == 2) {
      // The stored name is reduced to its base name in a private folder.
      QVERIFY2(Shell[0].find("/passwd") != std::string::npos, Shell[0].c_str());
      QVERIFY2(Shell[0].find("/etc/passwd") == std::string::npos, Shell[0].c_str());
    }
  }

  void saveIsOfferedForFilesOnly() {
    TFixture F;
    F.Load();
    F.Focus(2);
    F.Save.Update();
    QVERIFY(!F.Save.Enabled);
    F.Focus(3);
    F.Save.Update();
    QVERIFY(F.Save.Enabled);
  }

  void deletingPostsEachIdThenTheTask() {
    TFixture F;
    F.Load();
    F.Focus(3);
    F.C.UI.ConfirmAnswer = true;
    F.Posted.clear();
    F.Delete.Execute();
    QCOMPARE(F.C.Batches.size(), size_t(2));
    const std::string &SQL = F.C.Batches[1][0].SQL;
    QVERIFY2(SQL.find("SP_Attachment_DELETE(:ID,:id_user)") != std::string::npos, SQL.c_str());
    std::sort(F.Posted.begin(), F.Posted.end());
    QCOMPARE(F.Posted, (std::vector<std::pair<int, int32_t>>{{9, 77}, {25, 3}}));
  }
};

QTEST_MAIN(AttachmentsViewCtrlQtTest)
#include "AttachmentsViewCtrlQtTest.moc"
