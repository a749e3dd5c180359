// A command of a batch: the ordered SQL queries that run in its transaction.
#pragma once

#include "protocol/SQLQuery.h"

namespace zel::protocol {

class TFBPacket;

// Identifier (from the builder's counter), a flag byte (always 0; it travels
// and nothing reads it) and the ordered queries. Owned by its packet; the
// thread rule of its batch.
class TFBCommand {
public:
  TFBCommand(TFBPacket *Packet, int32_t ID) : FPacket(Packet), FID(ID) {}

  int32_t ID() const { return FID; }
  uint8_t Flag() const { return FFlag; }
  TFBPacket *Packet() const { return FPacket; }

  // Appends a query with the next identifier and that text. With a dataset
  // (not owned), registers it as the receiver of the rows and switches
  // CreateFields off; with a name, calls SetName. Returns the query (owned
  // by the command).
  TFBSQLQuery &AddSQL(const std::string &SQL, TMemData *DataSet = nullptr,
                      const std::string &Name = {});
  // Appends an empty query with the next identifier.
  TFBSQLQuery &AddQuery();
  // The last query; one is added when there is none.
  TFBSQLQuery &GetCurrentQuery();
  // The first query of that name (without regard to case), or nullptr.
  TFBSQLQuery *FindQuery(const std::string &Name) const;
  // The query of that identifier, or nullptr.
  TFBSQLQuery *FindQueryByID(int32_t ID) const;
  int QueryCount() const { return static_cast<int>(FQueries.size()); }
  // EFBException code 5 "SQLCommand: Index out of bounds" outside.
  TFBSQLQuery &GetQuery(int Index) const;

  // Id, flag, query count, queries.
  void SaveToArch(TArch &Arch) const;
  // Replaces id and flag; appends the queries read.
  void LoadFromArch(TArch &Arch);

private:
  TFBPacket *FPacket;
  int32_t FID;
  uint8_t FFlag = 0;
  std::vector<std::unique_ptr<TFBSQLQuery>> FQueries;
};

} // namespace zel::protocol
