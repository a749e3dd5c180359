// The calculated fields and shown texts of the shared task datasets, with a
// fixed clock and a fixed locale.
#include "client/connection/TaskCalcFields.h"
#include "client/core/StatusManager.h"

#include <QtTest>

using namespace zel;
using namespace zel::client;
using namespace zel::protocol;

namespace {

// 2026-03-02, a Monday.
constexpr double Day = 46083;

struct TFixture {
  TSharedDataSets Sets;
  TOVAppPropertiesMng Props;
  TCustomFieldDefs Defs;
  TOVStatusManager Statuses;
  double Now = Day + 0.625; // 15:00
  TTaskCalcFields Calc{Props, [this] { return Now; }, [this] { return &Statuses; }, Defs,
                       QLocale(QLocale::English, QLocale::UnitedStates)};
  TFixture() {
    Calc.Bind(Sets);
    for (TSharedDataSet *S : {&Sets.qTaskList, &Sets.qTaskComments})
      S->Data().Open();
  }
  // One row of qTaskList with the given values; the calculated fields are
  // computed on it.
  TMemData &Task(std::vector<std::pair<const char *, TFieldValue>> Values) {
    TMemData &D = Sets.qTaskList.Data();
    D.Append();
    for (const auto &[Name, V] : Values)
      D.FieldByName(Name).SetAsVariant(V);
    D.Post();
    Sets.qTaskList.CalcFields();
    return D;
  }
  std::string Text(const char *Field) const { return Sets.qTaskList.DisplayText(Field); }
};

// Locale data may separate the time from "PM" with a narrow space.
std::string Plain(const std::string &Text) {
  return QString::fromStdString(Text).replace(QChar(0x202F), ' ').toStdString();
}

TFieldValue I(int64_t V) { return TFieldValue(V); }
TFieldValue F(double V) { return TFieldValue(V); }
TFieldValue S(const char *V) { return TFieldValue(std::string(V)); }

} // namespace

class TTaskCalcFieldsTest : public QObject {
  Q_OBJECT

private slots:
  void timeLeftOverdueAndColourKind() {
    struct TCase {
      const char *Name;
      double Now;
      std::vector<std::pair<const char *, TFieldValue>> Row;
      std::optional<double> TimeLeft; // none: null
      bool IsOverdue;
      int Kind;
    };
    // The windows: 2880 and 1440 minutes.
    const TCase Cases[] = {
        {"due today at 00:00, seen at 15:00",
         Day + 0.625,
         {{"TASK_TYPE", I(2)}, {"DUE_DATE", F(Day)}},
         0.375,
         true,
         -1},
        {"due yesterday",
         Day + 1.625,
         {{"TASK_TYPE", I(2)}, {"DUE_DATE", F(Day)}},
         -0.625,
         true,
         -1},
        {"due in 1.5 days", Day, {{"TASK_TYPE", I(2)}, {"DUE_DATE", F(Day + 1.5)}}, 2.0, false, 2},
        {"due in 0.5 days", Day, {{"TASK_TYPE", I(2)}, {"DUE_DATE", F(Day + 0.5)}}, 1.0, false, 1},
        {"due in 3 days", Day, {{"TASK_TYPE", I(2)}, {"DUE_DATE", F(Day + 3)}}, 4.0, false, -1},
        {"complete",
         Day,
         {{"TASK_TYPE", I(2)}, {"DUE_DATE", F(Day - 3)}, {"COMPLETE", F(100)}},
         std::nullopt,
         false,
         -1},
        {"all-day, ending today, in the morning",
         Day + 0.25,
         {{"TASK_TYPE", I(2)}, {"END_DATE", F(Day)}, {"IS_ALL_DAY_TASK", I(1)}},
         -0.25,
         true,
         -1},
        {"timed, ending in two hours",
         Day + 0.5,
         {{"TASK_TYPE", I(2)}, {"END_DATE", F(Day + 0.5 + 2.0 / 24)}, {"IS_ALL_DAY_TASK", I(0)}},
         2.0 / 24,
         false,
         1},
        {"timed, ended an hour ago",
         Day + 0.5,
         {{"TASK_TYPE", I(2)}, {"END_DATE", F(Day + 0.5 - 1.0 / 24)}, {"IS_ALL_DAY_TASK", I(0)}},
         -1.0 / 24,
         true,
         -1},
    };
    for (const TCase &K : Cases) {
      TFixture Fx;
      Fx.Props.SetDurationOverdue1(2880.0 / 1440);
      Fx.Props.SetDurationOverdue2(1440.0 / 1440);
      Fx.Now = K.Now;
      TMemData &D = Fx.Task(K.Row);
      const QString Name = K.Name;
      if (K.TimeLeft) {
        QVERIFY2(!D.FieldByName("TimeLeft").IsNull(), qPrintable(Name));
        QVERIFY2(std::abs(D.FieldByName("TimeLeft").AsFloat() - *K.TimeLeft) < 1e-9,
                 qPrintable(Name));
      } else {
        QVERIFY2(D.FieldByName("TimeLeft").IsNull(), qPrintable(Name));
      }
      QVERIFY2(D.FieldByName("is_overdue").AsBoolean() == K.IsOverdue, qPrintable(Name));
      QVERIFY2(D.FieldByName("before_overdue_color_kind").AsInteger() == K.Kind,
               qPrintable(Name + ": " +
                          QString::number(D.FieldByName("before_overdue_color_kind").AsInteger())));
    }
  }

  void equalWindowsGiveKindTwoAndAGroupIsNoTask() {
    TFixture Fx;
    Fx.Props.SetDurationOverdue1(1);
    Fx.Props.SetDurationOverdue2(1);
    Fx.Now = Day;
    QCOMPARE(Fx.Task({{"TASK_TYPE", I(2)}, {"DUE_DATE", F(Day + 0.5)}})
                 .FieldByName("before_overdue_color_kind")
                 .AsInteger(),
             2);
    TMemData &G = Fx.Task({{"TASK_TYPE", I(1)}, {"DUE_DATE", F(Day - 5)}});
    QVERIFY(!G.FieldByName("is_overdue").AsBoolean());
    QVERIFY(G.FieldByName("TimeLeft").IsNull());
  }

  void grantSummaryStatusAndPriorityTexts() {
    TFixture Fx;
    TMemData &Groups = Fx.Sets.qStatusGroups.Data();
    Groups.Open();
    Groups.Append();
    Groups.FieldByName("ID").SetAsLargeInt(1);
    Groups.FieldByName("NAME").SetAsString("Default");
    Groups.FieldByName("FOLLOW").SetAsLargeInt(1);
    Groups.FieldByName("IS_ACTIVE").SetAsLargeInt(1);
    Groups.Post();
    TMemData &W = Fx.Sets.qWorkflow.Data();
    W.Open();
    for (int64_t Id : {10, 11}) {
      W.Append();
      W.FieldByName("ID").SetAsLargeInt(Id);
      W.FieldByName("NAME").SetAsString("Open");
      W.FieldByName("COMPLETE_MIN").SetAsLargeInt(0);
      W.FieldByName("COMPLETE_MAX").SetAsLargeInt(100);
      W.FieldByName("FOLLOW").SetAsLargeInt(Id);
      W.FieldByName("IS_ACTIVE").SetAsLargeInt(1);
      W.FieldByName("IS_COMPLETE_RELATED").SetAsLargeInt(0);
      W.FieldByName("IS_DRAFT_MODE").SetAsLargeInt(0);
      W.FieldByName("VAL").SetAsLargeInt(0);
      if (Id == 10)
        W.FieldByName("ID_STATUS_GROUP").SetAsLargeInt(1);
      W.Post();
    }
    Fx.Statuses.Reload(Groups, W);

    struct TCase {
      std::vector<std::pair<const char *, TFieldValue>> Row;
      const char *Field;
      const char *Text;
    } Cases[] = {
        {{{"TASK_TYPE", I(1)},
          {"grant_create", I(1)},
          {"grant_edit", I(1)},
          {"grant_delete", I(0)},
          {"grant_editgrant", I(0)}},
         "GrantSummary",
         "CE--"},
        {{{"TASK_TYPE", I(2)}, {"grant_edit", I(1)}, {"grant_delete", I(0)}}, "GrantSummary", "E-"},
        {{{"TASK_TYPE", I(2)}, {"ID_STATUS", I(10)}}, "ID_STATUS", "(Open)Default"},
        {{{"TASK_TYPE", I(2)}, {"ID_STATUS", I(11)}}, "ID_STATUS", "(Open)"},
        {{{"TASK_TYPE", I(2)}, {"ID_STATUS", I(99)}}, "ID_STATUS", ""},
        {{{"TASK_TYPE", I(2)}, {"PRIORITY", I(700)}}, "PRIORITY", "High"},
        {{{"TASK_TYPE", I(2)}, {"PRIORITY", I(701)}}, "PRIORITY", ""},
        {{{"TASK_TYPE", I(2)}}, "PRIORITY", ""}, // null
        {{{"TASK_TYPE", I(2)}, {"ID_PARENT", I(4)}, {"DISP_PARENT", S("Projects")}},
         "ID_PARENT",
         "Projects"},
        {{{"TASK_TYPE", I(2)}, {"DUE_DATE", F(Day + 0.5)}}, "DUE_DATE", "3/2/26"},
        {{{"TASK_TYPE", I(2)}, {"BEGIN_DATE", F(Day + 0.5)}, {"IS_ALL_DAY_TASK", I(0)}},
         "BEGIN_DATE",
         "3/2/26 12:00 PM"},
        {{{"TASK_TYPE", I(2)}, {"BEGIN_DATE", F(Day + 0.5)}, {"IS_ALL_DAY_TASK", I(1)}},
         "BEGIN_DATE",
         "3/2/26"},
    };
    for (const auto &K : Cases) {
      Fx.Task(K.Row);
      const std::string Got = Plain(Fx.Text(K.Field));
      QVERIFY2(Got == K.Text, qPrintable(QString("%1: '%2' instead of '%3'")
                                             .arg(K.Field, QString::fromStdString(Got), K.Text)));
    }
  }

  void sevenCustomFieldsFoldIntoThreeTwoAndTwoColumns() {
    TFixture Fx;
    Fx.Defs.Exists = true;
    const char *Titles[] = {"A", "Long title", "Cc", "Dd", "E", "F", "G", "Off"};
    std::string List;
    for (int N = 0; N < 8; ++N) {
      TCustomFieldDef D;
      D.ID = std::to_string(N + 1);
      D.Title = Titles[N];
      D.Follow = 8 - N; // shown in reverse id order
      D.Active = N != 7;
      D.ValueToText = [](const TField &Field) { return "v" + Field.AsString(); };
      Fx.Defs.Add(D);
      List += (N ? ";" : "") + D.ID;
    }
    const std::vector<std::string> Folded =
        TTaskCalcFields::FoldColumns({"1", "22", "333", "4", "5", "6", "7"});
    QCOMPARE(Folded, (std::vector<std::string>{"1      4    7", "22     5", "333    6"}));

    // The task's values are read through the custom-field texts; the
    // dataset has no CF_ columns, so the values show empty.
    TMemData &D = Fx.Task(
        {{"TASK_TYPE", I(2)}, {"CFVIEW_LIST", S((List + ",99").c_str())}, {"CFLIST", S("")}});
    const QString Info = QString::fromStdString(D.FieldByName("CFVIEW_DATA").AsString());
    const QStringList Lines = Info.split('\n');
    QCOMPARE(Lines.size(), 3);
    QCOMPARE(Lines[0].count(" :"), 3);
    QCOMPARE(Lines[1].count(" :"), 2);
    QCOMPARE(Lines[2].count(" :"), 2);
    // Sorted by follow: Off, G, F | E, Dd, Cc | Long title, A, with Off
    // inactive; titles padded within their block of three of the sorted
    // list; columns of three rows.
    QVERIFY2(Lines[0].startsWith("G   : "), qPrintable(Lines[0]));
    QVERIFY2(Lines[0].contains("    Dd : "), qPrintable(Lines[0]));
    QVERIFY2(Lines[0].endsWith("    A          : "), qPrintable(Lines[0]));
    QVERIFY2(Lines[1].startsWith("F   : ") && Lines[1].contains("    Cc : "), qPrintable(Lines[1]));
    QVERIFY2(Lines[2].startsWith("E  : ") && Lines[2].endsWith("    Long title :"),
             qPrintable(Lines[2]));
    QVERIFY(Fx.Task({{"TASK_TYPE", I(2)}, {"CFVIEW_LIST", S(";,")}})
                .FieldByName("CFVIEW_DATA")
                .IsNull());
  }

  void customFieldTextsFollowTheRowsListAndTheDefinitions() {
    TSharedDataSet Set("tasks", "ID num, TASK_TYPE int16, CFLIST str100, CFVIEW_AG_LIST str100, "
                                "CF_3 str50, CF_4 str50, XF_3 str50");
    TOVAppPropertiesMng Props;
    TCustomFieldDefs Defs;
    TTaskCalcFields Calc(
        Props, [] { return Day; }, [] { return nullptr; }, Defs);
    TCustomFieldDef D3;
    D3.ID = "3";
    D3.ValueToText = [](const TField &F) { return "<" + F.AsString() + ">"; };
    Defs.Add(D3);
    TCustomFieldDef D7 = D3;
    D7.ID = "7";
    D7.ValueToText = [](const TField &F) { return "[" + F.AsString() + "]"; };
    Defs.Add(D7);
    Defs.Exists = true;
    TMemData &M = Set.Data();
    M.Open();
    struct TCase {
      int64_t Type;
      const char *CFList, *AgList, *Field, *Text;
    } Cases[] = {
        {2, "3;4", "", "CF_3", "<x>"},        // a task: its own definition
        {2, "3;4", "", "CF_4", ""},           // definition deleted
        {2, "4", "", "CF_3", ""},             // not in the row's list
        {2, "3", "", "XF_3", ""},             // not a custom-field column
        {1, "3,4", "3;7;4;0", "CF_3", "[x]"}, // a group: the mapped definition
        {1, "3,4", "3;7;4;0", "CF_4", "x"},   // mapped to 0: plain text
        {1, "3,4", "4;-1", "CF_4", "x"},      // mapped to -1: plain text
        {1, "3,4", "4;-1", "CF_3", "x"},      // no pair: plain text
        {1, "3,4", "3;9", "CF_3", ""},        // mapped to an unknown definition
    };
    for (const TCase &K : Cases) {
      M.Append();
      M.FieldByName("TASK_TYPE").SetAsLargeInt(K.Type);
      M.FieldByName("CFLIST").SetAsString(K.CFList);
      M.FieldByName("CFVIEW_AG_LIST").SetAsString(K.AgList);
      for (const char *F : {"CF_3", "CF_4", "XF_3"})
        M.FieldByName(F).SetAsString("x");
      M.Post();
      const std::string Got = Calc.CustomFieldGetText(M.FieldByName(K.Field));
      QVERIFY2(Got == K.Text,
               qPrintable(QString("%1 %2 %3: '%4'")
                              .arg(K.CFList, K.AgList, K.Field, QString::fromStdString(Got))));
    }
    // no manager: a group shows nothing
    Defs.Exists = false;
    QCOMPARE(Calc.CustomFieldGetText(M.FieldByName("CF_3")), std::string());
  }

  void aCommentShowsItsAuthorAndTime() {
    TFixture Fx;
    TMemData &C = Fx.Sets.qTaskComments.Data();
    C.Append();
    C.FieldByName("DISP_RESOURCE").SetAsString("Anna");
    C.FieldByName("DATE_MODIFIED").SetAsDateTime(Day + 0.75);
    C.Post();
    Fx.Sets.qTaskComments.CalcFields();
    QCOMPARE(Plain(C.FieldByName("FieldResPlusDate").AsString()),
             std::string("'Anna' at 3/2/26 6:00 PM"));
  }
};

QTEST_MAIN(TTaskCalcFieldsTest)
#include "TaskCalcFieldsQtTest.moc"
