// The client update: the service is newer, the user agrees, the installer
// comes in one block. Only a block signed (CMS) by the certificate named in
// [General] UpdateSignerCert is run, from a new private folder, without a
// shell.
#include "client/connection/BridgeClientModule.h"
#include "client/core/Settings.h"
#include "platform/Exception.h"

#include <QDir>

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace zel::client {

using namespace protocol;

namespace {

constexpr const char *UpdateQuestion =
    "The server on computer %s is updated to the new version. You need to update your "
    "application.\rWould you like to install the update?";
constexpr const char *InstallerName = "ovinstaller.exe";

template <class T, void (*Free)(T *)> struct TDeleter {
  void operator()(T *P) const { Free(P); }
};
using TBio = std::unique_ptr<BIO, TDeleter<BIO, BIO_free_all>>;
using TCms = std::unique_ptr<CMS_ContentInfo, TDeleter<CMS_ContentInfo, CMS_ContentInfo_free>>;
using TCert = std::unique_ptr<X509, TDeleter<X509, X509_free>>;
using TStore = std::unique_ptr<X509_STORE, TDeleter<X509_STORE, X509_STORE_free>>;
void FreeCertStack(STACK_OF(X509) * S) { sk_X509_free(S); }
using TCertStack = std::unique_ptr<STACK_OF(X509), TDeleter<STACK_OF(X509), FreeCertStack>>;

// The signed content of Block when its signature was made by the key of
// the certificate in SignerFile and that certificate is valid now.
bool VerifySignedBlock(const std::string &Block, const std::string &SignerFile,
                       std::string &Content, std::string &Reason) {
  if (SignerFile.empty()) {
    Reason = "The update cannot be checked: no signer certificate is set ([General] "
             "UpdateSignerCert).";
    return false;
  }
  TBio CertIn(BIO_new_file(SignerFile.c_str(), "r"));
  TCert Signer(CertIn ? PEM_read_bio_X509(CertIn.get(), nullptr, nullptr, nullptr) : nullptr);
  if (!Signer) {
    Reason =
        "The update cannot be checked: the signer certificate " + SignerFile + " cannot be read.";
    return false;
  }
  TBio In(BIO_new_mem_buf(Block.data(), static_cast<int>(Block.size())));
  TCms Cms(In ? d2i_CMS_bio(In.get(), nullptr) : nullptr);
  if (!Cms) {
    Reason = "The update is not signed.";
    return false;
  }
  TStore Store(X509_STORE_new());
  TCertStack Certs(sk_X509_new_null());
  if (!Store || !Certs || X509_STORE_add_cert(Store.get(), Signer.get()) != 1 ||
      sk_X509_push(Certs.get(), Signer.get()) <= 0) {
    Reason = "The update cannot be checked: out of memory.";
    return false;
  }
  // The configured certificate is the anchor itself, whoever issued it.
  X509_STORE_set_flags(Store.get(), X509_V_FLAG_PARTIAL_CHAIN);
  TBio Out(BIO_new(BIO_s_mem()));
  // NOINTERN: the signer must be the configured certificate, not one the
  // block carries.
  if (!Out || CMS_verify(Cms.get(), Certs.get(), Store.get(), nullptr, Out.get(),
                         CMS_BINARY | CMS_NOINTERN) != 1) {
    Reason = "The update's signature does not verify against the signer certificate.";
    return false;
  }
  char *Data = nullptr;
  const long Size = BIO_get_mem_data(Out.get(), &Data);
  Content.assign(Data ? Data : "", Size > 0 ? static_cast<size_t>(Size) : 0);
  return true;
}

std::string MakePrivateFolder(const std::string &Prefix) {
  std::string Template = QDir::tempPath().toStdString() + "/" + Prefix + "-XXXXXX";
  if (!mkdtemp(Template.data())) // mode 0700
    throw platform::Exception("Cannot create a temporary folder: " +
                              std::string(std::strerror(errno)));
  return Template;
}

} // namespace

void WriteNewFile(const std::string &Path, const std::string &Bytes, unsigned Mode) {
  const int Fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, Mode);
  if (Fd < 0)
    throw platform::Exception("Cannot create file \"" + Path + "\": " + std::strerror(errno));
  size_t Done = 0;
  while (Done < Bytes.size()) {
    const ssize_t N = ::write(Fd, Bytes.data() + Done, Bytes.size() - Done);
    if (N < 0 && errno == EINTR)
      continue;
    if (N <= 0) {
      const std::string Why = std::strerror(errno);
      ::close(Fd);
      ::unlink(Path.c_str());
      throw platform::Exception("Cannot write file \"" + Path + "\": " + Why);
    }
    Done += static_cast<size_t>(N);
  }
  if (::close(Fd) != 0)
    throw platform::Exception("Cannot write file \"" + Path + "\": " + std::strerror(errno));
}

std::string Tdm_bridge_client::TempFilePath(const std::string &Name) {
  std::string Base = Name;
  const size_t Slash = Base.find_last_of("/\\");
  if (Slash != std::string::npos)
    Base = Base.substr(Slash + 1);
  if (Base.empty() || Base == "." || Base == "..")
    Base = "attachment";
  if (FTempFolder.empty())
    FTempFolder = MakePrivateFolder("zelov");
  return FTempFolder + "/" + Base;
}

bool Tdm_bridge_client::RunUpdate(const std::string &Block, std::string &Reason) {
  const TSettings Ini(FSettings.SettingsFile());
  std::string Installer;
  if (!VerifySignedBlock(Block, Ini.ReadString("General", "UpdateSignerCert", ""), Installer,
                         Reason))
    return false;
  const std::string Folder = MakePrivateFolder("zelov-update");
  const std::string Path = Folder + "/" + InstallerName;
  WriteNewFile(Path, Installer, 0700);
  if (!FUI.StartProgram(Path, {"/SILENT"}, Folder)) {
    Reason = "The update could not be started: " + Path;
    return false;
  }
  return true;
}

void Tdm_bridge_client::dbcOldVersion() {
  std::string Question = UpdateQuestion;
  Question.replace(Question.find("%s"), 2, dbc.Host);
  if (!FUI.Confirm(Question))
    return;
  FUpdateDownload = true;
  try {
    std::unique_ptr<TArch> Reply = dbc.SendCommand("getupdate");
    std::string Reason;
    if (!RunUpdate(Reply->ReadBlock(), Reason))
      FUI.ShowError(Reason);
  } catch (const std::exception &E) {
    FUI.ShowError(std::string("The update could not be downloaded: ") + E.what());
  }
  // The version check fails with code 33 next; the program ends.
  FUI.Quit();
}

} // namespace zel::client
