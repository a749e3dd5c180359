// Test and benchmark fixture: a private Firebird server on loopback. Test
// code only; never linked into a program.
#pragma once

#include <string>
#include <sys/types.h>

#include "dbschema/DatabaseProcessor.h"
#include "testing/TempDir.h"

namespace zel::testing {

// Debian's Firebird 3 server program run on a free 127.0.0.1 port with a
// root folder, lock folder, security database and SYSDBA password of its
// own, so that the machine's installed server (its port, users and
// settings) is neither used nor changed. Databases it serves are reached as
// "127.0.0.1/<port>:<path>". One owner; not thread-safe (connections made
// through it follow their own rule).
class TFirebirdServer {
public:
  // The server program, or empty when the server package is not installed.
  static std::string ProgramPath();

  // Starts the server and waits until it accepts connections. Throws
  // std::runtime_error naming the step that failed and what the server or
  // isql printed.
  TFirebirdServer();
  // Stops the server (SIGTERM, SIGKILL after 10 s).
  ~TFirebirdServer();
  TFirebirdServer(const TFirebirdServer &) = delete;
  TFirebirdServer &operator=(const TFirebirdServer &) = delete;

  int Port() const { return FPort; }
  // "127.0.0.1/<port>", the host part of a connection string.
  std::string Host() const;
  // Host, Path, SYSDBA and the server's password.
  db::TFBDatabaseAddress Address(const std::string &Path) const;
  const std::string &Password() const { return FPassword; }
  // A folder for database files the server may open.
  const TTempDir &Dir() const { return FData; }

private:
  void MakeRoot();
  bool Start();
  void Stop();

  TTempDir FRoot;
  TTempDir FData;
  std::string FPassword;
  int FPort = 0;
  pid_t FPid = -1;
};

} // namespace zel::testing
