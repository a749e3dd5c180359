// The rich-edit controller over a real editor, offscreen: actions, combos,
// F5 and clearing, and a picture of the editor with its tool bar.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontComboBox>
#include <QFontDialog>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextList>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <array>
#include <fstream>
#include <iterator>
#include <memory>

#include "client/ui/DmService.h"
#include "client/ui/RichEditController.h"
#include "platform/rtf/Rtf.h"
#include "testing/qt/GrabWidget.h"
#include "widgets/ColorPicker.h"
#include "widgets/RichTextEdit.h"
#include "widgets/RtfTextDocument.h"

using zel::client::TRichEditController;
using zel::widgets::TColorPicker;
using zel::widgets::TRichTextEdit;

namespace {

// An editor with the full tool bar, as the note and comment editors have it.
struct TEditorWindow {
  QWidget Window;
  QToolBar *Bar;    // fonts
  QToolBar *Format; // styles and paragraphs
  TRichTextEdit *Edit;
  QFontComboBox *FontName;
  QComboBox *FontSize;
  QComboBox *CharSet;
  TColorPicker *Color;
  std::array<QAction *, TRichEditController::reActionCount> Actions{};
  TRichEditController Controller;

  TEditorWindow() {
    auto *Layout = new QVBoxLayout(&Window);
    Bar = new QToolBar(&Window);
    Format = new QToolBar(&Window);
    Format->setIconSize(QSize(16, 16));
    Edit = new TRichTextEdit(&Window);
    Layout->addWidget(Bar);
    Layout->addWidget(Format);
    Layout->addWidget(Edit);
    const struct {
      TRichEditController::TAction Kind;
      const char *Text, *Icon;
    } Defs[] = {
        {TRichEditController::reBold, "Bold", "format-text-bold"},
        {TRichEditController::reItalic, "Italic", "format-text-italic"},
        {TRichEditController::reUnderline, "Underline", "format-text-underline"},
        {TRichEditController::reBullets, "Bullets", "format-list-unordered"},
        {TRichEditController::reFontSizeUp, "Larger", "format-font-size-more"},
        {TRichEditController::reFontSizeDown, "Smaller", "format-font-size-less"},
        {TRichEditController::reFontDialog, "Font", "preferences-desktop-font"},
        {TRichEditController::reAlignLeft, "Left", "format-justify-left"},
        {TRichEditController::reAlignCenter, "Centre", "format-justify-center"},
        {TRichEditController::reAlignRight, "Right", "format-justify-right"},
        {TRichEditController::reFontColor, "Colour", ""},
        {TRichEditController::reFontSize, "Size", ""},
        {TRichEditController::reFontName, "Font name", ""},
    };
    FontName = new QFontComboBox(Bar);
    FontName->setAccessibleName(QStringLiteral("Font name"));
    FontSize = new QComboBox(Bar);
    FontSize->setEditable(true);
    FontSize->setAccessibleName(QStringLiteral("Font size"));
    FontSize->setMinimumContentsLength(3);
    FontSize->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    CharSet = new QComboBox(Bar);
    CharSet->setMinimumContentsLength(14);
    CharSet->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    CharSet->setAccessibleName(QStringLiteral("Character set"));
    Color = new TColorPicker(Bar);
    for (const auto &D : Defs) {
      auto *A = new QAction(QIcon::fromTheme(QString::fromLatin1(D.Icon)),
                            QString::fromLatin1(D.Text), &Window);
      Actions[D.Kind] = A;
      Controller.SetAction(D.Kind, A);
    }
    Bar->addWidget(FontName);
    Bar->addWidget(FontSize);
    Bar->addWidget(CharSet);
    Bar->addWidget(Color);
    Bar->addAction(Actions[TRichEditController::reFontDialog]);
    for (auto K : {TRichEditController::reBold, TRichEditController::reItalic,
                   TRichEditController::reUnderline})
      Format->addAction(Actions[K]);
    Format->addSeparator();
    for (auto K : {TRichEditController::reAlignLeft, TRichEditController::reAlignCenter,
                   TRichEditController::reAlignRight, TRichEditController::reBullets})
      Format->addAction(Actions[K]);
    Format->addSeparator();
    for (auto K : {TRichEditController::reFontSizeUp, TRichEditController::reFontSizeDown})
      Format->addAction(Actions[K]);
    Controller.SetRichEdit(Edit);
    Controller.SetFontNameCombo(FontName);
    Controller.SetFontSizeCombo(FontSize);
    Controller.SetCharSetCombo(CharSet);
    Controller.SetColorCombo(Color);
  }

  QAction *A(TRichEditController::TAction K) { return Actions[K]; }

  void Load(const std::string &Body) {
    Edit->LoadRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}"
                  "{\\colortbl;\\red255\\green0\\blue0;}" +
                  Body + "}");
  }

  void Select(int From, int To) {
    QTextCursor C = Edit->textCursor();
    C.setPosition(From);
    C.setPosition(To, QTextCursor::KeepAnchor);
    Edit->setTextCursor(C);
  }

  QTextCharFormat FormatAt(int Position) {
    QTextCursor C(Edit->document());
    C.setPosition(Position + 1);
    return C.charFormat();
  }
};

std::string Fixture(const std::string &Name) {
  std::ifstream In(std::string(ZEL_TEST_DATA_DIR) + "../../../platform/rtf/tests/fixtures/" + Name,
                   std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

} // namespace

class RichEditControllerQtTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() { zel::client::EnsureIconTheme(); }
  void SizeComboHoldsFiveToFortyFour();
  void SizeStepsAndUnlistedSizes();
  void BoldFollowsTheReportedStyle();
  void ActionsAreCheckableAndFollowTheSelection();
  void ActionsNeedAnEditableEditor();
  void BulletsOnAndOff();
  void CharSetComboSetsTheRunsCharset();
  void CombosFollowTheSelectionWithoutWritingBack();
  void F5InsertsDateAndTimeAndLeavesTheClipboard();
  void ClearKeepFontKeepsTheFont();
  void FontDialogActsOnTheSelection();
  void EditorWithToolBarPicture();
};

void RichEditControllerQtTest::SizeComboHoldsFiveToFortyFour() {
  TEditorWindow W;
  QCOMPARE(W.FontSize->count(), 40);
  for (int I = 0; I < 40; ++I)
    QCOMPARE(W.FontSize->itemText(I), QString::number(I + 5));
}

void RichEditControllerQtTest::SizeStepsAndUnlistedSizes() {
  TEditorWindow W;
  W.Load("\\pard{\\fs90 big}{\\fs2 tiny}{\\fs24 mid}\\par");
  W.Select(0, 3);
  QCOMPARE(W.Controller.SelectionSize(), 45.0);
  QCOMPARE(W.FontSize->currentIndex(), -1); // 45 is not listed
  W.A(TRichEditController::reFontSizeUp)->trigger();
  QCOMPARE(W.FormatAt(0).fontPointSize(), 46.0);
  QCOMPARE(W.FormatAt(2).fontPointSize(), 46.0);

  W.Select(3, 7);
  QCOMPARE(W.Controller.SelectionSize(), 1.0);
  W.A(TRichEditController::reFontSizeDown)->trigger();
  QCOMPARE(W.FormatAt(3).fontPointSize(), 1.0); // no size below 1

  W.Select(7, 10);
  QCOMPARE(W.FontSize->currentText(), QStringLiteral("12"));
  W.A(TRichEditController::reFontSizeDown)->trigger();
  QCOMPARE(W.FormatAt(7).fontPointSize(), 11.0);
  QCOMPARE(W.FontSize->currentText(), QStringLiteral("11"));

  // choosing an item sets the size
  W.Select(7, 10);
  W.FontSize->textActivated(QStringLiteral("20"));
  QCOMPARE(W.FormatAt(9).fontPointSize(), 20.0);
}

void RichEditControllerQtTest::BoldFollowsTheReportedStyle() {
  const struct {
    const char *Name, *Body;
    bool BoldAfter;
  } Cases[] = {
      {"selection starts bold: bold goes everywhere", "\\pard{\\b BOLD}plain\\par", false},
      {"selection starts plain: bold everywhere", "\\pard plain{\\b BOLD}\\par", true},
  };
  for (const auto &C : Cases) {
    TEditorWindow W;
    W.Load(C.Body);
    W.Select(0, 9);
    W.A(TRichEditController::reBold)->trigger();
    for (int P = 0; P < 9; ++P)
      QVERIFY2((W.FormatAt(P).fontWeight() >= QFont::DemiBold) == C.BoldAfter, C.Name);
    QCOMPARE(W.A(TRichEditController::reBold)->isChecked(), C.BoldAfter);
  }
}

void RichEditControllerQtTest::ActionsAreCheckableAndFollowTheSelection() {
  TEditorWindow W;
  for (auto K : {TRichEditController::reBold, TRichEditController::reItalic,
                 TRichEditController::reUnderline, TRichEditController::reBullets,
                 TRichEditController::reAlignLeft, TRichEditController::reAlignCenter,
                 TRichEditController::reAlignRight})
    QVERIFY(W.A(K)->isCheckable());
  QVERIFY(!W.A(TRichEditController::reFontSizeUp)->isCheckable());
  W.Load("\\pard{\\i\\ul styled}\\par\\pard\\qc centred\\par\\pard\\qr right\\par");
  W.Select(1, 2);
  QVERIFY(W.A(TRichEditController::reItalic)->isChecked());
  QVERIFY(W.A(TRichEditController::reUnderline)->isChecked());
  QVERIFY(!W.A(TRichEditController::reBold)->isChecked());
  QVERIFY(W.A(TRichEditController::reAlignLeft)->isChecked());
  W.Select(9, 9);
  QVERIFY(W.A(TRichEditController::reAlignCenter)->isChecked());
  QVERIFY(!W.A(TRichEditController::reAlignLeft)->isChecked());
  W.Select(17, 17);
  QVERIFY(W.A(TRichEditController::reAlignRight)->isChecked());
  W.A(TRichEditController::reAlignCenter)->trigger();
  QVERIFY(W.Edit->textCursor().blockFormat().alignment() & Qt::AlignHCenter);
  QVERIFY(W.A(TRichEditController::reAlignCenter)->isChecked());
  QVERIFY(!W.A(TRichEditController::reAlignRight)->isChecked());
  W.Select(1, 2);
  W.A(TRichEditController::reItalic)->trigger();
  QVERIFY(!W.FormatAt(1).fontItalic());
  QVERIFY(W.FormatAt(0).fontItalic()); // only the selection
}

void RichEditControllerQtTest::ActionsNeedAnEditableEditor() {
  auto W = std::make_unique<TEditorWindow>();
  W->Load("\\pard x\\par");
  QVERIFY(W->A(TRichEditController::reFontName)->isEnabled());
  W->Edit->setEnabled(false);
  QVERIFY(!W->A(TRichEditController::reBold)->isEnabled());
  W->Edit->setEnabled(true);
  QVERIFY(W->A(TRichEditController::reBold)->isEnabled());
  W->Edit->SetReadOnly(true);
  QVERIFY(!W->A(TRichEditController::reFontColor)->isEnabled());
  W->Select(0, 1);
  W->A(TRichEditController::reBold)->trigger(); // disabled: nothing changes
  QVERIFY(W->FormatAt(0).fontWeight() < QFont::DemiBold);
  W->Edit->SetReadOnly(false);
  // the editor goes away: the controller forgets it
  QAction *Bold = W->A(TRichEditController::reBold);
  delete W->Edit;
  QVERIFY(!W->Controller.RichEdit());
  QVERIFY(!Bold->isEnabled());
  Bold->trigger();
}

void RichEditControllerQtTest::BulletsOnAndOff() {
  TEditorWindow W;
  W.Load("\\pard one\\par two\\par{\\*\\pn\\pnlvlbody\\pndec} three\\par");
  W.Select(0, 5);
  W.A(TRichEditController::reBullets)->trigger();
  QTextBlock B = W.Edit->document()->firstBlock();
  QVERIFY(B.textList() && B.next().textList());
  QCOMPARE(B.textList()->format().style(), QTextListFormat::ListDisc);
  QVERIFY(W.A(TRichEditController::reBullets)->isChecked());
  W.A(TRichEditController::reBullets)->trigger();
  QVERIFY(!B.textList() && !B.next().textList());
  QVERIFY(!W.A(TRichEditController::reBullets)->isChecked());
  // numbering is not bullets, and toggling removes it
  W.Select(9, 9);
  QVERIFY(W.Edit->textCursor().block().textList());
  QVERIFY(!W.A(TRichEditController::reBullets)->isChecked());
  W.A(TRichEditController::reBullets)->trigger();
  QVERIFY(!W.Edit->textCursor().block().textList());
}

void RichEditControllerQtTest::CharSetComboSetsTheRunsCharset() {
  TEditorWindow W;
  QCOMPARE(W.CharSet->itemText(0), QStringLiteral("ANSI_CHARSET"));
  QCOMPARE(W.CharSet->count(), int(zel::rtf::RtfCharsets().size()));
  W.Load("\\pard abc\\par");
  W.Select(0, 3);
  W.CharSet->textActivated(QStringLiteral("RUSSIAN_CHARSET"));
  QCOMPARE(W.FormatAt(1).intProperty(zel::widgets::rtpCharset), 204);
  QCOMPARE(W.CharSet->currentText(), QStringLiteral("RUSSIAN_CHARSET"));
  W.CharSet->textActivated(QStringLiteral("NOT_A_CHARSET"));
  QCOMPARE(W.FormatAt(1).intProperty(zel::widgets::rtpCharset), 204);
  // written as the font's charset
  const zel::rtf::TRtfDocument D = zel::rtf::TRtfReader().Read(W.Edit->SaveRtf()).Document;
  const auto &Run = D.Blocks.at(0).Paragraph.Items.at(0);
  QCOMPARE(Run.Format.Charset, 204);
  QCOMPARE(D.FindFont(Run.Format.Font)->Charset, 204);
}

void RichEditControllerQtTest::CombosFollowTheSelectionWithoutWritingBack() {
  TEditorWindow W;
  W.Load("\\pard{\\fs28\\cf1 red} plain {\\f1 other}\\par");
  QVERIFY(!W.Edit->Modified());
  W.Select(0, 3);
  QCOMPARE(W.FontSize->currentText(), QStringLiteral("14"));
  QCOMPARE(W.Color->Color(), QColor(255, 0, 0));
  QCOMPARE(W.FontName->currentText(), QStringLiteral("Arial"));
  W.Select(4, 9);
  QCOMPARE(W.FontSize->currentText(), QStringLiteral("12"));
  QCOMPARE(W.Color->Color(), QColor(Qt::black));
  QTest::keyClick(W.Edit, Qt::Key_Right, Qt::ShiftModifier);
  QTest::keyClick(W.Edit, Qt::Key_Home);
  QVERIFY(!W.Edit->Modified()); // a selection change alone
  QCOMPARE(W.FormatAt(0).fontPointSize(), 14.0);
  // a colour chosen on the picker goes to the selection
  W.Select(4, 9);
  W.Color->SetColor(QColor(0, 0, 255));
  QCOMPARE(W.FormatAt(5).foreground().color(), QColor(0, 0, 255));
  QVERIFY(W.Edit->Modified());
}

void RichEditControllerQtTest::F5InsertsDateAndTimeAndLeavesTheClipboard() {
  TEditorWindow W;
  // a window shortcut on F5 must not take the key from the editor
  auto *Refresh = new QAction(QStringLiteral("Refresh"), &W.Window);
  Refresh->setShortcut(Qt::Key_F5);
  W.Window.addAction(Refresh);
  QSignalSpy Refreshed(Refresh, &QAction::triggered);
  W.Window.show();
  W.Window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&W.Window));
  W.Edit->setFocus();
  W.Load("\\pard ab\\par");
  W.Select(1, 1);
  QApplication::clipboard()->setText(QStringLiteral("kept"));

  QTest::keyClick(W.Edit, Qt::Key_F5, Qt::ShiftModifier);
  QCOMPARE(W.Edit->toPlainText(), QStringLiteral("ab"));

  const QString Before = TRichEditController::DateTimeText();
  QTest::keyClick(W.Edit, Qt::Key_F5);
  const QString After = TRichEditController::DateTimeText();
  const QString Text = W.Edit->toPlainText();
  QVERIFY2(Text == "a" + Before + "b" || Text == "a" + After + "b", qPrintable(Text));
  QCOMPARE(W.Edit->textCursor().position(), 1 + Before.size());
  QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));
  QCOMPARE(Refreshed.count(), 0);
  const QLocale L;
  QVERIFY(Before.startsWith(L.toString(QDate::currentDate(), QLocale::ShortFormat) + " ") ||
          After.startsWith(L.toString(QDate::currentDate(), QLocale::ShortFormat) + " "));
}

void RichEditControllerQtTest::ClearKeepFontKeepsTheFont() {
  TEditorWindow W;
  W.Load("\\pard plain {\\fs28\\b\\cf1 red bold}\\par{\\*\\kept raw}\\pard x\\par");
  W.Select(7, 10);
  W.Controller.ClearKeepFont();
  QVERIFY(W.Edit->IsEmpty());
  W.Edit->setFocus();
  QTest::keyClicks(W.Edit, QStringLiteral("new"));
  QCOMPARE(W.Edit->toPlainText(), QStringLiteral("new"));
  for (int P = 0; P < 3; ++P) {
    const QTextCharFormat F = W.FormatAt(P);
    QCOMPARE(F.fontPointSize(), 14.0);
    QVERIFY(F.fontWeight() >= QFont::DemiBold);
    QCOMPARE(F.foreground().color(), QColor(255, 0, 0));
    QCOMPARE(F.fontFamilies().toStringList().value(0), QStringLiteral("Arial"));
  }
  // nothing of the document before is written again
  QVERIFY(W.Edit->SaveRtf().find("kept raw") == std::string::npos);
}

void RichEditControllerQtTest::FontDialogActsOnTheSelection() {
  TEditorWindow W;
  W.Load("\\pard one two\\par");
  W.Select(4, 7);
  bool Shown = false;
  QTimer::singleShot(0, [&] {
    auto *D = qobject_cast<QFontDialog *>(QApplication::activeModalWidget());
    if (!D)
      return;
    Shown = true;
    QCOMPARE(D->currentFont().pointSizeF(), 12.0); // opened on the selection
    QFont F = D->currentFont();
    F.setPointSize(20);
    F.setItalic(true);
    D->setCurrentFont(F);
    D->accept();
  });
  W.A(TRichEditController::reFontDialog)->trigger();
  QVERIFY(Shown);
  QCOMPARE(W.FormatAt(5).fontPointSize(), 20.0);
  QVERIFY(W.FormatAt(5).fontItalic());
  QVERIFY(!W.FormatAt(1).fontItalic());
}

void RichEditControllerQtTest::EditorWithToolBarPicture() {
  TEditorWindow W;
  W.Window.resize(640, 400);
  W.Edit->LoadRtf(Fixture("formats_hand.rtf"));
  W.Select(8, 12);
  const QString Path = zel::testing::GrabToPng(W.Window, QStringLiteral("rich_edit_with_tool_bar"));
  QVERIFY(!Path.isEmpty());
  for (QAction *A : W.Actions)
    QVERIFY(!A->text().isEmpty());
}

QTEST_MAIN(RichEditControllerQtTest)
#include "RichEditControllerQtTest.moc"
