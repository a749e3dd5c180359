// Test fixtures of the filters: a pinned "today", an English locale, and a
// manager whose owner gives conditions their columns as the task filter does.
#pragma once

#include "client/core/Convert.h"
#include "client/filters/Filters.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace zel::client::testing {

// Wednesday 15 March 2023 (day 45000).
inline double PinnedToday() { return EncodeDate(2023, 3, 15); }

// Pins today and the English (United States) locale for each test.
class TFilterTest : public ::testing::Test {
protected:
  void SetUp() override {
    FSavedLocale = QLocale();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    SetFilterTodayFunc([this] { return FToday; });
    SetFilterDurationStyle(1);
  }
  void TearDown() override {
    SetFilterTodayFunc({});
    QLocale::setDefault(FSavedLocale);
    SetFilterDurationStyle(1);
  }
  double FToday = PinnedToday();

private:
  QLocale FSavedLocale;
};

// A manager with the concrete factory, a document, a catalogue of a few task
// fields, and an owner that gives each condition its columns by name.
class TOwnedManager {
public:
  TOwnedManager() {
    Manager.SetConditionFactory(&Factory);
    Manager.SetXMLDocument(&Doc);
    auto &Fields = Manager.GetStructManager();
    Fields.AddField("TaskName", "Name", 8, "TOVFilterVGridEditorCtrl_String",
                    "TOVFilterCondition_String");
    Fields.AddField("TaskNumber", "ID", 2, "TOVFilterVGridEditorCtrl_Integer",
                    "TOVFilterCondition_Integer");
    Fields.AddField("Status", "Status", 7, "TOVFilterVGridEditorCtrl_ArrayStatus",
                    "TOVFilterCondition_Array");
    Fields.AddField("Department", "Department", 9, "TOVFilterVGridEditorCtrl_Array",
                    "TOVFilterCondition_Array");
    Fields.AddField("DateRange", "", 6, "TOVFilterVGridEditorCtrl_Date3",
                    "TOVFilterCondition_Date3");
    Fields.AddField("DateCreated", "Date Created", 10, "TOVFilterVGridEditorCtrl_Date",
                    "TOVFilterCondition_Date");
    Fields.AddField("EstimatedTime", "Estimated Time", 12, "TOVFilterVGridEditorCtrl_Duration",
                    "TOVFilterCondition_Duration");
    Manager.OnConditionCreated = [this](TOVFilterManager &, TOVFilterCondition *C) {
      if (!C)
        return;
      for (const auto &[Index, Name] : Columns[C->GetName()])
        C->SetFieldName(Index, Name);
      if (C->GetName() == "TaskNumber")
        C->SetExclusive(true);
    };
    Manager.OnSaveStream = [this](TOVFilterManager &, const std::string &Stream) {
      Stored = Stream;
    };
    Manager.OnLoadStream = [this](TOVFilterManager &, std::string &Stream) { Stream = Stored; };
  }

  TOVFilterCondition *Add(const std::string &Name, const std::string &Class = {}) {
    return Manager.GetCurrentItem()->AddCondition(Name, Class);
  }
  template <class T> T *Cond(const std::string &Name) {
    return dynamic_cast<T *>(Manager.GetCurrentItem()->FindCondition(Name));
  }

  std::map<std::string, TOVFieldNames> Columns = {
      {"TaskName", {{0, "name"}}},
      {"TaskNumber", {{0, "task_number"}}},
      {"Status", {{0, "id_status"}}},
      {"Department", {{0, "department"}}},
      {"DateRange", {{0, "due_date"}, {1, "begin_date"}, {2, "end_date"}}},
      {"DateCreated", {{0, "CREATED_DATE"}}},
      {"EstimatedTime", {{0, "estimated_time"}}},
  };
  TOVFilterConditionFactory_Concrete Factory;
  TXmlDoc Doc;
  std::string Stored;
  TOVFilterManager Manager;
};

} // namespace zel::client::testing
