#include "dbkeeper/UpdateDBForm.h"

#include "platform/Exception.h"

namespace zel::dbkeeper {

using namespace protocol;

void TUpdateDBForm::Framed(const std::string &Text, const std::function<void()> &Work) {
  // the form answers the update question while it works
  const platform::TSubscription Answer = FMain.Client().OnRequestDatabaseUpdate.Subscribe(
      [this](TFBBridgeClient &, bool &Allow) { AllowDatabaseUpdate(Allow); });
  FMain.UI().ShowWaitMessage(Text);
  try {
    Work();
  } catch (...) {
    FMain.UI().HideWaitMessage();
    throw;
  }
  FMain.UI().HideWaitMessage();
}

void TUpdateDBForm::AddDatabaseToUpdateList(int RegistryIndex) {
  const TFBDBRegistryInfo Entry = FMain.Client().GetDatabase(RegistryIndex);
  DatabaseIds.push_back(Entry.GetID());
  const int Row = List.RowCount();
  List.SetChecked(Row, false);
  List.SetCell(Row, 1, Entry.Name);
  List.SetCell(Row, 2, std::to_string(DatabaseIds.size() - 1));
}

bool TUpdateDBForm::SearchDatabasesForUpdate(bool UpdateAllArg) {
  UpdateAll = UpdateAllArg;
  DatabaseIds.clear();
  List.Clear();
  Updating = false;
  TFBBridgeClient &C = FMain.Client();
  Framed(SearchingText, [&] {
    for (int I = 0; I < C.DatabaseCount(); ++I) {
      const TFBDBRegistryInfo Entry = C.GetDatabase(I);
      if (Entry.Blocked || Entry.State != 0)
        continue;
      try {
        C.Login(Entry.GetID(), true);
      } catch (const Exception &E) {
        // only a database that needs the update is listed; any other
        // failure of the protocol passes over the entry
        const auto *FB = dynamic_cast<const EFBException *>(&E);
        if (FB && FB->Code() == fbeDBNeedUpdate)
          AddDatabaseToUpdateList(I);
      }
    }
  });
  if (DatabaseIds.empty() && !UpdateAll)
    FMain.UI().ShowMessage(AllUpdatedText);
  return !DatabaseIds.empty();
}

void TUpdateDBForm::ButtonUpdateClick() {
  FailedCount = 0;
  TFBBridgeClient &C = FMain.Client();
  Framed(UpdateWaitText, [&] {
    Updating = true;
    try {
      int Row = 0;
      while (Row < List.RowCount()) {
        if (!UpdateAll && !List.IsChecked(Row)) {
          ++Row;
          continue;
        }
        const size_t Index = std::stoul(List.GetCell(Row, 2));
        const std::string ID = Index < DatabaseIds.size() ? DatabaseIds[Index] : std::string();
        if (ID.empty()) {
          ++Row;
          continue;
        }
        const int Registry = C.IndexOfDatabaseID(ID);
        const std::string Name =
            Registry >= 0 ? C.GetDatabase(Registry).Name : List.GetCell(Row, 1);
        FMain.UI().ShowWaitMessage("Update database: " + Name + "...");
        try {
          C.Login(ID, true);
          DatabaseIds[Index].clear();
          List.DeleteRow(Row);
        } catch (const Exception &E) {
          ++FailedCount;
          FMain.UI().ShowMessage("Error update database '" + Name + "'\r" +
                                 platform::ClassAndMessage(E));
          ++Row;
        }
      }
    } catch (...) {
      Updating = false;
      throw;
    }
    Updating = false;
  });
}

void TUpdateDBForm::RunBatchUpdate(bool Silent) {
  if (!SearchDatabasesForUpdate(Silent))
    return;
  FMain.SetRunStage(rsBatchUpdate);
  if (!Silent) {
    if (OnRunWindow) {
      OnRunWindow(*this);
    } else {
      // no window to choose in: every database found is updated
      std::string Names;
      for (int Row = 0; Row < List.RowCount(); ++Row) {
        List.SetChecked(Row, true);
        Names += "\r  " + List.GetCell(Row, 1);
      }
      FMain.UI().ShowMessage("Databases to update:" + Names);
    }
  }
  ButtonUpdateClick();
  if (FailedCount > 0)
    FMain.RunFailed = true;
}

} // namespace zel::dbkeeper
