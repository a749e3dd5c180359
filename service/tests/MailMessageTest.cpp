#include "service/MailMessage.h"

#include <gtest/gtest.h>

#include "testing/TempDir.h"
#include "testing/service/MimeReader.h"

namespace zel::service {
namespace {

using testing::ReadMimeMessage;

TEST(MailMessageTest, AddressListsReadEveryUsualForm) {
  struct TCase {
    const char *Text;
    std::vector<TMailAddress> Expected;
  };
  const TCase Cases[] = {
      {"a@x.org", {{"", "a@x.org"}}},
      {"Ann Lee <ann@x.org>", {{"Ann Lee", "ann@x.org"}}},
      {" a@x.org ; b@y.org,c@z.org ", {{"", "a@x.org"}, {"", "b@y.org"}, {"", "c@z.org"}}},
      {"\"Doe, Jane\" <j@x.org>, b@y.org", {{"Doe, Jane", "j@x.org"}, {"", "b@y.org"}}},
      // the queue writes "name <address>" with the name as it stands
      {"Smith, John <js@x.org>", {{"Smith, John", "js@x.org"}}},
      {"Jürgen <j@x.de>;;", {{"Jürgen", "j@x.de"}}},
      {"", {}},
  };
  for (const TCase &C : Cases)
    EXPECT_EQ(ParseAddressList(C.Text), C.Expected) << C.Text;
}

TEST(MailMessageTest, AddressListsRefuseWhatIsNoAddress) {
  for (const char *Text : {"nobody", "a@", "@x.org", "a b@x.org", "Ann <a@x.org> trailing",
                           "Ann <a@x.org", "Ann\r\nBcc: evil@x.org <a@x.org>", "<a@x.org\r\n>"})
    EXPECT_THROW(ParseAddressList(Text), EMailError) << Text;
}

TEST(MailMessageTest, AutoContentTypeComesFromTheFileNameExtension) {
  TMailMimeMap Map;
  Map.Add("pdf", "application/pdf");
  struct TCase {
    const char *Type, *Disposition, *Expected;
  };
  const TCase Cases[] = {
      {"auto", "attachment; filename=\"Report.PDF\"", "application/pdf"},
      {"auto", "attachment; FILENAME=Report.pdf", "application/pdf"},
      {"auto", "attachment; filename=\"archive.tar.unknown\"", "application/octet-stream"},
      {"auto", "attachment; filename=\"noextension\"", "application/octet-stream"},
      {"auto", "inline", "application/octet-stream"},
      {"text/html", "attachment; filename=\"a.pdf\"", "text/html"},
  };
  for (const TCase &C : Cases) {
    TMailMessagePart P;
    P.ContentType = C.Type;
    P.ContentDisposition = C.Disposition;
    EXPECT_EQ(ResolveContentType(P, Map), C.Expected) << C.Disposition;
  }
  EXPECT_EQ(DispositionFileName("attachment; filename=\"my; file.txt\""), "my; file.txt");
}

TEST(MailMessageTest, MimeMapFileWinsOverTheSystemList) {
  testing::TTempDir Dir;
  testing::WriteTextFile(Dir.File("mimetypes.ini"),
                         "[MimeTypes]\npdf=application/x-our-pdf\nxyz=\nZel=application/x-zel\n");
  testing::WriteTextFile(
      Dir.File("mime.types"),
      "# comment\napplication/pdf pdf\ntext/plain txt text\napplication/x-xyz xyz\n");
  TMailMimeMap Map;
  Map.LoadFromIni(Dir.File("mimetypes.ini"));
  Map.LoadFromMimeTypes(Dir.File("mime.types"));
  Map.LoadFromMimeTypes(Dir.File("missing.types"));
  EXPECT_EQ(Map.Lookup("PDF"), "application/x-our-pdf");
  EXPECT_EQ(Map.Lookup("zel"), "application/x-zel");
  EXPECT_EQ(Map.Lookup(".text"), "text/plain");
  EXPECT_EQ(Map.Lookup("xyz"), "application/x-xyz"); // an empty value names nothing
  EXPECT_EQ(Map.Lookup("none"), "");
}

TMailMessage Sample() {
  TMailMessage M;
  M.From = {"Service", "service@x.org"};
  M.To = {{"Ann", "ann@x.org"}};
  M.Subject = "Task #12";
  return M;
}

TEST(MailMessageTest, HeadersRefuseLineBreaks) {
  const TMailMimeMap Map;
  {
    TMailMessage M = Sample();
    M.Subject = "Hello\r\nBcc: evil@x.org";
    EXPECT_THROW(M.Compose(0), EMailError);
  }
  {
    TMailMessage M = Sample();
    M.From.Name = "Service\nX-Evil: 1";
    EXPECT_THROW(M.Compose(0), EMailError);
  }
  {
    TMailMessage M = Sample();
    M.To.clear();
    EXPECT_THROW(M.Compose(0), EMailError);
  }
  // a part whose own header texts hold a line break is left out
  TMailMessage M = Sample();
  TMailMessagePart P{1, "text/plain\r\nX-Evil: 1", "inline", "7bit", std::string("x"), ""};
  EXPECT_FALSE(M.AddPart(P, Map));
  P.ContentType = "text/plain";
  P.ContentDisposition = "inline\nX-Evil: 1";
  EXPECT_FALSE(M.AddPart(P, Map));
  EXPECT_EQ(M.PartCount(), 0);
}

TEST(MailMessageTest, NonAsciiHeadersAreEncodedAndReadBack) {
  TMailMessage M = Sample();
  M.Subject = "Задача №12: " + std::string(200, 'x') + " – gefällt";
  M.From.Name = "Øystein, the service";
  M.To = {{"Zoë \"Z\" Ray", "zoe@x.org"}, {"", "b@y.org"}};
  const std::string Text = M.Compose(1798000000);
  const auto R = ReadMimeMessage(Text);
  EXPECT_EQ(R.DecodedHeader("Subject"), M.Subject);
  EXPECT_EQ(R.DecodedHeader("From"), "Øystein, the service <service@x.org>");
  EXPECT_EQ(R.DecodedHeader("To"), "Zoë \"Z\" Ray <zoe@x.org>,<b@y.org>");
  EXPECT_EQ(R.Header("Date"), "Wed, 23 Dec 2026 04:26:40 +0000");
  EXPECT_EQ(R.Header("MIME-Version"), "1.0");
  // every header line is ASCII
  const std::string Head = Text.substr(0, Text.find("\r\n\r\n"));
  for (char C : Head)
    EXPECT_LT(static_cast<unsigned char>(C), 0x80);
}

TEST(MailMessageTest, PartsArriveWithTheirBytesWhateverTheDeclaredEncoding) {
  TMailMimeMap Map;
  Map.Add("pdf", "application/pdf");
  std::string Binary;
  for (int I = 0; I < 256 * 3; ++I)
    Binary += static_cast<char>(I & 0xFF);
  const std::string Html =
      "<html><body><p>Grüße " + std::string(1200, 'a') + "</p>\n. dot\r\n</body></html>";
  // a text's line ends arrive in their canonical form, CR LF
  const std::string HtmlCanonical =
      "<html><body><p>Grüße " + std::string(1200, 'a') + "</p>\r\n. dot\r\n</body></html>";
  struct TCase {
    TMailMessagePart Part;
    std::string Type, Body;
  };
  const TCase Cases[] = {
      // UTF-8 and an over-long line under "7bit" go as quoted-printable
      {{1, "text/html", "inline", "7bit", Html, ""}, "text/html; charset=utf-8", HtmlCanonical},
      {{2, "auto", "attachment; filename=\"Report.PDF\"", "base64", Binary, ""},
       "application/pdf",
       Binary},
      {{3, "text/plain", "inline", "7bit", std::nullopt, "event text\r\n"},
       "text/plain; charset=utf-8",
       "event text\r\n"},
      {{4, "application/octet-stream", "attachment; filename=\"Ünïcode.bin\"", "binary", Binary,
        ""},
       "application/octet-stream",
       Binary},
      {{5, "text/plain; charset=utf-8", "inline", "quoted-printable", "a = b \r\nend ", ""},
       "text/plain; charset=utf-8",
       "a = b \r\nend "},
  };
  TMailMessage M = Sample();
  for (const TCase &C : Cases)
    EXPECT_TRUE(M.AddPart(C.Part, Map));
  EXPECT_FALSE(M.AddPart({6, "text/plain", "inline", "7bit", std::nullopt, ""}, Map));
  const auto R = ReadMimeMessage(M.Compose(0));
  ASSERT_EQ(R.Parts.size(), std::size(Cases));
  for (size_t I = 0; I < R.Parts.size(); ++I) {
    EXPECT_EQ(R.Parts[I].Header("Content-Type"), Cases[I].Type) << I;
    EXPECT_EQ(R.Parts[I].Body, Cases[I].Body) << I;
  }
  EXPECT_EQ(R.Parts[0].Header("Content-Transfer-Encoding"), "quoted-printable");
  EXPECT_EQ(R.Parts[1].Header("Content-Disposition"), "attachment; filename=\"Report.PDF\"");
  EXPECT_EQ(R.Parts[2].Header("Content-Transfer-Encoding"), "7bit");
  EXPECT_EQ(R.Parts[3].Header("Content-Disposition"),
            "attachment; filename*=UTF-8''%C3%9Cn%C3%AFcode.bin");
  EXPECT_EQ(R.Parts[3].Header("Content-Transfer-Encoding"), "base64");
}

} // namespace
} // namespace zel::service
