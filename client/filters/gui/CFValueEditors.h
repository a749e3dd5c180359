// Editors of custom-field values by the field's kind, one per field in a
// layout control whose items are named "lcCF_<id>", and the moves of values
// between those editors and a map from field ID to value. The layout's
// arrangement is kept as text of our own. Main thread only.
#pragma once

#include "client/core/Variant.h"

#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

class QVBoxLayout;

namespace zel::client {

class TCFField;
class TCFManager;

// The items of custom-field editors, one under the other; each item is a
// widget named as the item, with a caption and its editor(s).
class TCFLayoutControl : public QWidget {
public:
  explicit TCFLayoutControl(QWidget *Parent = nullptr);
  // The item of that name; none when absent.
  QWidget *FindItem(const QString &Name) const;
  // A new item at the end: a caption beside Editor (which it takes).
  QWidget *AddItem(const QString &Name, const QString &Caption, QWidget *Editor);
  // Takes the item out of (false) or back into (true) the layout.
  void SetItemShown(QWidget *Item, bool Shown);
  bool ItemShown(const QWidget *Item) const;
  // Item names in their order, one a line: our own text for the arrangement.
  std::string SaveLayoutText() const;
  // Orders the items as the text lists them (unknown names skipped).
  void RestoreLayoutText(const std::string &Text);
  bool SaveToFile(const std::string &Path) const;
  bool RestoreFromFile(const std::string &Path);

private:
  QVBoxLayout *FLayout;
  std::vector<QWidget *> FItems; // every item, shown or not, in order
  std::vector<std::string> FRestoredOrder;
};

// The layout item name of a field: "lcCF_" and its ID.
QString CFLayoutItemName(const std::string &ID);
// The IDs of a comma- or semicolon-separated list.
std::vector<std::string> ParseShownIDs(const std::string &Text);

// A new editor for the field's kind (none for Date&Time, which gets a
// date and a time editor of its own), parented to Owner.
QWidget *CreateCFEdit(const TCFField &Field, QWidget *Owner);
// Configures Editor for the field's kind.
void SetupCFEditProperties(QWidget *Editor, const TCFField &Field);
// Caption, name and Tag (the ID as a 64-bit integer) of the item.
void SetCFLayoutItem(const TCFField &Field, QWidget *Item);

using TCFValues = std::map<std::string, TVariant>;

void CreateCFEditors(const TCFManager *Manager, TCFLayoutControl *Layout,
                     const std::string &LayoutFile, const std::vector<std::string> &ShownIDs,
                     const std::function<void()> &OnChange);
void ReadCFEditorValues(const TCFManager *Manager, const TCFLayoutControl *Layout,
                        TCFValues &Values, const std::vector<std::string> &ShownIDs);
void WriteCFEditorValues(const TCFManager *Manager, TCFLayoutControl *Layout,
                         const TCFValues &Values, const std::vector<std::string> &ShownIDs);
// False with "You need to fill '%s'." and the editor of the first required,
// active, shown, typed field without a value.
bool CheckRequiredCFValues(const TCFManager *Manager, const TCFLayoutControl *Layout,
                           QString &Message, const std::vector<std::string> &ShownIDs,
                           QWidget *&Editor);

} // namespace zel::client
