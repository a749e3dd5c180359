#include "client/manage/ReportItemTask.h"

#include "client/connection/BridgeClientModule.h"
#include "client/core/AppConst.h"
#include "client/core/ArchXML.h"
#include "client/filters/CustomField.h"
#include "client/filters/FilterFormats.h"
#include "protocol/Command.h"
#include "protocol/FieldValues.h"
#include "protocol/MemData.h"
#include "protocol/SQLQuery.h"

#include <QCoreApplication>

#include <cstdio>
#include <set>

namespace zel::client {

using namespace protocol;

const char *const ReportGeneralSQL =
    "select id, id_parent, name, priority, due_date, due_date_val, complete, id_owner, "
    "begin_date, end_date, begin_date_val, end_date_val, disp_parent, disp_owner, disp_status, "
    "subtask_count, task_type, id_status, is_have_duedate, is_all_day_task, id_event, "
    "is_have_datetime, assigned_str, is_delete, is_havereminder, reminder_type, reminder_at, "
    "reminder_before, reminder_before_type, created_date, last_modified_date, modified_stamp, "
    "estimated_time, actual_time, task_number, info_code, is_draft_mode, department_str, "
    "completed_date, started_date,is_recurrence from mv_tasks where id = :id";
const char *const ReportAssignmentSQL = "select id, assigned_str from mv_tasks where id = :id";
const char *const ReportAttachmentsSQL = "select id_task, name, kind, note from mv_attachments "
                                         "where id_task = :id_task order by name";
const char *const ReportNotesSQL = "select id, note from mv_tasks where id = :id";
const char *const ReportCommentsSQL =
    "select id, id_task, disp_resource, date_modified, comment_text from mv_task_comments "
    "where id_task = :id_task order by date_modified";
const char *const ReportHistorySQL =
    "select id_task,id_task_log, date_modified, disp_resource, field_name, description, "
    "comment_text from mv_task_log where id_task=:id_task order by id_task_log,comment_text desc";
const char *const ReportCFListSQL = "select id,c_cf_List from tasks where id=:id_task";

namespace {

std::string Tr(const char *Text) {
  return QCoreApplication::translate("TaskReport", Text).toStdString();
}

// Adds the named query with one parameter list per task.
void QueueQuery(TFBCommand *Command, const std::string &Name, const std::string &SQL,
                const char *Param, const TIDList &TaskIDs) {
  if (!Command)
    return;
  TFBSQLQuery &Q = Command->AddSQL(SQL, nullptr, Name);
  for (int32_t ID : TaskIDs)
    Q.AddParamList().ParamByName(Param).SetAsInteger(ID);
}

// Read access to one row of a result; a missing column reads as null.
class TRow {
public:
  TRow(TMemData &D, int Row) : FD(D), FRow(Row) {}
  const TField *Field(const char *Name) const { return FD.FindField(Name); }
  bool IsNull(const char *Name) const {
    const TField *F = Field(Name);
    return !F || F->IsNullAt(FRow);
  }
  std::string Str(const char *Name) const {
    const TField *F = Field(Name);
    if (!F || F->IsNullAt(FRow))
      return {};
    FD.SetRecNo(FRow + 1);
    return F->AsString();
  }
  long long Int(const char *Name) const {
    const TField *F = Field(Name);
    return F && !F->IsNullAt(FRow) ? VarToInt64(F->ValueAt(FRow)) : 0;
  }
  double Float(const char *Name) const {
    const TField *F = Field(Name);
    return F && !F->IsNullAt(FRow) ? VarToDouble(F->ValueAt(FRow)) : 0.0;
  }
  double Date(const char *Name) const {
    const TField *F = Field(Name);
    return F && !F->IsNullAt(FRow) ? VarToDateTime(F->ValueAt(FRow)) : 0.0;
  }
  // The field positioned on this row (for the rich-text helpers).
  const TField &At(const char *Name) const {
    FD.SetRecNo(FRow + 1);
    return FD.FieldByName(Name);
  }

private:
  TMemData &FD;
  int FRow;
};

// The rows of Result whose KeyField equals TaskID, in result order.
std::vector<int> RowsOf(TMemData &Result, const char *KeyField, int32_t TaskID) {
  std::vector<int> Rows;
  const TField *Key = Result.FindField(KeyField);
  if (!Key)
    return Rows;
  for (int R = 0; R < Result.RecordCount(); ++R)
    if (!Key->IsNullAt(R) && VarToInt64(Key->ValueAt(R)) == TaskID)
      Rows.push_back(R);
  return Rows;
}

std::string Format(const char *Pattern, const std::string &A, const std::string &B) {
  std::string Out;
  const std::string *Args[] = {&A, &B};
  int Next = 0;
  for (const char *P = Pattern; *P; ++P) {
    if (P[0] == '%' && P[1] == 's' && Next < 2) {
      Out += *Args[Next++];
      ++P;
    } else {
      Out += *P;
    }
  }
  return Out;
}

void Label(TOVReportRichDoc &RV, const std::string &Word) { RV.AddNL(Word + ": ", 1, 0); }
void Tabs(TOVReportRichDoc &RV, int Count) {
  for (int I = 0; I < Count; ++I)
    RV.AddTab(0);
}

// The task's title of the "taskreport" and the RTF: "Task #N" or "Task group".
bool IsGroup(const TRow &R) { return R.Int("task_type") != 2; }

} // namespace

// --- General ---

TReportItem_Task_General::TReportItem_Task_General() {
  Caption = Tr("General");
  Key = 0;
  ImageIndex = 88;
  IsMain = true;
}

void TReportItem_Task_General::QueueQueries(const TIDList &TaskIDs) {
  QueueQuery(GetCommand(), "General", ReportGeneralSQL, "id", TaskIDs);
}

void TReportItem_Task_General::WriteRtfHeader(int32_t TaskID) {
  TMemData &D = GetResult("General");
  if (D.IsEmpty())
    return;
  const std::vector<int> Rows = RowsOf(D, "id", TaskID);
  if (Rows.empty())
    return;
  const TRow R(D, Rows.front());
  TOVReportRichDoc &RV = GetRichView();
  RV.AddBreak();
  if (!IsGroup(R))
    RV.AddNL(Tr("Task") + " #" + std::to_string(R.Int("task_number")), 2, 4);
  else
    RV.AddNL(Tr("Task group"), 2, 4);
  RV.AddBreak();
}

void TReportItem_Task_General::WriteRtf(int32_t TaskID) {
  TMemData &D = GetResult("General");
  const std::vector<int> Rows = RowsOf(D, "id", TaskID);
  if (Rows.empty())
    return;
  const TRow R(D, Rows.front());
  TOVReportRichDoc &RV = GetRichView();
  Label(RV, Tr("Name"));
  RV.Add(R.Str("name"), 0);

  Label(RV, Tr("Priority"));
  RV.Add(PriorityToText(int32_t(R.Int("priority"))) + "    ", 0);
  Tabs(RV, 3);
  RV.Add(Tr("Task group") + ": ", 1);
  RV.Add(R.Str("disp_parent"), 0);

  Label(RV, Tr("Status"));
  RV.Add(R.Str("disp_status") + "    ", 0);
  Tabs(RV, 3);
  RV.Add(Tr("Complete") + ": ", 1);
  RV.Add(std::to_string(R.Int("complete")) + " %", 0);

  Label(RV, Tr("Estimated time"));
  RV.Add(DurationDisplayText(R.Float("estimated_time")) + "       ", 0);
  Tabs(RV, 2);
  RV.Add(Tr("Actual time") + ": ", 1);
  RV.Add(DurationDisplayText(R.Float("actual_time")), 0);

  if (R.Int("is_have_datetime") == 1) {
    const bool AllDay = R.Int("is_all_day_task") == 1;
    Label(RV, Tr("Start"));
    RV.Add(AllDay ? ShortDateText(R.Date("begin_date")) + "    "
                  : DateTimeToText(R.Date("begin_date")),
           0);
    Tabs(RV, 3);
    RV.Add(Tr("Finish") + ": ", 1);
    RV.Add(AllDay ? ShortDateText(R.Date("end_date")) : DateTimeToText(R.Date("end_date")), 0);
  }
  if (R.Int("is_have_duedate") == 1) {
    Label(RV, Tr("Due date"));
    RV.Add(ShortDateText(R.Date("due_date")), 0);
  }
}

void TReportItem_Task_General::WriteXml(TXmlNode Task, int32_t TaskID) {
  TMemData &D = GetResult("General");
  const std::vector<int> Rows = RowsOf(D, "id", TaskID);
  if (Rows.empty())
    return;
  const TRow R(D, Rows.front());
  TArchXML A(Task.AddElement("general"));
  A.WriteString("header", Owner ? Owner->HeaderText : std::string());
  A.WriteString("footer", Owner ? Owner->FooterText : std::string());
  A.WriteString("task_url", "zelov:tid=" + R.Str("task_number"));
  A.WriteInteger("kind", R.Int("task_type"));
  A.WriteInteger("number", R.Int("task_number"));
  A.WriteString("name", R.Str("name"));
  A.WriteInteger("priority", R.Int("priority"));
  A.WriteString("priority_str", PriorityToText(int32_t(R.Int("priority"))));
  A.WriteString("task_group", R.Str("disp_parent"));
  A.WriteString("status_str", R.Str("disp_status"));
  A.WriteInteger("complete", R.Int("complete"));
  A.WriteFloat("estimated_time", R.Float("estimated_time"));
  A.WriteString("estimated_time_str", DurationDisplayText(R.Float("estimated_time")));
  A.WriteFloat("actual_time", R.Float("actual_time"));
  A.WriteString("actual_time_str", DurationDisplayText(R.Float("actual_time")));
  if (R.Int("is_have_datetime") == 1) {
    const bool AllDay = R.Int("is_all_day_task") == 1;
    const double Start = R.Date("begin_date"), Finish = R.Date("end_date");
    A.WriteDateTime("start", Start);
    A.WriteDateTime("finish", Finish);
    A.WriteString("start_str", AllDay ? ShortDateText(Start) : DateTimeToText(Start));
    A.WriteString("finish_str", AllDay ? ShortDateText(Finish) : DateTimeToText(Finish));
  }
  if (R.Int("is_have_duedate") == 1) {
    A.WriteDate("duedate", R.Date("due_date"));
    A.WriteString("duedate_str", ShortDateText(R.Date("due_date")));
  }
  if (!R.IsNull("completed_date")) {
    A.WriteDateTime("date_completed", R.Date("completed_date"));
    A.WriteString("date_completed_str", DateTimeToText(R.Date("completed_date")));
  }
  if (!R.IsNull("started_date")) {
    A.WriteDateTime("date_started", R.Date("started_date"));
    A.WriteString("date_started_str", DateTimeToText(R.Date("started_date")));
  }
}

// --- Assignment ---

TReportItem_Task_Assignment::TReportItem_Task_Assignment() {
  Caption = Tr("Assignments");
  Key = 1;
  ImageIndex = 16;
}

void TReportItem_Task_Assignment::QueueQueries(const TIDList &TaskIDs) {
  QueueQuery(GetCommand(), "Assignment", ReportAssignmentSQL, "id", TaskIDs);
}

void TReportItem_Task_Assignment::WriteRtf(int32_t TaskID) {
  TMemData &D = GetResult("Assignment");
  const std::vector<int> Rows = RowsOf(D, "id", TaskID);
  if (Rows.empty())
    return;
  const std::string Assigned = TRow(D, Rows.front()).Str("assigned_str");
  if (Assigned.empty())
    return;
  TOVReportRichDoc &RV = GetRichView();
  RV.AddNL(Tr("Resources") + ": ", 1, 0);
  RV.Add(Assigned, 0);
}

void TReportItem_Task_Assignment::WriteXml(TXmlNode Task, int32_t TaskID) {
  TMemData &D = GetResult("Assignment");
  const std::vector<int> Rows = RowsOf(D, "id", TaskID);
  if (Rows.empty())
    return;
  TArchXML(Task.AddElement("assignment"))
      .WriteString("resources_str", TRow(D, Rows.front()).Str("assigned_str"));
}

// --- Attachments ---

TReportItem_Task_Attachment::TReportItem_Task_Attachment() {
  Caption = Tr("Attachments");
  Key = 2;
  ImageIndex = 26;
}

void TReportItem_Task_Attachment::QueueQueries(const TIDList &TaskIDs) {
  QueueQuery(GetCommand(), "Attachments", ReportAttachmentsSQL, "id_task", TaskIDs);
}

void TReportItem_Task_Attachment::WriteRtf(int32_t TaskID) {
  TMemData &D = GetResult("Attachments");
  TOVReportRichDoc &RV = GetRichView();
  for (int Row : RowsOf(D, "id_task", TaskID)) {
    const TRow R(D, Row);
    const long long Kind = R.Int("kind");
    // A kind of no name shows its number, so the line still says something.
    const std::string KindName = Kind == 1   ? Tr("Link")
                                 : Kind == 2 ? Tr("File")
                                             : std::to_string(Kind);
    RV.AddTab(0, 0);
    RV.Add(Format("(%s) %s", KindName, R.Str("name")), 0);
    const std::string Note = R.Str("note");
    if (!Note.empty()) {
      RV.Add("\r", 0);
      RV.AddTab(0);
      RV.Add(Note, 0);
    }
  }
}

void TReportItem_Task_Attachment::WriteXml(TXmlNode Task, int32_t TaskID) {
  TMemData &D = GetResult("Attachments");
  const std::vector<int> Rows = RowsOf(D, "id_task", TaskID);
  if (Rows.empty())
    return;
  TXmlNode List = Task.AddElement("attachments");
  for (int Row : Rows) {
    const TRow R(D, Row);
    TArchXML A(List.AddElement("attachment"));
    A.WriteInteger("kind", R.Int("kind"));
    A.WriteString("name", R.Str("name"));
    A.WriteString("description", R.Str("note"));
  }
}

// --- Note ---

TReportItem_Task_Note::TReportItem_Task_Note() {
  Caption = Tr("Notes");
  Key = 3;
  ImageIndex = 40;
}

void TReportItem_Task_Note::QueueQueries(const TIDList &TaskIDs) {
  QueueQuery(GetCommand(), "Notes", ReportNotesSQL, "id", TaskIDs);
}

void TReportItem_Task_Note::WriteRtf(int32_t TaskID) {
  TMemData &D = GetResult("Notes");
  const std::vector<int> Rows = RowsOf(D, "id", TaskID);
  if (!Rows.empty())
    AppendRtfBlob(TRow(D, Rows.front()).At("note"));
}

void TReportItem_Task_Note::WriteXml(TXmlNode Task, int32_t TaskID) {
  TMemData &D = GetResult("Notes");
  const std::vector<int> Rows = RowsOf(D, "id", TaskID);
  if (Rows.empty())
    return;
  TArchXML(Task.AddElement("note"))
      .WriteString("plaintext", RtfBlobToText(TRow(D, Rows.front()).At("note")));
}

// --- Comments ---

TReportItem_Task_Comments::TReportItem_Task_Comments() {
  Caption = Tr("Comments");
  Key = 4;
  ImageIndex = 90;
}

void TReportItem_Task_Comments::QueueQueries(const TIDList &TaskIDs) {
  QueueQuery(GetCommand(), "Comments", ReportCommentsSQL, "id_task", TaskIDs);
}

void TReportItem_Task_Comments::WriteRtf(int32_t TaskID) {
  TMemData &D = GetResult("Comments");
  TOVReportRichDoc &RV = GetRichView();
  for (int Row : RowsOf(D, "id_task", TaskID)) {
    const TRow R(D, Row);
    RV.AddNL(Format("%s ( %s )", R.Str("disp_resource"), DateTimeToText(R.Date("date_modified"))),
             1, 0);
    AppendRtfBlob(R.At("comment_text"));
  }
}

void TReportItem_Task_Comments::WriteXml(TXmlNode Task, int32_t TaskID) {
  TMemData &D = GetResult("Comments");
  const std::vector<int> Rows = RowsOf(D, "id_task", TaskID);
  if (Rows.empty())
    return;
  TXmlNode List = Task.AddElement("comments");
  for (int Row : Rows) {
    const TRow R(D, Row);
    TArchXML A(List.AddElement("comment"));
    A.WriteString("resource_name", R.Str("disp_resource"));
    A.WriteDateTime("date_created", R.Date("date_modified"));
    A.WriteString("date_created_str", DateTimeToText(R.Date("date_modified")));
    A.WriteString("comment_text", RtfBlobToText(R.At("comment_text")));
  }
}

// --- History ---

TReportItem_Task_History::TReportItem_Task_History() {
  Caption = Tr("History");
  Key = 5;
  ImageIndex = 92;
}

void TReportItem_Task_History::QueueQueries(const TIDList &TaskIDs) {
  QueueQuery(GetCommand(), "History", ReportHistorySQL, "id_task", TaskIDs);
}

void TReportItem_Task_History::WriteRtf(int32_t TaskID) {
  TMemData &D = GetResult("History");
  TOVReportRichDoc &RV = GetRichView();
  bool First = true;
  long long Last = 0;
  for (int Row : RowsOf(D, "id_task", TaskID)) {
    const TRow R(D, Row);
    const long long Log = R.Int("id_task_log");
    if (First || Log != Last)
      RV.AddNL(Format("%s ( %s )", R.Str("disp_resource"), DateTimeToText(R.Date("date_modified"))),
               1, 0);
    First = false;
    Last = Log;
    RV.AddTab(0, 0);
    RV.Add(R.Str("description"), 0);
    if (!R.IsNull("comment_text"))
      AppendRtfBlob(R.At("comment_text"));
  }
}

void TReportItem_Task_History::WriteXml(TXmlNode Task, int32_t TaskID) {
  TMemData &D = GetResult("History");
  const std::vector<int> Rows = RowsOf(D, "id_task", TaskID);
  if (Rows.empty())
    return;
  TXmlNode List = Task.AddElement("history");
  TXmlNode SubItems;
  bool First = true;
  long long Last = 0;
  for (int Row : Rows) {
    const TRow R(D, Row);
    const long long Log = R.Int("id_task_log");
    if (First || Log != Last) {
      TXmlNode Item = List.AddElement("log_item");
      TArchXML A(Item);
      A.WriteString("resource_name", R.Str("disp_resource"));
      A.WriteDateTime("date_modified", R.Date("date_modified"));
      A.WriteString("date_modified_str", DateTimeToText(R.Date("date_modified")));
      SubItems = Item.AddElement("log_subitems");
    }
    First = false;
    Last = Log;
    TArchXML Sub(SubItems.AddElement("log_subitem"));
    Sub.WriteString("description", R.Str("description"));
    Sub.WriteString("comment_text",
                    R.IsNull("comment_text") ? std::string() : RtfBlobToText(R.At("comment_text")));
  }
}

// --- Custom fields ---

namespace {

bool IsWholeNumber(const std::string &ID) {
  if (ID.empty() || ID.size() > 18)
    return false;
  for (char C : ID)
    if (C < '0' || C > '9')
      return false;
  return true;
}

std::vector<const TCFField *> ReportFields(const TCFManager *M) {
  std::vector<const TCFField *> Out;
  if (!M)
    return Out;
  for (int I = 0; I < M->GetFieldCount(); ++I)
    if (const TCFField *F = M->GetField(I); F && IsWholeNumber(F->ID()))
      Out.push_back(F);
  return Out;
}

// The value of a "val" column as the field's kind reads it; null stays null.
TVariant FieldValue(const TCFField &F, const TRow &R) {
  if (R.IsNull("val"))
    return TVariant::Null();
  switch (F.Kind()) {
  case TCFFieldKind::cfkInteger:
  case TCFFieldKind::cfkList: return TVariant(R.Int("val"));
  case TCFFieldKind::cfkString: return TVariant(R.Str("val"));
  case TCFFieldKind::cfkDate:
  case TCFFieldKind::cfkTime:
  case TCFFieldKind::cfkDateTime: return TVariant::Date(R.Date("val"));
  case TCFFieldKind::cfkCurrency: return TVariant::Currency(R.Float("val"));
  case TCFFieldKind::cfkFloat:
  case TCFFieldKind::cfkDuration: return TVariant(R.Float("val"));
  }
  return TVariant::Null();
}

// The custom-field IDs of the task's "c_cf_List".
std::set<std::string> TaskFieldIDs(TMemData &List, int32_t TaskID) {
  std::set<std::string> IDs;
  const std::vector<int> Rows = RowsOf(List, "id", TaskID);
  if (Rows.empty())
    return IDs;
  std::vector<std::string> Pieces;
  SplitText(TRow(List, Rows.front()).Str("c_cf_List"), ",;", Pieces);
  for (std::string &P : Pieces) {
    while (!P.empty() && P.front() == ' ')
      P.erase(P.begin());
    while (!P.empty() && P.back() == ' ')
      P.pop_back();
    if (!P.empty())
      IDs.insert(P);
  }
  return IDs;
}

} // namespace

TReportItem_Task_CustomFields::TReportItem_Task_CustomFields() {
  Caption = Tr("Custom fields");
  Key = 6;
  ImageIndex = 93;
}

void TReportItem_Task_CustomFields::QueueQueries(const TIDList &TaskIDs) {
  TFBCommand *Command = GetCommand();
  if (!Command)
    return;
  QueueQuery(Command, "CFLIST", ReportCFListSQL, "id_task", TaskIDs);
  for (const TCFField *F : ReportFields(Owner ? Owner->CFManager : nullptr)) {
    TFBSQLQuery &Q =
        Command->AddSQL(std::string("select id_task,id_cf,val from ") + CFValueTable(F->Kind()) +
                            " where id_task=:id_task and id_cf=:id_cf",
                        nullptr, "CF_" + F->ID());
    const long long FieldID = std::stoll(F->ID());
    for (int32_t ID : TaskIDs) {
      TFBParamList &L = Q.AddParamList();
      L.ParamByName("id_task").SetAsInteger(ID);
      SetIDParam(L.ParamByName("id_cf"), FieldID);
    }
  }
}

void TReportItem_Task_CustomFields::WriteRtf(int32_t TaskID) {
  const std::set<std::string> IDs = TaskFieldIDs(GetResult("CFLIST"), TaskID);
  TOVReportRichDoc &RV = GetRichView();
  for (const TCFField *F : ReportFields(Owner ? Owner->CFManager : nullptr)) {
    if (!IDs.count(F->ID()))
      continue;
    TMemData &D = GetResult("CF_" + F->ID());
    for (int Row : RowsOf(D, "id_task", TaskID)) {
      RV.AddTab(0, 0);
      RV.Add(F->Title() + ": ", 1);
      RV.Add(F->ValueToText(FieldValue(*F, TRow(D, Row)), true), 0);
    }
  }
}

void TReportItem_Task_CustomFields::WriteXml(TXmlNode Task, int32_t TaskID) {
  TXmlNode List = Task.AddElement("customfields");
  const std::set<std::string> IDs = TaskFieldIDs(GetResult("CFLIST"), TaskID);
  for (const TCFField *F : ReportFields(Owner ? Owner->CFManager : nullptr)) {
    if (!IDs.count(F->ID()))
      continue;
    TMemData &D = GetResult("CF_" + F->ID());
    for (int Row : RowsOf(D, "id_task", TaskID)) {
      const TVariant V = FieldValue(*F, TRow(D, Row));
      TArchXML A(List.AddElement("customfield"));
      A.WriteString("title", F->Title());
      A.WriteString("code", F->GetMCode().empty() ? "F_" + F->ID() : F->GetMCode());
      if (V.IsNull())
        A.WriteVariant("value", V);
      else if (F->Kind() == TCFFieldKind::cfkString)
        A.WriteString("value", V.AsString());
      else if (V.Type() == TVariantType::vtDate)
        A.WriteDateTime("value", V.AsFloat());
      else
        A.WriteVariant("value", V);
      A.WriteString("value_str", F->ValueToText(V, true));
    }
  }
}

std::vector<TOVReportItemClass> TaskReportSectionClasses() {
  return {ReportItemClass<TReportItem_Task_General>(),
          ReportItemClass<TReportItem_Task_Assignment>(),
          ReportItemClass<TReportItem_Task_Attachment>(),
          ReportItemClass<TReportItem_Task_Note>(),
          ReportItemClass<TReportItem_Task_Comments>(),
          ReportItemClass<TReportItem_Task_History>(),
          ReportItemClass<TReportItem_Task_CustomFields>()};
}

} // namespace zel::client
