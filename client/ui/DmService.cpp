#include "client/ui/DmService.h"

#include "platform/IniFile.h"

#include <QApplication>
#include <QBuffer>
#include <QFileDialog>
#include <QImageReader>
#include <QPainter>
#include <QPalette>
#include <QStandardPaths>
#include <QStyle>

namespace zel::client {

using widgets::TEditorKind;
using widgets::TImageItem;

namespace {

Tdm_service *&Instance() {
  static Tdm_service *P = nullptr;
  return P;
}

// Stored pictures are small; this bounds what a bad blob can make Qt
// allocate (mebibytes).
constexpr int PictureAllocationLimitMb = 16;
const QColor InfoKeyColor(0, 252, 255);
constexpr int InfoIconSize = 16;
constexpr int InfoIconCount = 5;

// Without a desktop's platform theme Qt looks for icon themes only in its
// resources: add the XDG icon folders and take the installed theme.
void EnsureIconTheme() {
  static bool Done = false;
  if (Done)
    return;
  Done = true;
  QStringList Paths = QIcon::themeSearchPaths();
  for (const QString &Dir :
       QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                 QStandardPaths::LocateDirectory))
    if (!Paths.contains(Dir))
      Paths << Dir;
  QIcon::setThemeSearchPaths(Paths);
  if (QIcon::themeName().isEmpty())
    QIcon::setThemeName(QStringLiteral("breeze"));
}

QIcon ThemeIcon(const char *Name, QStyle::StandardPixmap Fallback) {
  EnsureIconTheme();
  QIcon Icon = QIcon::fromTheme(QString::fromLatin1(Name));
  if (Icon.isNull() || Icon.pixmap(16, 16).isNull())
    Icon = QApplication::style()->standardIcon(Fallback);
  return Icon;
}

QImage IconImage(const QIcon &Icon, int Size) {
  QImage Out(Size, Size, QImage::Format_ARGB32);
  Out.fill(Qt::transparent);
  QPainter P(&Out);
  P.drawPixmap(0, 0, Icon.pixmap(Size, Size));
  return Out;
}

QIcon Disabled(const QIcon &Icon, int Size) {
  return QIcon(Icon.pixmap(Size, Size, QIcon::Disabled));
}

// A round mark in Colour with an optional sign: the priority pictures.
QIcon PriorityIcon(const QColor &Colour, const QString &Sign) {
  QImage Out(16, 16, QImage::Format_ARGB32);
  Out.fill(Qt::transparent);
  QPainter P(&Out);
  P.setRenderHint(QPainter::Antialiasing);
  P.setBrush(Colour);
  P.setPen(Colour.darker(140));
  P.drawEllipse(QRectF(1.5, 1.5, 13, 13));
  if (!Sign.isEmpty()) {
    QFont F = P.font();
    F.setPixelSize(11);
    F.setBold(true);
    P.setFont(F);
    P.setPen(Qt::white);
    P.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, Sign);
  }
  P.end();
  return QIcon(QPixmap::fromImage(Out));
}

std::vector<TImageItem> Items(std::initializer_list<std::pair<const char *, int>> Table,
                              const std::vector<QIcon> *Icons = nullptr,
                              std::initializer_list<int> IconIndexes = {}) {
  std::vector<TImageItem> Out;
  auto Index = IconIndexes.begin();
  for (const auto &[Text, Value] : Table) {
    TImageItem Item;
    Item.Value = protocol::TFieldValue(int64_t(Value));
    Item.Text = QCoreApplication::translate("Tdm_service", Text);
    if (Icons && Index != IconIndexes.end()) {
      if (*Index >= 0 && size_t(*Index) < Icons->size())
        Item.Icon = (*Icons)[size_t(*Index)];
      ++Index;
    }
    Out.push_back(std::move(Item));
  }
  return Out;
}

} // namespace

Tdm_service *dm_service() { return Instance(); }

// --- colours ---

QColor ColorToQColor(TOVColor Color) {
  if (Color == clNone)
    return {};
  const uint32_t U = static_cast<uint32_t>(Color);
  const uint32_t High = U >> 24;
  if (High == 0x80 || High == 0xFF) {
    // System colours by their index.
    const QPalette Pal = QApplication::palette();
    switch (U & 0xFF) {
    case 5: return Pal.color(QPalette::Base);       // window background
    case 8: return Pal.color(QPalette::Text);       // window text
    case 13: return Pal.color(QPalette::Highlight); // highlight
    case 14: return Pal.color(QPalette::HighlightedText);
    case 15: return Pal.color(QPalette::Button); // button face
    case 18: return Pal.color(QPalette::ButtonText);
    case 17: return Pal.color(QPalette::Disabled, QPalette::Text); // grey text
    case 24: return Pal.color(QPalette::ToolTipBase);
    case 23: return Pal.color(QPalette::ToolTipText);
    default: return Pal.color(QPalette::Window);
    }
  }
  if (High != 0)
    return {};
  return QColor(int(U & 0xFF), int((U >> 8) & 0xFF), int((U >> 16) & 0xFF));
}

TOVColor QColorToColor(const QColor &C) {
  if (!C.isValid())
    return clNone;
  return static_cast<TOVColor>(uint32_t(C.red()) | (uint32_t(C.green()) << 8) |
                               (uint32_t(C.blue()) << 16));
}

// --- pictures ---

QImage DecodePicture(const std::string &Bytes, const char *Format) {
  if (Bytes.empty())
    return {};
  QByteArray Data = QByteArray::fromRawData(Bytes.data(), qsizetype(Bytes.size()));
  QBuffer Buffer(&Data);
  Buffer.open(QIODevice::ReadOnly);
  QImageReader Reader(&Buffer, Format);
  QImageReader::setAllocationLimit(PictureAllocationLimitMb);
  QImage Out;
  if (!Reader.read(&Out))
    return {};
  return Out;
}

QImage StatusPicture(const std::string &Bytes) {
  QImage Image = DecodePicture(Bytes, "BMP");
  if (Image.isNull())
    return {};
  Image = Image.convertToFormat(QImage::Format_ARGB32);
  const QRgb Key = Image.pixel(0, Image.height() - 1);
  for (int Y = 0; Y < Image.height(); ++Y) {
    auto *Line = reinterpret_cast<QRgb *>(Image.scanLine(Y));
    for (int X = 0; X < Image.width(); ++X)
      if ((Line[X] & 0xFFFFFF) == (Key & 0xFFFFFF))
        Line[X] = 0;
  }
  return Image;
}

QString FileFilterToQt(const QString &Filter) {
  const QStringList Parts = Filter.split(QLatin1Char('|'));
  QStringList Out;
  for (qsizetype I = 0; I + 1 < Parts.size(); I += 2)
    Out << QStringLiteral("%1 (%2)").arg(Parts[I], QString(Parts[I + 1]).replace(';', ' '));
  return Out.join(QStringLiteral(";;"));
}

// --- edit repository items ---

void TEditRepositoryItem::ApplyTo(widgets::TDataColumn &Column) const {
  Column.EditorKind = Kind;
  Column.ImageItems = Items;
  Column.ImageCentred = ImageCentred;
  Column.MaxLength = MaxLength;
}

// --- Tdm_service ---

const std::vector<std::string> &Tdm_service::StyleSheetKinds() {
  static const std::vector<std::string> Kinds{"TdxGridReportLinkStyleSheet",
                                              "TcxTreeListReportLinkStyleSheet",
                                              "TcxSchedulerReportLinkStyleSheet"};
  return Kinds;
}

const std::vector<std::string> &Tdm_service::Icon16Names() {
  static const std::vector<std::string> Names{"document-new",
                                              "document-edit",
                                              "edit-delete",
                                              "edit-copy",
                                              "view-refresh",
                                              "document-print",
                                              "document-print-preview",
                                              "edit-find",
                                              "view-filter",
                                              "go-up",
                                              "go-down",
                                              "folder",
                                              "folder-new",
                                              "mail-attachment",
                                              "mail-message-new",
                                              "appointment-new",
                                              "user-identity",
                                              "system-users",
                                              "configure",
                                              "help-about",
                                              "document-save",
                                              "document-open",
                                              "document-export",
                                              "document-import",
                                              "edit-undo",
                                              "list-add",
                                              "list-remove",
                                              "dialog-ok",
                                              "dialog-cancel",
                                              "view-calendar"};
  return Names;
}

Tdm_service::Tdm_service(std::string StyleSheetsBase)
    : FStyleSheetsBase(std::move(StyleSheetsBase)) {
  MakeImageLists();
  MakeInfoIcons();
  MakeStyles();
  MakeEditRepository();
  LoadStyleSheets();
  Instance() = this;
}

Tdm_service::~Tdm_service() {
  try {
    SaveStyleSheets();
  } catch (const std::exception &) {
    // Shutting down: an unwritable file only loses the newest sheets.
  }
  if (Instance() == this)
    Instance() = nullptr;
}

void Tdm_service::MakeImageLists() {
  for (const std::string &Name : Icon16Names()) {
    const QIcon Icon = ThemeIcon(Name.c_str(), QStyle::SP_FileIcon);
    img16.push_back(Icon);
    img16_d.push_back(Disabled(Icon, 16));
    img24.push_back(Icon);
    img24_d.push_back(Disabled(Icon, 24));
  }
  imgPriority = {PriorityIcon(QColor(120, 160, 220), QString()),
                 PriorityIcon(QColor(80, 170, 90), QString()),
                 PriorityIcon(QColor(150, 150, 150), QString()),
                 PriorityIcon(QColor(230, 160, 40), QStringLiteral("!")),
                 PriorityIcon(QColor(220, 90, 40), QStringLiteral("!")),
                 PriorityIcon(QColor(200, 20, 20), QStringLiteral("!"))};
  imgTaskTreeState = {ThemeIcon("folder", QStyle::SP_DirIcon),
                      ThemeIcon("view-task", QStyle::SP_FileIcon)};
  img16_grant = {Disabled(ThemeIcon("dialog-cancel", QStyle::SP_DialogCancelButton), 16),
                 Disabled(ThemeIcon("dialog-ok", QStyle::SP_DialogApplyButton), 16),
                 ThemeIcon("dialog-cancel", QStyle::SP_DialogCancelButton),
                 ThemeIcon("dialog-ok", QStyle::SP_DialogApplyButton)};
  // Built-in status pictures: a coloured square on the key colour of the
  // bottom-left pixel.
  for (const QColor &C : {QColor(150, 150, 150), QColor(60, 110, 200), QColor(230, 160, 40),
                          QColor(200, 20, 20), QColor(80, 170, 90)}) {
    QImage Image(16, 16, QImage::Format_RGB32);
    Image.fill(QColor(255, 0, 255));
    QPainter P(&Image);
    P.fillRect(QRect(3, 3, 10, 10), C);
    P.setPen(C.darker(150));
    P.drawRect(QRect(3, 3, 9, 9));
    P.end();
    imgDefStatus.push_back(Image);
  }
}

std::vector<std::string> Tdm_service::DefaultStatusImages() const {
  std::vector<std::string> Out;
  for (const QImage &Image : imgDefStatus) {
    QByteArray Bytes;
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    Image.save(&Buffer, "BMP");
    Out.emplace_back(Bytes.constData(), size_t(Bytes.size()));
  }
  return Out;
}

void Tdm_service::MakeInfoIcons() {
  const std::pair<const char *, QStyle::StandardPixmap> Templates[InfoIconCount] = {
      {"view-pim-notes", QStyle::SP_FileDialogDetailedView},
      {"appointment-reminder", QStyle::SP_MessageBoxWarning},
      {"mail-attachment", QStyle::SP_DriveFDIcon},
      {"mail-message", QStyle::SP_MessageBoxInformation},
      {"view-refresh", QStyle::SP_BrowserReload}};
  img_info_tmpl.clear();
  for (const auto &[Name, Fallback] : Templates)
    img_info_tmpl.push_back(IconImage(ThemeIcon(Name, Fallback), InfoIconSize));

  img_info.clear();
  TEditRepositoryItem Info;
  Info.Kind = TEditorKind::ekImage;
  Info.ImageCentred = true;
  for (int Mask = 0; Mask < (1 << InfoIconCount); ++Mask) {
    QImage Strip(InfoIconSize * InfoIconCount, InfoIconSize, QImage::Format_ARGB32);
    Strip.fill(InfoKeyColor);
    QPainter P(&Strip);
    // Copied, not blended: an icon's soft edges must not take on the key
    // colour.
    P.setCompositionMode(QPainter::CompositionMode_Source);
    for (int B = 0; B < InfoIconCount; ++B)
      if (Mask & (1 << B))
        P.drawImage(B * InfoIconSize, 0, img_info_tmpl[size_t(B)]);
    P.end();
    // Masked with the key colour: empty slots stay transparent.
    for (int Y = 0; Y < Strip.height(); ++Y) {
      auto *Line = reinterpret_cast<QRgb *>(Strip.scanLine(Y));
      for (int X = 0; X < Strip.width(); ++X)
        if ((Line[X] & 0xFFFFFF) == (InfoKeyColor.rgb() & 0xFFFFFF))
          Line[X] = 0;
    }
    img_info.push_back(Strip);
    TImageItem Item;
    Item.Value = protocol::TFieldValue(int64_t(Mask));
    Item.Icon = QIcon(QPixmap::fromImage(Strip));
    Info.Items.push_back(std::move(Item));
  }
  cxEditRepository["reTaskInfo"] = std::move(Info);

  imgCalendar = imgPriority;
  for (const QImage &Image : img_info_tmpl)
    imgCalendar.push_back(QIcon(QPixmap::fromImage(Image)));
}

void Tdm_service::MakeStyles() {
  const auto Named = [this](const char *Name) {
    FStyles.push_back(std::make_unique<TStyle>());
    FStyles.back()->Name = QString::fromLatin1(Name);
    return FStyles.back().get();
  };
  QFont Bold = QApplication::font();
  Bold.setBold(true);
  cxStyle_ActiveFilterItem = Named("cxStyle_ActiveFilterItem");
  cxStyle_ActiveFilterItem->Font = Bold;
  cxStyle_ActiveFilterItem->HasFont = true;
  cxStyle_Bold = Named("cxStyle_Bold");
  cxStyle_Bold->Font = Bold;
  cxStyle_Bold->HasFont = true;
  cxStyle_CustomFields = Named("cxStyle_CustomFields");
  QFont Fixed(QStringLiteral("monospace"));
  Fixed.setStyleHint(QFont::TypeWriter);
  Fixed.setItalic(true);
  cxStyle_CustomFields->Font = Fixed;
  cxStyle_CustomFields->HasFont = true;
  cxStyle_Red = Named("cxStyle_Red");
  cxStyle_Red->Color = Qt::white;
  cxStyle_Red->TextColor = Qt::red;
}

TStyle *Tdm_service::GetStyle(const QColor &Color, const QColor &TextColor) {
  for (TStyle *S : FStyleCache)
    if (S->Color == Color && S->TextColor == TextColor)
      return S;
  FStyles.push_back(std::make_unique<TStyle>());
  TStyle *S = FStyles.back().get();
  S->Color = Color;
  S->TextColor = TextColor;
  FStyleCache.push_back(S);
  return S;
}

void Tdm_service::MakeEditRepository() {
  auto &R = cxEditRepository;
  const auto Image = [](std::vector<TImageItem> Items) {
    TEditRepositoryItem I;
    I.Kind = TEditorKind::ekImage;
    I.Items = std::move(Items);
    return I;
  };
  R["reBool"].Kind = TEditorKind::ekCheck;
  R["reTriState"].Kind = TEditorKind::ekTriState;
  R["reTextName"].Kind = TEditorKind::ekText;
  R["reTextName"].MaxLength = 255;
  R["reNoteRich"].Kind = TEditorKind::ekRichText;
  R["reNotePlain"].Kind = TEditorKind::ekMemo;
  R["rePriority"] = Image(Items({{"Urgent", 1000},
                                 {"Highest", 900},
                                 {"High", 700},
                                 {"Normal", 500},
                                 {"Low", 300},
                                 {"Lowest", 100}},
                                &imgPriority, {5, 4, 3, 2, 1, 0}));
  R["reComplete"].Kind = TEditorKind::ekProgress;
  R["reAttachmentType"] = Image(Items({{"Link", 1}, {"File", 2}}));
  R["reAttachmentURL"].Kind = TEditorKind::ekHyperlink;
  R["reStatus"] = Image({});
  R["reStatusActive"] = Image({});
  R["reNull"].Kind = TEditorKind::ekReadOnly;
  R["reGrantsResult"] =
      Image(Items({{"Deny(By Parent)", 0}, {"Allow(By Parent)", 1}, {"Deny", 2}, {"Allow", 3}},
                  &img16_grant, {0, 1, 2, 3}));
  R["reStatusTLXML"] = Image(Items({{"None", -1},
                                    {"Created", 0},
                                    {"Open", 1},
                                    {"Waiting", 2},
                                    {"Put On Hold", 3},
                                    {"Cancelled", 4},
                                    {"Ok", 5}}));
  R["reDraftMode"] = Image(Items({{"Off", 1}, {"On", 0}}));
  R["reFontColor"].Kind = TEditorKind::ekColor;
  R["reBitmap"].Kind = TEditorKind::ekPicture;
  R["reCFO_SelfView"] =
      Image(Items({{"Default(D)", 0}, {"Default(E)", 1}, {"Disable", 2}, {"Enable", 3}}));
  R["reCFO_SelfEdit"] = Image(Items({{"Default", -1}, {"Disable", -2}, {"Enable", -3}}));
  R["reCFO_ViewDef"] =
      Image(Items({{"Inherited(D)", 0}, {"Inherited(E)", 1}, {"Disable", 2}, {"Enable", 3}}));
  R["reCFO_EditDef"] = Image(Items({{"Inherited", -1}, {"Disable", -2}, {"Enable", -3}}));
  for (const char *Name : {"reCFO_FieldList", "reCFO_AGFormulaList", "reCFO_AGFormulaListEdit",
                           "reCFO_FieldListDef", "reCFO_AGFormulaListDef"})
    R[Name] = Image({});
}

void Tdm_service::FillStatusEditors(const TOVStatusManager &Manager) {
  std::vector<QIcon> Icons;
  for (const std::string &Bytes : Manager.Images())
    Icons.emplace_back(QPixmap::fromImage(StatusPicture(Bytes)));
  for (const auto &[Name, ActiveOnly] : {std::pair{"reStatus", false}, {"reStatusActive", true}}) {
    auto &Items = cxEditRepository[Name].Items;
    Items.clear();
    for (int I = 0; I < Manager.StatusCount(); ++I) {
      const TOVStatusData *S = Manager.GetStatus(I);
      if (!S->Group() || (ActiveOnly && !S->Active()))
        continue;
      TImageItem Item;
      Item.Value = protocol::TFieldValue(int64_t(S->Id()));
      Item.Text = QString::fromStdString(S->Name());
      const int Index = Manager.GetImageIndex(S->Id());
      if (Index >= 0 && size_t(Index) < Icons.size())
        Item.Icon = Icons[size_t(Index)];
      Items.push_back(std::move(Item));
    }
  }
}

const TEditRepositoryItem *Tdm_service::EditItem(const std::string &Name) const {
  const auto It = cxEditRepository.find(Name);
  return It == cxEditRepository.end() ? nullptr : &It->second;
}

// --- print style sheets ---

namespace {

constexpr const char *CaptionKey = "Caption";

} // namespace

std::string Tdm_service::StyleSheetFile(const std::string &Kind) const {
  return FStyleSheetsBase.empty() ? std::string() : FStyleSheetsBase + "_" + Kind + ".dsk";
}

void Tdm_service::LoadStyleSheets() {
  // The built-in grid sheets, never written.
  StyleSheets.clear();
  for (const char *Name : {"cxGridTableViewStyle_TaskComments", "cxGridTableView_TaskLog"}) {
    TPrintStyleSheet Sheet;
    Sheet.Kind = StyleSheetKinds().front();
    Sheet.Caption = QString::fromLatin1(Name);
    Sheet.Tag = 1;
    StyleSheets.push_back(std::move(Sheet));
  }
  if (FStyleSheetsBase.empty())
    return;
  for (const std::string &Kind : StyleSheetKinds()) {
    std::unique_ptr<platform::TIniFile> Ini;
    try {
      Ini = std::make_unique<platform::TIniFile>(StyleSheetFile(Kind));
    } catch (const std::exception &) {
      continue; // an unreadable file: that kind starts empty
    }
    for (const std::string &Section : Ini->ReadSections()) {
      const std::string Caption = Ini->ReadString(Section, CaptionKey, "");
      if (Caption.empty())
        continue; // an entry without a caption is not a sheet
      TPrintStyleSheet Sheet;
      Sheet.Kind = Kind;
      Sheet.Caption = QString::fromStdString(Caption);
      for (const std::string &Key : Ini->ReadSection(Section))
        if (Key != CaptionKey)
          Sheet.Values[Key] = Ini->ReadString(Section, Key, "");
      StyleSheets.push_back(std::move(Sheet));
    }
  }
}

void Tdm_service::SaveStyleSheets() const {
  if (FStyleSheetsBase.empty())
    return;
  for (const std::string &Kind : StyleSheetKinds()) {
    platform::TIniFile Ini;
    Ini.SetText({});
    int N = 0;
    for (const TPrintStyleSheet &Sheet : StyleSheets) {
      if (Sheet.Kind != Kind || Sheet.Tag != 0 || Sheet.Caption.isEmpty())
        continue;
      const std::string Section = "StyleSheet" + std::to_string(N++);
      Ini.WriteString(Section, CaptionKey, Sheet.Caption.toStdString());
      for (const auto &[Key, Value] : Sheet.Values)
        if (!Key.empty() && Key != CaptionKey)
          Ini.WriteString(Section, Key, Value);
    }
    Ini.SaveToFile(StyleSheetFile(Kind), 0600);
  }
}

// --- file dialogs ---

QString Tdm_service::ExecuteSaveDialog(QWidget *Parent, const QString &Title,
                                       const QString &FileName, const QString &DefaultExt,
                                       const QString &Filter) const {
  QFileDialog D(Parent, Title, FileName, FileFilterToQt(Filter));
  D.setAcceptMode(QFileDialog::AcceptSave);
  D.setFileMode(QFileDialog::AnyFile);
  D.setDefaultSuffix(DefaultExt);
  if (D.exec() != QDialog::Accepted || D.selectedFiles().isEmpty())
    return {};
  return D.selectedFiles().front();
}

QString Tdm_service::ExecuteOpenDialog(QWidget *Parent, const QString &Title,
                                       const QString &Filter) const {
  QFileDialog D(Parent, Title, QString(), FileFilterToQt(Filter));
  D.setAcceptMode(QFileDialog::AcceptOpen);
  D.setFileMode(QFileDialog::ExistingFile);
  if (D.exec() != QDialog::Accepted || D.selectedFiles().isEmpty())
    return {};
  return D.selectedFiles().front();
}

} // namespace zel::client
