// The hand-over endpoint between starts: who owns it, what a later start
// writes, and which messages the owner refuses.
#include "client/app/InstanceEndpoint.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zel::client;

namespace {

// A raw client of the owner's socket that sends Bytes and, when Close,
// ends its side; returns the connected descriptor (or -1), left open
// unless Close.
int SendRaw(const std::string &Folder, const std::string &Bytes, bool Close = true) {
  sockaddr_un A{};
  A.sun_family = AF_UNIX;
  const std::string Path = Folder + InstanceSocketName;
  std::memcpy(A.sun_path, Path.c_str(), Path.size() + 1);
  const int Fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (connect(Fd, reinterpret_cast<sockaddr *>(&A), sizeof A) != 0) {
    close(Fd);
    return -1;
  }
  if (!Bytes.empty() && send(Fd, Bytes.data(), Bytes.size(), MSG_NOSIGNAL) < 0) {
    close(Fd);
    return -1;
  }
  if (Close) {
    close(Fd);
    return 0;
  }
  return Fd;
}

struct TEndpointTest : ::testing::Test {
  zel::testing::TTempDir Dir;
  std::string Folder() const { return Dir.Path() + "ovdesk/"; }
};

} // namespace

TEST(InstanceMessages, OnlyTFollowedByDigitsNamesATask) {
  const std::vector<std::pair<std::string, int64_t>> Cases{
      {"t1234", 1234},
      {"t0", 0},
      {"t", 0},
      {"", 0},
      {"1234", 0},
      {"t12x", 0},
      {"t-5", 0},
      {"T12", 0},
      {"t 12", 0},
      {"zelov:tid=5", 0},
      {"t999999999999999999", 999999999999999999},
      {"t1234567890123456789", 0}};
  for (const auto &[Text, ID] : Cases)
    EXPECT_EQ(TaskIDOfMessage(Text), ID) << '"' << Text << '"';
}

TEST(InstanceMessages, TheTaskSwitchComesFromTheSwitchOrABrowserLink) {
  using TArgs = std::vector<std::string>;
  EXPECT_EQ(TaskSwitchValue({"ovdesk", "/host=a", "/zelov:tid=1234"}), "1234");
  EXPECT_EQ(TaskSwitchValue({"ovdesk", "/ZELOV:TID=77"}), "77") << "case does not matter";
  EXPECT_EQ(TaskSwitchValue({"ovdesk", "zelov:tid=12"}), "12") << "a link from a browser";
  EXPECT_EQ(TaskSwitchValue({"ovdesk", "/zelov:tid="}), "");
  EXPECT_EQ(TaskSwitchValue({"/zelov:tid=5"}), "") << "the program's own path is no switch";
  EXPECT_EQ(TaskSwitchValue(TArgs{"ovdesk"}), "");
}

TEST_F(TEndpointTest, TheLockHolderOwnsAndReceivesExactlyWhatWasHandedOver) {
  TInstanceEndpoint A(Folder());
  ASSERT_TRUE(A.TryOwn()) << A.Error();
  struct stat St {};
  ASSERT_EQ(stat(Folder().c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0700u);

  TInstanceEndpoint B(Folder());
  EXPECT_FALSE(B.TryOwn());
  EXPECT_TRUE(B.HeldElsewhere());
  EXPECT_FALSE(B.Owner());

  ASSERT_TRUE(HandOverTask(Folder(), "1234"));
  EXPECT_EQ(A.ReceiveOne(), std::optional<std::string>("t1234"));
  EXPECT_EQ(A.ReceiveOne(), std::nullopt) << "nothing more is waiting";
  ASSERT_TRUE(HandOverTask(Folder(), ""));
  EXPECT_EQ(A.ReceiveOne(), std::optional<std::string>("t"));
}

TEST_F(TEndpointTest, WithoutAnOwnerTheHandOverFails) {
  EXPECT_FALSE(HandOverTask(Folder(), "1")) << "no folder";
  {
    TInstanceEndpoint A(Folder());
    ASSERT_TRUE(A.TryOwn());
  }
  EXPECT_FALSE(HandOverTask(Folder(), "1")) << "the owner ended and removed its socket";
}

TEST_F(TEndpointTest, TheLockNotTheSocketFileDecidesTheOwner) {
  // A socket file left behind by an instance that died.
  ASSERT_EQ(mkdir(Folder().c_str(), 0700), 0);
  sockaddr_un Addr{};
  Addr.sun_family = AF_UNIX;
  const std::string Path = Folder() + InstanceSocketName;
  std::memcpy(Addr.sun_path, Path.c_str(), Path.size() + 1);
  const int Stale = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(bind(Stale, reinterpret_cast<sockaddr *>(&Addr), sizeof Addr), 0);
  close(Stale);

  TInstanceEndpoint A(Folder());
  ASSERT_TRUE(A.TryOwn()) << A.Error();
  ASSERT_TRUE(HandOverTask(Folder(), "9"));
  EXPECT_EQ(A.ReceiveOne(), std::optional<std::string>("t9"));
}

TEST_F(TEndpointTest, AfterTheOwnerIsKilledTheNextStartOwns) {
  int Ready[2];
  ASSERT_EQ(pipe(Ready), 0);
  const pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    TInstanceEndpoint Owner(Folder());
    const char C = Owner.TryOwn() ? 'y' : 'n';
    (void)!write(Ready[1], &C, 1);
    pause();
    _exit(0);
  }
  char C = 0;
  ASSERT_EQ(read(Ready[0], &C, 1), 1);
  ASSERT_EQ(C, 'y');
  TInstanceEndpoint Mine(Folder());
  EXPECT_FALSE(Mine.TryOwn());
  EXPECT_TRUE(Mine.HeldElsewhere());
  kill(Child, SIGKILL);
  waitpid(Child, nullptr, 0);
  ASSERT_TRUE(Mine.TryOwn()) << Mine.Error();
  ASSERT_TRUE(HandOverTask(Folder(), "5"));
  EXPECT_EQ(Mine.ReceiveOne(), std::optional<std::string>("t5"));
  close(Ready[0]);
  close(Ready[1]);
}

TEST_F(TEndpointTest, OversizedAndSilentMessagesAreRefusedAndTheNextIsServed) {
  TInstanceEndpoint A(Folder());
  ASSERT_TRUE(A.TryOwn());
  ASSERT_EQ(SendRaw(Folder(), "t" + std::string(MaxMessageBytes, '1')), 0); // 65 bytes
  EXPECT_EQ(A.ReceiveOne(), std::nullopt);
  const std::string Longest = "t" + std::string(MaxMessageBytes - 1, '2');
  ASSERT_EQ(SendRaw(Folder(), Longest), 0);
  EXPECT_EQ(A.ReceiveOne(), std::optional<std::string>(Longest));
  // A peer that never ends its message is dropped after the time-out.
  const int Silent = SendRaw(Folder(), "t1", false);
  ASSERT_GE(Silent, 0);
  EXPECT_EQ(A.ReceiveOne(100), std::nullopt);
  close(Silent);
  ASSERT_TRUE(HandOverTask(Folder(), "3"));
  EXPECT_EQ(A.ReceiveOne(), std::optional<std::string>("t3"));
}

TEST_F(TEndpointTest, TheFolderIsPrivateToTheUser) {
  ASSERT_EQ(mkdir(Folder().c_str(), 0755), 0);
  TInstanceEndpoint A(Folder());
  ASSERT_TRUE(A.TryOwn());
  struct stat St {};
  ASSERT_EQ(stat(Folder().c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 0777, 0700u) << "a wider folder of ours is narrowed";

  // A link in place of the folder is refused, by owner and sender alike.
  const std::string Link = Dir.Path() + "link/";
  ASSERT_EQ(symlink(Folder().c_str(), (Dir.Path() + "link").c_str()), 0);
  TInstanceEndpoint B(Link);
  EXPECT_FALSE(B.TryOwn());
  EXPECT_FALSE(B.HeldElsewhere());
  EXPECT_FALSE(HandOverTask(Link, "1"));
}

TEST_F(TEndpointTest, AMessageFromAnotherUserIsIgnored) {
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root to send as another user";
  TInstanceEndpoint A(Folder());
  ASSERT_TRUE(A.TryOwn());
  // Open the way so that only the peer check stands between them.
  chmod(Dir.Path().c_str(), 0755);
  chmod(Folder().c_str(), 0755);
  chmod((Folder() + InstanceSocketName).c_str(), 0666);
  const pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0)
      _exit(2);
    _exit(SendRaw(Folder(), "t77") == 0 ? 0 : 1);
  }
  int Status = 0;
  waitpid(Child, &Status, 0);
  ASSERT_TRUE(WIFEXITED(Status));
  ASSERT_EQ(WEXITSTATUS(Status), 0) << "the other user could not connect";
  EXPECT_EQ(A.ReceiveOne(), std::nullopt);
  // This user's own start is still served.
  ASSERT_TRUE(HandOverTask(Folder(), "8"));
  EXPECT_EQ(A.ReceiveOne(), std::optional<std::string>("t8"));
}
