#include "service/ServiceProgram.h"

#include <gtest/gtest.h>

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
      {{"--port", "-1"}, "The port '-1' is not a number from 0 to 65535"},
      {{"--port=65536"}, "The port '65536' is not a number from 0 to 65535"},
      {{"--port", "12ab"}, "The port '12ab' is not a number from 0 to 65535"},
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
  }
  TLockFile Again(Dir.File("LinkService.lock"));
  EXPECT_TRUE(Again.Locked());
  EXPECT_FALSE(TLockFile(Dir.File("no/such/folder/x.lock")).Locked());
}

TEST(ServiceProgramTest, ProgramFolderIsTheTestProgramsFolder) {
  const std::string F = ProgramFolder();
  ASSERT_FALSE(F.empty());
  EXPECT_EQ(F.back(), '/');
  EXPECT_NE(F.find("service/"), std::string::npos) << F;
}

} // namespace
} // namespace zel::service
