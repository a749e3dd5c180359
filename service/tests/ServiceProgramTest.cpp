#include "service/ServiceProgram.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

#include "testing/ExpectError.h"
#include "testing/TempDir.h"

namespace zel::service {
namespace {

TLinkServiceOptions Parse(std::vector<const char *> Args) {
  Args.insert(Args.begin(), "LinkService");
  return ParseLinkServiceOptions(static_cast<int>(Args.size()), Args.data());
}

TEST(ServiceProgramTest, CommandLineOptions) {
  const auto None = Parse({});
  EXPECT_FALSE(None.DataDir);
  EXPECT_FALSE(None.Port);
  EXPECT_FALSE(None.Help);
  const auto All = Parse({"--data-dir", "/tmp/zel data", "--port=7001", "--listen", "127.0.0.1"});
  EXPECT_EQ(All.DataDir, "/tmp/zel data");
  EXPECT_EQ(All.Port, 7001);
  EXPECT_EQ(All.Listen, "127.0.0.1");
  EXPECT_EQ(Parse({"--data-dir=/x", "--port", "1"}).DataDir, "/x");
  EXPECT_TRUE(Parse({"--help"}).Help);
  EXPECT_TRUE(Parse({"-h"}).Help);
}

TEST(ServiceProgramTest, BadCommandLinesAreRefusedWithAReason) {
  struct TCase {
    std::vector<const char *> Args;
    const char *Text;
  };
  const TCase Cases[] = {
      {{"--port"}, "The option --port needs a value"},
      {{"--port", "-1"}, "The option --port needs a number from 0 to 65535, not '-1'"},
      {{"--port=65536"}, "The option --port needs a number from 0 to 65535, not '65536'"},
      {{"--port", "12ab"}, "The option --port needs a number from 0 to 65535, not '12ab'"},
      {{"--data-dir="}, "The option --data-dir needs a folder"},
      {{"--listen="}, "The option --listen needs an address"},
      {{"--verbose"}, "Unknown argument '--verbose'"},
      {{"extra"}, "Unknown argument 'extra'"},
  };
  for (const TCase &C : Cases) {
    EXPECT_RAISES(Parse(C.Args), testing::Raises<std::invalid_argument>(C.Text));
  }
}

TEST(ServiceProgramTest, LockFileIsHeldUntilReleased) {
  testing::TTempDir Dir;
  {
    TLockFile First(Dir.File("LinkService.lock"));
    EXPECT_TRUE(First.Locked());
    TLockFile Second(Dir.File("LinkService.lock"));
    EXPECT_FALSE(Second.Locked());
    // the refused one names the holder and leaves the file as it was
    EXPECT_EQ(Second.Error(), "locked");
    EXPECT_EQ(Second.HolderPid(), ::getpid());
    EXPECT_EQ(testing::ReadTextFile(Dir.File("LinkService.lock")),
              std::to_string(::getpid()) + "\n");
    EXPECT_EQ(LockRefusedText("/d/", "/d/LinkService.lock", Second),
              "the data folder /d/ is in use: process " + std::to_string(::getpid()) +
                  " holds its lock /d/LinkService.lock; not started");
  }
  TLockFile Again(Dir.File("LinkService.lock"));
  EXPECT_TRUE(Again.Locked());
  const TLockFile Missing(Dir.File("no/such/folder/x.lock"));
  EXPECT_FALSE(Missing.Locked());
  EXPECT_EQ(Missing.Error(), "No such file or directory");
}

TEST(ServiceProgramTest, ProgramFolderIsTheTestProgramsFolder) {
  const std::string F = ProgramFolder();
  ASSERT_FALSE(F.empty());
  EXPECT_EQ(F.back(), '/');
  EXPECT_NE(F.find("service/"), std::string::npos) << F;
}

} // namespace
} // namespace zel::service
