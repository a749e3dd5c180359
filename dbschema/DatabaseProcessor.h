// The abstract database processor: the server's only way to a database.
// Nothing above it knows the engine.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "dbschema/DbValue.h"

namespace zel::protocol {
class TFBCustomLogger;
class TFBParam;
class TMemData;
class TMemoryStream;
} // namespace zel::protocol

namespace zel::db {

// SQL logging switch of a processor.
enum TFBDatabaseLogLevel : uint8_t { dllDisable = 0, dllNormal = 1 };

// Where a database lives and the credentials it is opened with.
struct TFBDatabaseAddress {
  std::string Host; // empty: the embedded engine opens Path
  std::string Path;
  std::string User;
  std::string Password;
};

class TFBCustomDatabaseProcessorBuilder;

// Access to one database: connect, create, drop, back up, run a script, run
// one statement (select into a dataset, or execute) with typed parameters,
// read a single value, one transaction. Every failure is EFBException with
// the code that each operation names, except that a database error of
// OpenInto and Execute that is no business rule or lock conflict passes
// unchanged (an EFBEngineError; the caller reports it as code 8 with its
// message).
// Thread rule: used by one thread at a time; never shared between threads.
// Several processors may work on one database at once.
class TFBCustomDatabaseProcessor {
public:
  explicit TFBCustomDatabaseProcessor(TFBCustomDatabaseProcessorBuilder *Builder)
      : FBuilder(Builder) {}
  virtual ~TFBCustomDatabaseProcessor() = default;
  TFBCustomDatabaseProcessor(const TFBCustomDatabaseProcessor &) = delete;
  TFBCustomDatabaseProcessor &operator=(const TFBCustomDatabaseProcessor &) = delete;

  TFBCustomDatabaseProcessorBuilder *Builder() const { return FBuilder; }
  // The server's logger (not owned); set after the connection's handshake.
  protocol::TFBCustomLogger *Logger() const { return FLogger; }
  void SetLogger(protocol::TFBCustomLogger *Logger) { FLogger = Logger; }
  TFBDatabaseLogLevel LogLevel() const { return FLogLevel; }

  // Stores the level; dllNormal switches the SQL log on, dllDisable off.
  virtual void SetLogLevel(TFBDatabaseLogLevel Level) { FLogLevel = Level; }
  // Makes Text the current statement, replacing any earlier one and its
  // parameters; it is a select when its trimmed text begins with "select"
  // in any letter case. Code 4 when the processor lacks the statement
  // object ("DataSet processor is not ready" / "Query processor not ready").
  virtual void SetSQL(const std::string &Text) = 0;
  // The current statement's text when it is a select, else empty.
  virtual std::string GetSQL() const = 0;
  virtual bool IsSelect() const = 0;
  // Opens the database (an earlier connection is closed first). Code 21
  // "Database with name '%s' at '%s' doesn't exists." when the file does
  // not exist, else code 11.
  virtual void DoConnect(const std::string &Host, const std::string &Path, const std::string &User,
                         const std::string &Password) = 0;
  // A new empty database: dialect 3, page size 16384, character set NONE,
  // owned by User; the processor is connected to it afterwards. Code 20 "Database with name '%s' at
  // '%s' already exists." when the file exists, else code 16.
  virtual void CreateDatabase(const std::string &Host, const std::string &Path,
                              const std::string &User, const std::string &Password) = 0;
  // Deletes the database file. Code 17.
  virtual void DropDatabase(const std::string &Host, const std::string &Path,
                            const std::string &User, const std::string &Password) = 0;
  // Runs a whole script against the database on a connection of its own
  // (the processor's connection is closed first). Code 18: "Exception: ",
  // the engine's message, CR and the failing statement in single quotes.
  virtual void ExecuteScript(const std::string &Host, const std::string &Path,
                             const std::string &User, const std::string &Password,
                             const std::string &Script) = 0;
  // Writes a backup file into Folder (empty: the database's own folder) and
  // returns its name. Code 24.
  virtual std::string BackupDatabase(const std::string &Host, const std::string &Path,
                                     const std::string &User, const std::string &Password,
                                     const std::string &Folder) = 0;
  virtual void Disconnect() = 0;
  virtual bool Connected() const = 0;
  // The first column of the first row of SQL (null when there is no row);
  // Value is left untouched when not connected. Code 19.
  virtual void ExecuteScalar(const std::string &SQL, TDbValue &Value) = 0;
  virtual void StartTransaction() = 0;
  virtual void Commit() = 0;   // no effect without an active transaction
  virtual void Rollback() = 0; // no effect without an active transaction
  virtual bool InTransaction() const = 0;
  virtual void CloseDataSet() = 0;
  // Prepares the current statement for repeated runs with new values.
  virtual void Prepare() = 0;
  // Runs the current select and appends its rows to Target (none: the rows
  // are read and dropped). A target with no fields of its own or no
  // records first gets the select's fields; every row is appended, each
  // field taking the column of the same name. Code 9 for a business-rule
  // exception or a lock conflict.
  virtual void OpenInto(protocol::TMemData *Target) = 0;
  // OpenInto through a window of rows, for a reader that streams them on:
  // Window is filled as OpenInto fills a target, and each time it holds
  // WindowRows records, and once at the end (also when no row came), Flush
  // gets it and it is emptied (the fields stay). Failures as for OpenInto;
  // a failure thrown by Flush passes unchanged. This default fills the
  // whole result first, then flushes once.
  virtual void OpenWindowed(protocol::TMemData &Window, int WindowRows,
                            const std::function<void(protocol::TMemData &)> &Flush);
  // Runs the current non-select statement. Code 9 as for OpenInto.
  virtual void Execute() = 0;
  // Binds one parameter of the current statement by name and kind.
  virtual void SetParam(const protocol::TFBParam &Param) = 0;
  virtual void SetParamValue(const std::string &Name, const TDbValue &Value) = 0;
  // Binds a BLOB parameter to the whole content of Stream.
  virtual void SetParamStream(const std::string &Name, const protocol::TMemoryStream &Stream) = 0;

  // Opens a database; every caller opens one through here.
  void Connect(const std::string &Host, const std::string &Path, const std::string &User,
               const std::string &Password) {
    DoConnect(Host, Path, User, Password);
  }
  void Connect(const TFBDatabaseAddress &A) { DoConnect(A.Host, A.Path, A.User, A.Password); }

private:
  TFBCustomDatabaseProcessorBuilder *FBuilder;
  protocol::TFBCustomLogger *FLogger = nullptr;
  TFBDatabaseLogLevel FLogLevel = dllDisable;
};

// Makes the processors; the service configures one.
// Thread rule: CreateProcessor may be called from any connection thread
// once the builder is configured.
class TFBCustomDatabaseProcessorBuilder {
public:
  virtual ~TFBCustomDatabaseProcessorBuilder() = default;
  // A new processor owned by the caller, or none when the builder cannot
  // make one. Name is a label for file names (the peer's address, "p" and
  // its port; "MailSender"; "LoggerDatabase").
  virtual std::unique_ptr<TFBCustomDatabaseProcessor> CreateProcessor(const std::string &Name) = 0;
};

} // namespace zel::db
