// The client update against a newer scripted service: the question, the
// download, and that only a block signed by the configured certificate is
// run.
#include "client/connection/BridgeClientModule.h"
#include "client/connection/QtMainThread.h"
#include "client/core/Settings.h"
#include "protocol/CommandBodies.h"
#include "protocol/ReplyStatus.h"
#include "testing/TempDir.h"
#include "testing/client/RecordingConnectionUI.h"
#include "testing/protocol/BridgeTestService.h"

#include <QtTest>

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace zel;
using namespace zel::client;
using namespace zel::protocol;

namespace {

// A key and a self-signed certificate for signing test blocks.
struct TSigner {
  EVP_PKEY *Key = nullptr;
  X509 *Cert = nullptr;
  TSigner() {
    Key = EVP_EC_gen("P-256");
    Cert = X509_new();
    X509_set_version(Cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(Cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(Cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(Cert), 3600);
    X509_set_pubkey(Cert, Key);
    X509_NAME *Name = X509_get_subject_name(Cert);
    X509_NAME_add_entry_by_txt(Name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("update signer"), -1, -1, 0);
    X509_set_issuer_name(Cert, Name);
    X509_sign(Cert, Key, EVP_sha256());
  }
  ~TSigner() {
    X509_free(Cert);
    EVP_PKEY_free(Key);
  }
  void WriteCert(const std::string &Path) const {
    BIO *B = BIO_new_file(Path.c_str(), "w");
    PEM_write_bio_X509(B, Cert);
    BIO_free(B);
  }
  std::string Sign(const std::string &Content) const {
    BIO *In = BIO_new_mem_buf(Content.data(), static_cast<int>(Content.size()));
    CMS_ContentInfo *Cms = CMS_sign(Cert, Key, nullptr, In, CMS_BINARY);
    BIO *Out = BIO_new(BIO_s_mem());
    i2d_CMS_bio(Out, Cms);
    char *Data = nullptr;
    const long Size = BIO_get_mem_data(Out, &Data);
    std::string Bytes(Data, static_cast<size_t>(Size));
    BIO_free(Out);
    CMS_ContentInfo_free(Cms);
    BIO_free(In);
    return Bytes;
  }
};

const std::string Installer = "#!/bin/sh\necho installing\n";

std::string ReadFile(const std::string &Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

// A service one protocol version ahead that answers "getupdate" with
// Block, or does not know the command when Block is empty.
std::unique_ptr<testing::TTestBridgeServer> NewerService(const std::string &Block) {
  auto S = std::make_unique<testing::TTestBridgeServer>(
      testing::TTestKeys::Get().Server.CreateServerSSLHandler("127.0.0.1"), "",
      [Block](int32_t Type, int32_t,
              TArch &Body) -> std::optional<testing::TTestBridgeServer::TReply> {
        if (Type != fbdCommand)
          return std::nullopt;
        TArch Reply;
        const std::string Name = Body.ReadString();
        if (Name == "getupdate" && !Block.empty()) {
          WriteReplyStatus(Reply, 0, "");
          Reply.WriteBlock(Block);
        } else {
          WriteReplyStatus(Reply, fbeUnknownCommand, "Receive unknown command: " + Name);
        }
        return testing::TTestBridgeServer::TReply{fbdResult, Reply.GetStream().Bytes()};
      });
  S->GreetingPayload =
      testing::TTestBridgeServer::BridgeGreeting(36, {testing::TBridgeTestService::DatabaseA});
  return S;
}

} // namespace

class TClientUpdateTest : public QObject {
  Q_OBJECT

private slots:
  void onlyABlockSignedByTheConfiguredCertificateStarts_data() {
    QTest::addColumn<bool>("Yes");
    QTest::addColumn<QString>("Block"); // "signed", "other", "unsigned", "none"
    QTest::addColumn<QString>("Error");
    QTest::newRow("answered no") << false << "signed"
                                 << "";
    QTest::newRow("test-signed") << true << "signed"
                                 << "";
    QTest::newRow("unsigned") << true << "unsigned"
                              << "The update is not signed.";
    QTest::newRow("signed by another key")
        << true << "other"
        << "The update's signature does not verify against the signer "
           "certificate.";
    QTest::newRow("failed download")
        << true << "none"
        << "The update could not be downloaded: Receive unknown command: "
           "getupdate";
  }
  void onlyABlockSignedByTheConfiguredCertificateStarts() {
    QFETCH(bool, Yes);
    QFETCH(QString, Block);
    QFETCH(QString, Error);
    static const TSigner Signer, Other;
    testing::TTempDir UserDir;
    TOVAppPropertiesMng Props("/opt/zelov/ovdesk", UserDir.Path());
    Signer.WriteCert(UserDir.File("signer.pem"));
    {
      TSettings Ini(Props.SettingsFile());
      Ini.Write("General", "UpdateSignerCert", UserDir.File("signer.pem"));
      Ini.UpdateFile();
    }
    std::string Bytes;
    if (Block == "signed")
      Bytes = Signer.Sign(Installer);
    else if (Block == "other")
      Bytes = Other.Sign(Installer);
    else if (Block == "unsigned")
      Bytes = Installer;
    auto Service = NewerService(Bytes);

    testing::TRecordingConnectionUI UI;
    UI.ConfirmAnswer = Yes;
    TQtMainThread Main;
    Tdm_bridge_client M(Main, Props, UI);
    M.ApplyConnectionSettings();
    M.dbc.Host = "127.0.0.1";
    M.dbc.Port = Service->Port();
    int Code = 0;
    std::string Text;
    try {
      M.dbc.SetActive(true);
    } catch (const EFBException &E) {
      Code = E.Code();
      Text = E.what();
    }
    QCOMPARE(Code, int(fbeClientOldVersion));
    QCOMPARE(Text, std::string("Client application is out of date."));
    QCOMPARE(UI.With("confirm "),
             std::vector<std::string>{
                 "confirm The server on computer 127.0.0.1 is updated to the new version. You "
                 "need to update your application.\rWould you like to install the update?"});
    QCOMPARE(M.UpdateDownload(), Yes);
    QCOMPARE(UI.Has("quit"), Yes);
    const auto Starts = UI.With("start ");
    QCOMPARE(Starts.size(), size_t(Yes && Error.isEmpty() ? 1 : 0));
    if (!Error.isEmpty())
      QCOMPARE(UI.With("error "), std::vector<std::string>{"error " + Error.toStdString()});
    if (Starts.empty())
      return;
    // "start <folder>/ovinstaller.exe /SILENT in <folder>"
    const std::string Line = Starts[0];
    const size_t In = Line.rfind(" in ");
    const std::string Folder = Line.substr(In + 4);
    const std::string Path = Folder + "/ovinstaller.exe";
    QCOMPARE(Line, "start " + Path + " /SILENT in " + Folder);
    QCOMPARE(ReadFile(Path), Installer);
    struct stat St;
    QCOMPARE(::stat(Folder.c_str(), &St), 0);
    QCOMPARE(int(St.st_mode & 0777), 0700);
    QCOMPARE(::lstat(Path.c_str(), &St), 0);
    QVERIFY(S_ISREG(St.st_mode));
    QCOMPARE(int(St.st_mode & 0077), 0);
    std::filesystem::remove_all(Folder);
  }
};

QTEST_MAIN(TClientUpdateTest)
#include "ClientUpdateQtTest.moc"
