// The database components of the processor's data module, on the Firebird 3
// OO API: a database connection, its one transaction, statements (the
// select dataset and the execute query) and the SQL log.
// Thread rule: the components of one data module are used by one thread at
// a time; separate data modules never share state.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dbschema/DbValue.h"

namespace Firebird {
class IAttachment;
class ITransaction;
class IStatement;
class IResultSet;
class IMessageMetadata;
} // namespace Firebird

namespace zel::db {

namespace fb {
class TStatus;
}
class TFBDatabase;
class TFBTransaction;

// A component of a data module, found by its name.
class TFBComponent {
public:
  explicit TFBComponent(std::string Name) : FName(std::move(Name)) {}
  virtual ~TFBComponent() = default;
  TFBComponent(const TFBComponent &) = delete;
  TFBComponent &operator=(const TFBComponent &) = delete;
  const std::string &Name() const { return FName; }

private:
  std::string FName;
};

// The SQL log of one processor: one file, written only while active; the
// file is created with mode 0600. Values of parameters whose name holds
// "PSW" or "PASS" are never written.
class TFBSQLLogger : public TFBComponent {
public:
  using TFBComponent::TFBComponent;
  void SetFileName(const std::string &FileName) { FFileName = FileName; }
  const std::string &FileName() const { return FFileName; }
  void SetActive(bool Active) { FActive = Active; }
  bool Active() const { return FActive; }
  // Appends a time-stamped line when active; write failures are ignored
  // (the log never makes a statement fail).
  void Log(const std::string &Text);
  void LogStatement(const std::string &SQL,
                    const std::vector<std::pair<std::string, TDbValue>> &Params);

private:
  std::string FFileName;
  bool FActive = false;
};

// A result column as the select describes it.
struct TFBColumn {
  std::string Name;     // the column's alias (its label in the select)
  unsigned SqlType = 0; // engine type without the null bit (SQL_LONG ...)
  int Scale = 0;
  int SubType = 0;
  unsigned Length = 0; // bytes
  unsigned CharSet = 0;
  unsigned CharLength = 0; // characters, for text types
};

// Where a result column lies in the output message of a statement.
struct TFBColumnSlot {
  unsigned Offset = 0;
  unsigned NullOffset = 0;
  unsigned Type = 0; // without the null bit
};

// A prepared engine statement with its described output, as a connection's
// statement cache keeps it between uses. Owns its engine objects while it
// lies in the cache; moved out whole to the statement that uses it.
struct TFBPreparedStatement {
  std::string SQL; // the engine's text
  Firebird::IStatement *Statement = nullptr;
  Firebird::IMessageMetadata *OutMeta = nullptr;
  std::vector<TFBColumn> Columns;
  std::vector<TFBColumnSlot> Slots;
  unsigned OutLength = 0;
  unsigned Type = 0;
  uint64_t Generation = 0; // MetadataGeneration() when it was prepared
  void Release();
};

// Counts the metadata changes (DDL) run by this process on any connection;
// a cached statement prepared before the last change is prepared anew.
uint64_t MetadataGeneration();
void NoteMetadataChange();

// The connection to one database. Connect, Create and Drop fail with
// EFBEngineError; a connect closes an earlier connection first.
class TFBDatabase : public TFBComponent {
public:
  using TFBComponent::TFBComponent;
  ~TFBDatabase() override;

  // Opens host:path (bare path with an empty host: the embedded engine),
  // credentials in the parameter block. CharSet empty = NONE.
  void Connect(const std::string &Host, const std::string &Path, const std::string &User,
               const std::string &Password, const std::string &CharSet = {});
  // Creates and opens a new database: dialect 3, page size 16384,
  // default character set NONE, owned by User.
  void Create(const std::string &Host, const std::string &Path, const std::string &User,
              const std::string &Password);
  // Opens the database and deletes its file.
  void Drop(const std::string &Host, const std::string &Path, const std::string &User,
            const std::string &Password);
  // Ends open statements, rolls back the open transaction, detaches.
  void Close();
  bool Connected() const { return FAttachment != nullptr; }
  Firebird::IAttachment *Attachment() const { return FAttachment; }

  // The compression of BLOBs of subtype -15: switched on by every connect.
  bool BlobCompression() const { return FBlobCompression; }
  void SetBlobCompression(bool On) { FBlobCompression = On; }

  void SetSQLLogger(TFBSQLLogger *Logger) { FLogger = Logger; }
  TFBSQLLogger *SQLLogger() const { return FLogger; }

  // The statement cache: at most Size prepared statements of this
  // connection kept for reuse by their SQL text (0, the default: none).
  // Each cached statement is used by one statement object at a time; the
  // cache is emptied on Close, on a failed statement and on DDL.
  void SetStatementCacheSize(size_t Size);
  size_t StatementCacheSize() const { return FCacheSize; }
  size_t CachedStatements() const { return FCache.size(); }
  // Takes the cached statement of SQL out of the cache into Out; false
  // when there is none (or only one prepared before a metadata change).
  bool TakeCachedStatement(const std::string &SQL, TFBPreparedStatement &Out);
  // Keeps S for reuse, the least recently used one leaving a full cache;
  // releases S when caching is off or the connection is closed.
  void CacheStatement(TFBPreparedStatement &&S);
  void ClearStatementCache();

  // Components that hold engine objects of this connection register here
  // so that Close ends them first.
  void AddDependent(class TFBDependent *D);
  void RemoveDependent(class TFBDependent *D);

private:
  void Attach(const std::string &Name, bool Create, const std::string &User,
              const std::string &Password, const std::string &CharSet);
  Firebird::IAttachment *FAttachment = nullptr;
  bool FBlobCompression = true;
  TFBSQLLogger *FLogger = nullptr;
  std::vector<class TFBDependent *> FDependents;
  size_t FCacheSize = 0;
  std::list<TFBPreparedStatement> FCache; // most recently used first
};

// Something that holds engine objects of a connection: it registers with
// the connection for its whole life.
class TFBDependent {
public:
  explicit TFBDependent(TFBDatabase *Database) : FDependsOn(Database) {
    if (FDependsOn)
      FDependsOn->AddDependent(this);
  }
  virtual ~TFBDependent() {
    if (FDependsOn)
      FDependsOn->RemoveDependent(this);
  }
  TFBDependent(const TFBDependent &) = delete;
  TFBDependent &operator=(const TFBDependent &) = delete;
  // Frees every engine object; called before the connection closes.
  virtual void BeforeDisconnect() = 0;

private:
  TFBDatabase *FDependsOn;
};

// The connection's one transaction: read committed, record version, no
// wait, read-write.
class TFBTransaction : public TFBComponent, public TFBDependent {
public:
  TFBTransaction(std::string Name, TFBDatabase *Database);
  ~TFBTransaction() override;
  TFBDatabase *Database() const { return FDatabase; }
  void Start();    // EFBEngineError; a no-op when active
  void Commit();   // no effect when not active
  void Rollback(); // no effect when not active; never throws
  bool Active() const { return FHandle != nullptr; }
  Firebird::ITransaction *Handle() const { return FHandle; }
  void BeforeDisconnect() override { Rollback(); }
  // The transaction ran DDL: its commit makes cached statements stale.
  void MarkMetadataChanged() { FChangedMetadata = true; }

private:
  TFBDatabase *FDatabase;
  Firebird::ITransaction *FHandle = nullptr;
  bool FChangedMetadata = false;
};

// One SQL statement with named parameters. A statement that is not run
// inside an active transaction runs in one of its own, committed after an
// execute or when the select is closed. Engine failures: EFBEngineError.
class TFBStatement : public TFBComponent, public TFBDependent {
public:
  TFBStatement(std::string Name, TFBDatabase *Database, TFBTransaction *Transaction);
  ~TFBStatement() override;

  // Replaces the statement and clears its parameter values.
  void SetSQL(const std::string &SQL);
  const std::string &SQL() const { return FSQL; }
  void Prepare();
  bool Prepared() const { return FStatement != nullptr; }
  // The parameter names of the statement, upper-cased, each once.
  std::vector<std::string> ParamNames() const;
  // Binds a value to every use of the name (any letter case). A name the
  // statement does not use is ignored (returns false).
  bool SetParam(const std::string &Name, const TDbValue &Value);

  // Runs a statement that returns no rows (a select is opened and closed).
  void Execute();
  // Opens the select; Fetch moves to the next row (false at the end).
  void Open();
  bool Fetch();
  void Close();
  bool IsOpen() const { return FCursor != nullptr; }
  const std::vector<TFBColumn> &Columns() const { return FColumns; }
  // Values of the current row, one per column.
  const std::vector<TDbValue> &Row() const { return FRow; }
  // Moves the values of the current row to the end of Out (the row's own
  // values are then unspecified until the next Fetch).
  void MoveRowTo(std::vector<TDbValue> &Out) {
    for (TDbValue &V : FRow)
      Out.push_back(std::move(V));
  }
  // Engine statement type (isc_info_sql_stmt_...), after Prepare.
  unsigned StatementType() const { return FType; }

  void BeforeDisconnect() override;

private:
  void EnsurePrepared();
  void BeginWork();
  void EndWork(bool Success);
  void FreeStatement();
  Firebird::IMessageMetadata *BuildInput(std::vector<unsigned char> &Buffer);
  void DescribeOutput();
  void DecodeRow();
  void LogRun() const;
  // Engine failure: the statement and the connection's cache are dropped.
  void Spoil();
  // Prepares, starts the work, binds the values and runs Step; a failure
  // ends the statement's own work.
  void RunWithInput(
      const std::function<void(Firebird::IMessageMetadata *InMeta, unsigned char *In)> &Step);

  TFBDatabase *FDatabase;
  TFBTransaction *FTransaction;
  std::string FSQL;
  std::string FEngineSQL;
  std::vector<std::string> FNames;
  std::map<std::string, TDbValue> FValues;
  Firebird::IStatement *FStatement = nullptr;
  Firebird::IMessageMetadata *FOutMeta = nullptr;
  std::vector<unsigned char> FOutBuffer;
  std::vector<TFBColumn> FColumns;
  // Where each column lies in FOutBuffer, read once per statement rather
  // than asked of the engine for every row.
  std::vector<TFBColumnSlot> FSlots;
  uint64_t FGeneration = 0;
  // Whether the prepared statement may go back into the connection's cache.
  bool FReusable = false;
  std::vector<TDbValue> FRow;
  Firebird::IResultSet *FCursor = nullptr;
  // Reused by every fetch: a status object a row would cost an allocation.
  std::unique_ptr<fb::TStatus> FFetchStatus;
  unsigned FType = 0;
  bool FOwnTransaction = false;
};

} // namespace zel::db
