// The data module of the Firebird processor: the database components wired
// together, and the schema steps that are code rather than scripts. The
// service creates one instance, the prototype; each processor makes its own
// instance of the same class.
#pragma once

#include <memory>
#include <string>

#include "dbschema/DatabaseProcessor.h"
#include "dbschema/FBComponents.h"
#include "dbschema/ScriptRunner.h"

namespace zel::db {

// The select statement of a data module.
class TFBDataSet : public TFBStatement {
public:
  using TFBStatement::TFBStatement;
};

// The statement for everything that is no select.
class TFBQuery : public TFBStatement {
public:
  using TFBStatement::TFBStatement;
};

// How one version step was done.
enum TFBUpdateKind : uint8_t { fbuUser = 0, fbuScript = 1 };

// The components "db", "tr", "ds", "qr", "sql_log" and "ib_script", and the
// code steps 19 and 39. Thread rule: one instance per processor, used by
// that processor's thread; the prototype itself only makes instances.
class Tdm_db_prototype {
public:
  Tdm_db_prototype();
  virtual ~Tdm_db_prototype();
  Tdm_db_prototype(const Tdm_db_prototype &) = delete;
  Tdm_db_prototype &operator=(const Tdm_db_prototype &) = delete;

  // A new instance of this data module's class, owned by the caller.
  virtual std::unique_ptr<Tdm_db_prototype> CreateInstance() const;
  // The component of that name, or none.
  TFBComponent *FindComponent(const std::string &Name);

  // Code step 19: compresses the stored notes and comments and fills the
  // plain-text copy of every note; writes version 19. Code step 39: fills
  // KIND of every custom field from its stored definition; writes version
  // 39 ("Error extract kind(id_cf = %u)." when a definition has no kind).
  // Both run on Processor, connecting it to Database; they return true on
  // success; any failure rolls back, disconnects and passes on.
  bool UpdateToVersion19(TFBCustomDatabaseProcessor &Processor, const TFBDatabaseAddress &Database);
  bool UpdateToVersion39(TFBCustomDatabaseProcessor &Processor, const TFBDatabaseAddress &Database);

  // The service's step handler: for versions 19 and 39 runs the code step
  // (Kind = fbuUser, Success = its result); for every other version sets
  // Kind = fbuScript and leaves Success alone.
  void UpdateDB(TFBCustomDatabaseProcessor &Processor, const TFBDatabaseAddress &Database,
                int Version, TFBUpdateKind &Kind, bool &Success);

  TFBSQLLogger sql_log{"sql_log"};
  TFBDatabase db{"db"};
  TFBTransaction tr{"tr", &db};
  TFBDataSet ds{"ds", &db, &tr};
  TFBQuery qr{"qr", &db, &tr};
  TIBEScript ib_script{"ib_script"};
};

// The kind of a custom field from its stored definition (the XML document
// with root "OVCF"): the integer text of Body/CFManager/Fields/Field/Kind
// of the first field; -1 when the data is empty, no such document or
// element exists, or the text is no integer. The parser reads no network
// resource and expands no entity.
int ExtractCustomFieldKind(const std::string &Data);

} // namespace zel::db
