// Runner of the SQL case files dbschema/tests/sql/*.case: each file is one
// test, run against a fresh database made by the creation flow from the
// script the library carries (database name "Case db"), through the
// Firebird database processor as the service runs client batches.
//
// Format of a case file, line by line:
//   # text             a comment
//   (blank)            ends the statement above
//   @begin             starts a transaction; until @commit or @rollback the
//   @commit            statements run in it (a client batch). Outside one,
//   @rollback          each statement runs in a transaction of its own.
//   @set NAME          the select above: NAME keeps the first column of its
//                      first row, read back from the dataset stream image;
//                      a later statement binds it wherever it says :NAME
//   > a | b | <null>   one expected row of the select above, columns joined
//                      by " | ", null as <null>; rows compare in order
//   > -                the select above returns no row
//   ! text             the statement above fails and its message contains
//                      text (a business rule gives the language's text)
//   anything else      SQL; consecutive SQL lines make one statement
// Columns of a select need distinct names (the dataset keeps one field per
// name): give expressions an alias. A statement without "!" must succeed; a select without ">"
// lines may return anything. Values print as: integers and texts as they are, floats with up to 10
// significant digits, dates "yyyy-mm-dd", times "hh:nn:ss.zzz", date-times "yyyy-mm-dd
// hh:nn:ss.zzz".
#include "dbschema/SchemaUpdate.h"
#include "platform/DateTime.h"
#include "platform/Text.h"
#include "protocol/MemData.h"
#include "protocol/MemoryStream.h"
#include "protocol/PasswordDigest.h"
#include "testing/TempDir.h"
#include "testing/dbschema/TempDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zel::db {
namespace {

namespace fs = std::filesystem;
using protocol::TField;
using protocol::TMemData;

const char *const CaseDatabaseName = "Case db";

// Blanks around a case-file line (read by getline, so a CR of CRLF is one).
constexpr std::string_view kLineBlanks = " \t\r";

// Days since 1899-12-30 as "yyyy-mm-dd", "hh:nn:ss.zzz" or both.
std::string DateTimeText(double Value, bool WithDate, bool WithTime) {
  platform::TDay Day = 0;
  int64_t Rest = 0;
  if (!platform::SplitDateTime(Value, platform::MSecsPerDay, Day, Rest))
    return "<bad date-time>";
  const platform::TCivil C = platform::CivilFromDay(Day);
  char Buf[64];
  std::string Text;
  if (WithDate) {
    std::snprintf(Buf, sizeof Buf, "%04d-%02d-%02d", C.Year, C.Month, C.Day);
    Text = Buf;
  }
  if (WithTime) {
    std::snprintf(Buf, sizeof Buf, "%02lld:%02lld:%02lld.%03lld",
                  static_cast<long long>(Rest / 3600000), static_cast<long long>(Rest / 60000 % 60),
                  static_cast<long long>(Rest / 1000 % 60), static_cast<long long>(Rest % 1000));
    Text += (Text.empty() ? "" : " ") + std::string(Buf);
  }
  return Text;
}

std::string ValueText(const TField &F) {
  if (F.IsNull())
    return "<null>";
  switch (F.DataType()) {
  case protocol::ftDate: return DateTimeText(F.AsDateTime(), true, false);
  case protocol::ftTime: return DateTimeText(F.AsDateTime(), false, true);
  case protocol::ftDateTime:
  case protocol::ftTimeStamp: return DateTimeText(F.AsDateTime(), true, true);
  case protocol::ftFloat:
  case protocol::ftCurrency:
  case protocol::ftBCD:
  case protocol::ftFMTBcd: {
    char Buf[64];
    std::snprintf(Buf, sizeof Buf, "%.10g", F.AsFloat());
    return Buf;
  }
  default: return F.AsString();
  }
}

// The value a client would send back: what it read from the stream.
TDbValue ClientValue(const TField &F) {
  if (F.IsNull())
    return {};
  switch (F.DataType()) {
  case protocol::ftDate:
  case protocol::ftTime:
  case protocol::ftDateTime:
  case protocol::ftTimeStamp: return TDbValue::DateTime(F.AsDateTime());
  case protocol::ftSmallint:
  case protocol::ftInteger:
  case protocol::ftWord:
  case protocol::ftAutoInc:
  case protocol::ftLargeint: return TDbValue::Integer(F.AsLargeInt());
  case protocol::ftFloat:
  case protocol::ftCurrency:
  case protocol::ftBCD:
  case protocol::ftFMTBcd: return TDbValue::Float(F.AsFloat());
  default: return TDbValue::String(F.AsString());
  }
}

struct TCaseStatement {
  int Line = 0;
  std::string Sql;
  std::vector<std::string> Rows; // expected rows; "-" alone: none
  bool HasRows = false;
  std::string Error;
  bool ExpectError = false;
  std::string SetName;
  std::string Directive; // "begin", "commit", "rollback" (no Sql then)
};

std::vector<TCaseStatement> ParseCase(const std::string &Path) {
  std::ifstream In(Path);
  std::vector<TCaseStatement> List;
  bool Open = false; // the last statement still takes SQL lines
  int LineNo = 0;
  for (std::string Raw; std::getline(In, Raw);) {
    ++LineNo;
    if (!Raw.empty() && Raw.back() == '\r')
      Raw.pop_back();
    const std::string Line = platform::Trim(Raw, kLineBlanks);
    if (Line.empty() || Line[0] == '#') {
      Open = false;
      continue;
    }
    if (Line[0] == '>' || Line[0] == '!' || Line.rfind("@set ", 0) == 0) {
      if (List.empty() || !List.back().Directive.empty())
        throw std::runtime_error(Path + ":" + std::to_string(LineNo) +
                                 ": expectation without a statement");
      auto &S = List.back();
      if (Line[0] == '>') {
        S.HasRows = true;
        const std::string Row = platform::Trim(Line.substr(1), kLineBlanks);
        if (Row != "-")
          S.Rows.push_back(Row);
      } else if (Line[0] == '!') {
        S.ExpectError = true;
        S.Error = platform::Trim(Line.substr(1), kLineBlanks);
      } else {
        S.SetName = platform::UpperAscii(platform::Trim(Line.substr(5), kLineBlanks));
      }
      Open = false;
      continue;
    }
    if (Line[0] == '@') {
      TCaseStatement S;
      S.Line = LineNo;
      S.Directive = Line.substr(1);
      if (S.Directive != "begin" && S.Directive != "commit" && S.Directive != "rollback")
        throw std::runtime_error(Path + ":" + std::to_string(LineNo) + ": unknown directive " +
                                 Line);
      List.push_back(S);
      Open = false;
      continue;
    }
    if (Open) {
      List.back().Sql += "\n" + Raw;
    } else {
      TCaseStatement S;
      S.Line = LineNo;
      S.Sql = Raw;
      List.push_back(S);
      Open = true;
    }
  }
  return List;
}

// Names ":NAME" that the statement uses among the known variables.
std::vector<std::string> UsedVariables(const std::string &Sql,
                                       const std::map<std::string, TDbValue> &Vars) {
  std::vector<std::string> Used;
  const std::string U = platform::UpperAscii(Sql);
  for (const auto &[Name, Value] : Vars) {
    for (auto At = U.find(":" + Name); At != std::string::npos; At = U.find(":" + Name, At + 1)) {
      const auto End = At + 1 + Name.size();
      if (End >= U.size() || !(std::isalnum(static_cast<unsigned char>(U[End])) || U[End] == '_')) {
        Used.push_back(Name);
        break;
      }
    }
  }
  return Used;
}

class SqlCaseTest : public ::testing::TestWithParam<std::string> {
protected:
  // The template database, made once; each case runs on a copy of it.
  static void SetUpTestSuite() {
    Template = std::make_unique<zel::testing::TTempDatabase>("template.fdb");
    auto Processor = zel::testing::TTempDatabase::NewProcessor();
    CreateSchemaDatabase(
        *Processor, Template->Address(),
        PrepareCreationScript(GetUpdateScript(fbsCreate, 0), CaseDatabaseName,
                              {{"%%ADMIN_PSWD%%", zel::protocol::Lookup2Digest("qorvi")}}));
  }
  static void TearDownTestSuite() { Template.reset(); }

  static std::unique_ptr<zel::testing::TTempDatabase> Template;
};

std::unique_ptr<zel::testing::TTempDatabase> SqlCaseTest::Template;

std::vector<std::string> CaseFiles() {
  std::vector<std::string> Files;
  const fs::path Dir = fs::path(ZEL_TEST_DATA_DIR) / "sql";
  if (fs::is_directory(Dir))
    for (const auto &E : fs::directory_iterator(Dir))
      if (E.path().extension() == ".case")
        Files.push_back(E.path().string());
  std::sort(Files.begin(), Files.end());
  return Files;
}

TEST_P(SqlCaseTest, Runs) {
  const std::string Path = GetParam();
  const std::vector<TCaseStatement> Statements = ParseCase(Path);
  zel::testing::TTempDatabase Db("case.fdb");
  fs::copy_file(Template->Path(), Db.Path());
  auto P = Db.Connect();
  std::map<std::string, TDbValue> Vars;
  const std::string Name = fs::path(Path).filename().string();

  for (const auto &S : Statements) {
    const std::string Where = Name + ":" + std::to_string(S.Line);
    if (S.Directive == "begin") {
      P->StartTransaction();
      continue;
    }
    if (S.Directive == "commit") {
      P->Commit();
      continue;
    }
    if (S.Directive == "rollback") {
      P->Rollback();
      continue;
    }
    std::vector<std::string> Got;
    try {
      P->SetSQL(S.Sql);
      for (const auto &V : UsedVariables(S.Sql, Vars))
        P->SetParamValue(V, Vars[V]);
      if (P->IsSelect()) {
        TMemData Read;
        P->OpenInto(&Read);
        // what the client sees: the dataset stream image, loaded again
        protocol::TMemoryStream Stream;
        Read.SaveDataToStream(Stream);
        TMemData M;
        M.LoadFromImage(Stream.View(), true);
        for (M.First(); !M.Eof(); M.Next()) {
          std::string Row;
          for (int I = 0; I < M.FieldCount(); ++I) {
            if (!M.Field(I).IsStreamed())
              continue;
            Row += (Row.empty() ? "" : " | ") + ValueText(M.Field(I));
          }
          Got.push_back(platform::Trim(Row, kLineBlanks));
        }
        if (!S.SetName.empty()) {
          M.First();
          const TField *First = nullptr;
          for (int I = 0; I < M.FieldCount() && !First; ++I)
            if (M.Field(I).IsStreamed())
              First = &M.Field(I);
          ASSERT_TRUE(First && !M.IsEmpty()) << Where << ": @set needs a row";
          Vars[S.SetName] = ClientValue(*First);
        }
      } else {
        P->Execute();
      }
    } catch (const std::exception &E) {
      if (!S.ExpectError) {
        ADD_FAILURE() << Where << ": " << E.what() << "\n" << S.Sql;
      } else {
        EXPECT_NE(std::string(E.what()).find(S.Error), std::string::npos)
            << Where << ": the message was: " << E.what();
      }
      continue;
    }
    if (S.ExpectError) {
      ADD_FAILURE() << Where << ": no failure, expected: " << S.Error;
      continue;
    }
    if (S.HasRows) {
      std::string Want, Have;
      for (const auto &R : S.Rows)
        Want += R + "\n";
      for (const auto &R : Got)
        Have += R + "\n";
      EXPECT_EQ(Have, Want) << Where << "\n" << S.Sql;
    }
  }
  if (P->InTransaction())
    P->Rollback();
  P->Disconnect();
}

std::string CaseName(const ::testing::TestParamInfo<std::string> &Info) {
  std::string Name = fs::path(Info.param).stem().string();
  for (char &C : Name)
    if (!std::isalnum(static_cast<unsigned char>(C)))
      C = '_';
  return Name;
}

INSTANTIATE_TEST_SUITE_P(Files, SqlCaseTest, ::testing::ValuesIn(CaseFiles()), CaseName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(SqlCaseTest);

} // namespace
} // namespace zel::db
