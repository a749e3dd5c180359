// The registry file "DBRegInfo.ini" and the credential coder.
#include "service/ServerDBRegistryManager.h"

#include "platform/IniFile.h"
#include "protocol/Compression.h"
#include "protocol/MessageModel.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace zel::service {
namespace {

using namespace protocol;
using testing::ReadTextFile;
using testing::TTempDir;
using testing::WriteTextFile;

const std::string IdA = "{11111111-1111-1111-1111-111111111111}";
const std::string IdB = "{22222222-2222-2222-2222-222222222222}";
const std::string IdC = "{33333333-3333-3333-3333-333333333333}";

std::string Section(const std::string &Name, const std::string &ID, const std::string &Extra = "") {
  return "[" + Name + "]\nID=" + ID + "\nName=" + Name + "\nHost=\nPath=/db/" + Name +
         ".fdb\nBlocked=0\nState=0\n" + Extra;
}

TEST(UserInfoCoder, DecodesBackToExactlyWhatWasEncoded) {
  const std::pair<std::string, std::string> Cases[] = {
      {"SYSDBA", "masterkey"},
      {"", ""},
      {"user", ""},
      {"Jürgen", "pass=word;\"'"},
      {std::string(300, 'u'), std::string(1000, 'p')}};
  for (const auto &[User, Password] : Cases) {
    const std::string Text = EncodeUserInfo(User, Password);
    EXPECT_EQ(Text.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(Text.find(Password.empty() ? "\x01" : Password), std::string::npos)
        << "not in the clear";
    EXPECT_EQ(DecodeUserInfo(Text), std::make_pair(User, Password)) << User;
  }
}

TEST(UserInfoCoder, TheFormIsArchiveStringsThenZlibThenBase64) {
  TArch A;
  A.WriteString("SYSDBA");
  A.WriteString("masterkey");
  const std::string Packed = ZCompress(A.GetStream().View(), zcDefault);
  const std::string Text = EncodeUserInfo("SYSDBA", "masterkey");
  EXPECT_EQ(Text.size(), 4 * ((Packed.size() + 2) / 3));
  EXPECT_EQ(Text.substr(0, 2), "eJ") << "a zlib header at the default level";
}

TEST(UserInfoCoder, TextThatIsNoCredentialFailsToDecode) {
  for (const char *Bad : {"not base64!", "eJw=", "abc", "QUJDRA==", "eJ==eJ=="})
    EXPECT_THROW(DecodeUserInfo(Bad), Exception) << Bad;
}

class RegistryFile : public ::testing::Test {
protected:
  TTempDir Dir;
  std::string File = Dir.File("DBRegInfo.ini");

  std::unique_ptr<TFBServerDBRegistryManager> Load() {
    auto M = std::make_unique<TFBServerDBRegistryManager>();
    M->SetIniFileName(File);
    return M;
  }
  platform::TIniFile Ini() { return platform::TIniFile(File); }
};

TEST_F(RegistryFile, ASecondSectionWithTheSameIdIsSkipped) {
  WriteTextFile(File, Section("DBInfo_0", IdA) + Section("DBInfo_1", IdA));
  auto M = Load();
  ASSERT_EQ(M->Count(), 1);
  EXPECT_EQ(M->GetItem(0).Name, "DBInfo_0");
}

TEST_F(RegistryFile, AnEntryWithoutUserInfoTakesTheDefaultCredentials) {
  WriteTextFile(File, "[Common]\nDefaultDBUser=" + EncodeUserInfo("DEF", "defpw") + "\n" +
                          Section("DBInfo_0", IdA) +
                          Section("DBInfo_1", IdB, "UserInfo=" + EncodeUserInfo("OWN", "ownpw")));
  auto M = Load();
  ASSERT_EQ(M->Count(), 2);
  EXPECT_EQ(M->DefaultDBUser(), "DEF");
  EXPECT_EQ(M->GetItem(0).User, "DEF");
  EXPECT_EQ(M->GetItem(0).Password, "defpw");
  EXPECT_EQ(M->GetItem(1).User, "OWN");
  EXPECT_EQ(M->GetItem(1).Password, "ownpw");
}

TEST_F(RegistryFile, AfterADeletionTheSectionsAreNumberedWithoutGaps) {
  WriteTextFile(File,
                Section("DBInfo_0", IdA) + Section("DBInfo_1", IdB) + Section("DBInfo_2", IdC));
  auto M = Load();
  M->Delete(IdB);
  M->SaveToIni();
  const auto I = Ini();
  EXPECT_EQ(I.ReadString("DBInfo_0", "ID", ""), IdA);
  EXPECT_EQ(I.ReadString("DBInfo_1", "ID", ""), IdC);
  EXPECT_FALSE(I.SectionExists("DBInfo_2"));
  auto Again = Load();
  ASSERT_EQ(Again->Count(), 2);
  EXPECT_EQ(Again->GetItem(1).Path, "/db/DBInfo_2.fdb");
}

TEST_F(RegistryFile, ABadSectionIsSkippedAndKeptThroughTheNextSave) {
  // Fault mended: one unreadable section used to end the loading and the
  // next save erased it together with every entry after it.
  const std::string Bad = Section("DBInfo_1", IdB, "UserInfo=%%damaged%%\n");
  WriteTextFile(File, Section("DBInfo_0", IdA) + Bad + Section("DBInfo_2", "not-a-guid") +
                          Section("DBInfo_3", IdC));
  auto M = Load();
  ASSERT_EQ(M->Count(), 2) << "the sections after the bad ones still load";
  EXPECT_EQ(M->GetItem(1).GetID(), IdC);
  M->Add().Name = "New";
  M->SaveToIni();
  const auto I = Ini();
  EXPECT_EQ(I.ReadString("DBInfo_1", "UserInfo", ""), "%%damaged%%");
  EXPECT_EQ(I.ReadString("DBInfo_2", "ID", ""), "not-a-guid");
  EXPECT_EQ(I.ReadString("DBInfo_0", "ID", ""), IdA);
  EXPECT_EQ(I.ReadString("DBInfo_3", "ID", ""), IdC);
  EXPECT_EQ(I.ReadString("DBInfo_4", "Name", ""), "New");
  EXPECT_EQ(Load()->Count(), 3);
}

TEST_F(RegistryFile, ALowerCasePrefixIsNeitherLoadedNorErased) {
  WriteTextFile(File, Section("dbinfo_0", IdA) + Section("DBInfo_1", IdB));
  auto M = Load();
  ASSERT_EQ(M->Count(), 1);
  EXPECT_EQ(M->GetItem(0).GetID(), IdB);
  M->SaveToIni();
  const std::string Text = ReadTextFile(File);
  EXPECT_NE(Text.find("[dbinfo_0]\nID=" + IdA), std::string::npos) << Text;
  EXPECT_EQ(Load()->GetItem(0).GetID(), IdB);
}

TEST_F(RegistryFile, SavingKeepsForeignSectionsAndKeysAndWritesMode0600) {
  WriteTextFile(File, "[Common]\nPort=7000\nServerPassword=x\n[SmtpProps]\nHost=mail\n" +
                          Section("DBInfo_0", IdA, "Custom=keep\n"));
  auto M = Load();
  M->SetDefaultDBHost("dbhost");
  M->SetDefaultDBUser("admin");
  M->SetDefaultDBPassword("adminpw");
  M->SetDefaultDBLanguage("de");
  M->SaveToIni();
  const auto I = Ini();
  EXPECT_EQ(I.ReadString("Common", "Port", ""), "7000");
  EXPECT_EQ(I.ReadString("SmtpProps", "Host", ""), "mail");
  EXPECT_EQ(I.ReadString("DBInfo_0", "Custom", ""), "keep");
  EXPECT_EQ(I.ReadString("Common", "Version", ""), "1");
  EXPECT_EQ(ReadTextFile(File).find("adminpw"), std::string::npos);
  struct stat St {};
  ASSERT_EQ(stat(File.c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0600u);
  auto Again = Load();
  EXPECT_EQ(Again->DefaultDBHost(), "dbhost");
  EXPECT_EQ(Again->DefaultDBUser(), "admin");
  EXPECT_EQ(Again->DefaultDBPassword(), "adminpw");
  EXPECT_EQ(Again->DefaultDBLanguage(), "de");
}

TEST_F(RegistryFile, AnUnreadableDefaultCredentialIsKeptUntilTheDefaultsAreSet) {
  WriteTextFile(File, "[Common]\nDefaultDBUser=%%bad%%\n");
  auto M = Load();
  M->SaveToIni();
  EXPECT_EQ(Ini().ReadString("Common", "DefaultDBUser", ""), "%%bad%%");
  M->SetDefaultDBPassword("pw");
  M->SaveToIni();
  EXPECT_EQ(DecodeUserInfo(Ini().ReadString("Common", "DefaultDBUser", "")).second, "pw");
}

TEST_F(RegistryFile, EntriesRoundTripWithTheirFlagsAndState) {
  auto M = Load();
  TFBDBRegistryInfo &E = M->Add();
  E.Name = "Main";
  E.Host = "server";
  E.Path = "/data/main.fdb";
  E.User = "u";
  E.Password = "p";
  E.Blocked = true;
  E.State = 2;
  const std::string ID = E.GetID();
  M->SaveToIni();
  EXPECT_EQ(Ini().ReadString("DBInfo_0", "Blocked", ""), "1");
  auto Again = Load();
  ASSERT_EQ(Again->Count(), 1);
  const TFBDBRegistryInfo &R = Again->GetItem(0);
  EXPECT_EQ(R.GetID(), ID);
  EXPECT_EQ(R.Name, "Main");
  EXPECT_EQ(R.Host, "server");
  EXPECT_EQ(R.Path, "/data/main.fdb");
  EXPECT_EQ(R.User, "u");
  EXPECT_EQ(R.Password, "p");
  EXPECT_TRUE(R.Blocked);
  EXPECT_EQ(R.State, 2);
}

TEST_F(RegistryFile, WithoutAFileNameLoadAndSaveDoNothing) {
  TFBServerDBRegistryManager M;
  M.Add();
  M.SaveToIni();
  M.LoadFromIni();
  EXPECT_EQ(M.Count(), 1);
}

} // namespace
} // namespace zel::service
