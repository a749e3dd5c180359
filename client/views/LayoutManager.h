// The saved layouts of the task list grid and the task tree:
// TOVLayoutManager* holds the named layouts and one current (working)
// layout per kind (TOVLayoutCurrent*) and raises the events the client's
// data module answers with the storage calls; TOVLayoutControlHelper gives
// one grid or tree controller its layout commands (501 choose, 502 save
// as, 503 remove) over a combo and two menus; TFrmLayoutSaveAs asks for a
// new layout's name and shared flag. (* no widgets.) Main thread only.
#pragma once

#include "client/core/CommandAction.h"
#include "client/ui/FrmBase.h"
#include "client/views/Layout.h"

#include <QComboBox>
#include <QMenu>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zel::client {

class TConnectionUI;

inline constexpr int32_t cmdLayoutSelect = 501, cmdLayoutSaveAs = 502, cmdLayoutRemove = 503;
// Only this user sees the shared flag, and only this user's menus list
// shared layouts for replacing and removing.
inline constexpr int32_t LayoutAdminUserID = 2;

class TOVLayoutCurrent {
public:
  explicit TOVLayoutCurrent(uint8_t Kind);
  uint8_t Kind() const { return FKind; }
  TOVLayout &Layout() { return *FLayout; }
  bool Modified = false;

private:
  uint8_t FKind;
  std::unique_ptr<TOVLayout> FLayout;
};

class TOVLayoutManager {
public:
  // One current layout per kind, in that order.
  explicit TOVLayoutManager(const std::vector<uint8_t> &Kinds);
  ~TOVLayoutManager();

  // Clear, OnLoad (which fills through AddLoaded), then no current layout
  // is modified.
  void Load();
  void Clear() { FLayouts.clear(); }
  // A current row fills the current layout of Kind; any other row is
  // appended unless a layout of that name and flag exists. False for a row
  // whose document does not read: it is skipped, so the caller goes on
  // with the next one. A kind without a current layout raises as
  // GetCurrentObject does.
  bool AddLoaded(int32_t ID, const std::string &Name, bool Shared, uint8_t Kind, bool IsCurrent,
                 const std::string &Stream);
  void SetXMLDocument(TXmlDoc *Doc) { FXml = Doc; }

  // std::logic_error "Internal error: TOVLayoutManager.GetCurrentObject
  // return nil" for a kind without a current layout.
  TOVLayoutCurrent &GetCurrentObject(uint8_t Kind);
  TOVLayout &Current(uint8_t Kind) { return GetCurrentObject(Kind).Layout(); }
  bool IsCurrentModified(uint8_t Kind) { return GetCurrentObject(Kind).Modified; }
  void SetCurrentModified(uint8_t Kind, bool On) { GetCurrentObject(Kind).Modified = On; }

  int Count() const { return static_cast<int>(FLayouts.size()); }
  TOVLayout &Items(int Index) const { return *FLayouts.at(size_t(Index)); }
  // Name without regard to letter case, Shared equal; nullptr when none.
  TOVLayout *FindByName(const std::string &Name, bool Shared) const;
  // The first saved layout of the same kind with the same content, else
  // the last of another kind, else the current layout itself.
  TOVLayout *FindMatching(uint8_t Kind);
  // Copies Layout into the current one (unnamed, private, of Kind),
  // marks it modified and fires OnChange.
  void Select(TOVLayout &Layout, uint8_t Kind);
  void SaveCurrent(uint8_t Kind);
  // False when the replace question was declined.
  bool SaveAs(const std::string &Name, bool Shared, uint8_t Kind);
  bool Replace(TOVLayout &Layout, uint8_t Kind);
  void Delete(const std::string &Name, bool Shared);

  std::function<void(TOVLayoutManager &)> OnLoad;
  std::function<void(TOVLayoutManager &, TOVLayout &, bool IsCurrent)> OnSave;
  std::function<void(TOVLayoutManager &, TOVLayout &)> OnDelete;
  std::function<void(TOVLayoutManager &, TOVLayout &)> OnChange;
  // Asks a Yes/No question; without it the answer is No.
  std::function<bool(const std::string &Question)> Confirm;

private:
  TXmlDoc &Xml();
  bool AskReplace(const std::string &Name);

  std::vector<std::unique_ptr<TOVLayoutCurrent>> FCurrent;
  std::vector<std::unique_ptr<TOVLayout>> FLayouts;
  TXmlDoc *FXml = nullptr;
  std::unique_ptr<TXmlDoc> FOwnXml;
};

struct TLayoutName {
  std::string Name;
  bool Shared = false;
};

class TFrmLayoutSaveAs : public TFrmBase {
  Q_OBJECT
public:
  TFrmLayoutSaveAs(TLayoutName &Object, int32_t CurrentUserID, QWidget *Parent = nullptr);
  QLineEdit *eName = nullptr;
  QCheckBox *cbShared = nullptr;
  QPushButton *bOk = nullptr;
  QLabel *lError = nullptr;
  bool Modified() const { return FModified; }

protected:
  void ActionOkExecute() override;

private:
  void SetModified();
  TLayoutName &FObject;
  int32_t FUserID;
  bool FModified = false;
};

// True with both values written back when the dialog ends with OK.
using TLayoutSaveAsDialog = std::function<bool(bool &Shared, std::string &Name)>;
bool ExecuteLayoutSaveAs(bool &Shared, std::string &Name, int32_t CurrentUserID,
                         QWidget *Parent = nullptr);

class TOVLayoutControlHelper : public QObject {
public:
  TOVLayoutControlHelper(TConnectionUI &UI, int32_t CurrentUserID);
  ~TOVLayoutControlHelper() override;

  void SetSelectCombo(QComboBox *Combo);
  void SetSaveAsItem(QMenu *Menu) { FSaveAs = Menu; }
  void SetRemoveItem(QMenu *Menu) { FRemove = Menu; }
  void SetLayoutManager(TOVLayoutManager *Manager) { FManager = Manager; }
  TOVLayoutManager *LayoutManager() const { return FManager; }
  uint8_t Kind() const { return FKind; }
  void SetKind(uint8_t Kind) { FKind = Kind; }
  void SetCurrentUserID(int32_t ID) { FUserID = ID; }
  void SetRebuildNeeded() { FRebuildNeeded = true; }
  bool RebuildNeeded() const { return FRebuildNeeded; }
  // The save-as dialog; tests replace it.
  TLayoutSaveAsDialog SaveAsDialog;

  std::function<void()> OnStoreLayout;

  void ActionSelectUpdate(TCommandAction &A);
  void ActionSaveAsUpdate(TCommandAction &A);
  void ActionRemoveUpdate(TCommandAction &A);
  void SelectComboChange();
  void SaveAsNewClick();
  void ReplaceClick(TOVLayout &Layout);
  void RemoveClick(TOVLayout &Layout);
  void RequestStoreLayout();
  void RebuildMenus();

private:
  TConnectionUI &FUI;
  int32_t FUserID;
  QPointer<QComboBox> FCombo;
  QPointer<QMenu> FSaveAs, FRemove;
  TOVLayoutManager *FManager = nullptr;
  uint8_t FKind = 0;
  bool FRebuildNeeded = true;
  bool FUpdatingCombo = false;
  std::vector<TOVLayout *> FComboLayouts;
};

} // namespace zel::client
