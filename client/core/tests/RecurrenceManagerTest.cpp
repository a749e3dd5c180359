// The stored form of the recurrence model: the "Recurrence" document in the
// shared frame, compressed with zlib, written and read back, and refused
// cleanly when damaged.
#include "client/core/RecurrenceManager.h"
#include "client/core/Convert.h"
#include "platform/DateTime.h"
#include "protocol/Compression.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace zel::client {
namespace {

using protocol::TMemoryStream;

double D(int Year, int Month, int Day) {
  return static_cast<double>(platform::DayFromCivil(Year, Month, Day));
}

// A document as the model writes it, by hand: the fixture for readers.
const char *const kStoredText = R"(<?xml version="1.0" encoding="utf-8"?>
<Recurrence>
  <Header><Version>1</Version></Header>
  <Body>
    <RecurrenceManager>
      <ActiveRuleKind>4</ActiveRuleKind>
      <WeekendDays><![CDATA[0000110]]></WeekendDays>
      <Range>
        <Kind>1</Kind>
        <EndDate>2024-06-30</EndDate>
        <Count>5</Count>
        <Start>2024-01-15</Start>
      </Range>
      <Rules>
        <Rule><Kind>0</Kind><EveryNDay>4</EveryNDay></Rule>
        <Rule><Kind>1</Kind></Rule>
        <Rule><Kind>2</Kind><EveryNWeek>2</EveryNWeek><WeekDays><![CDATA[1010100]]></WeekDays></Rule>
        <Rule><Kind>3</Kind><EveryNMonth>3</EveryNMonth><atDay>31</atDay></Rule>
        <Rule><Kind>4</Kind><EveryNMonth>2</EveryNMonth><Prefix>4</Prefix><Sufix>1</Sufix></Rule>
        <Rule><Kind>5</Kind><Day>29</Day><Month>2</Month></Rule>
        <Rule><Kind>6</Kind><Month>11</Month><Prefix>3</Prefix><Sufix>6</Sufix></Rule>
      </Rules>
    </RecurrenceManager>
  </Body>
</Recurrence>
)";

std::string Replaced(std::string Text, const std::string &From, const std::string &To) {
  const size_t at = Text.find(From);
  EXPECT_NE(at, std::string::npos) << From;
  if (at != std::string::npos)
    Text.replace(at, From.size(), To);
  return Text;
}

TMemoryStream Compressed(const std::string &Text) {
  return TMemoryStream(protocol::ZCompress(Text));
}

// Every field of a manager, to compare two of them.
std::string Fingerprint(const TRecurrenceManager &M) {
  std::string s = std::to_string(M.ActiveRuleKind()) + "|" +
                  std::to_string(M.WeekendDays().Bits()) + "|" + std::to_string(M.Range().Kind()) +
                  "|" + std::to_string(M.Range().Count()) + "|" + FloatToText(M.Range().Start()) +
                  "|" + FloatToText(M.Range().EndDate()) + "|";
  s += std::to_string(M.RuleDayly1().EveryNDay()) + "|";
  s += std::to_string(M.RuleWeekly().EveryNWeek()) + "," +
       std::to_string(M.RuleWeekly().WeekDays().Bits()) + "|";
  s += std::to_string(M.RuleMonthly1().EveryNMonth()) + "," +
       std::to_string(M.RuleMonthly1().atDay()) + "|";
  s += std::to_string(M.RuleMonthly2().EveryNMonth()) + "," +
       std::to_string(M.RuleMonthly2().Prefix()) + "," + std::to_string(M.RuleMonthly2().Sufix()) +
       "|";
  s += std::to_string(M.RuleYearly1().Day()) + "," + std::to_string(M.RuleYearly1().Month()) + "|";
  s += std::to_string(M.RuleYearly2().Month()) + "," + std::to_string(M.RuleYearly2().Prefix()) +
       "," + std::to_string(M.RuleYearly2().Sufix());
  return s;
}

class RecurrenceManagerTest : public ::testing::Test {
protected:
  RecurrenceManagerTest() {
    M.SetXMLDoc(&Doc);
    M.Range().SetStart(D(2023, 3, 1));
    M.Range().SetEndDate(D(2023, 12, 31));
  }
  TXmlDoc Doc;
  TRecurrenceManager M;
};

TEST_F(RecurrenceManagerTest, StoredBytesAreZlibAndReadBackToAnEqualManager) {
  M.SetWeekendDays({5, 6});
  M.RuleMonthly2().SetActive(true);
  M.RuleDayly1().SetEveryNDay(6);
  M.RuleWeekly().SetEveryNWeek(3);
  M.RuleWeekly().SetWeekDays({2, 4, 7});
  M.RuleMonthly1().SetEveryNMonth(48);
  M.RuleMonthly1().SetAtDay(31);
  M.RuleMonthly2().SetEveryNMonth(2);
  M.RuleMonthly2().SetPrefix(troLast);
  M.RuleMonthly2().SetSufix(trsWeekendDay);
  M.RuleYearly1().SetDay(29);
  M.RuleYearly1().SetMonth(2);
  M.RuleYearly2().SetMonth(9);
  M.RuleYearly2().SetPrefix(troThird);
  M.RuleYearly2().SetSufix(trsW2);
  M.Range().SetKind(trrEndByDate);
  M.Range().SetCount(17);

  TMemoryStream stream;
  ASSERT_TRUE(M.SaveToStream(&stream));
  const std::string bytes = stream.Bytes();
  ASSERT_GE(bytes.size(), 2u);
  // RFC 1950 header: deflate with a 32K window, zlib's default level.
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x78);
  EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0x9C);

  TXmlDoc otherDoc;
  TRecurrenceManager loaded;
  loaded.SetXMLDoc(&otherDoc);
  stream.SetPosition(0);
  ASSERT_TRUE(loaded.LoadFromStream(&stream));
  EXPECT_EQ(Fingerprint(loaded), Fingerprint(M));
  EXPECT_EQ(loaded.Text(), M.Text());
}

TEST_F(RecurrenceManagerTest, DocumentHasTheSharedFrameAndEveryRuleInOrder) {
  TMemoryStream stream;
  ASSERT_TRUE(M.SaveToStream(&stream));
  TXmlDoc doc;
  doc.LoadFromString(protocol::ZDecompress(stream.View()));
  const TXmlNode root = doc.Root();
  EXPECT_EQ(root.Name(), "Recurrence");
  EXPECT_EQ(root.FirstChild("Header").FirstChild("Version").Text(), "1");
  const TXmlNode manager = FindDocumentBody(doc, "Recurrence").FirstChild("RecurrenceManager");
  std::vector<std::string> names;
  for (const TXmlNode &n : manager.Elements())
    names.push_back(n.Name());
  EXPECT_EQ(names, (std::vector<std::string>{"ActiveRuleKind", "WeekendDays", "Range", "Rules"}));
  EXPECT_EQ(manager.FirstChild("WeekendDays").Text(), "0000011");
  names.clear();
  for (const TXmlNode &n : manager.FirstChild("Range").Elements())
    names.push_back(n.Name() + "=" + n.Text());
  EXPECT_EQ(names, (std::vector<std::string>{"Kind=0", "EndDate=2023-12-31", "Count=1",
                                             "Start=2023-03-01"}));

  const std::vector<std::string> expected = {
      "Kind=0 EveryNDay=1",
      "Kind=1",
      "Kind=2 EveryNWeek=1 WeekDays=1000000",
      "Kind=3 EveryNMonth=1 atDay=1",
      "Kind=4 EveryNMonth=1 Prefix=0 Sufix=0",
      "Kind=5 Day=1 Month=1",
      "Kind=6 Month=1 Prefix=0 Sufix=0",
  };
  std::vector<std::string> rules;
  for (const TXmlNode &rule : manager.FirstChild("Rules").Elements()) {
    std::string line;
    for (const TXmlNode &f : rule.Elements())
      line += (line.empty() ? "" : " ") + f.Name() + "=" + f.Text();
    rules.push_back(line);
  }
  EXPECT_EQ(rules, expected);
}

TEST_F(RecurrenceManagerTest, ReadsADocumentWrittenByHand) {
  TMemoryStream stream = Compressed(kStoredText);
  ASSERT_TRUE(M.LoadFromStream(&stream));
  EXPECT_EQ(M.ActiveRuleKind(), trkMonthly2);
  EXPECT_EQ(M.WeekendDays(), (TRWeekDaysSet{5, 6}));
  EXPECT_EQ(M.Range().Kind(), trrEndAfterNOccurrences);
  EXPECT_EQ(M.Range().Count(), 5);
  EXPECT_EQ(M.Range().Start(), D(2024, 1, 15));
  EXPECT_EQ(M.Range().EndDate(), D(2024, 6, 30));
  EXPECT_EQ(M.RuleDayly1().EveryNDay(), 4);
  EXPECT_EQ(M.RuleWeekly().WeekDays(), (TRWeekDaysSet{1, 3, 5}));
  EXPECT_EQ(M.RuleMonthly1().atDay(), 31);
  EXPECT_EQ(M.RuleMonthly2().Prefix(), troLast);
  EXPECT_EQ(M.RuleMonthly2().Sufix(), trsWeekDay);
  EXPECT_EQ(M.RuleYearly2().Sufix(), trsW4);
  // The last working day of every second month, weekend Friday and Saturday.
  EXPECT_EQ(M.ActiveRule()->GetLastOccurrence(), D(2024, 9, 30));
}

TEST_F(RecurrenceManagerTest, RuleElementsAreMatchedByKind) {
  // Unknown kinds and other elements are skipped; a later rule of a kind wins.
  const std::string text =
      Replaced(kStoredText, "<Rule><Kind>0</Kind><EveryNDay>4</EveryNDay></Rule>",
               "<Rule><Kind>0</Kind><EveryNDay>4</EveryNDay></Rule><Note/><Rule><EveryNDay>8</"
               "EveryNDay></Rule>"
               "<Rule><Kind>12</Kind><EveryNDay>9</EveryNDay></Rule><Rule><Kind>0</"
               "Kind><EveryNDay>11</EveryNDay></Rule>");
  TMemoryStream stream = Compressed(text);
  ASSERT_TRUE(M.LoadFromStream(&stream));
  EXPECT_EQ(M.RuleDayly1().EveryNDay(), 11);
  // A byte-order mark before the declaration, as some writers put it.
  TMemoryStream withMark = Compressed(std::string("\xEF\xBB\xBF") + kStoredText);
  ASSERT_TRUE(M.LoadFromStream(&withMark));
  EXPECT_EQ(M.RuleDayly1().EveryNDay(), 4);
  // All seven weekend days read through the setter.
  TMemoryStream all = Compressed(Replaced(kStoredText, "0000110", "1111111"));
  ASSERT_TRUE(M.LoadFromStream(&all));
  EXPECT_EQ(M.WeekendDays().Bits(), 252);
}

TEST_F(RecurrenceManagerTest, MissingStreamDocumentOrDataReturnFalse) {
  TMemoryStream stream;
  EXPECT_FALSE(M.SaveToStream(nullptr));
  EXPECT_FALSE(M.LoadFromStream(nullptr));
  EXPECT_FALSE(M.LoadFromStream(&stream));
  TRecurrenceManager noDoc;
  EXPECT_FALSE(noDoc.SaveToStream(&stream));
  EXPECT_EQ(stream.Size(), 0);
  TMemoryStream stored = Compressed(kStoredText);
  EXPECT_FALSE(noDoc.LoadFromStream(&stored));
  EXPECT_EQ(noDoc.ActiveRuleKind(), trkDayly1);
}

// Each damaged document either returns False or throws, and leaves the
// manager as it was; none hangs, crashes or half-applies.
TEST_F(RecurrenceManagerTest, MalformedStoredDocumentsFailCleanly) {
  enum TOutcome { False, Throws, Loads };
  struct TCase {
    const char *Name;
    std::string Bytes; // as stored
    TOutcome Outcome;
  };
  const std::string valid = protocol::ZCompress(kStoredText);
  auto doc = [](const std::string &From, const std::string &To) {
    return protocol::ZCompress(Replaced(kStoredText, From, To));
  };
  // Renames an element, opening and closing tag.
  auto renamed = [](const std::string &From, const std::string &To) {
    return protocol::ZCompress(Replaced(Replaced(kStoredText, "<" + From + ">", "<" + To + ">"),
                                        "</" + From + ">", "</" + To + ">"));
  };
  const std::vector<TCase> cases = {
      {"not zlib", "<Recurrence/>", Throws},
      {"truncated zlib", valid.substr(0, valid.size() / 2), Throws},
      {"flipped zlib byte",
       Replaced(valid, valid.substr(20, 1), std::string(1, static_cast<char>(valid[20] ^ 0x5A))),
       Throws},
      {"inflates above the cap",
       protocol::ZCompress(std::string(kMaxRecurrenceDocumentSize + 1, ' ')), Throws},
      {"not well-formed", doc("</Recurrence>", "</Recurrenc>"), Throws},
      {"empty document", protocol::ZCompress(""), False},
      {"other root", renamed("Recurrence", "OVFILTER"), False},
      {"no Body", renamed("Body", "Corpus"), False},
      {"no RecurrenceManager", renamed("RecurrenceManager", "Other"), False},
      {"no Rules", renamed("Rules", "Rulez"), False},
      {"active kind not a number", doc("<ActiveRuleKind>4", "<ActiveRuleKind>four"), Throws},
      {"active kind out of range", doc("<ActiveRuleKind>4", "<ActiveRuleKind>9"), Throws},
      {"active kind missing", doc("<ActiveRuleKind>4</ActiveRuleKind>", ""), Throws},
      {"count beyond 32 bits", doc("<Count>5", "<Count>99999999999"), Throws},
      {"impossible start date", doc("2024-01-15", "2024-02-30"), Throws},
      {"start not a date", doc("2024-01-15", "soon"), Throws},
      {"end date missing", doc("<EndDate>2024-06-30</EndDate>", ""), Throws},
      {"rule value empty", doc("<EveryNDay>4", "<EveryNDay>"), Throws},
      {"rule value missing", doc("<atDay>31</atDay>", ""), Throws},
      {"rule kind not a number", doc("<Kind>5</Kind>", "<Kind>five</Kind>"), Throws},
      {"entity in a value",
       std::string(protocol::ZCompress(
           Replaced(Replaced(kStoredText, "<Recurrence>",
                             "<!DOCTYPE Recurrence [<!ENTITY k \"3\">]>\n<Recurrence>"),
                    "<ActiveRuleKind>4", "<ActiveRuleKind>&k;"))),
       Throws},
  };
  const std::string before = Fingerprint(M);
  for (const TCase &c : cases) {
    TMemoryStream stream(c.Bytes);
    bool result = false;
    bool threw = false;
    try {
      result = M.LoadFromStream(&stream);
    } catch (const std::exception &) {
      threw = true;
    }
    EXPECT_EQ(threw ? Throws : result ? Loads : False, c.Outcome) << c.Name;
    EXPECT_EQ(Fingerprint(M), before) << c.Name;
  }
}

// Values no setter would give load as they stand and make the rule unusable,
// never a division by zero or an endless search.
TEST_F(RecurrenceManagerTest, OutOfRangeValuesLoadAsRulesThatAreNotValid) {
  struct TCase {
    const char *Name;
    const char *From;
    const char *To;
    TRecurrenceRuleKind Kind;
  };
  const TCase cases[] = {
      {"every 0 days", "<EveryNDay>4", "<EveryNDay>0", trkDayly1},
      {"every -2 weeks", "<EveryNWeek>2", "<EveryNWeek>-2", trkWeekly},
      {"no weekdays", "1010100", "0000000", trkWeekly},
      {"every 0 months", "<EveryNMonth>3", "<EveryNMonth>0", trkMonthly1},
      {"day 0", "<atDay>31", "<atDay>0", trkMonthly1},
      {"day 45", "<atDay>31", "<atDay>45", trkMonthly1},
      {"prefix 7", "<Prefix>4", "<Prefix>7", trkMonthly2},
      {"sufix 10", "<Sufix>1", "<Sufix>10", trkMonthly2},
      {"sufix -1", "<Sufix>1", "<Sufix>-1", trkMonthly2},
      {"month 13", "<Month>2", "<Month>13", trkYearly1},
      {"day 30 February", "<Day>29", "<Day>30", trkYearly1},
      {"month 0", "<Month>11", "<Month>0", trkYearly2},
  };
  for (const TCase &c : cases) {
    TRecurrenceManager m;
    TXmlDoc doc;
    m.SetXMLDoc(&doc);
    TMemoryStream stream = Compressed(Replaced(kStoredText, c.From, c.To));
    ASSERT_TRUE(m.LoadFromStream(&stream)) << c.Name;
    m.SetActiveRuleKind(c.Kind);
    const TRecurrenceBaseRule &rule = *m.ActiveRule();
    EXPECT_FALSE(rule.IsValid()) << c.Name;
    EXPECT_EQ(rule.GetFirstOccurrence(), 0) << c.Name;
    EXPECT_EQ(rule.GetMinInterval(), 0) << c.Name;
    m.Range().SetKind(trrEndByDate);
    EXPECT_EQ(rule.GetLastOccurrence(), 0) << c.Name;
    EXPECT_FALSE(m.Text().empty());
  }
  // A count of 0 and a range kind outside the enumeration admit nothing.
  for (const auto &[from, to] :
       {std::pair{"<Count>5", "<Count>0"},
        std::pair{"<Kind>1</Kind>\n        <EndDate>", "<Kind>7</Kind>\n        <EndDate>"}}) {
    TMemoryStream stream = Compressed(Replaced(kStoredText, from, to));
    ASSERT_TRUE(M.LoadFromStream(&stream)) << to;
    TRecurrenceIterator it;
    M.ActiveRule()->InitIterator(it);
    EXPECT_TRUE(it.Eof()) << to;
    EXPECT_EQ(M.ActiveRule()->GetLastOccurrence(), 0) << to;
  }
}

TEST_F(RecurrenceManagerTest, RollingOverToTheNextOccurrence) {
  // What the duplication of a recurring task does: one step, a lower count,
  // stored again.
  M.RuleWeekly().SetActive(true);
  M.RuleWeekly().SetWeekDays({2, 5});
  M.Range().SetKind(trrEndAfterNOccurrences);
  M.Range().SetCount(3);
  TRecurrenceIterator it;
  M.ActiveRule()->InitIterator(it);
  ASSERT_TRUE(it.Next());
  M.Range().SetStart(it.Current);
  M.Range().SetCount(M.Range().Count() - 1);
  TMemoryStream stream;
  ASSERT_TRUE(M.SaveToStream(&stream));
  TRecurrenceManager next;
  TXmlDoc doc;
  next.SetXMLDoc(&doc);
  stream.SetPosition(0);
  ASSERT_TRUE(next.LoadFromStream(&stream));
  // Wednesday 1 March: Friday 3 was the first, Tuesday 7 and Friday 10 remain.
  EXPECT_EQ(next.ActiveRule()->GetFirstOccurrence(), D(2023, 3, 7));
  EXPECT_EQ(next.ActiveRule()->GetLastOccurrence(), D(2023, 3, 10));
}

TEST_F(RecurrenceManagerTest, SavingARangeDateOutsideTheCalendarThrows) {
  TMemoryStream stream;
  for (double date : {D(10000, 1, 1), D(0, 12, 31), std::numeric_limits<double>::quiet_NaN()}) {
    M.Range().SetStart(date);
    EXPECT_THROW(M.SaveToStream(&stream), EConvertError) << date;
    EXPECT_EQ(stream.Size(), 0);
  }
}

} // namespace
} // namespace zel::client
