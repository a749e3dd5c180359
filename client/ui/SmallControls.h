// Small shared controls: the image combo box with its id, the id-to-text
// list, the status bar that always shows its size grip, and the About box.
// Main thread only.
#pragma once

#include "client/ui/FrmBase.h"

#include <QComboBox>
#include <QIcon>
#include <QStatusBar>
#include <QVariant>

#include <functional>
#include <map>
#include <vector>

class QLabel;

namespace zel::client {

// One item of an image combo box.
struct TImageComboItem {
  QString Description;
  int ImageIndex = -1;
  QVariant Value;
};

// An image combo box whose value (the chosen item's Value) is its id. The
// items and the image list are filled by the owner.
class TOVImageComboBox : public QComboBox {
  Q_OBJECT

public:
  explicit TOVImageComboBox(QWidget *Parent = nullptr);

  // Clears the items (the images stay).
  void ClearItems();
  void AddItem(const TImageComboItem &Item);
  const std::vector<TImageComboItem> &Items() const { return FItems; }
  // Icons by image index; an empty list: items show no icon.
  void SetImages(std::vector<QIcon> Images);
  const std::vector<QIcon> &Images() const { return FImages; }

  // The chosen item's value; null when none is chosen.
  QVariant GetId() const;
  // Chooses the item with that value; none when no item has it.
  void SetId(const QVariant &Id);

private:
  void Rebuild();
  std::vector<TImageComboItem> FItems;
  std::vector<QIcon> FImages;
};

// Integer ids to display texts, in ascending id order.
class TDispItemList {
public:
  virtual ~TDispItemList() = default;
  void SetItem(int Id, const QString &Text);
  virtual void Changed();
  // Empties List, then appends every id in ascending order.
  void GetIDs(std::vector<int> &List) const;
  // Empty for an unknown id.
  QString GetText(int Id) const;
  int Count() const { return static_cast<int>(FItems.size()); }
  std::function<void(TDispItemList &Sender)> OnChange;

private:
  std::map<int, QString> FItems;
};

// A status bar whose size grip shows whenever its own setting is on,
// wherever the bar is placed (Qt shows it only on a window's bottom edge).
class TStatusBarWithSizeGrip : public QStatusBar {
  Q_OBJECT

public:
  explicit TStatusBarWithSizeGrip(QWidget *Parent = nullptr);
  void SetSizeGripVisible(bool On);
  bool SizeGripVisible() const { return FGrip; }
  QWidget *SizeGrip() const { return FGripWidget; }

private:
  bool FGrip = true;
  QWidget *FGripWidget = nullptr;
};

// "Version: 1.2.3 (Build: 45)" from a version "1.2.3.45" (missing parts
// are 0), then the comment and the edition when given.
QString AboutVersionLine(const QString &Version, const QString &Comment = {},
                         const QString &Edition = {});

// The About box: the application icon and the version line. A click
// anywhere on it, or Ok, closes it.
class TAbout : public TFrmBase {
  Q_OBJECT

public:
  // Version: empty takes the project's version.
  explicit TAbout(QWidget *Parent = nullptr, const QString &Version = {},
                  const QString &Comment = {}, const QString &Edition = {});
  QLabel *lVersion = nullptr;

protected:
  void mousePressEvent(QMouseEvent *Event) override;
};

} // namespace zel::client
