// The task editor's rules without its widgets: the validation rules in
// their order with their messages, pages and focus; the period limits; the
// fields of the main statement (all-day period, cut reminder message, the
// group form's fields); the reminder's is_active value; the assignments and
// their label from the load; the custom-field statements with bound values.
#include "client/tasks/EditItemData.h"
#include "client/tasks/EditItemBatch.h"

#include "client/core/Convert.h"
#include "client/core/StatusManager.h"
#include "protocol/Command.h"
#include "protocol/MemData.h"
#include "protocol/SQLQuery.h"

#include <QLocale>
#include <QTime>

#include <gtest/gtest.h>

#include <tuple>

using namespace zel;
using namespace zel::client;

namespace {

constexpr double kMinute = 1.0 / 1440;

// A new task that passes every rule: named, in group 5, with a period.
void MakeValid(TEditItemData &D) {
  D.TaskType = 2;
  D.IsNew = true;
  D.Name = "Write report";
  D.ParentID = 5;
  D.StatusID = 3;
  D.IsHaveTime = true;
  D.StartDate = EncodeDate(2024, 5, 3);
  D.StartTime = EncodeTime(9, 0, 0);
  D.FinishDate = EncodeDate(2024, 5, 3);
  D.FinishTime = EncodeTime(10, 30, 0);
  D.ReminderAtDate = EncodeDate(2024, 5, 2);
  D.ReminderResources.AddItem(7, "Ann", true).Checked = true;
}

struct TRuleCase {
  const char *Name;
  std::function<void(TEditItemData &)> Change;
  const char *Message; // nullptr: saves
  TEditItemPage Page;
  TEditItemControl Focus;
};

std::string Messages(const std::optional<TEditItemError> &E) {
  return E ? E->Message.toStdString() : std::string("(valid)");
}

} // namespace

TEST(EditItemDataTest, ValidationRulesInOrder) {
  const char *Settings =
      "Invalid reminder settings. Please, enter 'Start' and 'Finish' dates or 'Due' date.";
  const std::vector<TRuleCase> Cases = {
      {"valid", [](TEditItemData &) {}, nullptr, epGeneral, ecControlCount},
      {"archive mode before everything",
       [](TEditItemData &D) {
         D.ArchiveMode = true;
         D.Name.clear();
       },
       "You can't edit task in archive mode.", epGeneral, ecControlCount},
      {"no name", [](TEditItemData &D) { D.Name.clear(); }, "You need to enter 'Name'", epGeneral,
       ecName},
      {"no group", [](TEditItemData &D) { D.ParentID = 0; }, "You need to enter 'Task Group'",
       epGeneral, ecParent},
      {"its own group",
       [](TEditItemData &D) {
         D.IsNew = false;
         D.RecordID = 5;
       },
       "Invalid task group", epGeneral, ecParent},
      {"checked priority without value", [](TEditItemData &D) { D.Priority.reset(); },
       "You need to enter 'Priority'", epGeneral, ecPriority},
      {"unchecked priority without value",
       [](TEditItemData &D) {
         D.Priority.reset();
         D.Tags[ecPriority] = 1;
       },
       nullptr, epGeneral, ecControlCount},
      {"status 0", [](TEditItemData &D) { D.StatusID = 0; }, "You need to enter 'Status'",
       epGeneral, ecStatus},
      {"status 0 on a form without status",
       [](TEditItemData &D) {
         D.StatusID = 0;
         D.Tags[ecStatus] = 2;
       },
       nullptr, epGeneral, ecControlCount},
      {"due date checked, empty",
       [](TEditItemData &D) {
         D.IsHaveDueDate = true;
         D.DueDate.reset();
       },
       "You need to enter 'Due date'", epGeneral, ecDueDate},
      {"finish one minute after start",
       [](TEditItemData &D) { D.FinishTime = EncodeTime(9, 1, 0); }, nullptr, epGeneral,
       ecControlCount},
      {"finish equal to start", [](TEditItemData &D) { D.FinishTime = EncodeTime(9, 0, 0); },
       "Invalid Time period.", epGeneral, ecFinishDate},
      {"finish before start", [](TEditItemData &D) { D.FinishTime = EncodeTime(8, 0, 0); },
       "Invalid Time period.", epGeneral, ecFinishDate},
      {"exactly 3650 days",
       [](TEditItemData &D) {
         D.FinishDate = *D.StartDate + 3650;
         D.FinishTime = D.StartTime;
       },
       nullptr, epGeneral, ecControlCount},
      {"3650 days and a minute",
       [](TEditItemData &D) {
         D.FinishDate = *D.StartDate + 3650;
         D.FinishTime = *D.StartTime + kMinute;
       },
       "Invalid Time period.", epGeneral, ecFinishDate},
      {"no start date", [](TEditItemData &D) { D.StartDate.reset(); }, "Invalid Time period.",
       epGeneral, ecStartDate},
      {"no start date without Date&Time",
       [](TEditItemData &D) {
         D.StartDate.reset();
         D.IsHaveTime = false;
       },
       nullptr, epGeneral, ecControlCount},
      {"reminder before start without Date&Time",
       [](TEditItemData &D) {
         D.IsHaveTime = false;
         D.IsReminder = true;
         D.ReminderAt = false;
         D.ReminderBeforeType = 2;
       },
       Settings, epReminder, ecReminderBeforeType},
      {"reminder before due date without due date",
       [](TEditItemData &D) {
         D.IsReminder = true;
         D.ReminderAt = false;
         D.ReminderBeforeType = 3;
       },
       Settings, epReminder, ecReminderBeforeType},
      {"reminder at without date",
       [](TEditItemData &D) {
         D.IsReminder = true;
         D.ReminderAtDate.reset();
       },
       "You need to enter 'remider date'", epReminder, ecReminderAtDate},
      {"reminder for nobody",
       [](TEditItemData &D) {
         D.IsReminder = true;
         D.ReminderResources.SetChecked(7, false);
       },
       "You need to select resources for reminder setting.", epReminder, ecRemindeResources},
      {"reminder rules skipped on a form without reminder",
       [](TEditItemData &D) {
         D.IsReminder = true;
         D.ReminderResources.SetChecked(7, false);
         D.Tags[ecIsReminder] = 2;
       },
       nullptr, epGeneral, ecControlCount},
      {"new file attachment gone",
       [](TEditItemData &D) {
         TAttachment &A = D.Attachments.Add();
         A.SetIsFile(true);
         A.SetName("/nonexistent/zel-editor-test.txt");
         A.SetState(asNew);
       },
       "The program can not find attachment file.", epAttachments, ecAttachmentsGrid},
      {"a stored file attachment is not looked for",
       [](TEditItemData &D) {
         TAttachment &A = D.Attachments.Add();
         A.SetIsFile(true);
         A.SetName("/nonexistent/zel-editor-test.txt");
         A.MarkUnchanged();
       },
       nullptr, epGeneral, ecControlCount},
      {"required custom field empty",
       [](TEditItemData &D) {
         D.EditableFieldIDs = {"9", "10"};
         D.CheckRequiredCF = [](const std::vector<std::string> &IDs, QString &Message,
                                std::string &FieldID) {
           Message = QStringLiteral("You need to fill 'Cost'.");
           FieldID = IDs.back();
           return false;
         };
       },
       "You need to fill 'Cost'.", epCustomFields, ecCustomFields},
      {"group with default assignments and nobody",
       [](TEditItemData &D) {
         D.TaskType = 1;
         D.IsHaveDefAssignments = true;
         D.RAData.SetCell(0, 0, "false");
       },
       "You need to select at least one resource.", epResources, ecResourceGrid},
      {"group with default assignments and someone",
       [](TEditItemData &D) {
         D.TaskType = 1;
         D.IsHaveDefAssignments = true;
         D.RAData.SetCell(0, 0, "true");
       },
       nullptr, epGeneral, ecControlCount},
  };
  for (const TRuleCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    TEditItemData D;
    MakeValid(D);
    C.Change(D);
    const std::optional<TEditItemError> E = ValidateEditItem(D);
    if (!C.Message) {
      EXPECT_FALSE(E) << Messages(E);
      continue;
    }
    ASSERT_TRUE(E);
    EXPECT_EQ(E->Message.toStdString(), C.Message);
    EXPECT_EQ(E->Page, C.Page);
    EXPECT_EQ(E->Focus, C.Focus);
    if (C.Page == epCustomFields) {
      EXPECT_EQ(E->FieldID, "10");
    }
  }
}

TEST(EditItemDataTest, PeriodAndReminderTimeAsEntered) {
  TEditItemData D;
  MakeValid(D);
  EXPECT_DOUBLE_EQ(D.GetStartDateTime(), EncodeDate(2024, 5, 3) + EncodeTime(9, 0, 0));
  EXPECT_NEAR(D.GetDuration(), 1.5 / 24, 1e-9);
  D.IsAllDay = true;
  D.FinishDate = EncodeDate(2024, 5, 5);
  EXPECT_DOUBLE_EQ(D.GetStartDateTime(), EncodeDate(2024, 5, 3));
  EXPECT_DOUBLE_EQ(D.GetFinishDateTime(), EncodeDate(2024, 5, 6));
  D.IsAllDay = false;
  D.StartTime.reset();
  EXPECT_EQ(D.GetStartDateTime(), 0);

  struct {
    bool At;
    int Type;
    double Expected;
  } const Cases[] = {
      {true, 1, EncodeDate(2024, 5, 2) + EncodeTime(8, 0, 0)},
      {false, 1, EncodeDate(2024, 5, 3) + EncodeTime(9, 0, 0) - 5 * kMinute},
      {false, 2, EncodeDate(2024, 5, 3) + EncodeTime(10, 30, 0) - 5 * kMinute},
      {false, 3, EncodeDate(2024, 5, 10) - 5 * kMinute},
      {false, 4, 0},
  };
  MakeValid(D);
  D.DueDate = EncodeDate(2024, 5, 10);
  D.ReminderAtTime = EncodeTime(8, 0, 0);
  D.IsReminder = true;
  for (const auto &C : Cases) {
    D.ReminderAt = C.At;
    D.ReminderBeforeType = C.Type;
    EXPECT_NEAR(D.GetReminderTime(), C.Expected, 1e-9) << C.At << " " << C.Type;
  }
  D.IsReminder = false;
  EXPECT_EQ(D.GetReminderTime(), 0);
}

TEST(EditItemDataTest, MainStatementOfATask) {
  TEditItemData D;
  MakeValid(D);
  D.CurrentUserID = 7;
  D.Name = "Ann's task";
  D.IsAllDay = true;
  D.FinishDate = EncodeDate(2024, 5, 5);
  D.IsReminder = true;
  D.ReminderMsg = "  " + std::string(5000, 'm') + " ";
  TSQLBuilder B;
  B.SetTableName("tasks");
  StoreEditItemFields(D, B);
  const std::string SQL = B.GetInsertSQL();
  EXPECT_NE(SQL.find("'2024-05-03 00:00:00'"), std::string::npos) << SQL;
  EXPECT_NE(SQL.find("'2024-05-06 00:00:00'"), std::string::npos) << SQL;
  EXPECT_NE(SQL.find("'Ann''s task'"), std::string::npos);
  EXPECT_NE(SQL.find("'" + std::string(4092, 'm') + "...'"), std::string::npos);
  EXPECT_EQ(SQL.find(std::string(4093, 'm')), std::string::npos);
  EXPECT_EQ(B.IndexOfField("task_type"), 0);
  EXPECT_EQ(B.IndexOfField("id_owner"), 1);
  EXPECT_EQ(B.IndexOfField("id_status_group"), -1); // a task's workflow only filters
  EXPECT_EQ(B.IndexOfField("IS_HAVE_DEF_ASSIGNMENTS"), -1);
  EXPECT_GE(B.IndexOfField("reminder_type"), 0);

  // An edit writes no owner.
  D.IsNew = false;
  TSQLBuilder Edit;
  StoreEditItemFields(D, Edit);
  EXPECT_EQ(Edit.IndexOfField("id_owner"), -1);
}

TEST(EditItemDataTest, MainStatementOfATaskGroup) {
  TEditItemData D;
  MakeValid(D);
  D.TaskType = 1;
  for (TEditItemControl C : {ecIsReminder, ecIsAllDay, ecIsHaveTime, ecStartDate, ecFinishDate,
                             ecGridComments, ecGridTaskLog})
    D.Tags[C] = 2;
  D.IsHaveDefAssignments = true;
  TSQLBuilder B;
  B.SetTableName("tasks");
  StoreEditItemFields(D, B);
  const std::string SQL = B.GetUpdateSQL();
  EXPECT_NE(SQL.find("id_status_group=NULL"), std::string::npos) << SQL;
  EXPECT_NE(SQL.find("IS_HAVE_DEF_ASSIGNMENTS=1"), std::string::npos) << SQL;
  for (const char *Field : {"is_havereminder", "reminder_msg", "begin_date", "is_recurrence"})
    EXPECT_EQ(B.IndexOfField(Field), -1) << Field;
  D.WorkflowID = 4;
  StoreEditItemFields(D, B);
  EXPECT_NE(B.GetUpdateSQL().find("id_status_group=4"), std::string::npos);
}

TEST(EditItemDataTest, ReminderIsActive) {
  struct {
    const char *Name;
    bool IsNew;
    int Complete;
    bool Reminder, Changed, Yes;
    std::optional<int32_t> Expected;
    bool Asked;
  } const Cases[] = {
      {"edit, unchanged: the stored flag stays", false, 50, true, false, false, std::nullopt,
       false},
      {"edit, changed, Yes", false, 50, true, true, true, 1, true},
      {"edit, changed, No", false, 50, true, true, false, 0, true},
      {"edit at 100 %", false, 100, true, true, true, 0, false},
      {"edit without reminder", false, 50, false, true, true, 0, false},
      {"new with reminder", true, 0, true, true, false, 1, false},
      {"new at 100 %", true, 100, true, true, false, 0, false},
      {"new without reminder", true, 0, false, false, false, 0, false},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Name);
    TEditItemData D;
    D.IsNew = C.IsNew;
    D.Complete = C.Complete;
    D.IsReminder = C.Reminder;
    D.ReminderChanged = C.Changed;
    bool Asked = false;
    EXPECT_EQ(ReminderIsActive(D,
                               [&] {
                                 Asked = true;
                                 return C.Yes;
                               }),
              C.Expected);
    EXPECT_EQ(Asked, C.Asked);
  }
}

namespace {

// The rows of sp_taskdlg_resource_data: (id, name, id_assigne or 0 for
// null, is_resource).
void ResourceRows(protocol::TMemData &M,
                  std::vector<std::tuple<int, const char *, int, int>> Rows) {
  M.AddField("id", protocol::ftInteger);
  M.AddField("name", protocol::ftString, 50);
  M.AddField("id_assigne", protocol::ftInteger);
  M.AddField("is_resource", protocol::ftInteger);
  M.Open();
  for (const auto &[ID, Name, Assigne, IsResource] : Rows) {
    M.Append();
    M.FieldByName("id").SetAsInteger(ID);
    M.FieldByName("name").SetAsString(Name);
    if (Assigne)
      M.FieldByName("id_assigne").SetAsInteger(Assigne);
    M.FieldByName("is_resource").SetAsInteger(IsResource);
    M.Post();
  }
}

void DefRows(protocol::TMemData &M, std::vector<std::pair<int, const char *>> Rows) {
  M.AddField("id", protocol::ftInteger);
  M.AddField("name", protocol::ftString, 50);
  M.Open();
  for (const auto &[ID, Name] : Rows) {
    M.Append();
    M.FieldByName("id").SetAsInteger(ID);
    M.FieldByName("name").SetAsString(Name);
    M.Post();
  }
}

std::string Checks(const TEditItemData &D) {
  std::string Out;
  for (int i = 0; i < D.RAData.RowCount(); ++i)
    Out += D.RAData.IsChecked(i) ? 'x' : '.';
  return Out;
}

} // namespace

TEST(EditItemDataTest, FillAssignments) {
  struct {
    const char *Name;
    bool IsNew;
    int TaskType;
    int64_t DefaultResource;
    bool AssigneToOwner;
    const char *Expected; // rows Ann, Bob, Cid, Dan (Eve is no resource)
  } const Cases[] = {
      {"new task: the parent's defaults", true, 2, -1, false, "xx.."},
      {"new group: the defaults unchecked", true, 1, -1, false, "...."},
      {"the opener's resource wins", true, 2, 13, true, "..x."},
      {"edit: only stored assignments", false, 2, -1, false, "...x"},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Name);
    TEditItemData D;
    D.IsNew = C.IsNew;
    D.TaskType = C.TaskType;
    D.OwnerID = 14;
    protocol::TMemData Resources, Defaults;
    ResourceRows(Resources, {{11, "Ann", 0, 1},
                             {12, "Bob", 0, 1},
                             {13, "Cid", 0, 1},
                             {14, "Dan", C.IsNew ? 0 : 900, 1},
                             {15, "Eve", 0, 0}});
    DefRows(Defaults, {{11, "Ann"}, {12, "Bob"}});
    // An edit's defaults are not asked for; with an opener's resource they do not count.
    FillAssignments(D, Resources, C.IsNew ? &Defaults : nullptr, C.DefaultResource,
                    C.AssigneToOwner);
    EXPECT_EQ(Checks(D), C.Expected);
    ASSERT_EQ(D.RAData.RowCount(), 4);
    EXPECT_EQ(D.RAData.GetCell(3, 1), "Dan");
    EXPECT_EQ(D.RAData.GetCell(3, 2), "14");
    EXPECT_EQ(D.RAData.GetCell(3, 3), C.IsNew ? "" : "900");
  }

  // AssigneToOwner: a new task nobody else is assigned to goes to its owner.
  TEditItemData D;
  D.OwnerID = 12;
  protocol::TMemData Resources;
  ResourceRows(Resources, {{11, "Ann", 0, 1}, {12, "Bob", 0, 1}});
  FillAssignments(D, Resources, nullptr, -1, true);
  EXPECT_EQ(Checks(D), ".x");
  FillAssignments(D, Resources, nullptr, -1, false);
  EXPECT_EQ(Checks(D), "..");
  D.TaskType = 1;
  FillAssignments(D, Resources, nullptr, -1, true);
  EXPECT_EQ(Checks(D), "..");
}

TEST(EditItemDataTest, DefaultAssignmentsLabel) {
  protocol::TMemData Two, None;
  DefRows(Two, {{11, "Ann"}, {12, "Bob"}});
  DefRows(None, {});
  EXPECT_EQ(DefaultAssignmentsText(&Two).toStdString(), "Default by parent: 'Ann','Bob'");
  EXPECT_EQ(DefaultAssignmentsText(&None).toStdString(), "");
  EXPECT_EQ(DefaultAssignmentsText(nullptr).toStdString(), "");
}

TEST(EditItemDataTest, CustomFieldStatementsBindTheirValues) {
  struct {
    TCFFieldKind Kind;
    TVariant Value;
    const char *SQL;
    protocol::TFBParamKind ValKind;
  } const Cases[] = {
      {TCFFieldKind::cfkInteger, TVariant(42),
       "execute procedure CF_INTEGER_IU(:id_task,:id_cf,:val)", protocol::vkInteger},
      {TCFFieldKind::cfkString, TVariant("O'Brien; drop table tasks"),
       "execute procedure CF_STRING_IU(:id_task,:id_cf,:val)", protocol::vkString},
      {TCFFieldKind::cfkDate, TVariant::Date(45000.75),
       "execute procedure CF_DATE_IU(:id_task,:id_cf,:val)", protocol::vkDateTime},
      {TCFFieldKind::cfkTime, TVariant::Date(45000.75),
       "execute procedure CF_TIME_IU(:id_task,:id_cf,:val)", protocol::vkDateTime},
      {TCFFieldKind::cfkList, TVariant(3), "execute procedure CF_ARRAY_IU(:id_task,:id_cf,:val)",
       protocol::vkInteger},
      {TCFFieldKind::cfkDuration, TVariant(1.25),
       "execute procedure CF_CURRENCY_IU(:id_task,:id_cf,:val)", protocol::vkFloat},
      {TCFFieldKind::cfkString, TVariant(""),
       "update CF_STRING set val=NULL where id_task=:id_task and id_cf=:id_cf", protocol::vkNone},
      {TCFFieldKind::cfkDate, TVariant::Null(),
       "update CF_DATE set val=NULL where id_task=:id_task and id_cf=:id_cf", protocol::vkNone},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.SQL);
    protocol::TFBCommand Command(nullptr, 1);
    ASSERT_TRUE(AddCustomFieldValueQuery(Command, C.Kind, 42, "10", C.Value));
    ASSERT_EQ(Command.QueryCount(), 1);
    protocol::TFBSQLQuery &Q = Command.GetQuery(0);
    EXPECT_EQ(Q.SQL(), C.SQL);
    protocol::TFBParamList &Params = Q.GetParamList(0);
    EXPECT_EQ(Params.ParamByName("id_task").GetAsInteger(), 42);
    EXPECT_EQ(Params.ParamByName("id_cf").GetAsInteger(), 10);
    if (C.ValKind == protocol::vkNone) {
      EXPECT_EQ(Params.FindParam("val"), nullptr);
      continue;
    }
    protocol::TFBParam &Val = Params.ParamByName("val");
    EXPECT_EQ(Val.Kind(), C.ValKind);
    if (C.Kind == TCFFieldKind::cfkString) {
      EXPECT_EQ(Val.GetAsString(), "O'Brien; drop table tasks");
    }
    if (C.Kind == TCFFieldKind::cfkDate) {
      EXPECT_DOUBLE_EQ(Val.GetAsDateTime(), 45000);
    }
    if (C.Kind == TCFFieldKind::cfkTime) {
      EXPECT_DOUBLE_EQ(Val.GetAsDateTime(), 0.75);
    }
  }

  // A list's item value comes from its editor as text and goes out as the
  // whole number it holds; other texts give no statement.
  for (const auto &[Kind, Text, Bound] : {std::tuple{TCFFieldKind::cfkList, "2", int64_t(2)},
                                          std::tuple{TCFFieldKind::cfkInteger, "-7", int64_t(-7)},
                                          std::tuple{TCFFieldKind::cfkList, "2; drop", int64_t(-1)},
                                          std::tuple{TCFFieldKind::cfkList, "red", int64_t(-1)}}) {
    protocol::TFBCommand Command(nullptr, 1);
    const bool Added =
        AddCustomFieldValueQuery(Command, Kind, 42, "10", TVariant(std::string(Text)));
    EXPECT_EQ(Added, Bound != -1) << Text;
    EXPECT_EQ(Command.QueryCount(), Added ? 1 : 0) << Text;
    if (Added) {
      protocol::TFBParam &Val = Command.GetQuery(0).GetParamList(0).ParamByName("val");
      EXPECT_EQ(Val.Kind(), protocol::vkInteger) << Text;
      EXPECT_EQ(Val.GetAsInteger(), Bound) << Text;
    }
  }

  // Ids that are no whole number give no statement.
  for (const char *ID : {"", "10 or 1=1", "1.5", "-3", "x"}) {
    protocol::TFBCommand Command(nullptr, 1);
    EXPECT_FALSE(AddCustomFieldValueQuery(Command, TCFFieldKind::cfkInteger, 42, ID, TVariant(1)))
        << ID;
    EXPECT_EQ(Command.QueryCount(), 0);
  }

  // Texts are cut to the editor's 255 characters, never inside a character.
  protocol::TFBCommand Command(nullptr, 1);
  std::string Long;
  for (int i = 0; i < 300; ++i)
    Long += "\xC3\xA9"; // é
  AddCustomFieldValueQuery(Command, TCFFieldKind::cfkString, 42, "10", TVariant(Long));
  EXPECT_EQ(Command.GetQuery(0).GetParamList(0).ParamByName("val").GetAsString(),
            Long.substr(0, 510));
}

TEST(EditItemDataTest, DefaultParent) {
  struct {
    std::optional<int64_t> Opener, Placement;
    int64_t Expected;
  } const Cases[] = {
      {12, 30, 12},
      {0, 30, 30},
      {-1, std::nullopt, 1},
      {std::nullopt, 0, 1},
      {std::nullopt, std::nullopt, 1},
  };
  for (const auto &C : Cases)
    EXPECT_EQ(DefaultParentID(C.Opener, C.Placement, 1), C.Expected);
}

TEST(EditItemDataTest, RecordLoad) {
  struct {
    bool AllDay;
    double End;
    double FinishDate, FinishTime;
  } const Cases[] = {
      // An all-day task stored with its end at midnight after the 5th.
      {true, EncodeDate(2024, 3, 6), EncodeDate(2024, 3, 5), 0},
      {false, EncodeDate(2024, 3, 6) + EncodeTime(10, 30, 0), EncodeDate(2024, 3, 6),
       EncodeTime(10, 30, 0)},
  };
  for (const auto &C : Cases) {
    protocol::TMemData R;
    R.AddField("id_event", protocol::ftInteger);
    R.AddField("name", protocol::ftString, 50);
    R.AddField("id_parent", protocol::ftInteger);
    R.AddField("is_all_day_task", protocol::ftInteger);
    R.AddField("begin_date_val", protocol::ftDateTime);
    R.AddField("end_date_val", protocol::ftDateTime);
    R.AddField("reminder_type", protocol::ftInteger);
    R.Open();
    R.Append();
    R.FieldByName("id_event").SetAsInteger(31);
    R.FieldByName("name").SetAsString("a");
    R.FieldByName("id_parent").SetAsInteger(5);
    R.FieldByName("is_all_day_task").SetAsInteger(C.AllDay ? 1 : 0);
    R.FieldByName("begin_date_val").SetAsDateTime(EncodeDate(2024, 3, 4) + EncodeTime(9, 0, 0));
    R.FieldByName("end_date_val").SetAsDateTime(C.End);
    R.FieldByName("reminder_type").SetAsInteger(2);
    R.Post();
    TEditItemData D;
    D.ReminderChanged = true;
    int64_t Event = -1;
    LoadEditItemFromRecord(D, R, Event, nullptr);
    EXPECT_EQ(Event, 31);
    EXPECT_EQ(D.Name, "a");
    EXPECT_EQ(D.ParentID, 5);
    EXPECT_EQ(D.LoadedParentID, 5);
    EXPECT_EQ(D.IsAllDay, C.AllDay);
    EXPECT_DOUBLE_EQ(*D.StartDate, EncodeDate(2024, 3, 4));
    EXPECT_DOUBLE_EQ(*D.FinishDate, C.FinishDate);
    EXPECT_NEAR(*D.FinishTime, C.FinishTime, 1e-9);
    EXPECT_FALSE(D.ReminderAt);
    EXPECT_FALSE(D.ReminderChanged);
    // Stored again, the period is what was read.
    D.IsHaveTime = true;
    EXPECT_NEAR(D.GetFinishDateTime(), C.End, 1e-9);
  }
}

TEST(EditItemDataTest, RecurrenceHint) {
  const auto T = [](int H, int M) {
    return QLocale().toString(QTime(H, M), QLocale::ShortFormat).toStdString();
  };
  const double Day = EncodeDate(2024, 5, 3);
  struct {
    double Start, Finish;
    std::string Expected;
  } const Cases[] = {
      {Day + EncodeTime(9, 0, 0), Day + EncodeTime(10, 30, 0),
       "Occurs every day from " + T(9, 0) + " to " + T(10, 30)},
      {Day + EncodeTime(9, 0, 0), Day + 2 + EncodeTime(9, 0, 0),
       "Occurs every day from " + T(9, 0) + " for 2 days"},
      // A day or more, but ending earlier in the day than it starts.
      {Day + EncodeTime(22, 0, 0), Day + 1 + EncodeTime(2, 0, 0),
       "Occurs every day from " + T(22, 0) + " to " + T(2, 0)},
      {Day + EncodeTime(22, 0, 0), Day + 2 + EncodeTime(2, 0, 0),
       "Occurs every day from " + T(22, 0) + " to " + T(2, 0)},
  };
  for (const auto &C : Cases)
    EXPECT_EQ(RecurrenceHint(QStringLiteral("Occurs every day"), C.Start, C.Finish).toStdString(),
              C.Expected);
}

TEST(EditItemDataTest, DatesDragEachOther) {
  TEditItemData D;
  D.StartDate = 100;
  D.FinishDate = 105;
  D.StartDate = 110;
  DragPeriodDates(D, true);
  EXPECT_EQ(*D.FinishDate, 110);
  D.FinishDate = 90;
  DragPeriodDates(D, false);
  EXPECT_EQ(*D.StartDate, 90);
  D.FinishDate = 95; // after the start: nothing moves
  DragPeriodDates(D, false);
  EXPECT_EQ(*D.StartDate, 90);
}

TEST(EditItemDataTest, RecurringTasksRemindBeforeStartOrFinish) {
  struct {
    bool Recurring, HasTime, At;
    int32_t Type;
    std::vector<int32_t> Offered;
    bool AtEnabled, AtAfter;
    int32_t TypeAfter;
  } const Cases[] = {
      {true, true, true, 3, {1, 2}, false, false, 1},
      {true, true, false, 2, {1, 2}, false, false, 2},
      {false, true, true, 3, {1, 2, 3}, true, true, 3},
      // Without Date&Time a recurring flag does not hold.
      {true, false, false, 3, {1, 2, 3}, true, false, 3},
  };
  for (const auto &C : Cases) {
    TEditItemData D;
    D.IsReminder = true;
    D.Recurring = C.Recurring;
    D.IsHaveTime = C.HasTime;
    D.ReminderAt = C.At;
    D.ReminderBeforeType = C.Type;
    bool AtEnabled = false;
    EXPECT_EQ(ApplyReminderOptionRules(D, AtEnabled), C.Offered);
    EXPECT_EQ(AtEnabled, C.AtEnabled);
    EXPECT_EQ(D.ReminderAt, C.AtAfter);
    EXPECT_EQ(D.ReminderBeforeType, C.TypeAfter);
  }
}

namespace {

// Workflow 1: New 0..0, Doing 1..99, Done 100..100 (bound to completion);
// a status not bound to completion, 0..100.
void LoadStatuses(TOVStatusManager &Manager) {
  protocol::TMemData Groups, Workflow;
  Groups.AddField("ID", protocol::ftFloat);
  Groups.AddField("NAME", protocol::ftString, 255);
  Groups.AddField("FOLLOW", protocol::ftFloat);
  Groups.AddField("IS_ACTIVE", protocol::ftSmallint);
  Groups.Open();
  Groups.Append();
  Groups.FieldByName("ID").SetAsInteger(1);
  Groups.FieldByName("NAME").SetAsString("Basic");
  Groups.FieldByName("FOLLOW").SetAsFloat(1);
  Groups.FieldByName("IS_ACTIVE").SetAsInteger(1);
  Groups.Post();
  for (const char *F : {"ID", "id_status_group"})
    Workflow.AddField(F, protocol::ftFloat);
  Workflow.AddField("NAME", protocol::ftString, 255);
  for (const char *F :
       {"COMPLETE_MIN", "COMPLETE_MAX", "IS_COMPLETE_RELATED", "IS_ACTIVE", "IS_DRAFT_MODE"})
    Workflow.AddField(F, protocol::ftSmallint);
  for (const char *F : {"FOLLOW", "COLOR", "val"})
    Workflow.AddField(F, protocol::ftInteger);
  Workflow.AddField("BITMAP", protocol::ftBlob);
  Workflow.Open();
  struct {
    int Id;
    const char *Name;
    int Min, Max, Related;
  } const Rows[] = {{10, "New", 0, 0, 1},
                    {11, "Doing", 1, 99, 1},
                    {12, "Done", 100, 100, 1},
                    {13, "Parked", 0, 100, 0}};
  int Follow = 0;
  for (const auto &R : Rows) {
    Workflow.Append();
    Workflow.FieldByName("ID").SetAsInteger(R.Id);
    Workflow.FieldByName("id_status_group").SetAsInteger(1);
    Workflow.FieldByName("NAME").SetAsString(R.Name);
    Workflow.FieldByName("COMPLETE_MIN").SetAsInteger(R.Min);
    Workflow.FieldByName("COMPLETE_MAX").SetAsInteger(R.Max);
    Workflow.FieldByName("IS_COMPLETE_RELATED").SetAsInteger(R.Related);
    Workflow.FieldByName("IS_ACTIVE").SetAsInteger(1);
    Workflow.FieldByName("IS_DRAFT_MODE").SetAsInteger(0);
    Workflow.FieldByName("FOLLOW").SetAsInteger(++Follow);
    Workflow.FieldByName("COLOR").SetAsInteger(0);
    Workflow.FieldByName("val").SetAsInteger(0);
    Workflow.Post();
  }
  Manager.Reload(Groups, Workflow);
}

} // namespace

TEST(EditItemDataTest, StatusAndCompleteFollowEachOther) {
  TOVStatusManager Statuses;
  LoadStatuses(Statuses);
  struct {
    const char *Name;
    int32_t Status, Complete;
    bool StatusChosen; // else the complete value was typed
    int32_t StatusAfter, CompleteAfter;
  } const Cases[] = {
      {"Done sets 100 %", 12, 40, true, 12, 100},
      {"New sets 0 %", 10, 40, true, 10, 0},
      {"Doing keeps 40 %", 11, 40, true, 11, 40},
      {"a status not bound to completion keeps it", 13, 40, true, 13, 40},
      {"typing 100 selects Done", 11, 100, false, 12, 100},
      {"typing 50 selects Doing", 10, 50, false, 11, 50},
      {"typing 0 selects New", 11, 0, false, 10, 0},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Name);
    TEditItemData D;
    D.StatusID = C.Status;
    D.Complete = C.Complete;
    if (C.StatusChosen)
      ApplyStatusToComplete(D, Statuses);
    else
      ApplyCompleteToStatus(D, Statuses);
    EXPECT_EQ(D.StatusID, C.StatusAfter);
    EXPECT_EQ(D.Complete, C.CompleteAfter);
  }
}
