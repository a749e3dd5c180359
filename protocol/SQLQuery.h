// One SQL statement of a batch with its name and parameter lists.
#pragma once

#include "protocol/Param.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace zel::protocol {

class TFBCommand;
class TMemData;

// An SQL query of a command: identifier (from the builder's counter), name
// (default "Name" + ID), SQL text, whether the result dataset takes its
// fields from the reply (CreateFields, default true), and one parameter
// list per execution (none: run once without parameters). Owned by its
// command; the thread rule of its batch.
class TFBSQLQuery {
public:
  using TLoadEvent = std::function<void(TFBSQLQuery &Query, TMemData &DataSet)>;

  TFBSQLQuery(TFBCommand *Command, int32_t ID);

  int32_t ID() const { return FID; }
  const std::string &Name() const { return FName; }
  // Nothing when Name equals the current one (without regard to case);
  // ignored silently when another query of the command has that name;
  // otherwise sets it.
  void SetName(const std::string &Name);
  const std::string &SQL() const { return FSQL; }
  void SetSQL(const std::string &SQL) { FSQL = SQL; }
  bool CreateFields() const { return FCreateFields; }
  void SetCreateFields(bool On) { FCreateFields = On; }
  TFBCommand *Command() const { return FCommand; }

  // The parameter of that name in the last list; the first list is made
  // when there is none.
  TFBParam &ParamByName(const std::string &Name);
  // Appends an empty list (one more execution) and returns it.
  TFBParamList &AddParamList();
  int ParamListCount() const { return static_cast<int>(FLists.size()); }
  // EFBException code 4 "SQLQuery: Index out of bounds" outside.
  TFBParamList &GetParamList(int Index) const;

  // Registers DataSet (not owned) as the receiver of this query's rows in
  // its batch's result container; nullptr forgets it.
  void SetResultDataSet(TMemData *DataSet);

  // Fired while the reply is read, around the loading of this query's rows.
  TLoadEvent OnBeforeLoad;
  TLoadEvent OnAfterLoad;
  // Called with the query's result dataset once the whole reply has been
  // read (not when the query brought no rows).
  std::function<void(TMemData &DataSet)> OnResult;

  // Id, name, SQL, list count, lists.
  void SaveToArch(TArch &Arch) const;
  // Replaces id, name and SQL; appends the lists read.
  void LoadFromArch(TArch &Arch);

private:
  TFBCommand *FCommand;
  int32_t FID;
  std::string FName;
  std::string FSQL;
  bool FCreateFields = true;
  // Room for Count more lists at the end of the last block.
  void Provide(size_t Count);

  // The bytes of the lists read, one block per read, which those lists view.
  struct TFree {
    void operator()(char *P) const { std::free(P); }
  };
  std::vector<std::unique_ptr<char, TFree>> FArenas;
  // The lists in order. They never move (their parameters point at them):
  // they live in blocks made for many at once, the lists of a read in one.
  std::vector<TFBParamList *> FLists;
  std::vector<std::unique_ptr<TFBParamList[]>> FBlocks;
  TFBParamList *FNext = nullptr; // the first list of the last block not in use yet
  size_t FFree = 0;              // and how many are left there
};

} // namespace zel::protocol
