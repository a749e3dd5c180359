#include "platform/DataFolders.h"
#include "testing/TempDir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace zel::platform;

namespace {

// Sets or clears an environment variable for one test and restores it after.
class TEnvGuard {
public:
  TEnvGuard(const char *Name, const char *Value) : FName(Name) {
    if (const char *Old = std::getenv(Name))
      FOld = Old;
    Value ? setenv(Name, Value, 1) : unsetenv(Name);
  }
  ~TEnvGuard() { FOld ? setenv(FName, FOld->c_str(), 1) : unsetenv(FName); }

private:
  const char *FName;
  std::optional<std::string> FOld;
};

} // namespace

TEST(DataFolders, ServiceDirOptionThenEnvironmentThenDefault) {
  {
    TEnvGuard E(ServiceDataDirEnv, nullptr);
    EXPECT_EQ(ServiceDataDir(), "/var/lib/Brannoch/ZEL DB Link Service/");
    EXPECT_EQ(ServiceDataDir("/opt/x"), "/opt/x/");
  }
  TEnvGuard E(ServiceDataDirEnv, "/srv/link//");
  EXPECT_EQ(ServiceDataDir(), "/srv/link/");
  EXPECT_EQ(ServiceDataDir("/opt/x/"), "/opt/x/");
}

TEST(DataFolders, ClientDirOptionThenEnvironmentThenXdgThenHome) {
  TEnvGuard Home("HOME", "/home/ann");
  TEnvGuard Xdg("XDG_DATA_HOME", nullptr);
  TEnvGuard Env(ClientUserDirEnv, nullptr);
  EXPECT_EQ(ClientUserDir(), "/home/ann/.local/share/Orvane Professional/");
  {
    TEnvGuard X("XDG_DATA_HOME", "/data/ann");
    EXPECT_EQ(ClientUserDir(), "/data/ann/Orvane Professional/");
    TEnvGuard O(ClientUserDirEnv, "/tmp/u");
    EXPECT_EQ(ClientUserDir(), "/tmp/u/");
    EXPECT_EQ(ClientUserDir("/tmp/v"), "/tmp/v/");
  }
  TEnvGuard Relative("XDG_DATA_HOME", "relative/path"); // not absolute: ignored
  EXPECT_EQ(ClientUserDir(), "/home/ann/.local/share/Orvane Professional/");
}

TEST(DataFolders, FindOption) {
  const char *Argv[] = {"prog", "--port", "7000", "--data-dir=/x y", "--user-dir"};
  EXPECT_EQ(FindOption(5, Argv, "port"), "7000");
  EXPECT_EQ(FindOption(5, Argv, "data-dir"), "/x y");
  EXPECT_EQ(FindOption(5, Argv, "help"), std::nullopt);
  EXPECT_THROW(FindOption(5, Argv, "user-dir"), std::invalid_argument);
}

TEST(DataFolders, ParsePortOptionTakesDigitsInRangeOnly) {
  EXPECT_EQ(ParsePortOption("--port", "6725"), 6725);
  EXPECT_EQ(ParsePortOption("--port", "65535"), 65535);
  EXPECT_EQ(ParsePortOption("--port", "0", 0), 0);
  // blanks, signs, trailing text and numbers too long for stol were taken or aborted
  for (const char *Bad :
       {"", "0", "65536", "-1", "+80", " 80", "80 ", "80x", "0x50", "99999999999999999999"}) {
    try {
      ParsePortOption("--port", Bad);
      ADD_FAILURE() << "taken: '" << Bad << "'";
    } catch (const std::invalid_argument &E) {
      EXPECT_EQ(std::string(E.what()),
                "The option --port needs a number from 1 to 65535, not '" + std::string(Bad) + "'");
    }
  }
}

TEST(DataFolders, ForceDirectoriesMakesParentsAndRefusesFiles) {
  zel::testing::TTempDir Dir;
  EXPECT_TRUE(ForceDirectories(Dir.File("a/b/c/")));
  struct stat St {};
  EXPECT_EQ(stat(Dir.File("a/b/c").c_str(), &St), 0);
  zel::testing::WriteTextFile(Dir.File("f"), "x");
  EXPECT_FALSE(ForceDirectories(Dir.File("f/g")));
}
