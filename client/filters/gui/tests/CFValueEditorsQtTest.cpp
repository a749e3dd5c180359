// Custom-field value editors in their layout: one editor per typed,
// active field, values in and out by ID, the required check, the Integer
// editor's rule, and the arrangement kept as text.
#include "client/filters/CustomField.h"
#include "client/filters/gui/CFValueEditors.h"
#include "testing/TempDir.h"
#include "testing/qt/GrabWidget.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QtTest>

using namespace zel::client;

namespace {

struct TFields {
  TCFManager M;
  TFields() {
    auto Add = [this](TCFFieldKind K, const char *ID, const char *Title, int Follow) -> TCFField & {
      TCFField &F = M.AddField(K, ID);
      F.SetTitle(Title);
      F.SetFollow(Follow);
      F.SetActive(true);
      return F;
    };
    Add(TCFFieldKind::cfkInteger, "1", "Points", 1).SetRequared(true);
    Add(TCFFieldKind::cfkString, "2", "Note", 2);
    Add(TCFFieldKind::cfkDateTime, "3", "Meeting", 3);
    TCFField &L = Add(TCFFieldKind::cfkList, "4", "Colour", 4);
    L.AddItem("1", "Red");
    L.AddItem("2", "Green");
    TCFField &C = Add(TCFFieldKind::cfkFloat, "5", "Double", 5);
    C.SetFormula("$F_1 * 2");
    C.SetRequared(true);
    Add(TCFFieldKind::cfkDuration, "6", "Effort", 6);
  }
};

const std::vector<std::string> All = {"1", "2", "3", "4", "5", "6"};

} // namespace

class TCFValueEditorsTest : public QObject {
  Q_OBJECT

private slots:
  void theIntegerEditorTakesNineDigits() {
    TFields F;
    std::unique_ptr<QWidget> E(CreateCFEdit(*F.M.FindField("1"), nullptr));
    auto *L = qobject_cast<QLineEdit *>(E.get());
    QVERIFY(L);
    struct TCase {
      const char *Text;
      bool Accepted;
    };
    for (TCase C : {TCase{"-12", true}, TCase{"1.5", false}, TCase{"1234567890", false},
                    TCase{"123456789", true}, TCase{"x", false}}) {
      L->clear();
      QTest::keyClicks(L, C.Text);
      QCOMPARE(L->text() == C.Text && L->hasAcceptableInput(), C.Accepted);
    }
  }

  void valuesGoInAndOutByID() {
    TFields F;
    TCFLayoutControl Layout;
    int Changes = 0;
    CreateCFEditors(&F.M, &Layout, {}, All, [&Changes] { ++Changes; });
    // A calculated field gets no editor, even when required.
    QVERIFY(!Layout.FindItem("lcCF_5"));
    QVERIFY(Layout.FindItem("lcCF_1"));
    QCOMPARE(Layout.FindItem("lcCF_1")->property("zelTag").toLongLong(), 1LL);
    TCFValues In = {{"1", TVariant(42LL)},
                    {"2", TVariant(std::string("hello"))},
                    {"3", TVariant(45356.375)},
                    {"4", TVariant(std::string("2"))},
                    {"6", TVariant(0.5)}};
    WriteCFEditorValues(&F.M, &Layout, In, All);
    QVERIFY(Changes > 0);
    TCFValues Out;
    ReadCFEditorValues(&F.M, &Layout, Out, All);
    QCOMPARE(Out["1"].AsInteger(), 42LL);
    QCOMPARE(Out["2"].AsString(), std::string("hello"));
    QCOMPARE(Out["3"].AsFloat(), 45356.375);
    QCOMPARE(Out["4"].AsString(), std::string("2"));
    QCOMPARE(Out["6"].AsFloat(), 0.5);
    QVERIFY(!Out.count("5"));
    // A date without a time is no value.
    Layout.FindItem("lcCF_3")->findChild<QLineEdit *>()->clear();
    ReadCFEditorValues(&F.M, &Layout, Out, All);
    QVERIFY(Out["3"].IsEmpty());
    Layout.resize(360, 220);
    Layout.show();
    zel::testing::GrabToPng(Layout, "CustomFieldEditors");
  }

  void hiddenFieldsKeepTheirEditorsAndValues() {
    TFields F;
    TCFLayoutControl Layout;
    CreateCFEditors(&F.M, &Layout, {}, All, {});
    WriteCFEditorValues(&F.M, &Layout, {{"2", TVariant(std::string("kept"))}}, All);
    QWidget *Before = Layout.FindItem("lcCF_2");
    CreateCFEditors(&F.M, &Layout, {}, {"1"}, {});
    QVERIFY(!Layout.ItemShown(Before));
    TCFValues Out;
    ReadCFEditorValues(&F.M, &Layout, Out, {"1"});
    QVERIFY(!Out.count("2"));
    CreateCFEditors(&F.M, &Layout, {}, All, {});
    QCOMPARE(Layout.FindItem("lcCF_2"), Before);
    ReadCFEditorValues(&F.M, &Layout, Out, All);
    QCOMPARE(Out["2"].AsString(), std::string("kept"));
  }

  void requiredFieldsAreChecked() {
    TFields F;
    TCFLayoutControl Layout;
    CreateCFEditors(&F.M, &Layout, {}, All, {});
    QString Message;
    QWidget *Editor = nullptr;
    QVERIFY(!CheckRequiredCFValues(&F.M, &Layout, Message, All, Editor));
    QCOMPARE(Message, QString("You need to fill 'Points'."));
    QCOMPARE(Editor, Layout.FindItem("lcCF_1")->findChild<QLineEdit *>());
    // Not shown: not checked.
    QVERIFY(CheckRequiredCFValues(&F.M, &Layout, Message, {"2"}, Editor));
    WriteCFEditorValues(&F.M, &Layout, {{"1", TVariant(3LL)}}, All);
    QVERIFY(CheckRequiredCFValues(&F.M, &Layout, Message, All, Editor));
  }

  void theArrangementIsKeptAsText() {
    TFields F;
    zel::testing::TTempDir Dir;
    const std::string File = Dir.Path() + "/cf.layout";
    {
      TCFLayoutControl Layout;
      CreateCFEditors(&F.M, &Layout, {}, All, {});
      QCOMPARE(Layout.SaveLayoutText(), std::string("lcCF_1\nlcCF_2\nlcCF_3\nlcCF_4\nlcCF_6\n"));
      Layout.RestoreLayoutText("lcCF_6\nlcCF_2\nunknown\n");
      QVERIFY(Layout.SaveLayoutText().rfind("lcCF_6\nlcCF_2\n", 0) == 0);
      QVERIFY(Layout.SaveToFile(File));
    }
    TCFLayoutControl Again;
    CreateCFEditors(&F.M, &Again, File, All, {});
    QVERIFY(Again.SaveLayoutText().rfind("lcCF_6\nlcCF_2\n", 0) == 0);
    QCOMPARE(ParseShownIDs("1, 2;3;;"), (std::vector<std::string>{"1", "2", "3"}));
  }
};

QTEST_MAIN(TCFValueEditorsTest)
#include "CFValueEditorsQtTest.moc"
