#include "protocol/MemData.h"
#include "protocol/DataSetBlock.h"
#include "protocol/Utf8Text.h"
#include "protocol/tests/Vectors.h"
#include "testing/ExpectError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace zel::protocol;
using zel::protocol::test::FillSmallDataSet;
using zel::protocol::test::Vector;
using zel::testing::Raises;

namespace {

// Loads Bytes into D through the two stream loads, as a reply does.
void LoadBoth(TMemData &D, const std::string &Bytes) {
  TMemoryStream S(Bytes);
  D.LoadStructureFromStream(S);
  S.SetPosition(0);
  D.LoadDataFromStream(S);
}

std::string Save(const TMemData &D) {
  TMemoryStream S;
  D.SaveDataToStream(S);
  return S.Bytes();
}

// Writes an int32 in little-endian order.
std::string I32(int32_t V) { return std::string(reinterpret_cast<const char *>(&V), 4); }
std::string U16(uint16_t V) { return std::string(reinterpret_cast<const char *>(&V), 2); }
std::string F64(double V) { return std::string(reinterpret_cast<const char *>(&V), 8); }
std::string FieldEntry(int32_t Size, uint16_t Code, const std::string &Name) {
  return I32(Size) + U16(Code) + U16(static_cast<uint16_t>(Name.size() + 1)) + Name +
         std::string(1, '\0');
}

} // namespace

TEST(MemDataTest, FieldsAreFoundWithoutCaseAndRecIdComesFirst) {
  TMemData D;
  EXPECT_EQ(1, D.FieldCount());
  EXPECT_EQ("RecId", D.Field(0).FieldName());
  EXPECT_EQ(fkCalculated, D.Field(0).FieldKind());
  D.AddField("Name", ftString, 30);
  EXPECT_EQ(&D.FieldByName("name"), D.FindField("NAME"));
  EXPECT_EQ(nullptr, D.FindField("missing"));
  EXPECT_THROW(D.AddField("NAME", ftInteger), Exception);
  EXPECT_RAISES(D.FieldByName("missing"), Raises<Exception>("Field 'missing' not found"));
}

TEST(MemDataTest, NavigationWalksRecordsAndSetsBofEof) {
  TMemData D;
  D.AddField("ID", ftInteger);
  D.Open();
  EXPECT_TRUE(D.Eof());
  EXPECT_TRUE(D.Bof());
  EXPECT_EQ(0, D.RecNo());
  for (int I = 1; I <= 3; ++I) {
    D.Append();
    D.FieldByName("ID").SetAsInteger(I * 10);
    D.Post();
  }
  std::vector<int> Seen;
  for (D.First(); !D.Eof(); D.Next())
    Seen.push_back(D.FieldByName("ID").AsInteger());
  EXPECT_EQ((std::vector<int>{10, 20, 30}), Seen);
  D.Last();
  EXPECT_EQ(3, D.RecNo());
  D.Prior();
  EXPECT_EQ(20, D.FieldByName("ID").AsInteger());
  D.SetRecNo(1);
  EXPECT_EQ(10, D.FieldByName("ID").AsInteger());
  // RecIds are unique and stay with their records.
  EXPECT_EQ(1, D.FieldByName("RecId").AsInteger());
  D.Delete();
  EXPECT_EQ(2, D.RecordCount());
  EXPECT_EQ(20, D.FieldByName("ID").AsInteger());
  EXPECT_EQ(2, D.FieldByName("RecId").AsInteger());
}

TEST(MemDataTest, EditPostCancelAndInsert) {
  TMemData D;
  D.AddField("ID", ftInteger);
  D.AddField("NAME", ftString, 5);
  D.Open();
  EXPECT_THROW(D.FieldByName("ID").SetAsInteger(1), Exception) << "browse state";
  D.Append();
  D.FieldByName("ID").SetAsInteger(1);
  D.FieldByName("NAME").SetAsString("abcdefgh");
  D.Post();
  EXPECT_EQ("abcde", D.FieldByName("NAME").AsString()) << "cut to the field size";

  D.Edit();
  D.FieldByName("NAME").SetAsString("zz");
  EXPECT_EQ("zz", D.FieldByName("NAME").AsString());
  D.Cancel();
  EXPECT_EQ("abcde", D.FieldByName("NAME").AsString());

  D.Insert(); // before the current record
  D.FieldByName("ID").SetAsInteger(0);
  D.Post();
  EXPECT_EQ(1, D.RecNo());
  D.Next();
  EXPECT_EQ(1, D.FieldByName("ID").AsInteger());
  D.Append();
  D.Cancel();
  EXPECT_EQ(2, D.RecordCount());

  D.Edit();
  D.FieldByName("NAME").Clear();
  D.Post();
  EXPECT_TRUE(D.FieldByName("NAME").IsNull());
  EXPECT_EQ("", D.FieldByName("NAME").AsString());
}

TEST(MemDataTest, ARecordLeftUnsetIsNullWhateverTheRecordBeforeHeld) {
  // Appended at the end, inserted before the current record, and appended
  // after a cancelled record: fields left unset are null with no bytes, and
  // the image equals that of a dataset built with only the set values.
  TMemData D, Fresh;
  for (TMemData *M : {&D, &Fresh}) {
    M->AddField("ID", ftInteger);
    M->AddField("NAME", ftString, 40);
    M->AddField("AMOUNT", ftFloat);
    M->Open();
  }
  D.Append();
  D.FieldByName("ID").SetAsInteger(1);
  D.FieldByName("NAME").SetAsString("a name longer than a short string");
  D.FieldByName("AMOUNT").SetAsFloat(2.5);
  D.Post();
  D.Append();
  D.FieldByName("NAME").SetAsString("cancelled, never stored");
  D.Cancel();
  for (bool AtEnd : {true, false}) {
    AtEnd ? D.Append() : D.Insert();
    D.Post();
    EXPECT_TRUE(D.FieldByName("ID").IsNull()) << AtEnd;
    EXPECT_TRUE(D.FieldByName("NAME").IsNull()) << AtEnd;
    EXPECT_TRUE(D.FieldByName("AMOUNT").IsNull()) << AtEnd;
    bool Present = true;
    EXPECT_EQ(D.RawValue(D.RecNo() - 1, 2, Present), "") << AtEnd;
  }
  Fresh.Append();
  Fresh.FieldByName("ID").SetAsInteger(1);
  Fresh.FieldByName("NAME").SetAsString("a name longer than a short string");
  Fresh.FieldByName("AMOUNT").SetAsFloat(2.5);
  Fresh.Post();
  for (int I = 0; I < 2; ++I) {
    Fresh.Append();
    Fresh.Post();
  }
  EXPECT_EQ(Save(D), Save(Fresh));
}

TEST(MemDataTest, StringCutNeverSplitsUtf8) {
  TMemData D;
  D.AddField("S", ftString, 4);
  D.Append();
  D.FieldByName("S").SetAsString("ab\xC3\xBC\xC3\xBC"); // "abüü": 6 bytes
  D.Post();
  EXPECT_EQ("ab\xC3\xBC", D.FieldByName("S").AsString());
}

TEST(MemDataTest, ConversionsBetweenKinds) {
  TMemData D;
  D.AddField("I", ftInteger);
  D.AddField("F", ftFloat);
  D.AddField("B", ftBCD);
  D.AddField("DT", ftDateTime);
  D.AddField("D", ftDate);
  D.AddField("L", ftLargeint);
  D.Append();
  D.FieldByName("I").SetAsString(" 42 ");
  D.FieldByName("F").SetAsString("2.5");
  D.FieldByName("B").SetAsFloat(-12.25);
  D.FieldByName("DT").SetAsDateTime(45000.75); // 2023-03-15 18:00
  D.FieldByName("D").SetAsDateTime(45000.75);
  D.FieldByName("L").SetAsLargeInt(int64_t(1) << 40);
  D.Post();
  EXPECT_EQ(42, D.FieldByName("I").AsInteger());
  EXPECT_EQ("2.5", D.FieldByName("F").AsString());
  EXPECT_DOUBLE_EQ(-12.25, D.FieldByName("B").AsFloat());
  EXPECT_EQ("-12.25", D.FieldByName("B").AsString());
  EXPECT_DOUBLE_EQ(45000.75, D.FieldByName("DT").AsDateTime());
  EXPECT_EQ("2023-03-15 18:00:00", D.FieldByName("DT").AsString());
  EXPECT_DOUBLE_EQ(45000.0, D.FieldByName("D").AsDateTime());
  EXPECT_EQ(int64_t(1) << 40, D.FieldByName("L").AsLargeInt());
  D.Edit();
  EXPECT_THROW(D.FieldByName("I").SetAsString("x1"), Exception);
  D.Cancel();
}

TEST(MemDataTest, LocateByOneOrSeveralFields) {
  TMemData D;
  D.AddField("ID", ftInteger);
  D.AddField("NAME", ftString, 20);
  D.Open();
  const char *Names[] = {"alpha", "Beta", "gamma"};
  for (int I = 0; I < 3; ++I) {
    D.Append();
    D.FieldByName("ID").SetAsInteger(I + 1);
    D.FieldByName("NAME").SetAsString(Names[I]);
    D.Post();
  }
  D.Append();
  D.FieldByName("ID").SetAsInteger(4);
  D.Post(); // NAME null

  EXPECT_TRUE(D.Locate("ID", int64_t(2)));
  EXPECT_EQ("Beta", D.FieldByName("NAME").AsString());
  EXPECT_TRUE(D.Locate("id", std::string("3")));
  EXPECT_EQ(3, D.RecNo());
  EXPECT_FALSE(D.Locate("NAME", std::string("beta")));
  EXPECT_EQ(3, D.RecNo()) << "a miss leaves the cursor";
  EXPECT_TRUE(D.Locate("NAME", std::string("beta"), loCaseInsensitive));
  EXPECT_TRUE(D.Locate("NAME", std::string("gam"), loPartialKey));
  EXPECT_TRUE(D.Locate("ID;NAME", {int64_t(1), std::string("alpha")}));
  EXPECT_FALSE(D.Locate("ID;NAME", {int64_t(1), std::string("Beta")}));
  EXPECT_TRUE(D.Locate("NAME", TFieldValue()));
  EXPECT_EQ(4, D.FieldByName("ID").AsInteger());
}

TEST(MemDataTest, ObserversHearChangesUnlessDisabled) {
  TMemData D;
  D.AddField("ID", ftInteger);
  D.Open();
  std::vector<TDataSetEvent> Events;
  const int Id = D.AddObserver([&](TDataSetEvent E, int) { Events.push_back(E); });
  D.Append();
  D.Post();
  EXPECT_EQ(TDataSetEvent::RecordInserted, Events.back());
  Events.clear();
  D.DisableControls();
  D.Append();
  D.Post();
  D.Delete();
  EXPECT_TRUE(Events.empty());
  D.EnableControls();
  EXPECT_EQ(std::vector<TDataSetEvent>{TDataSetEvent::DataReset}, Events);
  D.RemoveObserver(Id);
  D.Append();
  D.Post();
  EXPECT_EQ(1u, Events.size());
}

// --- stream image ---

TEST(DataSetStreamTest, SmallDatasetMatchesVectorBothWays) {
  TMemData D;
  FillSmallDataSet(D);
  EXPECT_BYTES_EQ(Vector("dataset.stream.small"), Save(D));

  TMemData R;
  LoadBoth(R, Vector("dataset.stream.small"));
  ASSERT_EQ(6, R.FieldCount());
  EXPECT_EQ(ftString, R.FieldByName("name").DataType());
  EXPECT_EQ(10, R.FieldByName("name").Size());
  EXPECT_EQ(ftMemo, R.FieldByName("note").DataType());
  ASSERT_EQ(2, R.RecordCount());
  EXPECT_EQ(1, R.FieldByName("ID").AsInteger());
  EXPECT_EQ("ab", R.FieldByName("NAME").AsString());
  EXPECT_EQ(1.5, R.FieldByName("AMOUNT").AsFloat());
  EXPECT_EQ("x", R.FieldByName("NOTE").AsString());
  EXPECT_EQ(5, R.FieldByName("BIG").AsLargeInt());
  R.Next();
  EXPECT_TRUE(R.FieldByName("NAME").IsNull());
  EXPECT_TRUE(R.FieldByName("AMOUNT").IsNull());
  EXPECT_TRUE(R.FieldByName("NOTE").IsNull());
  EXPECT_EQ(-1, R.FieldByName("BIG").AsLargeInt());
  EXPECT_BYTES_EQ(Vector("dataset.stream.small"), Save(R));
}

TEST(DataSetStreamTest, EveryStreamedTypeSurvivesWriteReadWrite) {
  TMemData D;
  const TFieldType Types[] = {ftString,   ftSmallint,   ftInteger,  ftWord,        ftBoolean,
                              ftFloat,    ftCurrency,   ftBCD,      ftDate,        ftTime,
                              ftDateTime, ftAutoInc,    ftBlob,     ftMemo,        ftGraphic,
                              ftFmtMemo,  ftParadoxOle, ftDBaseOle, ftTypedBinary, ftWideString,
                              ftLargeint, ftTimeStamp,  ftFMTBcd,   ftWideMemo};
  for (TFieldType T : Types)
    D.AddField("F" + std::to_string(int(T)), T, 12);
  D.AddField("CALC", ftInteger, 0, fkCalculated);
  D.Open();
  for (int Row = 0; Row < 3; ++Row) {
    D.Append();
    for (TFieldType T : Types) {
      TField &F = D.FieldByName("F" + std::to_string(int(T)));
      if (Row == 2)
        continue; // all null
      if (IsStringType(T) || IsBlobType(T))
        F.SetAsString(Row ? std::string("\0bin\xff", 5)
                          : "Gr\xC3\xBC\xC3\x9F"
                            "e");
      else if ((T >= ftDate && T <= ftDateTime) || T == ftTimeStamp)
        F.SetAsDateTime(45000.5 + Row);
      else
        F.SetAsInteger(Row ? -7 : 1);
    }
    D.Post();
  }
  const std::string First = Save(D);
  TMemData R;
  LoadBoth(R, First);
  EXPECT_EQ(nullptr, R.FindField("CALC")) << "calculated fields are not streamed";
  EXPECT_EQ(3, R.RecordCount());
  EXPECT_EQ("Gr\xC3\xBC\xC3\x9F"
            "e",
            R.FieldByName("F20").AsString())
      << "wide string";
  EXPECT_DOUBLE_EQ(45000.5, R.FieldByName("F22").AsDateTime()) << "timestamp";
  EXPECT_BYTES_EQ(First, Save(R));
}

// A writer that streams a result window by window (the header once, then
// each window's records) must give the bytes of the whole dataset.
TEST(DataSetStreamTest, HeaderThenRecordsWindowByWindowIsTheWholeImage) {
  const auto Fields = [](TMemData &D) {
    D.AddField("ID", ftInteger);
    D.AddField("NAME", ftString, 8);
    D.AddField("NOTE", ftMemo);
    D.AddField("WHEN", ftDateTime);
    D.AddField("BIG", ftLargeint);
    D.AddField("CALC", ftInteger, 0, fkCalculated);
    D.Open();
  };
  const auto Fill = [](TMemData &D, int Row) {
    D.Append();
    D.FieldByName("ID").SetAsInteger(Row);
    if (Row % 3)
      D.FieldByName("NAME").SetAsString("n\xC3\xBC" + std::to_string(Row));
    D.FieldByName("NOTE").SetAsString(std::string(size_t(Row) * 5, 'm'));
    if (Row % 2)
      D.FieldByName("WHEN").SetAsDateTime(45000.25 + Row);
    D.FieldByName("BIG").SetAsLargeInt(int64_t(Row) << 40);
    D.Post();
  };
  TMemData Whole;
  Fields(Whole);
  for (int Row = 0; Row < 10; ++Row)
    Fill(Whole, Row);
  const std::string Expected = Save(Whole);
  for (int Window : {1, 3, 10, 11}) {
    SCOPED_TRACE("window of " + std::to_string(Window));
    TMemData W;
    Fields(W);
    TMemoryStream Out;
    W.SaveStreamHeader(Out);
    for (int Row = 0; Row < 10;) {
      W.EmptyTable();
      for (int N = 0; N < Window && Row < 10; ++N)
        Fill(W, Row++);
      W.SaveRecordsToStream(Out);
    }
    EXPECT_BYTES_EQ(Expected, Out.Bytes());
  }
  TMemData Closed;
  TMemoryStream Nothing;
  Closed.SaveStreamHeader(Nothing);
  Closed.SaveRecordsToStream(Nothing);
  EXPECT_EQ(0, Nothing.Size()) << "a closed dataset writes nothing";
}

TEST(DataSetStreamTest, StreamFieldsMatchByNameAndMissingOnesAreNull) {
  TMemData Src;
  Src.AddField("ID", ftInteger);
  Src.AddField("LONG", ftString, 20);
  Src.AddField("AFTER", ftInteger);
  Src.Append();
  Src.FieldByName("ID").SetAsInteger(7);
  Src.FieldByName("LONG").SetAsString("123456789012");
  Src.FieldByName("AFTER").SetAsInteger(99);
  Src.Post();
  TMemoryStream S(Save(Src));

  TMemData D;
  D.AddField("id", ftLargeint); // converted from the stream's integer
  D.AddField("LONG", ftString, 10);
  D.AddField("AFTER", ftInteger);
  D.AddField("NAME", ftString, 10);
  D.LoadDataFromStream(S);
  ASSERT_EQ(1, D.RecordCount());
  EXPECT_EQ(7, D.FieldByName("id").AsLargeInt());
  EXPECT_EQ("1234567890", D.FieldByName("LONG").AsString());
  EXPECT_EQ(99, D.FieldByName("AFTER").AsInteger()) << "the field after a cut string";
  EXPECT_TRUE(D.FieldByName("NAME").IsNull());
  EXPECT_EQ(10, D.FieldByName("LONG").Size()) << "data load keeps the field's size";
}

TEST(DataSetStreamTest, ZeroRecordsEndAfterTheTable) {
  TMemData D;
  D.AddField("ID", ftInteger);
  D.Open();
  const std::string Bytes = Save(D);
  EXPECT_EQ(3u + 8 + 4 + 4 + 2 + 2 + 3, Bytes.size());
  TMemData R;
  LoadBoth(R, Bytes);
  EXPECT_TRUE(R.Active());
  EXPECT_EQ(0, R.RecordCount());
  EXPECT_NE(nullptr, R.FindField("ID"));
}

TEST(DataSetStreamTest, OlderVersionsAreRead) {
  // No header: version 0, fixed values without presence bytes, strings in
  // the old layout (byte count with the terminator).
  const std::string V0 = FieldEntry(4, ftInteger, "ID") + FieldEntry(6, ftString, "S");
  const std::string Rows0 =
      I32(5) + I32(3) + std::string("hi\0", 3) + I32(6) + I32(1) + std::string("\0", 1);
  TMemData A;
  TMemoryStream S0(I32(2) + V0 + Rows0);
  A.LoadStructureFromStream(S0);
  EXPECT_EQ(5, A.FieldByName("S").Size()) << "old string size counts the terminator";
  S0.SetPosition(0);
  A.LoadDataFromStream(S0);
  ASSERT_EQ(2, A.RecordCount());
  EXPECT_EQ(5, A.FieldByName("ID").AsInteger());
  EXPECT_EQ("hi", A.FieldByName("S").AsString());
  A.Next();
  EXPECT_EQ(6, A.FieldByName("ID").AsInteger());
  EXPECT_TRUE(A.FieldByName("S").IsNull());

  // Version 0.5 is read as 1.0: presence bytes, old string layout.
  TMemData B;
  LoadBoth(B, "Ver" + F64(0.5) + I32(1) + FieldEntry(4, ftInteger, "ID") + std::string("\x01", 1) +
                  I32(9) + std::string("\x02", 1) + I32(8));
  ASSERT_EQ(2, B.RecordCount());
  EXPECT_EQ(9, B.FieldByName("ID").AsInteger());
  B.Next();
  EXPECT_TRUE(B.FieldByName("ID").IsNull()) << "only a presence byte of exactly 1 is a value";
}

TEST(DataSetStreamTest, TruncatedStreamKeepsCompleteRecords) {
  TMemData D;
  FillSmallDataSet(D);
  std::string Bytes = Save(D);
  Bytes.resize(Bytes.size() - 3);
  TMemData R;
  LoadBoth(R, Bytes);
  EXPECT_EQ(1, R.RecordCount());

  // A string count far larger than the stream loads nothing more and does
  // not try to allocate it.
  TMemData Q;
  LoadBoth(Q, "Ver" + F64(1.91) + I32(1) + FieldEntry(10, ftString, "S") + std::string("\x01", 1) +
                  I32(0x7fffffff) + "abc");
  EXPECT_EQ(0, Q.RecordCount());
}

TEST(DataSetStreamTest, OverlongFieldNameIsIncorrectData) {
  TMemData D;
  D.AddField("KEEP", ftInteger);
  TMemoryStream S("Ver" + F64(1.91) + I32(1) + I32(4) + U16(ftInteger) + U16(256) +
                  std::string(256, 'n'));
  EXPECT_RAISES(D.LoadStructureFromStream(S), Raises<Exception>("The data is incorrect"));
  EXPECT_EQ(2, D.FieldCount()) << "nothing is changed";
}

TEST(DataSetStreamTest, HundredThousandRowsAreByteIdenticalAfterReload) {
  TMemData D;
  D.AddField("ID", ftInteger);
  D.AddField("NAME", ftString, 40);
  D.AddField("AMOUNT", ftFloat);
  D.AddField("AT", ftDateTime);
  D.AddField("BIG", ftLargeint);
  D.AddField("NOTE", ftMemo);
  D.Open();
  for (int I = 0; I < 100000; ++I) {
    D.Append();
    D.FieldByName("ID").SetAsInteger(I);
    if (I % 7)
      D.FieldByName("NAME").SetAsString("name " + std::to_string(I));
    D.FieldByName("AMOUNT").SetAsFloat(I * 0.25);
    D.FieldByName("AT").SetAsDateTime(45000 + I / 1440.0);
    if (I % 3)
      D.FieldByName("BIG").SetAsLargeInt(int64_t(I) << 33);
    if (I % 5 == 0)
      D.FieldByName("NOTE").SetAsString(std::string(I % 50, 'n'));
    D.Post();
  }
  const std::string First = Save(D);
  TMemData R;
  LoadBoth(R, First);
  EXPECT_EQ(100000, R.RecordCount());
  EXPECT_TRUE(First == Save(R)) << "second image differs from the first";
}

// --- the reader's two paths: records read in blocks (every field read as
// it came) and record by record (a wide string or a conversion among them)

namespace {

// A dataset of every stored kind: fixed values of 2, 4, 8 and 16 bytes,
// text, a memo, and (with Wide) a wide string; values and nulls vary by row.
void AddMixedFields(TMemData &D, bool Wide) {
  D.AddField("ID", ftInteger);
  D.AddField("SMALL", ftSmallint);
  D.AddField("NAME", ftString, 8);
  D.AddField("AMOUNT", ftFloat);
  D.AddField("BIG", ftLargeint);
  D.AddField("STAMP", ftTimeStamp);
  D.AddField("NOTE", ftMemo);
  if (Wide)
    D.AddField("WIDE", ftWideString, 6);
  D.Open();
}

void AppendMixedRow(TMemData &D, int Row) {
  D.Append();
  D.FieldByName("ID").SetAsInteger(Row * 7 - 3);
  if (Row % 4)
    D.FieldByName("SMALL").SetAsInteger(Row % 300 - 150);
  if (Row % 3)
    D.FieldByName("NAME").SetAsString(Row % 5 ? "n\xC3\xBC" + std::to_string(Row) : "");
  D.FieldByName("AMOUNT").SetAsFloat(Row * 0.25);
  if (Row % 2)
    D.FieldByName("BIG").SetAsLargeInt(int64_t(Row) << 35);
  if (Row % 5 != 1)
    D.FieldByName("STAMP").SetAsDateTime(45000.5 + Row);
  if (Row % 6)
    D.FieldByName("NOTE").SetAsString(std::string(size_t(Row % 40), char('a' + Row % 26)));
  if (TField *W = D.FindField("WIDE"); W && Row % 2 == 0)
    W->SetAsString("w" + std::to_string(Row % 1000));
  D.Post();
}

// The image of Rows mixed rows, and where each record ends in it.
std::string MixedImage(bool Wide, int Rows, std::vector<size_t> *RecordEnds = nullptr) {
  TMemData D;
  AddMixedFields(D, Wide);
  TMemoryStream Out;
  D.SaveStreamHeader(Out);
  if (RecordEnds)
    RecordEnds->push_back(static_cast<size_t>(Out.Size()));
  for (int Row = 0; Row < Rows; ++Row) {
    D.EmptyTable();
    AppendMixedRow(D, Row);
    D.SaveRecordsToStream(Out);
    if (RecordEnds)
      RecordEnds->push_back(static_cast<size_t>(Out.Size()));
  }
  return Out.Bytes();
}

} // namespace

// A stream cut anywhere keeps exactly its complete records, and they are
// saved back as the same bytes, on both paths.
TEST(DataSetStreamTest, AStreamCutAnywhereKeepsItsCompleteRecordsOnBothPaths) {
  for (bool Wide : {false, true}) {
    SCOPED_TRACE(Wide ? "record by record" : "in blocks");
    std::vector<size_t> Ends;
    const std::string Image = MixedImage(Wide, 12, &Ends);
    for (size_t Cut = Ends.front(); Cut <= Image.size(); ++Cut) {
      const size_t Whole =
          static_cast<size_t>(std::upper_bound(Ends.begin(), Ends.end(), Cut) - Ends.begin() - 1);
      TMemData R;
      LoadBoth(R, Image.substr(0, Cut));
      ASSERT_EQ(int(Whole), R.RecordCount()) << "cut at " << Cut;
      ASSERT_TRUE(Save(R) == Image.substr(0, Ends[Whole])) << "cut at " << Cut;
    }
  }
}

// Many blocks of records, with a record count that is missing, too small,
// or far more than the bytes can hold: the same records either way.
TEST(DataSetStreamTest, RecordCountHintOnlySizesTheStorage) {
  for (bool Wide : {false, true}) {
    SCOPED_TRACE(Wide ? "record by record" : "in blocks");
    const std::string Image = MixedImage(Wide, 1500);
    for (int Hint : {0, 1, 300, 1500, 2000000000}) {
      SCOPED_TRACE("hint " + std::to_string(Hint));
      TMemData R;
      R.LoadFromImage(Image, true, Hint);
      ASSERT_EQ(1500, R.RecordCount());
      EXPECT_TRUE(Save(R) == Image) << "the image differs after the reload";
      R.SetRecNo(1001);
      EXPECT_EQ(1000 * 7 - 3, R.FieldByName("ID").AsInteger());
      EXPECT_EQ("n\xC3\xBC"
                "1001",
                (R.Next(), R.FieldByName("NAME").AsString()));
      EXPECT_EQ(1002, R.FieldByName("RecId").AsInteger());
    }
  }
}

// Stream fields the dataset lacks are stepped over, wherever they stand
// among the fixed values, the dataset's own fields get the right values, and
// texts are cut to the field.
TEST(DataSetStreamTest, FieldsMissingOnEitherSideAndShorterTextsInBlocks) {
  const std::string Image = MixedImage(false, 300);
  TMemData D;
  D.AddField("EXTRA", ftInteger);
  D.AddField("NOTE", ftMemo);
  D.AddField("BIG", ftLargeint);
  D.AddField("SMALL", ftSmallint);
  D.AddField("LATER", ftString, 5);
  D.AddField("NAME", ftString, 2); // shorter than the stream's texts
  TMemoryStream S(Image);
  D.LoadDataFromStream(S);
  ASSERT_EQ(300, D.RecordCount());
  TMemData Want; // every field, as the stream gives it (an empty memo is null)
  LoadBoth(Want, Image);
  for (D.First(); !D.Eof(); D.Next(), Want.Next()) {
    SCOPED_TRACE("record " + std::to_string(D.RecNo()));
    EXPECT_TRUE(D.FieldByName("EXTRA").IsNull());
    EXPECT_TRUE(D.FieldByName("LATER").IsNull());
    for (const char *Name : {"NOTE", "BIG", "SMALL"}) {
      EXPECT_EQ(Want.FieldByName(Name).IsNull(), D.FieldByName(Name).IsNull()) << Name;
      EXPECT_EQ(Want.FieldByName(Name).AsString(), D.FieldByName(Name).AsString()) << Name;
    }
    EXPECT_EQ(Want.FieldByName("NAME").IsNull(), D.FieldByName("NAME").IsNull());
    EXPECT_EQ(std::string(CutUtf8(Want.FieldByName("NAME").AsString(), 2)),
              D.FieldByName("NAME").AsString())
        << "cut to the field, no UTF-8 sequence split";
  }
}

// Only a presence byte of exactly 1 is a value; a null fixed value keeps
// zero bytes whatever the stream held, so that it saves the same way.
TEST(DataSetStreamTest, APresenceByteOtherThanOneIsNullInBlocks) {
  const std::string Header = "Ver" + F64(1.91) + I32(2) + FieldEntry(4, ftInteger, "ID") +
                             FieldEntry(8, ftFloat, "AMOUNT");
  TMemData R;
  LoadBoth(R, Header + std::string("\x02", 1) + I32(9) + std::string("\x01", 1) + F64(2.5) +
                  std::string("\x00", 1) + I32(-1) + std::string("\x01", 1) + F64(-1));
  ASSERT_EQ(2, R.RecordCount());
  EXPECT_TRUE(R.FieldByName("ID").IsNull());
  EXPECT_EQ(2.5, R.FieldByName("AMOUNT").AsFloat());
  R.Next();
  EXPECT_TRUE(R.FieldByName("ID").IsNull());
  EXPECT_BYTES_EQ(Header + std::string("\x00", 1) + I32(0) + std::string("\x01", 1) + F64(2.5) +
                      std::string("\x00", 1) + I32(0) + std::string("\x01", 1) + F64(-1),
                  Save(R));
}

// --- dataset block ---

TEST(DataSetBlockTest, BlockMatchesVectorBothWays) {
  TMemData D;
  FillSmallDataSet(D);
  TArch A;
  WriteDataSetToArch(A, &D);
  EXPECT_BYTES_EQ(Vector("dataset.block.small"), A.GetStream().Bytes());
  TArch None;
  WriteDataSetToArch(None, nullptr);
  EXPECT_BYTES_EQ(Vector("dataset.block.none"), None.GetStream().Bytes());

  TMemoryStream In(Vector("dataset.block.small") + "tail");
  TArch R(In);
  EXPECT_TRUE(ReadDataSetFromArch(R, nullptr, true)) << "look without a dataset";
  EXPECT_EQ(0, In.Position());
  TMemData Got;
  EXPECT_TRUE(ReadDataSetFromArch(R, &Got, true));
  EXPECT_EQ("tail", R.GetStream().View().substr(In.Position()));
  EXPECT_TRUE(Got.Active());
  EXPECT_EQ(1, Got.RecNo());
  EXPECT_EQ(2, Got.RecordCount());
  EXPECT_EQ("ab", Got.FieldByName("NAME").AsString());
}

TEST(DataSetBlockTest, EmptyBlockLeavesDatasetUntouched) {
  TMemData D;
  FillSmallDataSet(D);
  TMemoryStream In(Vector("dataset.block.none"));
  TArch R(In);
  EXPECT_FALSE(ReadDataSetFromArch(R, &D, true));
  EXPECT_EQ(12, In.Position());
  EXPECT_EQ(2, D.RecordCount());
}

TEST(DataSetBlockTest, SizePastTheEndFailsBeforeTouchingDataset) {
  TMemData D;
  FillSmallDataSet(D);
  std::string Block = Vector("dataset.block.small");
  Block.resize(Block.size() - 1);
  TMemoryStream In(Block);
  TArch R(In);
  EXPECT_RAISES(ReadDataSetFromArch(R, &D, true), Raises<Exception>("Invalid stream size."));
  EXPECT_EQ(2, D.RecordCount());
  EXPECT_EQ(0, In.Position());
}
