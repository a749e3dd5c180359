// The layout document and the layout manager's list: what is written,
// what is read back from lenient or hostile documents, and how layouts
// compare.
#include "client/views/LayoutManager.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zel::client;

namespace {

TOVLayoutColumn &AddColumn(TOVLayout &L, const std::string &Name, int Pos, int Width = 100,
                           bool Visible = true, int Sort = -1, int SortOrder = 0, int Group = -1) {
  TOVLayoutColumn &C = L.Columns().Add();
  C.SetName(Name);
  C.SetPosition(Pos);
  C.SetWidth(Width);
  C.SetVisible(Visible);
  C.SetSortIndex(Sort);
  C.SetSortOrder(static_cast<uint8_t>(SortOrder));
  C.SetGroupIndex(Group);
  return C;
}

std::string Doc(const std::string &Body) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + Body;
}

TEST(Layout, NewLayoutWritesEveryElementInOrder) {
  TOVLayout L;
  EXPECT_EQ(L.ID(), -1);
  EXPECT_TRUE(L.IsEmpty());
  TXmlDoc X;
  EXPECT_EQ(L.SaveToStream(X), Doc("<Document>\n"
                                   "  <AutoWidth>0</AutoWidth>\n"
                                   "  <Preview>0</Preview>\n"
                                   "  <Footer>-1</Footer>\n"
                                   "  <GroupFooters>1</GroupFooters>\n"
                                   "  <GroupByBox>-1</GroupByBox>\n"
                                   "  <Columns/>\n"
                                   "  <DefaultSummaries/>\n"
                                   "  <FooterSummaries/>\n"
                                   "</Document>\n"));
  AddColumn(L, "NAME", 0, 120, true, 0, 2, -1);
  TOVLayoutSummary &S = L.FooterSummaries().Add();
  S.SetFieldName("PRIORITY");
  S.SetKind(5);
  const std::string Text = L.SaveToStream(X);
  EXPECT_NE(Text.find("<Column>\n      <Name>NAME</Name>\n      <Visible>-1</Visible>\n"
                      "      <Position>0</Position>\n      <Width>120</Width>\n"
                      "      <SortIndex>0</SortIndex>\n      <SortOrder>2</SortOrder>\n"
                      "      <GroupIndex>-1</GroupIndex>\n    </Column>"),
            std::string::npos)
      << Text;
  EXPECT_NE(Text.find("<Summary>\n      <FieldName>PRIORITY</FieldName>\n      <Format/>\n"
                      "      <Kind>5</Kind>\n      <Position>0</Position>\n    </Summary>"),
            std::string::npos)
      << Text;
}

TEST(Layout, RoundTripKeepsValuesAndTheRowsIdentity) {
  TOVLayout A;
  A.SetAutoWidth(true);
  A.SetPreview(2);
  A.SetFooter(false);
  A.SetGroupFooters(2);
  A.SetGroupByBox(false);
  AddColumn(A, "NAME", 1, 150, true, 0, 1, 0);
  AddColumn(A, "DUE", 0, 80, false, -1, 0, -1);
  A.DefaultSummaries().Add().SetFormat("0.00");
  TXmlDoc X;
  const std::string Text = A.SaveToStream(X);

  TOVLayout B;
  B.SetID(42);
  B.SetName("Mine");
  B.SetShared(true);
  B.SetKind(2);
  B.LoadFromStream(Text, X);
  EXPECT_EQ(B.ID(), 42);
  EXPECT_EQ(B.Name(), "Mine");
  EXPECT_TRUE(B.Shared());
  EXPECT_EQ(B.Kind(), 2);
  EXPECT_TRUE(B.AutoWidth());
  EXPECT_EQ(B.Preview(), 2);
  EXPECT_FALSE(B.Footer());
  EXPECT_EQ(B.GroupFooters(), 1); // always read as 1
  EXPECT_FALSE(B.GroupByBox());
  ASSERT_EQ(B.Columns().Count(), 2);
  const TOVLayoutColumn &C = B.Columns().Items(0);
  EXPECT_EQ(C.Name(), "NAME");
  EXPECT_EQ(C.Width(), 150);
  EXPECT_EQ(C.GroupIndex(), 0);
  EXPECT_EQ(C.SortOrder(), 1);
  EXPECT_FALSE(B.Columns().Items(1).Visible());
  ASSERT_EQ(B.DefaultSummaries().Count(), 1);
  EXPECT_EQ(B.DefaultSummaries().Items(0).Format(), "0.00");
  EXPECT_TRUE(X.IsEmpty());
}

struct TReadCase {
  const char *Name;
  std::string Document;
  std::function<void(const TOVLayout &)> Check;
};

class LayoutReading : public ::testing::TestWithParam<TReadCase> {};

TEST_P(LayoutReading, IsLenient) {
  TOVLayout L;
  L.SetFooter(false); // a present value that a missing element keeps
  TXmlDoc X;
  L.LoadFromStream(GetParam().Document, X);
  GetParam().Check(L);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutReading,
    ::testing::Values(
        TReadCase{"NoColumnsIsEmpty", "<Document><AutoWidth>-1</AutoWidth></Document>",
                  [](const TOVLayout &L) {
                    EXPECT_TRUE(L.IsEmpty());
                    EXPECT_TRUE(L.AutoWidth());
                    EXPECT_FALSE(L.Footer());
                  }},
        TReadCase{"ColumnWithoutVisibleIsHidden",
                  "<Document><Columns><Column><Name>A</Name></Column></Columns></Document>",
                  [](const TOVLayout &L) {
                    ASSERT_EQ(L.Columns().Count(), 1);
                    EXPECT_FALSE(L.Columns().Items(0).Visible());
                    EXPECT_EQ(L.Columns().Items(0).Position(), -1);
                  }},
        TReadCase{"GroupFootersZeroAndTwoReadAsOne",
                  "<Document><GroupFooters>2</GroupFooters></Document>",
                  [](const TOVLayout &L) { EXPECT_EQ(L.GroupFooters(), 1); }},
        TReadCase{"AnyRootName", "<Other><Footer>True</Footer><Columns><Column/></Columns></Other>",
                  [](const TOVLayout &L) {
                    EXPECT_TRUE(L.Footer());
                    EXPECT_EQ(L.Columns().Count(), 1);
                  }},
        TReadCase{"CommentIsAColumnBlanksAreNot",
                  "<Document><Columns>\n  <!-- note -->\n  <Column><Name>A</Name>"
                  "<Visible>-1</Visible></Column>\n</Columns></Document>",
                  [](const TOVLayout &L) {
                    ASSERT_EQ(L.Columns().Count(), 2);
                    EXPECT_EQ(L.Columns().Items(0).Name(), "");
                    EXPECT_FALSE(L.Columns().Items(0).Visible());
                    EXPECT_EQ(L.Columns().Items(1).Name(), "A");
                  }},
        TReadCase{"BadValuesKeepDefaultsBytesKeepLowBits",
                  "<Document><Footer>maybe</Footer><Columns><Column><Visible>FALSE</Visible>"
                  "<Width>12px</Width><SortOrder>258</SortOrder><Position>3</Position>"
                  "</Column></Columns></Document>",
                  [](const TOVLayout &L) {
                    EXPECT_FALSE(L.Footer());
                    const TOVLayoutColumn &C = L.Columns().Items(0);
                    EXPECT_FALSE(C.Visible());
                    EXPECT_EQ(C.Width(), -1);
                    EXPECT_EQ(C.SortOrder(), 2);
                    EXPECT_EQ(C.Position(), 3);
                  }},
        TReadCase{"EntitiesAreNotExpanded",
                  "<?xml version=\"1.0\"?><!DOCTYPE Document [<!ENTITY x \"EXPANDED\">]>"
                  "<Document><Columns><Column><Name>&x;</Name></Column></Columns></Document>",
                  [](const TOVLayout &L) {
                    ASSERT_EQ(L.Columns().Count(), 1);
                    EXPECT_EQ(L.Columns().Items(0).Name().find("EXPANDED"), std::string::npos);
                  }},
        TReadCase{"EmptyStreamChangesNothing", "",
                  [](const TOVLayout &L) {
                    EXPECT_FALSE(L.Footer());
                    EXPECT_EQ(L.GroupFooters(), 1);
                  }}),
    [](const auto &Info) { return std::string(Info.param.Name); });

TEST(Layout, OversizedAndMalformedDocumentsRaise) {
  TOVLayout L;
  TXmlDoc X;
  EXPECT_THROW(L.LoadFromStream(std::string(MaxLayoutDocumentSize + 1, ' '), X), EXmlError);
  EXPECT_THROW(L.LoadFromStream("<Document><Columns>", X), EXmlError);
}

TEST(Layout, ReadingFiresOnChangeForChangedValuesOnly) {
  TOVLayout A;
  TXmlDoc X;
  const std::string Text = A.SaveToStream(X);
  int Changes = 0;
  TOVLayout B;
  B.OnChange = [&](TOVLayout &) { ++Changes; };
  B.LoadFromStream(Text, X);
  EXPECT_EQ(Changes, 0);
  B.SetAutoWidth(true);
  EXPECT_EQ(Changes, 1);
  B.Columns().Add().SetWidth(5);
  EXPECT_EQ(Changes, 3);
}

struct TCompareCase {
  const char *Name;
  uint8_t KindA, KindB;
  std::function<void(TOVLayout &A, TOVLayout &B)> Build;
  bool Equal;
};

class LayoutComparison : public ::testing::TestWithParam<TCompareCase> {};

TEST_P(LayoutComparison, SameContent) {
  TOVLayout A, B;
  A.SetKind(GetParam().KindA);
  B.SetKind(GetParam().KindB);
  GetParam().Build(A, B);
  EXPECT_EQ(A.SameContent(B), GetParam().Equal);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutComparison,
    ::testing::Values(TCompareCase{"Width102Against100", 1, 1,
                                   [](TOVLayout &A, TOVLayout &B) {
                                     AddColumn(A, "N", 0, 102);
                                     AddColumn(B, "N", 0, 100);
                                   },
                                   true},
                      TCompareCase{"Width103Against100", 1, 1,
                                   [](TOVLayout &A, TOVLayout &B) {
                                     AddColumn(A, "N", 0, 103);
                                     AddColumn(B, "N", 0, 100);
                                   },
                                   false},
                      TCompareCase{"GridAndTreeWithSameVisibleColumns", 1, 2,
                                   [](TOVLayout &A, TOVLayout &B) {
                                     AddColumn(A, "N", 0, 300, true, 1, 1, 0);
                                     AddColumn(A, "P", 1, 20, true, 0, 0);
                                     A.DefaultSummaries().Add().SetKind(1);
                                     A.SetFooter(false);
                                     A.SetPreview(3);
                                     AddColumn(B, "N", 0, 50, true, 0, 1);
                                     AddColumn(B, "P", 1, 90, true, -1, 0);
                                   },
                                   true},
                      TCompareCase{"SortOrderDiffersAcrossKinds", 1, 2,
                                   [](TOVLayout &A, TOVLayout &B) {
                                     AddColumn(A, "N", 0, 100, true, 0, 1);
                                     AddColumn(B, "N", 0, 100, true, 0, 2);
                                   },
                                   false},
                      TCompareCase{"ColumnOfOneLayoutBetweenSharedOnesIsSkipped", 1, 1,
                                   [](TOVLayout &A, TOVLayout &B) {
                                     AddColumn(A, "N", 0);
                                     AddColumn(A, "X", 1);
                                     AddColumn(A, "P", 2);
                                     AddColumn(B, "N", 0);
                                     AddColumn(B, "P", 1);
                                   },
                                   true},
                      TCompareCase{"ColumnOfOneLayoutAfterTheLastDiffers", 1, 1,
                                   [](TOVLayout &A, TOVLayout &B) {
                                     AddColumn(A, "N", 0);
                                     AddColumn(A, "P", 1);
                                     AddColumn(A, "X", 2);
                                     AddColumn(B, "N", 0);
                                     AddColumn(B, "P", 1);
                                   },
                                   false},
                      TCompareCase{"HiddenColumnsDoNotCount", 1, 1,
                                   [](TOVLayout &A, TOVLayout &B) {
                                     AddColumn(A, "N", 0);
                                     AddColumn(A, "H", 1, 10, false);
                                     AddColumn(B, "N", 0);
                                   },
                                   true},
                      TCompareCase{"HiddenGroupedGridColumnCounts", 1, 1,
                                   [](TOVLayout &A, TOVLayout &B) {
                                     AddColumn(A, "N", 0);
                                     AddColumn(A, "G", 1, 10, false, -1, 0, 0);
                                     AddColumn(B, "N", 0);
                                   },
                                   false},
                      TCompareCase{"FooterDiffersWithinAKind", 1, 1,
                                   [](TOVLayout &A, TOVLayout &B) {
                                     AddColumn(A, "N", 0);
                                     AddColumn(B, "N", 0);
                                     B.SetFooter(false);
                                   },
                                   false}),
    [](const auto &Info) { return std::string(Info.param.Name); });

TEST(Layout, EqualPositionsKeepCollectionOrder) {
  TOVLayout L;
  AddColumn(L, "B", 1);
  AddColumn(L, "A", 0);
  AddColumn(L, "C", 1);
  AddColumn(L, "G", 5, 10, false, -1, 0, 0); // hidden and grouped: after the rest
  AddColumn(L, "H", 0, 10, false);           // hidden: left out
  std::vector<std::string> Names;
  for (const TOVLayoutColumn *C : L.Columns().ByPosition())
    Names.push_back(C->Name());
  EXPECT_EQ(Names, (std::vector<std::string>{"A", "B", "C", "G"}));
  Names.clear();
  for (const TOVLayoutColumn *C : L.GetColumnsByPosition())
    Names.push_back(C->Name());
  EXPECT_EQ(Names, (std::vector<std::string>{"A", "H", "B", "C", "G"}));
}

TEST(Layout, AssignCopiesAllButTheIDAndDropsSurplusColumns) {
  TOVLayout A, B;
  A.SetName("n");
  A.SetKind(1);
  AddColumn(A, "N", 0);
  B.SetID(9);
  AddColumn(B, "X", 0);
  AddColumn(B, "Y", 1);
  B.Assign(A);
  EXPECT_EQ(B.ID(), 9);
  EXPECT_EQ(B.Name(), "n");
  ASSERT_EQ(B.Columns().Count(), 1);
  EXPECT_EQ(B.Columns().Items(0).Name(), "N");
  EXPECT_TRUE(B.IsEqual(A));
}

// --- the manager ---

struct TManager {
  TOVLayoutManager M{{1, 2}};
  TXmlDoc X;
  std::vector<std::string> Saved, Deleted, Questions;
  bool Answer = true;
  TManager() {
    M.SetXMLDocument(&X);
    M.OnSave = [this](TOVLayoutManager &, TOVLayout &L, bool Current) {
      Saved.push_back((Current ? "current " : "") + L.Name() + (L.Shared() ? " shared" : ""));
    };
    M.OnDelete = [this](TOVLayoutManager &, TOVLayout &L) { Deleted.push_back(L.Name()); };
    M.Confirm = [this](const std::string &Q) {
      Questions.push_back(Q);
      return Answer;
    };
  }
  std::string Document(int Columns) {
    TOVLayout L;
    for (int I = 0; I < Columns; ++I)
      AddColumn(L, "C" + std::to_string(I), I);
    return L.SaveToStream(X);
  }
};

TEST(LayoutManager, AddLoadedSkipsARowThatDoesNotReadAndLoadsTheRest) {
  TManager T;
  T.M.OnLoad = [&](TOVLayoutManager &M) {
    EXPECT_TRUE(M.AddLoaded(1, "a", false, 1, false, T.Document(1)));
    EXPECT_FALSE(M.AddLoaded(2, "bad", false, 1, false, "<Document><Col"));
    EXPECT_TRUE(M.AddLoaded(3, "A", false, 1, false, T.Document(2))); // same name: ignored
    EXPECT_TRUE(M.AddLoaded(4, "a", true, 2, false, T.Document(2)));
    EXPECT_TRUE(M.AddLoaded(5, "", false, 2, true, T.Document(3)));
  };
  T.M.Load();
  ASSERT_EQ(T.M.Count(), 2);
  EXPECT_EQ(T.M.Items(0).ID(), 1);
  EXPECT_EQ(T.M.Items(1).ID(), 4);
  EXPECT_EQ(T.M.Current(2).Columns().Count(), 3);
  EXPECT_EQ(T.M.Current(2).ID(), 5);
  EXPECT_FALSE(T.M.IsCurrentModified(2));
  EXPECT_EQ(T.M.FindByName("A", true), &T.M.Items(1));
}

TEST(LayoutManager, UnknownKindRaises) {
  TManager T;
  try {
    T.M.Current(3);
    FAIL();
  } catch (const std::logic_error &E) {
    EXPECT_STREQ(E.what(), "Internal error: TOVLayoutManager.GetCurrentObject return nil");
  }
}

TEST(LayoutManager, SaveAsAsksBeforeReplacingAndTheOtherFlagIsAnotherLayout) {
  TManager T;
  AddColumn(T.M.Current(1), "N", 0);
  EXPECT_TRUE(T.M.SaveAs("Work", false, 1));
  EXPECT_TRUE(T.Questions.empty());
  EXPECT_EQ(T.Saved, (std::vector<std::string>{"current ", "Work"}));
  EXPECT_TRUE(T.M.SaveAs("work", true, 1)); // other flag: no question
  EXPECT_TRUE(T.Questions.empty());
  EXPECT_EQ(T.M.Count(), 2);

  T.Answer = false;
  EXPECT_FALSE(T.M.SaveAs("WORK", false, 1));
  EXPECT_EQ(T.Questions,
            (std::vector<std::string>{
                "Layout with name \"WORK\" already exists. Do you want to replace it?"}));
  EXPECT_EQ(T.M.Items(0).Name(), "Work");
  T.Answer = true;
  EXPECT_TRUE(T.M.SaveAs("WORK", false, 1));
  EXPECT_EQ(T.M.Count(), 2);
  EXPECT_EQ(T.M.Items(0).Name(), "WORK");
}

TEST(LayoutManager, SelectKeepsTheWorkingLayoutPrivateAndMatches) {
  TManager T;
  TOVLayout &Cur = T.M.Current(1);
  AddColumn(Cur, "N", 0);
  EXPECT_EQ(T.M.FindMatching(1), &Cur);
  T.M.SaveAs("team", true, 1);
  TOVLayout &Saved = T.M.Items(0);
  EXPECT_EQ(T.M.FindMatching(1), &Saved);
  TOVLayout *Changed = nullptr;
  T.M.OnChange = [&](TOVLayoutManager &, TOVLayout &L) { Changed = &L; };
  T.M.Select(Saved, 2);
  TOVLayout &Tree = T.M.Current(2);
  EXPECT_EQ(Changed, &Tree);
  EXPECT_EQ(Tree.Kind(), 2);
  EXPECT_EQ(Tree.Name(), "");
  EXPECT_FALSE(Tree.Shared());
  EXPECT_TRUE(T.M.IsCurrentModified(2));
  T.M.Delete("TEAM", true);
  EXPECT_EQ(T.Deleted, (std::vector<std::string>{"team"}));
  EXPECT_EQ(T.M.Count(), 0);
}

} // namespace
