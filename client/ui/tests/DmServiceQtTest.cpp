// The shared visual resources: the composite information icons, styles by
// colour pair, the print style sheets across a restart, the edit
// repository's value tables, stored colours and pictures, file filters;
// and the fillers of the status pickers and the workflow menu.
#include "client/ui/DmService.h"
#include "client/ui/StatusFillers.h"
#include "testing/TempDir.h"
#include "testing/qt/GrabWidget.h"

#include <QBuffer>
#include <QLabel>
#include <QPainter>
#include <QtTest>

#include <fstream>

using namespace zel;
using namespace zel::client;
using namespace zel::protocol;

namespace {

// Whether the 16-pixel slot of a strip holds any visible pixel.
bool SlotOpaque(const QImage &Strip, int Slot) {
  for (int Y = 0; Y < Strip.height(); ++Y)
    for (int X = Slot * 16; X < Slot * 16 + 16; ++X)
      if (qAlpha(Strip.pixel(X, Y)) > 0)
        return true;
  return false;
}

std::string Bmp(const QColor &Corner, const QColor &Rest) {
  QImage I(4, 4, QImage::Format_RGB32);
  I.fill(Rest);
  I.setPixelColor(0, 3, Corner);
  I.setPixelColor(3, 0, Corner); // the same colour elsewhere goes too
  QByteArray B;
  QBuffer Buf(&B);
  Buf.open(QIODevice::WriteOnly);
  I.save(&Buf, "BMP");
  return B.toStdString();
}

struct TGroupRow {
  int Id;
  const char *Name;
  int Follow;
  bool Active;
};
struct TStatusRow {
  int Id;
  const char *Name;
  int Group;
  bool Active;
  bool Picture;
};

// Workflows and statuses as the shared datasets hold them.
void Load(TOVStatusManager &M, const std::vector<TGroupRow> &Groups,
          const std::vector<TStatusRow> &Statuses) {
  TMemData G, W;
  G.AddField("id", ftInteger);
  G.AddField("name", ftString, 40);
  G.AddField("follow", ftInteger);
  G.AddField("is_active", ftInteger);
  G.Open();
  for (const auto &R : Groups) {
    G.Append();
    G.FieldByName("id").SetAsInteger(R.Id);
    G.FieldByName("name").SetAsString(R.Name);
    G.FieldByName("follow").SetAsInteger(R.Follow);
    G.FieldByName("is_active").SetAsInteger(R.Active);
    G.Post();
  }
  for (const char *F : {"id", "complete_min", "complete_max", "follow", "color", "is_active",
                        "is_complete_related", "is_draft_mode", "val", "id_status_group"})
    W.AddField(F, ftInteger);
  W.AddField("name", ftString, 40);
  W.AddField("bitmap", ftBlob);
  W.Open();
  int Follow = 0;
  for (const auto &R : Statuses) {
    W.Append();
    W.FieldByName("id").SetAsInteger(R.Id);
    W.FieldByName("name").SetAsString(R.Name);
    W.FieldByName("complete_min").SetAsInteger(0);
    W.FieldByName("complete_max").SetAsInteger(100);
    W.FieldByName("follow").SetAsInteger(Follow++);
    W.FieldByName("color").SetAsInteger(0);
    W.FieldByName("is_active").SetAsInteger(R.Active);
    W.FieldByName("is_complete_related").SetAsInteger(0);
    W.FieldByName("is_draft_mode").SetAsInteger(0);
    W.FieldByName("val").SetAsInteger(0);
    W.FieldByName("id_status_group").SetAsInteger(R.Group);
    W.FieldByName("bitmap").SetAsString(R.Picture ? Bmp(Qt::magenta, Qt::blue) : std::string());
    W.Post();
  }
  M.Reload(G, W);
}

QStringList ComboTexts(const TOVImageComboBox &C) {
  QStringList Out;
  for (const auto &I : C.Items())
    Out << QStringLiteral("%1=%2/%3").arg(I.Description).arg(I.Value.toInt()).arg(I.ImageIndex);
  return Out;
}

} // namespace

class TDmServiceTest : public QObject {
  Q_OBJECT

private slots:
  void taskInfoIconsShowTheirBitsInFixedSlots() {
    Tdm_service S;
    QCOMPARE(dm_service(), &S);
    const auto &Items = S.reTaskInfo().Items;
    QCOMPARE(Items.size(), size_t(32));
    QCOMPARE(S.img_info.size(), size_t(32));
    for (size_t I = 0; I < Items.size(); ++I)
      QCOMPARE(std::get<int64_t>(Items[I].Value), int64_t(I));
    QVERIFY(S.reTaskInfo().ImageCentred);
    QCOMPARE(S.img_info[13].size(), QSize(80, 16));
    for (int Slot = 0; Slot < 5; ++Slot) {
      QCOMPARE(SlotOpaque(S.img_info[13], Slot), Slot == 0 || Slot == 2 || Slot == 3);
      QVERIFY(!SlotOpaque(S.img_info[0], Slot));
      QVERIFY(SlotOpaque(S.img_info[31], Slot));
    }
    QCOMPARE(S.imgCalendar.size(), size_t(6 + 5));
    // A sheet of the pictures for a person to look at: codes 31 and 13,
    // the calendar list and the 16-pixel list.
    QImage Sheet(16 * int(S.img16.size()), 16 * 4, QImage::Format_ARGB32);
    Sheet.fill(Qt::white);
    QPainter P(&Sheet);
    P.drawImage(0, 0, S.img_info[31]);
    P.drawImage(0, 16, S.img_info[13]);
    for (size_t I = 0; I < S.imgCalendar.size(); ++I)
      P.drawPixmap(int(I) * 16, 32, S.imgCalendar[I].pixmap(16, 16));
    for (size_t I = 0; I < S.img16.size(); ++I)
      P.drawPixmap(int(I) * 16, 48, S.img16[I].pixmap(16, 16));
    P.end();
    QLabel Show;
    Show.setPixmap(QPixmap::fromImage(Sheet.scaled(Sheet.size() * 2)));
    Show.resize(Sheet.size() * 2);
    zel::testing::GrabToPng(Show, QStringLiteral("DmService_images"));
    QCOMPARE(S.imgPriority.size(), size_t(6));
  }

  void theInstanceIsClearedWithIt() {
    { Tdm_service S; }
    QVERIFY(!dm_service());
  }

  void getStyleRepeatsItsObjectForOnePair() {
    Tdm_service S;
    const int Named = S.StyleCount();
    TStyle *A = S.GetStyle(Qt::yellow, Qt::black);
    QCOMPARE(S.GetStyle(Qt::yellow, Qt::black), A);
    TStyle *B = S.GetStyle(Qt::yellow, Qt::red);
    QVERIFY(B != A);
    QCOMPARE(B->TextColor, QColor(Qt::red));
    QCOMPARE(S.StyleCount(), Named + 2);
    // A named style of the same colours is not handed out.
    QVERIFY(S.GetStyle(Qt::white, Qt::red) != S.cxStyle_Red);
  }

  void userStyleSheetsSurviveARestartAndBuiltInOnesAreNeverWritten() {
    zel::testing::TTempDir Dir;
    const std::string Base = Dir.File("ovdesk_stylesheets_pro");
    {
      Tdm_service S(Base);
      QCOMPARE(S.StyleSheets.size(), size_t(2)); // the built-in sheets
      TPrintStyleSheet Mine;
      Mine.Kind = "TcxSchedulerReportLinkStyleSheet";
      Mine.Caption = QStringLiteral("Wide calendar");
      Mine.Values["Orientation"] = "landscape";
      S.StyleSheets.push_back(Mine);
    }
    const std::string Grid = Base + "_TdxGridReportLinkStyleSheet.dsk";
    QVERIFY(zel::testing::ReadTextFile(Grid).find("TaskComments") == std::string::npos);
    {
      Tdm_service S(Base);
      QCOMPARE(S.StyleSheets.size(), size_t(3));
      const TPrintStyleSheet &Back = S.StyleSheets.back();
      QCOMPARE(Back.Caption, QStringLiteral("Wide calendar"));
      QCOMPARE(Back.Kind, std::string("TcxSchedulerReportLinkStyleSheet"));
      QCOMPARE(Back.Values.at("Orientation"), std::string("landscape"));
      QCOMPARE(Back.Tag, 0);
    }
    // One bad entry (no caption) loses only itself.
    zel::testing::WriteTextFile(Grid, "[Broken]\nOrientation=portrait\n[Good]\nCaption=Plain\n");
    Tdm_service S(Base);
    QStringList Captions;
    for (const auto &Sheet : S.StyleSheets)
      if (Sheet.Tag == 0)
        Captions << Sheet.Caption;
    QCOMPARE(Captions, (QStringList{"Plain", "Wide calendar"}));
  }

  void editRepositoryValueTables() {
    Tdm_service S;
    struct TCase {
      const char *Item;
      QStringList Entries; // "text=value"
    };
    const TCase Cases[] = {
        {"rePriority",
         {"Urgent=1000", "Highest=900", "High=700", "Normal=500", "Low=300", "Lowest=100"}},
        {"reAttachmentType", {"Link=1", "File=2"}},
        {"reGrantsResult", {"Deny(By Parent)=0", "Allow(By Parent)=1", "Deny=2", "Allow=3"}},
        {"reStatusTLXML",
         {"None=-1", "Created=0", "Open=1", "Waiting=2", "Put On Hold=3", "Cancelled=4", "Ok=5"}},
        {"reDraftMode", {"Off=1", "On=0"}},
        {"reCFO_SelfView", {"Default(D)=0", "Default(E)=1", "Disable=2", "Enable=3"}},
        {"reCFO_SelfEdit", {"Default=-1", "Disable=-2", "Enable=-3"}},
        {"reCFO_ViewDef", {"Inherited(D)=0", "Inherited(E)=1", "Disable=2", "Enable=3"}},
        {"reCFO_EditDef", {"Inherited=-1", "Disable=-2", "Enable=-3"}},
        {"reCFO_FieldList", {}},
        {"reStatus", {}},
    };
    for (const TCase &C : Cases) {
      const TEditRepositoryItem *Item = S.EditItem(C.Item);
      QVERIFY2(Item, C.Item);
      QStringList Got;
      for (const auto &E : Item->Items)
        Got << QStringLiteral("%1=%2").arg(E.Text).arg(std::get<int64_t>(E.Value));
      QCOMPARE(Got, C.Entries);
    }
    // Priority icons: Urgent shows icon 5, Lowest icon 0.
    const auto &P = S.EditItem("rePriority")->Items;
    QCOMPARE(P.front().Icon.cacheKey(), S.imgPriority[5].cacheKey());
    QCOMPARE(P.back().Icon.cacheKey(), S.imgPriority[0].cacheKey());
    QCOMPARE(S.EditItem("reTextName")->MaxLength, 255);
    QCOMPARE(S.EditItem("reBool")->Kind, widgets::TEditorKind::ekCheck);
    QVERIFY(!S.EditItem("reMissing"));
    widgets::TDataColumn Column;
    S.EditItem("reDraftMode")->ApplyTo(Column);
    QCOMPARE(Column.EditorKind, widgets::TEditorKind::ekImage);
    QCOMPARE(Column.ImageItems.size(), size_t(2));
  }

  void storedColours() {
    struct TCase {
      TOVColor Stored;
      QColor Shown;
    };
    const TCase Cases[] = {{0x000000FF, QColor(255, 0, 0)},
                           {0x00FF0000, QColor(0, 0, 255)},
                           {0x00123456, QColor(0x56, 0x34, 0x12)},
                           {4629503, QColor(0xFF, 0xA3, 0x46)},
                           {clNone, QColor()},
                           {clWindowText, QApplication::palette().color(QPalette::Text)},
                           {TOVColor(0x80000005), QApplication::palette().color(QPalette::Base)},
                           {0x01000000, QColor()}};
    for (const TCase &C : Cases) {
      QCOMPARE(ColorToQColor(C.Stored), C.Shown);
      if (C.Stored >= 0 && C.Stored <= 0xFFFFFF)
        QCOMPARE(QColorToColor(C.Shown), C.Stored);
    }
    QCOMPARE(QColorToColor(QColor()), clNone);
  }

  void storedPictures() {
    const QImage Status = StatusPicture(Bmp(Qt::magenta, Qt::blue));
    QCOMPARE(Status.size(), QSize(4, 4));
    QCOMPARE(qAlpha(Status.pixel(0, 3)), 0);
    QCOMPARE(qAlpha(Status.pixel(3, 0)), 0);
    QCOMPARE(qAlpha(Status.pixel(1, 1)), 255);
    QVERIFY(StatusPicture("not a picture").isNull());
    QVERIFY(StatusPicture("").isNull());
    // A header that claims a huge picture is refused before allocating.
    std::string Huge = Bmp(Qt::red, Qt::red);
    const int32_t Side = 40000;
    std::memcpy(&Huge[18], &Side, 4);
    std::memcpy(&Huge[22], &Side, 4);
    QVERIFY(DecodePicture(Huge, "BMP").isNull());
    Tdm_service S;
    const auto Defaults = S.DefaultStatusImages();
    QVERIFY(!Defaults.empty());
    for (const std::string &B : Defaults) {
      const QImage I = StatusPicture(B);
      QCOMPARE(I.size(), QSize(16, 16));
      QCOMPARE(qAlpha(I.pixel(0, 15)), 0);
      QCOMPARE(qAlpha(I.pixel(8, 8)), 255);
    }
  }

  void fileFilters() {
    const std::pair<const char *, const char *> Cases[] = {
        {"All type|*.*", "All type (*.*)"},
        {"Web page|*.html|Spreadsheet|*.xlsx", "Web page (*.html);;Spreadsheet (*.xlsx)"},
        {"Pictures|*.png;*.bmp", "Pictures (*.png *.bmp)"},
        {"", ""},
        {"Dangling", ""}};
    for (const auto &[In, Out] : Cases)
      QCOMPARE(FileFilterToQt(QString::fromLatin1(In)), QString::fromLatin1(Out));
  }

  void statusFillers_data() {
    QTest::addColumn<bool>("ActiveOnly");
    QTest::addColumn<int>("Current");
    QTest::addColumn<int>("Group");
    QTest::addColumn<QStringList>("Statuses");
    QTest::addColumn<QStringList>("Groups");
    QTest::addColumn<QStringList>("Menu");
    // Workflows: 1 "Main" (active), 2 "Old" (inactive), 3 "Empty" (active,
    // every status inactive). Statuses in load order; 40 has no workflow.
    QTest::newRow("every status of every workflow")
        << false << -1 << -1
        << QStringList{"Open=10/0", "Done=11/-1", "Closed=12/-1", "Legacy=20/1", "Idle=30/-1"}
        << QStringList{"Main=1/-1", "Old=2/-1"} << QStringList{"Main=1", "Old=2"};
    QTest::newRow("active only hides inactive ones")
        << true << -1 << -1 << QStringList{"Open=10/0", "Done=11/-1", "Legacy=20/1"}
        << QStringList{"Main=1/-1"} << QStringList{"Main=1"};
    QTest::newRow("the current inactive status stays")
        << true << 12 << 1 << QStringList{"Open=10/0", "Done=11/-1", "Closed=12/-1"}
        << QStringList{"Main=1/-1"} << QStringList{"Main=1"};
    QTest::newRow("the current inactive workflow stays")
        << true << 2 << 2 << QStringList{"Legacy=20/1"} << QStringList{"Main=1/-1", "Old=2/-1"}
        << QStringList{"Main=1"};
    QTest::newRow("a workflow without active statuses, as the current one")
        << true << 3 << 3 << QStringList{} << QStringList{"Main=1/-1", "Empty=3/-1"}
        << QStringList{"Main=1"};
    QTest::newRow("an unknown workflow gives no statuses")
        << false << -1 << 99 << QStringList{} << QStringList{"Main=1/-1", "Old=2/-1"}
        << QStringList{"Main=1", "Old=2"};
  }

  void statusFillers() {
    QFETCH(bool, ActiveOnly);
    QFETCH(int, Current);
    QFETCH(int, Group);
    QFETCH(QStringList, Statuses);
    QFETCH(QStringList, Groups);
    QFETCH(QStringList, Menu);
    TOVStatusManager M;
    // Follow puts "Old" before "Main" in load order but after it by Follow.
    Load(M, {{2, "Old", 20, false}, {1, "Main", 10, true}, {3, "Empty", 30, true}},
         {{10, "Open", 1, true, true},
          {11, "Done", 1, true, false},
          {12, "Closed", 1, false, false},
          {20, "Legacy", 2, true, true},
          {30, "Idle", 3, false, false},
          {40, "Loose", 77, true, false}});
    TOVImageComboBox StatusCombo, GroupCombo;
    FillStatusCombo(M, StatusCombo, ActiveOnly, Current, Group);
    QCOMPARE(ComboTexts(StatusCombo), Statuses);
    QCOMPARE(StatusCombo.Images().size(), size_t(2));
    FillGroupCombo(M, GroupCombo, ActiveOnly, Group == -1 ? -1 : Current);
    QCOMPARE(ComboTexts(GroupCombo), Groups);
    QMenu GroupMenu;
    GroupMenu.addAction(QStringLiteral("stale"));
    FillGroupMenu(M, GroupMenu, ActiveOnly || Current >= 0);
    QStringList Got;
    for (QAction *A : GroupMenu.actions())
      Got << QStringLiteral("%1=%2").arg(A->text()).arg(A->data().toInt());
    QCOMPARE(Got, Menu);
  }

  void statusEditorsFollowTheModel() {
    Tdm_service S;
    TOVStatusManager M;
    Load(M, {{1, "Main", 1, true}},
         {{10, "Open", 1, true, true},
          {11, "Shut", 1, false, false},
          {40, "Loose", 9, true, false}});
    S.FillStatusEditors(M);
    const auto Texts = [&S](const char *Name) {
      QStringList Out;
      for (const auto &I : S.EditItem(Name)->Items)
        Out << QStringLiteral("%1=%2%3")
                   .arg(I.Text)
                   .arg(std::get<int64_t>(I.Value))
                   .arg(I.Icon.isNull() ? "" : "+icon");
      return Out;
    };
    QCOMPARE(Texts("reStatus"), (QStringList{"Open=10+icon", "Shut=11"}));
    QCOMPARE(Texts("reStatusActive"), (QStringList{"Open=10+icon"}));
    // A reload replaces the items.
    Load(M, {{1, "Main", 1, true}}, {{12, "New", 1, true, false}});
    S.FillStatusEditors(M);
    QCOMPARE(Texts("reStatus"), (QStringList{"New=12"}));
  }

  void statusComboWithoutPicturesHasNoImages() {
    TOVStatusManager M;
    Load(M, {{1, "Main", 1, true}}, {{10, "Open", 1, true, false}});
    TOVImageComboBox C;
    C.SetImages({QIcon()});
    FillStatusCombo(M, C, false, -1, 1);
    QVERIFY(C.Images().empty());
    QCOMPARE(ComboTexts(C), QStringList{"Open=10/-1"});
  }
};

QTEST_MAIN(TDmServiceTest)
#include "DmServiceQtTest.moc"
