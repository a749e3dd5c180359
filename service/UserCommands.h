// The service's own commands on the bridge: "getupdate" (the client
// installer), "getsmtpprop" and "setsmtpprop" (the mail dispatcher's
// settings).
#pragma once

#include <string>

namespace zel::protocol {
class TArch;
}

namespace zel::service {

class TMailSender;

// Answers the three commands. Thread rule: Handle may run on any
// connection's thread; the server runs one user command at a time, and the
// SMTP settings are exchanged under the mail client's lock.
class TServiceUserCommands {
public:
  // ProgramFolder holds "client_setup.exe"; SettingsFile is "DBRegInfo.ini";
  // MailSender may be none (the SMTP commands then answer int32 0).
  TServiceUserCommands(std::string ProgramFolder, std::string SettingsFile,
                       TMailSender *MailSender);

  // Handles Command (any letter case) and returns true, or returns false
  // for any other name. Request is positioned after the command name;
  // Reply receives the payload that follows the success status.
  // - "getupdate": a block with the bytes of "client_setup.exe"; EFBException
  //   code 36 "Client installation is not found on the server." without it.
  // - "getsmtpprop": int32 1, byte Active, int32 DispatchPeriod, the SMTP
  //   properties in archive order; int32 0 alone without a dispatcher.
  // - "setsmtpprop": reads byte Active, int32 DispatchPeriod and the SMTP
  //   properties (all of them before anything changes), switches dispatch
  //   off, stores period and properties, sets Active, writes [SmtpProps] of
  //   the settings file and answers int32 1; int32 0 alone without a
  //   dispatcher. A short request raises the archive's read error.
  // The SMTP commands carry the relay's password: from a peer that is not
  // local (PeerIsLoopback false, decided by the server's LocalPeerAddresses)
  // they fail with EFBException code 36
  // "The command '<name>' is accepted only on the service's own computer.".
  bool Handle(const std::string &Command, protocol::TArch &Request, protocol::TArch &Reply,
              bool PeerIsLoopback);

private:
  std::string FProgramFolder;
  std::string FSettingsFile;
  TMailSender *FMailSender;
};

} // namespace zel::service
