#include "client/manage/EditStatus.h"

#include "client/connection/BridgeClientModule.h"
#include "protocol/Command.h"
#include "protocol/SQLQuery.h"

#include <QApplication>
#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QRadioButton>
#include <QSpinBox>

namespace zel::client {

namespace {

constexpr int MaxPictureSide = 16;

// X11 names with their RGB values (0xRRGGBB).
struct TX11Color {
  const char *Name;
  uint32_t Rgb;
};
constexpr TX11Color X11Colors[] = {
    {"black", 0x000000},         {"white", 0xFFFFFF},          {"gray", 0xBEBEBE},
    {"dim gray", 0x696969},      {"light gray", 0xD3D3D3},     {"slate gray", 0x708090},
    {"red", 0xFF0000},           {"dark red", 0x8B0000},       {"firebrick", 0xB22222},
    {"indian red", 0xCD5C5C},    {"salmon", 0xFA8072},         {"tomato", 0xFF6347},
    {"orange red", 0xFF4500},    {"orange", 0xFFA500},         {"dark orange", 0xFF8C00},
    {"gold", 0xFFD700},          {"yellow", 0xFFFF00},         {"khaki", 0xF0E68C},
    {"goldenrod", 0xDAA520},     {"dark goldenrod", 0xB8860B}, {"brown", 0xA52A2A},
    {"sienna", 0xA0522D},        {"chocolate", 0xD2691E},      {"tan", 0xD2B48C},
    {"wheat", 0xF5DEB3},         {"beige", 0xF5F5DC},          {"green", 0x00FF00},
    {"dark green", 0x006400},    {"forest green", 0x228B22},   {"sea green", 0x2E8B57},
    {"lime green", 0x32CD32},    {"olive drab", 0x6B8E23},     {"yellow green", 0x9ACD32},
    {"pale green", 0x98FB98},    {"spring green", 0x00FF7F},   {"aquamarine", 0x7FFFD4},
    {"turquoise", 0x40E0D0},     {"cyan", 0x00FFFF},           {"dark cyan", 0x008B8B},
    {"cadet blue", 0x5F9EA0},    {"light blue", 0xADD8E6},     {"sky blue", 0x87CEEB},
    {"deep sky blue", 0x00BFFF}, {"dodger blue", 0x1E90FF},    {"steel blue", 0x4682B4},
    {"royal blue", 0x4169E1},    {"blue", 0x0000FF},           {"medium blue", 0x0000CD},
    {"navy blue", 0x000080},     {"midnight blue", 0x191970},  {"slate blue", 0x6A5ACD},
    {"blue violet", 0x8A2BE2},   {"purple", 0xA020F0},         {"dark violet", 0x9400D3},
    {"violet", 0xEE82EE},        {"plum", 0xDDA0DD},           {"orchid", 0xDA70D6},
    {"magenta", 0xFF00FF},       {"maroon", 0xB03060},         {"deep pink", 0xFF1493},
    {"hot pink", 0xFF69B4},      {"pink", 0xFFC0CB},           {"lavender", 0xE6E6FA},
};

constexpr TOVColor FromRgb(uint32_t Rgb) {
  return static_cast<TOVColor>(((Rgb & 0xFF) << 16) | (Rgb & 0xFF00) | ((Rgb >> 16) & 0xFF));
}

QIcon Swatch(TOVColor Color) {
  QPixmap P(16, 16);
  P.fill(Qt::transparent);
  QPainter Painter(&P);
  Painter.setPen(Qt::black);
  Painter.setBrush(StatusColorToQColor(Color));
  Painter.drawRect(0, 0, 15, 15);
  return QIcon(P);
}

// The values of the two lists, in shown order.
const std::pair<int, const char *> TLXMLStatuses[] = {
    {-1, QT_TRANSLATE_NOOP("zel::client::TFrmEditStatus", "None")},
    {0, QT_TRANSLATE_NOOP("zel::client::TFrmEditStatus", "Created")},
    {1, QT_TRANSLATE_NOOP("zel::client::TFrmEditStatus", "Open")},
    {2, QT_TRANSLATE_NOOP("zel::client::TFrmEditStatus", "Waiting")},
    {3, QT_TRANSLATE_NOOP("zel::client::TFrmEditStatus", "Put On Hold")},
    {4, QT_TRANSLATE_NOOP("zel::client::TFrmEditStatus", "Cancelled")},
    {5, QT_TRANSLATE_NOOP("zel::client::TFrmEditStatus", "Ok")},
};
const std::pair<int, const char *> DraftModes[] = {
    {1, QT_TRANSLATE_NOOP("zel::client::TFrmEditStatus", "Off")},
    {0, QT_TRANSLATE_NOOP("zel::client::TFrmEditStatus", "On")},
};

void SelectData(QComboBox *Box, int Value) {
  const int I = Box->findData(Value);
  if (I >= 0)
    Box->setCurrentIndex(I);
}

QSpinBox *PercentBox(QWidget *Parent, const QString &Name) {
  auto *Box = new QSpinBox(Parent);
  // Wider than 0..100 so that a typed value outside reaches the checks
  // and is refused with a message rather than silently clamped.
  Box->setRange(-999, 999);
  Box->setAccessibleName(Name);
  return Box;
}

} // namespace

const std::vector<TStatusColorEntry> &StatusColorTable() {
  static const std::vector<TStatusColorEntry> Table = [] {
    std::vector<TStatusColorEntry> T{{"Window text", clWindowText}};
    for (const TX11Color &C : X11Colors)
      T.push_back({C.Name, FromRgb(C.Rgb)});
    return T;
  }();
  return Table;
}

QColor StatusColorToQColor(TOVColor Color) {
  if (Color == clNone)
    return {};
  if (Color == clWindowText)
    return QApplication::palette().color(QPalette::WindowText);
  const auto V = static_cast<uint32_t>(Color);
  return QColor(int(V & 0xFF), int((V >> 8) & 0xFF), int((V >> 16) & 0xFF));
}

QImage StatusImageFromBytes(const std::string &Bytes) {
  QImage Image;
  if (!Bytes.empty())
    Image.loadFromData(reinterpret_cast<const uchar *>(Bytes.data()), int(Bytes.size()));
  return Image;
}

std::string StatusImageToBytes(const QImage &Image) {
  if (Image.isNull())
    return {};
  QByteArray Out;
  QBuffer Buffer(&Out);
  Buffer.open(QIODevice::WriteOnly);
  Image.save(&Buffer, "BMP");
  return Out.toStdString();
}

TFrmEditStatus::TFrmEditStatus(QWidget *Parent) : TFrmBaseEdit(Parent) {
  TableName = "statuses";
  ViewName = "mv_statuses";
  ExistsCheckProc = "SP_STATUSES_EXISTS_CHECK";
  InsertEventKind = ekStatusInserted;
  EditEventKind = ekStatusEdited;
  NewCaption = tr("Create Status");
  EditCaption = tr("Edit Status");
  setWindowTitle(NewCaption);

  auto *Form = new QFormLayout(pMain);
  Form->setContentsMargins(0, 0, 0, 0);
  eName = new QLineEdit(pMain);
  eName->setMaxLength(255);
  eName->setMinimumWidth(260);
  eName->setAccessibleName(tr("Name"));
  Form->addRow(tr("Name"), eName);

  eValue = new QSpinBox(pMain);
  eValue->setRange(-2147483647, 2147483647);
  eValue->setAccessibleName(tr("Value"));
  Form->addRow(tr("Value:"), eValue);

  eColor = new QComboBox(pMain);
  eColor->setAccessibleName(tr("Color"));
  for (const TStatusColorEntry &E : StatusColorTable())
    eColor->addItem(Swatch(E.Color), tr(E.Name), QVariant(int(E.Color)));
  Form->addRow(tr("Color:"), eColor);

  auto *Range = new QGroupBox(pMain);
  auto *RangeLayout = new QGridLayout(Range);
  eCompleteRelated = new QCheckBox(tr("Complete related"), Range);
  eCompleteRelated->setAccessibleName(tr("Complete related"));
  rStrongValue = new QRadioButton(tr("Strong value:"), Range);
  rStrongValue->setAccessibleName(tr("Strong value"));
  rRange = new QRadioButton(tr("Range:"), Range);
  rRange->setAccessibleName(tr("Range"));
  auto *Radios = new QButtonGroup(this);
  Radios->addButton(rStrongValue);
  Radios->addButton(rRange);
  eStrongValue = PercentBox(Range, tr("Strong value"));
  eRangeMin = PercentBox(Range, tr("Range minimum"));
  eRangeMax = PercentBox(Range, tr("Range maximum"));
  RangeLayout->addWidget(eCompleteRelated, 0, 0, 1, 4);
  RangeLayout->addWidget(rStrongValue, 1, 0);
  RangeLayout->addWidget(eStrongValue, 1, 1);
  RangeLayout->addWidget(rRange, 2, 0);
  RangeLayout->addWidget(eRangeMin, 2, 1);
  RangeLayout->addWidget(new QLabel(QStringLiteral(" - "), Range), 2, 2);
  RangeLayout->addWidget(eRangeMax, 2, 3);
  RangeLayout->setColumnStretch(4, 1);
  Form->addRow(Range);

  eBitmap = new QLabel(pMain);
  eBitmap->setFixedSize(36, 36);
  eBitmap->setAlignment(Qt::AlignCenter);
  eBitmap->setFrameShape(QFrame::StyledPanel);
  eBitmap->setAccessibleName(tr("Image"));
  eBitmap->setToolTip(tr("Right click on the box to  change image"));
  eBitmap->setContextMenuPolicy(Qt::PreventContextMenu);
  eBitmap->installEventFilter(this);
  auto *ImageRow = new QHBoxLayout;
  ImageRow->addWidget(eBitmap);
  auto *Hint = new QLabel(tr("Right click on the box to  change image"), pMain);
  Hint->setEnabled(false);
  ImageRow->addWidget(Hint, 1);
  Form->addRow(tr("Image:"), ImageRow);

  eTLXMLStatus = new QComboBox(pMain);
  eTLXMLStatus->setAccessibleName(tr("TLXML Status"));
  for (const auto &[Value, Text] : TLXMLStatuses)
    eTLXMLStatus->addItem(tr(Text), Value);
  Form->addRow(tr("TLXML Status:"), eTLXMLStatus);

  eDraftMode = new QComboBox(pMain);
  eDraftMode->setAccessibleName(tr("Notification"));
  for (const auto &[Value, Text] : DraftModes)
    eDraftMode->addItem(tr(Text), Value);
  Form->addRow(tr("Notification:"), eDraftMode);

  eIsActive = new QCheckBox(tr("Active"), pBottom);
  eIsActive->setAccessibleName(tr("Active"));
  if (auto *Buttons = qobject_cast<QHBoxLayout *>(pBottom->layout()))
    Buttons->insertWidget(0, eIsActive);

  const auto Changed = [this] {
    if (!FFilling)
      SetModified(true);
  };
  connect(eName, &QLineEdit::textChanged, this, Changed);
  for (QSpinBox *Box : {eValue, eStrongValue, eRangeMin, eRangeMax})
    connect(Box, &QSpinBox::valueChanged, this, Changed);
  for (QComboBox *Box : {eColor, eTLXMLStatus, eDraftMode})
    connect(Box, &QComboBox::currentIndexChanged, this, Changed);
  connect(eIsActive, &QCheckBox::toggled, this, Changed);
  connect(eCompleteRelated, &QCheckBox::toggled, this, [this, Changed] {
    UpdateRangeControls();
    Changed();
  });
  for (QRadioButton *R : {rStrongValue, rRange})
    connect(R, &QRadioButton::toggled, this, [this, Changed] {
      UpdateRangeControls();
      Changed();
    });
  ClearControls();
}

TFrmEditStatus::~TFrmEditStatus() = default;

TOVColor TFrmEditStatus::Color() const {
  return static_cast<TOVColor>(eColor->currentData().toInt());
}

void TFrmEditStatus::SetColor(TOVColor Color) {
  int I = eColor->findData(QVariant(int(Color)));
  if (I < 0) {
    // A colour stored by another client: keep it as it is.
    eColor->addItem(Swatch(Color), StatusColorToQColor(Color).name(), QVariant(int(Color)));
    I = eColor->count() - 1;
  }
  eColor->setCurrentIndex(I);
}

void TFrmEditStatus::SetPicture(const QImage &Image) {
  FPicture = Image;
  ShowPicture();
  if (!FFilling)
    SetModified(true);
}

void TFrmEditStatus::ShowPicture() {
  if (FPicture.isNull())
    eBitmap->clear();
  else
    eBitmap->setPixmap(QPixmap::fromImage(FPicture));
}

void TFrmEditStatus::UpdateRangeControls() {
  const bool Related = eCompleteRelated->isChecked();
  rStrongValue->setEnabled(Related);
  rRange->setEnabled(Related);
  eStrongValue->setEnabled(rStrongValue->isEnabled() && rStrongValue->isChecked());
  eRangeMin->setEnabled(rRange->isEnabled() && rRange->isChecked());
  eRangeMax->setEnabled(eRangeMin->isEnabled());
}

QString TFrmEditStatus::ChooseImageFile() {
  return QFileDialog::getOpenFileName(this, tr("Image"), QString(),
                                      tr("Pictures (*.bmp *.png *.ico *.xpm)"));
}

void TFrmEditStatus::LoadImageFile() {
  const QString File = ChooseImageFile();
  if (File.isEmpty())
    return;
  QImage Image(File);
  if (!Image.isNull())
    SetPicture(Image);
}

bool TFrmEditStatus::eventFilter(QObject *Watched, QEvent *Event) {
  if (Watched == eBitmap) {
    const bool Double = Event->type() == QEvent::MouseButtonDblClick;
    const bool Right = Event->type() == QEvent::MouseButtonPress &&
                       static_cast<QMouseEvent *>(Event)->button() == Qt::RightButton;
    if (Double || Right) {
      LoadImageFile();
      return true;
    }
  }
  return TFrmBaseEdit::eventFilter(Watched, Event);
}

void TFrmEditStatus::ClearControls() {
  FFilling = true;
  eName->clear();
  eValue->setValue(0);
  SetColor(clWindowText);
  eCompleteRelated->setChecked(true);
  rRange->setChecked(true);
  eStrongValue->setValue(0);
  eRangeMin->setValue(1);
  eRangeMax->setValue(99);
  FPicture = QImage();
  ShowPicture();
  SelectData(eTLXMLStatus, 0);
  SelectData(eDraftMode, 0);
  eIsActive->setChecked(true);
  UpdateRangeControls();
  FFilling = false;
}

void TFrmEditStatus::LoadControls() {
  FFilling = true;
  const auto Int = [this](const char *Name, int Default) {
    const auto *F = qr.FindField(Name);
    return F && !F->IsNull() ? F->AsInteger() : Default;
  };
  if (const auto *F = qr.FindField("name"))
    eName->setText(QString::fromStdString(F->AsString()));
  eValue->setValue(Int("val", 0));
  SetColor(Int("color", clWindowText));
  eCompleteRelated->setChecked(Int("is_complete_related", 0) == 1);
  const int Min = Int("complete_min", 0), Max = Int("complete_max", 0);
  eStrongValue->setValue(Min);
  eRangeMin->setValue(Min);
  eRangeMax->setValue(Max);
  if (Min == Max)
    rStrongValue->setChecked(true);
  else
    rRange->setChecked(true);
  const auto *Bitmap = qr.FindField("bitmap");
  FPicture = Bitmap && !Bitmap->IsNull() ? StatusImageFromBytes(Bitmap->AsString()) : QImage();
  ShowPicture();
  SelectData(eTLXMLStatus, Int("tlxml_status", 0));
  SelectData(eDraftMode, Int("is_draft_mode", 0));
  eIsActive->setChecked(Int("is_active", 0) == 1);
  UpdateRangeControls();
  FFilling = false;
}

void TFrmEditStatus::Validate(bool &OK, QString &Message, bool ShowErrors) {
  const auto Fail = [&](const QString &Text, QWidget *Focus) {
    OK = false;
    Message = Text;
    if (ShowErrors && Focus)
      Focus->setFocus();
  };
  const bool Related = eCompleteRelated->isChecked();
  if (eName->text().isEmpty())
    return Fail(tr("You need to enter '%1'").arg(tr("Name")), eName);
  if (Related && rStrongValue->isChecked() && eStrongValue->value() < 0)
    return Fail(tr("Invalid value"), eStrongValue);
  if (Related && rRange->isChecked()) {
    if (eRangeMin->value() < 0)
      return Fail(tr("Invalid value"), eRangeMin);
    if (eRangeMax->value() < 0)
      return Fail(tr("Invalid value"), eRangeMax);
    if (eRangeMin->value() >= eRangeMax->value())
      return Fail(tr("Invalid range"), eRangeMax);
  }
  if (!FPicture.isNull() &&
      (FPicture.width() > MaxPictureSide || FPicture.height() > MaxPictureSide))
    return Fail(tr("The image size should be 16*16."), eBitmap);
}

void TFrmEditStatus::StoreControls() {
  const bool Strong = rStrongValue->isChecked();
  SQLBuilder.AddString("name", eName->text().toStdString());
  SQLBuilder.AddInteger("is_complete_related", eCompleteRelated->isChecked() ? 1 : 0);
  SQLBuilder.AddInteger("is_active", eIsActive->isChecked() ? 1 : 0);
  SQLBuilder.AddInteger("complete_min", Strong ? eStrongValue->value() : eRangeMin->value());
  SQLBuilder.AddInteger("complete_max", Strong ? eStrongValue->value() : eRangeMax->value());
  SQLBuilder.AddInteger("is_draft_mode", eDraftMode->currentData().toInt());
  SQLBuilder.AddInteger("tlxml_status", eTLXMLStatus->currentData().toInt());
  SQLBuilder.AddInteger("color", Color());
  SQLBuilder.AddInteger("id_status_group", WorkflowID);
  SQLBuilder.AddInteger("val", eValue->value());
  SQLBuilder.AddParam("bitmap");
  // The record's statement is the command's last query at this point.
  if (protocol::TFBCommand *Command = GetCurrentCommand()) {
    protocol::TFBParam &P = Command->GetCurrentQuery().ParamByName("bitmap");
    const std::string Bytes = StatusImageToBytes(FPicture);
    if (Bytes.empty())
      P.Clear();
    else
      P.SetAsBlob(Bytes);
  }
}

void TFrmEditStatus::AfterSaveQueries() {
  if (BridgeClient)
    BridgeClient->AddRecalcTask(false);
}

} // namespace zel::client
