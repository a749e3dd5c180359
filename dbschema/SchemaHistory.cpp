#include "dbschema/SchemaHistory.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "dbschema/ScriptRunner.h"
#include "dbschema/SqlText.h"
#include "platform/Text.h"

namespace zel::db {
namespace {

// The step that added each table (a whole table) or column ("TABLE.COLUMN");
// everything else stood from the start.
struct TAddition {
  int Version;
  const char *Item;
};
const TAddition kAdditions[] = {
    {6, "CUSTOM_FIELDS"},
    {6, "CF_ARRAY"},
    {6, "CF_CURRENCY"},
    {6, "CF_DATE"},
    {6, "CF_DATETIME"},
    {6, "CF_INTEGER"},
    {6, "CF_STRING"},
    {6, "CF_TIME"},
    {7, "RESOURCE_WATCH"},
    {7, "TASK_WATCH"},
    {7, "CUSTOM_FIELDS.NAME"},
    {8, "TASK_LOG"},
    {8, "TASK_LOG_S"},
    {8, "TASK_COMMENTS"},
    {10, "STATUS_GROUPS"},
    {10, "STATUSES.COLOR"},
    {10, "STATUSES.BITMAP"},
    {10, "STATUSES.ID_STATUS_GROUP"},
    {12, "ATTACHMENTS.NOTE"},
    {15, "CALENDAR_RESOURCE_ORDER"},
    {18, "TASKS.IS_RECURRENCE"},
    {18, "TASKS.RECURRENCE"},
    {36, "CF_TASK_AG"},
    {38, "TMP_DATA"},
    {38, "TASKS.C_SUBTASK_COUNT"},
    {38, "TASKS.C_ASSIGNED_STR"},
    {38, "TASKS.C_INFO_CODE"},
    {38, "TASKS.C_ATTACHMENT_URL"},
    {38, "TASKS.C_ID_ATTACHMENT"},
    {38, "TASKS.C_DEPARTMENT_STR"},
    {38, "TASKS.C_CFVIEW_LIST"},
    {38, "TASKS.C_RESOURCE_ID_LIST"},
    {38, "TASKS.C_CFVIEW_AG_LIST"},
    {38, "CUSTOM_FIELDS.KIND"},
    {38, "STATUSES.VAL"},
    {41, "CF_TASK_OPTIONS"},
    {42, "TASKS.C_CF_LIST"},
    {43, "TASKS.IS_ARCH"},
    {43, "TASKS.IS_HAVE_DEF_ASSIGNMENTS"},
    {46, "TASKS.COMPLETED_DATE"},
    {55, "EMAIL_MSGS"},
    {55, "EMAIL_PARTS"},
    {55, "RESOURCES.IS_SEND_TO_EMAIL"},
    {58, "OUTLOOK_ENTRYIDS"},
    {59, "TASKS.STARTED_DATE"},
    {69, "LAYOUTS"},
    {72, "TASKS.ID_STATUS_GROUP"},
    {73, "REMINDER_EMAILS"},
    {73, "EMAIL_MSGS.SENDING_STAMP"},
    {73, "TASKS.MODIFIED_STAMP"},
    {74, "TASKS.REMINDER_MSG"},
    {75, "LAYOUTS.LAYOUT_TYPE"},
    {75, "LAYOUTS.IS_CURRENT"},
    {77, "TASKS.C_PATH"},
    {79, "LANGS"},
    {79, "LANG_MSGS"},
};

// Data conversion and maintenance that a step runs after its table
// changes (PSQL blocks end with "^" and run under that terminator).
struct TStepData {
  int Version;
  const char *SQL;
  bool Psql;
};
const TStepData kStepData[] = {
    {8, "EXECUTE PROCEDURE SP_CONVERT_TASKS_LOG;", false},
    // statuses of earlier versions join one workflow
    {10,
     "EXECUTE BLOCK AS DECLARE ID_SG BIGINT; BEGIN"
     " IF (EXISTS (SELECT 1 FROM STATUSES)) THEN BEGIN"
     " ID_SG = GEN_ID(GEN_MAIN_ID, 1);"
     " INSERT INTO STATUS_GROUPS (ID, NAME, FOLLOW, IS_ACTIVE) VALUES (:ID_SG, 'Default', :ID_SG, "
     "1);"
     " UPDATE STATUSES SET ID_STATUS_GROUP = :ID_SG; END END^",
     true},
    {47, "EXECUTE PROCEDURE SP_ATTACH_CF_TO_ROOT;", false},
    {50, "EXECUTE PROCEDURE SP_UPDATE_ACCESS_RESOURCE_WRAP(NULL, NULL, NULL, 1);", false},
    {50, "EXECUTE PROCEDURE SP_UPDATE_ACCESS_RESOURCE_WRAP(NULL, NULL, NULL, 0);", false},
    {50, "EXECUTE PROCEDURE SP_RECALC_ALL_TASKS;", false},
    {75, "UPDATE LAYOUTS SET LAYOUT_TYPE = 1 WHERE LAYOUT_TYPE IS NULL;", false},
    {90, "EXECUTE PROCEDURE SP_FIX_CFKIND5;", false},
    {97, "EXECUTE PROCEDURE SP_RECALC_ALL_TASKS;", false},
    // the last step recomputes with the procedures of this version
    {99, "EXECUTE PROCEDURE SP_UPDATE_ACCESS_RESOURCE_WRAP(NULL, NULL, NULL, 1);", false},
    {99, "EXECUTE PROCEDURE SP_UPDATE_ACCESS_RESOURCE_WRAP(NULL, NULL, NULL, 0);", false},
    {99, "EXECUTE PROCEDURE SP_RECALC_ALL_TASKS;", false},
};

// Written by the desktop client; the last step leaves its body alone.
const char *const kClientProcedure = "SP_RECALC_TASK_CF";

int AddedIn(const std::string &Item) {
  for (const TAddition &A : kAdditions)
    if (Item == A.Item)
      return A.Version;
  return 1;
}

// Position of the first character that is neither blank nor comment.
size_t CodeStart(const std::string &Text) {
  size_t P = 0;
  while (P < Text.size()) {
    if (std::isspace(static_cast<unsigned char>(Text[P]))) {
      ++P;
    } else if ((Text.compare(P, 2, "/*") == 0 || Text.compare(P, 2, "--") == 0)) {
      P += SkipLexeme(Text, P);
    } else {
      break;
    }
  }
  return P;
}

std::vector<std::string> Words(const std::string &Head) {
  std::istringstream In(Head);
  std::vector<std::string> Out;
  for (std::string W; In >> W;)
    Out.push_back(W);
  return Out;
}

// The identifier that follows the words Before in Head ("" when absent).
std::string NameAfter(const std::string &Head, const std::string &Before) {
  const size_t P = Head.find(Before);
  if (P == std::string::npos)
    return {};
  std::string Rest = Head.substr(P + Before.size());
  const auto W = Words(Rest);
  if (W.empty())
    return {};
  std::string N = W[0];
  const size_t Paren = N.find('(');
  return Paren == std::string::npos ? N : N.substr(0, Paren);
}

// The names inside the first "( ... )" after From, split by commas.
std::vector<std::string> ListIn(const std::string &Head, size_t From) {
  std::vector<std::string> Out;
  const size_t Open = Head.find('(', From), Close = Head.find(')', Open);
  if (Open == std::string::npos || Close == std::string::npos)
    return Out;
  std::string Item;
  std::istringstream In(Head.substr(Open + 1, Close - Open - 1));
  while (std::getline(In, Item, ','))
    Out.push_back(platform::Trim(Item));
  return Out;
}

enum TKind {
  skBase,
  skShell,
  skTable,
  skView,
  skConstraint,
  skIndex,
  skTrigger,
  skBody,
  skGrant,
  skData,
  skSet
};

struct TStatement {
  TKind Kind;
  std::string Text; // as the creation script has it, without terminator
  bool Psql;        // runs under the "^" terminator
  std::string Name; // table, procedure or trigger
  int Version = 1;  // for tables, constraints and indices: when it can stand
};

// One table of the creation script, split into its columns.
struct TTable {
  std::string Name;
  std::string Header;  // "CREATE TABLE X (" or the temporary-table form
  std::string Trailer; // ")" or ") ON COMMIT DELETE ROWS"
  std::vector<std::pair<std::string, std::string>> Columns; // name, definition
};

TTable SplitTable(const std::string &Name, const std::string &Text) {
  TTable T;
  T.Name = Name;
  const size_t Open = Text.find('('), Close = Text.rfind(')');
  T.Header = platform::Trim(Text.substr(CodeStart(Text), Open - CodeStart(Text) + 1));
  T.Trailer = platform::Trim(Text.substr(Close));
  std::istringstream In(Text.substr(Open + 1, Close - Open - 1));
  for (std::string Line; std::getline(In, Line);) {
    Line = platform::Trim(Line);
    if (!Line.empty() && Line.back() == ',')
      Line.pop_back();
    if (Line.empty())
      continue;
    T.Columns.emplace_back(platform::UpperAscii(Words(Line)[0]), Line);
  }
  return T;
}

class TCreationScript {
public:
  explicit TCreationScript(const std::string &Script) {
    for (const TScriptStatement &S : SplitScript(Script))
      Add(S);
  }

  std::vector<TStatement> Statements;
  std::map<std::string, TTable> Tables;
  std::set<std::string> DomainsWithDefault;

private:
  void Add(const TScriptStatement &S) {
    TStatement St{skData, S.Text, S.Terminator != ";", {}, 1};
    const std::string Head = NormalizedHead(S.Text, 400);
    const auto W = Words(Head);
    auto Starts = [&Head](const char *Prefix) { return Head.rfind(Prefix, 0) == 0; };
    if (Starts("SET ")) {
      St.Kind = skSet;
    } else if (Starts("CREATE DOMAIN")) {
      St.Kind = skBase;
      if (Head.find(" DEFAULT ") != std::string::npos)
        DomainsWithDefault.insert(NameAfter(Head, "CREATE DOMAIN"));
    } else if (Starts("CREATE SEQUENCE") || Starts("CREATE GENERATOR") ||
               Starts("CREATE EXCEPTION") || Starts("CREATE FUNCTION")) {
      St.Kind = skBase;
    } else if (Starts("CREATE PROCEDURE")) {
      St.Kind = skShell;
      St.Name = NameAfter(Head, "CREATE PROCEDURE");
    } else if (Starts("CREATE TABLE") || Starts("CREATE GLOBAL TEMPORARY TABLE")) {
      St.Kind = skTable;
      St.Name = NameAfter(Head, "TABLE");
      St.Version = AddedIn(St.Name);
      Tables[St.Name] = SplitTable(St.Name, S.Text);
    } else if (Starts("CREATE VIEW") || Starts("CREATE OR ALTER VIEW")) {
      St.Kind = skView;
    } else if (Starts("ALTER TABLE") && Head.find(" ADD CONSTRAINT ") != std::string::npos) {
      St.Kind = skConstraint;
      St.Name = NameAfter(Head, "ALTER TABLE");
      St.Version = VersionOf(St.Name, ListIn(Head, 0));
      const size_t Ref = Head.find(" REFERENCES ");
      if (Ref != std::string::npos)
        St.Version = std::max(St.Version, AddedIn(NameAfter(Head, " REFERENCES ")));
    } else if (Starts("CREATE") && Head.find(" INDEX ") != std::string::npos) {
      St.Kind = skIndex;
      St.Name = NameAfter(Head, " ON ");
      St.Version = VersionOf(St.Name, ListIn(Head, Head.find(" ON ")));
    } else if (Starts("CREATE TRIGGER")) {
      St.Kind = skTrigger;
    } else if (Starts("ALTER PROCEDURE")) {
      St.Kind = skBody;
      St.Name = NameAfter(Head, "ALTER PROCEDURE");
    } else if (Starts("GRANT")) {
      St.Kind = skGrant;
    }
    Statements.push_back(std::move(St));
  }

  int VersionOf(const std::string &Table, const std::vector<std::string> &Columns) const {
    int V = AddedIn(Table);
    for (const std::string &C : Columns)
      V = std::max(V, AddedIn(Table + "." + platform::UpperAscii(C)));
    return V;
  }
};

// Writes statements, switching the terminator as they need it.
class TScriptWriter {
public:
  void Add(const std::string &Text, bool Psql) {
    if (Psql != FPsql) {
      FOut << (Psql ? "SET TERM ^ ;\n\n" : "SET TERM ; ^\n\n");
      FPsql = Psql;
    }
    FOut << platform::Trim(Text) << (Psql ? "^" : ";") << "\n\n";
  }
  std::string Done() {
    Add("commit", false);
    return FOut.str();
  }

private:
  std::ostringstream FOut;
  bool FPsql = false;
};

// "CREATE <what>" of Text becomes "CREATE OR ALTER <what>".
std::string CreateOrAlter(const std::string &Text) {
  const size_t P = CodeStart(Text);
  return Text.substr(0, P) + "CREATE OR ALTER" + Text.substr(P + 6);
}

std::string TableAt(const TTable &T, int Version) {
  std::string S = T.Header + "\n";
  bool First = true;
  for (const auto &[Name, Def] : T.Columns) {
    if (AddedIn(T.Name + "." + Name) > Version)
      continue;
    S += (First ? "  " : ",\n  ") + Def;
    First = false;
  }
  return S + "\n" + T.Trailer;
}

} // namespace

std::string ComposeUpdateStep(const std::string &CreationScript, int Version) {
  if (Version < 2 || Version > 99 || Version == 19 || Version == 39)
    return {};
  const TCreationScript C(CreationScript);
  TScriptWriter W;
  W.Add("SET SQL DIALECT 3", false);
  W.Add("SET AUTODDL ON", false);
  std::vector<std::pair<std::string, std::string>> NotNullLater;

  for (const TStatement &S : C.Statements)
    if (S.Kind == skTable && S.Version == Version)
      W.Add(TableAt(C.Tables.at(S.Name), Version), false);
  for (const TAddition &A : kAdditions) {
    const std::string Item = A.Item;
    const size_t Dot = Item.find('.');
    if (A.Version != Version || Dot == std::string::npos)
      continue;
    const std::string Table = Item.substr(0, Dot), Column = Item.substr(Dot + 1);
    for (const auto &[Name, Def] : C.Tables.at(Table).Columns) {
      if (Name != Column)
        continue;
      // a NOT NULL column without a default is filled before it says so
      const std::string UDef = platform::UpperAscii(Def);
      const std::string Type = Words(UDef).at(1);
      const bool Later = UDef.find(" NOT NULL") != std::string::npos &&
                         UDef.find(" DEFAULT ") == std::string::npos &&
                         !C.DomainsWithDefault.count(Type);
      std::string Plain = Def;
      if (Later)
        Plain.erase(UDef.find(" NOT NULL"), 9);
      W.Add("ALTER TABLE " + Table + " ADD " + Plain, false);
      if (Later)
        NotNullLater.emplace_back(Table, Column);
    }
  }
  for (const TStatement &S : C.Statements)
    if ((S.Kind == skConstraint || S.Kind == skIndex) && S.Version == Version)
      W.Add(S.Text, false);
  // the id triggers and texts of the tables that come with their data
  if (Version == 79) {
    for (const TStatement &S : C.Statements) {
      const std::string Head = NormalizedHead(S.Text, 80);
      if (S.Kind == skTrigger && (Head.find(" LANGS_BI ") != std::string::npos ||
                                  Head.find(" LANG_MSGS_BI ") != std::string::npos))
        W.Add(CreateOrAlter(S.Text), true);
    }
    for (const TStatement &S : C.Statements) {
      const std::string Head = NormalizedHead(S.Text, 40);
      if (S.Kind == skData && (Head.rfind("INSERT INTO LANGS ", 0) == 0 ||
                               Head.rfind("INSERT INTO LANG_MSGS ", 0) == 0))
        W.Add(S.Text, false);
    }
    W.Add("INSERT INTO DB_PROP (NAME, DATA) SELECT 'lang_name', 'en' FROM RDB$DATABASE"
          " WHERE NOT EXISTS (SELECT 1 FROM DB_PROP WHERE NAME = 'lang_name')",
          false);
  }

  if (Version == 99) {
    for (const TStatement &S : C.Statements)
      if (S.Kind == skShell && S.Name != kClientProcedure)
        W.Add(CreateOrAlter(S.Text), true);
    for (const TStatement &S : C.Statements)
      if (S.Kind == skView)
        W.Add(NormalizedHead(S.Text, 30).rfind("CREATE OR ALTER", 0) == 0 ? S.Text
                                                                          : CreateOrAlter(S.Text),
              S.Psql);
    for (const TStatement &S : C.Statements)
      if (S.Kind == skTrigger)
        W.Add(CreateOrAlter(S.Text), true);
    for (const TStatement &S : C.Statements)
      if (S.Kind == skBody && S.Name != kClientProcedure)
        W.Add(S.Text, true);
    for (const TStatement &S : C.Statements)
      if (S.Kind == skGrant)
        W.Add(S.Text, false);
  }

  for (const TStepData &D : kStepData)
    if (D.Version == Version) {
      std::string Text = D.SQL;
      Text.pop_back(); // its terminator
      W.Add(Text, D.Psql);
    }
  for (const auto &[Table, Column] : NotNullLater)
    W.Add("ALTER TABLE " + Table + " ALTER " + Column + " SET NOT NULL", false);
  W.Add("update DB_PROP set DATA='" + std::to_string(Version) + "' where NAME='meta_version'",
        false);
  return W.Done();
}

std::string ComposeSchemaAtVersion(const std::string &CreationScript, int Version) {
  const TCreationScript C(CreationScript);
  TScriptWriter W;
  W.Add("SET SQL DIALECT 3", false);
  W.Add("SET NAMES NONE", false);
  for (const TStatement &S : C.Statements) {
    if (S.Kind == skBase || S.Kind == skShell)
      W.Add(S.Text, S.Psql);
    else if (S.Kind == skTable && S.Version <= Version)
      W.Add(TableAt(C.Tables.at(S.Name), Version), false);
    else if ((S.Kind == skConstraint || S.Kind == skIndex) && S.Version <= Version)
      W.Add(S.Text, false);
  }
  W.Add("commit", false);
  W.Add("INSERT INTO DB_PROP (NAME, DATA) VALUES ('meta_version', '" + std::to_string(Version) +
            "')",
        false);
  return W.Done();
}

} // namespace zel::db
