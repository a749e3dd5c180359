#include "service/LegacyRegistryImport.h"

#include "platform/IniFile.h"
#include "protocol/Arch.h"
#include "service/ServerDBRegistryManager.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace zel;
using namespace zel::service;
using zel::testing::ReadTextFile;
using zel::testing::TTempDir;
using zel::testing::WriteTextFile;

namespace {

struct TOldEntry {
  std::string ID, Name, Host, Path;
};

// The archive of "SvcProp\Data" as the old service wrote it.
std::string SvcPropData(const std::string &User, const std::string &Password,
                        const std::vector<TOldEntry> &Entries, int Count = -1) {
  protocol::TArch A;
  A.WriteString("unused");
  A.WriteInteger(7);
  A.WriteString(User);
  A.WriteString(Password);
  A.WriteString("C:\\Data\\");
  A.WriteInteger(Count < 0 ? static_cast<int32_t>(Entries.size()) : Count);
  for (const auto &E : Entries) {
    A.WriteString(E.ID);
    A.WriteString(E.Name);
    A.WriteString(E.Host);
    A.WriteString(E.Path);
  }
  return A.GetStream().Bytes();
}

std::string Hex(const std::string &Bytes) {
  std::string Out = "hex:";
  char Buf[4];
  for (size_t I = 0; I < Bytes.size(); ++I) {
    std::snprintf(Buf, sizeof Buf, "%02x", static_cast<unsigned char>(Bytes[I]));
    if (I)
      Out += ',';
    Out += Buf;
  }
  return Out;
}

const char *SvcSection = "[HKEY_LOCAL_MACHINE\\Software\\Brannoch\\ZEL AutoDBInfo\\SvcProp]\n";
const char *DefSection = "[HKEY_LOCAL_MACHINE\\Software\\Brannoch\\ZEL AutoDBInfo\\Default]\n";

class LegacyRegistryImportTest : public ::testing::Test {
protected:
  TTempDir Dir;
  std::string Settings = Dir.File("DBRegInfo.ini");
  std::string Store = Dir.File(LegacyRegistryFileName);
  protocol::TFBCustomDBRegistryManager Registry;
  int Saves = 0;

  TLegacyImportResult Run() {
    return ImportLegacyRegistry(
        Registry, [&] { ++Saves; }, Settings, Store);
  }
  bool FlagWritten() const {
    return platform::TIniFile(Settings).ReadBool("Common", "LoadedOldDBRegs", false);
  }
};

} // namespace

TEST_F(LegacyRegistryImportTest, WithoutTheOldKeyTheFlagIsWrittenAndTheRegistrySavedOnce) {
  WriteTextFile(Settings, "[Common]\nVersion=1\nPort=7000\n[Other]\nKeep=me\n");
  const auto R = Run();
  EXPECT_TRUE(R.Ran);
  EXPECT_EQ(R.Imported, 0);
  EXPECT_EQ(R.Error, "");
  EXPECT_EQ(Registry.Count(), 0);
  EXPECT_EQ(Saves, 1);
  EXPECT_TRUE(FlagWritten());
  platform::TIniFile Ini(Settings);
  EXPECT_EQ(Ini.ReadInteger("Common", "Port", 0), 7000);
  EXPECT_EQ(Ini.ReadString("Other", "Keep", ""), "me");
}

TEST_F(LegacyRegistryImportTest, TwoOldDatabasesBecomeNewEntriesWithTheCommonCredentials) {
  const std::string OldId = "{11111111-2222-3333-4444-555555555555}";
  WriteTextFile(Store, std::string(DefSection) + "UserName=DEFUSER\nPassword=defpw\n" + SvcSection +
                           "Data=" +
                           Hex(SvcPropData("SYSDBA", "secret",
                                           {{OldId, "Main", "srv", "C:\\db\\main.gdb"},
                                            {"{bad}", "Second", "", "D:\\second.gdb"}})) +
                           "\n");
  const auto R = Run();
  EXPECT_TRUE(R.Ran);
  EXPECT_EQ(R.Error, "");
  ASSERT_EQ(R.Imported, 2);
  ASSERT_EQ(Registry.Count(), 2);
  const struct {
    const char *Name, *Host, *Path;
  } Expected[] = {{"Main", "srv", "C:\\db\\main.gdb"}, {"Second", "", "D:\\second.gdb"}};
  for (int I = 0; I < 2; ++I) {
    const auto &E = Registry.GetItem(I);
    EXPECT_EQ(E.Name, Expected[I].Name);
    EXPECT_EQ(E.Host, Expected[I].Host);
    EXPECT_EQ(E.Path, Expected[I].Path);
    EXPECT_EQ(E.User, "SYSDBA"); // the archive's user overrides the "\Default" one
    EXPECT_EQ(E.Password, "secret");
    EXPECT_FALSE(E.Blocked);
    EXPECT_EQ(E.State, 0);
    std::string Canonical;
    EXPECT_TRUE(protocol::ParseGUIDText(E.GetID(), Canonical));
    EXPECT_NE(E.GetID(), OldId);
  }
  EXPECT_NE(Registry.GetItem(0).GetID(), Registry.GetItem(1).GetID());
  EXPECT_EQ(Saves, 1);
  EXPECT_TRUE(FlagWritten());
}

TEST_F(LegacyRegistryImportTest, ASecondStartDoesNotImportAgain) {
  WriteTextFile(Store, std::string(SvcSection) + "Data=" +
                           Hex(SvcPropData("u", "p", {{"x", "Main", "", "/db/main.fdb"}})) + "\n");
  EXPECT_EQ(Run().Imported, 1);
  Registry.Clear();
  const auto Again = Run();
  EXPECT_FALSE(Again.Ran);
  EXPECT_EQ(Registry.Count(), 0);
  EXPECT_EQ(Saves, 1);
}

TEST_F(LegacyRegistryImportTest, ADamagedOldStoreEndsTheImportQuietlyAndIsNotTriedAgain) {
  const struct {
    const char *Case;
    std::string Data;
    const char *Error;
  } Cases[] = {
      {"count beyond the data", Hex(SvcPropData("u", "p", {{"x", "Main", "", "/a.fdb"}}, 3)),
       "Invalid stream size."},
      {"cut in the header", Hex(SvcPropData("u", "p", {}).substr(0, 9)), "Invalid stream size."},
      {"not hex", "hex:zz,01", "Invalid binary value Data"},
      {"not binary", "plain text", "Invalid binary value Data"},
  };
  for (const auto &C : Cases) {
    std::remove(Settings.c_str());
    Registry.Clear();
    Saves = 0;
    WriteTextFile(Store, std::string(SvcSection) + "Data=" + C.Data + "\n");
    const auto R = Run();
    EXPECT_TRUE(R.Ran) << C.Case;
    EXPECT_EQ(R.Error, C.Error) << C.Case;
    EXPECT_EQ(R.Imported, 0) << C.Case;
    EXPECT_EQ(Registry.Count(), 0) << C.Case;
    EXPECT_EQ(Saves, 0) << C.Case;
    EXPECT_TRUE(FlagWritten()) << C.Case;
    EXPECT_FALSE(Run().Ran) << C.Case;
  }
}

TEST_F(LegacyRegistryImportTest, WhenTheFlagCannotBeWrittenNothingIsImported) {
  Settings = Dir.File("no/such/folder/DBRegInfo.ini");
  WriteTextFile(Store, std::string(SvcSection) + "Data=" +
                           Hex(SvcPropData("u", "p", {{"x", "Main", "", "/a.fdb"}})) + "\n");
  const auto R = Run();
  EXPECT_FALSE(R.Ran);
  EXPECT_NE(R.Error, "");
  EXPECT_EQ(Registry.Count(), 0);
  EXPECT_EQ(Saves, 0);
}

TEST(SrvPropertiesTest, DefaultsReadQuotedValuesAndTakeTheDatabaseFolderFromAppPath) {
  TTempDir Dir;
  WriteTextFile(Dir.File("r.ini"),
                "[hkey_local_machine\\SOFTWARE\\Brannoch\\ZEL AutoDBInfo\\Default]\n"
                "\"UserName\"=x\n" // a quoted name is not the value UserName
                "username=\"ADMIN\"\n"
                "Password=\"pa\\\"ss\\\\\"\n"
                "AppPath=C:\\Program Files\\ZEL\n");
  TRegistryStore Store(Dir.File("r.ini"));
  TSrvProperties P(Store);
  P.LoadDefaults();
  EXPECT_EQ(P.UserName, "ADMIN");
  EXPECT_EQ(P.Password, "pa\"ss\\");
  EXPECT_EQ(P.DBPath, "C:\\Program Files\\ZEL\\DB\\");
  P.LoadSvcProp(); // no "\SvcProp": nothing changes
  EXPECT_EQ(P.UserName, "ADMIN");
  EXPECT_EQ(P.Count(), 0);
  EXPECT_EQ(P.AddInfo("n", "h", "p"), 0);
  EXPECT_EQ(P.GetItem(0).Name, "n");
  EXPECT_NE(P.GetItem(0).ID, "");
}

TEST(RegistryStoreTest, BinaryValuesReadAsHexBytePairs) {
  TTempDir Dir;
  WriteTextFile(Dir.File("r.ini"), "[HKEY_LOCAL_MACHINE\\K]\nA=hex:00,ff,7F\nB=hex:\nC=hex:0\n"
                                   "D=hex:00 , 01\n");
  TRegistryStore Store(Dir.File("r.ini"));
  EXPECT_EQ(Store.ReadBinary("K", "A"), std::string("\x00\xff\x7f", 3));
  EXPECT_EQ(Store.ReadBinary("\\K", "B"), "");
  EXPECT_THROW(Store.ReadBinary("K", "C"), ERegistryError);
  EXPECT_EQ(Store.ReadBinary("K", "D"), std::string("\x00\x01", 2));
  EXPECT_EQ(Store.ReadBinary("K", "Missing"), "");
  EXPECT_FALSE(Store.KeyExists("Other"));
}

TEST_F(LegacyRegistryImportTest, TheServiceRegistryKeepsItsEntriesAndTheFlagAcrossARestart) {
  {
    TFBServerDBRegistryManager Service;
    Service.SetIniFileName(Settings);
    protocol::TFBDBRegistryInfo &E = Service.Add();
    E.Name = "Existing";
    E.Path = "/db/existing.fdb";
    Service.SaveToIni();
    WriteTextFile(Store, std::string(SvcSection) + "Data=" +
                             Hex(SvcPropData("SYSDBA", "pw",
                                             {{"a", "Old1", "", "/db/old1.fdb"},
                                              {"b", "Old2", "host", "/db/old2.fdb"}})) +
                             "\n");
    const auto R = ImportLegacyRegistry(Service, Store);
    EXPECT_EQ(R.Imported, 2);
    EXPECT_EQ(R.Error, "");
  }
  TFBServerDBRegistryManager Restarted;
  Restarted.SetIniFileName(Settings);
  ASSERT_EQ(Restarted.Count(), 3);
  EXPECT_EQ(Restarted.GetItem(0).Name, "Existing");
  EXPECT_EQ(Restarted.GetItem(1).Name, "Old1");
  EXPECT_EQ(Restarted.GetItem(2).Name, "Old2");
  EXPECT_EQ(Restarted.GetItem(2).User, "SYSDBA");
  EXPECT_EQ(Restarted.GetItem(2).Password, "pw");
  EXPECT_TRUE(FlagWritten());
  EXPECT_FALSE(ImportLegacyRegistry(Restarted, Store).Ran);
  EXPECT_EQ(Restarted.Count(), 3);
}
