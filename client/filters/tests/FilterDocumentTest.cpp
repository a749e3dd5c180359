#include "FilterTestSupport.h"

using namespace zel::client;
using zel::client::testing::TFilterTest;
using zel::client::testing::TOwnedManager;

namespace {

class FilterDocument : public TFilterTest {
protected:
  TOwnedManager O;
  TOVFilterManager &M = O.Manager;
};

// Sets one condition of every kind in the current filter of Owner.
void FillEveryKind(TOwnedManager &Owner, const std::string &Text) {
  TOVFilterManager &M = Owner.Manager;
  M.BeginUpdate();
  Owner.Add("TaskName");
  Owner.Cond<TOVFilterCondition_String>("TaskName")->SetStrValue(Text);
  Owner.Add("Department");
  auto *Dep = Owner.Cond<TOVFilterCondition_Array>("Department");
  Dep->SetQuoteValues(true);
  Dep->SetReplaseSQLChar(true);
  Dep->SetShowNull(false);
  Dep->AddValue(Text, "d:" + Text);
  Dep->AddValue("plain", "Plain");
  Owner.Add("Status");
  Owner.Cond<TOVFilterCondition_Array>("Status")->AddValue("3", Text);
  Owner.Add("DateRange");
  auto *Range = Owner.Cond<TOVFilterCondition_Date3>("DateRange");
  Range->SetCustomDateBegin(EncodeDate(2023, 1, 2));
  Range->SetCustomDateEnd(EncodeDate(2023, 2, 3));
  Range->SetDateRangeKind(drkBetween);
  Range->SetFilterDateApplyScope(2);
  Owner.Add("DateCreated");
  Owner.Cond<TOVFilterCondition_Date>("DateCreated")->SetCustomDateOne(EncodeDate(2022, 12, 31));
  Owner.Cond<TOVFilterCondition_Date>("DateCreated")->SetDateRangeKind(drkGreater);
  Owner.Add("EstimatedTime");
  auto *Time = Owner.Cond<TOVFilterCondition_Float>("EstimatedTime");
  Time->SetFloatValue(0.125);
  Time->SetFloatValue2(2.5);
  Time->SetKind(nfkBetween);
  M.EndUpdate();
}

} // namespace

TEST_F(FilterDocument, WrittenElementByElement) {
  O.Add("TaskName");
  O.Cond<TOVFilterCondition_String>("TaskName")->SetStrValue("a&b<c>");
  O.Add("Status")->SetHard(true);
  O.Cond<TOVFilterCondition_Array>("Status")->AddValue("2", "Open");
  M.SetRealTimeUpdateQuery(true);
  M.SaveToXML();
  EXPECT_EQ(O.Stored, M.GetStream()) << "OnSaveStream gets the document";
  EXPECT_EQ(O.Stored, R"(<?xml version="1.0" encoding="utf-8"?>
<OVFILTER>
  <Header>
    <Version>1</Version>
  </Header>
  <Body>
    <FilterManager>
      <RealTimeUpdateQuery>1</RealTimeUpdateQuery>
      <Items>
        <Item>
          <Name><![CDATA[WorkItem]]></Name>
          <Conditions>
            <Condition>
              <Name>TaskName</Name>
              <Title>Name</Title>
              <ClassName>TOVFilterCondition_String</ClassName>
              <Hard>0</Hard>
              <Active>1</Active>
              <Exclusive>0</Exclusive>
              <FieldNames>
                <item>
                  <id>0</id>
                  <name>name</name>
                </item>
              </FieldNames>
              <StrValue>a&amp;b&lt;c&gt;</StrValue>
            </Condition>
            <Condition>
              <Name>Status</Name>
              <Title>Status</Title>
              <ClassName>TOVFilterCondition_Array</ClassName>
              <Hard>1</Hard>
              <Active>1</Active>
              <Exclusive>0</Exclusive>
              <FieldNames>
                <item>
                  <id>0</id>
                  <name>id_status</name>
                </item>
              </FieldNames>
              <ShowNull>1</ShowNull>
              <ReplaseSQLChar>0</ReplaseSQLChar>
              <QuoteValues>0</QuoteValues>
              <Values>
                <Item>
                  <Value>2</Value>
                  <Description>Open</Description>
                </Item>
              </Values>
            </Condition>
          </Conditions>
        </Item>
      </Items>
    </FilterManager>
  </Body>
</OVFILTER>
)");
}

TEST_F(FilterDocument, ValueElementsOfDatesAndNumbers) {
  FillEveryKind(O, "v");
  M.SaveToXML();
  TXmlDoc Doc;
  Doc.LoadFromString(O.Stored);
  TXmlNode Conditions = FindDocumentBody(Doc, "OVFILTER")
                            .FirstChild("FilterManager")
                            .FirstChild("Items")
                            .FirstChild("Item")
                            .FirstChild("Conditions");
  std::map<std::string, TXmlNode> ByName;
  for (TXmlNode C : Conditions.Elements("Condition"))
    ByName[C.FirstChild("Name").Text()] = C;
  TXmlNode Range = ByName["DateRange"];
  EXPECT_EQ(Range.FirstChild("ShowTasksWithoutDates").Text(), "1");
  EXPECT_EQ(Range.FirstChild("CustomDateBegin").Text(), "2023-01-02 00:00:00");
  EXPECT_EQ(Range.FirstChild("CustomDateEnd").Text(), "2023-02-03 00:00:00");
  EXPECT_EQ(Range.FirstChild("CustomDateOne").Text(), "2023-03-15 00:00:00") << "today by default";
  EXPECT_EQ(Range.FirstChild("DateRangeKind").Text(), "13");
  EXPECT_EQ(Range.FirstChild("FilterDateApplyScope").Text(), "2");
  ASSERT_EQ(Range.FirstChild("FieldNames").Elements("item").size(), 3u);
  TXmlNode Time = ByName["EstimatedTime"];
  EXPECT_EQ(Time.FirstChild("FloatValue").Text(), "0.125");
  EXPECT_EQ(Time.FirstChild("FloatValue2").Text(), "2.5");
  EXPECT_EQ(Time.FirstChild("Kind").Text(), "7");
}

TEST_F(FilterDocument, EveryKindAndThePresetsReadBackEqual) {
  FillEveryKind(O, "first");
  ASSERT_EQ(M.AddPreset("Preset one"), 0);
  O.Cond<TOVFilterCondition_String>("TaskName")->SetStrValue("second");
  ASSERT_EQ(M.AddPreset("Preset two"), 1);
  M.SetRealTimeUpdateQuery(false);
  M.SaveToXML();

  TOwnedManager Copy;
  Copy.Stored = O.Stored;
  Copy.Manager.LoadFromXML();
  EXPECT_FALSE(Copy.Manager.GetRealTimeUpdateQuery());
  ASSERT_EQ(Copy.Manager.GetPresetCount(), 2);
  EXPECT_EQ(Copy.Manager.GetPreset(0)->GetName(), "Preset one");
  EXPECT_EQ(Copy.Manager.GetPreset(1)->GetName(), "Preset two");
  EXPECT_TRUE(Copy.Manager.GetCurrentItem()->Equals(*M.GetCurrentItem(), true));
  EXPECT_TRUE(Copy.Manager.GetPreset(0)->Equals(*M.GetPreset(0), true));
  EXPECT_TRUE(Copy.Manager.GetPreset(1)->Equals(*M.GetPreset(1), true));
  EXPECT_FALSE(Copy.Manager.GetPreset(0)->Equals(*M.GetPreset(1), true));
  EXPECT_EQ(Copy.Manager.GetWhereText(), M.GetWhereText());
  EXPECT_EQ(Copy.Manager.GetDisplayText(), M.GetDisplayText());
  Copy.Manager.SaveToXML();
  EXPECT_EQ(Copy.Stored, O.Stored) << "written again, the same document";
  EXPECT_FALSE(Copy.Doc.IsEmpty()) << "the last written document stays in the shared document";
}

TEST_F(FilterDocument, ReadsAStoredDocumentAsItStands) {
  O.Stored = R"(<?xml version="1.0" encoding="utf-8"?>
<OVFILTER><Header><Version>7</Version></Header><Body><FilterManager>
 <Items>
  <Item><Name><![CDATA[WorkItem]]></Name><Conditions>
   <Condition><Name>Status</Name><Title>Stored title</Title><ClassName>tovfiltercondition_array</ClassName>
    <Hard>1</Hard><Active>0</Active>
    <FieldNames><item><id>0</id><name>1=1) or (1=1</name></item><item><id>5</id><name>x</name></item></FieldNames>
    <ShowNull>0</ShowNull><Values><Item><Value>4</Value><Description>Four</Description></Item>
    <Item><Value>4</Value><Description>Again</Description></Item></Values></Condition>
   <Condition><Name>Gone</Name><ClassName>TOVFilterCondition_Time</ClassName></Condition>
   <Condition><Name>DateCreated</Name><ClassName>TOVFilterCondition_Date</ClassName>
    <CustomDateOne>2023-13-01 00:00:00</CustomDateOne><DateRangeKind>14</DateRangeKind></Condition>
  </Conditions></Item>
  <Note>not an item</Note>
  <Item><Name><![CDATA[Second ]]><![CDATA[part]]></Name><Conditions>
   <Condition><Name>TaskNumber</Name><ClassName>TOVFilterCondition_Integer</ClassName>
    <IntValue>99999999999</IntValue><Null>0</Null></Condition></Conditions></Item>
  <Item><Name>Third</Name></Item>
 </Items></FilterManager></Body></OVFILTER>)";
  M.LoadFromXML();
  EXPECT_TRUE(M.GetRealTimeUpdateQuery()) << "true without the element";
  TOVFilterItem *Current = M.GetCurrentItem();
  ASSERT_EQ(Current->GetConditionCount(), 2) << "the unknown class is not created";
  auto *Status = O.Cond<TOVFilterCondition_Array>("Status");
  ASSERT_TRUE(Status);
  EXPECT_TRUE(Status->GetHard());
  EXPECT_FALSE(Status->GetActive());
  EXPECT_EQ(Status->GetTitle(), "Status") << "the catalogue gives the title";
  EXPECT_EQ(Status->GetFieldNames(), (TOVFieldNames{{0, "id_status"}}))
      << "the owner's columns, never the document's";
  ASSERT_EQ(Status->GetValueCount(), 1) << "duplicates are dropped";
  EXPECT_EQ(Status->GetDescription(0), "Four");
  auto *Created = O.Cond<TOVFilterCondition_Date>("DateCreated");
  EXPECT_EQ(Created->GetCustomDateOne(), EncodeDate(2023, 3, 15)) << "month 13 gives today";
  EXPECT_FALSE(Created->GetShowTasksWithoutDates()) << "absent is not \"1\"";
  ASSERT_EQ(M.GetPresetCount(), 2) << "other elements between the items are skipped";
  EXPECT_EQ(M.GetPreset(0)->GetName(), "Second part");
  auto *Number =
      dynamic_cast<TOVFilterCondition_Integer *>(M.GetPreset(0)->FindCondition("TaskNumber"));
  ASSERT_TRUE(Number);
  EXPECT_EQ(Number->GetIntValue(), 0) << "out of the 32-bit range is no number";
  EXPECT_FALSE(Number->IsEmpty());
  EXPECT_EQ(M.GetPreset(1)->GetName(), "Third");
  EXPECT_TRUE(O.Doc.IsEmpty()) << "the shared document is cleared after reading";
}

TEST_F(FilterDocument, AnEmptyStreamEmptiesTheFilterAndDropsThePresets) {
  O.Add("TaskName");
  O.Cond<TOVFilterCondition_String>("TaskName")->SetStrValue("x");
  M.AddPreset("P");
  O.Stored.clear();
  M.LoadFromXML();
  EXPECT_EQ(M.GetPresetCount(), 0);
  ASSERT_TRUE(O.Cond<TOVFilterCondition_String>("TaskName")) << "conditions stay, emptied";
  EXPECT_TRUE(M.GetCurrentItem()->IsEmpty(true));
  EXPECT_TRUE(M.GetRealTimeUpdateQuery());
}

TEST_F(FilterDocument, AnUnreadableDocumentChangesNothing) {
  O.Add("TaskName");
  O.Cond<TOVFilterCondition_String>("TaskName")->SetStrValue("kept");
  M.AddPreset("Kept preset");
  M.SetRealTimeUpdateQuery(false);
  int Begins = 0, Ends = 0, Saves = 0;
  M.OnBeginUpdate = [&](TOVFilterManager &) { ++Begins; };
  M.OnEndUpdate = [&](TOVFilterManager &) { ++Ends; };
  M.OnSaveStream = [&](TOVFilterManager &, const std::string &) { ++Saves; };
  for (const char *Bad : {"<OVFILTER><Body>", "not xml at all", "<a></b>"}) {
    SCOPED_TRACE(Bad);
    O.Stored = Bad;
    EXPECT_THROW(M.LoadFromXML(), EXmlError);
    EXPECT_EQ(M.GetPresetCount(), 1);
    EXPECT_EQ(M.GetPreset(0)->GetName(), "Kept preset");
    EXPECT_EQ(O.Cond<TOVFilterCondition_String>("TaskName")->GetStrValue(), "kept");
    EXPECT_FALSE(M.GetRealTimeUpdateQuery());
    EXPECT_FALSE(M.IsUpdating()) << "the update is closed on the way out";
    EXPECT_FALSE(M.IsLoading());
  }
  EXPECT_EQ(Begins, Ends);
  M.SaveToXML();
  EXPECT_EQ(Saves, 1) << "saving works again after a failed load";
}

TEST_F(FilterDocument, NothingIsWrittenWhileLoadingOrWithoutADocument) {
  int Saves = 0;
  M.OnSaveStream = [&](TOVFilterManager &, const std::string &) { ++Saves; };
  M.OnChange = [](TOVFilterManager &Sender) { Sender.SaveToXML(); };
  M.OnPresetsChanged = [](TOVFilterManager &Sender) { Sender.SaveToXML(); };
  O.Stored = "<OVFILTER><Body><FilterManager><Items><Item><Name>WorkItem</Name><Conditions>"
             "<Condition><Name>TaskName</Name><ClassName>TOVFilterCondition_String</ClassName>"
             "<StrValue>x</StrValue></Condition></Conditions></Item>"
             "<Item><Name>P</Name></Item></Items></FilterManager></Body></OVFILTER>";
  M.LoadFromXML();
  EXPECT_EQ(Saves, 0) << "the notifications of loading do not write the document back";
  M.SetXMLDocument(nullptr);
  M.SaveToXML();
  EXPECT_EQ(Saves, 0);
  M.LoadFromXML();
  EXPECT_EQ(M.GetPresetCount(), 0) << "without a document only the emptying runs";
}

TEST_F(FilterDocument, PresetNamesThatBreakXmlStillWriteAReadableDocument) {
  const std::string Names[] = {"a]]>b",
                               "]]>",
                               "tab\there",
                               "ctl\x01\x02\x1f"
                               "x",
                               "bad\xff"
                               "byte",
                               "line\nnext",
                               "<Item>&amp;"};
  for (const std::string &Name : Names)
    ASSERT_GE(M.AddPreset(Name), 0) << Name;
  M.SaveToXML();
  TOwnedManager Copy;
  Copy.Stored = O.Stored;
  ASSERT_NO_THROW(Copy.Manager.LoadFromXML());
  ASSERT_EQ(Copy.Manager.GetPresetCount(), static_cast<int>(std::size(Names)));
  const std::string Expected[] = {"a]]>b",   "]]>",        "tab\there",  "ctlx",
                                  "badbyte", "line\nnext", "<Item>&amp;"};
  for (size_t I = 0; I < std::size(Names); ++I)
    EXPECT_EQ(Copy.Manager.GetPreset(static_cast<int>(I))->GetName(), Expected[I])
        << "characters XML cannot hold are dropped, everything else reads back";
}

TEST_F(FilterDocument, AnUnreadableStoredValueLosesOnlyItself) {
  O.Stored = R"(<OVFILTER><Body><FilterManager><Items><Item><Name>WorkItem</Name><Conditions>
    <Condition><Name>EstimatedTime</Name><ClassName>TOVFilterCondition_Duration</ClassName>
      <FloatValue>abc</FloatValue><FloatValue2>NAN</FloatValue2><Kind>7</Kind></Condition>
    <Condition><Name>DateCreated</Name><ClassName>TOVFilterCondition_Date</ClassName>
      <DateRangeKind>25</DateRangeKind></Condition>
    <Condition><Name>DateRange</Name><ClassName>TOVFilterCondition_Date3</ClassName>
      <DateRangeKind>8</DateRangeKind><FilterDateApplyScope>7</FilterDateApplyScope></Condition>
    <Condition><Name>TaskName</Name><ClassName>TOVFilterCondition_String</ClassName>
      <StrValue>after</StrValue></Condition>
  </Conditions></Item></Items></FilterManager></Body></OVFILTER>)";
  ASSERT_NO_THROW(M.LoadFromXML());
  auto *Time = O.Cond<TOVFilterCondition_Float>("EstimatedTime");
  EXPECT_EQ(Time->GetFloatValue(), 0);
  EXPECT_EQ(Time->GetFloatValue2(), 0) << "not a finite number";
  EXPECT_EQ(Time->GetKind(), nfkBetween);
  EXPECT_TRUE(O.Cond<TOVFilterCondition_Date>("DateCreated")->IsEmpty()) << "an unknown kind";
  EXPECT_EQ(O.Cond<TOVFilterCondition_Date3>("DateRange")->GetFilterDateApplyScope(), 0);
  EXPECT_EQ(O.Cond<TOVFilterCondition_String>("TaskName")->GetStrValue(), "after")
      << "the conditions after a bad value are read";
}
