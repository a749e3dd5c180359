#include "testing/service/SmtpTestServer.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "platform/Text.h"
#include "protocol/SocketIOHandler.h"

namespace zel::testing {

namespace {

std::string Base64Decode(const std::string &In) {
  std::string Out(In.size(), '\0');
  const int N = EVP_DecodeBlock(reinterpret_cast<unsigned char *>(Out.data()),
                                reinterpret_cast<const unsigned char *>(In.data()),
                                static_cast<int>(In.size()));
  if (N < 0)
    return {};
  Out.resize(N);
  // EVP_DecodeBlock keeps the zero bytes of the padding
  size_t Pad = 0;
  for (size_t I = In.size(); I > 0 && In[I - 1] == '='; --I)
    ++Pad;
  Out.resize(Out.size() - std::min(Pad, Out.size()));
  return Out;
}

// A key and a self-signed certificate for 127.0.0.1 and localhost.
ssl_ctx_st *MakeContext(const std::string &CertFile) {
  EVP_PKEY *Key = EVP_EC_gen("P-256");
  X509 *Cert = X509_new();
  X509_set_version(Cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(Cert), 1);
  X509_gmtime_adj(X509_getm_notBefore(Cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(Cert), 3600L * 24 * 365);
  X509_set_pubkey(Cert, Key);
  X509_NAME *Name = X509_get_subject_name(Cert);
  X509_NAME_add_entry_by_txt(Name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char *>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(Cert, Name);
  X509V3_CTX V3;
  X509V3_set_ctx_nodb(&V3);
  X509V3_set_ctx(&V3, Cert, Cert, nullptr, nullptr, 0);
  for (const auto &[Nid, Value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                                   std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION *Ext = X509V3_EXT_conf_nid(nullptr, &V3, Nid, Value);
    X509_add_ext(Cert, Ext, -1);
    X509_EXTENSION_free(Ext);
  }
  X509_sign(Cert, Key, EVP_sha256());
  FILE *F = std::fopen(CertFile.c_str(), "w");
  if (!F)
    throw std::runtime_error("cannot write " + CertFile);
  PEM_write_X509(F, Cert);
  std::fclose(F);
  SSL_CTX *Ctx = SSL_CTX_new(TLS_server_method());
  SSL_CTX_use_certificate(Ctx, Cert);
  SSL_CTX_use_PrivateKey(Ctx, Key);
  X509_free(Cert);
  EVP_PKEY_free(Key);
  return Ctx;
}

} // namespace

// One connection: lines in and out, plain or over TLS after STARTTLS.
class TSmtpTestServer::TSession {
public:
  TSession(int Fd, const std::atomic<bool> &Stop) : FFd(Fd), FStop(Stop) {}
  ~TSession() {
    if (FSSL) {
      SSL_shutdown(FSSL);
      SSL_free(FSSL);
    }
    ::close(FFd);
  }
  bool Tls() const { return FSSL != nullptr; }

  void Write(const std::string &Line) {
    const std::string S = Line + "\r\n";
    if (FSSL)
      SSL_write(FSSL, S.data(), static_cast<int>(S.size()));
    else
      (void)!::write(FFd, S.data(), S.size());
  }
  // A line without its CR LF; false when the peer is gone or the server stops.
  bool ReadLine(std::string &Line) {
    for (;;) {
      const size_t Eol = FBuffer.find("\r\n");
      if (Eol != std::string::npos) {
        Line = FBuffer.substr(0, Eol);
        FBuffer.erase(0, Eol + 2);
        return true;
      }
      if (!(FSSL && SSL_pending(FSSL) > 0)) {
        pollfd P{FFd, POLLIN, 0};
        const int R = ::poll(&P, 1, 100);
        if (FStop)
          return false;
        if (R == 0)
          continue;
        if (R < 0)
          return false;
      }
      char Buf[4096];
      const int N =
          FSSL ? SSL_read(FSSL, Buf, sizeof Buf) : static_cast<int>(::read(FFd, Buf, sizeof Buf));
      if (N <= 0)
        return false;
      FBuffer.append(Buf, N);
    }
  }
  bool StartTls(ssl_ctx_st *Ctx) {
    FBuffer.clear();
    FSSL = SSL_new(Ctx);
    SSL_set_fd(FSSL, FFd);
    return SSL_accept(FSSL) == 1;
  }

private:
  int FFd;
  const std::atomic<bool> &FStop;
  SSL *FSSL = nullptr;
  std::string FBuffer;
};

TSmtpTestServer::TSmtpTestServer() {
  FCertFile = FDir.File("smtp.crt");
  FCtx = MakeContext(FCertFile);
  FListener = std::make_unique<protocol::TFBTcpListener>("127.0.0.1", 0);
  FAcceptThread = std::thread([this] { AcceptLoop(); });
}

TSmtpTestServer::~TSmtpTestServer() {
  FStop = true;
  FListener->Close();
  if (FAcceptThread.joinable())
    FAcceptThread.join();
  std::vector<std::thread> Sessions;
  {
    std::lock_guard<std::mutex> G(FLock);
    Sessions.swap(FSessions);
  }
  for (std::thread &T : Sessions)
    T.join();
  SSL_CTX_free(FCtx);
}

int TSmtpTestServer::Port() const { return FListener->Port(); }

std::vector<TSmtpTestServer::TReceived> TSmtpTestServer::Received() {
  std::lock_guard<std::mutex> G(FLock);
  return FReceived;
}

void TSmtpTestServer::SetRefusedRecipients(std::vector<std::string> Addresses) {
  std::lock_guard<std::mutex> G(FLock);
  FRefusedRecipients = std::move(Addresses);
}

std::vector<std::string> TSmtpTestServer::Commands() {
  std::lock_guard<std::mutex> G(FLock);
  return FCommands;
}

void TSmtpTestServer::AcceptLoop() {
  while (!FStop) {
    std::string Host;
    int PeerPort = 0;
    int Fd = -1;
    try {
      Fd = FListener->Accept(100, Host, PeerPort);
    } catch (const std::exception &) {
      return;
    }
    if (Fd < 0)
      continue;
    ++FConnections;
    std::lock_guard<std::mutex> G(FLock);
    FSessions.emplace_back([this, Fd] { Serve(Fd); });
  }
}

void TSmtpTestServer::Serve(int Fd) {
  TSession S(Fd, FStop);
  if (RefuseConnections) {
    S.Write("554 5.3.2 Service not available");
    return;
  }
  if (ImplicitTls && !S.StartTls(FCtx))
    return;
  S.Write("220 smtp.test ESMTP ready");
  std::string Line, AuthUser;
  TReceived Cur;
  bool InMail = false;
  auto Record = [&](const std::string &L) {
    std::lock_guard<std::mutex> G(FLock);
    FCommands.push_back(L);
  };
  auto CheckLogin = [&](const std::string &U, const std::string &P) {
    if (U == User && P == Password) {
      AuthUser = U;
      S.Write("235 2.7.0 Authentication successful");
    } else {
      S.Write("535 5.7.8 Authentication credentials invalid");
    }
  };
  while (S.ReadLine(Line)) {
    Record(Line);
    const std::string Cmd = platform::UpperAscii(Line.substr(0, Line.find(' ')));
    const std::string Arg =
        Line.find(' ') == std::string::npos ? "" : Line.substr(Line.find(' ') + 1);
    if (Cmd == "EHLO") {
      S.Write("250-smtp.test");
      if (!S.Tls())
        S.Write("250-STARTTLS");
      if (S.Tls() || !RequireTls)
        S.Write("250-AUTH LOGIN PLAIN");
      S.Write("250 8BITMIME");
    } else if (Cmd == "HELO") {
      S.Write("250 smtp.test");
    } else if (Cmd == "STARTTLS" && !S.Tls()) {
      S.Write("220 2.0.0 Ready to start TLS");
      if (!S.StartTls(FCtx))
        return;
      AuthUser.clear();
      InMail = false;
    } else if (Cmd == "AUTH") {
      if (RequireTls && !S.Tls()) {
        S.Write("530 5.7.0 Must issue a STARTTLS command first");
        continue;
      }
      const std::string Mech = platform::UpperAscii(Arg.substr(0, Arg.find(' ')));
      const std::string Initial =
          Arg.find(' ') == std::string::npos ? "" : Arg.substr(Arg.find(' ') + 1);
      if (Mech == "PLAIN") {
        std::string Payload = Initial;
        if (Payload.empty()) {
          S.Write("334 ");
          if (!S.ReadLine(Payload))
            return;
          Record(Payload);
        }
        const std::string D = Base64Decode(Payload);
        const size_t A = D.find('\0'), B = D.find('\0', A + 1);
        if (A == std::string::npos || B == std::string::npos)
          S.Write("501 5.5.2 Bad PLAIN payload");
        else
          CheckLogin(D.substr(A + 1, B - A - 1), D.substr(B + 1));
      } else if (Mech == "LOGIN") {
        std::string U64 = Initial, P64;
        if (U64.empty()) {
          S.Write("334 VXNlcm5hbWU6");
          if (!S.ReadLine(U64))
            return;
          Record(U64);
        }
        S.Write("334 UGFzc3dvcmQ6");
        if (!S.ReadLine(P64))
          return;
        Record(P64);
        CheckLogin(Base64Decode(U64), Base64Decode(P64));
      } else {
        S.Write("504 5.5.4 Unrecognized authentication type");
      }
    } else if (Cmd == "MAIL") {
      if ((RequireAuth && AuthUser.empty()) || (RequireTls && !S.Tls())) {
        S.Write("530 5.7.0 Authentication required");
        continue;
      }
      Cur = TReceived{};
      const size_t L = Arg.find('<'), R = Arg.find('>');
      Cur.From =
          L == std::string::npos || R == std::string::npos ? "" : Arg.substr(L + 1, R - L - 1);
      InMail = true;
      S.Write("250 2.1.0 Ok");
    } else if (Cmd == "RCPT") {
      if (!InMail) {
        S.Write("503 5.5.1 Need MAIL first");
        continue;
      }
      const size_t L = Arg.find('<'), R = Arg.find('>');
      const std::string To =
          L == std::string::npos || R == std::string::npos ? Arg : Arg.substr(L + 1, R - L - 1);
      bool Refused = false;
      {
        std::lock_guard<std::mutex> G(FLock);
        Refused = std::find(FRefusedRecipients.begin(), FRefusedRecipients.end(), To) !=
                  FRefusedRecipients.end();
      }
      if (Refused) {
        S.Write("550 5.1.1 <" + To + ">: Recipient address rejected");
        continue;
      }
      Cur.Recipients.push_back(To);
      S.Write("250 2.1.5 Ok");
    } else if (Cmd == "DATA") {
      if (!InMail || Cur.Recipients.empty()) {
        S.Write("503 5.5.1 Need RCPT first");
        continue;
      }
      S.Write("354 End data with <CR><LF>.<CR><LF>");
      std::string Data;
      for (;;) {
        if (!S.ReadLine(Line))
          return;
        if (Line == ".")
          break;
        if (!Line.empty() && Line[0] == '.')
          Line.erase(0, 1);
        Data += Line + "\r\n";
      }
      InMail = false;
      if (RefuseMessages) {
        S.Write("451 4.3.0 Message refused for the test");
        continue;
      }
      Cur.Data = std::move(Data);
      Cur.Tls = S.Tls();
      Cur.User = AuthUser;
      {
        std::lock_guard<std::mutex> G(FLock);
        FReceived.push_back(Cur);
      }
      S.Write("250 2.0.0 Ok: queued");
    } else if (Cmd == "RSET") {
      InMail = false;
      S.Write("250 2.0.0 Ok");
    } else if (Cmd == "NOOP") {
      S.Write("250 2.0.0 Ok");
    } else if (Cmd == "QUIT") {
      S.Write("221 2.0.0 Bye");
      return;
    } else {
      S.Write("502 5.5.2 Error: command not recognized");
    }
  }
}

} // namespace zel::testing
