// The editing copy of the custom-field definitions and its apply: removed
// fields go, new ones get reserved identifiers, codes may be swapped, and
// the checks compile the formulas.
#include "client/filters/CustomFieldsDataObject.h"
#include "client/filters/CustomField.h"

#include <gtest/gtest.h>

using namespace zel::client;

namespace {

struct TDefinitions {
  TCFManager M;
  std::vector<int> Reserved;
  int NextID = 100;
  std::vector<std::string> Added, Changed, Deleted;
  TDefinitions() {
    M.OnNewID = [this](std::string &ID) { ID = std::to_string(NextID++); };
    M.OnReserveIDs = [this](TCFManager &, int N) { Reserved.push_back(N); };
    TCFField &A = M.AddField(TCFFieldKind::cfkInteger, "1");
    A.SetTitle("Alpha");
    A.SetMCode("alpha");
    A.SetFollow(1);
    TCFField &B = M.AddField(TCFFieldKind::cfkList, "2");
    B.SetTitle("Beta");
    B.SetMCode("beta");
    B.SetFollow(2);
    B.AddItem("1", "One");
    M.OnFieldAdded = [this](TCFManager &, TCFField &F) { Added.push_back(F.ID()); };
    M.OnFieldChanged = [this](TCFManager &, TCFField &F) { Changed.push_back(F.ID()); };
    M.OnFieldDeleted = [this](TCFManager &, const std::string &ID) { Deleted.push_back(ID); };
  }
};

TEST(CustomFieldsDataObject, SwappedCodesTakeEffect) {
  TDefinitions D;
  auto Copy = TCustomFieldsDataObject::FromManager(D.M);
  ASSERT_EQ(Copy->Count(), 2);
  Copy->Item(0)->MCode = "beta";
  Copy->Item(1)->MCode = "alpha";
  Copy->ApplyTo(D.M);
  EXPECT_EQ(D.M.FindField("1")->GetMCode(), "beta");
  EXPECT_EQ(D.M.FindField("2")->GetMCode(), "alpha");
  // A rename through the other field's old code in a chain of three, too.
  TCFField &C = D.M.AddField(TCFFieldKind::cfkFloat, "3");
  C.SetMCode("gamma");
  Copy = TCustomFieldsDataObject::FromManager(D.M);
  Copy->Item(0)->MCode = "alpha";
  Copy->Item(1)->MCode = "gamma";
  Copy->Item(2)->MCode = "beta";
  Copy->ApplyTo(D.M);
  EXPECT_EQ(D.M.FindField("1")->GetMCode(), "alpha");
  EXPECT_EQ(D.M.FindField("2")->GetMCode(), "gamma");
  EXPECT_EQ(D.M.FindField("3")->GetMCode(), "beta");
}

TEST(CustomFieldsDataObject, ApplyDeletesCreatesAndKeepsKinds) {
  TDefinitions D;
  auto Copy = TCustomFieldsDataObject::FromManager(D.M);
  Copy->Delete(0);
  TCustomFieldsDataObjectItem &New = Copy->Add();
  New.Title = "Cost";
  New.Kind = TCFFieldKind::cfkCurrency;
  New.MCode = "cost";
  New.Follow = Copy->NextFollow();
  TCustomFieldsDataObjectItem &New2 = Copy->Add();
  New2.Title = "Due";
  New2.Kind = TCFFieldKind::cfkDate;
  New2.MCode = "due";
  Copy->Item(0)->Kind = TCFFieldKind::cfkString; // an existing field keeps its kind
  Copy->Item(0)->Title = "Beta 2";
  Copy->Item(0)->Items.push_back({"2", "Two", ""});
  Copy->ApplyTo(D.M);
  EXPECT_EQ(D.Reserved, std::vector<int>{2});
  EXPECT_EQ(D.M.FindField("1"), nullptr);
  EXPECT_EQ(D.Deleted, std::vector<std::string>{"1"});
  ASSERT_EQ(D.M.GetFieldCount(), 3);
  // "Beta" keeps its kind, and with it everything else.
  EXPECT_EQ(D.M.FindField("2")->Kind(), TCFFieldKind::cfkList);
  EXPECT_EQ(D.M.FindField("2")->Title(), "Beta");
  EXPECT_EQ(D.M.FindField("2")->ItemCount(), 1);
  EXPECT_EQ(D.M.FindField("100")->GetMCode(), "cost");
  EXPECT_EQ(D.M.FindField("101")->Kind(), TCFFieldKind::cfkDate);
}

TEST(CustomFieldsDataObject, NewFieldsTakeReservedIdsInOrder) {
  TDefinitions D;
  auto Copy = TCustomFieldsDataObject::FromManager(D.M);
  Copy->Item(1)->Title = "Beta 2";
  Copy->Item(1)->Items.push_back({"2", "Two", ""});
  for (const char *Code : {"cost", "due"}) {
    TCustomFieldsDataObjectItem &N = Copy->Add();
    N.Title = Code;
    N.MCode = Code;
    N.Kind = TCFFieldKind::cfkFloat;
    N.Follow = Copy->NextFollow();
  }
  EXPECT_EQ(Copy->Item(3)->Follow, 4);
  Copy->ApplyTo(D.M);
  EXPECT_EQ(D.Reserved, std::vector<int>{2});
  ASSERT_EQ(D.M.GetFieldCount(), 4);
  EXPECT_EQ(D.M.GetField(2)->ID(), "100");
  EXPECT_EQ(D.M.GetField(3)->ID(), "101");
  EXPECT_EQ(D.M.GetField(3)->GetMCode(), "due");
  EXPECT_EQ(D.M.FindField("2")->Title(), "Beta 2");
  EXPECT_EQ(D.M.FindField("2")->ItemCount(), 2);
  EXPECT_EQ(D.Added, (std::vector<std::string>{"100", "101"}));
}

TEST(CustomFieldsDataObject, ChecksCompileAndFindReferences) {
  TDefinitions D;
  auto Copy = TCustomFieldsDataObject::FromManager(D.M);
  std::string Message;
  EXPECT_TRUE(Copy->CompileCheck(Message)) << Message;
  Copy->Item(0)->Formula = "$beta + 1";
  EXPECT_TRUE(Copy->CompileCheck(Message)) << Message;
  EXPECT_TRUE(Copy->IsReferenced("beta", Message));
  EXPECT_FALSE(Copy->IsReferenced("alpha", Message));
  Copy->Item(1)->Formula = "$alpha";
  EXPECT_FALSE(Copy->CompileCheck(Message));
  EXPECT_EQ(Message, "Cycle references.");
  // A duplicate code is refused.
  Copy->Item(1)->Formula.clear();
  Copy->Item(1)->MCode = "ALPHA";
  EXPECT_FALSE(Copy->CompileCheck(Message));
  EXPECT_NE(Message.find("already exist"), std::string::npos) << Message;
}

TEST(CustomFieldsDataObject, ListValuesAndFollow) {
  TCustomFieldsDataObjectItem I;
  EXPECT_EQ(I.NextItemValue(), "1");
  I.Items = {{"3", "c", ""}, {"x", "a", ""}, {"10", "B", ""}};
  EXPECT_EQ(I.NextItemValue(), "11");
  EXPECT_TRUE(I.HasItemValue("X", 0));
  EXPECT_FALSE(I.HasItemValue("X", 1));
  I.SortItemsByTitle();
  EXPECT_EQ(I.Items[0].Title, "a");
  EXPECT_EQ(I.Items[2].Title, "c");
  TCustomFieldsDataObject O;
  EXPECT_EQ(O.NextFollow(), 1);
  O.Add().Follow = 5;
  O.Add().Follow = 2;
  EXPECT_EQ(O.NextFollow(), 6);
  O.SwapFollow(0, 1);
  EXPECT_EQ(O.Item(0)->Follow, 2);
}

} // namespace
