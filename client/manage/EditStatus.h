// TFrmEditStatus: the status record dialog (database mode): one row of
// "statuses", loaded from "mv_statuses", saved with event 35 (new) or 36
// (edited) inside the save batch together with the task recalculation.
// The colour comes from a fixed table of X11 colour names (a stored colour
// outside it is kept as a "#rrggbb" entry); the picture is stored as BMP
// bytes of at most 16 by 16 pixels. Main thread only.
#pragma once

#include "client/core/StatusManager.h"
#include "client/ui/FrmBaseEdit.h"

#include <QImage>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace zel::client {

struct TStatusColorEntry {
  const char *Name; // the X11 name; "Window text" for the system colour
  TOVColor Color;   // 0x00BBGGRR, or clWindowText
};
// The colours offered, the system colour of the status text first.
const std::vector<TStatusColorEntry> &StatusColorTable();
// The colour to paint Color with (the palette's window text for
// clWindowText, an invalid colour for clNone).
QColor StatusColorToQColor(TOVColor Color);

// Stored bytes → picture (a null image for none or bytes that are no picture).
QImage StatusImageFromBytes(const std::string &Bytes);
// Picture → BMP bytes; empty for a null image.
std::string StatusImageToBytes(const QImage &Image);

class TFrmEditStatus : public TFrmBaseEdit {
  Q_OBJECT

public:
  explicit TFrmEditStatus(QWidget *Parent = nullptr);
  ~TFrmEditStatus() override;

  // The workflow the status belongs to; the list controller sets it.
  int32_t WorkflowID = -1;

  QLineEdit *eName = nullptr;
  QSpinBox *eValue = nullptr;
  QComboBox *eColor = nullptr;
  QCheckBox *eCompleteRelated = nullptr;
  QRadioButton *rStrongValue = nullptr;
  QRadioButton *rRange = nullptr;
  QSpinBox *eStrongValue = nullptr;
  QSpinBox *eRangeMin = nullptr;
  QSpinBox *eRangeMax = nullptr;
  QLabel *eBitmap = nullptr;
  QComboBox *eTLXMLStatus = nullptr;
  QComboBox *eDraftMode = nullptr;
  QCheckBox *eIsActive = nullptr;

  // The picture shown (null: none); setting it marks the dialog modified.
  const QImage &Picture() const { return FPicture; }
  void SetPicture(const QImage &Image);
  // The colour chosen.
  TOVColor Color() const;
  void SetColor(TOVColor Color);
  // The radios follow "Complete related", each box its radio.
  void UpdateRangeControls();

protected:
  void ClearControls() override;
  void LoadControls() override;
  void StoreControls() override;
  void AfterSaveQueries() override;
  void Validate(bool &OK, QString &Message, bool ShowErrors) override;
  bool eventFilter(QObject *Watched, QEvent *Event) override;
  // The picture file chosen to load; empty when cancelled.
  virtual QString ChooseImageFile();

private:
  void LoadImageFile();
  void ShowPicture();
  QImage FPicture;
  bool FFilling = false;
};

} // namespace zel::client
