#include "client/tasks/EditItemBatch.h"

#include "client/connection/BridgeClientModule.h"
#include "client/core/RecurrenceManager.h"
#include "protocol/Arch.h"
#include "protocol/Command.h"
#include "protocol/MemData.h"
#include "protocol/SQLQuery.h"

#include <cmath>

namespace zel::client {

using protocol::TFBParamList;
using protocol::TFBSQLQuery;

namespace {

const char *const CalcCFListSQL =
    "select result from sp_calc_cf_ev_list(:id_task,:for_self,:for_view,:task_type)";
const char *const DefAssignmentsSQL =
    "select id, name from sp_get_def_assignments(:id_task,:for_parent)";
const char *const DefWorkflowSQL = "select id_status_group from sp_get_def_workflow(:id_parent)";

// Fields made on the target from the result.
void KeepRows(TFBSQLQuery &Q, protocol::TMemData *Target) {
  if (!Target)
    return;
  Target->Close();
  Target->ClearFields();
  Q.SetCreateFields(true);
}

void AddCalcCFList(Tdm_bridge_client &M, int64_t TaskID, bool ForSelf, int TaskType,
                   protocol::TMemData *Target = nullptr) {
  TFBSQLQuery &Q = M.GetCurrentCommand().AddSQL(CalcCFListSQL, Target, "CF_EDIT_LIST");
  KeepRows(Q, Target);
  TFBParamList &L = Q.AddParamList();
  SetIDParam(L.ParamByName("id_task"), TaskID);
  L.ParamByName("for_self").SetAsInteger(ForSelf ? 1 : 0);
  L.ParamByName("for_view").SetAsInteger(0);
  L.ParamByName("task_type").SetAsInteger(TaskType);
}

// Target: where the rows stay after the batch (nullptr: only in its results).
void AddDefAssignments(Tdm_bridge_client &M, int64_t TaskID, bool ForParent,
                       protocol::TMemData *Target = nullptr) {
  TFBSQLQuery &Q = M.GetCurrentCommand().AddSQL(DefAssignmentsSQL, Target, "DEF_ASSIGNMENTS");
  if (Target) {
    Target->Close();
    Target->ClearFields();
    Q.SetCreateFields(true);
  }
  TFBParamList &L = Q.AddParamList();
  SetIDParam(L.ParamByName("id_task"), TaskID);
  L.ParamByName("for_parent").SetAsInteger(ForParent ? 1 : 0);
}

void AddDefWorkflow(Tdm_bridge_client &M, int64_t ParentID, protocol::TMemData *Target = nullptr) {
  TFBSQLQuery &Q = M.GetCurrentCommand().AddSQL(DefWorkflowSQL, Target, "DEF_WORKFLOW");
  if (Target) {
    Target->Close();
    Target->ClearFields();
    Q.SetCreateFields(true);
  }
  SetIDParam(Q.AddParamList().ParamByName("id_parent"), ParentID);
}

std::string Id(int64_t Value) { return std::to_string(Value); }

int64_t CellID(const protocol::TTableCheckData &T, int Row, int Column) {
  const std::string Text = T.GetCell(Row, Column);
  return CustomFieldID(Text).value_or(0);
}

} // namespace

void AddEditItemLoadCommands(Tdm_bridge_client &M, const TEditItemData &D, int64_t DefaultParentID,
                             const std::vector<TEditItemCustomField> &Fields,
                             const TEditItemLoadTargets &Targets) {
  const bool Edit = !D.IsNew && D.RecordID > 0;
  if (Edit) {
    M.AddCheckTaskVisibility(D.RecordID, D.CurrentUserID);
    M.AddCheckEditable(D.RecordID, D.CurrentUserID);
  }
  // Edit: the change log's event key and task-log id; new: the task-log id
  // (the dialog reserved the record's id).
  M.PrepareIDs(Edit ? 2 : 1);
  if (Targets.AddGroupTreeRefresh)
    Targets.AddGroupTreeRefresh();
  if (D.IsFieldUsed(ecCustomFields)) {
    if (Edit)
      for (const TEditItemCustomField &F : Fields) {
        const std::optional<int64_t> ID = CustomFieldID(F.ID);
        if (!ID)
          continue;
        protocol::TMemData *Target = Targets.CFValue ? Targets.CFValue(F.ID) : nullptr;
        TFBSQLQuery &Q =
            M.GetCurrentCommand().AddSQL(std::string("select val from ") + CFValueTable(F.Kind) +
                                             " where id_task=:id_task and id_cf=:id_cf",
                                         Target, "CF_" + F.ID);
        KeepRows(Q, Target);
        TFBParamList &L = Q.AddParamList();
        SetIDParam(L.ParamByName("id_task"), D.RecordID);
        SetIDParam(L.ParamByName("id_cf"), *ID);
      }
    AddCalcCFList(M, Edit ? D.RecordID : DefaultParentID, Edit, D.TaskType, Targets.EditableCF);
  }
  if (Targets.ResourceData && (D.IsFieldUsed(ecRemindeResources) || D.IsFieldUsed(ecGridWatch) ||
                               D.IsFieldUsed(ecResourceGrid))) {
    Targets.ResourceData->Close();
    Targets.ResourceData->ClearFields();
    TFBSQLQuery &Q = M.GetCurrentCommand().AddSQL(
        "select id, name, id_reminder, id_watch, id_assigne, is_resource from "
        "sp_taskdlg_resource_data(" +
            Id(Edit ? D.RecordID : 0) + ")",
        Targets.ResourceData, "TaskResourceData");
    Q.SetCreateFields(true);
  }
  if (D.IsFieldUsed(ecResourceGrid)) {
    if (!Edit)
      AddDefAssignments(M, DefaultParentID, false, Targets.DefAssignments);
    else if (D.TaskType == 1)
      AddDefAssignments(M, D.RecordID, true, Targets.DefAssignments);
  }
  if (!Edit && D.TaskType == 2)
    AddDefWorkflow(M, DefaultParentID, Targets.DefWorkflow);
  if (D.IsFieldUsed(ecAttachmentsGrid) && D.RecordID > 0) {
    if (Targets.Attachments) {
      Targets.Attachments->Close();
      Targets.Attachments->ClearFields();
    }
    M.GetCurrentCommand()
        .AddSQL(
            "select a.id id,a.name name,a.kind kind,a.icon icon,a.note note from task_attachments "
            "ta left join attachments A on A.id = ta.id_attachment where ta.id_task=" +
                Id(D.RecordID),
            Targets.Attachments, "Attachments")
        .SetCreateFields(Targets.Attachments != nullptr);
  }
  if (Edit && D.IsFieldUsed(ecGridTaskLog) && Targets.TaskLog) {
    Targets.TaskLog->Close();
    Targets.TaskLog->ClearFields();
    M.GetCurrentCommand()
        .AddSQL("select * from mv_task_log where id_task=" + Id(D.RecordID), Targets.TaskLog,
                "TaskLog")
        .SetCreateFields(true);
  }
  if (Edit && D.IsFieldUsed(ecGridComments) && Targets.Comments) {
    Targets.Comments->Close();
    Targets.Comments->ClearFields();
    M.GetCurrentCommand()
        .AddSQL("select * from mv_task_comments where id_task=" + Id(D.RecordID), Targets.Comments,
                "TaskComments")
        .SetCreateFields(true);
  }
}

std::map<std::string, TVariant>
ReadCustomFieldValues(const std::vector<TEditItemCustomField> &Fields,
                      const std::function<protocol::TMemData *(const std::string &)> &Rows) {
  std::map<std::string, TVariant> Values;
  for (const TEditItemCustomField &F : Fields) {
    TVariant Value = TVariant::Null();
    protocol::TMemData *R = Rows ? Rows(F.ID) : nullptr;
    protocol::TField *Val = R && R->Active() ? R->FindField("val") : nullptr;
    if (Val && R->RecordCount() > 0) {
      R->First();
      if (!Val->IsNull()) {
        switch (F.Kind) {
        case TCFFieldKind::cfkInteger:
          Value = TVariant(static_cast<long long>(Val->AsLargeInt()));
          break;
        // the list's editor finds its item by the value's text
        case TCFFieldKind::cfkList: Value = TVariant(std::to_string(Val->AsLargeInt())); break;
        case TCFFieldKind::cfkString: Value = TVariant(Val->AsString()); break;
        case TCFFieldKind::cfkCurrency:
        case TCFFieldKind::cfkFloat:
        case TCFFieldKind::cfkDuration: Value = TVariant(Val->AsFloat()); break;
        case TCFFieldKind::cfkDate:
        case TCFFieldKind::cfkTime:
        case TCFFieldKind::cfkDateTime: Value = TVariant::Date(Val->AsDateTime()); break;
        }
      }
    }
    Values[F.ID] = Value;
  }
  return Values;
}

std::map<std::string, TVariant>
ReadCustomFieldValues(Tdm_bridge_client &M, const std::vector<TEditItemCustomField> &Fields) {
  return ReadCustomFieldValues(Fields, [&M](const std::string &ID) -> protocol::TMemData * {
    try {
      return &M.ResultByName("CF_" + ID);
    } catch (const std::exception &) {
      // A result that did not come back leaves the value null.
      return nullptr;
    }
  });
}

void AddTaskGroupChangedCommands(Tdm_bridge_client &M, const TEditItemData &D,
                                 int64_t PickedGroupID, protocol::TMemData *DefAssignments,
                                 protocol::TMemData *DefWorkflow, protocol::TMemData *EditableCF) {
  const bool Edit = !D.IsNew && D.RecordID > 0;
  if (Edit && PickedGroupID == D.LoadedParentID)
    AddCalcCFList(M, D.RecordID, true, D.TaskType, EditableCF);
  else
    AddCalcCFList(M, PickedGroupID, false, D.TaskType, EditableCF);
  if (!Edit && D.TaskType == 2) {
    AddDefWorkflow(M, PickedGroupID, DefWorkflow);
    if (D.IsFieldUsed(ecResourceGrid) && !D.ResourcesTouched)
      AddDefAssignments(M, PickedGroupID, false, DefAssignments);
  }
}

void AddEditItemBeforeSave(Tdm_bridge_client &M, const TEditItemData &D, double ModifiedStamp,
                           TNotifyLogCtrl *NotifyLog, int32_t EventKey) {
  if (D.IsNew) {
    M.AddCheckCreate(D.ParentID, D.CurrentUserID);
    return;
  }
  TFBSQLQuery &Stamp = M.GetCurrentCommand().AddSQL(
      "execute procedure SP_CHECK_TASK_MODIFIED_STAMP_D(:id_task,:modified_stamp)");
  TFBParamList &L = Stamp.AddParamList();
  SetIDParam(L.ParamByName("id_task"), D.RecordID);
  L.ParamByName("modified_stamp").SetAsDateTime(ModifiedStamp);
  TFBSQLQuery &Archive =
      M.GetCurrentCommand().AddSQL("execute procedure sp_check_archive_e(:id_task)");
  SetIDParam(Archive.AddParamList().ParamByName("id_task"), D.RecordID);
  M.AddCheckParentForTask(D.RecordID, D.ParentID);
  M.AddCheckEditable(D.RecordID, D.CurrentUserID);
  if (D.ParentID != D.LoadedParentID)
    M.AddCheckMove(D.ParentID, D.RecordID, D.CurrentUserID);
  if (NotifyLog)
    NotifyLog->PrepareTaskForEvents(D.RecordID, EventKey);
}

int32_t AddEditItemAfterSave(Tdm_bridge_client &M, const TEditItemData &D, TEditItemSaveInput &In,
                             TNotifyLogCtrl *NotifyLog) {
  const int64_t Task = D.RecordID;
  TLogResourceList Assigned, Unassigned;

  // Assignments.
  if (D.IsFieldUsed(ecResourceGrid)) {
    TSQLBuilder B;
    B.SetTableName("assignments");
    for (int i = 0; i < D.RAData.RowCount(); ++i) {
      const int64_t Resource = CellID(D.RAData, i, 2);
      const int64_t Row = CellID(D.RAData, i, 3);
      const bool Checked = D.RAData.IsChecked(i);
      if (Checked && Row == 0) {
        B.ClearFields();
        B.AddValue("id_task", TVariant(static_cast<long long>(Task)));
        B.AddValue("id_resource", TVariant(static_cast<long long>(Resource)));
        M.GetCurrentCommand().AddSQL(B.GetInsertSQL());
        Assigned[Resource] = D.RAData.GetCell(i, 1);
      } else if (!Checked && Row > 0) {
        B.ClearFields();
        B.SetWhere("id=" + Id(Row));
        M.GetCurrentCommand().AddSQL(B.GetDeleteSQL());
        Unassigned[Resource] = D.RAData.GetCell(i, 1);
      }
    }
    M.GetCurrentCommand().AddSQL("execute procedure SP_CHECK_UNASSIGNED(" + Id(Task) + ")");
  }

  // Watch list.
  if (D.IsFieldUsed(ecGridWatch)) {
    TSQLBuilder B;
    B.SetTableName("task_watch");
    for (int i = 0; i < D.WData.RowCount(); ++i) {
      const int64_t Resource = CellID(D.WData, i, 2);
      const int64_t Row = CellID(D.WData, i, 3);
      const bool Checked = D.WData.IsChecked(i);
      if (!Checked && Row > 0) {
        B.ClearFields();
        B.SetWhere("id=" + Id(Row));
        M.GetCurrentCommand().AddSQL(B.GetDeleteSQL());
      } else if (Checked && Row == 0) {
        B.ClearFields();
        B.SetWhere({});
        B.AddValue("id_resource_watch", TVariant(static_cast<long long>(Resource)));
        B.AddValue("id_task", TVariant(static_cast<long long>(Task)));
        M.GetCurrentCommand().AddSQL(B.GetInsertSQL());
      }
    }
  }

  // Reminder resources.
  if (D.IsFieldUsed(ecRemindeResources) && D.ReminderResources.Count() > 0) {
    TFBSQLQuery &Q = M.GetCurrentCommand().AddSQL(
        "execute procedure sp_task_reminder_resource_iud(:id_task, :id_resource, "
        ":reminder_time, :is_active, :is_cheked)");
    const double Time = D.GetReminderTime();
    for (int i = 0; i < D.ReminderResources.Count(); ++i) {
      const TResourceCheckListItem &Item = *D.ReminderResources.Items(i);
      TFBParamList &L = Q.AddParamList();
      SetIDParam(L.ParamByName("id_task"), Task);
      SetIDParam(L.ParamByName("id_resource"), Item.Id);
      L.ParamByName("reminder_time").SetAsDateTime(Time);
      if (In.ReminderActive)
        L.ParamByName("is_active").SetAsInteger(*In.ReminderActive);
      else
        L.ParamByName("is_active").Clear();
      L.ParamByName("is_cheked").SetAsInteger(Item.Checked ? 1 : 0);
    }
  }

  // Custom-field values, in the key order of the editors' map.
  if (D.IsFieldUsed(ecCustomFields))
    for (const auto &[FieldID, Value] : In.CustomValues)
      for (const TEditItemCustomField &F : In.Fields)
        if (F.ID == FieldID)
          AddCustomFieldValueQuery(M.GetCurrentCommand(), F.Kind, Task, FieldID, Value);

  // Attachments, the removed ones included.
  bool AttachmentsChanged = false;
  if (D.IsFieldUsed(ecAttachmentsGrid))
    for (int i = 0; i < D.Attachments.Count(); ++i) {
      const TAttachment &A = *D.Attachments.Items(i);
      switch (A.State()) {
      case asDeleted:
        if (A.Id() > 0)
          M.GetCurrentCommand().AddSQL("delete from attachments where id=" + Id(A.Id()));
        AttachmentsChanged = true;
        break;
      case asModified:
        AttachmentsChanged = true;
        if (A.IsFile() && A.Id() > 0) {
          TFBSQLQuery &Q = M.GetCurrentCommand().AddSQL(
              "update attachments set note = :note where id=" + Id(A.Id()));
          Q.AddParamList().ParamByName("note").SetAsString(A.Description());
          break;
        }
        [[fallthrough]];
      case asNew:
        AttachmentsChanged = true;
        try {
          M.AddSaveAttachment(A.Id(), Task, A.Kind(), A.Name(), A.Description(), false);
        } catch (const platform::Exception &) {
          // A file gone or grown too large since validation is skipped.
        }
        break;
      case asUnchanged: break;
      }
    }

  // Note.
  if (D.IsFieldUsed(ecNote)) {
    TFBSQLQuery &Q = M.GetCurrentCommand().AddSQL(
        "update tasks set note=:note,note_plain=:note_plain where id=" + Id(Task));
    TFBParamList &L = Q.AddParamList();
    if (In.NotePlain.empty()) {
      L.ParamByName("note").Clear();
      L.ParamByName("note_plain").Clear();
    } else {
      L.ParamByName("note").SetAsBlob(In.NoteRich);
      L.ParamByName("note_plain").SetAsBlob(In.NotePlain);
    }
  }

  // Calendar event and recurrence (tasks).
  if (D.TaskType == 2 && D.IsHaveTime) {
    std::vector<int64_t> Resources;
    for (int i = 0; i < D.RAData.RowCount(); ++i)
      if (D.RAData.IsChecked(i))
        Resources.push_back(CellID(D.RAData, i, 2));
    if (Resources.empty())
      Resources.push_back(1);
    M.AddSaveCalendarEvent(In.CalendarEventID, Task, D.Name, D.GetStartDateTime(),
                           D.GetFinishDateTime(), D.IsAllDay, Resources,
                           D.Recurring ? In.Recurrence : nullptr, {}, {});
  }
  if (D.TaskType == 2 && D.IsFieldUsed(ecIsHaveTime) && In.Recurrence) {
    protocol::TMemoryStream Stream;
    In.Recurrence->SaveToStream(&Stream);
    TFBSQLQuery &Q =
        M.GetCurrentCommand().AddSQL("update tasks set recurrence=:rec where id=" + Id(Task));
    Q.AddParamList().ParamByName("rec").SetAsBlob(Stream.View());
    if (D.Complete == 100 && D.Recurring)
      M.AddDuplicateRecurrenceTask(Task, NotifyLog ? NotifyLog->CurrentUserID() : D.CurrentUserID,
                                   D.GetDuration(), D.GetStartDateTime(), In.Recurrence);
  }

  // Change log.
  int32_t TaskLogID = In.TaskLogID;
  if (NotifyLog) {
    TLogItemSave Save;
    Save.IsNew = D.IsNew;
    Save.UsePriority = D.IsFieldUsed(ecPriority);
    Save.UseParent = D.IsFieldUsed(ecParent);
    Save.UseStatus = D.IsFieldUsed(ecStatus);
    Save.UseComplete = D.IsFieldUsed(ecComplete);
    Save.UseEstimatedTime = D.IsFieldUsed(ecEstimatedTime);
    Save.UseActualTime = D.IsFieldUsed(ecActualTime);
    Save.UseDateTime = D.IsFieldUsed(ecIsHaveTime);
    Save.UseNote = D.IsFieldUsed(ecNote);
    Save.Old = In.LoadedValues;
    Save.New = In.CurrentValues;
    Save.Old.CustomValues = In.LoadedCustomValues;
    Save.New.CustomValues = In.CustomValues;
    Save.AttachmentsChanged = AttachmentsChanged;
    Save.CFManager = In.CFManager;
    Save.EditableFieldIDs = D.EditableFieldIDs;
    Save.Assigned = Assigned;
    Save.Unassigned = Unassigned;
    Save.NewComment = D.IsFieldUsed(ecGridComments) ? In.CommentPlain : std::string();
    NotifyLog->CollectChanges(Save);
    if (TaskLogID < 0)
      TaskLogID = M.GetReservedID();
    std::string Out;
    NotifyLog->WriteTaskLog(Task, TaskLogID, Out);
  }

  // Comment.
  if (D.IsFieldUsed(ecGridComments))
    M.AddSaveComment(In.CommentRich, In.CommentPlain, Task, false);

  if (!D.IsNew && D.TaskType == 2 && !D.IsHaveTime && In.CalendarEventID >= 0)
    M.GetCurrentCommand().AddSQL("delete from calendar_events where id=" + Id(In.CalendarEventID));
  M.AddRecalcTask(false);
  return TaskLogID;
}

std::string TaskGroupSavedArchive(int32_t RecordID, int32_t GroupID, const std::string &Name) {
  protocol::TArch Arch;
  Arch.WriteInteger(RecordID);
  Arch.WriteInteger(GroupID);
  Arch.WriteString(Name);
  return Arch.GetStream().Bytes();
}

} // namespace zel::client

namespace zel::client {

int64_t DefaultParentID(std::optional<int64_t> FromOpener, std::optional<int64_t> FromPlacement,
                        int64_t RootID) {
  if (FromOpener && *FromOpener > 0)
    return *FromOpener;
  if (FromPlacement && *FromPlacement > 0)
    return *FromPlacement;
  return RootID;
}

namespace {

protocol::TField *Column(protocol::TMemData &R, const char *Name) { return R.FindField(Name); }

int64_t IntOf(protocol::TMemData &R, const char *Name, int64_t Default = 0) {
  protocol::TField *F = Column(R, Name);
  return F && !F->IsNull() ? F->AsLargeInt() : Default;
}

double FloatOf(protocol::TMemData &R, const char *Name) {
  protocol::TField *F = Column(R, Name);
  return F && !F->IsNull() ? F->AsFloat() : 0;
}

std::optional<double> DateTimeOf(protocol::TMemData &R, const char *Name) {
  protocol::TField *F = Column(R, Name);
  if (!F || F->IsNull())
    return std::nullopt;
  return F->AsDateTime();
}

std::string TextOf(protocol::TMemData &R, const char *Name) {
  protocol::TField *F = Column(R, Name);
  return F ? F->AsString() : std::string();
}

} // namespace

void LoadEditItemFromRecord(TEditItemData &D, protocol::TMemData &R, int64_t &CalendarEventID,
                            TRecurrenceManager *Recurrence) {
  if (!R.Active() || R.RecordCount() == 0)
    return;
  R.First();
  if (D.TaskType == 2)
    CalendarEventID = IntOf(R, "id_event", -1);
  D.Name = TextOf(R, "name");
  D.ParentID = IntOf(R, "id_parent");
  D.LoadedParentID = D.ParentID;
  D.EstimatedTime = FloatOf(R, "estimated_time");
  D.ActualTime = FloatOf(R, "actual_time");
  D.Priority = static_cast<int32_t>(IntOf(R, "priority", 500));
  D.StatusID = static_cast<int32_t>(IntOf(R, "id_status"));
  if (D.TaskType == 1)
    D.WorkflowID = IntOf(R, "id_status_group");
  D.Complete = static_cast<int32_t>(IntOf(R, "complete"));
  D.IsHaveDueDate = IntOf(R, "is_have_duedate") == 1;
  if (const auto Due = DateTimeOf(R, "due_date_val"))
    D.DueDate = std::floor(*Due);
  D.IsHaveTime = IntOf(R, "is_have_datetime") == 1;
  D.Recurring = IntOf(R, "is_recurrence") == 1;
  if (Recurrence) {
    protocol::TField *Rec = Column(R, "recurrence");
    if (Rec && !Rec->IsNull()) {
      protocol::TMemoryStream Stream(Rec->AsString());
      try {
        Recurrence->LoadFromStream(&Stream);
      } catch (const std::exception &) {
        // A damaged stored pattern leaves the default one.
      }
    }
  }
  D.IsAllDay = IntOf(R, "is_all_day_task") == 1;
  if (const auto Begin = DateTimeOf(R, "begin_date_val")) {
    D.StartDate = std::floor(*Begin);
    D.StartTime = *Begin - std::floor(*Begin);
  }
  if (const auto End = DateTimeOf(R, "end_date_val")) {
    // An all-day task ends at midnight after its last day.
    D.FinishDate = std::floor(*End) - (D.IsAllDay ? 1 : 0);
    D.FinishTime = *End - std::floor(*End);
  }
  D.OwnerID = IntOf(R, "id_owner", D.CurrentUserID);
  D.IsPrivate = IntOf(R, "is_private") == 1;
  D.IsReminder = IntOf(R, "is_havereminder") == 1;
  if (const auto At = DateTimeOf(R, "reminder_at")) {
    D.ReminderAtDate = std::floor(*At);
    D.ReminderAtTime = *At - std::floor(*At);
  }
  D.ReminderBeforeType = static_cast<int32_t>(IntOf(R, "reminder_before_type", 1));
  D.ReminderBeforeValue = FloatOf(R, "reminder_before");
  D.ReminderAt = IntOf(R, "reminder_type", 1) == 1;
  D.ReminderMsg = TextOf(R, "reminder_msg");
  D.IsHaveDefAssignments = IntOf(R, "IS_HAVE_DEF_ASSIGNMENTS") == 1;
  D.ReminderChanged = false;
}

TLogItemValues EditItemLogValues(const TEditItemData &D, const std::string &ParentText,
                                 const std::string &NotePlain) {
  TLogItemValues V;
  V.Name = D.Name;
  V.Priority = D.Priority.value_or(0);
  V.ParentID = D.ParentID;
  V.ParentText = ParentText;
  V.StatusID = D.StatusID;
  V.Complete = D.Complete;
  V.EstimatedTime = D.EstimatedTime;
  V.ActualTime = D.ActualTime;
  V.HasDateTime = D.IsHaveTime;
  V.AllDay = D.IsAllDay;
  V.Start = D.GetStartDateTime();
  V.Finish = D.GetFinishDateTime();
  V.HasDueDate = D.IsHaveDueDate;
  V.DueDate = D.DueDate.value_or(0);
  V.NotePlain = NotePlain;
  return V;
}

} // namespace zel::client
