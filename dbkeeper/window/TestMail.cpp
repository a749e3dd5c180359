#include "dbkeeper/window/TestMail.h"

#include <string_view>

namespace zel::dbkeeper {

namespace {

constexpr std::string_view StatusPrefix = "TMailClient.DoSmtpStatus: ";

// The reason after the client's own "TMailClient.X Exception: " prefix.
std::string Reason(const std::string &Line) {
  const std::string_view Marker = "Exception: ";
  const size_t At = Line.find(Marker);
  return At == std::string::npos ? Line : Line.substr(At + Marker.size());
}

} // namespace

std::string ConnectingText(const std::string &Host, int32_t Port) {
  const std::string_view Format = ConnectingToServerText;
  const size_t S = Format.find("%s"), D = Format.find("%d");
  return std::string(Format.substr(0, S)) + Host + std::string(Format.substr(S + 2, D - S - 2)) +
         std::to_string(Port) + std::string(Format.substr(D + 2));
}

bool SendTestMail(const TKeeperSettings &S, const protocol::TSmtpProperties &Base, TKeeperUI &UI,
                  int32_t ImplicitTlsPort) {
  std::string Failure;
  bool Connected = false;
  service::TMailClient Client(
      [&](protocol::TFBLogEntry Entry) {
        if (Entry.Kind == protocol::lkError) {
          // the first line names the reason; the settings lines follow
          if (Failure.empty())
            Failure = Reason(Entry.Message);
        } else if (Connected && Entry.Message.starts_with(StatusPrefix)) {
          UI.ShowWaitMessage(Entry.Message.substr(StatusPrefix.size()));
        }
      },
      std::string(), std::string());
  Client.SetImplicitTlsPort(ImplicitTlsPort);
  Client.SetProperties(S.SmtpProperties(Base));
  bool Sent = false;
  try {
    UI.ShowWaitMessage(ConnectingText(S.SmtpHost, S.SmtpPort));
    Connected = true;
    if (Client.Connect()) {
      UI.ShowWaitMessage(SendMessageText);
      service::TMailMessage M = Client.NewMessage({0, S.SmtpSenderEMail, TestMailSubject});
      M.From = {S.SmtpSenderName, S.SmtpSenderEMail};
      service::TMailMessagePart Part;
      Part.ContentType = "text/plain";
      Part.ContentDisposition = "inline";
      Part.ContentTransfer = "8bit";
      Part.Data = std::string(TestMailBody);
      M.AddPart(Part, service::TMailMimeMap());
      const service::TMailSendResult R = Client.Send(M);
      Sent = R.Sent && R.Refused.empty();
      if (R.Sent && !R.Refused.empty() && Failure.empty())
        Failure = R.Refused.front().Reply;
    }
  } catch (const std::exception &E) {
    Failure = E.what();
  }
  Connected = false;
  Client.Disconnect();
  UI.HideWaitMessage();
  if (Sent) {
    UI.ShowMessage(MessageSentText);
    return true;
  }
  UI.ShowMessage(std::string(TestMailErrorText) + "\r" +
                 (Failure.empty() ? std::string("The message was not sent.") : Failure));
  return false;
}

} // namespace zel::dbkeeper
