// The tree model over ID/ID_PARENT: its shape from a dataset (root values,
// orphans, cycles) and its row signals under QAbstractItemModelTester while
// the dataset changes, each step checked against a model built afresh.
#include "widgets/DataSetTreeModel.h"
#include "widgets/GridValues.h"

#include <QAbstractItemModelTester>
#include <QtTest>

using namespace zel::widgets;
using namespace zel::protocol;

namespace {

// A parent below -1 stands for null.
struct TRec {
  int Id, Parent;
};

void SetRec(TMemData &D, const TRec &R) {
  D.FieldByName("ID").SetAsInteger(R.Id);
  if (R.Parent < -1)
    D.FieldByName("ID_PARENT").Clear();
  else
    D.FieldByName("ID_PARENT").SetAsInteger(R.Parent);
  D.FieldByName("NAME").SetAsString("n" + std::to_string(R.Id));
}

void MakeFields(TMemData &D) {
  D.AddField("ID", ftInteger);
  D.AddField("ID_PARENT", ftInteger);
  D.AddField("NAME", ftString, 20);
  D.Open();
}

void Fill(TMemData &D, const QList<TRec> &Recs) {
  for (const TRec &R : Recs) {
    D.Append();
    SetRec(D, R);
    D.Post();
  }
}

// "1(2 3(4)) 5": ids in model order, children in brackets.
QString Shape(const TDataSetTreeModel &M, const QModelIndex &Parent = QModelIndex()) {
  QStringList Parts;
  for (int R = 0; R < M.rowCount(Parent); ++R) {
    const QModelIndex I = M.index(R, 0, Parent);
    QString S = QString::number(M.KeyOf(I));
    if (M.rowCount(I) > 0)
      S += "(" + Shape(M, I) + ")";
    Parts << S;
  }
  return Parts.join(' ');
}

QString FreshShape(TMemData &D, int64_t Root) {
  TDataSetTreeModel Fresh;
  Fresh.AddColumn("NAME", "Name");
  Fresh.SetRootValue(Root);
  Fresh.SetDataSet(&D);
  return Shape(Fresh);
}

void Edit(TMemData &D, int Id, int Parent) {
  QVERIFY(D.Locate("ID", TFieldValue(int64_t(Id))));
  D.Edit();
  D.FieldByName("ID_PARENT").SetAsInteger(Parent);
  D.Post();
}

} // namespace

Q_DECLARE_METATYPE(QList<TRec>)

class TDataSetTreeModelTest : public QObject {
  Q_OBJECT
private slots:
  void Shapes_data();
  void Shapes();
  void ChangesFollowTheDataSet_data();
  void ChangesFollowTheDataSet();
  void ExpandedKeysSurviveAReset();
  void CompareHookOrdersSiblings();
};

void TDataSetTreeModelTest::Shapes_data() {
  QTest::addColumn<int>("root");
  QTest::addColumn<QList<TRec>>("recs");
  QTest::addColumn<QString>("shape");
  QTest::newRow("root 0") << 0 << QList<TRec>{{1, 0}, {2, 1}, {3, 1}, {4, 3}, {5, 0}}
                          << "1(2 3(4)) 5";
  QTest::newRow("root 5") << 5 << QList<TRec>{{1, 5}, {2, 1}, {3, 5}, {4, 2}} << "1(2(4)) 3";
  QTest::newRow("child before parent") << 0 << QList<TRec>{{2, 1}, {1, 0}} << "1(2)";
  QTest::newRow("orphans and null parents at top")
      << 0 << QList<TRec>{{1, 0}, {2, 99}, {3, -5}, {4, 2}} << "1 2(4) 3";
  QTest::newRow("two-row cycle shows each once")
      << 0 << QList<TRec>{{1, 2}, {2, 1}, {3, 1}} << "2(1(3))";
  QTest::newRow("own parent") << 0 << QList<TRec>{{7, 7}, {8, 7}} << "7(8)";
  QTest::newRow("three-row cycle") << 0 << QList<TRec>{{1, 3}, {2, 1}, {3, 2}} << "3(1(2))";
}

void TDataSetTreeModelTest::Shapes() {
  QFETCH(int, root);
  QFETCH(QList<TRec>, recs);
  QFETCH(QString, shape);
  TMemData D;
  MakeFields(D);
  Fill(D, recs);
  TDataSetTreeModel M;
  M.AddColumn("NAME", "Name");
  M.SetRootValue(root);
  QAbstractItemModelTester Tester(&M, QAbstractItemModelTester::FailureReportingMode::QtTest);
  M.SetDataSet(&D);
  QCOMPARE(Shape(M), shape);
}

void TDataSetTreeModelTest::ChangesFollowTheDataSet_data() {
  QTest::addColumn<int>("root");
  QTest::newRow("root 0") << 0;
  QTest::newRow("root 5") << 5;
}

void TDataSetTreeModelTest::ChangesFollowTheDataSet() {
  QFETCH(int, root);
  TMemData D;
  MakeFields(D);
  Fill(D, {{1, root}, {2, 1}, {3, 1}, {4, root}, {5, 4}});
  TDataSetTreeModel M;
  M.AddColumn("ID", "Id");
  M.AddColumn("NAME", "Name");
  M.SetRootValue(root);
  M.SetDataSet(&D);
  QAbstractItemModelTester Tester(&M, QAbstractItemModelTester::FailureReportingMode::QtTest);
  QSignalSpy Resets(&M, &QAbstractItemModel::modelReset);
  QSignalSpy Moves(&M, &QAbstractItemModel::rowsMoved);
  QSignalSpy Inserts(&M, &QAbstractItemModel::rowsInserted);

  struct TStep {
    const char *Name;
    std::function<void()> Run;
    const char *Shape;
  };
  const TStep Steps[] = {
      {"append a leaf",
       [&] {
         Fill(D, {{6, 2}});
       },
       "1(2(6) 3) 4(5)"},
      {"insert at the front",
       [&] {
         D.First();
         D.Insert();
         SetRec(D, {7, 4});
         D.Post();
       },
       "1(2(6) 3) 4(7 5)"},
      {"move under another parent", [&] { Edit(D, 3, 4); }, "1(2(6)) 4(7 3 5)"},
      {"move to top", [&] { Edit(D, 2, root); }, "1 2(6) 4(7 3 5)"},
      {"a link closing a cycle", [&] { Edit(D, 4, 3); }, "1 2(6) 4(7 3 5)"},
      {"an orphan",
       [&] {
         Fill(D, {{8, 50}});
       },
       "1 2(6) 4(7 3 5) 8"},
      {"its parent arrives",
       [&] {
         Fill(D, {{50, 1}});
       },
       "1(50(8)) 2(6) 4(7 3 5)"},
      {"delete a leaf",
       [&] {
         QVERIFY(D.Locate("ID", TFieldValue(int64_t(6))));
         D.Delete();
       },
       "1(50(8)) 2 4(7 3 5)"},
      {"delete a parent orphans its children",
       [&] {
         QVERIFY(D.Locate("ID", TFieldValue(int64_t(4))));
         D.Delete();
       },
       "7 1(50(8)) 2 3 5"},
      {"reload",
       [&] {
         D.EmptyTable();
         Fill(D, {{9, root}, {10, 9}});
       },
       "9(10)"},
  };
  for (const TStep &S : Steps) {
    S.Run();
    QVERIFY2(Shape(M) == S.Shape, qPrintable(QString("%1: %2").arg(S.Name, Shape(M))));
    QVERIFY2(Shape(M) == FreshShape(D, root), S.Name);
  }
  // The plain steps went through row signals, not resets.
  QVERIFY(Moves.count() >= 2);
  QVERIFY(Inserts.count() >= 3);
  QVERIFY(Resets.count() < int(std::size(Steps)));
}

void TDataSetTreeModelTest::ExpandedKeysSurviveAReset() {
  TMemData D;
  MakeFields(D);
  Fill(D, {{1, 0}, {2, 1}});
  TDataSetTreeModel M;
  M.AddColumn("NAME", "Name");
  M.SetDataSet(&D);
  M.SetExpanded(1, true);
  D.EmptyTable();
  Fill(D, {{1, 0}, {2, 1}});
  QVERIFY(M.IsExpanded(1));
  QVERIFY(M.IndexOfKey(1).isValid());
  QCOMPARE(M.rowCount(M.IndexOfKey(1)), 1);
}

void TDataSetTreeModelTest::CompareHookOrdersSiblings() {
  TMemData D;
  MakeFields(D);
  Fill(D, {{1, 0}, {3, 1}, {2, 1}, {4, 0}});
  TDataSetTreeModel M;
  M.AddColumn("NAME", "Name");
  M.SetDataSet(&D);
  QAbstractItemModelTester Tester(&M, QAbstractItemModelTester::FailureReportingMode::QtTest);
  QPersistentModelIndex Held = M.IndexOfKey(3);
  // Descending by id.
  M.SetCompareHook([&](int A, int B) {
    double IdA = 0, IdB = 0;
    ValueToNumber(D.FieldByName("ID").ValueAt(A), IdA);
    ValueToNumber(D.FieldByName("ID").ValueAt(B), IdB);
    return IdA < IdB ? 1 : IdA > IdB ? -1 : 0;
  });
  QCOMPARE(Shape(M), QString("4 1(3 2)"));
  QCOMPARE(M.KeyOf(Held), 3);
  // A change that breaks the order moves the node into place.
  Fill(D, {{5, 1}});
  QCOMPARE(Shape(M), QString("4 1(5 3 2)"));
  QVERIFY(D.Locate("ID", TFieldValue(int64_t(2))));
  D.Edit();
  D.FieldByName("ID").SetAsInteger(9);
  D.Post();
  QCOMPARE(Shape(M), QString("4 1(9 5 3)"));
}

QTEST_MAIN(TDataSetTreeModelTest)
#include "DataSetTreeModelQtTest.moc"
