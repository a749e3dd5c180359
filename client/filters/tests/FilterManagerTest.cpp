#include "FilterTestSupport.h"

using namespace zel::client;
using zel::client::testing::TFilterTest;
using zel::client::testing::TOwnedManager;

namespace {

// Counts every notification of a manager.
struct TRecorder : TOVFilterManagerEventsProxy {
  int Changes = 0, Applies = 0, Presets = 0, Begins = 0, Ends = 0;
  int ProxyChanged = 0, ProxyApplied = 0, ProxyPresets = 0;
  std::string LastWhere;

  explicit TRecorder(TOVFilterManager &M) {
    M.SetEventsProxy(this);
    M.OnChange = [this](TOVFilterManager &) { ++Changes; };
    M.OnApply = [this](TOVFilterManager &, const std::string &W) {
      ++Applies;
      LastWhere = W;
    };
    M.OnPresetsChanged = [this](TOVFilterManager &) { ++Presets; };
    M.OnBeginUpdate = [this](TOVFilterManager &) { ++Begins; };
    M.OnEndUpdate = [this](TOVFilterManager &) { ++Ends; };
  }
  void FilterChanged(TOVFilterManager &) override { ++ProxyChanged; }
  void FilterApplied(TOVFilterManager &, const std::string &) override { ++ProxyApplied; }
  void PresetsChanged(TOVFilterManager &) override { ++ProxyPresets; }
  void Reset() {
    Changes = Applies = Presets = Begins = Ends = ProxyChanged = ProxyApplied = ProxyPresets = 0;
  }
};

class FilterManager : public TFilterTest {
protected:
  TOwnedManager O;
  TOVFilterManager &M = O.Manager;
};

} // namespace

TEST_F(FilterManager, StartsWithOneEmptyCurrentItemAndNoPresets) {
  TOVFilterManager Fresh;
  ASSERT_TRUE(Fresh.GetCurrentItem());
  EXPECT_EQ(Fresh.GetCurrentItem()->GetName(), "WorkItem");
  EXPECT_EQ(Fresh.GetPresetCount(), 0);
  EXPECT_FALSE(Fresh.GetRealTimeUpdateQuery());
  EXPECT_FALSE(Fresh.GetCurrentItem()->AddCondition("TaskName", "TOVFilterCondition_String"))
      << "no factory, no condition";
  EXPECT_EQ(Fresh.GetWhereText(), "");
}

TEST_F(FilterManager, ConditionsAreCreatedByNameWithTheCatalogueClassAndTitle) {
  auto *C = O.Add("TaskName");
  ASSERT_TRUE(C);
  EXPECT_EQ(C->ConditionClassName(), "TOVFilterCondition_String");
  EXPECT_EQ(C->GetTitle(), "Name");
  EXPECT_EQ(C->GetFieldName(0), "name") << "OnConditionCreated gave the column";
  EXPECT_FALSE(O.Add("taskname")) << "names are unique without regard to case";
  EXPECT_FALSE(O.Add("Unknown")) << "no class in the catalogue";
  EXPECT_FALSE(O.Add("Other", "TOVFilterCondition_Time")) << "a class the factory does not know";
  EXPECT_EQ(M.GetCurrentItem()->FindCondition("TASKNAME"), C);
  EXPECT_EQ(M.GetCurrentItem()->IndexOfCondition("nothing"), -1);
}

TEST_F(FilterManager, ChangesInsideOneUpdateAreReportedAndAppliedOnce) {
  M.SetRealTimeUpdateQuery(true);
  TRecorder R(M);
  M.BeginUpdate();
  O.Add("TaskName");
  O.Add("Status");
  O.Cond<TOVFilterCondition_String>("TaskName")->SetStrValue("report");
  O.Cond<TOVFilterCondition_Array>("Status")->AddValue("2", "Open");
  M.BeginUpdate();
  O.Cond<TOVFilterCondition_Array>("Status")->SetShowNull(false);
  M.EndUpdate();
  EXPECT_EQ(R.Changes, 0) << "nothing before the outermost end";
  M.EndUpdate();
  EXPECT_EQ(R.Begins, 1);
  EXPECT_EQ(R.Ends, 1);
  EXPECT_EQ(R.Changes, 1);
  EXPECT_EQ(R.ProxyChanged, 1);
  EXPECT_EQ(R.Applies, 1);
  EXPECT_EQ(R.ProxyApplied, 1);
  EXPECT_EQ(R.LastWhere, "((Upper(name) CONTAINING 'REPORT' )) and (id_status in (2))");
  EXPECT_FALSE(M.GetModified());

  O.Cond<TOVFilterCondition_String>("TaskName")->SetStrValue("report");
  EXPECT_EQ(R.Changes, 1) << "an equal value changes nothing";
}

TEST_F(FilterManager, ApplyOnlyOutsideAnUpdateAndOnlyWhenModified) {
  TRecorder R(M);
  O.Add("TaskNumber");
  EXPECT_TRUE(M.GetModified()) << "without real-time apply the change waits";
  EXPECT_EQ(R.Applies, 0);
  M.BeginUpdate();
  M.Apply();
  EXPECT_EQ(R.Applies, 0) << "not inside an update";
  M.EndUpdate();
  M.Apply();
  EXPECT_EQ(R.Applies, 1);
  M.Apply();
  EXPECT_EQ(R.Applies, 1) << "nothing changed since";
  O.Cond<TOVFilterCondition_Integer>("TaskNumber")->SetIntValue(12);
  M.ResetModified();
  M.Apply();
  EXPECT_EQ(R.Applies, 1) << "ResetModified drops the pending apply";
}

TEST_F(FilterManager, APresetChangeIsNotAFilterChange) {
  TRecorder R(M);
  O.Add("TaskName");
  ASSERT_EQ(M.AddPreset("Mine"), 0);
  EXPECT_EQ(R.Presets, 1);
  EXPECT_EQ(R.ProxyPresets, 1);
  R.Reset();
  auto *InPreset =
      dynamic_cast<TOVFilterCondition_String *>(M.GetPreset(0)->FindCondition("TaskName"));
  ASSERT_TRUE(InPreset);
  InPreset->SetStrValue("x");
  EXPECT_EQ(R.Changes, 0);
  EXPECT_EQ(R.Presets, 1);
}

TEST_F(FilterManager, ExclusiveAndOrdinaryConditionsNeverStaySetTogether) {
  O.Add("TaskNumber");
  O.Add("TaskName");
  auto *Number = O.Cond<TOVFilterCondition_Integer>("TaskNumber");
  auto *Name = O.Cond<TOVFilterCondition_String>("TaskName");
  ASSERT_TRUE(Number->GetExclusive());

  Name->SetStrValue("a");
  Number->SetIntValue(7);
  EXPECT_TRUE(Name->IsEmpty()) << "the exclusive one set last wins";
  EXPECT_FALSE(Number->IsEmpty());

  Name->SetStrValue("b");
  EXPECT_TRUE(Number->IsEmpty()) << "an ordinary one set last clears the exclusive one";
  EXPECT_EQ(Name->GetStrValue(), "b");

  Name->ClearValue();
  M.BeginUpdate();
  Name->SetStrValue("c");
  Number->SetIntValue(9);
  M.EndUpdate();
  EXPECT_TRUE(Name->IsEmpty()) << "both set in one update that began with neither";
  EXPECT_EQ(Number->GetIntValue(), 9);

  Name->SetHard(true);
  Name->SetStrValue("d");
  EXPECT_TRUE(Number->IsEmpty());
  Number->SetIntValue(3);
  EXPECT_TRUE(Name->IsEmpty()) << "hard conditions are cleared too";
}

TEST_F(FilterManager, WhereTextNestsTheConditionsInOrder) {
  O.Columns["TaskName"] = {{0, "a"}};
  O.Columns["Status"] = {{0, "b"}};
  O.Columns["Department"] = {{0, "c"}};
  O.Add("TaskName");
  O.Add("Status");
  O.Add("Department");
  O.Cond<TOVFilterCondition_String>("TaskName")->SetStrValue("x");
  EXPECT_EQ(M.GetWhereText(), "(Upper(a) CONTAINING 'X' )");
  O.Cond<TOVFilterCondition_Array>("Status")->AddValue("1", "");
  O.Cond<TOVFilterCondition_Array>("Status")->SetShowNull(false);
  O.Cond<TOVFilterCondition_Array>("Department")->SetShowNull(false);
  EXPECT_EQ(M.GetWhereText(),
            "(((Upper(a) CONTAINING 'X' )) and (b in (1))) and ((c is not null))");
  EXPECT_EQ(M.GetDisplayText(),
            "(Name contain 'x') and (Status  ()) and (Department is not empty)");

  M.GetCurrentItem()->SetEnabled(false);
  EXPECT_EQ(M.GetWhereText(), "") << "a disabled filter";
  EXPECT_NE(M.GetDisplayText(), "") << "the display text ignores Enabled";
  M.GetCurrentItem()->SetEnabled(true);
  M.GetCurrentItem()->ClearValues(true);
  EXPECT_EQ(M.GetWhereText(), "") << "all conditions empty";
  EXPECT_EQ(M.GetDisplayText(), "");
}

TEST_F(FilterManager, OwnerHooksSeeAndWrapTheSQL) {
  O.Add("Department");
  auto *Dep = O.Cond<TOVFilterCondition_Array>("Department");
  Dep->SetFieldName(0, "%s");
  Dep->SetQuoteValues(true);
  Dep->SetShowNull(false);
  Dep->AddValue("100%s'; --", "odd");
  // The owner puts the condition inside an expression of its own by giving
  // the column, so nothing in the value is ever substituted.
  M.OnGetConditionSQL = [](TOVFilterManager &, const TOVFilterCondition &C, std::string &SQL) {
    if (C.GetName() == "Department")
      SQL = "exists(select * from assignments A left join resources R on R.id=A.id_resource "
            "where (A.id_task = mv_tasks.id) and (" +
            C.GetSQLWithColumn("R.department") + "))";
    SQL = "((task_type = 1) or (" + SQL + "))";
  };
  int After = 0;
  M.OnAfterWhere = [&](TOVFilterManager &, std::string &W) {
    ++After;
    W += " /*x*/";
  };
  EXPECT_EQ(M.GetWhereText(),
            "(((task_type = 1) or (exists(select * from assignments A left join resources R on "
            "R.id=A.id_resource where (A.id_task = mv_tasks.id) and (R.department in "
            "('100%s''; --')))))) /*x*/");
  EXPECT_EQ(After, 1);
}

TEST_F(FilterManager, ChangesMadeWhileBuildingTheWhereTextFireNothing) {
  M.SetRealTimeUpdateQuery(true);
  O.Add("TaskName");
  O.Add("Status");
  O.Cond<TOVFilterCondition_String>("TaskName")->SetStrValue("x");
  TRecorder R(M);
  M.OnBeforeWhere = [](TOVFilterManager &Sender) {
    TOVFilterItem *Item = Sender.GetCurrentItem();
    Item->DeleteCondition(Item->IndexOfCondition("Status"));
  };
  EXPECT_EQ(M.GetWhereText(), "(Upper(name) CONTAINING 'X' )");
  EXPECT_EQ(R.Changes, 0);
  EXPECT_EQ(R.Applies, 0);
  EXPECT_TRUE(M.GetModified()) << "the deletion still counts as a change";
  EXPECT_FALSE(M.IsBuildingWhere());
}

TEST_F(FilterManager, DisplayPartsLongerThanAHundredCharactersAreCut) {
  O.Add("TaskName");
  auto *Name = O.Cond<TOVFilterCondition_String>("TaskName");
  Name->SetTitle("");
  // "contain '" + value + "'" is 10 characters around the value.
  Name->SetStrValue(std::string(90, 'x'));
  EXPECT_EQ(M.GetDisplayText(), "(contain '" + std::string(90, 'x') + "')") << "100 stay whole";
  Name->SetStrValue(std::string(91, 'x'));
  EXPECT_EQ(M.GetDisplayText(), "(contain '" + std::string(88, 'x') + "...)");
  const std::string E = "\xc3\xa9"; // one character, two bytes
  Name->SetStrValue(std::string(86, 'x') + E + E + E + E + E);
  EXPECT_EQ(M.GetDisplayText(), "(contain '" + std::string(86, 'x') + E + E + "...)")
      << "characters are counted, not bytes";
}

TEST_F(FilterManager, PresetsAreAddedReplacedAppliedAndDeleted) {
  O.Add("TaskName");
  O.Add("Status")->SetHard(true);
  O.Cond<TOVFilterCondition_String>("TaskName")->SetStrValue("a");
  O.Cond<TOVFilterCondition_Array>("Status")->AddValue("5", "Closed");
  ASSERT_EQ(M.AddPreset("One"), 0);
  EXPECT_EQ(M.AddPreset("ONE"), -1) << "names compare without regard to case";
  EXPECT_EQ(M.GetPresetCount(), 1);
  TOVFilterItem *Preset = M.GetPreset(0);
  EXPECT_EQ(Preset->GetConditionCount(), 1) << "hard conditions are not copied";
  EXPECT_EQ(Preset->FindCondition("TaskName")->GetTitle(), "Name");

  O.Cond<TOVFilterCondition_String>("TaskName")->SetStrValue("b");
  M.ReplacePreset(0);
  EXPECT_EQ(
      dynamic_cast<TOVFilterCondition_String *>(Preset->FindCondition("TaskName"))->GetStrValue(),
      "b");
  EXPECT_EQ(Preset->GetName(), "One");
  M.ReplacePreset(1);
  M.DeletePreset(1);
  EXPECT_EQ(M.GetPresetCount(), 1) << "an index equal to the count does nothing";

  O.Cond<TOVFilterCondition_String>("TaskName")->SetStrValue("c");
  TOVFilterItem *Seen = nullptr;
  M.OnBeforeApplyPreset = [&](TOVFilterManager &, TOVFilterItem &P) { Seen = &P; };
  M.ApplyPreset(0);
  EXPECT_EQ(Seen, Preset);
  EXPECT_EQ(O.Cond<TOVFilterCondition_String>("TaskName")->GetStrValue(), "b");
  auto *Status = O.Cond<TOVFilterCondition_Array>("Status");
  ASSERT_TRUE(Status) << "the hard condition stays through ApplyPreset";
  EXPECT_EQ(Status->GetValue(0), "5");
  EXPECT_TRUE(M.GetCurrentItem()->Equals(*Preset, false));
  EXPECT_FALSE(M.GetCurrentItem()->Equals(*Preset, true));

  M.GetCurrentItem()->ClearValues(false);
  EXPECT_EQ(Status->GetValue(0), "5") << "clearing without hard keeps it";
  M.GetCurrentItem()->DeleteConditions(false);
  EXPECT_EQ(M.GetCurrentItem()->GetConditionCount(), 1);

  EXPECT_EQ(M.IndexOfPreset("one"), 0);
  M.DeletePreset(0);
  EXPECT_EQ(M.GetPresetCount(), 0);
  EXPECT_EQ(M.IndexOfPreset("One"), -1);
}

TEST_F(FilterManager, ControllersForgetAManagerThatDies) {
  TOVFilterBaseCtrl Ctrl;
  {
    TOVFilterManager Short;
    Ctrl.SetFilterManager(&Short);
    EXPECT_EQ(Ctrl.GetFilterManager(), &Short);
  }
  EXPECT_EQ(Ctrl.GetFilterManager(), nullptr);
  {
    TOVFilterBaseCtrl Gone;
    Gone.SetFilterManager(&M);
  } // unbinds itself; the manager must not call it later
}

TEST_F(FilterManager, CatalogueFieldsByNameAndID) {
  TOVFilterStructManager &S = M.GetStructManager();
  EXPECT_FALSE(S.AddField("status", "again", 1, "", "TOVFilterCondition_Array"))
      << "a field of that name with a class exists";
  EXPECT_EQ(S.GetNameByID(6), "DateRange");
  EXPECT_EQ(S.GetNameByID(999), "");
  EXPECT_EQ(S.GetConditionClass("DATERANGE"), "TOVFilterCondition_Date3");
  EXPECT_EQ(S.GetConditionClass("none"), "");
  const int Count = S.GetCount();
  S.Delete(Count);
  EXPECT_EQ(S.GetCount(), Count);
  S.Delete(0);
  EXPECT_FALSE(S.FindField("TaskName"));
}
