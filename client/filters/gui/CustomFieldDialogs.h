// The custom-field definition editors: "Edit custom fields" lists the
// fields of an editing copy, the field dialog edits one definition (with a
// formula editor that numbers its lines, colours the formula and completes
// codes and functions), and the list-item dialog edits one value of a List
// field. They edit the copy only (data-object mode). Main thread only.
#pragma once

#include "client/filters/CustomFieldsDataObject.h"
#include "client/ui/FrmBaseEdit.h"

#include <QPlainTextEdit>
#include <QSyntaxHighlighter>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QCompleter;
class QDateEdit;
class QDateTimeEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QStackedWidget;
class QTimeEdit;
class QTimer;
class QTreeWidget;

namespace zel::client {

class TDurationEdit;

// A span of a formula to colour: what it is and where.
struct TFormulaSpan {
  enum TKind { skNumber, skString, skField, skFunction } Kind;
  int Start;
  int Length;
};
// The spans of one formula line.
std::vector<TFormulaSpan> FormulaSpans(const QString &Text);
// The formula as HTML coloured like the editor (for the list's preview).
QString FormulaToHtml(const QString &Formula);
// The translated kind names, "Integer" ... "Duration".
QString CFKindText(TCFFieldKind Kind);

class TCFFormulaHighlighter : public QSyntaxHighlighter {
public:
  explicit TCFFormulaHighlighter(QTextDocument *Document) : QSyntaxHighlighter(Document) {}

protected:
  void highlightBlock(const QString &Text) override;
};

// The formula editor: line numbers, colours, and completion of "$" codes
// (after 400 ms) and of everything on Ctrl+Space.
class TCFFormulaEdit : public QPlainTextEdit {
public:
  explicit TCFFormulaEdit(QWidget *Parent = nullptr);
  // The completion entries: codes (with their type) and functions.
  void SetCompletions(const QStringList &Codes, const QStringList &Functions);
  int LineNumberAreaWidth() const;
  QCompleter *Completer() const { return FCompleter; }
  void PaintLineNumbers(QPaintEvent *Event);
  void ShowCompletion();

protected:
  void resizeEvent(QResizeEvent *Event) override;
  void keyPressEvent(QKeyEvent *Event) override;

private:
  QString WordUnderCursor() const;
  void InsertCompletion(const QString &Text);
  QWidget *FLineNumbers;
  QCompleter *FCompleter;
  QTimer *FDollarTimer;
};

class TFrmEditCFListItem : public TFrmBaseEdit {
  Q_OBJECT
public:
  explicit TFrmEditCFListItem(QWidget *Parent = nullptr);
  QSpinBox *eValue = nullptr;
  QLineEdit *eTitle = nullptr;
  QLabel *iImage = nullptr;
  // False refuses the value (the caller's uniqueness rule).
  std::function<bool(const std::string &Value)> CheckUnique;
  // Sets the picture from BMP (or other image) bytes.
  void SetImageBytes(const std::string &Bytes);

protected:
  void LoadControls() override;
  void StoreControls() override;
  void Validate(bool &OK, QString &Message, bool ShowErrors) override;
  bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
  std::string FImage;
};

class TFrmEditCustomFieldOne : public TFrmBaseEdit {
  Q_OBJECT
public:
  explicit TFrmEditCustomFieldOne(QWidget *Parent = nullptr);
  // The whole copy, for the uniqueness and formula checks (not owned).
  const TCustomFieldsDataObject *Fields = nullptr;

  QLineEdit *eTitle = nullptr, *eCode = nullptr;
  QComboBox *eKind = nullptr;
  QCheckBox *chFiltering = nullptr, *chGrouping = nullptr, *chRequired = nullptr,
            *chActive = nullptr;
  TCFFormulaEdit *eFormula = nullptr;
  QStackedWidget *pPages = nullptr;
  // Per kind: the "Default value:" box and its editor.
  std::vector<QCheckBox *> chDefault;
  QSpinBox *eDefInteger = nullptr;
  QLineEdit *eIntegerMask = nullptr, *eDefString = nullptr, *eFloatMask = nullptr;
  QDateEdit *eDefDate = nullptr;
  QTimeEdit *eDefTime = nullptr;
  QDateTimeEdit *eDefDateTime = nullptr;
  QComboBox *eDefList = nullptr;
  QDoubleSpinBox *eDefCurrency = nullptr, *eDefFloat = nullptr;
  TDurationEdit *eDefDuration = nullptr;
  QTreeWidget *gItems = nullptr;
  // The list items being edited (stored into the item on Ok).
  std::vector<TCustomFieldsDataObjectArrayItem> ListItems;
  // Opens the list-item dialog (default: modal); true on Ok.
  std::function<bool(TCustomFieldsDataObjectArrayItem &, bool ValueEditable,
                     const std::function<bool(const std::string &)> &Unique)>
      EditListItem;

  void KindOrFormulaChanged();
  void AddListItem();
  void EditFocusedListItem();
  void DeleteFocusedListItem();
  void FillListItems(int Focus);

protected:
  void ClearControls() override;
  void LoadControls() override;
  void StoreControls() override;
  void Validate(bool &OK, QString &Message, bool ShowErrors) override;
  void CanCancelByEscape(bool &Allow) override;

private:
  TCustomFieldsDataObjectItem *Item() const {
    return static_cast<TCustomFieldsDataObjectItem *>(DataObject);
  }
  TCFFieldKind Kind() const;
  void FillDefaultList();
  bool FLoading = false;
};

class TFrmCustomFieldsEdit : public TFrmBaseEdit {
  Q_OBJECT
public:
  explicit TFrmCustomFieldsEdit(QWidget *Parent = nullptr);
  QTreeWidget *gFields = nullptr;
  // Opens the field dialog on an item (default: modal); true on Ok.
  std::function<bool(TCustomFieldsDataObjectItem &, const TCustomFieldsDataObject &)> EditField;
  // Asks Yes or No (default: a question box); shows an error (default: a box).
  std::function<bool(const QString &)> Confirm;
  std::function<void(const QString &)> Error;

  void NewField();
  void EditFocused();
  void DeleteFocused();
  void MoveFocused(int Step);
  void Refill(int FocusIndex);
  // The copy's index of the focused row; -1 none.
  int FocusedIndex() const;

protected:
  void LoadControls() override;
  void Validate(bool &OK, QString &Message, bool ShowErrors) override;

private:
  TCustomFieldsDataObject *Data() const {
    return static_cast<TCustomFieldsDataObject *>(DataObject);
  }
};

} // namespace zel::client
