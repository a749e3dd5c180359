#include "service/UserCommands.h"

#include <fstream>
#include <iterator>
#include <mutex>

#include "platform/DataFolders.h"
#include "platform/Text.h"
#include "protocol/Arch.h"
#include "protocol/ProtocolTypes.h"
#include "protocol/ServiceSettings.h"
#include "service/MailSender.h"

namespace zel::service {

using protocol::ClientSetupFileName;
using protocol::SaveSmtpSettings;
using protocol::TSmtpProperties;

TServiceUserCommands::TServiceUserCommands(std::string ProgramFolder, std::string SettingsFile,
                                           TMailSender *MailSender)
    : FProgramFolder(platform::IncludeTrailingSlash(ProgramFolder)),
      FSettingsFile(std::move(SettingsFile)), FMailSender(MailSender) {}

bool TServiceUserCommands::Handle(const std::string &Command, protocol::TArch &Request,
                                  protocol::TArch &Reply, bool PeerIsLoopback) {
  const bool GetUpdate = platform::SameTextAscii(Command, "getupdate");
  const bool GetSmtp = platform::SameTextAscii(Command, "getsmtpprop");
  const bool SetSmtp = platform::SameTextAscii(Command, "setsmtpprop");
  if (!GetUpdate && !GetSmtp && !SetSmtp)
    return false;

  if (GetUpdate) {
    std::ifstream In(FProgramFolder + ClientSetupFileName, std::ios::binary);
    if (!In)
      throw protocol::EFBException(protocol::fbeUserCommandError,
                                   "Client installation is not found on the server.");
    const std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    if (In.bad())
      throw protocol::EFBException(protocol::fbeUserCommandError,
                                   "Client installation is not found on the server.");
    Reply.WriteBlock(Bytes);
    return true;
  }

  if (!PeerIsLoopback)
    throw protocol::EFBException(protocol::fbeUserCommandError,
                                 "The command '" + Command +
                                     "' is accepted only on the service's own computer.");
  if (!FMailSender) {
    Reply.WriteInteger(0);
    return true;
  }
  TMailClient &Client = FMailSender->MailClient();
  if (GetSmtp) {
    std::lock_guard<std::mutex> G(Client.Lock());
    Reply.WriteInteger(1);
    Reply.WriteByte(FMailSender->Active ? 1 : 0);
    Reply.WriteInteger(FMailSender->DispatchPeriod);
    Client.PropertiesLocked().SaveToArch(Reply);
    return true;
  }

  const bool Active = Request.ReadByte() != 0;
  const int32_t Period = Request.ReadInteger();
  std::lock_guard<std::mutex> G(Client.Lock());
  TSmtpProperties P = Client.PropertiesLocked(); // keeps what the archive does not carry
  P.LoadFromArch(Request);
  FMailSender->Active = false;
  FMailSender->DispatchPeriod = Period;
  Client.SetPropertiesLocked(P);
  FMailSender->Active = Active;
  SaveSmtpSettings(FSettingsFile, P, Period, FMailSender->MaxAttachmentSize, Active);
  Reply.WriteInteger(1);
  return true;
}

} // namespace zel::service
