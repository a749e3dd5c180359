#include "service/MailClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <ctime>

#include "platform/Text.h"
#include "protocol/Logger.h"

namespace zel::service {

using protocol::satLogin;
using protocol::satLoginTLS;
using protocol::satNone;
using protocol::TSmtpProperties;

namespace {

constexpr int kFailureCode = 150;

void GlobalInit() {
  static std::once_flag Once;
  std::call_once(Once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CURL *Handle(void *P) { return static_cast<CURL *>(P); }

size_t DiscardWrite(char *, size_t Size, size_t Count, void *) { return Size * Count; }

struct TUpload {
  const std::string *Data;
  size_t Pos = 0;
};

size_t ReadUpload(char *Dest, size_t Size, size_t Count, void *User) {
  auto *U = static_cast<TUpload *>(User);
  const size_t N = std::min(Size * Count, U->Data->size() - U->Pos);
  std::copy_n(U->Data->data() + U->Pos, N, Dest);
  U->Pos += N;
  return N;
}

std::string Chomp(const char *Data, size_t Size) {
  std::string Text(Data, Size);
  while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r'))
    Text.pop_back();
  return Text;
}

// Logs the informational texts, and pairs each RCPT with its reply so that
// a refused recipient is known by address. The other protocol lines are
// never logged: they would carry the login.
int DebugText(CURL *, curl_infotype Type, char *Data, size_t Size, void *User) {
  auto *T = static_cast<TMailSessionTrace *>(User);
  if (Type == CURLINFO_TEXT) {
    if (*T->Log)
      (*T->Log)({.Kind = protocol::lkMessage,
                 .Message = "TMailClient.DoSmtpStatus: " + Chomp(Data, Size)});
  } else if (Type == CURLINFO_HEADER_OUT) {
    const std::string Line = Chomp(Data, Size);
    T->PendingRcpt.clear();
    if (Line.size() > 8 && platform::SameTextAscii(Line.substr(0, 8), "RCPT TO:")) {
      std::string A = Line.substr(8);
      const size_t L = A.find('<'), R = A.rfind('>');
      if (L != std::string::npos && R != std::string::npos && R > L)
        A = A.substr(L + 1, R - L - 1);
      T->PendingRcpt = A.empty() ? std::string(" ") : A;
    }
  } else if (Type == CURLINFO_HEADER_IN && !T->PendingRcpt.empty()) {
    const std::string Line = Chomp(Data, Size);
    // the last line of a reply has a blank after its code
    if (Line.size() >= 3 && (Line.size() == 3 || Line[3] == ' ')) {
      if (Line[0] != '2')
        T->Refused.push_back({T->PendingRcpt, Line});
      T->PendingRcpt.clear();
    }
  }
  return 0;
}

int Progress(void *User, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto *Abort = static_cast<const std::atomic<bool> *>(User);
  return Abort && *Abort ? 1 : 0;
}

bool ValidHost(const std::string &Host) {
  return !Host.empty() && std::all_of(Host.begin(), Host.end(), [](char C) {
    return std::isalnum(static_cast<unsigned char>(C)) || C == '.' || C == '-' || C == '_' ||
           C == ':';
  });
}

} // namespace

TMailClient::TMailClient(TMailLogFunc Log, const std::string &MimeIniFile,
                         const std::string &MimeTypesFile)
    : FLog(std::move(Log)) {
  GlobalInit();
  FMimeMap.LoadFromIni(MimeIniFile);
  FMimeMap.LoadFromMimeTypes(MimeTypesFile);
}

TMailClient::~TMailClient() { Disconnect(); }

TSmtpProperties TMailClient::Properties() const {
  std::lock_guard<std::mutex> G(FLock);
  return FProperties;
}

void TMailClient::SetProperties(const TSmtpProperties &Value) {
  std::lock_guard<std::mutex> G(FLock);
  FProperties = Value;
}

TMailMessage TMailClient::NewMessage(const TMailMessageHeader &Header) const {
  TMailMessage M;
  M.From = {FSession.SenderName, FSession.SenderEMail};
  M.Subject = Header.Subject;
  M.To = ParseAddressList(Header.BCC);
  return M;
}

void TMailClient::SetupHandle() {
  CURL *C = Handle(FCurl);
  const TSmtpProperties &P = FSession;
  const std::string Host = P.Host.find(':') != std::string::npos ? "[" + P.Host + "]" : P.Host;
  const bool ImplicitTls = P.AuthenticationType == satLoginTLS && P.Port == FImplicitTlsPort;
  const std::string Url =
      std::string(ImplicitTls ? "smtps://" : "smtp://") + Host + ":" + std::to_string(P.Port);
  FErrorBuffer.assign(CURL_ERROR_SIZE, '\0');
  curl_easy_setopt(C, CURLOPT_ERRORBUFFER, FErrorBuffer.data());
  curl_easy_setopt(C, CURLOPT_URL, Url.c_str());
  curl_easy_setopt(C, CURLOPT_PROTOCOLS_STR, ImplicitTls ? "smtps" : "smtp");
  curl_easy_setopt(C, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(C, CURLOPT_CONNECTTIMEOUT, 30L);
  curl_easy_setopt(C, CURLOPT_SERVER_RESPONSE_TIMEOUT, 60L);
  curl_easy_setopt(C, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(C, CURLOPT_LOW_SPEED_TIME, 120L);
  curl_easy_setopt(C, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(C, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(C, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!P.CAFile.empty())
    curl_easy_setopt(C, CURLOPT_CAINFO, P.CAFile.c_str());
  curl_easy_setopt(
      C, CURLOPT_USE_SSL,
      static_cast<long>(P.AuthenticationType == satLoginTLS ? CURLUSESSL_ALL : CURLUSESSL_NONE));
  if (P.AuthenticationType == satLogin || P.AuthenticationType == satLoginTLS) {
    curl_easy_setopt(C, CURLOPT_USERNAME, P.Username.c_str());
    curl_easy_setopt(C, CURLOPT_PASSWORD, P.Password.c_str());
  }
  curl_easy_setopt(C, CURLOPT_WRITEFUNCTION, DiscardWrite);
  curl_easy_setopt(C, CURLOPT_VERBOSE, 1L);
  FTrace = {&FLog, {}, {}};
  curl_easy_setopt(C, CURLOPT_DEBUGFUNCTION, DebugText);
  curl_easy_setopt(C, CURLOPT_DEBUGDATA, &FTrace);
  // one refused recipient must not keep the message from the others
#if LIBCURL_VERSION_NUM >= 0x080200
  curl_easy_setopt(C, CURLOPT_MAIL_RCPT_ALLOWFAILS, 1L);
#else
  curl_easy_setopt(C, CURLOPT_MAIL_RCPT_ALLLOWFAILS, 1L);
#endif
  curl_easy_setopt(C, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(C, CURLOPT_XFERINFOFUNCTION, Progress);
  curl_easy_setopt(C, CURLOPT_XFERINFODATA, FAbort);
}

bool TMailClient::Perform(const std::string &What) {
  FErrorBuffer.assign(FErrorBuffer.size(), '\0');
  const CURLcode R = curl_easy_perform(Handle(FCurl));
  if (R == CURLE_OK)
    return true;
  const std::string Reason = FErrorBuffer.c_str()[0] ? FErrorBuffer.c_str() : curl_easy_strerror(R);
  throw EMailError(What + ": " + Reason);
}

bool TMailClient::Connect() {
  Disconnect();
  FSession = Properties();
  try {
    if (!ValidHost(FSession.Host))
      throw EMailError("The SMTP host '" + FSession.Host + "' is not a host name or address");
    if (FSession.Port <= 0 || FSession.Port > 65535)
      throw EMailError("The SMTP port " + std::to_string(FSession.Port) + " is out of range");
    if (FSession.AuthenticationType < satNone || FSession.AuthenticationType > satLoginTLS)
      throw EMailError("Unknown SMTP authentication type " +
                       std::to_string(FSession.AuthenticationType));
    // a message must name its sender; without one every message would fail
    // and use up its attempts
    if (ParseAddressList(FSession.SenderEMail).size() != 1)
      throw EMailError("The sender's address '" + FSession.SenderEMail +
                       "' is not an e-mail address");
    FCurl = curl_easy_init();
    if (!FCurl)
      throw EMailError("The SMTP client cannot be created");
    SetupHandle();
    // NOOP opens the session (greeting, EHLO, STARTTLS, login) that the
    // messages then reuse
    curl_easy_setopt(Handle(FCurl), CURLOPT_CUSTOMREQUEST, "NOOP");
    Perform("Connect");
    return true;
  } catch (const std::exception &E) {
    if (FCurl) {
      curl_easy_cleanup(Handle(FCurl));
      FCurl = nullptr;
    }
    if (FLog) {
      FLog({.Kind = protocol::lkError,
            .Code = kFailureCode,
            .Message = "TMailClient.Connect Exception: " + std::string(E.what())});
      FLog({.Kind = protocol::lkError,
            .Code = kFailureCode,
            .Message = "FSmtp.Host: " + FSession.Host});
      FLog({.Kind = protocol::lkError,
            .Code = kFailureCode,
            .Message = "FSmtp.Port: " + std::to_string(FSession.Port)});
      FLog({.Kind = protocol::lkError,
            .Code = kFailureCode,
            .Message = "FSmtp.Username: " + FSession.Username});
      FLog({.Kind = protocol::lkError,
            .Code = kFailureCode,
            .Message = std::string("FSmtp.Password: ") +
                       (FSession.Password.empty() ? "(empty)" : "(set)")});
    }
    return false;
  }
}

TMailSendResult TMailClient::Send(const TMailMessage &Message) {
  TMailSendResult Result;
  if (!FCurl)
    return Result;
  FTrace.PendingRcpt.clear();
  FTrace.Refused.clear();
  curl_slist *Rcpt = nullptr;
  try {
    const std::string Text = Message.Compose(static_cast<int64_t>(std::time(nullptr)));
    for (const TMailAddress &A : Message.To)
      Rcpt = curl_slist_append(Rcpt, ("<" + A.Address + ">").c_str());
    const std::string From = "<" + Message.From.Address + ">";
    TUpload Upload{&Text};
    CURL *C = Handle(FCurl);
    curl_easy_setopt(C, CURLOPT_CUSTOMREQUEST, nullptr);
    curl_easy_setopt(C, CURLOPT_MAIL_FROM, From.c_str());
    curl_easy_setopt(C, CURLOPT_MAIL_RCPT, Rcpt);
    curl_easy_setopt(C, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(C, CURLOPT_READFUNCTION, ReadUpload);
    curl_easy_setopt(C, CURLOPT_READDATA, &Upload);
    curl_easy_setopt(C, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(Text.size()));
    Result.Sent = Perform("Send");
    curl_easy_setopt(C, CURLOPT_MAIL_RCPT, nullptr);
    curl_easy_setopt(C, CURLOPT_UPLOAD, 0L);
    curl_slist_free_all(Rcpt);
    Result.Refused = std::move(FTrace.Refused);
    return Result;
  } catch (const std::exception &E) {
    if (FCurl) {
      curl_easy_setopt(Handle(FCurl), CURLOPT_MAIL_RCPT, nullptr);
      curl_easy_setopt(Handle(FCurl), CURLOPT_UPLOAD, 0L);
    }
    curl_slist_free_all(Rcpt);
    if (FLog)
      FLog({.Kind = protocol::lkError,
            .Code = kFailureCode,
            .Message = "TMailClient.Send Exception: " + std::string(E.what())});
    // every recipient refused: curl ends the transaction before DATA
    if (FTrace.Refused.size() == Message.To.size())
      Result.Refused = std::move(FTrace.Refused);
    return Result;
  }
}

void TMailClient::Disconnect() {
  if (!FCurl)
    return;
  curl_easy_cleanup(Handle(FCurl));
  FCurl = nullptr;
}

} // namespace zel::service
