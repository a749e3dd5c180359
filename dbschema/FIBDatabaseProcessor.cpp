#include "dbschema/FIBDatabaseProcessor.h"

#include <ibase.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "dbschema/ErrorMapping.h"
#include "dbschema/FbEngine.h"
#include "dbschema/FieldTypes.h"
#include "dbschema/SqlText.h"
#include "platform/Exception.h"
#include "platform/Text.h"
#include "protocol/MemData.h"
#include "protocol/MemoryStream.h"
#include "protocol/Param.h"

namespace zel::db {

using platform::ClassNameOf;
using protocol::EFBException;

namespace {

// Name and folder (with its trailing delimiter) of a database path; a
// server's path may use either delimiter.
void SplitPath(const std::string &Path, std::string &Folder, std::string &Name) {
  const size_t Slash = Path.find_last_of("/\\");
  Folder = Slash == std::string::npos ? std::string() : Path.substr(0, Slash + 1);
  Name = Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

std::string EngineErrorText(const EFBEngineError &E) {
  return "InterBase Error(" + std::to_string(E.ErrorCode()) + "): " + E.what();
}

std::tm LocalNow(int *Millis = nullptr) {
  using namespace std::chrono;
  const auto Now = system_clock::now();
  const std::time_t T = system_clock::to_time_t(Now);
  std::tm Tm{};
  localtime_r(&T, &Tm);
  if (Millis)
    *Millis = static_cast<int>(duration_cast<milliseconds>(Now.time_since_epoch()).count() % 1000);
  return Tm;
}

// Runs Fn; engine errors that are business rules or lock conflicts become
// code 9, every other failure passes unchanged.
template <class F> void Mapped(F &&Fn) {
  try {
    Fn();
  } catch (const EFBEngineError &E) {
    if (auto M = MapEngineError(E))
      throw *M;
    throw;
  }
}

} // namespace

std::string MakeBackupFileName(const std::string &Path, const std::string &Folder,
                               const std::tm &Time) {
  std::string DbFolder, Name;
  SplitPath(Path, DbFolder, Name);
  std::string Dir = Folder.empty() ? DbFolder : Folder;
  if (!Dir.empty() && Dir.back() != '/' && Dir.back() != '\\')
    Dir += '/';
  const size_t Dot = Name.rfind('.');
  if (Dot != std::string::npos)
    Name.erase(Dot);
  char Stamp[32];
  std::strftime(Stamp, sizeof Stamp, "%Y_%m_%d_%H_%M_%S", &Time);
  return Dir + Name + "_" + Stamp + ".gbk";
}

// --- TFBFIBDatabaseProcessor -------------------------------------------------

TFBFIBDatabaseProcessor::TFBFIBDatabaseProcessor(TFBFIBDatabaseProcessorBuilder *Builder,
                                                 std::unique_ptr<Tdm_db_prototype> DataModule)
    : TFBCustomDatabaseProcessor(Builder), FDataModule(std::move(DataModule)) {
  if (!FDataModule)
    return;
  TFBFIBDatabaseProcessorBuilder Defaults;
  const TFBFIBDatabaseProcessorBuilder &B = Builder ? *Builder : Defaults;
  Tdm_db_prototype &M = *FDataModule;
  FDatabase = dynamic_cast<TFBDatabase *>(M.FindComponent(B.DatabaseName));
  FTransaction = dynamic_cast<TFBTransaction *>(M.FindComponent(B.TransactionName));
  FScript = dynamic_cast<TIBEScript *>(M.FindComponent(B.ScriptName));
  FDataSet = dynamic_cast<TFBDataSet *>(M.FindComponent(B.DataSetName));
  FQuery = dynamic_cast<TFBQuery *>(M.FindComponent(B.QueryName));
  FSQLLogger = dynamic_cast<TFBSQLLogger *>(M.FindComponent(B.SQLLoggerName));
  if (FDatabase)
    FDatabase->SetStatementCacheSize(B.StatementCacheSize);
}

TFBFIBDatabaseProcessor::~TFBFIBDatabaseProcessor() {
  // the data module's components end their engine objects themselves
  FDataModule.reset();
}

void TFBFIBDatabaseProcessor::SetLogLevel(TFBDatabaseLogLevel Level) {
  TFBCustomDatabaseProcessor::SetLogLevel(Level);
  if (!FSQLLogger)
    return;
  if (Level == dllDisable)
    FSQLLogger->SetActive(false);
  else if (Level == dllNormal)
    FSQLLogger->SetActive(true);
}

TFBStatement *TFBFIBDatabaseProcessor::Current() const {
  TFBStatement *S = FIsSelect ? static_cast<TFBStatement *>(FDataSet) : FQuery;
  if (!S)
    throw EFBException(protocol::fbePBSQLQueryError,
                       FIsSelect ? "DataSet processor is not ready" : "Query processor not ready");
  return S;
}

void TFBFIBDatabaseProcessor::SetSQL(const std::string &Text) {
  if (FDataSet)
    FDataSet->SetSQL({});
  if (FQuery)
    FQuery->SetSQL({});
  const std::string T = platform::Trim(Text);
  FIsSelect = platform::SameTextAscii(std::string_view(T).substr(0, 6), "select");
  Current()->SetSQL(Text);
}

std::string TFBFIBDatabaseProcessor::GetSQL() const {
  return FDataSet ? FDataSet->SQL() : std::string();
}

namespace {

// Runs an open or a create: the file error Errno gives Special with "Database
// with name '<file>' at '<folder>' " and Wording; other engine errors give
// Other with the engine's code and message; any other failure Other with
// its class name and message.
template <class F>
void OpenOrCreate(F &&Fn, const std::string &Path, int Errno, protocol::TFBErrorCode Special,
                  const char *Wording, protocol::TFBErrorCode Other) {
  try {
    Fn();
  } catch (const EFBEngineError &E) {
    if (E.ErrorCode() == fbIOError && E.Errno() == Errno) {
      std::string Folder, Name;
      SplitPath(Path, Folder, Name);
      throw EFBException(Special,
                         "Database with name '" + Name + "' at '" + Folder + "' " + Wording);
    }
    throw EFBException(Other, EngineErrorText(E));
  } catch (const std::exception &E) {
    throw EFBException(Other, ClassNameOf(E) + ": " + E.what());
  }
}

} // namespace

void TFBFIBDatabaseProcessor::DoConnect(const std::string &Host, const std::string &Path,
                                        const std::string &User, const std::string &Password) {
  OpenOrCreate(
      [&] {
        if (!FDatabase)
          throw std::runtime_error("Database processor is not ready");
        FDatabase->Connect(Host, Path, User, Password);
      },
      Path, ENOENT, protocol::fbeDBNotExist, "doesn't exists.", protocol::fbeDBOpenError);
}

void TFBFIBDatabaseProcessor::CreateDatabase(const std::string &Host, const std::string &Path,
                                             const std::string &User, const std::string &Password) {
  OpenOrCreate(
      [&] {
        if (!FDatabase)
          throw std::runtime_error("Database processor is not ready");
        FDatabase->Create(Host, Path, User, Password);
      },
      Path, EEXIST, protocol::fbeDBAlreadyExist, "already exists.", protocol::fbeDBCreateError);
}

void TFBFIBDatabaseProcessor::DropDatabase(const std::string &Host, const std::string &Path,
                                           const std::string &User, const std::string &Password) {
  try {
    if (!FDatabase)
      throw std::runtime_error("Database processor is not ready");
    FDatabase->Drop(Host, Path, User, Password);
  } catch (const std::exception &E) {
    throw EFBException(protocol::fbeDBDropError, ClassNameOf(E) + ": " + E.what());
  }
}

void TFBFIBDatabaseProcessor::ExecuteScript(const std::string &Host, const std::string &Path,
                                            const std::string &User, const std::string &Password,
                                            const std::string &Script) {
  try {
    Disconnect();
    if (!FScript)
      throw std::runtime_error("Script processor is not ready");
    FScript->SetText(Script);
    FScript->SetConnection(Host, Path, User, Password);
    FScript->Execute();
  } catch (const std::exception &E) {
    throw EFBException(protocol::fbeDBScriptError, ClassNameOf(E) + ": " + E.what());
  }
}

std::string TFBFIBDatabaseProcessor::BackupDatabase(const std::string &Host,
                                                    const std::string &Path,
                                                    const std::string &User,
                                                    const std::string &Password,
                                                    const std::string &Folder) {
  using namespace Firebird;
  const std::string File = MakeBackupFileName(Path, Folder, LocalNow());
  try {
    fb::Guard([&] {
      fb::TStatus St;
      IXpbBuilder *Spb = fb::Util()->getXpbBuilder(&St, IXpbBuilder::SPB_ATTACH, nullptr, 0);
      IService *Svc = nullptr;
      try {
        if (!User.empty())
          Spb->insertString(&St, isc_spb_user_name, User.c_str());
        if (!Password.empty())
          Spb->insertString(&St, isc_spb_password, Password.c_str());
        const std::string Manager = Host.empty() ? "service_mgr" : Host + ":service_mgr";
        Svc = fb::Provider()->attachServiceManager(&St, Manager.c_str(), Spb->getBufferLength(&St),
                                                   Spb->getBuffer(&St));
      } catch (...) {
        Spb->dispose();
        throw;
      }
      Spb->dispose();
      IXpbBuilder *Start = fb::Util()->getXpbBuilder(&St, IXpbBuilder::SPB_START, nullptr, 0);
      try {
        Start->insertTag(&St, isc_action_svc_backup);
        Start->insertString(&St, isc_spb_dbname, Path.c_str());
        Start->insertString(&St, isc_spb_bkp_file, File.c_str());
        Start->insertTag(&St, isc_spb_verbose);
        Svc->start(&St, Start->getBufferLength(&St), Start->getBuffer(&St));
        // read the verbose output to its end; it says nothing we keep
        const unsigned char Items[] = {isc_info_svc_line};
        std::vector<unsigned char> Out(64000);
        for (;;) {
          Svc->query(&St, 0, nullptr, sizeof Items, Items, static_cast<unsigned>(Out.size()),
                     Out.data());
          if (Out[0] != isc_info_svc_line)
            break;
          const unsigned Len = Out[1] | (Out[2] << 8);
          if (Len == 0)
            break;
        }
      } catch (...) {
        Start->dispose();
        Svc->release();
        throw;
      }
      Start->dispose();
      Svc->detach(&St);
    });
    // the engine writes the file on its own machine; here we can check it
    struct stat Info {};
    if (Host.empty() && ::stat(File.c_str(), &Info) != 0)
      throw std::runtime_error("The backup file " + File + " was not written.");
  } catch (const std::exception &E) {
    throw EFBException(protocol::fbeDBBackupError, ClassNameOf(E) + ": " + E.what());
  }
  return File;
}

void TFBFIBDatabaseProcessor::Disconnect() {
  if (FDatabase && FDatabase->Connected())
    FDatabase->Close();
}

bool TFBFIBDatabaseProcessor::Connected() const { return FDatabase && FDatabase->Connected(); }

void TFBFIBDatabaseProcessor::ExecuteScalar(const std::string &SQL, TDbValue &Value) {
  if (!Connected())
    return;
  try {
    // a statement of its own, so the current statement stays as it is
    TFBStatement S("scalar", FDatabase, FTransaction);
    S.SetSQL(SQL);
    S.Open();
    TDbValue V;
    if (S.Fetch() && !S.Row().empty())
      V = S.Row()[0];
    S.Close();
    Value = V;
  } catch (const std::exception &E) {
    throw EFBException(protocol::fbeQueryValueError, ClassNameOf(E) + ": " + E.what());
  }
}

void TFBFIBDatabaseProcessor::StartTransaction() {
  if (!FTransaction)
    throw EFBException(protocol::fbePBSQLQueryError, "Transaction processor is not ready");
  FTransaction->Start();
}

void TFBFIBDatabaseProcessor::Commit() {
  if (FTransaction && FTransaction->Active())
    FTransaction->Commit();
}

void TFBFIBDatabaseProcessor::Rollback() {
  if (FTransaction && FTransaction->Active())
    FTransaction->Rollback();
}

bool TFBFIBDatabaseProcessor::InTransaction() const {
  return FTransaction && FTransaction->Active();
}

void TFBFIBDatabaseProcessor::CloseDataSet() {
  if (FDataSet)
    FDataSet->Close();
}

void TFBFIBDatabaseProcessor::Prepare() { Current()->Prepare(); }

void TFBFIBDatabaseProcessor::Execute() {
  TFBStatement *S = Current();
  Mapped([&] { S->Execute(); });
}

void TFBFIBDatabaseProcessor::OpenInto(protocol::TMemData *Target) { Fill(Target, 0, {}); }

void TFBFIBDatabaseProcessor::OpenWindowed(protocol::TMemData &Window, int WindowRows,
                                           const std::function<void(protocol::TMemData &)> &Flush) {
  Fill(&Window, std::max(WindowRows, 1), Flush);
}

namespace {

// Rows a windowed select hands from the thread that fetches them to the one
// that fills the window: batches of the values of PipeBatchRows rows, at
// most PipeBatches of them waiting, so memory stays bounded whichever side
// is slower.
constexpr size_t PipeBatchRows = 256;
constexpr size_t PipeBatches = 8;

class TRowPipe {
public:
  // False once the pipe is stopped: the batch is dropped.
  bool Push(std::vector<TDbValue> &&Batch) {
    std::unique_lock<std::mutex> G(FLock);
    FChanged.wait(G, [&] { return FStopped || FBatches.size() < PipeBatches; });
    if (FStopped)
      return false;
    FBatches.push_back(std::move(Batch));
    FChanged.notify_all();
    return true;
  }
  // The next batch; false when the pipe is closed and empty, or stopped.
  bool Pop(std::vector<TDbValue> &Batch) {
    std::unique_lock<std::mutex> G(FLock);
    FChanged.wait(G, [&] { return FStopped || FClosed || !FBatches.empty(); });
    if (FStopped || FBatches.empty())
      return false;
    Batch = std::move(FBatches.front());
    FBatches.pop_front();
    FChanged.notify_all();
    return true;
  }
  // No more batches will come.
  void Close() {
    std::lock_guard<std::mutex> G(FLock);
    FClosed = true;
    FChanged.notify_all();
  }
  // One side failed: both stop at once.
  void Stop() {
    std::lock_guard<std::mutex> G(FLock);
    FStopped = true;
    FChanged.notify_all();
  }

private:
  std::mutex FLock;
  // guarded by FLock
  std::condition_variable FChanged;
  std::deque<std::vector<TDbValue>> FBatches;
  bool FClosed = false;
  bool FStopped = false;
};

} // namespace

void TFBFIBDatabaseProcessor::Fill(protocol::TMemData *Target, int WindowRows,
                                   const std::function<void(protocol::TMemData &)> &Flush) {
  TFBStatement *S = Current();
  Mapped([&] {
    try {
      S->Open();
      if (Target && (Target->FieldCount() < 2 || Target->RecordCount() == 0)) {
        // the target takes the select's fields
        Target->Close();
        Target->ClearFields();
        for (const TFBColumn &C : S->Columns()) {
          const TFBFieldDef D = FieldDefOf(C);
          if (!Target->FindField(C.Name))
            Target->AddField(C.Name, D.Type, D.Size);
        }
      }
      std::vector<protocol::TField *> Fields;
      if (Target) {
        for (const TFBColumn &C : S->Columns())
          Fields.push_back(Target->FindField(C.Name));
        if (!Target->Active())
          Target->Open();
      }
      // Appends one row; true when that filled the window, which was then
      // flushed.
      const auto Put = [&](const TDbValue *Row) {
        Target->Append();
        for (size_t I = 0; I < Fields.size(); ++I) {
          if (!Fields[I] || Fields[I]->FieldKind() != protocol::fkData)
            continue;
          try {
            Fields[I]->SetAsVariant(ToVariant(Row[I]));
          } catch (const protocol::Exception &) {
            // a value the field's type cannot hold stays null
          }
        }
        Target->Post();
        if (WindowRows <= 0 || Target->RecordCount() < WindowRows)
          return false;
        Flush(*Target);
        Target->EmptyTable();
        return true;
      };
      bool Long = false;
      while (!Long && S->Fetch())
        Long = Target && Put(S->Row().data());
      if (Long)
        FillPiped(*S, Fields.size(), Put);
      if (Target && WindowRows > 0) {
        Flush(*Target);
        Target->EmptyTable();
      }
    } catch (...) {
      S->Close();
      if (Target && Target->State() != protocol::dsBrowse && Target->Active())
        Target->Cancel();
      throw;
    }
    S->Close();
  });
}

void TFBFIBDatabaseProcessor::FillPiped(TFBStatement &S, size_t Columns,
                                        const std::function<bool(const TDbValue *)> &Put) {
  if (Columns == 0)
    return;
  // This thread goes on fetching (the engine's share of a long select);
  // a filler thread turns the rows into the window and flushes it.
  TRowPipe Pipe;
  std::exception_ptr Failure;
  std::thread Filler([&] {
    try {
      std::vector<TDbValue> Batch;
      while (Pipe.Pop(Batch))
        for (size_t R = 0; R + Columns <= Batch.size(); R += Columns)
          Put(&Batch[R]);
    } catch (...) {
      Failure = std::current_exception();
      Pipe.Stop();
    }
  });
  try {
    std::vector<TDbValue> Batch;
    Batch.reserve(PipeBatchRows * Columns);
    bool Open = true;
    while (Open && S.Fetch()) {
      S.MoveRowTo(Batch);
      if (Batch.size() < PipeBatchRows * Columns)
        continue;
      Open = Pipe.Push(std::move(Batch));
      Batch = {};
      Batch.reserve(PipeBatchRows * Columns);
    }
    if (Open && !Batch.empty())
      Pipe.Push(std::move(Batch));
    Pipe.Close();
  } catch (...) {
    Pipe.Stop();
    Filler.join();
    throw;
  }
  Filler.join();
  if (Failure)
    std::rethrow_exception(Failure);
}

void TFBFIBDatabaseProcessor::SetParam(const protocol::TFBParam &Param) {
  TDbValue V;
  switch (Param.Kind()) {
  case protocol::vkNone: return;
  case protocol::vkInteger: V = TDbValue::Integer(Param.GetAsInteger()); break;
  case protocol::vkFloat: V = TDbValue::Float(Param.GetAsFloat()); break;
  case protocol::vkDateTime: V = TDbValue::DateTime(Param.GetAsDateTime()); break;
  case protocol::vkString: V = TDbValue::String(Param.GetAsString()); break;
  case protocol::vkBlob: V = TDbValue::Blob(Param.GetValueStream()); break;
  case protocol::vkNull: break;
  }
  Current()->SetParam(Param.Name(), V);
}

void TFBFIBDatabaseProcessor::SetParamValue(const std::string &Name, const TDbValue &Value) {
  Current()->SetParam(Name, Value);
}

void TFBFIBDatabaseProcessor::SetParamStream(const std::string &Name,
                                             const protocol::TMemoryStream &Stream) {
  Current()->SetParam(Name, TDbValue::Blob(Stream.Bytes()));
}

// --- TFBFIBDatabaseProcessorBuilder -------------------------------------------

std::unique_ptr<TFBCustomDatabaseProcessor>
TFBFIBDatabaseProcessorBuilder::CreateProcessor(const std::string &Name) {
  const std::shared_ptr<Tdm_db_prototype> Prototype = FPrototype.lock();
  if (!Prototype)
    return nullptr;
  auto P = std::make_unique<TFBFIBDatabaseProcessor>(this, Prototype->CreateInstance());
  if (TFBSQLLogger *L = P->SQLLogger()) {
    int Ms = 0;
    const std::tm Now = LocalNow(&Ms);
    char Stamp[40];
    std::strftime(Stamp, sizeof Stamp, "%Y-%m-%d-%H-%M-%S", &Now);
    char Full[48];
    std::snprintf(Full, sizeof Full, "%s-%03d", Stamp, Ms);
    std::string Label = Name;
    for (char &C : Label)
      if (C == '/' || C == '\\')
        C = '_';
    std::string Dir = LogPath;
    if (!Dir.empty() && Dir.back() != '/')
      Dir += '/';
    L->SetFileName(Dir + "BridgeSQL_" + Full + "_" + Label + ".log");
    L->SetActive(false);
  }
  return P;
}

} // namespace zel::db
