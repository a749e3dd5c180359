#include "client/core/XmlDoc.h"
#include "testing/ExpectError.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

using namespace zel::client;
using zel::testing::Raises;
using zel::testing::TTempDir;
using zel::testing::WriteTextFile;

TEST(XmlDoc, FrameHasHeaderVersionThenBody) {
  TXmlDoc Doc;
  TXmlNode Body = CreateDocumentFrame(Doc, "OVFILTER");
  Body.AddElement("FilterManager").AddTextElement("RealTimeUpdateQuery", "1");
  EXPECT_EQ(Doc.SaveToString(), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                "<OVFILTER>\n"
                                "  <Header>\n"
                                "    <Version>1</Version>\n"
                                "  </Header>\n"
                                "  <Body>\n"
                                "    <FilterManager>\n"
                                "      <RealTimeUpdateQuery>1</RealTimeUpdateQuery>\n"
                                "    </FilterManager>\n"
                                "  </Body>\n"
                                "</OVFILTER>\n");

  TXmlDoc Again;
  Again.LoadFromString(Doc.SaveToString());
  TXmlNode Found = FindDocumentBody(Again, "OVFILTER");
  ASSERT_TRUE(Found);
  EXPECT_EQ(Found.FirstChild("FilterManager").FirstChild("RealTimeUpdateQuery").Text(), "1");
  EXPECT_FALSE(FindDocumentBody(Again, "OVCF")) << "another root is not this document";
  Again.LoadFromString("<OVCF><Header/></OVCF>");
  EXPECT_FALSE(FindDocumentBody(Again, "OVCF")) << "no Body";
}

TEST(XmlDoc, CDataHoldingTheEndMarkerIsSplitAndReadsBackWhole) {
  const std::string Cases[] = {"a]]>b",          "]]>",    "x]]>]]>y", "]]]>>", "",
                               "line\r\nnext\r", "\r]]>\r"};
  for (const std::string &Text : Cases) {
    TXmlDoc Doc;
    Doc.CreateRoot("r").AddCDataElement("Name", Text);
    std::string Xml = Doc.SaveToString(false);
    TXmlDoc Back;
    ASSERT_NO_THROW(Back.LoadFromString(Xml)) << Xml;
    EXPECT_EQ(Back.Root().FirstChild("Name").Text(), Text) << Xml;
  }
  TXmlDoc Doc;
  Doc.CreateRoot("r").AddCDataElement("n", "a]]>b");
  EXPECT_NE(Doc.SaveToString(false).find("<n><![CDATA[a]]]]><![CDATA[>b]]></n>"),
            std::string::npos);
  Doc.CreateRoot("r").AddCDataElement("n", "");
  EXPECT_NE(Doc.SaveToString(false).find("<n><![CDATA[]]></n>"), std::string::npos);
}

TEST(XmlDoc, CharactersXmlForbidsAreDroppedOnWrite) {
  struct {
    std::string In, Out;
  } Cases[] = {
      {std::string("a\x01"
                   "b\x0B"
                   "c\x1F"
                   "d",
                   7),
       "abcd"},
      {std::string("nul\0here", 8), "nulhere"},
      {"tab\tlf\ncr\r", "tab\tlf\ncr\r"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"bad\xFF\xC3(x", "bad(x"},           // not UTF-8
      {"sur\xED\xA0\x80g", "surg"},         // encoded surrogate
      {"nc\xEF\xBF\xBE\xEF\xBF\xBF", "nc"}, // U+FFFE, U+FFFF
      {"over\xC0\xAFlong", "overlong"},
  };
  for (const auto &C : Cases) {
    EXPECT_EQ(XmlSafeText(C.In), C.Out);
    TXmlDoc Doc;
    TXmlNode R = Doc.CreateRoot("r");
    R.AddTextElement("t", C.In);
    R.AddCDataElement("c", C.In);
    R.SetAttribute("a", C.In);
    TXmlDoc Back;
    ASSERT_NO_THROW(Back.LoadFromString(Doc.SaveToString())) << Doc.SaveToString();
    EXPECT_EQ(Back.Root().FirstChild("c").Text(), C.Out);
    EXPECT_EQ(Back.Root().FirstChild("t").Text(), C.Out);
    EXPECT_EQ(Back.Root().Attribute("a"), C.Out);
  }
}

TEST(XmlDoc, TextIsEscapedAndAttributesRoundTrip) {
  TXmlDoc Doc;
  TXmlNode R = Doc.CreateRoot("taskreport");
  R.AddTextElement("t", "a < b & \"c\" > 'd'");
  R.SetAttribute("kind", "x&y\"z");
  TXmlDoc Back;
  Back.LoadFromString(Doc.SaveToString());
  EXPECT_EQ(Back.Root().FirstChild("t").Text(), "a < b & \"c\" > 'd'");
  EXPECT_TRUE(Back.Root().HasAttribute("kind"));
  EXPECT_EQ(Back.Root().Attribute("kind"), "x&y\"z");
  EXPECT_FALSE(Back.Root().HasAttribute("other"));
  EXPECT_EQ(Back.Root().Attribute("other"), "");
}

TEST(XmlDoc, ChildrenInDocumentOrderAndFirstOfAName) {
  TXmlDoc Doc;
  Doc.LoadFromString("<Items><Item>1</Item><Other/><Item>2</Item><!-- c --><Item>3</Item></Items>");
  TXmlNode R = Doc.Root();
  std::vector<std::string> Texts;
  for (TXmlNode N : R.Elements("Item"))
    Texts.push_back(N.Text());
  EXPECT_EQ(Texts, (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(R.Elements().size(), 4u);
  EXPECT_EQ(R.FirstChild("Item").Text(), "1");
  EXPECT_EQ(R.FirstElement().Name(), "Item");
  EXPECT_EQ(R.FirstChild("Other").Parent(), R);
  EXPECT_FALSE(R.Parent());
  EXPECT_FALSE(R.FirstChild("item")) << "names are case-sensitive";
  EXPECT_EQ(R.Text(), "123");
  Doc.LoadFromString("<a>\n  <b>  </b>\n  <c><![CDATA[ ]]></c>\n</a>");
  EXPECT_EQ(Doc.Root().FirstChild("b").Text(), "  ") << "a leaf keeps its blanks";
  EXPECT_EQ(Doc.Root().FirstChild("c").Text(), " ");
  EXPECT_EQ(Doc.Root().Elements().size(), 2u);
  R = Doc.Root();
  R.RemoveChildren();
  EXPECT_TRUE(R.Elements().empty());
}

TEST(XmlDoc, NoneHandleWritesNothingAndReadsEmpty) {
  TXmlNode None;
  EXPECT_FALSE(None.AddElement("x"));
  EXPECT_FALSE(None.AddCDataElement("x", "y"));
  None.SetAttribute("a", "b");
  EXPECT_EQ(None.Text(), "");
  EXPECT_EQ(None.Name(), "");
  EXPECT_FALSE(None.FirstChild("x"));
  EXPECT_TRUE(None.Elements().empty());
}

TEST(XmlDoc, InvalidNamesAndDocumentsFailWithATextToShow) {
  TXmlDoc Doc;
  EXPECT_THROW(Doc.CreateRoot("1abc"), EXmlError);
  TXmlNode R = Doc.CreateRoot("r");
  EXPECT_THROW(R.AddElement("a b"), EXmlError);
  EXPECT_THROW(R.AddElement(""), EXmlError);
  EXPECT_THROW(R.SetAttribute("<x", "v"), EXmlError);

  ASSERT_RAISES(Doc.LoadFromString("<a>\n<b></a>"),
                Raises<EXmlError>(::testing::HasSubstr("line 2")));
  EXPECT_TRUE(Doc.IsEmpty()) << "a failed parse leaves an empty document";
  EXPECT_THROW(Doc.LoadFromString("not xml"), EXmlError);
  Doc.LoadFromString("  \n");
  EXPECT_TRUE(Doc.IsEmpty());
  EXPECT_EQ(Doc.SaveToString(), "");
}

TEST(XmlDoc, EntitiesAreNotExpandedAndNoFileIsRead) {
  TTempDir Dir;
  WriteTextFile(Dir.File("secret.txt"), "SECRET");
  TXmlDoc Doc;
  const std::string Xml = "<?xml version=\"1.0\"?>\n"
                          "<!DOCTYPE r [\n"
                          "<!ENTITY ext SYSTEM \"file://" +
                          Dir.File("secret.txt") +
                          "\">\n"
                          "<!ENTITY big \"BIGBIGBIG\">\n"
                          "]>\n"
                          "<r a=\"&big;\"><e>&ext;</e><i>&big;</i><p>&amp;&lt;</p></r>";
  // An internal subset is well-formed XML: the document loads, its entity
  // references stay unexpanded and the outside file is never read.
  ASSERT_NO_THROW(Doc.LoadFromString(Xml));
  std::string Out = Doc.SaveToString();
  EXPECT_EQ(Out.find("SECRET"), std::string::npos) << Out;
  EXPECT_EQ(Doc.Root().FirstChild("e").Text(), "");
  EXPECT_EQ(Doc.Root().FirstChild("i").Text(), "");
  EXPECT_EQ(Doc.Root().Attribute("a").find("BIG"), std::string::npos);
  EXPECT_EQ(Doc.Root().FirstChild("p").Text(), "&<") << "the predefined entities are characters";
}

TEST(XmlDoc, FilesAreWrittenAtomicallyAndReadBack) {
  TTempDir Dir;
  TXmlDoc Doc;
  CreateDocumentFrame(Doc, "Recurrence").AddCDataElement("Name", "x");
  Doc.SaveToFile(Dir.File("r.xml"));
  TXmlDoc Back;
  Back.LoadFromFile(Dir.File("r.xml"));
  EXPECT_EQ(FindDocumentBody(Back, "Recurrence").FirstChild("Name").Text(), "x");
  EXPECT_THROW(Back.LoadFromFile(Dir.File("missing.xml")), EXmlError);
  EXPECT_THROW(Doc.SaveToFile(Dir.File("no/such/folder/r.xml")), EXmlError);
}
