// The filter panel's vertical grid: one row per condition, custom-field
// rows kept in step with the definitions, and the editors that translate
// between a condition and its row (plain rows hold the value, popup rows
// open a value dialog on a value object and show its text). Main thread
// only.
#pragma once

#include "client/filters/FilterBaseCtrl.h"
#include "client/filters/FilterDataObjects.h"
#include "widgets/VerticalGrid.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zel::widgets {
class TPopupEdit;
} // namespace zel::widgets

namespace zel::client {

class TCFManager;
class TCFField;
class TFrmBaseEdit;
class TOVFilterCondition;

// Binds a value dialog (shown as the drop-down) to a popup edit: prepares
// the dialog with the data object before it opens, shows the object's text
// after an accepted close, and keeps the drop-down's size per IniSection
// in the dialog's placement file when SavePopupSize is on.
class TOVBasePopupeditCtrl : public QObject {
public:
  explicit TOVBasePopupeditCtrl(QObject *Owner = nullptr) : QObject(Owner) {}
  ~TOVBasePopupeditCtrl() override;

  QString IniSection = QStringLiteral("PopupSize");
  bool SavePopupSize = true;
  std::function<void(TOVBasePopupeditCtrl &)> OnBeforePopup, OnCloseUpPopup;

  void SetDataObject(IOVDataObjectToString *Object) { FDataObject = Object; }
  IOVDataObjectToString *DataObject() const { return FDataObject; }
  void SetPopupEditForm(TFrmBaseEdit *Form) { FForm = Form; }
  TFrmBaseEdit *PopupEditForm() const { return FForm; }
  // Unhooks the previous edit; hooks Edit's drop-down (none: unbinds).
  void SetPopupProp(widgets::TPopupEdit *Edit);
  widgets::TPopupEdit *PopupProp() const { return FEdit; }

  virtual void InitPopup(widgets::TPopupEdit &Edit);
  virtual void CloseUpPopup(widgets::TPopupEdit &Edit, bool Accepted);
  // The edit shows the data object's text and posts it.
  void UpdateEditText(widgets::TPopupEdit &Edit);

private:
  QPointer<TFrmBaseEdit> FForm;
  QPointer<widgets::TPopupEdit> FEdit;
  IOVDataObjectToString *FDataObject = nullptr;
  std::vector<QMetaObject::Connection> FHooks;
};

// One value dialog per class name for the program, made on first use
// (after the QApplication) and reused while it lives.
class TOVFilterVGridPopupFormFactory {
public:
  static TOVFilterVGridPopupFormFactory &Instance();
  // None for an unknown name or a dialog that cannot be made.
  TFrmBaseEdit *GetForm(const QString &ClassName);
  // The size the dialog was designed with.
  static QSize DesignedSize(const TFrmBaseEdit &Form);

private:
  std::map<QString, QPointer<TFrmBaseEdit>> FForms;
};

// Translates between one condition and its grid row (set before every call).
class TOVFilterVGridEditorCtrl {
public:
  virtual ~TOVFilterVGridEditorCtrl() = default;
  widgets::TVerticalGridRow *Row = nullptr;
  virtual void ApplyToCondition(TOVFilterCondition &Condition) = 0;
  virtual void LoadFromCondition(TOVFilterCondition *Condition) = 0;
  virtual void InitEditor(QWidget *Editor) { (void)Editor; }
  virtual std::string ClassName() const = 0;
};

class TOVFilterVGridEditorCtrl_String : public TOVFilterVGridEditorCtrl {
public:
  void ApplyToCondition(TOVFilterCondition &Condition) override;
  void LoadFromCondition(TOVFilterCondition *Condition) override;
  std::string ClassName() const override { return "TOVFilterVGridEditorCtrl_String"; }
};

class TOVFilterVGridEditorCtrl_Integer : public TOVFilterVGridEditorCtrl {
public:
  void ApplyToCondition(TOVFilterCondition &Condition) override;
  void LoadFromCondition(TOVFilterCondition *Condition) override;
  std::string ClassName() const override { return "TOVFilterVGridEditorCtrl_Integer"; }
};

class TOVFilterVGridEditorCtrl_PopupBase : public TOVFilterVGridEditorCtrl {
public:
  TOVBasePopupeditCtrl Popup;
  IOVDataObjectToString *GetDataObject();
  void InitEditor(QWidget *Editor) override;
  virtual QString GetPopupFormClass() const = 0;

protected:
  virtual std::unique_ptr<IOVDataObjectToString> CreateDataObject() const = 0;
  void ShowText();

private:
  std::unique_ptr<IOVDataObjectToString> FDataObject;
};

class TOVFilterVGridEditorCtrl_Array : public TOVFilterVGridEditorCtrl_PopupBase {
public:
  TOVArrayFilterDataObject &Data() {
    return *static_cast<TOVArrayFilterDataObject *>(GetDataObject());
  }
  void ApplyToCondition(TOVFilterCondition &Condition) override;
  void LoadFromCondition(TOVFilterCondition *Condition) override;
  QString GetPopupFormClass() const override { return QStringLiteral("TFrmEditFilterCheckList"); }
  std::string ClassName() const override { return "TOVFilterVGridEditorCtrl_Array"; }

protected:
  std::unique_ptr<IOVDataObjectToString> CreateDataObject() const override {
    return std::make_unique<TOVArrayFilterDataObject>();
  }
};

class TOVFilterVGridEditorCtrl_ArrayStatus : public TOVFilterVGridEditorCtrl_PopupBase {
public:
  TOVArrayStatusFilterDataObject &Data() {
    return *static_cast<TOVArrayStatusFilterDataObject *>(GetDataObject());
  }
  void ApplyToCondition(TOVFilterCondition &Condition) override;
  void LoadFromCondition(TOVFilterCondition *Condition) override;
  QString GetPopupFormClass() const override { return QStringLiteral("TFrmEditFilterStatus"); }
  std::string ClassName() const override { return "TOVFilterVGridEditorCtrl_ArrayStatus"; }

protected:
  std::unique_ptr<IOVDataObjectToString> CreateDataObject() const override {
    return std::make_unique<TOVArrayStatusFilterDataObject>();
  }
};

class TOVFilterVGridEditorCtrl_NumBase : public TOVFilterVGridEditorCtrl_PopupBase {
public:
  TOVNumFilterDataObject &Data() { return *static_cast<TOVNumFilterDataObject *>(GetDataObject()); }
  void ApplyToCondition(TOVFilterCondition &Condition) override;
  void LoadFromCondition(TOVFilterCondition *Condition) override;
  void InitEditor(QWidget *Editor) override;
};

#define ZEL_NUM_EDITOR(Suffix, Object, Form)                                                       \
  class TOVFilterVGridEditorCtrl_##Suffix : public TOVFilterVGridEditorCtrl_NumBase {              \
  public:                                                                                          \
    QString GetPopupFormClass() const override { return QStringLiteral(Form); }                    \
    std::string ClassName() const override { return "TOVFilterVGridEditorCtrl_" #Suffix; }         \
                                                                                                   \
  protected:                                                                                       \
    std::unique_ptr<IOVDataObjectToString> CreateDataObject() const override {                     \
      return std::make_unique<Object>();                                                           \
    }                                                                                              \
  };
ZEL_NUM_EDITOR(Integer2, TOVInteger2FilterDataObject, "TFrmEditFilterInteger2")
ZEL_NUM_EDITOR(Float, TOVFloatFilterDataObject, "TFrmEditFilterFloat")
ZEL_NUM_EDITOR(Currency, TOVCurrencyFilterDataObject, "TFrmEditFilterCurrency")
ZEL_NUM_EDITOR(Duration, TOVDurationFilterDataObject, "TFrmEditFilterDuration")
#undef ZEL_NUM_EDITOR

class TOVFilterVGridEditorCtrl_Date : public TOVFilterVGridEditorCtrl_PopupBase {
public:
  TOVDateFilterDataObject &Data() {
    return *static_cast<TOVDateFilterDataObject *>(GetDataObject());
  }
  void ApplyToCondition(TOVFilterCondition &Condition) override;
  void LoadFromCondition(TOVFilterCondition *Condition) override;
  void InitEditor(QWidget *Editor) override;
  QString GetPopupFormClass() const override { return QStringLiteral("TFrmEditDateFilter"); }
  std::string ClassName() const override { return "TOVFilterVGridEditorCtrl_Date"; }

protected:
  std::unique_ptr<IOVDataObjectToString> CreateDataObject() const override {
    return std::make_unique<TOVDateFilterDataObject>();
  }
};

class TOVFilterVGridEditorCtrl_Date3 : public TOVFilterVGridEditorCtrl_Date {
public:
  QString GetPopupFormClass() const override { return QStringLiteral("TFrmEditDateFilter_Date3"); }
  std::string ClassName() const override { return "TOVFilterVGridEditorCtrl_Date3"; }

protected:
  std::unique_ptr<IOVDataObjectToString> CreateDataObject() const override {
    return std::make_unique<TOVDateFilterDataObject_Date3>();
  }
};

class TOVFilterVGridEditorCtrlFactory {
public:
  virtual ~TOVFilterVGridEditorCtrlFactory() = default;
  virtual std::unique_ptr<TOVFilterVGridEditorCtrl>
  CreateEditorByClassName(const std::string &Name) const = 0;
  std::unique_ptr<TOVFilterVGridEditorCtrl> CreateEditor(const std::string &Name) const {
    return CreateEditorByClassName(Name);
  }
};

// The concrete editors by class name (without regard to case).
class TOVFilterVGridEditorCtrlFactory_Concrete : public TOVFilterVGridEditorCtrlFactory {
public:
  std::unique_ptr<TOVFilterVGridEditorCtrl>
  CreateEditorByClassName(const std::string &Name) const override;
};

// Binds a vertical grid to a filter manager (see the file comment). Rows
// with a Tag above 0 serve a condition: Tag 1000 a custom field (row name
// "<grid>_CFID_<id>"), any other Tag a catalogue ID.
class TOVFilterVGridCtrl : public QObject, public TOVFilterBaseCtrl {
public:
  explicit TOVFilterVGridCtrl(QObject *Owner = nullptr);
  ~TOVFilterVGridCtrl() override;

  void SetVerticalGrid(widgets::TVerticalGrid *Grid);
  widgets::TVerticalGrid *VerticalGrid() const { return FGrid; }
  // Not owned.
  void SetEditorFactory(const TOVFilterVGridEditorCtrlFactory *Factory) { FFactory = Factory; }
  void SetCFManager(const TCFManager *Manager);
  // Lets the owner prepare an editor (its pick lists) before it opens.
  std::function<void(TOVFilterVGridCtrl &, TOVFilterVGridEditorCtrl &)> OnInitEditor;

  void FilterChanged() override { LoadFromConditions(); }
  void LoadFromConditions();
  void ApplyToConditions();
  void InitEdit(widgets::TVerticalGridRow *Row, QWidget *Editor);
  TOVFilterVGridEditorCtrl *GetEditor(const std::string &ConditionName);
  void RebuildCFRows();
  // The condition name a row serves ("" none).
  std::string ConditionNameOfRow(const widgets::TVerticalGridRow &Row) const;
  static std::string CFIDOfRow(const widgets::TVerticalGridRow &Row);

protected:
  void ManagerFreed() override {}

private:
  // The rows of every category, in their order, each once.
  std::vector<widgets::TVerticalGridRow *> EditorRows() const;
  QPointer<widgets::TVerticalGrid> FGrid;
  const TOVFilterVGridEditorCtrlFactory *FFactory = nullptr;
  const TCFManager *FCFManager = nullptr;
  std::map<std::string, std::unique_ptr<TOVFilterVGridEditorCtrl>> FEditors;
  std::vector<QMetaObject::Connection> FHooks;
  bool FApplying = false;
};

// Sets a custom field's filter row up for the field's kind.
void SetupCFFilterRowProperties(widgets::TVerticalGridRow &Row, const TCFField &Field);

} // namespace zel::client
