#include "client/core/ArchXML.h"
#include "client/core/Convert.h"

#include "CommaLocale.h"

#include <gtest/gtest.h>

using namespace zel::client;

namespace {

// 15 March 2023 12:30:05
double Mar15() { return EncodeDate(2023, 3, 15) + EncodeTime(12, 30, 5); }

std::string WrittenText(TXmlDoc &Doc, const std::string &Name) {
  return Doc.Root().FirstChild(Name).Text();
}

void WriteAllKinds(TArchXML &A) {
  A.WriteBool("b1", true);
  A.WriteBool("b0", false);
  A.WriteInteger("i", -42);
  A.WriteFloat("f", 2.5);
  A.WriteFloat("f3", 1.0 / 3.0);
  A.WriteDate("d", Mar15());
  A.WriteTime("t", Mar15());
  A.WriteDateTime("dt", Mar15());
  A.WriteString("s", "a\vb");
}

void ExpectFixedTexts(bool CommaLocale) {
  TXmlDoc Doc;
  TArchXML A(Doc.CreateRoot("r"));
  WriteAllKinds(A);
  struct {
    const char *Name, *Text;
  } Cases[] = {{"b1", "1"},
               {"b0", "0"},
               {"i", "-42"},
               {"f", "2.5"},
               {"f3", "0.333333333333333"},
               {"d", "2023-03-15"},
               {"t", "12:30:05"},
               {"dt", "2023-03-15T12:30:05"},
               {"s", "ab"}};
  for (const auto &C : Cases)
    EXPECT_EQ(WrittenText(Doc, C.Name), C.Text) << C.Name << (CommaLocale ? " (comma locale)" : "");
  EXPECT_NE(Doc.SaveToString().find("<s><![CDATA[ab]]></s>"), std::string::npos);

  TXmlDoc Back;
  Back.LoadFromString(Doc.SaveToString());
  TArchXML R(Back.Root());
  EXPECT_TRUE(R.ReadBool("b1"));
  EXPECT_FALSE(R.ReadBool("b0"));
  EXPECT_EQ(R.ReadInteger("i"), -42);
  EXPECT_EQ(R.ReadFloat("f"), 2.5);
  EXPECT_DOUBLE_EQ(R.ReadDateTime("dt"), Mar15());
  EXPECT_EQ(R.ReadDate("d"), EncodeDate(2023, 3, 15));
  EXPECT_DOUBLE_EQ(R.ReadTime("t"), EncodeTime(12, 30, 5));
  EXPECT_EQ(R.ReadString("s"), "ab");
}

} // namespace

TEST(ArchXML, WritesTheFixedTextFormsAndReadsThemBack) { ExpectFixedTexts(false); }

TEST(ArchXML, TextFormsDoNotFollowACommaDecimalLocale) {
  zel::client::testing::TCommaLocale Locale;
  ExpectFixedTexts(true);
}

TEST(ArchXML, BooleansAreExactlyOne) {
  TXmlDoc Doc;
  Doc.LoadFromString("<r><t>true</t><y>Y</y><one>1</one></r>");
  TArchXML A(Doc.Root());
  EXPECT_FALSE(A.ReadBool("t"));
  EXPECT_FALSE(A.ReadBool("y"));
  EXPECT_TRUE(A.ReadBool("one"));
  EXPECT_FALSE(A.ReadBool("missing"));
}

TEST(ArchXML, SameNameTwiceAppendsTwoAndTheFirstIsRead) {
  TXmlDoc Doc;
  TArchXML A(Doc.CreateRoot("r"));
  A.WriteInteger("n", 1);
  A.WriteInteger("n", 2);
  EXPECT_EQ(Doc.Root().Elements("n").size(), 2u);
  EXPECT_EQ(A.ReadInteger("n"), 1);
}

TEST(ArchXML, MissingAndUnreadableChildren) {
  TXmlDoc Doc;
  Doc.LoadFromString(
      "<r><n>abc</n><f>2,5</f><d>15.03.2023</d><dt>2023-02-30T10:00:00</dt><e/></r>");
  TArchXML A(Doc.Root());
  EXPECT_EQ(A.ReadInteger("n"), 0) << "not a number reads as 0";
  EXPECT_EQ(A.ReadString("missing"), "");
  EXPECT_THROW(A.ReadInteger("missing"), EConvertError);
  EXPECT_THROW(A.ReadFloat("f"), EConvertError);
  EXPECT_THROW(A.ReadFloat("missing"), EConvertError);
  EXPECT_THROW(A.ReadDate("d"), EConvertError);
  EXPECT_THROW(A.ReadDateTime("dt"), EConvertError);
  EXPECT_THROW(A.ReadDateTime("missing"), EConvertError);
  EXPECT_THROW(A.ReadTime("e"), EConvertError);
  EXPECT_THROW(A.ReadDate("missing"), EConvertError);
}

TEST(ArchXML, VariantsByType) {
  TXmlDoc Doc;
  TArchXML A(Doc.CreateRoot("r"));
  A.WriteVariant("s", TVariant("x]]>y"));
  A.WriteVariant("d", TVariant::Date(Mar15()));
  A.WriteVariant("f", TVariant(0.1 + 0.2));
  A.WriteVariant("c", TVariant::Currency(2.25));
  A.WriteVariant("i", TVariant(7));
  A.WriteVariant("b", TVariant(true));
  A.WriteVariant("n", TVariant::Null());
  A.WriteVariant("empty", TVariant());
  EXPECT_EQ(A.ReadString("s"), "x]]>y");
  EXPECT_EQ(A.ReadString("d"), "2023-03-15T12:30:05");
  EXPECT_EQ(A.ReadString("f"), "0.3");
  EXPECT_EQ(A.ReadString("c"), "2.25");
  EXPECT_EQ(A.ReadString("i"), "7");
  EXPECT_EQ(A.ReadString("b"), "1");
  ASSERT_TRUE(Doc.Root().FirstChild("n"));
  EXPECT_TRUE(Doc.Root().FirstChild("n").Elements().empty());
  EXPECT_EQ(A.ReadString("n"), "");
  EXPECT_FALSE(Doc.Root().FirstChild("empty"));
}

TEST(ArchXML, WithoutANodeNothingIsWrittenAndReadsGiveDefaults) {
  TArchXML A;
  A.WriteString("s", "x");
  A.WriteDateTime("d", Mar15());
  A.WriteVariant("n", TVariant::Null());
  EXPECT_FALSE(A.ReadBool("b"));
  EXPECT_EQ(A.ReadString("s"), "");
  EXPECT_EQ(A.ReadInteger("i"), 0);
  EXPECT_EQ(A.ReadFloat("f"), 0.0);
  EXPECT_EQ(A.ReadDateTime("d"), 0.0);
}
