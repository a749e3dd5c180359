// The status model: loading from the shared datasets, completion ranges, the
// choice of a status by percent complete, ordered and filtered lists.
#include "client/core/StatusManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zel::client {
namespace {

using protocol::TMemData;

struct TGroupRow {
  int Id;
  std::string Name;
  double Follow;
  int Active;
};

struct TStatusRow {
  int Id;
  std::string Name;
  int Min, Max, Follow, Color, Active, Related, Draft, Val, Group;
  std::string Bitmap;
};

// The columns of qStatusGroups and qWorkflow as the initial load fills them.
class StatusManagerTest : public ::testing::Test {
protected:
  StatusManagerTest() {
    Groups.AddField("ID", protocol::ftFloat);
    Groups.AddField("NAME", protocol::ftString, 255);
    Groups.AddField("FOLLOW", protocol::ftFloat);
    Groups.AddField("IS_ACTIVE", protocol::ftSmallint);
    Groups.Open();
    Workflow.AddField("ID", protocol::ftFloat);
    Workflow.AddField("NAME", protocol::ftString, 255);
    Workflow.AddField("COMPLETE_MIN", protocol::ftSmallint);
    Workflow.AddField("COMPLETE_MAX", protocol::ftSmallint);
    Workflow.AddField("IS_COMPLETE_RELATED", protocol::ftSmallint);
    Workflow.AddField("IS_ACTIVE", protocol::ftSmallint);
    Workflow.AddField("FOLLOW", protocol::ftInteger);
    Workflow.AddField("IS_DRAFT_MODE", protocol::ftSmallint);
    Workflow.AddField("COLOR", protocol::ftInteger);
    Workflow.AddField("BITMAP", protocol::ftBlob);
    Workflow.AddField("id_status_group", protocol::ftFloat);
    Workflow.AddField("val", protocol::ftInteger);
    Workflow.Open();
  }

  void AddGroup(const TGroupRow &r) {
    Groups.Append();
    Groups.FieldByName("ID").SetAsInteger(r.Id);
    Groups.FieldByName("NAME").SetAsString(r.Name);
    Groups.FieldByName("FOLLOW").SetAsFloat(r.Follow);
    Groups.FieldByName("IS_ACTIVE").SetAsInteger(r.Active);
    Groups.Post();
  }

  void AddStatus(const TStatusRow &r) {
    Workflow.Append();
    Workflow.FieldByName("ID").SetAsInteger(r.Id);
    Workflow.FieldByName("NAME").SetAsString(r.Name);
    Workflow.FieldByName("COMPLETE_MIN").SetAsInteger(r.Min);
    Workflow.FieldByName("COMPLETE_MAX").SetAsInteger(r.Max);
    Workflow.FieldByName("IS_COMPLETE_RELATED").SetAsInteger(r.Related);
    Workflow.FieldByName("IS_ACTIVE").SetAsInteger(r.Active);
    Workflow.FieldByName("FOLLOW").SetAsInteger(r.Follow);
    Workflow.FieldByName("IS_DRAFT_MODE").SetAsInteger(r.Draft);
    Workflow.FieldByName("COLOR").SetAsInteger(r.Color);
    if (!r.Bitmap.empty())
      Workflow.FieldByName("BITMAP").SetAsString(r.Bitmap);
    Workflow.FieldByName("id_status_group").SetAsInteger(r.Group);
    Workflow.FieldByName("val").SetAsInteger(r.Val);
    Workflow.Post();
  }

  // Workflow 1 "Basic" (follow 2): A 0..0, B 1..99, C 100..100, all bound to
  // completion. Workflow 2 "Review" (follow 1): two statuses, not bound.
  // Workflow 3 "Old" is inactive; workflow 4 "Idle" has only an inactive status.
  void LoadSample() {
    AddGroup({1, "Basic", 2, 1});
    AddGroup({2, "Review", 1, 1});
    AddGroup({3, "Old", 0, 0});
    AddGroup({4, "Idle", 3, 1});
    AddStatus({10, "A", 0, 0, 1, clWindowText, 1, 1, 0, 7, 1, ""});
    AddStatus({11, "B", 1, 99, 2, 0x0000FF, 1, 1, 1, 8, 1, "BM\x01\x02"});
    AddStatus({12, "C", 100, 100, 3, clNone, 1, 1, 0, 9, 1, ""});
    AddStatus({20, "Open", 0, 50, 5, 0, 1, 0, 0, 0, 2, "BM\x03"});
    AddStatus({21, "Done", 50, 100, 4, 0, 0, 0, 0, 0, 2, ""});
    AddStatus({30, "Legacy", 0, 100, 1, 0, 1, 0, 0, 0, 3, ""});
    AddStatus({40, "Sleeping", 0, 100, 1, 0, 0, 0, 0, 0, 4, ""});
    AddStatus({50, "Orphan", 0, 100, 1, 0, 1, 0, 0, 0, 99, ""});
    Manager.Reload(Groups, Workflow);
  }

  static std::vector<int> Ids(const std::vector<TOVStatusGroup *> &List) {
    std::vector<int> out;
    for (auto *g : List)
      out.push_back(g->Id());
    return out;
  }
  static std::vector<int> Ids(const std::vector<TOVStatusData *> &List) {
    std::vector<int> out;
    for (auto *s : List)
      out.push_back(s->Id());
    return out;
  }

  TMemData Groups;
  TMemData Workflow;
  TOVStatusManager Manager;
};

TEST_F(StatusManagerTest, ReloadReadsEveryColumnWithoutMovingTheCursors) {
  LoadSample();
  Workflow.SetRecNo(3);
  ASSERT_EQ(Manager.GroupCount(), 4);
  ASSERT_EQ(Manager.StatusCount(), 8);
  const TOVStatusGroup *basic = Manager.FindGroup(1);
  ASSERT_NE(basic, nullptr);
  EXPECT_EQ(basic->Name(), "Basic");
  EXPECT_EQ(basic->Follow(), 2);
  EXPECT_TRUE(basic->Active());
  EXPECT_FALSE(Manager.FindGroup(3)->Active());
  EXPECT_EQ(basic->StatusCount(), 3);

  const TOVStatusData *b = Manager.FindStatus(11);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Name(), "B");
  EXPECT_EQ(b->CompleteMin(), 1);
  EXPECT_EQ(b->CompleteMax(), 99);
  EXPECT_EQ(b->Follow(), 2);
  EXPECT_EQ(b->Color(), 0x0000FF);
  EXPECT_TRUE(b->Active());
  EXPECT_TRUE(b->CompleteRelated());
  EXPECT_TRUE(b->DraftMode());
  EXPECT_EQ(b->Value(), 8);
  EXPECT_EQ(b->Group(), basic);
  EXPECT_EQ(b->Bitmap(), "BM\x01\x02");
  EXPECT_EQ(b->GetDisplayText(), "(Basic)B");
  EXPECT_EQ(Manager.FindStatus(10)->Color(), clWindowText);
  EXPECT_EQ(Manager.FindStatus(12)->Color(), clNone);

  // An unknown group id leaves the status without a group.
  EXPECT_EQ(Manager.FindStatus(50)->Group(), nullptr);
  EXPECT_EQ(Manager.FindStatus(50)->GetDisplayText(), "()Orphan");
  EXPECT_EQ(Manager.FindStatus(77), nullptr);
  EXPECT_EQ(Manager.GetStatus(8), nullptr);
  EXPECT_EQ(Manager.GetGroup(-1), nullptr);
  EXPECT_EQ(Workflow.RecNo(), 3);

  // Pictures in load order; a status without one has index -1.
  ASSERT_EQ(Manager.Images().size(), 2u);
  EXPECT_EQ(Manager.GetImageIndex(11), 0);
  EXPECT_EQ(Manager.GetImageIndex(20), 1);
  EXPECT_EQ(Manager.Images()[1], "BM\x03");
  EXPECT_EQ(Manager.GetImageIndex(10), -1);

  // A reload replaces everything.
  Workflow.EmptyTable();
  AddStatus({60, "New", 0, 100, 1, 0, 1, 0, 0, 0, 2, ""});
  Manager.Reload(Groups, Workflow);
  EXPECT_EQ(Manager.StatusCount(), 1);
  EXPECT_EQ(Manager.FindGroup(1)->StatusCount(), 0);
  EXPECT_EQ(Manager.FindGroup(2)->StatusCount(), 1);
  EXPECT_TRUE(Manager.Images().empty());
  EXPECT_EQ(Manager.GetImageIndex(11), -1);
}

TEST_F(StatusManagerTest, AFailedReloadKeepsTheModel) {
  LoadSample();
  TMemData broken;
  broken.AddField("ID", protocol::ftInteger);
  broken.Open();
  broken.Append();
  broken.FieldByName("ID").SetAsInteger(1);
  broken.Post();
  EXPECT_THROW(Manager.Reload(Groups, broken), protocol::Exception);
  EXPECT_EQ(Manager.StatusCount(), 8);
  EXPECT_EQ(Manager.FindStatus(11)->Group(), Manager.FindGroup(1));
}

TEST_F(StatusManagerTest, StatusByCompletePrefersAStrongValue) {
  LoadSample();
  TOVStatusGroup *basic = Manager.FindGroup(1);
  struct TCase {
    double Percent;
    int Id;
  };
  for (const TCase &c : {TCase{0, 10}, TCase{50, 11}, TCase{100, 12}, TCase{99.5, 10}})
    EXPECT_EQ(TOVStatusManager::GetStatusByComplete(c.Percent, basic)->Id(), c.Id) << c.Percent;
  // Widened to 0..100, B holds every percent; the strong values still win.
  Manager.FindStatus(11)->SetCompleteMin(0);
  Manager.FindStatus(11)->SetCompleteMax(100);
  EXPECT_EQ(TOVStatusManager::GetStatusByComplete(0, basic)->Id(), 10);
  EXPECT_EQ(TOVStatusManager::GetStatusByComplete(100, basic)->Id(), 12);
  EXPECT_EQ(TOVStatusManager::GetStatusByComplete(40, basic)->Id(), 11);
  // No status bound to completion: the group's first status.
  EXPECT_EQ(TOVStatusManager::GetStatusByComplete(60, Manager.FindGroup(2))->Id(), 20);
  EXPECT_EQ(TOVStatusManager::GetStatusByComplete(60, nullptr), nullptr);
  TOVStatusGroup empty;
  EXPECT_EQ(TOVStatusManager::GetStatusByComplete(60, &empty), nullptr);
}

TEST_F(StatusManagerTest, CompletionSettersKeepTheRangeOrdered) {
  TOVStatusData s;
  s.SetCompleteMin(10);
  s.SetCompleteMax(50);
  s.SetCompleteMin(80);
  EXPECT_EQ(s.CompleteMin(), 80);
  EXPECT_EQ(s.CompleteMax(), 80);
  s.SetCompleteMax(5);
  EXPECT_EQ(s.CompleteMin(), 5);
  EXPECT_EQ(s.CompleteMax(), 5);
  s.SetCompleteMax(120);
  s.SetCompleteMin(-1);
  EXPECT_EQ(s.CompleteMin(), 5);
  EXPECT_EQ(s.CompleteMax(), 5);
  EXPECT_TRUE(s.IsStrongValue());
  s.SetCompleteMax(6);
  EXPECT_TRUE(s.IsRangeValid());
  EXPECT_FALSE(s.IsStrongValue());
  EXPECT_EQ(s.Id(), -1);
  EXPECT_TRUE(s.Active());
  EXPECT_EQ(s.Color(), clNone);
}

TEST_F(StatusManagerTest, GroupsListTheirStatusesOnce) {
  TOVStatusGroup g1, g2;
  TOVStatusData a, b;
  a.SetId(1);
  b.SetId(2);
  a.SetGroup(&g1);
  b.SetGroup(&g1);
  EXPECT_EQ(g1.StatusCount(), 2);
  EXPECT_EQ(g1.AddStatus(&a), -1);
  EXPECT_EQ(g1.AddStatus(nullptr), -1);
  EXPECT_EQ(g1.IndexOfStatus(2), 1);
  b.SetActive(false);
  EXPECT_EQ(g1.ActiveStatusCount(), 1);
  a.SetGroup(&g2);
  EXPECT_EQ(g1.StatusCount(), 1);
  EXPECT_EQ(g1.GetStatus(0), &b);
  EXPECT_EQ(g1.GetStatus(1), nullptr);
  EXPECT_EQ(g2.GetStatus(0), &a);
  g2.RemoveStatus(&b);
  EXPECT_EQ(g2.StatusCount(), 1);
  a.SetGroup(nullptr);
  EXPECT_EQ(g2.StatusCount(), 0);
  EXPECT_EQ(a.Group(), nullptr);
  b.SetGroup(nullptr);
}

TEST_F(StatusManagerTest, ListsAreSortedByFollowAndFilteredByActivity) {
  LoadSample();
  std::vector<TOVStatusGroup *> groups;
  EXPECT_TRUE(Manager.GetGroups(groups, false));
  EXPECT_EQ(Ids(groups), (std::vector<int>{3, 2, 1, 4}));
  // The inactive workflow and the one whose statuses are all inactive drop out.
  EXPECT_TRUE(Manager.GetGroups(groups, true));
  EXPECT_EQ(Ids(groups), (std::vector<int>{2, 1}));

  std::vector<TOVStatusData *> statuses;
  EXPECT_TRUE(Manager.GetGroupStatuses(statuses, 2, false));
  EXPECT_EQ(Ids(statuses), (std::vector<int>{21, 20}));
  EXPECT_TRUE(Manager.GetGroupStatuses(statuses, 2, true));
  EXPECT_EQ(Ids(statuses), (std::vector<int>{20}));
  EXPECT_FALSE(Manager.GetGroupStatuses(statuses, 3, true));
  EXPECT_TRUE(statuses.empty());
  EXPECT_TRUE(Manager.GetGroupStatuses(statuses, 3, false));
  EXPECT_FALSE(Manager.GetGroupStatuses(statuses, 4, true));
  EXPECT_FALSE(Manager.GetGroupStatuses(statuses, 99, false));

  TOVStatusManager empty;
  EXPECT_FALSE(empty.GetGroups(groups, false));
  EXPECT_TRUE(groups.empty());
}

} // namespace
} // namespace zel::client
