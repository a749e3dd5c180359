// The batch update of dbkeeper, without its widgets: finds the registered
// databases whose schema is older than the service's and updates them.
#pragma once

#include "dbkeeper/DbKeeperMain.h"
#include "protocol/TableCheckData.h"

#include <functional>
#include <string>
#include <vector>

namespace zel::dbkeeper {

inline constexpr const char *SearchingText = "The program is searching databases for updating...";
inline constexpr const char *AllUpdatedText = "All databases are updated.";
inline constexpr const char *UpdateWaitText = "Update database";

// Thread rule: the main thread of its TDbKeeperMain.
class TUpdateDBForm {
public:
  explicit TUpdateDBForm(TDbKeeperMain &Main) : FMain(Main) {}

  // The databases found, one row each: check flag, name, index into
  // DatabaseIds.
  protocol::TTableCheckData List;
  // Identifiers of the databases found; emptied once updated.
  std::vector<std::string> DatabaseIds;
  bool Updating = false;
  bool UpdateAll = false;
  // Databases whose update failed in the last ButtonUpdateClick.
  int FailedCount = 0;

  // Shows the list and lets the user choose, until the window closes (the
  // window sets it). Without it, a run checks every database found.
  std::function<void(TUpdateDBForm &Form)> OnRunWindow;

  // Logs in to every entry that is not blocked and in state 0, with the
  // update refused; those answering code 22 are listed. Other failures of
  // the bridge protocol pass over the entry. Returns whether any was
  // found; when none and not UpdateAll, shows AllUpdatedText.
  bool SearchDatabasesForUpdate(bool UpdateAllArg);
  // Updates the checked rows (every row with UpdateAll) through a login
  // with the update allowed; an updated row is removed, a failure is shown
  // ("Error update database '<name>'\r(<class>): <text>") and keeps its
  // row. Counts the failures in FailedCount.
  void ButtonUpdateClick();
  // The "/update" run: search; when something was found, stage 5, the
  // window (or every row checked), then the update. A failed database
  // marks the run failed.
  void RunBatchUpdate(bool Silent);
  // The update question while the form works: Updating.
  void AllowDatabaseUpdate(bool &Allow) const { Allow = Updating; }
  // Appends the registry entry's identifier and a row for it.
  void AddDatabaseToUpdateList(int RegistryIndex);

private:
  // Runs Work with the update question bound to AllowDatabaseUpdate and
  // the wait pop-up showing Text; both undone in any case.
  void Framed(const std::string &Text, const std::function<void()> &Work);

  TDbKeeperMain &FMain;
};

} // namespace zel::dbkeeper
