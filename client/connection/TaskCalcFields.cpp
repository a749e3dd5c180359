#include "client/connection/TaskCalcFields.h"

#include "client/core/AppConst.h"
#include "client/core/StatusManager.h"
#include "client/core/Utils.h"
#include "platform/Text.h"
#include "protocol/qt/QtDateTime.h"

#include <algorithm>
#include <cmath>

namespace zel::client {

using namespace protocol;

namespace {

constexpr int ttGroup = 1, ttTask = 2;

const TField *FieldOf(const TMemData &Data, const char *Name) { return Data.FindField(Name); }

bool Has(const TMemData &Data, const char *Name) { return FieldOf(Data, Name) != nullptr; }

// A field's whole-number value; 0 when missing or null.
int64_t IntOf(const TMemData &Data, const char *Name) {
  const TField *F = FieldOf(Data, Name);
  return F && !F->IsNull() ? F->AsLargeInt() : 0;
}

// A date-time field's value; none when missing or null.
std::optional<double> DateOf(const TMemData &Data, const char *Name) {
  const TField *F = FieldOf(Data, Name);
  if (!F || F->IsNull())
    return std::nullopt;
  return F->AsDateTime();
}

// Days are whole numbers; a date-time before the epoch keeps its fraction as
// the time of day, so the day is the whole part towards zero.
double DayOf(double Value) { return std::trunc(Value); }

// Characters of UTF-8 text.
size_t Length(const std::string &Text) {
  return static_cast<size_t>(std::count_if(Text.begin(), Text.end(), [](char C) {
    return (static_cast<unsigned char>(C) & 0xC0) != 0x80;
  }));
}

std::string PadTo(const std::string &Text, size_t Width) {
  const size_t L = Length(Text);
  return L < Width ? Text + std::string(Width - L, ' ') : Text;
}

std::vector<std::string> Split(const std::string &Text) {
  std::vector<std::string> Out;
  SplitText(Text, ",;", Out);
  return Out;
}

// DISP_PARENT, DISP_RESOURCE ... of the current record.
std::string TextOf(const TMemData &Data, const char *Name) {
  const TField *F = FieldOf(Data, Name);
  return F && !F->IsNull() ? F->AsString() : std::string();
}

} // namespace

const TCustomFieldDef *TCustomFieldDefs::Find(const std::string &ID) const {
  auto It = FDefs.find(ID);
  return It == FDefs.end() ? nullptr : &It->second;
}

TTaskCalcFields::TTaskCalcFields(const TOVAppPropertiesMng &Props, std::function<double()> Now,
                                 std::function<const TOVStatusManager *()> Statuses,
                                 const TCustomFieldDefs &CustomFields, QLocale Locale)
    : FProps(Props), FNow(std::move(Now)), FStatuses(std::move(Statuses)),
      FCustomFields(CustomFields), FLocale(std::move(Locale)) {}

std::string TTaskCalcFields::DateText(double Value) const {
  return FLocale.toString(DateTimeToQDate(Value), QLocale::ShortFormat).toStdString();
}

std::string TTaskCalcFields::DateTimeText(double Value) const {
  return DateText(Value) + " " +
         FLocale.toString(DateTimeToQTime(Value), QLocale::ShortFormat).toStdString();
}

std::optional<std::string> TTaskCalcFields::GrantSummary(const TMemData &Data) {
  const int64_t Type = IntOf(Data, "task_type");
  auto Letter = [&](const char *Field, char L) {
    return IntOf(Data, Field) == 1 ? std::string(1, L) : std::string("-");
  };
  if (Type == ttGroup)
    return Letter("grant_create", 'C') + Letter("grant_edit", 'E') + Letter("grant_delete", 'D') +
           Letter("grant_editgrant", 'P');
  if (Type == ttTask)
    return Letter("grant_edit", 'E') + Letter("grant_delete", 'D');
  return std::nullopt;
}

std::optional<TFieldValue> TTaskCalcFields::TimeLeft(const TMemData &Data) const {
  if (IntOf(Data, "task_type") != ttTask)
    return std::nullopt;
  const TField *Complete = FieldOf(Data, "complete");
  const bool Done = Complete && !Complete->IsNull() && Complete->AsFloat() >= 100;
  const double Now = FNow();
  if (const auto Due = DateOf(Data, "due_date")) {
    if (Done)
      return TFieldValue();
    return TFieldValue(DayOf(*Due) + 1 - Now);
  }
  if (const auto End = DateOf(Data, "end_date")) {
    if (Done)
      return TFieldValue();
    if (IntOf(Data, "IS_ALL_DAY_TASK") == 1)
      return TFieldValue(DayOf(*End) - Now);
    return TFieldValue(*End - Now);
  }
  return std::nullopt;
}

TTaskCalcFields::TOverdue TTaskCalcFields::Overdue(const TMemData &Data) const {
  TOverdue R;
  if (IntOf(Data, "task_type") != ttTask)
    return R;
  const TField *Complete = FieldOf(Data, "complete");
  if (Complete && !Complete->IsNull() && Complete->AsFloat() >= 100)
    return R;
  const double Now = FNow();
  const bool AllDay = IntOf(Data, "IS_ALL_DAY_TASK") == 1;
  std::optional<double> Reference;
  if (const auto Due = DateOf(Data, "due_date")) {
    R.IsOverdue = *Due < Now;
    Reference = Due;
  } else if (const auto End = DateOf(Data, "end_date")) {
    Reference = End;
    if (*End < Now && !AllDay)
      R.IsOverdue = true;
    else
      R.IsOverdue = AllDay && DayOf(Now) >= DayOf(*End);
  }
  if (!Reference)
    return R;
  const double D = *Reference - Now;
  const double O1 = FProps.DurationOverdue1(), O2 = FProps.DurationOverdue2();
  // The later assignment wins: the smaller window decides.
  if (O2 < O1) {
    if (D < O1)
      R.ColorKind = 2;
    if (D < O2)
      R.ColorKind = 1;
  } else {
    if (D < O2)
      R.ColorKind = 1;
    if (D < O1)
      R.ColorKind = 2;
  }
  if (D < 0)
    R.ColorKind = -1;
  return R;
}

std::string TTaskCalcFields::CustomFieldGetText(const TField &Field) const {
  const std::string &Name = Field.FieldName();
  if (Name.size() < 3 || !platform::SameTextAscii(Name.substr(0, 3), "CF_"))
    return {};
  const TMemData &Data = Field.DataSet();
  if (!Has(Data, "CFLIST") || Field.IsNull())
    return {};
  const std::string ID = Name.substr(3);
  const std::vector<std::string> Listed = Split(TextOf(Data, "CFLIST"));
  if (std::find(Listed.begin(), Listed.end(), ID) == Listed.end())
    return {};
  const int64_t Type = IntOf(Data, "task_type");
  if (Type == ttGroup) {
    if (!Has(Data, "CFVIEW_AG_LIST") || !FCustomFields.Exists)
      return {};
    const std::vector<std::string> Pairs = Split(TextOf(Data, "CFVIEW_AG_LIST"));
    std::string DefID = "0";
    for (size_t I = 0; I + 1 < Pairs.size(); I += 2)
      if (Pairs[I] == ID) {
        DefID = Pairs[I + 1];
        break;
      }
    if (DefID == "0" || DefID == "-1")
      return Field.AsString();
    const TCustomFieldDef *Def = FCustomFields.Find(DefID);
    return Def && Def->ValueToText ? Def->ValueToText(Field) : std::string();
  }
  if (Type == ttTask) {
    const TCustomFieldDef *Def = FCustomFields.Find(ID);
    return Def && Def->ValueToText ? Def->ValueToText(Field) : std::string();
  }
  return {};
}

std::vector<std::string> TTaskCalcFields::FoldColumns(std::vector<std::string> Lines) {
  while (Lines.size() > 3) {
    size_t Width = 0;
    for (size_t I = 0; I < 3; ++I)
      Width = std::max(Width, Length(Lines[I]));
    const size_t Moved = std::min<size_t>(3, Lines.size() - 3);
    for (size_t I = 0; I < Moved; ++I)
      Lines[I] = PadTo(Lines[I], Width) + "    " + Lines[3 + I];
    Lines.erase(Lines.begin() + 3, Lines.begin() + 3 + static_cast<std::ptrdiff_t>(Moved));
  }
  return Lines;
}

TFieldValue TTaskCalcFields::CustomFieldInfo(const TSharedDataSet &Set) const {
  const TMemData &Data = Set.Data();
  const std::vector<std::string> IDs = Split(TextOf(Data, "CFVIEW_LIST"));
  if (IDs.empty())
    return TFieldValue();
  std::vector<const TCustomFieldDef *> Defs;
  for (const std::string &ID : IDs)
    if (const TCustomFieldDef *D = FCustomFields.Find(ID))
      Defs.push_back(D);
  std::stable_sort(
      Defs.begin(), Defs.end(),
      [](const TCustomFieldDef *A, const TCustomFieldDef *B) { return A->Follow < B->Follow; });
  std::vector<std::string> Lines;
  for (size_t I = 0; I < Defs.size(); ++I) {
    if (!Defs[I]->Active)
      continue;
    const size_t Block = I / 3 * 3;
    size_t Width = 0;
    for (size_t J = Block; J < std::min(Block + 3, Defs.size()); ++J)
      Width = std::max(Width, Length(Defs[J]->Title));
    // A definition whose column the dataset lacks shows an empty value.
    const std::string Field = "CF_" + Defs[I]->ID;
    const std::string Value = Data.FindField(Field) ? Set.DisplayText(Field) : std::string();
    Lines.push_back(PadTo(Defs[I]->Title, Width) + " : " + Value);
  }
  std::string Out;
  for (const std::string &L : FoldColumns(std::move(Lines)))
    Out += (Out.empty() ? "" : "\n") + L;
  return TFieldValue(platform::Trim(Out));
}

void TTaskCalcFields::Bind(TSharedDataSets &Sets) {
  // Calculated fields of the task datasets.
  for (TSharedDataSet *Set : {&Sets.qTaskList, &Sets.qTaskTree, &Sets.qCalendar}) {
    const TMemData &Data = Set->Data();
    if (Has(Data, "GrantSummary"))
      Set->SetCalcHook("GrantSummary", [](TField &F) {
        if (auto S = GrantSummary(F.DataSet()))
          F.SetAsString(*S);
      });
    if (Has(Data, "TimeLeft"))
      Set->SetCalcHook("TimeLeft", [this](TField &F) {
        if (auto V = TimeLeft(F.DataSet()))
          F.SetAsVariant(*V);
      });
    if (Has(Data, "is_overdue")) {
      Set->SetCalcHook("is_overdue",
                       [this](TField &F) { F.SetAsBoolean(Overdue(F.DataSet()).IsOverdue); });
      if (Has(Data, "before_overdue_color_kind"))
        Set->SetCalcHook("before_overdue_color_kind",
                         [this](TField &F) { F.SetAsInteger(Overdue(F.DataSet()).ColorKind); });
    }
    if (Has(Data, "CFVIEW_LIST") && Has(Data, "CFVIEW_DATA"))
      Set->SetCalcHook("CFVIEW_DATA",
                       [this, Set](TField &F) { F.SetAsVariant(CustomFieldInfo(*Set)); });
  }
  if (Has(Sets.qTaskComments.Data(), "FieldResPlusDate"))
    Sets.qTaskComments.SetCalcHook("FieldResPlusDate", [this](TField &F) {
      const TMemData &D = F.DataSet();
      const auto Modified = DateOf(D, "DATE_MODIFIED");
      F.SetAsString("'" + TextOf(D, "DISP_RESOURCE") + "' at " +
                    (Modified ? DateTimeText(*Modified) : std::string()));
    });

  // Shown texts; a null value always shows as empty text.
  auto Bound = [](TSharedDataSet &Set, const char *Field, auto Text) {
    if (Has(Set.Data(), Field))
      Set.SetTextHook(Field,
                      [Text](const TField &F) { return F.IsNull() ? std::string() : Text(F); });
  };
  const auto Duration = [this](const TField &F) {
    return FormatDuration(FProps.DTRoundType(), F.AsFloat());
  };
  const auto DateOnly = [this](const TField &F) { return DateText(F.AsDateTime()); };
  const auto DateTime = [this](const TField &F) { return DateTimeText(F.AsDateTime()); };
  const auto BeginEnd = [this](const TField &F) {
    const TField *AllDay = F.DataSet().FindField("IS_ALL_DAY_TASK");
    const bool Timed = AllDay && !AllDay->IsNull() && AllDay->AsLargeInt() == 0;
    return Timed ? DateTimeText(F.AsDateTime()) : DateText(F.AsDateTime());
  };
  for (TSharedDataSet *Set : {&Sets.qTaskList, &Sets.qTaskTree}) {
    for (const char *F : {"ESTIMATED_TIME", "ACTUAL_TIME", "TimeLeft"})
      Bound(*Set, F, Duration);
    for (const char *F : {"BEGIN_DATE", "END_DATE"})
      Bound(*Set, F, BeginEnd);
    Bound(*Set, "DUE_DATE", DateOnly);
    for (const char *F : {"CREATED_DATE", "LAST_MODIFIED_DATE", "completed_date", "started_date"})
      Bound(*Set, F, DateTime);
  }
  for (TSharedDataSet *Set : {&Sets.qReminder, &Sets.qCalendar})
    Bound(*Set, "DUE_DATE", DateOnly);
  for (const char *F : {"completed_date", "started_date", "BEGIN_DATE", "END_DATE"})
    Bound(Sets.qCalendar, F, DateTime);
  Bound(Sets.qTaskList, "ID_PARENT",
        [](const TField &F) { return TextOf(F.DataSet(), "DISP_PARENT"); });
  Bound(Sets.qTaskList, "ID_STATUS", [this](const TField &F) {
    const TOVStatusManager *M = FStatuses ? FStatuses() : nullptr;
    const TOVStatusData *S = M ? M->FindStatus(F.AsInteger()) : nullptr;
    if (!S)
      return std::string();
    return "(" + S->Name() + ")" + (S->Group() ? S->Group()->Name() : std::string());
  });
  Bound(Sets.qTaskList, "PRIORITY", [](const TField &F) { return PriorityToText(F.AsInteger()); });
}

} // namespace zel::client
