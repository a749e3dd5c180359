// Test fixture: embedded Firebird databases in a temporary folder. Test
// code only; never linked into a program.
#pragma once

#include <memory>
#include <string>

#include "dbschema/FIBDatabaseProcessor.h"
#include "testing/TempDir.h"

namespace zel::testing {

// A temporary folder and one database file name in it (not created until
// asked). Everything is removed with the folder. One owner; not
// thread-safe (processors it makes follow their own rule).
class TTempDatabase {
public:
  explicit TTempDatabase(const std::string &FileName = "test.fdb");

  // Empty host (embedded engine), the file's path, SYSDBA.
  const db::TFBDatabaseAddress &Address() const { return FAddress; }
  const std::string &Path() const { return FAddress.Path; }
  const TTempDir &Dir() const { return FDir; }

  // A Firebird processor with a data module of its own, not connected.
  static std::unique_ptr<db::TFBFIBDatabaseProcessor> NewProcessor();

  // Creates the empty database (and leaves no connection open).
  void Create();
  // Creates the database and runs Script in it through a processor.
  void CreateWithScript(const std::string &Script);
  // Runs Script on the existing database through a processor.
  void RunScript(const std::string &Script) const;
  // A processor connected to this database.
  std::unique_ptr<db::TFBFIBDatabaseProcessor> Connect() const;

private:
  TTempDir FDir;
  db::TFBDatabaseAddress FAddress;
};

} // namespace zel::testing
