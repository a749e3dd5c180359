#include "client/filters/CalcField.h"

#include "platform/Text.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <stdexcept>

namespace zel::client {

namespace {

using T = TExprType;

// The procedure's parameter and its own working variables besides the
// general fields.
const char *const WorkingVariables[] = {"id_task", "task_type", "is_delete", "is_enable",
                                        "edit_kind"};

constexpr size_t MaxIdentifierBytes = 31;

bool IsIdentifier(const std::string &Text) {
  if (Text.empty())
    return false;
  // ASCII only, whatever the locale: the code goes into the SQL text.
  auto Letter = [](char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_'; };
  if (!Letter(Text[0]))
    return false;
  return std::all_of(Text.begin(), Text.end(),
                     [&](char C) { return Letter(C) || (C >= '0' && C <= '9'); });
}

// A code becomes a quoted variable name in the procedure text.
void CheckCode(const std::string &Code) {
  if (!IsIdentifier(Code))
    throw ESyntaxError("Field code '" + Code +
                           "' is not valid: it must begin with a letter or '_' and hold "
                           "only letters, digits and '_'.",
                       -1, -1);
  if (Code.size() > MaxIdentifierBytes)
    throw ESyntaxError("Field code '" + Code + "' is longer than 31 characters.", -1, -1);
  for (const char *Name : WorkingVariables)
    if (platform::SameTextAscii(Code, Name))
      throw ESyntaxError("Field code '" + Code + "' is reserved.", -1, -1);
}

bool IsWholeNumber(const std::string &Text) {
  const size_t Start = !Text.empty() && Text[0] == '-' ? 1 : 0;
  return Text.size() > Start && Text.size() - Start <= 18 &&
         std::all_of(Text.begin() + static_cast<std::ptrdiff_t>(Start), Text.end(),
                     [](char C) { return C >= '0' && C <= '9'; });
}

void CollectFields(const TYLNode &Node, std::vector<const TYLNode *> &Fields) {
  if (Node.Kind() == TYLNodeKind::nkField)
    Fields.push_back(&Node);
  for (int I = 0; I < Node.ChildCount(); ++I)
    CollectFields(*Node.GetChild(I), Fields);
}

} // namespace

const std::vector<TCFGeneralField> &CFGeneralFields() {
  static const std::vector<TCFGeneralField> Fields = {
      {"name", T::etString, "varchar(512)"},
      {"id", T::etInteger, "integer"},
      {"priority", T::etInteger, "smallint"},
      {"due_date", T::etDate, "date"},
      {"complete", T::etInteger, "double precision"},
      {"start", T::etDateTime, "timestamp"},
      {"finish", T::etDateTime, "timestamp"},
      {"created_date", T::etDateTime, "timestamp"},
      {"modified_date", T::etDateTime, "timestamp"},
      {"estimated_time", T::etFloat, "double precision"},
      {"actual_time", T::etFloat, "double precision"},
      {"task_group_name", T::etString, "varchar(512)"},
      {"owner_name", T::etString, "varchar(512)"},
      {"status_name", T::etString, "varchar(255)"},
      {"due_date_flag", T::etInteger, "smallint"},
      {"all_day_flag", T::etInteger, "smallint"},
      {"time_interval_flag", T::etInteger, "smallint"},
      {"assignments", T::etString, "varchar(512)"},
      {"info", T::etInteger, "smallint"},
      {"draft_mode_flag", T::etInteger, "smallint"},
      {"attachment", T::etString, "varchar(1024)"},
      {"departments", T::etString, "varchar(512)"},
      {"recurrence_flag", T::etInteger, "smallint"},
      {"status_value", T::etInteger, "integer"},
      {"date_completed", T::etDateTime, "timestamp"},
      {"date_started", T::etDateTime, "timestamp"},
  };
  return Fields;
}

TCFCalcItem::TCFCalcItem(TCFCalculationManager *Manager, std::string Code, TExprType Type,
                         std::string Expression)
    : FManager(Manager), FCode(std::move(Code)), FType(Type), FExpression(std::move(Expression)) {
  if (!FManager)
    throw std::invalid_argument("AManager = nil");
  if (FCode.empty())
    throw std::invalid_argument("AFieldName = ''");
}

void TCFCalcItem::Compile() {
  FTree.reset();
  FReferences.clear();
  if (FExpression.empty())
    return;
  std::unique_ptr<TYLNode> Parsed = ParseExpression(FExpression);
  if (!Parsed)
    return;
  // Every result is converted to the field's type by the cast's own check.
  auto Cast = std::make_unique<TYLNode>(TYLNodeKind::nkFunction, CastFunctionName(FType));
  Cast->AddChild(std::move(Parsed));
  Cast->CheckType(FManager->TypeMap());

  std::vector<const TYLNode *> Fields;
  CollectFields(*Cast, Fields);
  std::vector<std::string> References;
  for (const TYLNode *Field : Fields) {
    std::string Name = platform::UpperAscii(Field->Text());
    if (std::find(References.begin(), References.end(), Name) != References.end())
      continue;
    if (Name == platform::UpperAscii(FCode))
      throw ESyntaxError("Cycle reference.", -1, -1);
    References.push_back(std::move(Name));
  }
  FTree = std::move(Cast);
  FReferences = std::move(References);
}

std::string TCFCalcItem::GetSQL() const {
  if (!FTree)
    return {};
  return "\"" + FCode + "\" = " + FTree->ToSQL(FManager->TypeMap()) + ";";
}

void TCFCalculationManager::Clear() { FItems.clear(); }

void TCFCalculationManager::AddGeneralFields() {
  for (const TCFGeneralField &Field : CFGeneralFields())
    AddField(Field.Code, Field.Type, std::string());
}

TCFCalcItem &TCFCalculationManager::AddField(const std::string &Code, TExprType Type,
                                             const std::string &Expression) {
  if (FindItem(Code))
    throw std::runtime_error("Field '" + Code + "' already exist.");
  FItems.push_back(std::make_unique<TCFCalcItem>(this, Code, Type, Expression));
  return *FItems.back();
}

TCFCalcItem *TCFCalculationManager::FindItem(const std::string &Code) const {
  for (const auto &Item : FItems)
    if (platform::SameTextAscii(Item->Code(), Code))
      return Item.get();
  return nullptr;
}

TCFCalcItem &TCFCalculationManager::Item(int I) const {
  if (I < 0 || I >= Count())
    throw ERangeError();
  return *FItems[static_cast<size_t>(I)];
}

TExprTypeMap TCFCalculationManager::TypeMap() const {
  TExprTypeMap Map;
  for (const auto &Item : FItems)
    Map.emplace(Item->Code(), Item->Type());
  return Map;
}

void TCFCalculationManager::Compile() {
  for (const auto &Item : FItems) {
    CheckCode(Item->Code());
    Item->Compile();
  }
  for (const auto &Item : FItems)
    CheckCycles(*Item);
}

// A depth-first walk from Root's references; a code seen once in this walk
// is not followed again, so the walk ends even on a ring that misses Root
// (that ring is reported when its own items are checked).
void TCFCalculationManager::CheckCycles(const TCFCalcItem &Root) const {
  const std::string RootCode = platform::UpperAscii(Root.Code());
  std::set<std::string> Seen;
  std::vector<const TCFCalcItem *> Pending = {&Root};
  while (!Pending.empty()) {
    const TCFCalcItem *Item = Pending.back();
    Pending.pop_back();
    for (auto It = Item->References().rbegin(); It != Item->References().rend(); ++It) {
      if (*It == RootCode)
        throw ESyntaxError("Cycle references.", -1, -1);
      if (!Seen.insert(*It).second)
        continue;
      if (const TCFCalcItem *Next = FindItem(*It))
        Pending.push_back(Next);
    }
  }
}

std::vector<std::string> TCFCalculationManager::GetCalculationOrder() const {
  std::vector<std::string> Order;
  std::set<std::string> Placed; // upper-cased
  std::vector<bool> Done(FItems.size(), false);
  for (bool Progress = true; Progress && Order.size() < FItems.size();) {
    Progress = false;
    for (size_t I = 0; I < FItems.size(); ++I) {
      if (Done[I])
        continue;
      const auto &Refs = FItems[I]->References();
      if (!std::all_of(Refs.begin(), Refs.end(),
                       [&](const std::string &Ref) { return Placed.count(Ref) > 0; }))
        continue;
      Order.push_back(FItems[I]->Code());
      Placed.insert(platform::UpperAscii(FItems[I]->Code()));
      Done[I] = true;
      Progress = true;
    }
  }
  return Order;
}

bool TCFCalculationManager::IsReferenced(const std::string &Code) const {
  const std::string Wanted = platform::UpperAscii(Code);
  for (const auto &Item : FItems) {
    const auto &Refs = Item->References();
    if (std::find(Refs.begin(), Refs.end(), Wanted) != Refs.end())
      return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// The procedure text

namespace {

const char *const ProcedureTemplate[] = {
    "ALTER PROCEDURE SP_RECALC_TASK_CF (",
    "ID_TASK BIGINT)",
    "AS",
    "declare variable \"name\" varchar(512);",
    "declare variable \"id\" integer;",
    "declare variable \"priority\" smallint;",
    "declare variable \"due_date\" date;",
    "declare variable \"complete\" double precision;",
    "declare variable \"start\" timestamp;",
    "declare variable \"finish\" timestamp;",
    "declare variable \"created_date\" timestamp;",
    "declare variable \"modified_date\" timestamp;",
    "declare variable \"estimated_time\" double precision;",
    "declare variable \"actual_time\" double precision;",
    "declare variable \"task_group_name\" varchar(512);",
    "declare variable \"owner_name\" varchar(512);",
    "declare variable \"status_name\" varchar(255);",
    "declare variable \"task_type\" smallint;",
    "declare variable \"due_date_flag\" smallint;",
    "declare variable \"all_day_flag\" smallint;",
    "declare variable \"time_interval_flag\" smallint;",
    "declare variable \"assignments\" varchar(512);",
    "declare variable \"is_delete\" smallint;",
    "declare variable \"info\" smallint;",
    "declare variable \"draft_mode_flag\" smallint;",
    "declare variable \"attachment\" varchar(1024);",
    "declare variable \"departments\" varchar(512);",
    "declare variable \"recurrence_flag\" smallint;",
    "declare variable \"status_value\" integer;",
    "declare variable \"date_completed\" timestamp;",
    "declare variable \"date_started\" timestamp;",
    "declare variable \"is_enable\" integer;",
    "declare variable \"edit_kind\" integer;",
    "/* %%VAR%% variable for CF */",
    "begin",
    "  select T.name, T.priority,",
    "    case T.task_type when 1 then T.due_date when 2 then case T.is_have_duedate when 0 then "
    "null when 1 then T.due_date end end,",
    "    T.complete,",
    "    case T.task_type when 1 then T.begin_date when 2 then case T.is_have_datetime when 0 "
    "then null when 1 then T.begin_date end end,",
    "    case T.task_type when 1 then T.end_date when 2 then case T.is_have_datetime when 0 then "
    "null when 1 then T.end_date end end,",
    "    TP.name, RO.name, S.name, T.task_type, T.is_have_duedate, T.is_all_day_task,",
    "    T.is_have_datetime, T.c_assigned_str, T.is_delete, T.created_date, "
    "T.last_modified_date,",
    "    T.estimated_time, T.actual_time, T.task_number, T.c_info_code, S.is_draft_mode,",
    "    T.c_attachment_url, T.c_department_str, T.is_recurrence, S.val, T.completed_date,",
    "    T.started_date",
    "  from tasks T",
    "  left join statuses S on S.id = T.id_status",
    "  left join tasks TP on T.id_parent = TP.id",
    "  left join resources RO on Ro.id = T.id_owner",
    "  where T.id = :id_task",
    "  into :\"name\", :\"priority\", :\"due_date\", :\"complete\", :\"start\", :\"finish\",",
    "    :\"task_group_name\", :\"owner_name\", :\"status_name\", :\"task_type\", "
    ":\"due_date_flag\",",
    "    :\"all_day_flag\", :\"time_interval_flag\", :\"assignments\", :\"is_delete\", "
    ":\"created_date\",",
    "    :\"modified_date\", :\"estimated_time\", :\"actual_time\", :\"id\", :\"info\", "
    ":\"draft_mode_flag\",",
    "    :\"attachment\", :\"departments\", :\"recurrence_flag\", :\"status_value\", "
    ":\"date_completed\",",
    "    :\"date_started\";",
    "  /* %%INIT%% Init By Null all CF */",
    "  /* %%SELECT_SRC%% Select Val for edit,Active,Not Formula CF */",
    "  /* %%CALC%% calc formula CF */",
    "  /* %%WRITE%% */",
    "  suspend;",
    "end",
};

const char *const CalculationBlock[] = {
    "  /* Calculation field - %%MCODE%% */",
    "  select is_enable,edit_kind from sp_calc_cf_options(:id_task,%%CFID%%,1/*edit for self*/) "
    "into :\"is_enable\",:\"edit_kind\";",
    "  if (\"task_type\" = 2 or (\"task_type\" = 1 and \"edit_kind\" = 3)) then",
    "  begin",
    "    begin",
    "      begin",
    "        %%EXPR%%",
    "      end",
    "      when any do",
    "      begin",
    "        %%MCODE%% = null;",
    "      end",
    "    end",
    "    execute procedure %%CFTABLE%%_IU (:id_task,%%CFID%%,:%%MCODE%%);",
    "",
    "  end",
};

// Inserts Lines directly after the first line that holds Marker (ignoring case).
void InsertAfterMarker(std::vector<std::string> &Procedure, const std::string &Marker,
                       const std::vector<std::string> &Lines) {
  const std::string Wanted = platform::UpperAscii(Marker);
  for (size_t I = 0; I < Procedure.size(); ++I)
    if (platform::UpperAscii(Procedure[I]).find(Wanted) != std::string::npos) {
      Procedure.insert(Procedure.begin() + static_cast<std::ptrdiff_t>(I) + 1, Lines.begin(),
                       Lines.end());
      return;
    }
}

} // namespace

std::string BuildCalcProcedure(TCFCalculationManager &Calc,
                               const std::vector<TCFProcedureField> &Fields) {
  for (const TCFProcedureField &Field : Fields)
    if (!IsWholeNumber(Field.ID))
      throw std::invalid_argument("Invalid custom field ID '" + Field.ID + "'.");

  std::vector<std::string> Procedure(std::begin(ProcedureTemplate), std::end(ProcedureTemplate));
  Calc.Clear();
  Calc.AddGeneralFields();
  for (const TCFProcedureField &Field : Fields)
    Calc.AddField(Field.Code, CFExprType(Field.Kind), Field.Formula);
  Calc.Compile();

  std::vector<std::string> Vars, Init, Select, Calculation;
  for (const TCFProcedureField &Field : Fields) {
    Vars.push_back("declare variable \"" + Field.Code + "\" " + CFVariableType(Field.Kind) + ";");
    Init.push_back("  \"" + Field.Code + "\" = null;");
    if (Field.Active)
      Select.push_back("  select CV.val from " + std::string(CFValueTable(Field.Kind)) +
                       " CV where CV.id_task = :id_task and CV.id_cf=" + Field.ID +
                       " and (select is_enable from sp_calc_cf_options(:id_task,CV.id_CF,1/*edit "
                       "for self*/)) = 1 into :\"" +
                       Field.Code + "\";");
  }
  for (const std::string &Code : Calc.GetCalculationOrder()) {
    const std::string SQL = Calc.FindItem(Code)->GetSQL();
    if (SQL.empty())
      continue;
    const auto Field = std::find_if(Fields.begin(), Fields.end(), [&](const TCFProcedureField &F) {
      return platform::SameTextAscii(F.Code, Code);
    });
    if (Field == Fields.end())
      continue; // only custom fields have formulas
    for (const char *Line : CalculationBlock) {
      std::string Text = platform::ReplaceAll(Line, "%%MCODE%%", "\"" + Code + "\"");
      Text = platform::ReplaceAll(Text, "%%CFTABLE%%", CFValueTable(Field->Kind));
      Text = platform::ReplaceAll(Text, "%%CFID%%", Field->ID);
      Calculation.push_back(platform::ReplaceAll(Text, "%%EXPR%%", SQL));
    }
  }
  InsertAfterMarker(Procedure, "%%VAR%%", Vars);
  InsertAfterMarker(Procedure, "%%INIT%%", Init);
  InsertAfterMarker(Procedure, "%%SELECT_SRC%%", Select);
  InsertAfterMarker(Procedure, "%%CALC%%", Calculation);

  std::string Text;
  for (const std::string &Line : Procedure)
    Text += Line + "\r\n";
  return Text;
}

std::string BuildCalcProcedure(TCFCalculationManager &Calc, const TCFManager &Definitions) {
  std::vector<TCFProcedureField> Fields;
  for (int I = 0; I < Definitions.GetFieldCount(); ++I) {
    const TCFField &Field = *Definitions.GetField(I);
    Fields.push_back({Field.ID(), Field.GetMCode(), Field.Kind(), Field.Formula(), Field.Active()});
  }
  return BuildCalcProcedure(Calc, Fields);
}

} // namespace zel::client
