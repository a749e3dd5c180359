// Files dropped on a task over the recording fake: one batch for all of
// them with the refreshes their events bring, too large or missing files
// left out and reported in one box, and no batch when nothing may be added.
#include "client/core/EventListener.h"
#include "client/tasks/AttachmentDrop.h"
#include "testing/client/RecordingConnection.h"

#include <QMimeData>
#include <QUrl>
#include <QtTest>

#include <filesystem>
#include <fstream>

using namespace zel;
using namespace zel::client;
using zel::testing::TRecordingConnection;

namespace {

using Strings = std::vector<std::string>;

std::string MakeFile(const zel::testing::TTempDir &Dir, const std::string &Name, uint64_t Size) {
  const std::string Path = Dir.File(Name);
  std::ofstream(Path).close();
  std::filesystem::resize_file(Path, Size);
  return Path;
}

// A panel listening on the bus, refreshing inside the batch as the
// attachments panel and the task views do.
struct TFixture {
  TFixture() {
    C.Module.Hooks.CurrentUserID = [] { return int64_t(5); };
    Listener.SetManager(&Bus);
    const auto Heard = [this](TBusEventKind Kind, const TOVEventData &Data, const std::string &) {
      Posted.emplace_back(int(Kind), RecordIdOf(Data).value_or(0));
      C.Module.GetCurrentCommand().AddSQL("select * from mv_attachments where id_task=77", nullptr,
                                          "Refresh" + std::to_string(int(Kind)));
    };
    Listener.RegisterHandler(ekAttachmentInserted, Heard);
    Listener.RegisterHandler(ekTaskEdited, Heard);
  }
  zel::testing::TTempDir Dir;
  TRecordingConnection C;
  TOVEventManager Bus;
  TOVEventListener Listener;
  std::vector<std::pair<int, int32_t>> Posted;

  int Drop(const std::vector<std::string> &Files, int64_t Task = 77) {
    return DropFiles(C.Module, &Bus, C.UI, C.Props, Task, Files);
  }
};

const std::string AttachmentsIU = "EXECUTE PROCEDURE SP_ATTACHMENTS_IU(";

} // namespace

class AttachmentDropQtTest : public QObject {
  Q_OBJECT
private slots:
  void threeFilesTheSecondTooLarge() {
    TFixture F;
    const std::string A = MakeFile(F.Dir, "a.txt", 3);
    const std::string B = MakeFile(F.Dir, "b.iso", 20 * 1048576 + 1);
    const std::string C = MakeFile(F.Dir, "c d.png", 20 * 1048576);
    QCOMPARE(F.Drop({A, B, C}), 2);
    QCOMPARE(F.C.Batches.size(), size_t(1));
    // The two files, then one refresh per event kind and the recalculation.
    const Strings Names = F.C.Names(0);
    QCOMPARE(Names.size(), size_t(5));
    QCOMPARE(Strings(Names.begin() + 2, Names.end()),
             (Strings{"Refresh9", "Refresh23", "RecalcTask"}));
    const auto &Batch = F.C.Batches[0];
    const std::string Common = "id_user=5, is_write_log=1, id_task=77, id=0, kind=2, ";
    QCOMPARE(Batch[0].SQL.rfind(AttachmentsIU, 0), size_t(0));
    QCOMPARE(Batch[0].ParamText(), Common + "name=a.txt, DATA=blob[3], ICON=null, note=");
    QCOMPARE(Batch[1].SQL.rfind(AttachmentsIU, 0), size_t(0));
    QCOMPARE(Batch[1].ParamText(), Common + "name=c d.png, DATA=blob[20971520], ICON=null, note=");
    QCOMPARE(F.C.UI.With("error"), Strings{"error The size of file(b.iso) is bigger than 20 MB"});
    std::sort(F.Posted.begin(), F.Posted.end());
    QCOMPARE(F.Posted, (std::vector<std::pair<int, int32_t>>{{9, 77}, {23, 0}}));
  }

  void refusedFilesShareOneBoxAndAddNoBatch() {
    TFixture F;
    F.C.Props.SetMaxFileSize(1);
    const std::string Big = MakeFile(F.Dir, "big.bin", 1048577);
    const std::string Missing = F.Dir.File("missing.txt");
    QCOMPARE(F.Drop({Big, Missing}), 0);
    QVERIFY(F.C.Batches.empty());
    const Strings Errors = F.C.UI.With("error");
    QCOMPARE(Errors.size(), size_t(1));
    QVERIFY(Errors[0].rfind("error The size of file(big.bin) is bigger than 1 MB\n", 0) == 0);
    QVERIFY(Errors[0].find("missing.txt") != std::string::npos);
    QVERIFY(F.Posted.empty());
  }

  void nothingIsAddedWhenNothingMayBe() {
    struct TCase {
      const char *Name;
      bool Archive;
      int64_t Task;
      bool Files;
    };
    const TCase Cases[] = {
        {"archive mode", true, 77, true},
        {"no task", false, -1, true},
        {"no files", false, 77, false},
    };
    for (const TCase &C : Cases) {
      TFixture F;
      F.C.Props.SetArchiveMode(C.Archive);
      std::vector<std::string> Files;
      if (C.Files)
        Files.push_back(MakeFile(F.Dir, "a.txt", 3));
      QVERIFY2(F.Drop(Files, C.Task) == 0, C.Name);
      QVERIFY2(F.C.Batches.empty(), C.Name);
      QVERIFY2(F.C.UI.Calls.empty(), C.Name);
    }
  }

  void theDropsLocalFilesInOrder() {
    QMimeData Data;
    Data.setUrls({QUrl::fromLocalFile(QStringLiteral("/home/ann/b.txt")),
                  QUrl(QStringLiteral("https://example.org/x")),
                  QUrl::fromLocalFile(QStringLiteral("/home/ann/a b.txt"))});
    QCOMPARE(DroppedFileNames(Data), (Strings{"/home/ann/b.txt", "/home/ann/a b.txt"}));
    QVERIFY(DroppedFileNames(QMimeData()).empty());
  }
};

QTEST_MAIN(AttachmentDropQtTest)
#include "AttachmentDropQtTest.moc"
