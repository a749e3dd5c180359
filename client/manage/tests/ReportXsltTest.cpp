// The report transform: output as xsl:output says, and the steps a template
// must never take (write files, make folders, reach the network), each of
// which fails the transform with an error and leaves no trace.
#include "client/manage/ReportXslt.h"
#include "testing/ExpectError.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

using namespace zel;
using namespace zel::client;
using ::testing::HasSubstr;
using zel::testing::Raises;

namespace {

// A listener on 127.0.0.1 that only tells whether anybody connected.
class TLoopbackListener {
public:
  TLoopbackListener() {
    FFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (FFd < 0 || ::bind(FFd, reinterpret_cast<sockaddr *>(&A), sizeof A) != 0 ||
        ::listen(FFd, 8) != 0)
      throw std::runtime_error("no loopback listener");
    socklen_t L = sizeof A;
    ::getsockname(FFd, reinterpret_cast<sockaddr *>(&A), &L);
    FPort = ntohs(A.sin_port);
  }
  ~TLoopbackListener() { ::close(FFd); }
  int Port() const { return FPort; }
  bool SawConnection() const {
    const int C = ::accept(FFd, nullptr, nullptr);
    if (C >= 0)
      ::close(C);
    return C >= 0;
  }

private:
  int FFd = -1;
  int FPort = 0;
};

const TXmlDoc &Report() {
  static TXmlDoc D;
  if (D.IsEmpty())
    D.CreateRoot("taskreport").AddCDataElement("name", "Foo & <Bar>");
  return D;
}

std::string Template(const std::string &Body, const std::string &Extra = {}) {
  return "<?xml version=\"1.0\"?>\n"
         "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
         "xmlns:exsl=\"http://exslt.org/common\" extension-element-prefixes=\"exsl\">" +
         Extra + "<xsl:template match=\"/\">" + Body + "</xsl:template></xsl:stylesheet>";
}

} // namespace

TEST(ReportXslt, OutputFollowsXslOutput) {
  zel::testing::TTempDir Dir;
  zel::testing::WriteTextFile(Dir.File("t.xslt"),
                              Template("<p><xsl:value-of select=\"taskreport/name\"/></p>",
                                       "<xsl:output method=\"html\" encoding=\"utf-8\"/>"));
  TReportXslt X(Dir.File("t.xslt"));
  const std::string Out = X.Transform(Report());
  EXPECT_EQ(Out, "<p>Foo &amp; &lt;Bar&gt;</p>\n");
  // The same template transforms again (parsed once, used per task).
  EXPECT_EQ(X.Transform(Report()), Out);

  zel::testing::WriteTextFile(
      Dir.File("text.xslt"),
      Template("<xsl:value-of select=\"taskreport/name\"/>", "<xsl:output method=\"text\"/>"));
  EXPECT_EQ(TReportXslt(Dir.File("text.xslt")).Transform(Report()), "Foo & <Bar>");
}

TEST(ReportXslt, RefusedStepsFailWithoutTrace) {
  zel::testing::TTempDir Dir;
  TLoopbackListener Listener;
  const std::string Url = "http://127.0.0.1:" + std::to_string(Listener.Port()) + "/";
  const std::string Written = Dir.File("written.txt");
  const std::string Folder = Dir.File("made/sub.txt");
  struct TCase {
    const char *Name;
    std::string Body;
  } Cases[] = {
      {"exsl:document", "<exsl:document href=\"" + Written + "\">x</exsl:document>"},
      {"exsl:document in a new folder", "<exsl:document href=\"" + Folder + "\">x</exsl:document>"},
      {"document() over the network", "<xsl:copy-of select=\"document('" + Url + "')\"/>"},
  };
  for (const TCase &C : Cases) {
    SCOPED_TRACE(C.Name);
    zel::testing::WriteTextFile(Dir.File("t.xslt"), Template(C.Body));
    TReportXslt X(Dir.File("t.xslt"));
    EXPECT_RAISES(X.Transform(Report()), Raises<EReportXsltError>(HasSubstr("failed")));
  }
  EXPECT_FALSE(std::filesystem::exists(Written));
  EXPECT_FALSE(std::filesystem::exists(Dir.File("made")));
  EXPECT_FALSE(Listener.SawConnection());
}

TEST(ReportXslt, TemplatesLoadNothingFromTheNetworkNorExpandEntities) {
  zel::testing::TTempDir Dir;
  TLoopbackListener Listener;
  const std::string Url = "http://127.0.0.1:" + std::to_string(Listener.Port()) + "/x.xslt";
  zel::testing::WriteTextFile(Dir.File("inc.xslt"),
                              Template("", "<xsl:include href=\"" + Url + "\"/>"));
  EXPECT_RAISES(TReportXslt(Dir.File("inc.xslt")), Raises<EReportXsltError>(HasSubstr("inc.xslt")));
  EXPECT_FALSE(Listener.SawConnection());

  zel::testing::WriteTextFile(Dir.File("secret.txt"), "SECRET");
  zel::testing::WriteTextFile(
      Dir.File("ent.xslt"),
      "<?xml version=\"1.0\"?>\n<!DOCTYPE xsl:stylesheet [<!ENTITY s SYSTEM \"" +
          Dir.File("secret.txt") +
          "\">]>\n<xsl:stylesheet version=\"1.0\" "
          "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
          "<xsl:output method=\"text\"/>"
          "<xsl:template match=\"/\">[&s;]</xsl:template></xsl:stylesheet>");
  std::string Out;
  try {
    Out = TReportXslt(Dir.File("ent.xslt")).Transform(Report());
  } catch (const EReportXsltError &) {
  }
  EXPECT_EQ(Out.find("SECRET"), std::string::npos) << Out;
}

TEST(ReportXslt, BadTemplatesFailAtOnce) {
  zel::testing::TTempDir Dir;
  EXPECT_RAISES(TReportXslt(Dir.File("missing.xslt")),
                Raises<EReportXsltError>(HasSubstr("cannot be read")));
  zel::testing::WriteTextFile(Dir.File("broken.xslt"), "<xsl:stylesheet");
  EXPECT_RAISES(TReportXslt(Dir.File("broken.xslt")),
                Raises<EReportXsltError>(HasSubstr("cannot be read")));
  zel::testing::WriteTextFile(Dir.File("plain.xslt"), "<html/>");
  EXPECT_RAISES(TReportXslt(Dir.File("plain.xslt")),
                Raises<EReportXsltError>(HasSubstr("not a valid XSLT template")));
  zel::testing::WriteTextFile(Dir.File("bad.xslt"), Template("<xsl:value-of select=\"(((\"/>"));
  EXPECT_RAISES(TReportXslt(Dir.File("bad.xslt")),
                Raises<EReportXsltError>(HasSubstr("not a valid XSLT template")));
}
