// The status and workflow record dialogs over the recording fake (defaults,
// the range and picture checks, what a save sends, loading back) and the
// workflow dialog against a real LinkService (the last active workflow).
#include "client/manage/EditStatus.h"
#include "client/manage/EditStatusGroup.h"
#include "client/manage/Workflow.h"
#include "client/manage/tests/AdminFixture.h"
#include "client/manage/tests/SelectOneValue.h"
#include "testing/qt/GrabWidget.h"
#include "testing/service/TestLinkService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

using namespace zel;
using namespace zel::client;
using zel::testing::Count;
using zel::testing::Rows;
using zel::testing::TDialogFixture;

namespace {

using Strings = std::vector<std::string>;

struct TStatusFixture : TDialogFixture<TFrmEditStatus> {
  TStatusFixture() : TDialogFixture({ekStatusInserted, ekStatusEdited}) { D.WorkflowID = 7; }
};

QImage Picture(int W, int H) {
  QImage I(W, H, QImage::Format_RGB32);
  I.fill(Qt::red);
  return I;
}

std::string Bmp(int W, int H) { return StatusImageToBytes(Picture(W, H)); }

// A stored status row as mv_statuses gives it.
zel::testing::TRecordingConnection::TScript StatusRow(int Min, int Max, int Related,
                                                      const std::string &Bitmap) {
  using protocol::ftBlob;
  using protocol::ftInteger;
  using protocol::ftString;
  return Rows({{"id", ftInteger},
               {"name", ftString},
               {"val", ftInteger},
               {"color", ftInteger},
               {"is_complete_related", ftInteger},
               {"complete_min", ftInteger},
               {"complete_max", ftInteger},
               {"bitmap", ftBlob},
               {"tlxml_status", ftInteger},
               {"is_draft_mode", ftInteger},
               {"is_active", ftInteger}},
              {{int64_t(12), std::string("Done"), int64_t(4), int64_t(0x0000FF), int64_t(Related),
                int64_t(Min), int64_t(Max),
                Bitmap.empty() ? protocol::TFieldValue() : protocol::TFieldValue(Bitmap),
                int64_t(5), int64_t(1), int64_t(0)}});
}

testing::TTestLinkServiceOptions FullSchema() {
  testing::TTestLinkServiceOptions O;
  O.FullSchema = true;
  return O;
}

} // namespace

class EditStatusQtTest : public QObject {
  Q_OBJECT
private slots:
  void aNewStatusHasTheDefaultsAndSavesThemInOneBatch() {
    TStatusFixture F;
    F.D.LoadRecord(0);
    QCOMPARE(F.D.windowTitle(), QStringLiteral("Create Status"));
    QVERIFY(F.D.eCompleteRelated->isChecked());
    QVERIFY(F.D.rRange->isChecked());
    QCOMPARE(F.D.eRangeMin->value(), 1);
    QCOMPARE(F.D.eRangeMax->value(), 99);
    QCOMPARE(F.D.eStrongValue->value(), 0);
    QVERIFY(F.D.eIsActive->isChecked());
    QCOMPARE(F.D.eDraftMode->currentText(), QStringLiteral("On"));
    QCOMPARE(F.D.eTLXMLStatus->currentText(), QStringLiteral("Created"));
    QCOMPARE(F.D.Color(), clWindowText);
    QVERIFY(F.D.Picture().isNull());
    F.D.eName->setText(QStringLiteral("Wait for O'Neil"));
    F.D.show();
    zel::testing::GrabToPng(F.D, QStringLiteral("EditStatus_new"));
    F.D.DoOk();
    QCOMPARE(F.D.Shown, QStringList());
    QCOMPARE(F.C.Batches.size(), size_t(2));
    QCOMPARE(F.SQL(1),
             (Strings{"insert into statuses (name,is_complete_related,is_active,complete_min,"
                      "complete_max,is_draft_mode,tlxml_status,color,id_status_group,val,bitmap,"
                      "id) values ('Wait for O''Neil',1,1,1,99,0,0,-16777208,7,0,:bitmap,501)",
                      "execute procedure sp_recalc_task_by_tr"}));
    // No picture: the parameter is SQL NULL.
    QCOMPARE(F.C.Batches[1][0].ParamText(), std::string("bitmap=null"));
    QCOMPARE(F.Posted, (std::vector<std::pair<int, int32_t>>{{ekStatusInserted, 501}}));
  }

  void theChecksRunInOrder() {
    enum TFocus { fName, fStrong, fMin, fMax, fPicture, fNone };
    struct TCase {
      const char *Name;
      std::function<void(TFrmEditStatus &)> Set;
      QString Expected;
      TFocus Focus;
    };
    const auto Range = [](int Min, int Max) {
      return [Min, Max](TFrmEditStatus &D) {
        D.rRange->setChecked(true);
        D.eRangeMin->setValue(Min);
        D.eRangeMax->setValue(Max);
      };
    };
    const auto Strong = [](int V) {
      return [V](TFrmEditStatus &D) {
        D.rStrongValue->setChecked(true);
        D.eStrongValue->setValue(V);
      };
    };
    const TCase Cases[] = {
        {"no name", [](TFrmEditStatus &D) { D.eName->clear(); }, "You need to enter 'Name'", fName},
        {"equal ends", Range(40, 40), "Invalid range", fMax},
        {"minimum above the maximum", Range(60, 40), "Invalid range", fMax},
        {"negative minimum", Range(-1, 40), "Invalid value", fMin},
        {"negative maximum", Range(10, -5), "Invalid value", fMax},
        {"negative strong value", Strong(-3), "Invalid value", fStrong},
        {"a strong value of 0 passes", Strong(0), "", fNone},
        {"0 to 100 passes", Range(0, 100), "", fNone},
        {"a bad range is not checked without Complete related",
         [&](TFrmEditStatus &D) {
           Range(60, 40)(D);
           D.eCompleteRelated->setChecked(false);
         },
         "", fNone},
        {"a 17 by 16 picture", [](TFrmEditStatus &D) { D.SetPicture(Picture(17, 16)); },
         "The image size should be 16*16.", fPicture},
        {"a 16 by 17 picture", [](TFrmEditStatus &D) { D.SetPicture(Picture(16, 17)); },
         "The image size should be 16*16.", fPicture},
        {"a 16 by 16 picture passes", [](TFrmEditStatus &D) { D.SetPicture(Picture(16, 16)); }, "",
         fNone},
        {"the range is checked before the picture",
         [&](TFrmEditStatus &D) {
           Range(5, 5)(D);
           D.SetPicture(Picture(32, 32));
         },
         "Invalid range", fMax},
    };
    for (const TCase &C : Cases) {
      TStatusFixture F;
      F.D.LoadRecord(0);
      F.D.show();
      F.D.eName->setText(QStringLiteral("S"));
      C.Set(F.D);
      F.D.DoOk();
      const QByteArray Name(C.Name);
      if (C.Expected.isEmpty()) {
        QVERIFY2(F.D.Shown.isEmpty(), Name + " " + F.D.Shown.join('|').toUtf8());
        QVERIFY2(F.C.Batches.size() == 2, Name);
        continue;
      }
      QVERIFY2(F.D.Shown == QStringList{QStringLiteral("info ") + C.Expected},
               Name + " " + F.D.Shown.join('|').toUtf8());
      QVERIFY2(F.C.Batches.size() == 1, Name);
      QWidget *Focus[] = {F.D.eName, F.D.eStrongValue, F.D.eRangeMin, F.D.eRangeMax, F.D.eBitmap};
      QVERIFY2(F.D.focusWidget() == Focus[C.Focus] || (C.Focus == fPicture), Name);
    }
  }

  void aFixedValueIsStoredAsBothEndsAndReopensAsStrongValue() {
    TStatusFixture F;
    F.D.LoadRecord(0);
    F.D.eName->setText(QStringLiteral("Half"));
    F.D.rStrongValue->setChecked(true);
    F.D.eStrongValue->setValue(50);
    F.D.DoOk();
    QVERIFY(F.SQL(1).at(0).find("values ('Half',1,1,50,50,") != std::string::npos);

    TStatusFixture G;
    G.C.Script("qr", StatusRow(50, 50, 1, {}));
    G.D.LoadRecord(12);
    QCOMPARE(G.SQL(0), (Strings{"execute procedure SP_STATUSES_EXISTS_CHECK(12)",
                                "select * from mv_statuses where id=12"}));
    QCOMPARE(G.D.windowTitle(), QStringLiteral("Edit Status"));
    QVERIFY(G.D.rStrongValue->isChecked());
    QCOMPARE(G.D.eStrongValue->value(), 50);
    QVERIFY(G.D.eStrongValue->isEnabled());
    QVERIFY(!G.D.eRangeMin->isEnabled());
    QVERIFY(!G.D.Modified);

    // Every stored column reaches its editor.
    TStatusFixture H;
    H.C.Script("qr", StatusRow(20, 80, 1, Bmp(16, 16)));
    H.D.LoadRecord(12);
    QVERIFY(H.D.rRange->isChecked());
    QCOMPARE(H.D.eRangeMin->value(), 20);
    QCOMPARE(H.D.eRangeMax->value(), 80);
    QCOMPARE(H.D.eStrongValue->value(), 20);
    QCOMPARE(H.D.eName->text(), QStringLiteral("Done"));
    QCOMPARE(H.D.eValue->value(), 4);
    QCOMPARE(H.D.Color(), TOVColor(0x0000FF));
    QCOMPARE(H.D.eColor->currentText(), QStringLiteral("red"));
    QCOMPARE(H.D.eTLXMLStatus->currentText(), QStringLiteral("Ok"));
    QCOMPARE(H.D.eDraftMode->currentText(), QStringLiteral("Off"));
    QVERIFY(!H.D.eIsActive->isChecked());
    QCOMPARE(H.D.Picture().size(), QSize(16, 16));
    QVERIFY(!H.D.Modified);
    H.D.show();
    zel::testing::GrabToPng(H.D, QStringLiteral("EditStatus_edit"));
    // A save sends the picture back as BMP bytes through its parameter.
    H.D.eName->setText(QStringLiteral("Done!"));
    H.D.DoOk();
    QCOMPARE(H.SQL(1).at(1),
             std::string("update statuses set name='Done!' ,is_complete_related=1 ,is_active=0 "
                         ",complete_min=20 ,complete_max=80 ,is_draft_mode=1 ,tlxml_status=5 "
                         ",color=255 ,id_status_group=7 ,val=4 ,bitmap=:bitmap  where id=12"));
    QCOMPARE(H.C.Batches[1][1].ParamText(),
             "bitmap=blob[" + std::to_string(Bmp(16, 16).size()) + "]");
    QCOMPARE(H.Posted, (std::vector<std::pair<int, int32_t>>{{ekStatusEdited, 12}}));
  }

  void aColourOutsideTheTableIsKept() {
    TStatusFixture F;
    F.D.SetColor(TOVColor(0x123456));
    QCOMPARE(F.D.Color(), TOVColor(0x123456));
    QCOMPARE(F.D.eColor->currentText(), QStringLiteral("#563412"));
    QCOMPARE(StatusColorToQColor(TOVColor(0x123456)), QColor(0x56, 0x34, 0x12));
  }

  void uncheckingCompleteRelatedDisablesTheRangeAndKeepsIt() {
    TStatusFixture F;
    F.D.LoadRecord(0);
    F.D.eName->setText(QStringLiteral("Free"));
    const auto Enabled = [&F] {
      return std::vector<bool>{F.D.rStrongValue->isEnabled(), F.D.rRange->isEnabled(),
                               F.D.eStrongValue->isEnabled(), F.D.eRangeMin->isEnabled(),
                               F.D.eRangeMax->isEnabled()};
    };
    QCOMPARE(Enabled(), (std::vector<bool>{true, true, false, true, true}));
    F.D.rStrongValue->click();
    QCOMPARE(Enabled(), (std::vector<bool>{true, true, true, false, false}));
    F.D.rRange->click();
    F.D.eCompleteRelated->click();
    QCOMPARE(Enabled(), (std::vector<bool>{false, false, false, false, false}));
    F.D.show();
    zel::testing::GrabToPng(F.D, QStringLiteral("EditStatus_notCompleteRelated"));
    F.D.DoOk();
    QVERIFY(F.SQL(1).at(0).find("values ('Free',0,1,1,99,") != std::string::npos);
  }

  void thePictureBoxLoadsAChosenFile() {
    struct TChooser : zel::testing::TRecorded<TFrmEditStatus> {
      QString File;
      QString ChooseImageFile() override { return File; }
    };
    zel::testing::TTempDir Dir;
    TChooser D;
    D.File = QString::fromStdString(Dir.File("s.bmp"));
    QVERIFY(Picture(12, 10).save(D.File, "BMP"));
    QTest::mouseDClick(D.eBitmap, Qt::LeftButton);
    QCOMPARE(D.Picture().size(), QSize(12, 10));
    QVERIFY(D.Modified);
    QVERIFY(StatusImageFromBytes("not a picture").isNull());
  }

  void moveUpSwapsTheTwoFollowValues() {
    zel::testing::TRecordingConnection C;
    C.Module.BeginPacket();
    AddFollowSwap(C.Module.GetCurrentCommand(), "STATUSES", 12, 3, 15, 2);
    AddFollowSwap(C.Module.GetCurrentCommand(), "STATUSES", 12, 3, 12, 3); // no neighbour
    C.Module.dbc.PacketBuilder().SendPacket();
    C.Module.EndPacket();
    QCOMPARE(C.Batches.size(), size_t(1));
    QCOMPARE(C.Batches[0].size(), size_t(2));
    QCOMPARE(C.Batches[0][0].SQL, std::string("update STATUSES set follow=2 where id=12"));
    QCOMPARE(C.Batches[0][1].SQL, std::string("update STATUSES set follow=3 where id=15"));
  }

  void theWorkflowDialogNeedsANameAndStoresTwoColumns() {
    TDialogFixture<TFrmEditStatusGroup> F({ekStatusGroupInserted, ekStatusGroupEdited});
    F.D.LoadRecord(0);
    QCOMPARE(F.D.windowTitle(), QStringLiteral("New workflow"));
    QVERIFY(F.D.eActive->isChecked());
    F.D.show();
    F.D.DoOk();
    QCOMPARE(F.D.Shown, QStringList{QStringLiteral("info You need to enter 'Name'")});
    QCOMPARE(F.D.focusWidget(), F.D.eName);
    F.D.Shown.clear();
    F.D.eName->setText(QStringLiteral("Support"));
    zel::testing::GrabToPng(F.D, QStringLiteral("EditStatusGroup_new"));
    F.D.DoOk();
    QCOMPARE(F.SQL(1), (Strings{"insert into status_groups (name,is_active,id) values "
                                "('Support',1,501)"}));
    QCOMPARE(F.Posted, (std::vector<std::pair<int, int32_t>>{{ekStatusGroupInserted, 501}}));
  }

  void aRealServiceRefusesToLeaveNoWorkflowActive() {
    testing::TTestLinkService Service(FullSchema());
    testing::TModuleFixture M;
    M.ConnectTo(Service.Port(), Service.DatabaseID());
    TOVEventManager Bus;
    const int64_t Active = Count(M.Module, "select count(*) as n from status_groups where "
                                           "is_active = 1");
    QVERIFY(Active >= 1);
    // Leave exactly one active workflow, then try to turn it off.
    const int64_t Last =
        Count(M.Module, "select min(id) as n from status_groups where is_active = 1");
    Service.RunScript("update status_groups set is_active = 0 where id <> " + std::to_string(Last) +
                      " and is_active = 1;");
    zel::testing::TRecorded<TFrmEditStatusGroup> D;
    D.BridgeClient = &M.Module;
    D.EventManager = &Bus;
    D.LoadRecord(int32_t(Last));
    QVERIFY(D.eActive->isChecked());
    D.show();
    D.eActive->setChecked(false);
    D.DoOk();
    QCOMPARE(D.Shown.size(), qsizetype(1));
    QVERIFY2(D.Shown[0].contains(QStringLiteral("You have to keep at least one workflow active.")),
             D.Shown[0].toUtf8());
    QVERIFY(D.isVisible());
    QVERIFY(D.Modified);
    QCOMPARE(Count(M.Module, "select count(*) as n from status_groups where is_active = 1"),
             int64_t(1));
    // A name change of the same workflow goes through.
    D.Shown.clear();
    D.eActive->setChecked(true);
    D.eName->setText(QStringLiteral("Renamed"));
    D.DoOk();
    QCOMPARE(D.Shown, QStringList());
    QCOMPARE(Count(M.Module, "select count(*) as n from status_groups where name = 'Renamed' and "
                             "id = " +
                                 std::to_string(Last)),
             int64_t(1));

    // A status saved through the dialog is read back as stored.
    zel::testing::TRecorded<TFrmEditStatus> S;
    S.BridgeClient = &M.Module;
    S.EventManager = &Bus;
    S.WorkflowID = int32_t(Last);
    S.LoadRecord(0);
    S.eName->setText(QStringLiteral("Checked"));
    S.rStrongValue->setChecked(true);
    S.eStrongValue->setValue(30);
    S.SetPicture(Picture(16, 16));
    S.DoOk();
    QCOMPARE(S.Shown, QStringList());
    const int32_t ID = S.RecordID;
    QVERIFY(ID > 0);
    zel::testing::TRecorded<TFrmEditStatus> R;
    R.BridgeClient = &M.Module;
    R.LoadRecord(ID);
    QCOMPARE(R.eName->text(), QStringLiteral("Checked"));
    QVERIFY(R.rStrongValue->isChecked());
    QCOMPARE(R.eStrongValue->value(), 30);
    QCOMPARE(R.Picture().size(), QSize(16, 16));
    QCOMPARE(R.Picture().pixelColor(3, 3), QColor(Qt::red));
  }
};

QTEST_MAIN(EditStatusQtTest)
#include "EditStatusQtTest.moc"
