#include "protocol/TLS.h"

#include "platform/IniFile.h"
#include "protocol/Clock.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zel::protocol {

namespace {

// OpenSSL's reason for the last failure on this thread, for messages.
std::string OpenSSLReason() {
  std::string Text;
  while (const unsigned long E = ERR_get_error()) {
    char Buf[256];
    ERR_error_string_n(E, Buf, sizeof Buf);
    Text = Buf; // the last one is the outermost
  }
  return Text.empty() ? "unknown TLS error" : Text;
}

[[noreturn]] void Fail(const std::string &What) {
  throw EFBTLSError(What + " (" + OpenSSLReason() + ").");
}

bool FileExists(const std::string &Path) {
  struct stat St {};
  return !Path.empty() && ::stat(Path.c_str(), &St) == 0;
}

} // namespace

int PasswordCallback(char *Buf, int Size, int, void *User) {
  auto *Ctx = static_cast<TFBTLSContext *>(User);
  if (!Ctx || !Ctx->FGetPassword)
    return 0;
  const std::string Password = Ctx->FGetPassword();
  if (static_cast<int>(Password.size()) > Size)
    return 0;
  std::memcpy(Buf, Password.data(), Password.size());
  return static_cast<int>(Password.size());
}

TFBTLSContext::TFBTLSContext(SSL_CTX *Ctx, bool Server, std::function<std::string()> GetPassword)
    : FCtx(Ctx), FServer(Server), FGetPassword(std::move(GetPassword)) {
  // OpenSSL writes to its sockets without MSG_NOSIGNAL: a peer that hangs
  // up must give a write error, not end the process.
  static const bool SigPipeIgnored = [] {
    std::signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)SigPipeIgnored;
  SSL_CTX_set_default_passwd_cb(FCtx, PasswordCallback);
  SSL_CTX_set_default_passwd_cb_userdata(FCtx, this);
}

TFBTLSContext::~TFBTLSContext() { SSL_CTX_free(FCtx); }

void TFBTLSContext::SetMaxProtocolVersion(int Version) {
  SSL_CTX_set_max_proto_version(FCtx, Version);
  if (Version < TLS1_2_VERSION) {
    SSL_CTX_set_min_proto_version(FCtx, TLS1_VERSION);
    SSL_CTX_set_security_level(FCtx, 0);
    SSL_CTX_set_cipher_list(FCtx, "DEFAULT:@SECLEVEL=0");
  }
}

namespace {

std::shared_ptr<TFBTLSContext> Configure(std::shared_ptr<TFBTLSContext> Ctx,
                                         const TFBTLSOptions &Options, bool Server) {
  SSL_CTX *C = Ctx->Native();
  SSL_CTX_set_options(C, SSL_OP_IGNORE_UNEXPECTED_EOF | SSL_OP_NO_RENEGOTIATION);
  SSL_CTX_set_mode(C, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  if (Options.AllowLegacyTLS) {
    // TLS 1.0 signs with SHA-1, which OpenSSL 3 refuses above level 0.
    SSL_CTX_set_min_proto_version(C, TLS1_VERSION);
    SSL_CTX_set_security_level(C, 0);
    SSL_CTX_set_cipher_list(C, "DEFAULT:@SECLEVEL=0");
  } else {
    SSL_CTX_set_min_proto_version(C, TLS1_2_VERSION);
    ERR_clear_error();
    if (SSL_CTX_set_cipher_list(C, TLS12CipherList) != 1)
      Fail("Cannot set the TLS 1.2 cipher suites");
  }
  const bool HaveFiles = FileExists(Options.KeyFile) && FileExists(Options.CertFile);
  if (Server && !HaveFiles)
    throw EFBTLSError("Key file \"" + Options.KeyFile + "\" or certificate file \"" +
                      Options.CertFile + "\" not found.");
  if (HaveFiles) {
    ERR_clear_error();
    if (SSL_CTX_use_certificate_chain_file(C, Options.CertFile.c_str()) != 1)
      Fail("Cannot load the certificate \"" + Options.CertFile + "\"");
    if (SSL_CTX_use_PrivateKey_file(C, Options.KeyFile.c_str(), SSL_FILETYPE_PEM) != 1)
      Fail("Cannot load the private key \"" + Options.KeyFile + "\"");
    if (SSL_CTX_check_private_key(C) != 1)
      Fail("The private key does not match the certificate");
  }
  if (!Server && !Options.RootCertFile.empty()) {
    ERR_clear_error();
    if (SSL_CTX_load_verify_locations(C, Options.RootCertFile.c_str(), nullptr) != 1)
      Fail("Cannot load the CA file \"" + Options.RootCertFile + "\"");
    SSL_CTX_set_verify(C, SSL_VERIFY_PEER, nullptr);
  } else {
    SSL_CTX_set_verify(C, SSL_VERIFY_NONE, nullptr);
  }
  return Ctx;
}

} // namespace

std::shared_ptr<TFBTLSContext> TFBTLSContext::CreateClient(const TFBTLSOptions &Options) {
  SSL_CTX *C = SSL_CTX_new(TLS_client_method());
  if (!C)
    Fail("Cannot create the TLS context");
  std::shared_ptr<TFBTLSContext> Ctx(new TFBTLSContext(C, false, Options.GetPassword));
  return Configure(std::move(Ctx), Options, false);
}

std::shared_ptr<TFBTLSContext> TFBTLSContext::CreateServer(const TFBTLSOptions &Options) {
  SSL_CTX *C = SSL_CTX_new(TLS_server_method());
  if (!C)
    Fail("Cannot create the TLS context");
  std::shared_ptr<TFBTLSContext> Ctx(new TFBTLSContext(C, true, Options.GetPassword));
  return Configure(std::move(Ctx), Options, true);
}

TFBTLSIOHandler::TFBTLSIOHandler(int Fd, std::string PeerHost, int PeerPort,
                                 std::shared_ptr<TFBTLSContext> Context)
    : TFBSocketIOHandler(Fd, std::move(PeerHost), PeerPort), FContext(std::move(Context)) {
  FSSL = SSL_new(FContext->Native());
  if (!FSSL || SSL_set_fd(FSSL, FFd) != 1)
    Fail("Cannot create the TLS connection");
}

TFBTLSIOHandler::~TFBTLSIOHandler() {
  std::lock_guard<std::mutex> G(FSSLLock);
  SSL_free(FSSL);
  FSSL = nullptr;
}

void TFBTLSIOHandler::Handshake(bool Server, int TimeoutMs) {
  const int64_t Deadline = SystemTickMs() + (TimeoutMs > 0 ? TimeoutMs : 60000);
  std::lock_guard<std::mutex> G(FSSLLock); // no other thread has the handler yet
  if (Server)
    SSL_set_accept_state(FSSL);
  else
    SSL_set_connect_state(FSSL);
  for (;;) {
    ERR_clear_error();
    const int Rc = SSL_do_handshake(FSSL);
    if (Rc == 1)
      return;
    const int Err = SSL_get_error(FSSL, Rc);
    short Events;
    if (Err == SSL_ERROR_WANT_READ)
      Events = POLLIN;
    else if (Err == SSL_ERROR_WANT_WRITE)
      Events = POLLOUT;
    else {
      MarkBroken();
      if (Err == SSL_ERROR_SSL) {
        const long Verify = SSL_get_verify_result(FSSL);
        if (Verify != X509_V_OK)
          throw EFBTLSError(std::string("TLS handshake failed: the certificate was refused (") +
                            X509_verify_cert_error_string(Verify) + ").");
        Fail("TLS handshake failed");
      }
      throw EFBTLSError("TLS handshake failed: the connection was closed.");
    }
    const int64_t Left = Deadline - SystemTickMs();
    if (Left <= 0) {
      MarkBroken();
      throw EFBTLSError("TLS handshake timed out.");
    }
    pollfd P{FFd, Events, 0};
    ::poll(&P, 1, static_cast<int>(Left));
  }
}

std::unique_ptr<TFBTLSIOHandler> TFBTLSIOHandler::Connect(const std::string &Host, int Port,
                                                          int TimeoutMs,
                                                          std::shared_ptr<TFBTLSContext> Context) {
  const int64_t Start = SystemTickMs();
  const int Fd = ConnectSocket(Host, Port, TimeoutMs);
  std::unique_ptr<TFBTLSIOHandler> H(new TFBTLSIOHandler(Fd, Host, Port, std::move(Context)));
  const int64_t Left =
      TimeoutMs > 0 ? std::max<int64_t>(1, TimeoutMs - (SystemTickMs() - Start)) : 0;
  H->Handshake(false, static_cast<int>(Left));
  return H;
}

std::unique_ptr<TFBTLSIOHandler> TFBTLSIOHandler::Accept(int Fd, const std::string &PeerHost,
                                                         int PeerPort, int TimeoutMs,
                                                         std::shared_ptr<TFBTLSContext> Context) {
  std::unique_ptr<TFBTLSIOHandler> H(
      new TFBTLSIOHandler(Fd, PeerHost, PeerPort, std::move(Context)));
  H->Handshake(true, TimeoutMs);
  return H;
}

void TFBTLSIOHandler::Close() {
  if (FClosed)
    return;
  {
    std::lock_guard<std::mutex> G(FSSLLock);
    if (FSSL && !FBroken && SSL_is_init_finished(FSSL)) {
      ERR_clear_error();
      SSL_shutdown(FSSL); // one non-blocking try at the close notice
    }
  }
  TFBSocketIOHandler::Close();
}

std::string TFBTLSIOHandler::ProtocolVersion() {
  std::lock_guard<std::mutex> G(FSSLLock);
  return FSSL ? SSL_get_version(FSSL) : "";
}

std::string TFBTLSIOHandler::PeerFingerprint() {
  std::lock_guard<std::mutex> G(FSSLLock);
  X509 *Cert = FSSL ? SSL_get1_peer_certificate(FSSL) : nullptr;
  if (!Cert)
    return "";
  std::string F = CertificateFingerprint(Cert);
  X509_free(Cert);
  return F;
}

int64_t TFBTLSIOHandler::DoRead(char *Dest, int64_t Count, int TimeoutMs) {
  const int64_t Deadline = SystemTickMs() + TimeoutMs;
  for (;;) {
    if (FClosed)
      throw EFBSocketError("Socket closed.");
    int N, Err;
    {
      std::lock_guard<std::mutex> G(FSSLLock);
      ERR_clear_error();
      N = SSL_read(FSSL, Dest, static_cast<int>(std::min<int64_t>(Count, INT_MAX)));
      Err = SSL_get_error(FSSL, N);
    }
    if (N > 0)
      return N;
    short Events;
    switch (Err) {
    case SSL_ERROR_WANT_READ: Events = POLLIN; break;
    case SSL_ERROR_WANT_WRITE: Events = POLLOUT; break;
    case SSL_ERROR_ZERO_RETURN: MarkBroken(); throw EFBConnClosedGracefully();
    case SSL_ERROR_SYSCALL:
      MarkBroken();
      if (FClosed)
        throw EFBSocketError("Socket closed.");
      throw EFBSocketError(std::string("Socket error: ") +
                           (errno ? std::strerror(errno) : "connection reset") + ".");
    default: MarkBroken(); Fail("TLS read failed");
    }
    const int64_t Left = Deadline - SystemTickMs();
    if (Left <= 0 || !WaitFor(Events, static_cast<int>(Left)))
      return 0;
  }
}

void TFBTLSIOHandler::DoWrite(const char *Data, int64_t Count) {
  while (Count > 0) {
    if (FClosed)
      throw EFBSocketError("Socket closed.");
    int N, Err;
    {
      std::lock_guard<std::mutex> G(FSSLLock);
      ERR_clear_error();
      N = SSL_write(FSSL, Data, static_cast<int>(std::min<int64_t>(Count, 1 << 20)));
      Err = SSL_get_error(FSSL, N);
    }
    if (N > 0) {
      Data += N;
      Count -= N;
      continue;
    }
    if (Err == SSL_ERROR_WANT_WRITE)
      WaitFor(POLLOUT, 100);
    else if (Err == SSL_ERROR_WANT_READ)
      WaitFor(POLLIN, 100);
    else {
      MarkBroken();
      if (Err == SSL_ERROR_SSL)
        Fail("TLS write failed");
      throw EFBSocketError(std::string("Socket error: ") +
                           (errno ? std::strerror(errno) : "connection reset") + ".");
    }
  }
}

std::string CertificateFingerprint(X509 *Cert) {
  unsigned char Md[EVP_MAX_MD_SIZE];
  unsigned int Len = 0;
  if (!Cert || X509_digest(Cert, EVP_sha256(), Md, &Len) != 1)
    return "";
  static const char Hex[] = "0123456789ABCDEF";
  std::string Out;
  for (unsigned int I = 0; I < Len; ++I) {
    if (I)
      Out += ':';
    Out += Hex[Md[I] >> 4];
    Out += Hex[Md[I] & 15];
  }
  return Out;
}

std::string CertificateFileFingerprint(const std::string &CertFile) {
  BIO *B = BIO_new_file(CertFile.c_str(), "r");
  if (!B)
    Fail("Cannot read the certificate \"" + CertFile + "\"");
  X509 *Cert = PEM_read_bio_X509(B, nullptr, nullptr, nullptr);
  BIO_free(B);
  if (!Cert)
    Fail("Cannot read the certificate \"" + CertFile + "\"");
  std::string F = CertificateFingerprint(Cert);
  X509_free(Cert);
  return F;
}

namespace {

void MakeParentFolder(const std::string &File) {
  const auto Parent = std::filesystem::path(File).parent_path();
  if (Parent.empty())
    return;
  std::error_code Ec;
  std::filesystem::create_directories(Parent, Ec);
  if (Ec)
    throw EFBTLSError("Cannot create the folder \"" + Parent.string() + "\": " + Ec.message() +
                      ".");
}

// Writes PEM output through Write into Path atomically with Mode.
void WritePem(const std::string &Path, mode_t Mode, const std::function<bool(BIO *)> &Write) {
  MakeParentFolder(Path);
  const std::string Temp = Path + ".tmp";
  const int Fd = ::open(Temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, Mode);
  if (Fd < 0)
    throw EFBTLSError("Cannot write \"" + Path + "\": " + std::strerror(errno) + ".");
  ::fchmod(Fd, Mode);
  BIO *B = BIO_new_fd(Fd, BIO_CLOSE);
  const bool Ok = B && Write(B) && BIO_flush(B) == 1 && ::fsync(Fd) == 0;
  BIO_free(B);
  if (!Ok || ::rename(Temp.c_str(), Path.c_str()) != 0) {
    ::unlink(Temp.c_str());
    Fail("Cannot write \"" + Path + "\"");
  }
}

void AddExtension(X509 *Cert, int Nid, const char *Value) {
  X509V3_CTX V3;
  X509V3_set_ctx_nodb(&V3);
  X509V3_set_ctx(&V3, Cert, Cert, nullptr, nullptr, 0);
  X509_EXTENSION *Ext = X509V3_EXT_conf_nid(nullptr, &V3, Nid, Value);
  if (Ext) {
    X509_add_ext(Cert, Ext, -1);
    X509_EXTENSION_free(Ext);
  }
}

// "DNS:<host>,IP:127.0.0.1,IP:::1"; the host name only when it is letters,
// digits, "-" and "." (anything else would change the list).
std::string SubjectAltNames() {
  std::string Names;
  char Host[256] = {};
  if (::gethostname(Host, sizeof Host - 1) == 0) {
    const std::string H = Host;
    const bool Plain = !H.empty() && H.size() <= 253 &&
                       H.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                           "0123456789-.") == std::string::npos;
    if (Plain)
      Names = "DNS:" + H + ",";
  }
  return Names + "IP:127.0.0.1,IP:::1";
}

} // namespace

bool EnsureKeyAndCertificate(const std::string &KeyFile, const std::string &CertFile,
                             const std::string &Password, const std::string &CommonName) {
  if (FileExists(KeyFile) && FileExists(CertFile))
    return false;
  ERR_clear_error();
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> Key(EVP_RSA_gen(2048), EVP_PKEY_free);
  std::unique_ptr<X509, decltype(&X509_free)> Cert(X509_new(), X509_free);
  if (!Key || !Cert)
    Fail("Cannot create a key");
  X509 *X = Cert.get();
  X509_set_version(X, 2);
  unsigned char Serial[16];
  RAND_bytes(Serial, sizeof Serial);
  Serial[0] &= 0x7F; // positive
  BIGNUM *Bn = BN_bin2bn(Serial, sizeof Serial, nullptr);
  BN_to_ASN1_INTEGER(Bn, X509_get_serialNumber(X));
  BN_free(Bn);
  X509_gmtime_adj(X509_getm_notBefore(X), -3600);
  X509_gmtime_adj(X509_getm_notAfter(X), 10L * 365 * 86400);
  X509_set_pubkey(X, Key.get());
  X509_NAME *Name = X509_get_subject_name(X);
  X509_NAME_add_entry_by_txt(Name, "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char *>(CommonName.c_str()), -1, -1,
                             0);
  X509_set_issuer_name(X, Name);
  // A self-signed certificate that a client may also name as its CA file.
  AddExtension(X, NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(X, NID_key_usage, "critical,digitalSignature,keyEncipherment,keyCertSign");
  AddExtension(X, NID_subject_key_identifier, "hash");
  AddExtension(X, NID_subject_alt_name, SubjectAltNames().c_str());
  if (X509_sign(X, Key.get(), EVP_sha256()) <= 0)
    Fail("Cannot sign the certificate");
  WritePem(KeyFile, 0600, [&](BIO *B) {
    return PEM_write_bio_PrivateKey(
               B, Key.get(), EVP_aes_256_cbc(),
               reinterpret_cast<unsigned char *>(const_cast<char *>(Password.data())),
               static_cast<int>(Password.size()), nullptr, nullptr) == 1;
  });
  WritePem(CertFile, 0644, [&](BIO *B) { return PEM_write_bio_X509(B, X) == 1; });
  return true;
}

TFBFingerprintPins::TFBFingerprintPins(std::string FileName) : FFileName(std::move(FileName)) {}

namespace {
constexpr const char *PinSection = "Fingerprints";
}

std::string TFBFingerprintPins::Pinned(const std::string &Peer) const {
  return platform::TIniFile(FFileName).ReadString(PinSection, Peer, "");
}

bool TFBFingerprintPins::Check(const std::string &Peer, const std::string &Fingerprint) {
  if (Fingerprint.empty())
    throw EFBTLSError("The server " + Peer + " sent no certificate.");
  platform::TIniFile Ini(FFileName);
  const std::string Known = Ini.ReadString(PinSection, Peer, "");
  if (Known.empty()) {
    MakeParentFolder(FFileName);
    Ini.WriteString(PinSection, Peer, Fingerprint);
    Ini.UpdateFile(0600);
    return true;
  }
  if (Known == Fingerprint)
    return false;
  throw EFBTLSError("The certificate of the server " + Peer +
                    " has changed since the first connection (expected " + Known + ", got " +
                    Fingerprint + "). If the server was set up anew, remove its entry from \"" +
                    FFileName + "\" to accept the new certificate.");
}

void TFBFingerprintPins::Forget(const std::string &Peer) {
  platform::TIniFile Ini(FFileName);
  Ini.DeleteKey(PinSection, Peer);
  Ini.UpdateFile(0600);
}

} // namespace zel::protocol
