#include "dbkeeper/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zel::dbkeeper {
namespace {

TDbKeeperSwitches Parse(std::vector<std::string> Args) {
  std::vector<const char *> Argv{"dbkeeper"};
  for (const std::string &A : Args)
    Argv.push_back(A.c_str());
  return ParseCommandLine(static_cast<int>(Argv.size()), Argv.data());
}

TEST(GetParamPart, SplitsAtColonsAndIsEmptyPastTheEnd) {
  EXPECT_EQ(GetParamPart("/setlang:de:Sales", 0), "/setlang");
  EXPECT_EQ(GetParamPart("/setlang:de:Sales", 1), "de");
  EXPECT_EQ(GetParamPart("/setlang:de:Sales", 2), "Sales");
  EXPECT_EQ(GetParamPart("/setlang:de:Sales", 3), "");
  EXPECT_EQ(GetParamPart("/update", 0), "/update");
  EXPECT_EQ(GetParamPart("/update", 1), "");
  EXPECT_EQ(GetParamPart("a::b", 1), "");
  EXPECT_EQ(GetParamPart("a::b", 2), "b");
}

struct TCase {
  const char *Name;
  std::vector<std::string> Args;
  bool Update, Silent, Create;
  std::string CreateName, Password;
  bool FromInput, SetLanguage;
  std::string Language;
  std::vector<std::string> Databases;
  bool Window;
};

TEST(ParseCommandLine, TableOfSwitches) {
  const std::vector<TCase> Cases = {
      {"nothing opens the window", {}, false, false, false, "", "", false, false, "", {}, true},
      {"silent alone opens the window",
       {"/silent"},
       false,
       true,
       false,
       "",
       "",
       false,
       false,
       "",
       {},
       true},
      {"update", {"/update"}, true, false, false, "", "", false, false, "", {}, false},
      {"update silent in any case",
       {"/UPDATE", "/Silent"},
       true,
       true,
       false,
       "",
       "",
       false,
       false,
       "",
       {},
       false},
      {"createdb in other case",
       {"/CreateDB:Sales:pw"},
       false,
       false,
       true,
       "Sales",
       "pw",
       false,
       false,
       "",
       {},
       false},
      {"password keeps its colons",
       {"/createdb:Sales:a:b::c"},
       false,
       false,
       true,
       "Sales",
       "a:b::c",
       false,
       false,
       "",
       {},
       false},
      {"password from standard input",
       {"/createdb:Sales:-"},
       false,
       false,
       true,
       "Sales",
       "",
       true,
       false,
       "",
       {},
       false},
      {"a later createdb replaces",
       {"/createdb:A:x", "/createdb:B:y"},
       false,
       false,
       true,
       "B",
       "y",
       false,
       false,
       "",
       {},
       false},
      {"setlang names",
       {"/setlang:de:A:B"},
       false,
       false,
       false,
       "",
       "",
       false,
       true,
       "de",
       {"A", "B"},
       false},
      {"an empty part ends the names",
       {"/setlang:ru:A::B"},
       false,
       false,
       false,
       "",
       "",
       false,
       true,
       "ru",
       {"A"},
       false},
      {"setlangs append, the last language counts",
       {"/setlang:de:A", "/SETLANG:fr:B"},
       false,
       false,
       false,
       "",
       "",
       false,
       true,
       "fr",
       {"A", "B"},
       false},
      {"unknown arguments are ignored",
       {"/what", "x", "/update"},
       true,
       false,
       false,
       "",
       "",
       false,
       false,
       "",
       {},
       false},
      {"update beside create",
       {"/update", "/createdb:X:y"},
       true,
       false,
       true,
       "X",
       "y",
       false,
       false,
       "",
       {},
       false},
  };
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    const TDbKeeperSwitches S = Parse(C.Args);
    EXPECT_EQ(S.Update, C.Update);
    EXPECT_EQ(S.Silent, C.Silent);
    EXPECT_EQ(S.Create, C.Create);
    EXPECT_EQ(S.CreateName, C.CreateName);
    EXPECT_EQ(S.CreatePassword, C.Password);
    EXPECT_EQ(S.PasswordFromInput, C.FromInput);
    EXPECT_EQ(S.SetLanguage, C.SetLanguage);
    EXPECT_EQ(S.Language, C.Language);
    EXPECT_EQ(S.DatabaseNames, C.Databases);
    EXPECT_EQ(OpensWindow(S), C.Window);
  }
}

TEST(ParseCommandLine, RefusesRunsThatCannotBeDone) {
  const std::vector<std::vector<std::string>> Bad = {
      {"/createdb:Sales"},  // no password: never an empty administrator password
      {"/createdb:Sales:"}, // the same
      {"/createdb::pw"},    // no name
      {"/createdb"},        //
      {"/setlang:de"},      // no database
      {"/setlang::A"},      // no language
      {"--data-dir"},       // no folder
      {"--data-dir="},      //
      {"--port"},           // no number
      {"--port", ""},       //
      {"--port", "x"},      //
      {"--port=0"},         // a client needs a real port
      {"--port=65536"},     //
  };
  for (const auto &Args : Bad) {
    SCOPED_TRACE(Args[0]);
    EXPECT_THROW(Parse(Args), ECommandLineError);
  }
}

TEST(ParseCommandLine, DataDirIsNotTakenForASwitch) {
  TDbKeeperSwitches S = Parse({"--data-dir", "/update", "/setlang:de:A"});
  ASSERT_TRUE(S.DataDir);
  EXPECT_EQ(*S.DataDir, "/update");
  EXPECT_FALSE(S.Update);
  EXPECT_TRUE(S.SetLanguage);
  S = Parse({"--data-dir=/tmp/x", "/update"});
  EXPECT_EQ(*S.DataDir, "/tmp/x");
  EXPECT_TRUE(S.Update);
  EXPECT_FALSE(S.Port);
}

TEST(ParseCommandLine, PortInBothForms) {
  EXPECT_EQ(Parse({"--port", "7001", "/update"}).Port, 7001);
  EXPECT_EQ(Parse({"/update", "--port=65535"}).Port, 65535);
}

} // namespace
} // namespace zel::dbkeeper
