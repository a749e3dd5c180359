// Notes and comments of tasks pass the procedures as compressed BLOBs: what
// the processor writes through SP_TASK_NOTES_W, SP_TASK_NOTES_FULL_W and
// SP_TASK_COMMENT_ADD reads back whole, and is stored compressed.
#include "dbschema/SchemaUpdate.h"
#include "protocol/Compression.h"
#include "protocol/MemData.h"
#include "protocol/MemoryStream.h"
#include "protocol/PasswordDigest.h"
#include "testing/dbschema/TempDatabase.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace zel::db {
namespace {

using zel::testing::TTempDatabase;

class TaskNotesTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    Db = std::make_unique<TTempDatabase>("notes.fdb");
    auto Processor = TTempDatabase::NewProcessor();
    CreateSchemaDatabase(
        *Processor, Db->Address(),
        PrepareCreationScript(GetUpdateScript(fbsCreate, 0), "Notes",
                              {{"%%ADMIN_PSWD%%", zel::protocol::Lookup2Digest("qorvi")}}));
  }
  static void TearDownTestSuite() { Db.reset(); }

  void SetUp() override {
    P = Db->Connect();
    TDbValue Root;
    P->ExecuteScalar("select id_root from get_roottask_id", Root);
    P->ExecuteScalar("select id from sp_nextid", Task);
    P->SetSQL(
        "insert into tasks (id, id_parent, name, task_type, id_owner, id_status, complete, "
        "is_have_duedate, is_all_day_task, is_havereminder) values (:id, :root, 'Noted', 2, 2, "
        "(select id from statuses where name = 'Created'), 0, 0, 0, 0)");
    P->SetParamValue("id", Task);
    P->SetParamValue("root", Root);
    P->Execute();
  }

  static std::string LongRtf() {
    std::string Text;
    for (int I = 0; I < 3000; ++I)
      Text += "{\\rtf1 line " + std::to_string(I % 7) + "\\par}";
    return Text;
  }

  // The column's stored bytes, read on a connection without decompression.
  std::string RawColumn(const std::string &Sql) {
    auto Raw = Db->Connect();
    Raw->Database()->SetBlobCompression(false);
    TDbValue V;
    Raw->SetSQL(Sql);
    Raw->SetParamValue("id", Task);
    Raw->ExecuteScalar(Sql, V);
    return V.Bytes();
  }

  static std::unique_ptr<TTempDatabase> Db;
  std::unique_ptr<TFBFIBDatabaseProcessor> P;
  TDbValue Task;
};

std::unique_ptr<TTempDatabase> TaskNotesTest::Db;

TEST_F(TaskNotesTest, NotesWrittenByTheProcedureReadBackWholeAndAreStoredCompressed) {
  const std::string Rtf = LongRtf(), Plain = "line 0\nline 1\n";
  P->SetSQL("select result from sp_task_notes_w(:id, 2, :rtf, :plain)");
  P->SetParamValue("id", Task);
  protocol::TMemoryStream RtfStream(Rtf);
  P->SetParamStream("rtf", RtfStream);
  P->SetParamValue("plain", TDbValue::Blob(Plain));
  protocol::TMemData Result;
  P->OpenInto(&Result);
  ASSERT_FALSE(Result.IsEmpty());
  EXPECT_EQ(Result.Field(0).AsInteger(), 1);

  TDbValue V;
  P->ExecuteScalar("select note from tasks where id = " + std::to_string(Task.AsInteger()), V);
  EXPECT_TRUE(V.Bytes() == Rtf) << V.Bytes().size() << " bytes read";
  P->ExecuteScalar("select note_plain from tasks where id = " + std::to_string(Task.AsInteger()),
                   V);
  EXPECT_EQ(V.Bytes(), Plain);
  const std::string Stored =
      RawColumn("select note from tasks where id = " + std::to_string(Task.AsInteger()));
  EXPECT_LT(Stored.size(), Rtf.size() / 4);
  EXPECT_TRUE(protocol::ZDecompress(Stored) == Rtf);
}

TEST_F(TaskNotesTest, FullNoteWriteLogsTheNoteLineAndCommentsKeepTheirText) {
  const std::string Rtf = LongRtf();
  P->SetSQL("execute procedure sp_task_notes_full_w(:id, 2, :rtf, :plain)");
  P->SetParamValue("id", Task);
  P->SetParamValue("rtf", TDbValue::Blob(Rtf));
  P->SetParamValue("plain", TDbValue::Blob("plain"));
  P->Execute();
  const std::string Id = std::to_string(Task.AsInteger());
  TDbValue V;
  P->ExecuteScalar("select s.description from task_log_s s join task_log l on l.id = s.id_task_log "
                   "where l.id_task = " +
                       Id + " and s.field_name = 'note'",
                   V);
  EXPECT_EQ(V.AsString(), "Note has been changed");

  const std::string Comment = "{\\rtf1 first comment " + Rtf + "}";
  P->SetSQL("execute procedure sp_task_comment_add(:id, null, 'comment', :c, 1, 2)");
  P->SetParamValue("id", Task);
  P->SetParamValue("c", TDbValue::Blob(Comment));
  P->Execute();
  // a second comment without a log id joins the newest line without one
  P->SetSQL("execute procedure sp_task_comment_add(:id, null, 'note', :c, 0, 2)");
  P->SetParamValue("id", Task);
  P->SetParamValue("c", TDbValue::Blob("on the note"));
  P->Execute();

  P->ExecuteScalar(
      "select c.comment_text from task_comments c join task_log_s s on s.id = c.id_task_log_s "
      "join task_log l on l.id = s.id_task_log where l.id_task = " +
          Id + " and s.field_name = 'comment'",
      V);
  EXPECT_TRUE(V.Bytes() == Comment) << V.Bytes().size() << " bytes read";
  P->ExecuteScalar(
      "select c.comment_text from task_comments c join task_log_s s on s.id = c.id_task_log_s "
      "join task_log l on l.id = s.id_task_log where l.id_task = " +
          Id + " and s.field_name = 'note'",
      V);
  EXPECT_EQ(V.Bytes(), "on the note");
  P->ExecuteScalar("select s.description from task_log_s s join task_log l on l.id = s.id_task_log "
                   "where l.id_task = " +
                       Id + " and s.field_name = 'comment'",
                   V);
  EXPECT_EQ(V.AsString(), "Comment has been changed");
  const std::string Stored =
      RawColumn("select first 1 comment_text from task_comments order by id");
  EXPECT_TRUE(protocol::ZDecompress(Stored) == Comment);
}

} // namespace
} // namespace zel::db
