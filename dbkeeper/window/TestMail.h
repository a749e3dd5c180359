// The SMTP page's test mail: the pages' values as they stand, applied or
// not, sent through the service's own mail client, so the test takes the
// same path (TLS rules, certificate check) as the dispatcher later does.
#pragma once

#include "dbkeeper/KeeperSettings.h"
#include "dbkeeper/KeeperUI.h"
#include "service/MailClient.h"

namespace zel::dbkeeper {

inline constexpr const char *ConnectingToServerText = "Connecting to server %s:%d";
inline constexpr const char *SendMessageText = "Send message...";
inline constexpr const char *MessageSentText = "Message is sent successfully.";
inline constexpr const char *TestMailErrorText = "Error while sending test message:";
inline constexpr const char *TestMailSubject = "Subject";
inline constexpr const char *TestMailBody = "Test Message";

// "Connecting to server host:port".
std::string ConnectingText(const std::string &Host, int32_t Port);

// Sends "Test Message" from the sender to the sender. Base holds what the
// pages do not show (the relay's CA file). Wait texts: ConnectingText, the
// client's status lines while connected, SendMessageText; the pop-up is
// hidden in any case. Shows MessageSentText, or TestMailErrorText, CR and
// the reason. ImplicitTlsPort is the mail client's (tests move it).
bool SendTestMail(const TKeeperSettings &S, const protocol::TSmtpProperties &Base, TKeeperUI &UI,
                  int32_t ImplicitTlsPort = service::TMailClient::DefaultImplicitTlsPort);

} // namespace zel::dbkeeper
