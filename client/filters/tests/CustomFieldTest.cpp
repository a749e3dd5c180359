#include "client/filters/CustomField.h"

#include "client/core/Convert.h"
#include "client/filters/CustomFieldFormat.h"
#include "client/filters/FilterFormats.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <map>

using namespace zel::client;

namespace {

using K = TCFFieldKind;

// A stand-in for the definitions table: one document per ID, and a log of
// what the manager asked for.
struct TStore {
  std::map<std::string, std::string> Docs; // ID to document, in ID order
  std::string Whole;                       // the one-document form
  std::vector<std::string> Log;

  // Binds M's events to this store and sets its document and form.
  void Attach(TCFManager &M, TXmlDoc &Doc, bool Separately) {
    M.SaveFieldsSeparately = Separately;
    M.SetXMLDocument(&Doc);
    M.OnGetFieldIDs = [this](TCFManager &, std::vector<std::string> &IDs) {
      IDs.clear();
      for (const auto &[ID, Doc] : Docs)
        IDs.push_back(ID);
    };
    M.OnLoadField = [this](TCFManager &, const std::string &ID, std::string &Stream) {
      auto It = Docs.find(ID);
      if (It != Docs.end())
        Stream = It->second;
    };
    M.OnSaveField = [this](TCFManager &, const std::string &ID, const std::string &Stream) {
      Docs[ID] = Stream;
      Log.push_back("save " + ID);
    };
    M.OnDeleteFields = [this](TCFManager &, const std::vector<std::string> &IDs) {
      for (const auto &ID : IDs) {
        Docs.erase(ID);
        Log.push_back("delete " + ID);
      }
    };
    M.OnLoad = [this](TCFManager &, std::string &Stream) { Stream = Whole; };
    M.OnSave = [this](TCFManager &, const std::string &Stream) {
      Whole = Stream;
      Log.push_back("save all");
    };
    M.OnFieldAdded = [this](TCFManager &, TCFField &F) { Log.push_back("added " + F.ID()); };
    M.OnFieldChanged = [this](TCFManager &, TCFField &F) { Log.push_back("changed " + F.ID()); };
    M.OnFieldDeleted = [this](TCFManager &, const std::string &ID) {
      Log.push_back("deleted " + ID);
    };
  }
};

// A BMP-like picture with bytes XML could not carry as text.
std::string Picture(char Seed) {
  std::string Bytes = "BM";
  for (int I = 0; I < 70; ++I)
    Bytes += static_cast<char>(Seed + I * 7);
  return Bytes + std::string("\0\x01]]>\xff", 6);
}

// One field of every kind, each with a default, list items with and
// without pictures.
void FillEveryKind(TCFManager &M) {
  M.BeginUpdate();
  const TVariant Defaults[CFFieldKindCount] = {
      TVariant(42),
      TVariant("text with 'quotes' and ]]> and \xc3\xa9"),
      TVariant::Date(EncodeDate(2026, 3, 4)),
      TVariant::Date(EncodeTime(13, 5, 7)),
      TVariant::Date(EncodeDate(2026, 3, 4) + EncodeTime(13, 5, 7)),
      TVariant(2LL),
      TVariant(12.25),
      TVariant(-0.001),
      TVariant(1.5),
  };
  for (int Kind = 0; Kind < CFFieldKindCount; ++Kind) {
    TCFField &F = M.AddField(static_cast<K>(Kind), std::to_string(100 + Kind));
    F.SetTitle(std::string("Field ") + CFFieldKindName(static_cast<K>(Kind)));
    F.SetRequared(Kind % 2 == 0);
    F.SetFiltering(Kind % 3 == 0);
    F.SetGrouping(Kind % 4 == 0);
    F.SetActive(Kind != 3);
    F.SetFollow(10 - Kind);
    F.SetMask(Kind == 0 ? "0.00" : "");
    F.SetFormula(Kind == 7 ? "$estimated_time * 2\r\n\r\n  " : "");
    if (Kind != 8)
      F.SetMCode("cf_kind" + std::to_string(Kind));
    F.SetDefaultValue(Defaults[Kind]);
    if (F.Kind() == K::cfkList) {
      F.AddItem("1", "One").SetImage(Picture('a'));
      F.AddItem("2", "Two");
      F.AddItem("3", "Three").SetImage(Picture('z'));
    }
  }
  M.EndUpdate();
}

void ExpectSameDefinitions(const TCFManager &A, const TCFManager &B) {
  ASSERT_EQ(A.GetFieldCount(), B.GetFieldCount());
  for (int I = 0; I < A.GetFieldCount(); ++I) {
    const TCFField &X = *A.GetField(I), &Y = *B.GetField(I);
    SCOPED_TRACE(X.ID());
    EXPECT_EQ(X.ID(), Y.ID());
    EXPECT_EQ(X.Kind(), Y.Kind());
    EXPECT_EQ(X.Title(), Y.Title());
    EXPECT_EQ(X.Requared(), Y.Requared());
    EXPECT_EQ(X.Filtering(), Y.Filtering());
    EXPECT_EQ(X.Grouping(), Y.Grouping());
    EXPECT_EQ(X.Active(), Y.Active());
    EXPECT_EQ(X.Follow(), Y.Follow());
    EXPECT_EQ(X.Mask(), Y.Mask());
    EXPECT_EQ(X.Formula(), Y.Formula());
    EXPECT_EQ(X.GetMCode(), Y.GetMCode());
    EXPECT_EQ(X.DefaultValue().Type(), Y.DefaultValue().Type());
    EXPECT_EQ(X.ValueToText(X.DefaultValue(), true), Y.ValueToText(Y.DefaultValue(), true));
    ASSERT_EQ(X.ItemCount(), Y.ItemCount());
    for (int J = 0; J < X.ItemCount(); ++J) {
      EXPECT_EQ(X.Item(J)->Value(), Y.Item(J)->Value());
      EXPECT_EQ(X.Item(J)->Title(), Y.Item(J)->Title());
      EXPECT_EQ(X.Item(J)->Image(), Y.Item(J)->Image());
      EXPECT_EQ(X.Item(J)->ImageIndex(), Y.Item(J)->ImageIndex());
    }
  }
}

class CustomFieldTest : public ::testing::Test {
protected:
  void SetUp() override {
    FOldLocale = QLocale();
    QLocale::setDefault(QLocale::c());
  }
  void TearDown() override { QLocale::setDefault(FOldLocale); }

  QLocale FOldLocale;
};

} // namespace

TEST_F(CustomFieldTest, DocumentsWrittenAndReadAgainAreEqual) {
  for (bool Separately : {true, false}) {
    SCOPED_TRACE(Separately ? "one document per field" : "one document");
    TXmlDoc Doc;
    TStore Store;
    TCFManager Written;
    Store.Attach(Written, Doc, Separately);
    FillEveryKind(Written);
    ASSERT_EQ(Store.Docs.size(), Separately ? 9u : 0u);

    TCFManager Read;
    Store.Attach(Read, Doc, Separately);
    Store.Log.clear();
    Read.LoadFromXML();
    EXPECT_TRUE(Store.Log.empty()) << "a load neither saves nor announces";
    ExpectSameDefinitions(Written, Read);
    // A List default survives as the whole number.
    EXPECT_EQ(Read.FindField("105")->DefaultValue(), TVariant(2LL));
    EXPECT_EQ(Read.FindField("107")->Formula(), "$estimated_time * 2");
    EXPECT_EQ(Read.FindField("108")->GetMCode(), "F_108");

    // Saving what was read gives the same documents again.
    const auto Docs = Store.Docs;
    const std::string Whole = Store.Whole;
    Read.SaveToXML();
    EXPECT_EQ(Store.Docs, Docs);
    EXPECT_EQ(Store.Whole, Whole);
  }
}

TEST_F(CustomFieldTest, DocumentHasTheSharedFrame) {
  TXmlDoc Doc;
  TStore Store;
  TCFManager M;
  Store.Attach(M, Doc, true);
  TCFField &F = M.AddField(K::cfkList, "7");
  F.AddItem("1", "One");

  TXmlDoc Stored;
  Stored.LoadFromString(Store.Docs.at("7"));
  EXPECT_EQ(Stored.Root().Name(), "OVCF");
  EXPECT_EQ(Stored.Root().FirstChild("Header").FirstChild("Version").Text(), "1");
  const TXmlNode Fields =
      FindDocumentBody(Stored, "OVCF").FirstChild("CFManager").FirstChild("Fields");
  ASSERT_EQ(Fields.Elements().size(), 1u);
  const TXmlNode Field = Fields.FirstChild("Field");
  std::vector<std::string> Names;
  for (TXmlNode E : Field.Elements())
    Names.push_back(E.Name());
  EXPECT_EQ(Names, (std::vector<std::string>{"ID", "Title", "Kind", "Requared", "Filtering",
                                             "Grouping", "Active", "Follow", "Mask", "Formula",
                                             "MCode", "ListItems"}));
  EXPECT_EQ(Field.FirstChild("Kind").Text(), "5");
  EXPECT_EQ(Field.FirstChild("MCode").Text(), "F_7");
  EXPECT_EQ(Field.FirstChild("ListItems").FirstChild("Item").FirstChild("Title").Text(), "One");
  EXPECT_EQ(Store.Docs.at("7").rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u);
}

TEST_F(CustomFieldTest, BracketsSaveOnceAndAnnounceInIDOrder) {
  TXmlDoc Doc;
  TStore Store;
  TCFManager M;
  Store.Attach(M, Doc, true);
  int Begins = 0, Ends = 0;
  M.OnBeginUpdate = [&](TCFManager &) { ++Begins; };
  M.OnEndUpdate = [&](TCFManager &) { ++Ends; };

  M.BeginUpdate();
  M.AddField(K::cfkInteger, "20").SetTitle("b");
  M.AddField(K::cfkInteger, "10");
  M.AddField(K::cfkInteger, "30");
  M.DeleteField(2); // added and deleted in one bracket: never seen
  M.EndUpdate();
  EXPECT_EQ(Begins, 1);
  EXPECT_EQ(Ends, 1);
  EXPECT_EQ(Store.Log,
            (std::vector<std::string>{"save 20", "save 10", "added 10", "added 20", "changed 20"}));

  Store.Log.clear();
  M.DeleteField(0); // outside a bracket: saved and announced at once
  EXPECT_EQ(Store.Log, (std::vector<std::string>{"save 10", "delete 20", "deleted 20"}));

  Store.Log.clear();
  M.GetField(0)->SetTitle(""); // unchanged: nothing happens
  M.DeleteField(5);
  EXPECT_TRUE(Store.Log.empty());

  // An event that fails still closes the bracket.
  M.OnSaveField = [](TCFManager &, const std::string &, const std::string &) {
    throw std::runtime_error("database refused");
  };
  int AfterSave = 0;
  M.OnAfterSave = [&](TCFManager &) { ++AfterSave; };
  EXPECT_THROW(M.GetField(0)->SetTitle("x"), std::runtime_error);
  EXPECT_EQ(AfterSave, 1);
  EXPECT_EQ(Ends, 3);
  Store.Log.clear();
  M.OnSaveField = nullptr;
  M.GetField(0)->SetTitle("y");
  EXPECT_EQ(Store.Log, (std::vector<std::string>{"changed 10"}));
}

TEST_F(CustomFieldTest, CodesStayUnique) {
  TCFManager M;
  TCFField &A = M.AddField(K::cfkInteger, "1");
  TCFField &B = M.AddField(K::cfkInteger, "2");
  A.SetMCode("cf_a");
  B.SetMCode("CF_A");
  EXPECT_EQ(B.GetMCode(), "F_2");
  TCFField &C = M.AddField(K::cfkInteger, "3");
  B.SetMCode("f_3"); // C's default code is taken too
  EXPECT_EQ(B.GetMCode(), "F_2");
  EXPECT_EQ(C.GetMCode(), "F_3");
  B.SetMCode("cf_b");
  EXPECT_EQ(B.GetMCode(), "cf_b");
  EXPECT_EQ(M.FindFieldByMCode("CF_B"), &B);
  EXPECT_EQ(M.FindField("2"), &B);
  EXPECT_EQ(M.FindField("02"), nullptr);
}

TEST_F(CustomFieldTest, UnreadableDefinitionsAreSkippedAndKept) {
  TXmlDoc Doc;
  TStore Store;
  {
    TCFManager Writer;
    Store.Attach(Writer, Doc, true);
    Writer.AddField(K::cfkString, "1").SetTitle("good");
    Writer.AddField(K::cfkString, "5").SetTitle("also good");
  }
  std::string BadKind = Store.Docs.at("1");
  BadKind.replace(BadKind.find("<Kind>1</Kind>"), 14, "<Kind>x</Kind>");
  std::string BadDate = Store.Docs.at("5");
  BadDate.replace(BadDate.find("<Kind>1</Kind>"), 14, "<Kind>2</Kind>");
  BadDate.replace(BadDate.find("<ListItems"), 0, "<DefaultValue>never</DefaultValue>");
  Store.Docs["1"] = BadKind;
  Store.Docs["2"] = "<OTHER><Header/><Body/></OTHER>";
  Store.Docs["3"] = "<OVCF><Body><CFManager><Fields";
  Store.Docs["4"] = std::string(Store.Docs["5"])
                        .replace(Store.Docs["5"].find("<Kind>1</Kind>"), 14, "<Kind>9</Kind>");
  Store.Docs["6"] = BadDate;
  std::string Good = Store.Docs.at("5");
  Store.Docs["7"] = Good.replace(Good.find("[5]"), 3, "[7]");

  TCFManager M;
  Store.Attach(M, Doc, true);
  M.LoadFromXML();
  ASSERT_EQ(M.GetFieldCount(), 2);
  EXPECT_EQ(M.GetField(0)->ID(), "5");
  EXPECT_EQ(M.GetField(1)->ID(), "7");
  EXPECT_EQ(M.UnreadableIDs(), (std::set<std::string>{"1", "2", "3", "4", "6"}));

  // The next save stores what it read and deletes only what was removed.
  Store.Log.clear();
  M.DeleteField(1);
  EXPECT_EQ(Store.Log, (std::vector<std::string>{"save 5", "delete 7", "deleted 7"}));
  EXPECT_EQ(Store.Docs.count("1"), 1u);
  EXPECT_EQ(Store.Docs.at("1"), BadKind);
  EXPECT_EQ(Store.Docs.size(), 6u);
}

TEST_F(CustomFieldTest, OneDocumentKeepsFieldsItCannotRead) {
  TXmlDoc Doc;
  TStore Store;
  Store.Whole = "<?xml version=\"1.0\"?><OVCF><Header><Version>1</Version></Header><Body>"
                "<CFManager><Fields>"
                "<Field><ID>1</ID><Kind>0</Kind><Title>one</Title></Field>"
                "<Field><ID>2</ID><Kind>12</Kind><Title>from a newer client</Title></Field>"
                "<Field><ID></ID><Kind>0</Kind></Field>"
                "<Field><ID>3</ID><Title>no kind</Title></Field>"
                "</Fields></CFManager></Body></OVCF>";
  TCFManager M;
  Store.Attach(M, Doc, false);
  M.LoadFromXML();
  ASSERT_EQ(M.GetFieldCount(), 2);
  EXPECT_EQ(M.GetField(1)->Kind(), K::cfkInteger); // a missing element reads as 0
  M.GetField(0)->SetTitle("first");

  TXmlDoc Saved;
  Saved.LoadFromString(Store.Whole);
  const auto Fields =
      FindDocumentBody(Saved, "OVCF").FirstChild("CFManager").FirstChild("Fields").Elements();
  ASSERT_EQ(Fields.size(), 4u);
  EXPECT_EQ(Fields[0].FirstChild("Title").Text(), "first");
  EXPECT_EQ(Fields[1].FirstChild("Title").Text(), "no kind");
  EXPECT_EQ(Fields[2].FirstChild("Title").Text(), "from a newer client");
  EXPECT_EQ(Fields[2].FirstChild("Kind").Text(), "12");
  EXPECT_EQ(Fields[3].FirstChild("ID").Text(), ""); // kept as read
}

TEST_F(CustomFieldTest, ValuesShowAsTextByKind) {
  TCFManager M;
  SetFilterDurationStyle(1);
  auto Field = [&](K Kind, const std::string &Mask = {}) -> TCFField & {
    TCFField &F = M.AddField(Kind, std::to_string(M.GetFieldCount() + 1));
    F.SetMask(Mask);
    return F;
  };
  TCFField &List = Field(K::cfkList);
  List.AddItem("1", "One");
  List.AddItem("2", "Two");
  List.AddItem("3", "Three");
  const double Day = EncodeDate(2026, 3, 4);
  struct Case {
    TCFField *F;
    TVariant Value;
    bool Quote;
    std::string Text;
  };
  const Case Cases[] = {
      {&Field(K::cfkInteger, "0.00"), TVariant(3), false, "3.00"},
      {&Field(K::cfkInteger), TVariant(1234567), false, "1234567"},
      {&Field(K::cfkFloat, "#,##0.0#"), TVariant(1234567.891), false, "1,234,567.89"},
      {&Field(K::cfkFloat, "0.##"), TVariant(2.5), false, "2.5"},
      {&Field(K::cfkFloat, "#.##"), TVariant(0.5), false, ".5"},
      {&Field(K::cfkFloat, "0.0;(0.0);'none'"), TVariant(-1.25), false,
       "(1.3)"}, // half away from 0
      {&Field(K::cfkFloat, "0.00"), TVariant(1.005), false, "1.01"},
      {&Field(K::cfkFloat, "0"), TVariant(999.5), false, "1000"},
      {&Field(K::cfkFloat, "0.000"), TVariant(0.0004), false, "0.000"},
      {&Field(K::cfkFloat, "0.0"), TVariant(1e20), false, "100000000000000000000.0"},
      {&Field(K::cfkFloat, "0.0;(0.0);'none'"), TVariant(0.0), false, "none"},
      {&Field(K::cfkFloat, "'$'0.00"), TVariant(-4.0), false, "-$4.00"},
      {&Field(K::cfkFloat, "0.0"), TVariant(-0.01), false, "0.0"},
      {&Field(K::cfkFloat), TVariant(0.1), false, "0.1"},
      {&Field(K::cfkString), TVariant("it's"), true, "'it's'"},
      {&Field(K::cfkString), TVariant("plain"), false, "plain"},
      {&List, TVariant("3"), false, "Three"},
      {&List, TVariant(3LL), true, "'Three'"},
      {&List, TVariant(4LL), true, ""},
      {&Field(K::cfkDate), TVariant::Date(Day), false, "4 Mar 2026"},
      {&Field(K::cfkTime), TVariant::Date(EncodeTime(13, 5, 0)), false, "13:05:00"},
      {&Field(K::cfkDateTime), TVariant::Date(Day + EncodeTime(13, 5, 0)), false,
       "4 Mar 2026 13:05:00"},
      {&Field(K::cfkCurrency), TVariant(1234.5), false, "1234.50"},
      {&Field(K::cfkDuration), TVariant(1.5 + 5.0 / 1440), false, "36h 5m"},
      {&Field(K::cfkInteger), TVariant(), false, ""},
      {&Field(K::cfkString), TVariant::Null(), true, ""},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Text);
    EXPECT_EQ(C.F->ValueToText(C.Value, C.Quote), C.Text);
  }
  EXPECT_EQ(FormatNumberMask("", -2.5), "-2.5");
}

TEST_F(CustomFieldTest, ManagerListsAndIDs) {
  TCFManager M;
  int Reserved = 0;
  M.OnReserveIDs = [&](TCFManager &, int Count) { Reserved += Count; };
  M.ReserveIDs(2);
  EXPECT_EQ(Reserved, 2);
  int Next = 500;
  M.OnNewID = [&](std::string &ID) { ID = std::to_string(Next++); };
  EXPECT_EQ(M.AddField(K::cfkInteger).ID(), "500");
  EXPECT_EQ(M.AddField(K::cfkInteger).ID(), "501");
  M.OnNewID = [](std::string &) {};
  const std::string Guid = M.AddField(K::cfkInteger).ID();
  EXPECT_EQ(Guid.size(), 38u);
  EXPECT_EQ(Guid.front(), '{');
  EXPECT_EQ(Guid.back(), '}');

  M.GetField(0)->SetFollow(3);
  M.GetField(1)->SetFollow(1);
  M.GetField(2)->SetFollow(3);
  const auto Sorted = M.GetSortedFields();
  EXPECT_EQ(Sorted[0], M.GetField(1));
  EXPECT_EQ(Sorted[1], M.GetField(0));
  EXPECT_EQ(Sorted[2], M.GetField(2));
  EXPECT_THROW(M.AddField(K::cfkString, "500"), std::invalid_argument);
  EXPECT_EQ(M.GetFieldCount(), 3);
  EXPECT_EQ(M.GetField(3), nullptr);
  EXPECT_EQ(M.GetField(-1), nullptr);

  TCFField &L = *M.GetField(0);
  L.AddItem("1", "a").SetImage(Picture('q'));
  L.AddItem("2", "b");
  L.AddItem("3", "c").SetImage(Picture('r'));
  EXPECT_EQ(L.Item(0)->ImageIndex(), 0);
  EXPECT_EQ(L.Item(1)->ImageIndex(), -1);
  EXPECT_EQ(L.Item(2)->ImageIndex(), 1);
  L.DeleteItem(0);
  EXPECT_EQ(L.Item(1)->ImageIndex(), 0);
  EXPECT_EQ(L.Item(5), nullptr);
  L.ClearItems();
  EXPECT_EQ(L.Images().size(), 0u);
  M.Clear();
  EXPECT_EQ(M.GetFieldCount(), 0);
}
