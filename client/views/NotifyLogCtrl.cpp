#include "client/views/NotifyLogCtrl.h"

#include "client/connection/BridgeClientModule.h"
#include "client/core/AppConst.h"
#include "client/core/Convert.h"
#include "client/core/StatusManager.h"
#include "client/filters/CustomField.h"
#include "client/filters/FilterFormats.h"
#include "protocol/qt/QtDateTime.h"

#include <QCoreApplication>
#include <QLocale>

#include <charconv>
#include <cmath>

namespace zel::client {

namespace {

// Texts are marked for extraction where they stand.
std::string Tr(const char *Text) {
  return QCoreApplication::translate("TNotifyLogCtrl", Text).toStdString();
}

// task_log_s.description holds 1024 bytes (character set NONE): cut there,
// never inside a UTF-8 sequence, so a long value cannot fail the batch.
constexpr size_t DescriptionBytes = 1024;

std::string CutDescription(const std::string &Text) {
  if (Text.size() <= DescriptionBytes)
    return Text;
  size_t End = DescriptionBytes;
  while (End > 0 && (static_cast<unsigned char>(Text[End]) & 0xC0) == 0x80)
    --End;
  return Text.substr(0, End);
}

bool IsNumeric(const TVariant &V) {
  switch (V.Type()) {
  case TVariantType::vtBoolean:
  case TVariantType::vtInteger:
  case TVariantType::vtFloat:
  case TVariantType::vtCurrency:
  case TVariantType::vtDate: return true;
  default: return false;
  }
}

double NumberOf(const TVariant &V) {
  return V.Type() == TVariantType::vtInteger || V.Type() == TVariantType::vtBoolean
             ? static_cast<double>(V.AsInteger())
             : V.AsFloat();
}

std::string ValueText(const TVariant &V) {
  switch (V.Type()) {
  case TVariantType::vtEmpty:
  case TVariantType::vtNull: return {};
  case TVariantType::vtBoolean:
  case TVariantType::vtInteger: return IntToText(V.AsInteger());
  case TVariantType::vtCurrency: return CurrencyToText(V.AsFloat());
  case TVariantType::vtFloat:
  case TVariantType::vtDate: return FloatToText(V.AsFloat());
  case TVariantType::vtString: return V.AsString();
  }
  return {};
}

// Values compare by what they mean: empty and null alike, numbers by
// value whatever their kind, anything else by its text.
bool SameValue(const TVariant &A, const TVariant &B) {
  const bool ANone = A.IsEmpty() || A.IsNull(), BNone = B.IsEmpty() || B.IsNull();
  if (ANone || BNone)
    return ANone == BNone;
  if (IsNumeric(A) && IsNumeric(B))
    return NumberOf(A) == NumberOf(B);
  return ValueText(A) == ValueText(B);
}

std::string PriorityText(int32_t Value) {
  std::string Name = PriorityToText(Value);
  return Name.empty() ? IntToText(Value) : Name;
}

// Two decimals and " %", with "." whatever the user's locale.
std::string CompleteText(double Value) {
  char Buf[64];
  const auto R = std::to_chars(Buf, Buf + sizeof Buf, Value, std::chars_format::fixed, 2);
  return std::string(Buf, R.ptr) + " %";
}

// Whole minutes of a duration in days; seconds are dropped.
long long DurationMinutes(double Days) {
  const long long MSec = std::llround(Days * 86400000.0);
  return MSec / 60000;
}

std::string JoinNames(const TLogResourceList &Resources) {
  std::string Out;
  for (const auto &[ID, Name] : Resources)
    Out += (Out.empty() ? "" : ",") + Name;
  return Out;
}

} // namespace

TNotifyLogCtrl::TNotifyLogCtrl(Tdm_bridge_client &Module) : FModule(Module) {}

int64_t TNotifyLogCtrl::CurrentUserID() const {
  return FModule.Hooks.CurrentUserID ? FModule.Hooks.CurrentUserID() : -1;
}

void TNotifyLogCtrl::AddChange(const std::string &Key, const std::string &Description) {
  if (!Key.empty() && !Description.empty())
    FChanges[Key] = Description;
}

bool TNotifyLogCtrl::AddValueChange(const std::string &Key, const std::string &Caption,
                                    std::string &Out, const std::optional<std::string> &NewText,
                                    const std::optional<std::string> &OldText,
                                    const TVariant &NewValue, const TVariant &OldValue) {
  Out.clear();
  if (SameValue(NewValue, OldValue))
    return false;
  const std::string Old = OldText ? *OldText : ValueText(OldValue);
  const std::string New = NewText ? *NewText : ValueText(NewValue);
  Out = Caption + ": " + Old + " -> " + New;
  AddChange(Key, Out);
  return true;
}

std::string TNotifyLogCtrl::DateToLogText(bool HasDate, bool DateOnly, double Value) {
  if (!HasDate)
    return "-";
  const QDate Date = protocol::DateTimeToQDate(Value);
  if (!Date.isValid())
    return "-";
  QLocale L;
  QString S = L.toString(Date, QLocale::ShortFormat);
  if (!DateOnly)
    S += " " + L.toString(protocol::DateTimeToQTime(Value), QLocale::ShortFormat);
  return S.toStdString();
}

bool TNotifyLogCtrl::AddDateChange(const std::string &Key, const std::string &Caption,
                                   std::string &Out, bool NewDateOnly, bool OldDateOnly,
                                   bool NewHasDate, bool OldHasDate, double NewValue,
                                   double OldValue) {
  Out.clear();
  if (NewValue == OldValue && NewHasDate == OldHasDate)
    return false;
  const std::string New = DateToLogText(NewHasDate, NewDateOnly, NewValue);
  const std::string Old = DateToLogText(OldHasDate, OldDateOnly, OldValue);
  return AddValueChange(Key, Caption, Out, New, Old, TVariant(New), TVariant(Old));
}

bool TNotifyLogCtrl::AddStartTimeChange(bool OldHasDate, bool NewHasDate, std::string &Out,
                                        bool NewDateOnly, bool OldDateOnly, double NewValue,
                                        double OldValue) {
  return AddDateChange("begin_date", Tr(QT_TRANSLATE_NOOP("TNotifyLogCtrl", "Start time")), Out,
                       NewDateOnly, OldDateOnly, NewHasDate, OldHasDate, NewValue, OldValue);
}

bool TNotifyLogCtrl::AddFinishTimeChange(bool OldHasDate, bool NewHasDate, std::string &Out,
                                         bool NewDateOnly, bool OldDateOnly, double NewValue,
                                         double OldValue) {
  return AddDateChange("end_date", Tr(QT_TRANSLATE_NOOP("TNotifyLogCtrl", "Finish time")), Out,
                       NewDateOnly, OldDateOnly, NewHasDate, OldHasDate, NewValue, OldValue);
}

void TNotifyLogCtrl::AddDueDateChange(bool OldHasDate, bool NewHasDate, double NewValue,
                                      double OldValue) {
  std::string Out;
  AddDateChange("due_date", Tr(QT_TRANSLATE_NOOP("TNotifyLogCtrl", "Due date")), Out, true, true,
                NewHasDate, OldHasDate, NewValue, OldValue);
}

void TNotifyLogCtrl::AddNameChange(const std::string &Old, const std::string &New) {
  std::string Out;
  AddValueChange("name", Tr(QT_TRANSLATE_NOOP("TNotifyLogCtrl", "Name")), Out, New, Old,
                 TVariant(New), TVariant(Old));
}

void TNotifyLogCtrl::AddPriorityChange(int32_t Old, int32_t New) {
  std::string Out;
  AddValueChange("priority", Tr(QT_TRANSLATE_NOOP("TNotifyLogCtrl", "Priority")), Out,
                 PriorityText(New), PriorityText(Old), TVariant(New), TVariant(Old));
}

void TNotifyLogCtrl::AddParentChange(int64_t OldID, int64_t NewID, const std::string &NewText,
                                     const std::string &OldText) {
  std::string Out;
  AddValueChange("id_parent", Tr(QT_TRANSLATE_NOOP("TNotifyLogCtrl", "Task Group")), Out, NewText,
                 OldText, TVariant(static_cast<long long>(NewID)),
                 TVariant(static_cast<long long>(OldID)));
}

void TNotifyLogCtrl::AddStatusChange(int32_t OldID, int32_t NewID) {
  auto Text = [this](int32_t ID) {
    if (FStatusManager)
      if (const TOVStatusData *S = FStatusManager->FindStatus(ID))
        return S->GetDisplayText();
    return IntToText(ID);
  };
  std::string Out;
  AddValueChange("id_status", Tr(QT_TRANSLATE_NOOP("TNotifyLogCtrl", "Status")), Out, Text(NewID),
                 Text(OldID), TVariant(NewID), TVariant(OldID));
}

void TNotifyLogCtrl::AddCompleteChange(double Old, double New) {
  std::string Out;
  AddValueChange("complete", Tr(QT_TRANSLATE_NOOP("TNotifyLogCtrl", "Complete")), Out,
                 CompleteText(New), CompleteText(Old), TVariant(New), TVariant(Old));
}

void TNotifyLogCtrl::AddDurationChange(const std::optional<double> &Old,
                                       const std::optional<double> &New, const std::string &Caption,
                                       const std::string &Key) {
  auto Minutes = [](const std::optional<double> &V) {
    return V ? TVariant(DurationMinutes(*V)) : TVariant::Null();
  };
  std::string Out;
  AddValueChange(Key, Caption, Out, DurationDisplayText(New.value_or(0)),
                 DurationDisplayText(Old.value_or(0)), Minutes(New), Minutes(Old));
}

void TNotifyLogCtrl::AddEstimatedTimeChange(const std::optional<double> &Old,
                                            const std::optional<double> &New) {
  AddDurationChange(Old, New, Tr(QT_TRANSLATE_NOOP("TNotifyLogCtrl", "Estimated Time")),
                    "estimated_time");
}

void TNotifyLogCtrl::AddActualTimeChange(const std::optional<double> &Old,
                                         const std::optional<double> &New) {
  AddDurationChange(Old, New, Tr(QT_TRANSLATE_NOOP("TNotifyLogCtrl", "Actual Time")),
                    "actual_time");
}

void TNotifyLogCtrl::AddNoteChange(const std::string &Old, const std::string &New) {
  if (Old != New)
    AddChange("note", Tr(QT_TRANSLATE_NOOP("TNotifyLogCtrl", "Note has been changed")));
}

void TNotifyLogCtrl::AddAssignedChange(const TLogResourceList &Resources) {
  if (!Resources.empty())
    AddChange("assigned",
              Tr(QT_TRANSLATE_NOOP("TNotifyLogCtrl", "New Assignments: ")) + JoinNames(Resources));
}

void TNotifyLogCtrl::AddUnassignedChange(const TLogResourceList &Resources) {
  if (!Resources.empty())
    AddChange("unassigned", Tr(QT_TRANSLATE_NOOP("TNotifyLogCtrl", "Removed Assignments: ")) +
                                JoinNames(Resources));
}

void TNotifyLogCtrl::AddGlobalChange(const std::string &Text) { AddChange("_global_", Text); }

void TNotifyLogCtrl::AddAttachmentChange() {
  AddChange("attachment", Tr(QT_TRANSLATE_NOOP("TNotifyLogCtrl", "Attachment has been changed")));
}

void TNotifyLogCtrl::AddCommentChange() {
  AddChange("comment", Tr(QT_TRANSLATE_NOOP("TNotifyLogCtrl", "Comment has been changed")));
}

void TNotifyLogCtrl::AddCustomFieldChanges(const TCFManager &Manager,
                                           const std::map<std::string, TVariant> &NewValues,
                                           const std::vector<std::string> &EditableIDs,
                                           const std::map<std::string, TVariant> &OldValues) {
  auto Lookup = [](const std::map<std::string, TVariant> &Values, const std::string &ID) {
    auto It = Values.find(ID);
    return It == Values.end() ? TVariant() : It->second;
  };
  for (const std::string &ID : EditableIDs) {
    const TCFField *Field = Manager.FindField(ID);
    if (!Field || !Field->Active() || Field->IsCalculated())
      continue;
    const TVariant Old = Lookup(OldValues, ID), New = Lookup(NewValues, ID);
    const std::string Key = "CF" + ID;
    if (Field->Kind() == TCFFieldKind::cfkDuration) {
      auto Days = [](const TVariant &V) {
        return V.IsEmpty() || V.IsNull() ? std::optional<double>() : NumberOf(V);
      };
      AddDurationChange(Days(Old), Days(New), Field->Title(), Key);
    } else {
      std::string Out;
      AddValueChange(Key, Field->Title(), Out, Field->ValueToText(New, true),
                     Field->ValueToText(Old, true), New, Old);
    }
  }
}

void TNotifyLogCtrl::CollectChanges(const TLogItemSave &S) {
  ClearChanges();
  const TLogItemValues &O = S.Old, &N = S.New;
  if (S.IsNew) {
    AddGlobalChange(Tr(QT_TRANSLATE_NOOP("TNotifyLogCtrl", "Task has been created")));
  } else {
    AddNameChange(O.Name, N.Name);
    if (S.UsePriority)
      AddPriorityChange(O.Priority, N.Priority);
    if (S.UseParent)
      AddParentChange(O.ParentID, N.ParentID, N.ParentText, O.ParentText);
    if (S.UseStatus)
      AddStatusChange(O.StatusID, N.StatusID);
    if (S.UseComplete)
      AddCompleteChange(O.Complete, N.Complete);
    if (S.UseEstimatedTime)
      AddEstimatedTimeChange(O.EstimatedTime, N.EstimatedTime);
    if (S.UseActualTime)
      AddActualTimeChange(O.ActualTime, N.ActualTime);
    if (S.UseDateTime) {
      std::string Out;
      AddStartTimeChange(O.HasDateTime, N.HasDateTime, Out, N.AllDay, O.AllDay, N.Start, O.Start);
      AddFinishTimeChange(O.HasDateTime, N.HasDateTime, Out, N.AllDay, O.AllDay, N.Finish,
                          O.Finish);
      AddDueDateChange(O.HasDueDate, N.HasDueDate, N.DueDate, O.DueDate);
    }
    if (S.UseNote) {
      AddNoteChange(O.NotePlain, N.NotePlain);
      if (S.AttachmentsChanged)
        AddAttachmentChange();
    }
    if (S.CFManager && (!N.CustomValues.empty() || !O.CustomValues.empty()))
      AddCustomFieldChanges(*S.CFManager, N.CustomValues, S.EditableFieldIDs, O.CustomValues);
  }
  AddAssignedChange(S.Assigned);
  AddUnassignedChange(S.Unassigned);
  // An empty editor holds one empty line; anything else is a comment.
  if (!S.NewComment.empty())
    AddCommentChange();
}

void TNotifyLogCtrl::PrepareTaskForEvents(int64_t TaskID, int32_t EventKey) {
  if (FEventKey != 0)
    return;
  protocol::TFBCommand &Command = FModule.GetCurrentCommand();
  const int32_t Key = EventKey != 0 ? EventKey : FModule.GetReservedID();
  Command.AddSQL("execute procedure SP_PREPARE_TASK_FOR_EVENTS(" + IntToText(Key) + ", " +
                 IntToText(TaskID) + ", " + IntToText(CurrentUserID()) + ")");
  FEventKey = Key;
}

void TNotifyLogCtrl::WriteTaskLog(int64_t TaskID, int64_t TaskLogID, std::string &Out) {
  Out.clear();
  if (FChanges.empty()) {
    FEventKey = 0;
    return;
  }
  // A failure below must not leave the key pending for the next save.
  const int32_t Key = FEventKey;
  FEventKey = 0;
  protocol::TFBCommand &Command = FModule.GetCurrentCommand();

  FBuilder.Clear();
  FBuilder.SetTableName("task_log");
  FBuilder.AddValue("id_task", TVariant(static_cast<long long>(TaskID)));
  FBuilder.AddValue("id", TVariant(static_cast<long long>(TaskLogID)));
  FBuilder.AddValue("id_resource", TVariant(static_cast<long long>(CurrentUserID())));
  Command.AddSQL(FBuilder.GetInsertSQL());

  FBuilder.Clear();
  FBuilder.SetTableName("task_log_s");
  FBuilder.AddValue("id_task_log", TVariant(static_cast<long long>(TaskLogID)));
  auto AddRow = [&](const std::string &Key, const std::string &Description) {
    FBuilder.AddString("field_name", Key);
    FBuilder.AddString("description", CutDescription(Description));
    Command.AddSQL(FBuilder.GetInsertSQL());
    Out += (Out.empty() ? "" : "\r") + Description;
  };
  for (const char *Key : TaskLogFieldKeys)
    if (auto It = FChanges.find(Key); It != FChanges.end())
      AddRow(It->first, It->second);
  for (const auto &[Key, Description] : FChanges)
    if (Key.starts_with("CF"))
      AddRow(Key, Description);

  protocol::TFBSQLQuery &Q =
      Command.AddSQL("execute procedure sp_w_events_by_tasklog(:id_task_log, :id_user, :id_key)");
  SetIDParam(Q.ParamByName("id_task_log"), TaskLogID);
  SetIDParam(Q.ParamByName("id_user"), CurrentUserID());
  if (Key > 0)
    SetIDParam(Q.ParamByName("id_key"), Key);
  else
    Q.ParamByName("id_key").Clear();
}

} // namespace zel::client
