#include "dbschema/FBComponents.h"

#include <fcntl.h>
#include <ibase.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>

#include "dbschema/BlobCodec.h"
#include "dbschema/FbEngine.h"
#include "dbschema/SqlText.h"
#include "platform/DateTime.h"
#include "platform/Text.h"
#include "protocol/Logger.h"

namespace zel::db {

using namespace Firebird;

namespace {

constexpr unsigned kDialect = 3;
constexpr unsigned kMaxVarying = 32765;

bool IsSecretName(const std::string &Name) {
  const std::string U = platform::UpperAscii(Name);
  return U.find("PSW") != std::string::npos || U.find("PASS") != std::string::npos;
}

unsigned BytesPerChar(unsigned CharSet) {
  switch (CharSet) {
  case 3: return 3; // UNICODE_FSS
  case 4: return 4; // UTF8
  default: return 1;
  }
}

// A value of type T at P (message buffers are not aligned for it).
template <class T> T Load(const unsigned char *P) {
  T X;
  std::memcpy(&X, P, sizeof X);
  return X;
}

ISC_QUAD WriteBlob(IAttachment *Att, ITransaction *Tra, const std::string &Bytes) {
  fb::TStatus St;
  ISC_QUAD Id{};
  IBlob *Blob = Att->createBlob(&St, Tra, &Id, 0, nullptr);
  try {
    for (size_t Pos = 0; Pos < Bytes.size();) {
      const unsigned Part = static_cast<unsigned>(std::min<size_t>(Bytes.size() - Pos, 32768));
      Blob->putSegment(&St, Part, Bytes.data() + Pos);
      Pos += Part;
    }
    Blob->close(&St);
  } catch (...) {
    Blob->release();
    throw;
  }
  return Id;
}

std::string ReadBlob(IAttachment *Att, ITransaction *Tra, ISC_QUAD Id) {
  fb::TStatus St;
  IBlob *Blob = Att->openBlob(&St, Tra, &Id, 0, nullptr);
  std::string Out;
  try {
    char Buf[32768];
    for (;;) {
      unsigned Len = 0;
      const int Rc = Blob->getSegment(&St, sizeof Buf, Buf, &Len);
      if (Rc == IStatus::RESULT_NO_DATA)
        break;
      Out.append(Buf, Len);
    }
    Blob->close(&St);
  } catch (...) {
    Blob->release();
    throw;
  }
  return Out;
}

std::atomic<uint64_t> GMetadataGeneration{0};

// Statement kinds whose prepared form is worth keeping: DDL, transaction
// control and the like are prepared each time.
bool Cacheable(unsigned Type) {
  switch (Type) {
  case isc_info_sql_stmt_select:
  case isc_info_sql_stmt_select_for_upd:
  case isc_info_sql_stmt_insert:
  case isc_info_sql_stmt_update:
  case isc_info_sql_stmt_delete:
  case isc_info_sql_stmt_exec_procedure: return true;
  default: return false;
  }
}

} // namespace

uint64_t MetadataGeneration() { return GMetadataGeneration.load(std::memory_order_acquire); }
void NoteMetadataChange() { GMetadataGeneration.fetch_add(1, std::memory_order_acq_rel); }

void TFBPreparedStatement::Release() {
  if (OutMeta) {
    OutMeta->release();
    OutMeta = nullptr;
  }
  if (Statement) {
    Statement->release();
    Statement = nullptr;
  }
}

// --- TFBSQLLogger ------------------------------------------------------------

void TFBSQLLogger::Log(const std::string &Text) {
  if (!FActive || FFileName.empty())
    return;
  const int Fd = ::open(FFileName.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (Fd < 0)
    return;
  const std::string Line = protocol::FormatLogTime(protocol::NowAsDateTime()) + " " + Text + "\n";
  const ssize_t W = ::write(Fd, Line.data(), Line.size());
  (void)W;
  ::close(Fd);
}

void TFBSQLLogger::LogStatement(const std::string &SQL,
                                const std::vector<std::pair<std::string, TDbValue>> &Params) {
  if (!FActive)
    return;
  std::string Text = SQL;
  for (const auto &[Name, Value] : Params) {
    Text += "\n  :" + Name + " = ";
    if (IsSecretName(Name))
      Text += "***";
    else if (Value.IsNull())
      Text += "NULL";
    else if (Value.Kind() == dvBlob)
      Text += "<BLOB " + std::to_string(Value.Bytes().size()) + " bytes>";
    else
      Text += Value.AsString();
  }
  Log(Text);
}

// --- TFBDatabase -------------------------------------------------------------

TFBDatabase::~TFBDatabase() { Close(); }

void TFBDatabase::AddDependent(TFBDependent *D) { FDependents.push_back(D); }

void TFBDatabase::RemoveDependent(TFBDependent *D) {
  FDependents.erase(std::remove(FDependents.begin(), FDependents.end(), D), FDependents.end());
}

void TFBDatabase::Attach(const std::string &Name, bool Create, const std::string &User,
                         const std::string &Password, const std::string &CharSet) {
  fb::Guard([&] {
    fb::TStatus St;
    IXpbBuilder *Dpb = fb::Util()->getXpbBuilder(&St, IXpbBuilder::DPB, nullptr, 0);
    try {
      if (!User.empty())
        Dpb->insertString(&St, isc_dpb_user_name, User.c_str());
      if (!Password.empty())
        Dpb->insertString(&St, isc_dpb_password, Password.c_str());
      Dpb->insertString(&St, isc_dpb_lc_ctype, CharSet.empty() ? "NONE" : CharSet.c_str());
      if (Create) {
        Dpb->insertInt(&St, isc_dpb_page_size, 16384);
        Dpb->insertString(&St, isc_dpb_set_db_charset, "NONE");
      }
      Dpb->insertInt(&St, isc_dpb_sql_dialect, kDialect);
      const unsigned Len = Dpb->getBufferLength(&St);
      const unsigned char *Buf = Dpb->getBuffer(&St);
      FAttachment = Create ? fb::Provider()->createDatabase(&St, Name.c_str(), Len, Buf)
                           : fb::Provider()->attachDatabase(&St, Name.c_str(), Len, Buf);
    } catch (...) {
      Dpb->dispose();
      throw;
    }
    Dpb->dispose();
  });
  FBlobCompression = true;
}

void TFBDatabase::Connect(const std::string &Host, const std::string &Path, const std::string &User,
                          const std::string &Password, const std::string &CharSet) {
  Close();
  Attach(fb::ConnectionString(Host, Path), false, User, Password, CharSet);
}

void TFBDatabase::Create(const std::string &Host, const std::string &Path, const std::string &User,
                         const std::string &Password) {
  Close();
  Attach(fb::ConnectionString(Host, Path), true, User, Password, {});
}

void TFBDatabase::Drop(const std::string &Host, const std::string &Path, const std::string &User,
                       const std::string &Password) {
  Connect(Host, Path, User, Password);
  fb::Guard([&] {
    fb::TStatus St;
    FAttachment->dropDatabase(&St); // releases the attachment
    FAttachment = nullptr;
  });
}

void TFBDatabase::SetStatementCacheSize(size_t Size) {
  FCacheSize = Size;
  while (FCache.size() > FCacheSize) {
    FCache.back().Release();
    FCache.pop_back();
  }
}

bool TFBDatabase::TakeCachedStatement(const std::string &SQL, TFBPreparedStatement &Out) {
  const auto It = std::find_if(FCache.begin(), FCache.end(),
                               [&](const TFBPreparedStatement &P) { return P.SQL == SQL; });
  if (It == FCache.end())
    return false;
  if (It->Generation != MetadataGeneration()) {
    It->Release();
    FCache.erase(It);
    return false;
  }
  Out = std::move(*It);
  FCache.erase(It);
  return true;
}

void TFBDatabase::CacheStatement(TFBPreparedStatement &&S) {
  if (FCacheSize == 0 || !FAttachment || S.Generation != MetadataGeneration()) {
    S.Release();
    return;
  }
  FCache.push_front(std::move(S));
  S.Statement = nullptr;
  S.OutMeta = nullptr;
  while (FCache.size() > FCacheSize) {
    FCache.back().Release();
    FCache.pop_back();
  }
}

void TFBDatabase::ClearStatementCache() {
  for (TFBPreparedStatement &P : FCache)
    P.Release();
  FCache.clear();
}

void TFBDatabase::Close() {
  if (!FAttachment)
    return;
  for (auto It = FDependents.rbegin(); It != FDependents.rend(); ++It)
    (*It)->BeforeDisconnect();
  ClearStatementCache();
  try {
    fb::TStatus St;
    FAttachment->detach(&St);
  } catch (const FbException &) {
    FAttachment->release(); // the connection is gone either way
  }
  FAttachment = nullptr;
}

// --- TFBTransaction ----------------------------------------------------------

TFBTransaction::TFBTransaction(std::string Name, TFBDatabase *Database)
    : TFBComponent(std::move(Name)), TFBDependent(Database), FDatabase(Database) {}

TFBTransaction::~TFBTransaction() { Rollback(); }

void TFBTransaction::Start() {
  if (FHandle)
    return;
  if (!FDatabase || !FDatabase->Connected())
    throw std::runtime_error("Database is not connected.");
  static const unsigned char Tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                      isc_tpb_rec_version, isc_tpb_nowait};
  fb::Guard([&] {
    fb::TStatus St;
    FHandle = FDatabase->Attachment()->startTransaction(&St, sizeof Tpb, Tpb);
  });
}

void TFBTransaction::Commit() {
  if (!FHandle)
    return;
  fb::Guard([&] {
    fb::TStatus St;
    FHandle->commit(&St); // releases the handle
    FHandle = nullptr;
  });
  if (FChangedMetadata) {
    // statements prepared while the change was not yet committed are stale
    FChangedMetadata = false;
    db::NoteMetadataChange();
  }
}

void TFBTransaction::Rollback() {
  if (!FHandle)
    return;
  try {
    fb::TStatus St;
    FHandle->rollback(&St);
  } catch (const FbException &) {
    FHandle->release();
  }
  FHandle = nullptr;
  FChangedMetadata = false;
}

// --- TFBStatement ------------------------------------------------------------

TFBStatement::TFBStatement(std::string Name, TFBDatabase *Database, TFBTransaction *Transaction)
    : TFBComponent(std::move(Name)), TFBDependent(Database), FDatabase(Database),
      FTransaction(Transaction) {}

TFBStatement::~TFBStatement() {
  if (FCursor) {
    BeforeDisconnect();
    return;
  }
  FOwnTransaction = false;
  FreeStatement(); // a reusable statement goes back to the connection's cache
}

void TFBStatement::BeforeDisconnect() {
  if (FCursor) {
    FCursor->release();
    FCursor = nullptr;
  }
  FOwnTransaction = false;
  FReusable = false;
  FreeStatement();
}

void TFBStatement::Spoil() {
  FReusable = false;
  if (FDatabase)
    FDatabase->ClearStatementCache();
}

void TFBStatement::FreeStatement() {
  if (FStatement && FReusable && !FCursor && FDatabase && FDatabase->Connected() &&
      FDatabase->StatementCacheSize() > 0) {
    FDatabase->CacheStatement({.SQL = FEngineSQL,
                               .Statement = FStatement,
                               .OutMeta = FOutMeta,
                               .Columns = std::move(FColumns),
                               .Slots = std::move(FSlots),
                               .OutLength = static_cast<unsigned>(FOutBuffer.size()),
                               .Type = FType,
                               .Generation = FGeneration});
    FStatement = nullptr;
    FOutMeta = nullptr;
  }
  FReusable = false;
  if (FOutMeta) {
    FOutMeta->release();
    FOutMeta = nullptr;
  }
  if (FStatement) {
    FStatement->release();
    FStatement = nullptr;
  }
  FColumns.clear();
  FSlots.clear();
  FRow.clear();
  FOutBuffer.clear();
  FType = 0;
}

void TFBStatement::SetSQL(const std::string &SQL) {
  Close();
  FreeStatement();
  FSQL = SQL;
  TFBParsedSQL P = ParseNamedParams(SQL);
  FEngineSQL = std::move(P.SQL);
  FNames = std::move(P.Names);
  FValues.clear();
}

std::vector<std::string> TFBStatement::ParamNames() const {
  std::vector<std::string> Out;
  for (const std::string &N : FNames)
    if (std::find(Out.begin(), Out.end(), N) == Out.end())
      Out.push_back(N);
  return Out;
}

bool TFBStatement::SetParam(const std::string &Name, const TDbValue &Value) {
  const std::string U = platform::UpperAscii(Name);
  if (std::find(FNames.begin(), FNames.end(), U) == FNames.end())
    return false;
  FValues[U] = Value;
  return true;
}

void TFBStatement::BeginWork() {
  if (!FDatabase || !FDatabase->Connected())
    throw std::runtime_error("Database is not connected.");
  if (!FTransaction->Active()) {
    FTransaction->Start();
    FOwnTransaction = true;
  }
}

void TFBStatement::EndWork(bool Success) {
  if (!FOwnTransaction)
    return;
  FOwnTransaction = false;
  if (Success)
    FTransaction->Commit();
  else
    FTransaction->Rollback();
}

void TFBStatement::Prepare() {
  if (FStatement)
    return;
  if (platform::Trim(FSQL).empty())
    throw std::runtime_error("SQL statement is empty.");
  TFBPreparedStatement Cached;
  if (FDatabase && FDatabase->StatementCacheSize() > 0 && FDatabase->Connected() &&
      FDatabase->TakeCachedStatement(FEngineSQL, Cached)) {
    FStatement = Cached.Statement;
    FOutMeta = Cached.OutMeta;
    FColumns = std::move(Cached.Columns);
    FSlots = std::move(Cached.Slots);
    FOutBuffer.assign(Cached.OutLength, 0);
    FRow.assign(FColumns.size(), TDbValue());
    FType = Cached.Type;
    FGeneration = Cached.Generation;
    FReusable = true;
    return;
  }
  BeginWork();
  // read before the prepare: a change meanwhile makes this one stale
  const uint64_t Generation = MetadataGeneration();
  try {
    fb::Guard([&] {
      fb::TStatus St;
      FStatement =
          FDatabase->Attachment()->prepare(&St, FTransaction->Handle(), 0, FEngineSQL.c_str(),
                                           kDialect, IStatement::PREPARE_PREFETCH_METADATA);
      FType = FStatement->getType(&St);
      DescribeOutput();
    });
  } catch (...) {
    Spoil();
    FreeStatement();
    EndWork(false);
    throw;
  }
  FGeneration = Generation;
  FReusable = Cacheable(FType);
  EndWork(true);
}

void TFBStatement::EnsurePrepared() {
  if (!FStatement)
    Prepare();
}

void TFBStatement::DescribeOutput() {
  fb::TStatus St;
  IMessageMetadata *Meta = FStatement->getOutputMetadata(&St);
  const unsigned N = Meta->getCount(&St);
  IMetadataBuilder *B = Meta->getBuilder(&St);
  FColumns.clear();
  for (unsigned I = 0; I < N; ++I) {
    TFBColumn C;
    const char *Alias = Meta->getAlias(&St, I);
    C.Name = Alias && *Alias ? Alias : Meta->getField(&St, I);
    C.SqlType = Meta->getType(&St, I) & ~1u;
    C.Scale = Meta->getScale(&St, I);
    C.SubType = Meta->getSubType(&St, I);
    C.Length = Meta->getLength(&St, I);
    C.CharSet = Meta->getCharSet(&St, I);
    C.CharLength = C.Length / BytesPerChar(C.CharSet);
    // scaled integers and single floats are read as doubles
    const bool Scaled =
        (C.SqlType == SQL_SHORT || C.SqlType == SQL_LONG || C.SqlType == SQL_INT64) && C.Scale < 0;
    if (Scaled || C.SqlType == SQL_FLOAT || C.SqlType == SQL_D_FLOAT) {
      B->setType(&St, I, SQL_DOUBLE | 1);
      B->setScale(&St, I, 0);
      B->setLength(&St, I, sizeof(double));
    } else if (C.SqlType == SQL_ARRAY) {
      B->setType(&St, I, SQL_NULL | 1); // arrays are not read
    }
    FColumns.push_back(C);
  }
  Meta->release();
  FOutMeta = B->getMetadata(&St);
  B->release();
  FOutBuffer.assign(FOutMeta->getMessageLength(&St), 0);
  FSlots.assign(N, TFBColumnSlot());
  for (unsigned I = 0; I < N; ++I)
    FSlots[I] = {FOutMeta->getOffset(&St, I), FOutMeta->getNullOffset(&St, I),
                 FOutMeta->getType(&St, I) & ~1u};
  FRow.assign(N, TDbValue());
}

IMessageMetadata *TFBStatement::BuildInput(std::vector<unsigned char> &Buffer) {
  fb::TStatus St;
  IMessageMetadata *Meta = FStatement->getInputMetadata(&St);
  const unsigned N = Meta->getCount(&St);
  if (N == 0)
    return Meta;
  if (N != FNames.size()) {
    Meta->release();
    throw std::runtime_error("Parameters of the statement do not match its text.");
  }
  IMetadataBuilder *B = Meta->getBuilder(&St);
  std::vector<const TDbValue *> Values(N);
  std::vector<unsigned> Described(N);
  static const TDbValue Null;
  for (unsigned I = 0; I < N; ++I) {
    const auto It = FValues.find(FNames[I]);
    const TDbValue &V = It == FValues.end() ? Null : It->second;
    Values[I] = &V;
    const unsigned T = Meta->getType(&St, I) & ~1u;
    Described[I] = T;
    auto Set = [&](unsigned Type, unsigned Length) {
      B->setType(&St, I, Type | 1);
      B->setScale(&St, I, 0);
      B->setSubType(&St, I, 0);
      B->setLength(&St, I, Length);
      B->setCharSet(&St, I, 0);
    };
    if (V.IsNull() || T == SQL_BLOB) {
      B->setType(&St, I, T | 1);
      continue;
    }
    switch (V.Kind()) {
    case dvInteger: Set(SQL_INT64, 8); break;
    case dvFloat: Set(SQL_DOUBLE, 8); break;
    case dvDateTime: Set(SQL_TIMESTAMP, 8); break;
    case dvBoolean: Set(SQL_BOOLEAN, 1); break;
    default: {
      const size_t Len = V.Bytes().size();
      if (Len > kMaxVarying) {
        B->release();
        Meta->release();
        throw std::runtime_error("The value of parameter " + FNames[I] + " is too long (" +
                                 std::to_string(Len) + " bytes).");
      }
      Set(SQL_VARYING, static_cast<unsigned>(std::max<size_t>(Len, 1)));
    }
    }
  }
  IMessageMetadata *Msg = B->getMetadata(&St);
  B->release();
  Buffer.assign(Msg->getMessageLength(&St), 0);
  try {
    for (unsigned I = 0; I < N; ++I) {
      unsigned char *Data = Buffer.data() + Msg->getOffset(&St, I);
      auto *NullFlag = reinterpret_cast<short *>(Buffer.data() + Msg->getNullOffset(&St, I));
      const TDbValue &V = *Values[I];
      if (V.IsNull()) {
        *NullFlag = -1;
        continue;
      }
      *NullFlag = 0;
      if (Described[I] == SQL_BLOB) {
        std::string Bytes = V.AsString();
        if (Meta->getSubType(&St, I) == kCompressedBlobSubType && FDatabase->BlobCompression())
          Bytes = CompressBlob(Bytes);
        const ISC_QUAD Id = WriteBlob(FDatabase->Attachment(), FTransaction->Handle(), Bytes);
        std::memcpy(Data, &Id, sizeof Id);
        continue;
      }
      switch (V.Kind()) {
      case dvInteger: {
        const int64_t X = V.AsInteger();
        std::memcpy(Data, &X, 8);
        break;
      }
      case dvFloat: {
        const double X = V.AsFloat();
        std::memcpy(Data, &X, 8);
        break;
      }
      case dvDateTime: {
        ISC_TIMESTAMP Ts;
        fb::EncodeDateTime(V.AsFloat(), Ts.timestamp_date, Ts.timestamp_time);
        std::memcpy(Data, &Ts, sizeof Ts);
        break;
      }
      case dvBoolean: *Data = V.AsBoolean() ? FB_TRUE : FB_FALSE; break;
      default: {
        const std::string &S = V.Bytes();
        const auto Len = static_cast<unsigned short>(S.size());
        std::memcpy(Data, &Len, 2);
        std::memcpy(Data + 2, S.data(), S.size());
      }
      }
    }
  } catch (...) {
    Meta->release();
    Msg->release();
    throw;
  }
  Meta->release();
  return Msg;
}

void TFBStatement::LogRun() const {
  TFBSQLLogger *L = FDatabase->SQLLogger();
  if (!L || !L->Active())
    return;
  std::vector<std::pair<std::string, TDbValue>> Logged;
  for (const std::string &N : ParamNames()) {
    const auto It = FValues.find(N);
    Logged.emplace_back(N, It == FValues.end() ? TDbValue() : It->second);
  }
  L->LogStatement(FSQL, Logged);
}

void TFBStatement::RunWithInput(
    const std::function<void(IMessageMetadata *InMeta, unsigned char *In)> &Step) {
  Close();
  EnsurePrepared();
  BeginWork();
  LogRun();
  try {
    fb::Guard([&] {
      std::vector<unsigned char> In;
      IMessageMetadata *InMeta = BuildInput(In);
      try {
        Step(InMeta, In.data());
      } catch (...) {
        InMeta->release();
        throw;
      }
      InMeta->release();
    });
  } catch (...) {
    Spoil();
    EndWork(false);
    throw;
  }
}

void TFBStatement::Execute() {
  Close();
  EnsurePrepared();
  if (FType == isc_info_sql_stmt_ddl) {
    // cached statements of this connection would hold the objects it changes
    FDatabase->ClearStatementCache();
    FTransaction->MarkMetadataChanged();
    NoteMetadataChange();
  }
  RunWithInput([&](IMessageMetadata *InMeta, unsigned char *In) {
    fb::TStatus St;
    if (FType == isc_info_sql_stmt_select || FType == isc_info_sql_stmt_select_for_upd) {
      IResultSet *Rs = FStatement->openCursor(&St, FTransaction->Handle(), InMeta, In, FOutMeta, 0);
      Rs->close(&St);
    } else {
      const bool HasOut = !FColumns.empty();
      FStatement->execute(&St, FTransaction->Handle(), InMeta, In, HasOut ? FOutMeta : nullptr,
                          HasOut ? FOutBuffer.data() : nullptr);
    }
  });
  EndWork(true);
}

void TFBStatement::Open() {
  // the work ends when the select is closed
  RunWithInput([&](IMessageMetadata *InMeta, unsigned char *In) {
    fb::TStatus St;
    FCursor = FStatement->openCursor(&St, FTransaction->Handle(), InMeta, In, FOutMeta, 0);
  });
}

bool TFBStatement::Fetch() {
  if (!FCursor)
    return false;
  try {
    if (!FFetchStatus)
      FFetchStatus = std::make_unique<fb::TStatus>();
    return fb::Guard([&] {
      if (FCursor->fetchNext(&*FFetchStatus, FOutBuffer.data()) != IStatus::RESULT_OK)
        return false;
      DecodeRow();
      return true;
    });
  } catch (...) {
    FCursor->release();
    FCursor = nullptr;
    Spoil();
    EndWork(false);
    throw;
  }
}

void TFBStatement::Close() {
  if (!FCursor)
    return;
  try {
    fb::TStatus St;
    FCursor->close(&St);
  } catch (const FbException &) {
    FCursor->release();
  }
  FCursor = nullptr;
  EndWork(true);
}

void TFBStatement::DecodeRow() {
  for (unsigned I = 0; I < FColumns.size(); ++I) {
    const TFBColumnSlot &Slot = FSlots[I];
    const unsigned char *Data = FOutBuffer.data() + Slot.Offset;
    TDbValue &V = FRow[I];
    if (Load<short>(FOutBuffer.data() + Slot.NullOffset)) {
      V = TDbValue();
      continue;
    }
    const TFBColumn &C = FColumns[I];
    switch (Slot.Type) {
    case SQL_SHORT: V = TDbValue::Integer(Load<int16_t>(Data)); break;
    case SQL_LONG: V = TDbValue::Integer(Load<int32_t>(Data)); break;
    case SQL_INT64: V = TDbValue::Integer(Load<int64_t>(Data)); break;
    case SQL_DOUBLE: V = TDbValue::Float(Load<double>(Data)); break;
    case SQL_TYPE_DATE: V = TDbValue::DateTime(fb::DecodeDateTime(Load<ISC_DATE>(Data), 0)); break;
    case SQL_TYPE_TIME:
      V = TDbValue::DateTime(fb::DecodeDateTime(
          static_cast<ISC_DATE>(platform::FirebirdDayOfDayZero), Load<ISC_TIME>(Data)));
      break;
    case SQL_TIMESTAMP: {
      const auto Ts = Load<ISC_TIMESTAMP>(Data);
      V = TDbValue::DateTime(fb::DecodeDateTime(Ts.timestamp_date, Ts.timestamp_time));
      break;
    }
    case SQL_TEXT: {
      std::string S(reinterpret_cast<const char *>(Data), C.Length);
      if (C.CharSet != 1) { // OCTETS keeps its padding
        const auto E = S.find_last_not_of(' ');
        S.erase(E == std::string::npos ? 0 : E + 1);
      }
      V = TDbValue::String(std::move(S));
      break;
    }
    case SQL_VARYING:
      V = TDbValue::String(
          std::string(reinterpret_cast<const char *>(Data) + 2, Load<unsigned short>(Data)));
      break;
    case SQL_BOOLEAN: V = TDbValue::Boolean(*Data != FB_FALSE); break;
    case SQL_BLOB: {
      std::string Bytes =
          ReadBlob(FDatabase->Attachment(), FTransaction->Handle(), Load<ISC_QUAD>(Data));
      if (C.SubType == kCompressedBlobSubType && FDatabase->BlobCompression() && !Bytes.empty())
        Bytes = DecompressBlob(Bytes);
      V = C.SubType == 1 ? TDbValue::String(std::move(Bytes)) : TDbValue::Blob(std::move(Bytes));
      break;
    }
    default: V = TDbValue();
    }
  }
}

} // namespace zel::db
