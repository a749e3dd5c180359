#include "client/filters/TaskFilter.h"

#include "client/filters/CustomField.h"
#include "client/filters/FilterConditions.h"
#include "client/filters/FilterFormats.h"
#include "client/filters/FilterStruct.h"

#include <QtGlobal>

#include <array>

namespace zel::client {

const std::vector<TTaskFilterField> &TaskFilterFields() {
  static const std::vector<TTaskFilterField> Fields = {
      {"TaskName", QT_TRANSLATE_NOOP("zel::client::Filter", "Name"), 8,
       "TOVFilterVGridEditorCtrl_String", "TOVFilterCondition_String"},
      {"TaskNumber", QT_TRANSLATE_NOOP("zel::client::Filter", "ID"), 2,
       "TOVFilterVGridEditorCtrl_Integer", "TOVFilterCondition_Integer"},
      {"Status", QT_TRANSLATE_NOOP("zel::client::Filter", "Status"), 7,
       "TOVFilterVGridEditorCtrl_ArrayStatus", "TOVFilterCondition_Array"},
      {"Priority", QT_TRANSLATE_NOOP("zel::client::Filter", "Priority"), 3,
       "TOVFilterVGridEditorCtrl_Array", "TOVFilterCondition_Array"},
      {"Assignment", QT_TRANSLATE_NOOP("zel::client::Filter", "Resource"), 5,
       "TOVFilterVGridEditorCtrl_Array", "TOVFilterCondition_Array"},
      {"Owner", QT_TRANSLATE_NOOP("zel::client::Filter", "Owner"), 4,
       "TOVFilterVGridEditorCtrl_Array", "TOVFilterCondition_Array"},
      {"DateRange", "", 6, "TOVFilterVGridEditorCtrl_Date3", "TOVFilterCondition_Date3"},
      {"Department", QT_TRANSLATE_NOOP("zel::client::Filter", "Department"), 9,
       "TOVFilterVGridEditorCtrl_Array", "TOVFilterCondition_Array"},
      {"DateCreated", QT_TRANSLATE_NOOP("zel::client::Filter", "Date Created"), 10,
       "TOVFilterVGridEditorCtrl_Date", "TOVFilterCondition_Date"},
      {"DateModified", QT_TRANSLATE_NOOP("zel::client::Filter", "Date Modified"), 11,
       "TOVFilterVGridEditorCtrl_Date", "TOVFilterCondition_Date"},
      {"EstimatedTime", QT_TRANSLATE_NOOP("zel::client::Filter", "Estimated Time"), 12,
       "TOVFilterVGridEditorCtrl_Duration", "TOVFilterCondition_Duration"},
      {"ActualTime", QT_TRANSLATE_NOOP("zel::client::Filter", "Actual Time"), 13,
       "TOVFilterVGridEditorCtrl_Duration", "TOVFilterCondition_Duration"},
      {"DateCompleted", QT_TRANSLATE_NOOP("zel::client::Filter", "Date completed"), 14,
       "TOVFilterVGridEditorCtrl_Date", "TOVFilterCondition_Date"},
      {"DateStarted", QT_TRANSLATE_NOOP("zel::client::Filter", "Date started"), 15,
       "TOVFilterVGridEditorCtrl_Date", "TOVFilterCondition_Date"},
  };
  return Fields;
}

namespace {

struct TKindClasses {
  const char *Condition;
  const char *Editor;
};

constexpr std::array<TKindClasses, CFFieldKindCount> KindClasses{{
    {"TOVFilterCondition_Integer2", "TOVFilterVGridEditorCtrl_Integer2"},
    {"TOVFilterCondition_String", "TOVFilterVGridEditorCtrl_String"},
    {"TOVFilterCondition_DateOnly", "TOVFilterVGridEditorCtrl_Date"},
    {"TOVFilterCondition_Time", "TOVFilterVGridEditorCtrl_Time"},
    {"TOVFilterCondition_Date", "TOVFilterVGridEditorCtrl_Date"},
    {"TOVFilterCondition_Array", "TOVFilterVGridEditorCtrl_Array"},
    {"TOVFilterCondition_Currency", "TOVFilterVGridEditorCtrl_Currency"},
    {"TOVFilterCondition_Float", "TOVFilterVGridEditorCtrl_Float"},
    {"TOVFilterCondition_Duration", "TOVFilterVGridEditorCtrl_Duration"},
}};

bool Contains(const std::string &Text, const char *Part) {
  return Text.find(Part) != std::string::npos;
}

} // namespace

std::string CFFilterConditionClass(TCFFieldKind Kind) {
  return KindClasses.at(static_cast<size_t>(Kind)).Condition;
}

std::string CFFilterEditorClass(TCFFieldKind Kind) {
  return KindClasses.at(static_cast<size_t>(Kind)).Editor;
}

std::string CFIDOfConditionName(const std::string &Name) {
  const size_t At = Name.find(CFConditionPrefix);
  if (At == std::string::npos)
    return {};
  return Name.substr(At + std::char_traits<char>::length(CFConditionPrefix));
}

void RegisterCFFilterFields(TOVFilterStructManager &Fields, const TCFManager *Manager) {
  for (int I = Fields.GetCount() - 1; I >= 0; --I)
    if (Contains(Fields.GetField(I)->Name, CFConditionPrefix))
      Fields.Delete(I);
  if (!Manager)
    return;
  for (int I = 0; I < Manager->GetFieldCount(); ++I) {
    const TCFField *F = Manager->GetField(I);
    if (!F->Filtering())
      continue;
    Fields.AddField(CFConditionPrefix + F->ID(), F->Title(), CFFilterRowTag,
                    CFFilterEditorClass(F->Kind()), CFFilterConditionClass(F->Kind()));
  }
}

void RegisterTaskFilterFields(TOVFilterStructManager &Fields, const TCFManager *Manager) {
  Fields.Clear();
  for (const TTaskFilterField &F : TaskFilterFields())
    Fields.AddField(F.Name, *F.Title ? FilterTr(F.Title) : std::string(), F.ID, F.EditorClass,
                    F.ConditionClass);
  RegisterCFFilterFields(Fields, Manager);
}

void SetupTaskConditionFields(TOVFilterCondition &C) {
  const std::string &N = C.GetName();
  auto *List = dynamic_cast<TOVFilterCondition_Array *>(&C);
  auto *Date = dynamic_cast<TOVFilterCondition_Date *>(&C);
  static const std::array<std::pair<const char *, const char *>, 6> Plain{{
      {"TaskName", "name"},
      {"TaskNumber", "task_number"},
      {"Status", "id_status"},
      {"Priority", "priority"},
      {"EstimatedTime", "estimated_time"},
      {"ActualTime", "actual_time"},
  }};
  for (const auto &[Name, Column] : Plain)
    if (N == Name)
      C.SetFieldName(0, Column);
  if (N == "TaskNumber")
    C.SetExclusive(true);
  if (N == "Owner")
    C.SetFieldName(0, "id_owner");
  if (N == "Assignment" || N == "id_parent" || N == "Department")
    C.SetFieldName(0, "%s");
  if (List && N == "Assignment")
    List->SetShowNull(false);
  if (List && N == "Department") {
    List->SetQuoteValues(true);
    List->SetReplaseSQLChar(true);
    List->SetShowNull(false);
  }
  static const std::array<std::pair<const char *, const char *>, 4> Dates{{
      {"DateCompleted", "completed_date"},
      {"DateStarted", "started_date"},
      {"DateCreated", "CREATED_DATE"},
      {"DateModified", "LAST_MODIFIED_DATE"},
  }};
  for (const auto &[Name, Column] : Dates)
    if (N == Name) {
      C.SetFieldName(0, Column);
      if (Date)
        Date->SetShowTasksWithoutDates(false);
    }
  if (N == "DateRange") {
    C.SetFieldName(0, "due_date");
    C.SetFieldName(1, "begin_date");
    C.SetFieldName(2, "end_date");
  }
  if (Contains(N, CFConditionPrefix))
    C.SetFieldName(0, "CFT_" + CFIDOfConditionName(N) + ".val");
}

void WrapTaskConditionSQL(const TOVFilterCondition &C, const std::string &ViewSQLName,
                          std::string &SQL) {
  const std::string Id = (ViewSQLName.empty() ? std::string("mv_tasks") : ViewSQLName) + ".id";
  const std::string &N = C.GetName();
  if (N == "Assignment" && !SQL.empty()) {
    SQL = "exists(select * from assignments A where (A.id_task = " + Id + ") and (" +
          C.GetSQLWithColumn("A.id_resource") + "))";
  } else if (N == "Department" && !SQL.empty()) {
    SQL = "exists(select * from assignments A left join resources R on R.id=A.id_resource "
          "where (A.id_task = " +
          Id + ") and (" + C.GetSQLWithColumn("R.department") + "))";
  } else if (N == "id_parent" && !SQL.empty()) {
    SQL = "(((task_type = 2) and (" + C.GetSQLWithColumn("id_parent") +
          ")) or ((task_type = 1) and (" + Id +
          " in (select TC11.id_parent from task_tree_cnt TC11 where (" +
          C.GetSQLWithColumn("TC11.id_slave") + ")))))";
    return;
  }
  if (N != "id_parent" && !SQL.empty())
    SQL = "((task_type = 1) or (" + SQL + "))";
}

std::string LoadUserFilterSQL(int64_t UserID) {
  return "select id,data from filters where id_resource = " + std::to_string(UserID) +
         " and view_code=" + std::to_string(TaskFilterViewCode);
}

} // namespace zel::client
