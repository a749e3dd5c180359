#include "client/core/HotKeySet.h"
#include "client/core/AppPropertiesMng.h"
#include "testing/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

using namespace zel::client;
using zel::testing::ReadTextFile;
using zel::testing::TTempDir;
using zel::testing::WriteTextFile;

namespace {

// Records what the desktop would be asked to grab.
class TRecordingSet : public THotKeySet {
public:
  ~TRecordingSet() override { UnregisterAll(); }
  std::vector<std::string> Log;
  bool Refuse = false;

protected:
  bool Register(std::size_t Index, const THotKey &Item) override {
    Log.push_back("+" + std::to_string(Index) + ":" + std::to_string(Item.Modifiers) + "/" +
                  HotKeyName(Item.Key));
    return !Refuse;
  }
  void Unregister(std::size_t Index, const THotKey &Item) override {
    Log.push_back("-" + std::to_string(Index) + ":" + std::to_string(Item.Modifiers) + "/" +
                  HotKeyName(Item.Key));
  }
};

} // namespace

TEST(HotKeySet, KeyTableOrdinals) {
  const struct {
    int Key;
    const char *Name;
  } Cases[] = {{0, "None"}, {1, "Cancel"},   {8, "Escape"},    {23, "Help"},     {24, "0"},
               {33, "9"},   {34, "A"},       {41, "H"},        {52, "S"},        {53, "T"},
               {59, "Z"},   {60, "Numpad0"}, {69, "Numpad9"},  {70, "Multiply"}, {75, "Divide"},
               {76, "F1"},  {99, "F24"},     {100, "Numlock"}, {101, "Scroll"},  {102, "Apps"}};
  for (const auto &C : Cases) {
    EXPECT_EQ(HotKeyName(C.Key), C.Name) << C.Key;
    EXPECT_EQ(HotKeyByName(C.Name), C.Key) << C.Name;
  }
  EXPECT_EQ(HotKeyName(-1), "");
  EXPECT_EQ(HotKeyName(103), "");
  EXPECT_EQ(HotKeyByName("a"), -1) << "names match exactly";
  for (int K = 0; K <= HotKeyLastKey; ++K)
    EXPECT_EQ(HotKeyByName(HotKeyName(K)), K) << "every name is unique: " << K;
}

TEST(HotKeySet, ChangesRegisterTheCombinationAnew) {
  TRecordingSet S;
  S.Add(52, HotKeyCtrl | HotKeyAlt);
  S.Add(41, HotKeyCtrl, false);
  EXPECT_EQ(S.Log, (std::vector<std::string>{"+0:6/S"})) << "a disabled item is not grabbed";
  S.Log.clear();
  S.SetModifiers(0, HotKeyShift);
  S.SetKey(1, 53);
  S.SetEnabled(1, true);
  S.SetEnabled(0, false);
  EXPECT_EQ(S.Log, (std::vector<std::string>{"-0:6/S", "+0:1/S", "+1:2/T", "-0:1/S"}));
  S.Log.clear();
  S.Clear();
  EXPECT_EQ(S.Log, (std::vector<std::string>{"-1:2/T"}));
  EXPECT_EQ(S.Count(), 0u);
}

TEST(HotKeySet, TriggerRunsOnlyEnabledHandlers) {
  TRecordingSet S;
  int Runs = 0;
  S.Add(34, HotKeyAlt);
  S.SetOnHotKey(0, [&] { ++Runs; });
  S.Trigger(0);
  S.Trigger(5);
  S.SetEnabled(0, false);
  S.Trigger(0);
  EXPECT_EQ(Runs, 1);
}

TEST(HotKeySet, FileRoundTripDropsStaleSections) {
  TTempDir Dir;
  const std::string File = Dir.File("hk.dsk");
  WriteTextFile(File, "[Other]\nx=1\n[HotKey2]\nKey=9\nModifiers=0\nEnabled=Y\n");
  TRecordingSet S;
  S.Add(52, HotKeyCtrl | HotKeyAlt);
  S.Add(100, HotKeyWin | HotKeyShift, false);
  S.SaveToFile(File);
  EXPECT_EQ(ReadTextFile(File), "[Other]\nx=1\n"
                                "[HotKey0]\nKey=52\nModifiers=6\nEnabled=Y\n"
                                "[HotKey1]\nKey=100\nModifiers=9\nEnabled=N\n");
  int Runs = 0;
  TRecordingSet L;
  L.Add(1, 0);
  L.SetOnHotKey(0, [&] { ++Runs; });
  L.LoadFromFile(File);
  ASSERT_EQ(L.Count(), 2u);
  EXPECT_EQ(L.Item(0).Key, 52);
  EXPECT_EQ(L.Item(0).Modifiers, HotKeyCtrl | HotKeyAlt);
  EXPECT_TRUE(L.Item(0).Enabled);
  EXPECT_EQ(L.Item(1).Key, 100);
  EXPECT_FALSE(L.Item(1).Enabled);
  L.Trigger(0);
  EXPECT_EQ(Runs, 1) << "the handler of a kept index survives a load";

  L.LoadFromFile(Dir.File("missing.dsk"));
  EXPECT_EQ(L.Count(), 0u);
}

namespace {

struct THotKeyAppFixture : ::testing::Test {
  TTempDir Dir;
  std::unique_ptr<TOVAppPropertiesMng> P;
  void SetUp() override {
    std::filesystem::create_directories(Dir.File("prog"));
    setenv("XDG_CONFIG_HOME", Dir.File("config").c_str(), 1);
    P = std::make_unique<TOVAppPropertiesMng>(Dir.File("prog/ovdesk"), Dir.File("user/"));
  }
  void TearDown() override {
    P.reset();
    unsetenv("XDG_CONFIG_HOME");
  }
};

} // namespace

TEST_F(THotKeyAppFixture, FewerThanThreeItemsBecomeTheDefaults) {
  WriteTextFile(P->HotKeyFile(), "[HotKey0]\nKey=1\nModifiers=1\nEnabled=N\n"
                                 "[HotKey1]\nKey=2\nModifiers=1\nEnabled=N\n");
  TRecordingSet S;
  P->SetAMHotKeys(&S);
  ASSERT_EQ(S.Count(), 3u);
  const char *Names[] = {"S", "H", "T"};
  for (std::size_t I = 0; I < 3; ++I) {
    EXPECT_EQ(HotKeyName(S.Item(I).Key), Names[I]);
    EXPECT_EQ(S.Item(I).Modifiers, HotKeyCtrl | HotKeyAlt);
    EXPECT_TRUE(S.Item(I).Enabled);
  }
  EXPECT_EQ(ReadTextFile(P->HotKeyFile()), "[HotKey0]\nKey=52\nModifiers=6\nEnabled=Y\n"
                                           "[HotKey1]\nKey=41\nModifiers=6\nEnabled=Y\n"
                                           "[HotKey2]\nKey=53\nModifiers=6\nEnabled=Y\n");
}

TEST_F(THotKeyAppFixture, ThreeStoredItemsAreKeptAndRunTheirCallbacks) {
  WriteTextFile(P->HotKeyFile(), "[HotKey0]\nKey=76\nModifiers=8\nEnabled=N\n"
                                 "[HotKey1]\nKey=77\nModifiers=1\nEnabled=Y\n"
                                 "[HotKey2]\nKey=78\nModifiers=2\nEnabled=Y\n");
  TRecordingSet S;
  P->SetAMHotKeys(&S);
  ASSERT_EQ(S.Count(), 3u);
  EXPECT_EQ(HotKeyName(S.Item(0).Key), "F1");
  EXPECT_FALSE(S.Item(0).Enabled);
  std::string Ran;
  // Callbacks set after the load still take effect.
  P->SetHotKeyOnRestore([&] { Ran += "R"; });
  P->SetHotKeyOnHide([&] { Ran += "H"; });
  P->SetHotKeyOnNewTask([&] { Ran += "N"; });
  S.SetEnabled(0, true);
  S.Trigger(0);
  S.Trigger(1);
  S.Trigger(2);
  EXPECT_EQ(Ran, "RHN");

  S.SetKey(2, 34);
  P->Save();
  TRecordingSet Reloaded;
  Reloaded.LoadFromFile(P->HotKeyFile());
  EXPECT_EQ(Reloaded.Item(2).Key, 34) << "saving the settings saves the hot keys";
}

TEST_F(THotKeyAppFixture, ReplacedOrFreedSetsAreLetGo) {
  TRecordingSet First;
  P->SetAMHotKeys(&First);
  EXPECT_EQ(First.Count(), 3u);
  {
    TRecordingSet Second;
    P->SetAMHotKeys(&Second);
    EXPECT_EQ(First.Count(), 0u) << "the old set's hot keys are cleared";
    EXPECT_EQ(P->AMHotKeys(), &Second);
  }
  EXPECT_EQ(P->AMHotKeys(), nullptr) << "a freed set is forgotten";
  P->Save();
  P->LoadHotKeys();

  // The settings object going first leaves no handler reaching into it.
  auto Last = std::make_unique<TRecordingSet>();
  P->SetAMHotKeys(Last.get());
  P.reset();
  Last->Trigger(0);
  EXPECT_FALSE(Last->Item(0).OnHotKey);
}
