// The attachment dialog: its checks in order, the size limit at and past
// the edge, the values it hands back (kept while locked); the dialog bound
// to the server over the recording fake: the load, a stored file's
// description update with its log event, new links and files; pictures.
#include "client/core/EventListener.h"
#include "client/tasks/EditAttachment.h"
#include "testing/client/RecordingConnection.h"
#include "testing/qt/GrabWidget.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <filesystem>
#include <fstream>

using namespace zel;
using namespace zel::client;
using zel::testing::TRecordingConnection;

namespace {

using Strings = std::vector<std::string>;

constexpr uint64_t MiB = 1048576;

// A file of Size bytes (sparse: no time spent writing).
std::string MakeFile(const zel::testing::TTempDir &Dir, const std::string &Name, uint64_t Size) {
  const std::string Path = Dir.File(Name);
  std::ofstream(Path).close();
  std::filesystem::resize_file(Path, Size);
  return Path;
}

// The dialog with its message boxes recorded.
template <class TBase> class TRecorded : public TBase {
public:
  QStringList Shown;
  bool Connected = true;

protected:
  bool BridgeConnected() const override { return Connected && this->BridgeClient; }
  void ShowValidationMessage(const QString &M) override { Shown << QStringLiteral("info ") + M; }
  void ShowError(const QString &M) override { Shown << QStringLiteral("error ") + M; }
};
using TDialog = TRecorded<TFrmEditAttachment>;
using TDBDialog = TRecorded<TFrmEditAttachmentDB>;

// Runs Act on the modal dialog that ShowAttachmentDialog opens.
void OnModal(std::function<void(TFrmEditAttachment &)> Act) {
  QTimer::singleShot(0, [Act] {
    auto *D = qobject_cast<TFrmEditAttachment *>(QApplication::activeModalWidget());
    QVERIFY(D);
    Act(*D);
  });
}

struct TDBFixture {
  TDBFixture() {
    C.Module.Hooks.CurrentUserID = [] { return int64_t(5); };
    D.BridgeClient = &C.Module;
    D.EventManager = &Bus;
    D.OnGetTaskID = [] { return int64_t(77); };
    C.Script("PrepaireIDs", [](protocol::TMemData &Data) {
      Data.AddField("ID", protocol::ftInteger);
      Data.Open();
      for (int Id : {501, 502}) {
        Data.Append();
        Data.FieldByName("ID").SetAsInteger(Id);
        Data.Post();
      }
    });
    Listener.SetManager(&Bus);
    for (TBusEventKind K : {ekAttachmentInserted, ekAttachmentEdited, ekTaskEdited})
      Listener.RegisterHandler(
          K, [this](TBusEventKind Kind, const TOVEventData &Data, const std::string &) {
            Posted.emplace_back(int(Kind), RecordIdOf(Data).value_or(0));
          });
  }
  TRecordingConnection C;
  TOVEventManager Bus;
  TOVEventListener Listener;
  std::vector<std::pair<int, int32_t>> Posted;
  TDBDialog D;

  const testing::TRecordedQuery *Find(size_t Batch, const std::string &Start) const {
    for (const auto &Q : C.Batches.at(Batch))
      if (Q.SQL.rfind(Start, 0) == 0)
        return &Q;
    return nullptr;
  }
  Strings SQL(size_t Batch) const {
    Strings Out;
    for (const auto &Q : C.Batches.at(Batch))
      Out.push_back(Q.SQL);
    return Out;
  }
};

const std::string AttachmentsIU = "EXECUTE PROCEDURE SP_ATTACHMENTS_IU(";

} // namespace

class EditAttachmentQtTest : public QObject {
  Q_OBJECT
private slots:
  void checksInOrder() {
    zel::testing::TTempDir Dir;
    const std::string Edge = MakeFile(Dir, "edge.bin", 20 * MiB);
    const std::string Big = MakeFile(Dir, "big file.bin", 20 * MiB + 1);
    const std::string Small = MakeFile(Dir, "small.bin", 5 * MiB);
    std::filesystem::create_directory(Dir.File("folder"));
    enum TFocus { fNone, fType, fUrl };
    struct TCase {
      const char *Name;
      int Kind;
      std::string Url;
      QString Expected;
      TFocus Focus = fNone;
      int MaxFileSize = 20;
      bool Locked = false;
    };
    const TCase Cases[] = {
        {"no kind", -1, "x", "You need to enter 'Type'", fType},
        {"a file without a path reports the URL", 1, "", "You need to enter 'URL'", fUrl},
        {"a link without an address", 0, "", "You need to enter 'URL'", fUrl},
        {"a missing file", 1, Dir.File("nothing.txt"), "File doesn't exist.", fUrl},
        {"a folder is no file", 1, Dir.File("folder"), "File doesn't exist.", fUrl},
        {"exactly the limit passes", 1, Edge, ""},
        {"one byte more", 1, Big, "The size of file(big file.bin) is bigger than 20 MB", fUrl},
        {"the limit from the settings", 1, Small, "The size of file(small.bin) is bigger than 4 MB",
         fUrl, 4},
        {"a link is never a file", 0, Dir.File("nothing.txt"), ""},
        {"a locked dialog checks nothing", 1, "", "", fNone, 20, true},
    };
    for (const TCase &C : Cases) {
      TAttachmentDataObject Object;
      TDialog D;
      D.SetDataObject(&Object);
      D.show();
      D.MaxFileSize = C.MaxFileSize;
      D.cbType->setCurrentIndex(C.Kind);
      D.eUrl->setText(QString::fromStdString(C.Url));
      D.SetKindLocked(C.Locked);
      D.eDescription->setFocus();
      D.SetModified(true);
      D.DoOk();
      const QByteArray Name(C.Name);
      if (C.Expected.isEmpty()) {
        QVERIFY2(D.Shown.isEmpty(), Name);
        QVERIFY2(D.result() == QDialog::Accepted, Name);
        QVERIFY2(Object.Url == C.Url || C.Locked, Name);
      } else {
        QVERIFY2(D.Shown == QStringList{QStringLiteral("info ") + C.Expected},
                 Name + " " + D.Shown.join(QLatin1Char('|')).toUtf8());
        QVERIFY2(D.isVisible(), Name);
        QWidget *Focus = C.Focus == fType ? static_cast<QWidget *>(D.cbType) : D.eUrl;
        QVERIFY2(D.focusWidget() == Focus, Name);
      }
    }
  }

  void theUrlButtonPutsTheChosenFileIn() {
    struct TChooser : TDialog {
      QString Answer;
      int Asked = 0;
      QString ChooseFile() override {
        ++Asked;
        return Answer;
      }
    };
    TAttachmentDataObject Object{1, "/old/path.txt", ""};
    TChooser D;
    D.SetDataObject(&Object);
    D.bUrl->click(); // cancelled: nothing changes
    QCOMPARE(D.Asked, 1);
    QCOMPARE(D.eUrl->text(), QStringLiteral("/old/path.txt"));
    QVERIFY(!D.Modified);
    D.Answer = QStringLiteral("/home/ann/new plan.odt");
    D.bUrl->click();
    QCOMPARE(D.eUrl->text(), D.Answer);
    QVERIFY(D.Modified);
    D.SetKindLocked(true);
    QVERIFY(!D.bUrl->isEnabled());
  }

  void theDialogHandsBackItsValues() {
    int Kind = 0;
    std::string Url, Description;
    QString Caption;
    OnModal([&Caption](TFrmEditAttachment &D) {
      Caption = D.windowTitle();
      QVERIFY(!D.bOk->isEnabled()); // nothing changed yet
      D.cbType->setCurrentIndex(0);
      D.eUrl->setText(QStringLiteral("https://example.org/spec?x=1"));
      D.eDescription->setText(QStringLiteral("the place"));
      QVERIFY(D.bOk->isEnabled());
      zel::testing::GrabToPng(D, QStringLiteral("EditAttachment_new"));
      D.bOk->click();
    });
    QVERIFY(ShowAttachmentDialog(Kind, Url, Description, false));
    QCOMPARE(Caption, QStringLiteral("New Attachment"));
    QCOMPARE(Kind, 0);
    QCOMPARE(Url, std::string("https://example.org/spec?x=1"));
    QCOMPARE(Description, std::string("the place"));

    // Locked: the kind and the file stay whatever the editors hold.
    Kind = 1;
    Url = "/srv/report.pdf";
    OnModal([&Caption](TFrmEditAttachment &D) {
      Caption = D.windowTitle();
      QVERIFY(!D.cbType->isEnabled());
      QVERIFY(!D.eUrl->isEnabled());
      QVERIFY(!D.bUrl->isEnabled());
      QCOMPARE(D.eUrl->text(), QStringLiteral("/srv/report.pdf"));
      D.eUrl->setText(QStringLiteral("/elsewhere"));
      D.eDescription->setText(QStringLiteral("final version"));
      zel::testing::GrabToPng(D, QStringLiteral("EditAttachment_locked"));
      D.bOk->click();
    });
    QVERIFY(ShowAttachmentDialog(Kind, Url, Description, true));
    QCOMPARE(Caption, QStringLiteral("Edit Attachment"));
    QCOMPARE(Kind, 1);
    QCOMPARE(Url, std::string("/srv/report.pdf"));
    QCOMPARE(Description, std::string("final version"));

    // Cancel leaves every value.
    OnModal([](TFrmEditAttachment &D) {
      D.eDescription->setText(QStringLiteral("dropped"));
      D.bCancel->click();
    });
    QVERIFY(!ShowAttachmentDialog(Kind, Url, Description, false));
    QCOMPARE(Description, std::string("final version"));
  }

  void editingAStoredFileSendsTheNoteAndTheLogEvent() {
    TDBFixture F;
    F.C.Script("qr", TRecordingConnection::Row({{"id", int64_t(12)},
                                                {"kind", int64_t(2)},
                                                {"name", std::string("report.pdf")},
                                                {"note", std::string("draft")}}));
    F.D.LoadRecord(12);
    QCOMPARE(F.SQL(0),
             (Strings{"execute procedure SP_ATTACHMENTS_EXISTS_CHECK(12)",
                      "select * from mv_attachments where id=12", "select id from sp_nextid"}));
    QCOMPARE(F.D.windowTitle(), QStringLiteral("Edit Attachment"));
    QCOMPARE(F.D.Kind(), int(TFrmEditAttachment::akFile));
    QCOMPARE(F.D.eUrl->text(), QStringLiteral("report.pdf"));
    QCOMPARE(F.D.eDescription->text(), QStringLiteral("draft"));
    QVERIFY(F.D.KindLocked());
    QVERIFY(!F.D.bOk->isEnabled());
    F.D.eDescription->setText(QStringLiteral("it's final"));
    QVERIFY(F.D.bOk->isEnabled());
    zel::testing::GrabToPng(F.D, QStringLiteral("EditAttachmentDB_storedFile"));
    F.D.DoOk();
    QCOMPARE(F.D.Shown, QStringList());
    QCOMPARE(F.C.Batches.size(), size_t(2));
    QCOMPARE(F.SQL(1), (Strings{"execute procedure SP_ATTACHMENTS_EXISTS_CHECK(12)",
                                "update attachments set note='it''s final'  where id=12",
                                "execute procedure sp_attchment_logevent_create(:id_task,:id_user)",
                                "execute procedure sp_recalc_task_by_tr"}));
    QCOMPARE(F.C.Batches[1][2].Params.size(), size_t(1));
    QCOMPARE(F.C.Batches[1][2].ParamText(), std::string("id_task=77, id_user=5"));
    std::sort(F.Posted.begin(), F.Posted.end());
    QCOMPARE(F.Posted, (std::vector<std::pair<int, int32_t>>{{9, 77}, {24, 12}}));
  }

  void newAttachmentsAreInsertedWithTheirContent() {
    zel::testing::TTempDir Dir;
    const std::string File = Dir.File("minutes.txt");
    std::ofstream(File) << "eleven byte";
    struct TCase {
      const char *Name;
      int Kind;
      std::string Url;
      std::string Insert;
      std::string Params; // of SP_ATTACHMENTS_IU
    };
    const TCase Cases[] = {
        {"a link keeps its address", 0, "https://example.org/a b",
         "insert into attachments (kind,name,note,id) values (1,'https://example.org/a "
         "b','seen',501)",
         "id_user=5, is_write_log=1, id_task=77, id=501, kind=1, name=https://example.org/a b, "
         "DATA=blob[0], ICON=blob[0], note=seen"},
        {"a file is stored under its base name", 1, File,
         "insert into attachments (kind,name,note,id) values (2,'" + File + "','seen',501)",
         "id_user=5, is_write_log=1, id_task=77, id=501, kind=2, name=minutes.txt, "
         "DATA=blob[11], ICON=null, note=seen"},
    };
    for (const TCase &C : Cases) {
      TDBFixture F;
      F.D.LoadRecord(0);
      QCOMPARE(F.SQL(0), Strings{"select id from sp_nextid"});
      QCOMPARE(F.D.windowTitle(), QStringLiteral("New Attachment"));
      QVERIFY(!F.D.KindLocked());
      F.D.cbType->setCurrentIndex(C.Kind);
      F.D.eUrl->setText(QString::fromStdString(C.Url));
      F.D.eDescription->setText(QStringLiteral("seen"));
      F.D.DoOk();
      const QByteArray Name(C.Name);
      QVERIFY2(F.D.Shown.isEmpty(), Name + F.D.Shown.join(QLatin1Char('|')).toUtf8());
      QVERIFY2(F.SQL(1).at(0) == C.Insert, Name + " " + F.SQL(1).at(0).c_str());
      const testing::TRecordedQuery *IU = F.Find(1, AttachmentsIU);
      QVERIFY2(IU, Name);
      QVERIFY2(IU->Params.size() == 1, Name);
      QVERIFY2(IU->ParamText() == C.Params, Name + " " + IU->ParamText().c_str());
      QVERIFY2(!F.Find(1, "execute procedure sp_attchment_logevent_create"), Name);
      std::sort(F.Posted.begin(), F.Posted.end());
      QVERIFY2((F.Posted == std::vector<std::pair<int, int32_t>>{{9, 77}, {23, 501}}), Name);
    }
  }

  void aFileThatVanishedBeforeSavingFailsTheSave() {
    zel::testing::TTempDir Dir;
    const std::string File = MakeFile(Dir, "soon gone.txt", 10);
    TDBFixture F;
    F.D.LoadRecord(0);
    F.D.cbType->setCurrentIndex(1);
    F.D.eUrl->setText(QString::fromStdString(File));
    F.D.show();
    std::filesystem::remove(File);
    // Validation runs first and sees it.
    F.D.DoOk();
    QCOMPARE(F.D.Shown, QStringList{QStringLiteral("info File doesn't exist.")});
    QCOMPARE(F.C.Batches.size(), size_t(1));
    QVERIFY(F.D.isVisible());
  }
};

QTEST_MAIN(EditAttachmentQtTest)
#include "EditAttachmentQtTest.moc"
