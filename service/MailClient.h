// The SMTP side of the mail dispatcher: TMailClient sends composed
// messages to the relay of the SMTP settings through libcurl.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "protocol/Logger.h"
#include "protocol/SmtpProperties.h"
#include "service/MailMessage.h"

namespace zel::service {

// Writes one log line (source and time are the caller's).
using TMailLogFunc = std::function<void(protocol::TFBLogEntry Entry)>;

// A recipient that the relay refused, with the relay's reply ("550 5.1.1 ...").
struct TMailRefusal {
  std::string Address;
  std::string Reply;
};

// What became of one message: Sent when the relay took it for at least one
// recipient; Refused lists the recipients it turned down (all of them when
// it refused every one). A message that failed otherwise has Sent false
// and Refused empty.
struct TMailSendResult {
  bool Sent = false;
  std::vector<TMailRefusal> Refused;
};

// What the session's protocol trace gathers (the dispatcher's thread only):
// the log of its status texts and the replies to RCPT.
struct TMailSessionTrace {
  const TMailLogFunc *Log = nullptr;
  std::string PendingRcpt; // the address of the last RCPT sent, until its reply
  std::vector<TMailRefusal> Refused;
};

// The mail client: the SMTP settings under their lock, the MIME map, and
// while connected one SMTP session with the relay.
// Thread rule: the settings (Properties, SetProperties, Lock) are safe from
// any thread; Connect, Send and Disconnect belong to the dispatcher's
// thread.
class TMailClient {
public:
  // The MIME map is built here: [MimeTypes] of MimeIniFile first, then the
  // mime.types file MimeTypesFile (either may be missing).
  TMailClient(TMailLogFunc Log, const std::string &MimeIniFile,
              const std::string &MimeTypesFile = "/etc/mime.types");
  ~TMailClient();
  TMailClient(const TMailClient &) = delete;
  TMailClient &operator=(const TMailClient &) = delete;

  // The lock around the settings; a caller that changes several values at
  // once (the "setsmtpprop" command) holds it.
  std::mutex &Lock() { return FLock; }
  protocol::TSmtpProperties Properties() const;
  void SetProperties(const protocol::TSmtpProperties &Value);
  // The same with the lock already held by the caller.
  const protocol::TSmtpProperties &PropertiesLocked() const { return FProperties; }
  void SetPropertiesLocked(const protocol::TSmtpProperties &Value) { FProperties = Value; }

  const TMailMimeMap &MimeMap() const { return FMimeMap; }

  // While *Flag is true, a connect or send under way is abandoned (it then
  // fails). Set before the first Connect; the flag must outlive the client.
  void SetAbortFlag(const std::atomic<bool> *Flag) { FAbort = Flag; }

  // The port on which satLoginTLS means TLS from the first byte (implicit
  // TLS) rather than a STARTTLS upgrade.
  static constexpr int32_t DefaultImplicitTlsPort = 465;
  // Set before Connect; tests point it at a relay on a free port.
  void SetImplicitTlsPort(int32_t Port) { FImplicitTlsPort = Port; }

  // Opens the SMTP session with the settings of the moment: greeting, EHLO,
  // for satLoginTLS implicit TLS on the implicit TLS port and STARTTLS
  // (required) on any other, the login for satLogin and satLoginTLS. The relay's certificate is
  // verified (against CAFile when set, else the system's store), with TLS 1.2 or newer. Returns
  // false after logging the failure as error lines of code 150 (the password never appears); an
  // earlier session is closed first.
  bool Connect();
  bool Connected() const { return FCurl != nullptr; }
  // Sends one message in the open session: MAIL FROM the sender's address,
  // RCPT TO every recipient, DATA the composed text to the recipients the
  // relay accepted; a refused recipient does not stop the others. A failure
  // of composing or sending, or no open session, gives Sent false (logged).
  TMailSendResult Send(const TMailMessage &Message);
  // A new message addressed from the sender of the settings to the
  // recipients in BCC. Throws EMailError for a recipient text that is no
  // address list.
  TMailMessage NewMessage(const TMailMessageHeader &Header) const;
  // Ends the session (QUIT); nothing when none is open.
  void Disconnect();

private:
  void SetupHandle();
  bool Perform(const std::string &What);

  TMailLogFunc FLog;
  TMailMimeMap FMimeMap;
  mutable std::mutex FLock;
  // guarded by FLock
  protocol::TSmtpProperties FProperties;

  // the dispatcher's thread only
  void *FCurl = nullptr;              // CURL*
  protocol::TSmtpProperties FSession; // the settings the session was opened with
  std::string FErrorBuffer;
  TMailSessionTrace FTrace;
  const std::atomic<bool> *FAbort = nullptr;
  int32_t FImplicitTlsPort = DefaultImplicitTlsPort;
};

} // namespace zel::service
