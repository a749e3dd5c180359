// The database processor on Firebird 3 and the builder that makes one per
// connection from the data-module prototype.
#pragma once

#include <ctime>
#include <memory>
#include <string>

#include "dbschema/DataModule.h"
#include "dbschema/DatabaseProcessor.h"

namespace zel::db {

class TFBFIBDatabaseProcessorBuilder;

// The backup file of the database at Path: Folder (empty: the database's
// folder) with a trailing "/", the database's file name without its
// extension, "_", Time as "yyyy_mm_dd_hh_nn_ss", and ".gbk".
std::string MakeBackupFileName(const std::string &Path, const std::string &Folder,
                               const std::tm &Time);

// The Firebird processor: the operations of TFBCustomDatabaseProcessor on
// the components of its own data module. An empty host opens the bare path
// in the embedded engine; "host:path" goes to a server. BLOBs of subtype
// -15 are stored compressed and read back decompressed. A statement run
// with no active transaction runs in one of its own.
// Thread rule: one thread at a time, as for every processor.
class TFBFIBDatabaseProcessor : public TFBCustomDatabaseProcessor {
public:
  // Takes the data module; its components are looked up by the builder's
  // names (any may be missing), its connection's statement cache sized by
  // the builder.
  TFBFIBDatabaseProcessor(TFBFIBDatabaseProcessorBuilder *Builder,
                          std::unique_ptr<Tdm_db_prototype> DataModule);
  ~TFBFIBDatabaseProcessor() override;

  void SetLogLevel(TFBDatabaseLogLevel Level) override;
  void SetSQL(const std::string &Text) override;
  std::string GetSQL() const override;
  bool IsSelect() const override { return FIsSelect; }
  void DoConnect(const std::string &Host, const std::string &Path, const std::string &User,
                 const std::string &Password) override;
  void CreateDatabase(const std::string &Host, const std::string &Path, const std::string &User,
                      const std::string &Password) override;
  void DropDatabase(const std::string &Host, const std::string &Path, const std::string &User,
                    const std::string &Password) override;
  void ExecuteScript(const std::string &Host, const std::string &Path, const std::string &User,
                     const std::string &Password, const std::string &Script) override;
  // The file is Folder (or the database's folder) + the database's file
  // name without extension + "_yyyy_mm_dd_hh_nn_ss.gbk", written by the
  // engine through its services interface.
  std::string BackupDatabase(const std::string &Host, const std::string &Path,
                             const std::string &User, const std::string &Password,
                             const std::string &Folder) override;
  void Disconnect() override;
  bool Connected() const override;
  void ExecuteScalar(const std::string &SQL, TDbValue &Value) override;
  void StartTransaction() override;
  void Commit() override;
  void Rollback() override;
  bool InTransaction() const override;
  void CloseDataSet() override;
  void Prepare() override;
  void OpenInto(protocol::TMemData *Target) override;
  void OpenWindowed(protocol::TMemData &Window, int WindowRows,
                    const std::function<void(protocol::TMemData &)> &Flush) override;
  void Execute() override;
  void SetParam(const protocol::TFBParam &Param) override;
  void SetParamValue(const std::string &Name, const TDbValue &Value) override;
  void SetParamStream(const std::string &Name, const protocol::TMemoryStream &Stream) override;

  // The processor's own data module and its components (none when absent).
  Tdm_db_prototype *DataModule() const { return FDataModule.get(); }
  TFBDatabase *Database() const { return FDatabase; }
  TFBTransaction *Transaction() const { return FTransaction; }
  TIBEScript *Script() const { return FScript; }
  TFBDataSet *DataSet() const { return FDataSet; }
  TFBQuery *Query() const { return FQuery; }
  TFBSQLLogger *SQLLogger() const { return FSQLLogger; }

private:
  TFBStatement *Current() const;
  // OpenInto, flushing through Flush every WindowRows records when
  // WindowRows > 0.
  void Fill(protocol::TMemData *Target, int WindowRows,
            const std::function<void(protocol::TMemData &)> &Flush);
  // The rest of a long windowed select: fetched here, put into the window
  // by Put on a filler thread. A failure of either side ends both and is
  // rethrown here.
  void FillPiped(TFBStatement &S, size_t Columns, const std::function<bool(const TDbValue *)> &Put);

  std::unique_ptr<Tdm_db_prototype> FDataModule;
  bool FIsSelect = false;
  TFBDatabase *FDatabase = nullptr;
  TFBTransaction *FTransaction = nullptr;
  TIBEScript *FScript = nullptr;
  TFBDataSet *FDataSet = nullptr;
  TFBQuery *FQuery = nullptr;
  TFBSQLLogger *FSQLLogger = nullptr;
};

// Makes Firebird processors, each with a private instance of the prototype.
// Thread rule: configure it before the server starts; CreateProcessor may
// then be called from any thread.
class TFBFIBDatabaseProcessorBuilder : public TFBCustomDatabaseProcessorBuilder {
public:
  // Component names looked up in each processor's data module.
  std::string DatabaseName = "db";
  std::string TransactionName = "tr";
  std::string ScriptName = "ib_script";
  std::string DataSetName = "ds";
  std::string QueryName = "qr";
  std::string SQLLoggerName = "sql_log";
  // The folder of the SQL logs ("BridgeSQL_<time>_<name>.log").
  std::string LogPath;
  // Prepared statements each processor's connection keeps for reuse.
  size_t StatementCacheSize = 32;

  // The prototype is watched, not owned: once it is destroyed the builder
  // has none and makes no processors.
  void SetDataModulePrototype(const std::shared_ptr<Tdm_db_prototype> &Prototype) {
    FPrototype = Prototype;
  }
  std::shared_ptr<Tdm_db_prototype> DataModulePrototype() const { return FPrototype.lock(); }

  // A processor with a new instance of the prototype's class and its SQL
  // log file set (logging off); none without a prototype.
  std::unique_ptr<TFBCustomDatabaseProcessor> CreateProcessor(const std::string &Name) override;

private:
  std::weak_ptr<Tdm_db_prototype> FPrototype;
};

} // namespace zel::db
