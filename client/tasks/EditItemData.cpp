#include "client/tasks/EditItemData.h"

#include "client/connection/BridgeClientModule.h"
#include "client/core/Utils.h"
#include "protocol/Command.h"
#include "protocol/MemData.h"
#include "protocol/SQLQuery.h"

#include <QCoreApplication>

#include <charconv>
#include <cmath>

namespace zel::client {

namespace {

constexpr double kOneMinute = 1.0 / 1440;
constexpr double kMaxPeriodDays = 3650;
// The custom-field text editor's limit.
constexpr size_t kMaxCFStringChars = 255;

QString Tr(const char *Text) { return QCoreApplication::translate("TFrmBaseEditItem", Text); }

QString NeedToEnter(const char *What) { return Tr("You need to enter '%1'").arg(Tr(What)); }

TEditItemError Error(QString Message, TEditItemPage Page, TEditItemControl Focus = ecControlCount) {
  return TEditItemError{std::move(Message), Page, Focus, {}};
}

// The first Max characters of a UTF-8 text, never splitting a character.
std::string FirstChars(const std::string &Text, size_t Max) {
  size_t Chars = 0;
  for (size_t i = 0; i < Text.size(); ++i) {
    if ((static_cast<unsigned char>(Text[i]) & 0xC0) != 0x80) {
      if (Chars == Max)
        return Text.substr(0, i);
      ++Chars;
    }
  }
  return Text;
}

bool RowIDIn(protocol::TMemData *Rows, int64_t ID) {
  if (!Rows)
    return false;
  protocol::TField *Field = Rows->FindField("id");
  if (!Field)
    return false;
  for (Rows->First(); !Rows->Eof(); Rows->Next())
    if (!Field->IsNull() && Field->AsLargeInt() == ID)
      return true;
  return false;
}

} // namespace

double TEditItemData::GetStartDateTime() const {
  if (!StartDate || (!IsAllDay && !StartTime))
    return 0;
  const double Day = std::floor(*StartDate);
  return IsAllDay ? Day : Day + *StartTime;
}

double TEditItemData::GetFinishDateTime() const {
  if (!FinishDate || (!IsAllDay && !FinishTime))
    return 0;
  const double Day = std::floor(*FinishDate);
  return IsAllDay ? Day + 1 : Day + *FinishTime;
}

double TEditItemData::GetReminderTime() const {
  if (!IsReminder)
    return 0;
  if (ReminderAt)
    return ReminderAtDate ? std::floor(*ReminderAtDate) + ReminderAtTime : 0;
  switch (ReminderBeforeType) {
  case 1: return GetStartDateTime() - ReminderBeforeValue;
  case 2: return GetFinishDateTime() - ReminderBeforeValue;
  case 3: return DueDate ? std::floor(*DueDate) - ReminderBeforeValue : 0;
  default: return 0;
  }
}

std::optional<TEditItemError> ValidateEditItem(const TEditItemData &D) {
  if (D.ArchiveMode)
    return Error(Tr("You can't edit task in archive mode."), epGeneral);
  if (D.Name.empty())
    return Error(NeedToEnter("Name"), epGeneral, ecName);
  if (D.ParentID <= 0)
    return Error(NeedToEnter("Task Group"), epGeneral, ecParent);
  if (!D.IsNew && D.ParentID == D.RecordID)
    return Error(Tr("Invalid task group"), epGeneral, ecParent);
  if (D.IsFieldChecked(ecPriority) && !D.Priority)
    return Error(NeedToEnter("Priority"), epGeneral, ecPriority);
  if (D.IsFieldChecked(ecStatus) && D.StatusID == 0)
    return Error(NeedToEnter("Status"), epGeneral, ecStatus);
  if (D.IsFieldUsed(ecDueDate) && D.IsHaveDueDate && !D.DueDate)
    return Error(NeedToEnter("Due date"), epGeneral, ecDueDate);
  if (D.IsFieldUsed(ecStartDate) && D.IsFieldUsed(ecFinishDate) && D.IsHaveTime) {
    const double Start = D.GetStartDateTime(), Finish = D.GetFinishDateTime();
    const double Duration = Finish - Start;
    // Half a second of slack: the times come from minute-wide edits.
    constexpr double Slack = 0.5 / 86400;
    const bool Valid = D.StartDate && D.FinishDate && Start > 0 && Finish > 0 &&
                       Duration >= kOneMinute - Slack && Start <= Finish &&
                       Duration <= kMaxPeriodDays + Slack;
    if (!Valid)
      return Error(Tr("Invalid Time period."), epGeneral, D.StartDate ? ecFinishDate : ecStartDate);
  }
  if (D.IsFieldUsed(ecIsReminder) && D.IsReminder) {
    const QString Settings =
        Tr("Invalid reminder settings. Please, enter 'Start' and 'Finish' dates or 'Due' date.");
    if (!D.IsHaveTime && !D.ReminderAt && (D.ReminderBeforeType == 1 || D.ReminderBeforeType == 2))
      return Error(Settings, epReminder, ecReminderBeforeType);
    if (!D.IsHaveDueDate && !D.ReminderAt && D.ReminderBeforeType == 3)
      return Error(Settings, epReminder, ecReminderBeforeType);
    if (D.ReminderAt && !D.ReminderAtDate)
      return Error(NeedToEnter("remider date"), epReminder, ecReminderAtDate);
    bool AnyChecked = false;
    for (int i = 0; i < D.ReminderResources.Count(); ++i)
      AnyChecked = AnyChecked || D.ReminderResources.Items(i)->Checked;
    if (!AnyChecked)
      return Error(Tr("You need to select resources for reminder setting."), epReminder,
                   ecRemindeResources);
  }
  if (D.IsFieldUsed(ecAttachmentsGrid) && !D.Attachments.AllFilesExist())
    return Error(Tr("The program can not find attachment file."), epAttachments, ecAttachmentsGrid);
  if (D.IsFieldUsed(ecCustomFields) && D.CheckRequiredCF) {
    QString Message;
    std::string FieldID;
    if (!D.CheckRequiredCF(D.EditableFieldIDs, Message, FieldID)) {
      TEditItemError E = Error(Message, epCustomFields, ecCustomFields);
      E.FieldID = FieldID;
      return E;
    }
  }
  if (D.TaskType == 1 && D.IsFieldUsed(ecIsHaveDefAssignments) && D.IsHaveDefAssignments &&
      !D.RAData.IsAnyChecked())
    return Error(Tr("You need to select at least one resource."), epResources, ecResourceGrid);
  return std::nullopt;
}

std::optional<int32_t> ReminderIsActive(const TEditItemData &D,
                                        const std::function<bool()> &AskUpdate) {
  if (!D.IsNew && D.Complete < 100 && D.IsReminder) {
    // Unchanged settings keep what the server holds: a save that only
    // renames the task must not cancel a reminder still to come.
    if (!D.ReminderChanged)
      return std::nullopt;
    if (AskUpdate && AskUpdate())
      return 1;
  }
  if (D.Complete >= 100 || !D.IsReminder)
    return 0;
  return D.IsNew ? 1 : 0;
}

void StoreEditItemFields(const TEditItemData &D, TSQLBuilder &B) {
  B.AddInteger("task_type", D.TaskType);
  if (D.IsNew)
    B.AddValue("id_owner", TVariant(static_cast<long long>(D.CurrentUserID)));
  if (D.IsFieldUsed(ecName))
    B.AddString("name", D.Name);
  if (D.IsFieldUsed(ecParent))
    B.AddValue("id_parent", TVariant(static_cast<long long>(D.ParentID)));
  if (D.IsFieldUsed(ecEstimatedTime))
    B.AddFloat("estimated_time", false, 0, D.EstimatedTime);
  if (D.IsFieldUsed(ecActualTime))
    B.AddFloat("actual_time", false, 0, D.ActualTime);
  if (D.IsFieldUsed(ecPriority) && D.Priority)
    B.AddInteger("priority", *D.Priority);
  if (D.IsFieldUsed(ecStatus))
    B.AddInteger("id_status", D.StatusID);
  if (D.TaskType == 1 && D.IsFieldUsed(ecWorkflow))
    B.AddValue("id_status_group", D.WorkflowID > 0 ? TVariant(static_cast<long long>(D.WorkflowID))
                                                   : TVariant::Null());
  if (D.IsFieldUsed(ecComplete))
    B.AddInteger("complete", D.Complete);
  if (D.IsFieldUsed(ecIsHaveDueDate))
    B.AddInteger("is_have_duedate", D.IsHaveDueDate ? 1 : 0);
  if (D.IsFieldUsed(ecDueDate))
    B.AddValue("due_date", D.DueDate ? TVariant::Date(std::floor(*D.DueDate)) : TVariant::Null());
  if (D.IsFieldUsed(ecIsAllDay)) {
    B.AddInteger("is_recurrence", D.Recurring ? 1 : 0);
    B.AddInteger("is_all_day_task", D.IsAllDay ? 1 : 0);
    B.AddFloat("begin_date", true, 2, D.GetStartDateTime());
    B.AddFloat("end_date", true, 2, D.GetFinishDateTime());
    B.AddInteger("is_have_datetime", D.IsHaveTime ? 1 : 0);
  }
  if (D.TaskType == 1 && D.IsFieldUsed(ecIsHaveDefAssignments))
    B.AddInteger("IS_HAVE_DEF_ASSIGNMENTS", D.IsHaveDefAssignments ? 1 : 0);
  if (D.IsFieldUsed(ecPrivate))
    B.AddInteger("is_private", D.IsPrivate ? 1 : 0);
  if (D.IsFieldUsed(ecIsReminder)) {
    B.AddInteger("is_havereminder", D.IsReminder ? 1 : 0);
    B.AddFloat("reminder_at", true, 2,
               D.ReminderAtDate ? std::floor(*D.ReminderAtDate) + D.ReminderAtTime : 0);
    B.AddInteger("reminder_before_type", D.ReminderBeforeType);
    B.AddCurrency("reminder_before", D.ReminderBeforeValue);
    B.AddString("reminder_msg", ShortenText(D.ReminderMsg, 4095));
    B.AddInteger("reminder_type", D.ReminderAt ? 1 : 2);
  }
}

void FillAssignments(TEditItemData &D, protocol::TMemData &ResourceData,
                     protocol::TMemData *DefAssignments, int64_t DefaultResource,
                     bool AssigneToOwner) {
  D.RAData.Clear();
  protocol::TField *FID = ResourceData.FindField("id");
  protocol::TField *FName = ResourceData.FindField("name");
  protocol::TField *FAssigne = ResourceData.FindField("id_assigne");
  protocol::TField *FIsResource = ResourceData.FindField("is_resource");
  if (!FID || !FName || !FAssigne || !FIsResource)
    return;
  int Row = 0;
  for (ResourceData.First(); !ResourceData.Eof(); ResourceData.Next()) {
    if (FIsResource->IsNull() || FIsResource->AsInteger() != 1)
      continue;
    const int64_t ID = FID->AsLargeInt();
    const std::string AssignmentID = FAssigne->IsNull() ? std::string() : FAssigne->AsString();
    bool Checked = false;
    if (!AssignmentID.empty())
      Checked = true;
    else if (D.IsNew && ID == DefaultResource)
      Checked = true;
    else if (DefaultResource == -1 && RowIDIn(DefAssignments, ID))
      Checked = D.TaskType == 2;
    D.RAData.SetCell(Row, 0, Checked ? "true" : "false");
    D.RAData.SetCell(Row, 1, FName->AsString());
    D.RAData.SetCell(Row, 2, std::to_string(ID));
    D.RAData.SetCell(Row, 3, AssignmentID);
    ++Row;
  }
  if (!D.RAData.IsAnyChecked() && AssigneToOwner && D.IsNew && D.TaskType == 2)
    for (int i = 0; i < D.RAData.RowCount(); ++i)
      D.RAData.SetChecked(i, D.RAData.GetCell(i, 2) == std::to_string(D.OwnerID));
}

void FillWatchers(TEditItemData &D, protocol::TMemData &ResourceData) {
  D.WData.Clear();
  protocol::TField *FID = ResourceData.FindField("id");
  protocol::TField *FName = ResourceData.FindField("name");
  protocol::TField *FWatch = ResourceData.FindField("id_watch");
  if (!FID || !FName || !FWatch)
    return;
  int Row = 0;
  for (ResourceData.First(); !ResourceData.Eof(); ResourceData.Next()) {
    const bool Checked = D.RecordID > 0 && !D.IsNew && !FWatch->IsNull();
    D.WData.SetCell(Row, 0, Checked ? "true" : "false");
    D.WData.SetCell(Row, 1, FName->AsString());
    D.WData.SetCell(Row, 2, std::to_string(FID->AsLargeInt()));
    D.WData.SetCell(Row, 3, Checked ? FWatch->AsString() : std::string());
    ++Row;
  }
}

void SyncReminderResources(TEditItemData &D) {
  D.ReminderResources.SyncWithAssignments(D.RAData, D.OwnerID, D.CurrentUserID);
}

void LoadReminderResources(TEditItemData &D, protocol::TMemData &ResourceData) {
  SyncReminderResources(D);
  if (D.IsNew || D.RecordID <= 0)
    return;
  protocol::TField *FID = ResourceData.FindField("id");
  protocol::TField *FReminder = ResourceData.FindField("id_reminder");
  if (!FID || !FReminder)
    return;
  for (ResourceData.First(); !ResourceData.Eof(); ResourceData.Next())
    if (!FReminder->IsNull())
      D.ReminderResources.SetChecked(FID->AsLargeInt(), true);
}

void LoadAttachments(TEditItemData &D, protocol::TMemData &Rows) {
  D.Attachments.Clear();
  if (!Rows.Active())
    return;
  protocol::TField *FID = Rows.FindField("id");
  protocol::TField *FName = Rows.FindField("name");
  protocol::TField *FKind = Rows.FindField("kind");
  protocol::TField *FIcon = Rows.FindField("icon");
  protocol::TField *FNote = Rows.FindField("note");
  if (!FID || !FName || !FKind)
    return;
  for (Rows.First(); !Rows.Eof(); Rows.Next()) {
    if (FID->IsNull())
      continue; // a link row whose attachment is gone
    TAttachment &A = D.Attachments.Add();
    A.SetId(FID->AsLargeInt());
    A.SetName(FName->AsString());
    A.SetIsFile(!FKind->IsNull() && FKind->AsInteger() == 2);
    A.SetDescription(FNote ? FNote->AsString() : std::string());
    if (FIcon && !FIcon->IsNull())
      A.SetIcon(FIcon->AsString());
    A.MarkUnchanged();
  }
}

QString DefaultAssignmentsText(protocol::TMemData *DefAssignments) {
  if (!DefAssignments || DefAssignments->RecordCount() == 0)
    return {};
  protocol::TField *FName = DefAssignments->FindField("name");
  if (!FName)
    return {};
  QStringList Names;
  for (DefAssignments->First(); !DefAssignments->Eof(); DefAssignments->Next())
    Names << QLatin1Char('\'') + QString::fromStdString(FName->AsString()) + QLatin1Char('\'');
  return Tr("Default by parent: ") + Names.join(QLatin1Char(','));
}

std::optional<int64_t> CustomFieldID(const std::string &FieldID) {
  int64_t Value = 0;
  const char *End = FieldID.data() + FieldID.size();
  const auto [Ptr, Ec] = std::from_chars(FieldID.data(), End, Value);
  if (FieldID.empty() || Ec != std::errc() || Ptr != End || Value <= 0)
    return std::nullopt;
  return Value;
}

bool AddCustomFieldValueQuery(protocol::TFBCommand &Command, TCFFieldKind Kind, int64_t TaskID,
                              const std::string &FieldID, const TVariant &Value) {
  const std::optional<int64_t> ID = CustomFieldID(FieldID);
  if (!ID)
    return false;
  const std::string Table = CFValueTable(Kind);
  const bool Empty = Value.IsNull() || Value.IsEmpty() ||
                     (Value.Type() == TVariantType::vtString && Value.AsString().empty());
  // A list's editor gives its item's value as text; the column holds a
  // whole number, so any other text has no statement.
  std::optional<long long> Whole;
  if (!Empty && (Kind == TCFFieldKind::cfkInteger || Kind == TCFFieldKind::cfkList)) {
    if (Value.Type() == TVariantType::vtString) {
      long long N = 0;
      const std::string &T = Value.AsString();
      const auto [Ptr, Ec] = std::from_chars(T.data(), T.data() + T.size(), N);
      if (Ec != std::errc() || Ptr != T.data() + T.size())
        return false;
      Whole = N;
    } else {
      Whole = Value.AsInteger();
    }
  }
  protocol::TFBSQLQuery &Query = Command.AddSQL(
      Empty ? "update " + Table + " set val=NULL where id_task=:id_task and id_cf=:id_cf"
            : "execute procedure " + Table + "_IU(:id_task,:id_cf,:val)");
  SetIDParam(Query.ParamByName("id_task"), TaskID);
  SetIDParam(Query.ParamByName("id_cf"), *ID);
  if (Empty)
    return true;
  protocol::TFBParam &Val = Query.ParamByName("val");
  switch (Kind) {
  case TCFFieldKind::cfkInteger:
  case TCFFieldKind::cfkList: SetIDParam(Val, Whole.value_or(0)); break;
  case TCFFieldKind::cfkString:
    Val.SetAsString(FirstChars(Value.AsString(), kMaxCFStringChars));
    break;
  case TCFFieldKind::cfkDate: Val.SetAsDateTime(std::floor(Value.AsFloat())); break;
  case TCFFieldKind::cfkTime:
    Val.SetAsDateTime(Value.AsFloat() - std::floor(Value.AsFloat()));
    break;
  case TCFFieldKind::cfkDateTime: Val.SetAsDateTime(Value.AsFloat()); break;
  case TCFFieldKind::cfkCurrency:
  case TCFFieldKind::cfkFloat:
  case TCFFieldKind::cfkDuration: Val.SetAsFloat(Value.AsFloat()); break;
  }
  return true;
}

} // namespace zel::client

#include "client/ui/DurationEdit.h"

#include <QLocale>
#include <QTime>

namespace zel::client {

namespace {

QString ShortTime(double Value) {
  const int Minutes = static_cast<int>(std::lround((Value - std::floor(Value)) * 1440)) % 1440;
  return QLocale().toString(QTime(Minutes / 60, Minutes % 60), QLocale::ShortFormat);
}

} // namespace

QString RecurrenceHint(const QString &RecurrenceText, double Start, double Finish) {
  const double Duration = Finish - Start;
  const double StartOfDay = Start - std::floor(Start), FinishOfDay = Finish - std::floor(Finish);
  QString Text = RecurrenceText + QStringLiteral(" from ");
  // Half a second of slack: times come from minute-wide edits.
  constexpr double Slack = 0.5 / 86400;
  if (Duration >= 1 - Slack && FinishOfDay >= StartOfDay - Slack)
    return Text + ShortTime(Start) + QStringLiteral(" for ") +
           DurationToText(static_cast<int>(std::lround(Duration * 1440)));
  return Text + ShortTime(Start) + QStringLiteral(" to ") + ShortTime(Finish);
}

void DragPeriodDates(TEditItemData &D, bool StartChanged) {
  if (!D.StartDate || !D.FinishDate || *D.FinishDate >= *D.StartDate)
    return;
  if (StartChanged)
    D.FinishDate = D.StartDate;
  else
    D.StartDate = D.FinishDate;
}

std::vector<int32_t> ApplyReminderOptionRules(TEditItemData &D, bool &AtEnabled) {
  // Without Date&Time a task has no period to recur with.
  if (!D.IsHaveTime)
    D.Recurring = false;
  const bool RecursWithTime = D.Recurring && D.IsHaveTime;
  AtEnabled = D.IsReminder && (!D.Recurring || !D.IsHaveTime);
  if (D.Recurring && D.ReminderAt)
    D.ReminderAt = false;
  if (RecursWithTime) {
    if (D.ReminderBeforeType == 3)
      D.ReminderBeforeType = 1;
    return {1, 2};
  }
  return {1, 2, 3};
}

} // namespace zel::client

#include "client/core/StatusManager.h"

namespace zel::client {

bool ApplyStatusToComplete(TEditItemData &D, const TOVStatusManager &Statuses) {
  const TOVStatusData *S = Statuses.FindStatus(D.StatusID);
  if (!S || !S->IsRangeValid() || !S->CompleteRelated())
    return false;
  const int32_t Old = D.Complete;
  if (D.Complete < S->CompleteMin())
    D.Complete = S->CompleteMin();
  else if (D.Complete > S->CompleteMax())
    D.Complete = S->CompleteMax();
  return D.Complete != Old;
}

bool ApplyCompleteToStatus(TEditItemData &D, const TOVStatusManager &Statuses) {
  const TOVStatusData *S = Statuses.FindStatus(D.StatusID);
  if (!S)
    return false;
  const TOVStatusData *Fit = TOVStatusManager::GetStatusByComplete(D.Complete, S->Group());
  if (!Fit || Fit == S)
    return false;
  D.StatusID = Fit->Id();
  ApplyStatusToComplete(D, Statuses);
  return true;
}

} // namespace zel::client
