// Tdm_service: the visual resources every window of the client shares:
// image lists, named styles and the styles handed out by colour pair, the
// user's print style sheets (kept per user, one file per kind), the edit
// repository of ready-made in-place editors with their value tables, the
// composite task-information icons, the shared file dialogs and the codec
// of stored colours. One instance, reachable through dm_service() while it
// lives. Main thread only.
#pragma once

#include "client/core/StatusManager.h"
#include "widgets/DataColumn.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zel::client {

// --- stored colours: 0x00BBGGRR, clNone, system colours (high byte 0x80 or
// 0xFF, the low byte naming the colour) ---
QColor ColorToQColor(TOVColor Color);
// An invalid QColor gives clNone.
TOVColor QColorToColor(const QColor &Color);

// --- stored pictures ---
// Decodes picture bytes with Qt's readers, refusing what would need more
// than a small allocation; a null image for bad or oversized data.
QImage DecodePicture(const std::string &Bytes, const char *Format = nullptr);
// A status picture (BMP bytes); its bottom-left pixel's colour becomes
// transparent. Null for bad data.
QImage StatusPicture(const std::string &Bytes);

// "A|*.x|B|*.y" as Qt's "A (*.x);;B (*.y)".
QString FileFilterToQt(const QString &Filter);

// A named or handed-out style: background and text colours, font.
struct TStyle {
  QString Name;
  QColor Color, TextColor;
  QFont Font;
  bool HasFont = false;
};

// One print style sheet: its kind, caption, tag (1: built in, never
// written) and its settings as text.
struct TPrintStyleSheet {
  std::string Kind;
  QString Caption;
  int Tag = 0;
  std::map<std::string, std::string> Values;
};

// An item of the edit repository: what the in-place editor of a column is.
struct TEditRepositoryItem {
  widgets::TEditorKind Kind = widgets::TEditorKind::ekText;
  std::vector<widgets::TImageItem> Items;
  bool ImageCentred = false;
  int MaxLength = 0;
  // Gives a grid column this editor.
  void ApplyTo(widgets::TDataColumn &Column) const;
};

class Tdm_service {
public:
  // The kinds of print style sheets, in load and save order.
  static const std::vector<std::string> &StyleSheetKinds();

  // StyleSheetsBase: the settings' style-sheet base name (a path prefix);
  // empty keeps no style sheets. Makes every resource, then loads the
  // style sheets (a bad entry is skipped).
  explicit Tdm_service(std::string StyleSheetsBase = {});
  // Writes the user's style sheets (tag 0), then clears dm_service().
  ~Tdm_service();
  Tdm_service(const Tdm_service &) = delete;
  Tdm_service &operator=(const Tdm_service &) = delete;

  // --- image lists ---
  std::vector<QIcon> img16, img16_d, img24, img24_d;
  std::vector<QIcon> imgPriority;      // index 0 lowest .. 5 urgent
  std::vector<QIcon> imgTaskTreeState; // group, task
  std::vector<QIcon> img16_grant;      // deny/allow by parent, deny, allow
  std::vector<QImage> imgDefStatus;    // built-in status pictures
  std::vector<QImage> img_info_tmpl;   // note, reminder, attachments, comments, recurs
  std::vector<QImage> img_info;        // 32 composites, index = information code
  std::vector<QIcon> imgCalendar;      // priorities, then the five information icons
  // The names of img16's icons, by index (freedesktop names).
  static const std::vector<std::string> &Icon16Names();
  // The built-in status pictures as BMP bytes.
  std::vector<std::string> DefaultStatusImages() const;

  // --- styles ---
  TStyle *cxStyle_ActiveFilterItem = nullptr, *cxStyle_CustomFields = nullptr,
         *cxStyle_Bold = nullptr, *cxStyle_Red = nullptr;
  // The first handed-out style of that pair, else a new one; owned by the
  // repository, valid for this object's life.
  TStyle *GetStyle(const QColor &Color, const QColor &TextColor);
  int StyleCount() const { return static_cast<int>(FStyles.size()); }

  // --- print style sheets ---
  std::vector<TPrintStyleSheet> StyleSheets;
  std::string StyleSheetFile(const std::string &Kind) const;
  void LoadStyleSheets();
  // Throws platform::EIniError when a file cannot be written.
  void SaveStyleSheets() const;

  // --- edit repository ---
  std::map<std::string, TEditRepositoryItem> cxEditRepository;
  // nullptr for an unknown name.
  const TEditRepositoryItem *EditItem(const std::string &Name) const;
  TEditRepositoryItem &reTaskInfo() { return cxEditRepository.at("reTaskInfo"); }
  // Refills reStatus (every status) and reStatusActive (the active ones)
  // from the status model, value = status id; after every reload of it.
  void FillStatusEditors(const TOVStatusManager &Manager);

  // --- shared file dialogs (filters "A|*.x") ---
  // The chosen file; empty when cancelled. Save asks before overwriting;
  // open wants an existing file.
  QString ExecuteSaveDialog(QWidget *Parent, const QString &Title, const QString &FileName,
                            const QString &DefaultExt, const QString &Filter) const;
  QString ExecuteOpenDialog(QWidget *Parent, const QString &Title, const QString &Filter) const;

private:
  void MakeImageLists();
  void MakeInfoIcons();
  void MakeStyles();
  void MakeEditRepository();
  std::string FStyleSheetsBase;
  std::vector<std::unique_ptr<TStyle>> FStyles; // the repository
  std::vector<TStyle *> FStyleCache;            // handed out by GetStyle
};

// The living instance, nullptr when none.
Tdm_service *dm_service();

} // namespace zel::client
