// Custom-field definitions: TCFManager with its TCFField and
// TCFFieldArrayItem objects, and the "OVCF" XML document each definition is
// stored in. The values themselves live in the database's value tables.
// Main thread only.
#pragma once

#include "client/core/Variant.h"
#include "client/core/XmlDoc.h"
#include "client/filters/CustomFieldKind.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace zel::client {

class TCFField;
class TCFManager;

// One value of a List field. Its picture is kept as the bytes of its stored
// image (a BMP file image); empty for none. Owned by its field.
class TCFFieldArrayItem {
public:
  explicit TCFFieldArrayItem(TCFField &Field) : FField(&Field) {}
  TCFFieldArrayItem(const TCFFieldArrayItem &) = delete;
  TCFFieldArrayItem &operator=(const TCFFieldArrayItem &) = delete;

  TCFField &Field() const { return *FField; }
  const std::string &Value() const { return FValue; }
  const std::string &Title() const { return FTitle; }
  const std::string &Image() const { return FImage; }
  // A changed value or title marks the field changed (saved and announced
  // when the outermost bracket closes).
  void SetValue(const std::string &Value);
  void SetTitle(const std::string &Title);
  // Replaces the picture and rebuilds the field's image list.
  void SetImage(std::string Bytes);
  // The index of the picture in the field's image list; -1 without one.
  int ImageIndex() const;

private:
  friend class TCFField;

  TCFField *FField;
  std::string FValue;
  std::string FTitle;
  std::string FImage;
};

// One custom-field definition; owned by its manager. Every setter does
// nothing when the value is unchanged; otherwise it stores the value and
// marks the field changed inside a bracket of the manager.
class TCFField {
public:
  TCFField(TCFManager &Manager, TCFFieldKind Kind, std::string ID);
  ~TCFField();
  TCFField(const TCFField &) = delete;
  TCFField &operator=(const TCFField &) = delete;

  TCFManager &Manager() const { return *FManager; }
  const std::string &ID() const { return FID; }
  TCFFieldKind Kind() const { return FKind; }
  const std::string &Title() const { return FTitle; }
  bool Requared() const { return FRequared; }
  bool Filtering() const { return FFiltering; }
  bool Grouping() const { return FGrouping; }
  bool Active() const { return FActive; }
  int Follow() const { return FFollow; }
  const std::string &Mask() const { return FMask; }
  const std::string &Formula() const { return FFormula; }
  // True when the field has a formula: its value is calculated.
  bool IsCalculated() const { return !FFormula.empty(); }
  // The code formulas use; an empty code becomes "F_" + ID when first read.
  const std::string &GetMCode() const;
  // Empty when the field has no default.
  const TVariant &DefaultValue() const { return FDefaultValue; }

  void SetTitle(const std::string &Value);
  void SetRequared(bool Value);
  void SetFiltering(bool Value);
  void SetGrouping(bool Value);
  void SetActive(bool Value);
  void SetFollow(int Value);
  void SetMask(const std::string &Value);
  // Stored without leading and trailing blanks and line breaks.
  void SetFormula(const std::string &Value);
  // Does nothing either when some field (itself included) already has the
  // code, compared ignoring case.
  void SetMCode(const std::string &Value);
  void SetDefaultValue(const TVariant &Value);

  // List items, in order. Adding, deleting and clearing mark the field changed.
  TCFFieldArrayItem &AddItem();
  TCFFieldArrayItem &AddItem(const std::string &Value, const std::string &Title);
  // Ignored outside 0..count-1.
  void DeleteItem(int Index);
  void ClearItems();
  int ItemCount() const { return static_cast<int>(FItems.size()); }
  // Item Index, or nullptr outside 0..count-1.
  TCFFieldArrayItem *Item(int Index) const;

  // The non-empty pictures of the items, in item order.
  const std::vector<std::string> &Images() const { return FImages; }
  // The image-list index of the picture of item Position; -1 without one.
  int ItemImageIndex(int Position) const;

  // Appends this definition as a "Field" element to Fields.
  void SaveToXML(TXmlNode Fields) const;
  // Reads the properties and items of a "Field" element (the kind and the
  // ID were read by the manager). Throws EConvertError for a default value
  // that does not read in the field's kind.
  void LoadFromXML(TXmlNode FieldElement);

  // The value's display text by kind ("" for an empty or null value):
  // Integer and Float by the Mask (shortest general form without one);
  // String the text; Date, Time, Date&Time in the user's short formats;
  // List the title of the first item whose value equals the value's text
  // ("" without one); Currency in the user's currency format; Duration in
  // the client's duration style (SetFilterDurationStyle). With Quote, strings and list titles are
  // put between single quotes (inner quotes not doubled).
  std::string ValueToText(const TVariant &Value, bool Quote) const;

private:
  friend class TCFFieldArrayItem;
  friend class TCFManager;

  // A bracket of the manager; closing the outermost one opened through the
  // field first rebuilds the image list.
  void BeginUpdate();
  void EndUpdate();
  void Changed();
  void RebuildImages();
  template <class V> void Set(V &Member, const V &Value);

  TCFManager *FManager;
  std::string FID;
  TCFFieldKind FKind;
  std::string FTitle;
  bool FRequared = false;
  bool FFiltering = false;
  bool FGrouping = false;
  bool FActive = false;
  int FFollow = 0;
  std::string FMask;
  std::string FFormula;
  mutable std::string FMCode;
  TVariant FDefaultValue;
  std::vector<std::unique_ptr<TCFFieldArrayItem>> FItems;
  std::vector<std::string> FImages;
  std::map<int, int> FImageIndex; // item position to index in FImages
  int FUpdateCount = 0;
};

// The custom-field definitions and their document. Changes are grouped in
// update brackets: when the outermost bracket closes with changes pending,
// the definitions are saved and the changes announced.
// Main thread only.
class TCFManager {
public:
  enum : int { cfcAdded = 1, cfcChanged = 2, cfcDeleted = 4 };

  TCFManager();
  ~TCFManager();
  TCFManager(const TCFManager &) = delete;
  TCFManager &operator=(const TCFManager &) = delete;

  // The document the manager writes and reads through; not owned. Set it to
  // nullptr before the document is destroyed.
  void SetXMLDocument(TXmlDoc *Doc) { FDoc = Doc; }
  TXmlDoc *XMLDocument() const { return FDoc; }
  // One document per field (OnSaveField, OnLoadField ...) instead of one for
  // all (OnSave, OnLoad). Off by default.
  bool SaveFieldsSeparately = false;

  void BeginUpdate();
  // Closing the outermost bracket: saves when changes are pending, then
  // announces each pending ID in ascending order (deleted, added, changed),
  // then fires OnEndUpdate. An exception of an event propagates; the
  // bracket is closed and OnEndUpdate fired all the same.
  void EndUpdate();

  // Creates a field with ID (NewID when empty), appends it and marks it
  // added. Throws std::invalid_argument "Field with ID '%s' already exists."
  // when a field has that ID.
  TCFField &AddField(TCFFieldKind Kind, const std::string &ID = {});
  // OnNewID's ID, or when that leaves it empty a new GUID text in braces.
  std::string NewID();
  // Marks the ID deleted and frees the field; ignored outside the range.
  void DeleteField(int Index);
  // Deletes every field, first to last, in one bracket.
  void Clear();
  // Field Index, or nullptr outside 0..count-1.
  TCFField *GetField(int Index) const;
  int GetFieldCount() const { return static_cast<int>(FFields.size()); }
  // By ID (exact), or nullptr.
  TCFField *FindField(const std::string &ID) const;
  // The first field whose code equals Code ignoring case, or nullptr.
  TCFField *FindFieldByMCode(const std::string &Code) const;
  // All fields in ascending Follow; equal Follow keeps list order.
  std::vector<TCFField *> GetSortedFields() const;
  // Fires OnReserveIDs (Count).
  void ReserveIDs(int Count);

  // Writes the definitions through the document (nothing without one) and
  // hands them out through OnSaveField / OnDeleteFields or OnSave.
  // Definitions that were stored but could not be read are never handed to
  // OnDeleteFields, and in the one-document form are written back as read.
  // OnAfterSave runs whenever OnBeforeSave has run.
  void SaveToXML();
  // Replaces the definitions by the stored ones (nothing without a
  // document), firing neither save nor change events. A definition that
  // does not read (bad XML, another root, a kind that is not 0..8, an empty
  // or repeated ID, a default that does not read) is skipped and kept.
  void LoadFromXML();
  // The stored IDs skipped by the last load (per-field form).
  const std::set<std::string> &UnreadableIDs() const { return FUnreadableIDs; }

  std::function<void(TCFManager &, TCFField &)> OnFieldAdded;
  std::function<void(TCFManager &, TCFField &)> OnFieldChanged;
  std::function<void(TCFManager &, const std::string &ID)> OnFieldDeleted;
  std::function<void(std::string &ID)> OnNewID;
  std::function<void(TCFManager &, int Count)> OnReserveIDs;
  std::function<void(TCFManager &, std::vector<std::string> &IDs)> OnGetFieldIDs;
  std::function<void(TCFManager &, const std::string &ID, std::string &Stream)> OnLoadField;
  std::function<void(TCFManager &, const std::string &ID, const std::string &Stream)> OnSaveField;
  std::function<void(TCFManager &, const std::vector<std::string> &IDs)> OnDeleteFields;
  std::function<void(TCFManager &, std::string &Stream)> OnLoad;
  std::function<void(TCFManager &, const std::string &Stream)> OnSave;
  std::function<void(TCFManager &)> OnBeforeSave;
  std::function<void(TCFManager &)> OnAfterSave;
  std::function<void(TCFManager &)> OnBeginUpdate;
  std::function<void(TCFManager &)> OnEndUpdate;

private:
  friend class TCFField;

  void MarkChanged(const std::string &ID, int Flag) { FPending[ID] |= Flag; }
  void CloseBracket();
  // Reads one "Field" element; false when it does not read (nothing added).
  bool ReadField(TXmlNode Element);
  TXmlNode WriteFrame();

  TXmlDoc *FDoc = nullptr;
  std::vector<std::unique_ptr<TCFField>> FFields;
  std::map<std::string, TCFField *> FByID;
  std::string FStream; // one document at a time to and from the events
  int FUpdateCount = 0;
  std::map<std::string, int> FPending; // ID to cfcAdded | cfcChanged | cfcDeleted
  std::set<std::string> FUnreadableIDs;
  // One-document form: the "Field" elements the last load could not read.
  std::unique_ptr<TXmlDoc> FUnreadableFields;
};

} // namespace zel::client
