// TSQLQueryData: the one select statement that feeds a view (the relation
// read and its alias, select items, named joins, replaceable and fixed
// conditions, the order), the procedures that delete records and swap
// their display order, and how the next refresh reloads rows. It sends
// nothing itself; its owner asks it for the finished text. No widgets.
// Owned by one view controller; main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zel::client {

// How the next refresh of a view reloads its rows (one byte, shared by
// every view).
enum TOVUpdateMode : uint8_t {
  ovuAllRecords = 0,         // every refresh reloads all rows
  ovuAllRecordsNextOnly = 1, // all rows once, then ovuDiff
  ovuDiff = 2,               // only the rows changed since LastModifiedDate
};

// An ordered list of name=value lines: names compare without regard to
// ASCII case, assigning an empty value removes the line, a missing name
// reads as empty.
class TNameValueList {
public:
  std::string Value(const std::string &Name) const;
  void SetValue(const std::string &Name, const std::string &Value);
  void Remove(const std::string &Name) { SetValue(Name, {}); }
  bool Contains(const std::string &Name) const;
  const std::vector<std::pair<std::string, std::string>> &Lines() const { return FLines; }
  void Clear() { FLines.clear(); }
  int Count() const { return static_cast<int>(FLines.size()); }

private:
  std::vector<std::pair<std::string, std::string>> FLines;
};

class TSQLQueryData {
public:
  // One select item "*" = "1", ovuAllRecords, no stamp.
  TSQLQueryData();

  std::string Table, View, ViewSynonim;
  TNameValueList WhereItems, HardWhereItems, OrderByFiledPairs;
  std::string OrderBy;

  const std::string &DeleteProcedureName() const { return FDeleteProcedureName; }
  void SetDeleteProcedureName(const std::string &Name) { FDeleteProcedureName = Name; }
  const std::string &FollowProcedureName() const { return FFollowProcedureName; }
  void SetFollowProcedureName(const std::string &Name) { FFollowProcedureName = Name; }
  TOVUpdateMode UpdateMode() const { return FUpdateMode; }
  void SetUpdateMode(TOVUpdateMode Mode) { FUpdateMode = Mode; }
  // Server time of the last refresh (days since 1899-12-30); 0 for none.
  double LastModifiedDate() const { return FLastModifiedDate; }
  void SetLastModifiedDate(double Value) { FLastModifiedDate = Value; }

  // Select items, kept under the upper-cased name: "1" selects the column
  // itself, "0" or "" a null column of that name, anything else is an SQL
  // expression selected under that name.
  void SetSelectItem(const std::string &Name, const std::string &Value);
  std::string GetSelectItem(const std::string &Name) const;
  void ClearSelectItems() { FSelectItems.clear(); }
  // The items in byte order of their upper-cased names, joined by ", ".
  std::string GetSelectList() const;

  // Named join clauses in insertion order; an empty clause removes one.
  void SetJoin(const std::string &Name, const std::string &Clause);
  // " clause1 clause2" (a leading blank when there is a join).
  std::string GetJoins() const;
  // Removes the joins whose names begin with Prefix (case-sensitive).
  void RemoveJoins(const std::string &Prefix);

  // The first value as it is, each further one as " and (value)".
  static std::string JoinConditions(const TNameValueList &List);
  std::string Where() const { return JoinConditions(WhereItems); }
  std::string HardWhere() const { return JoinConditions(HardWhereItems); }

  // ViewSynonim when set, else View.
  std::string GetViewSQLName() const { return ViewSynonim.empty() ? View : ViewSynonim; }
  // The order expression of a field, else the field itself.
  std::string ProcessOrderByFieldName(const std::string &Field) const;

  // The finished statement.
  std::string Text() const;

private:
  std::map<std::string, std::string> FSelectItems; // by upper-cased name
  TNameValueList FJoins;
  std::string FDeleteProcedureName, FFollowProcedureName;
  TOVUpdateMode FUpdateMode = ovuAllRecords;
  double FLastModifiedDate = 0;
};

} // namespace zel::client
