// TMemData: the in-memory dataset into which every select result is read
// on the clients and written from on the service, and its stream image (the
// dataset stream that travels inside bridge messages).
#pragma once

#include "protocol/Field.h"
#include "protocol/MemoryStream.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zel::protocol {

enum TDataSetState : uint8_t { dsInactive, dsBrowse, dsEdit, dsInsert };

// Options of Locate: text compared without regard to ASCII case; text
// fields match when they begin with the value.
enum TLocateOption : uint8_t { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = uint8_t;

// What an observer hears. Row is 0-based, -1 when it does not apply.
enum class TDataSetEvent : uint8_t {
  DataReset,      // opened, closed, loaded, emptied or controls re-enabled
  LayoutChanged,  // fields added or removed
  RecordInserted, // a record was posted into Row
  RecordChanged,  // the record at Row was posted after an edit
  RecordDeleted,  // the record at Row was removed
  Scrolled,       // the current record moved to Row
};

// A table of typed fields and records held in memory, with a cursor.
//
// Field 0 is always "RecId", a read-only calculated integer: a number unique
// among the records of the dataset, given when a record is posted first and
// never streamed. Closing empties the records and keeps the fields. Records
// keep their streamed bytes as they are, so a stream loaded and saved again
// is the same bytes. Not thread-safe: one owner thread (the main thread on
// the clients, a connection thread on the service).
class TMemData {
public:
  TMemData();
  ~TMemData();
  TMemData(const TMemData &) = delete;
  TMemData &operator=(const TMemData &) = delete;

  // --- fields ---
  // Appends a field. Size is the characters of a string type (default 20)
  // and ignored otherwise. Raises Exception "Field '%s' already exists" for a
  // name present (without regard to case) and "Dataset is in edit mode"
  // while editing. The dataset owns the field.
  TField &AddField(const std::string &Name, TFieldType Type, int Size = 0,
                   TFieldKind Kind = fkData);
  // Removes every field but RecId; closes the dataset first.
  void ClearFields();
  int FieldCount() const { return static_cast<int>(FFields.size()); }
  TField &Field(int Index) const { return *FFields.at(Index); }
  // By name without regard to case; FindField gives nullptr, FieldByName
  // raises Exception "Field '%s' not found".
  TField *FindField(const std::string &Name) const;
  TField &FieldByName(const std::string &Name) const;

  // --- state ---
  void Open();
  void Close();
  bool Active() const { return FState != dsInactive; }
  void SetActive(bool On) { On ? Open() : Close(); }
  TDataSetState State() const { return FState; }

  // --- records and cursor ---
  int RecordCount() const { return FRowCount; }
  bool IsEmpty() const { return FRowCount == 0; }
  // 1-based number of the current record; 0 when there is none.
  int RecNo() const { return FRowCount == 0 || !Active() ? 0 : FCurrent + 1; }
  // Moves to record N (clamped to the records).
  void SetRecNo(int N);
  void First();
  void Last();
  void Next();
  void Prior();
  void MoveBy(int Distance);
  bool Eof() const { return FEof; }
  bool Bof() const { return FBof; }

  // Empties the records (an open dataset stays open).
  void EmptyTable();
  // Starts a new record after the last (Append) or before the current one
  // (Insert); its fields are null until set. Opens a closed dataset.
  void Append();
  void Insert();
  // Starts editing the current record; Exception "Dataset is empty" when
  // there is none.
  void Edit();
  // Stores the record being edited or inserted and makes it current.
  // Nothing in browse state.
  void Post();
  // Drops the changes of Edit, Append or Insert.
  void Cancel();
  // Removes the current record; the next one (else the previous) becomes
  // current. Exception "Dataset is empty" when there is none.
  void Delete();

  // Finds the first record whose fields (names separated by ";") equal
  // Values, makes it current and returns true; false leaves the cursor.
  // A null value matches a null field. Numbers compare as numbers.
  bool Locate(const std::string &KeyFields, const std::vector<TFieldValue> &Values,
              TLocateOptions Options = 0);
  bool Locate(const std::string &KeyField, const TFieldValue &Value, TLocateOptions Options = 0) {
    return Locate(KeyField, std::vector<TFieldValue>{Value}, Options);
  }

  // --- observers (a Qt model, a grid) ---
  using TObserver = std::function<void(TDataSetEvent Event, int Row)>;
  int AddObserver(TObserver Observer);
  void RemoveObserver(int Id);
  // While disabled (counted), observers hear nothing; the last
  // EnableControls tells them DataReset.
  void DisableControls() { ++FDisableCount; }
  void EnableControls();
  bool ControlsDisabled() const { return FDisableCount > 0; }

  // --- stream image ---
  // Writes the stream image (version 1.91) of an open dataset at the
  // stream's position: header, field table of the streamed fields, every
  // record. Nothing for a closed dataset.
  void SaveDataToStream(TMemoryStream &Stream) const;
  // The two halves of SaveDataToStream, for a writer that streams records
  // window by window (a window emptied between calls): the header with the
  // field table, then the records held now. Nothing for a closed dataset.
  void SaveStreamHeader(TMemoryStream &Stream) const;
  void SaveRecordsToStream(TMemoryStream &Stream) const;
  // Closes the dataset, reads the header and field table at the stream's
  // position and adds a field for every streamed field it lacks (by name,
  // without regard to case); every string field named takes the stream's
  // size. Other fields stay. Raises Exception "The data is incorrect" for a
  // field name longer than 255 (nothing is changed then). The image runs to
  // the end of the stream; the position is left there.
  void LoadStructureFromStream(TMemoryStream &Stream);
  // Empties the dataset and loads the records of the stream at its
  // position into the fields of the same names (values converted to the
  // field's type; fields the stream lacks are null; stream fields the
  // dataset lacks are skipped). A record cut short by the end of the stream
  // is not appended. Opens the dataset and moves to the first record; the
  // stream's position is left at its end.
  // Raises "The data is incorrect" as above (nothing is loaded then).
  void LoadDataFromStream(TMemoryStream &Stream);
  // Both of the above over a whole image in memory (the structure only when
  // CreateStructure is set). RecordCountHint, when the caller knows the
  // count, lets the storage grow once; it is capped by what the bytes can
  // hold.
  void LoadFromImage(std::string_view Image, bool CreateStructure, int RecordCountHint = 0);

  // The bytes of the stored value of Field in Row as streamed (test and
  // benchmark aid): for fixed types the value bytes, for strings and blobs
  // the content. Present is false for null.
  std::string_view RawValue(int Row, int Field, bool &Present) const;

private:
  friend class TField;
  struct TColumn;
  struct TCell {
    bool Present = false;
    std::string Bytes;
  };

  std::vector<int> StreamedFields() const;
  std::string_view CellBytes(int Row, int Field, bool &Present) const;
  std::string_view CurrentBytes(int Field, bool &Present) const;
  void SetCurrentBytes(int Field, bool Present, std::string_view Bytes);
  void StoreRow(int Row, const std::vector<TCell> &Cells);
  void InsertRow(int Row);
  void EraseRow(int Row);
  void StartRecord(bool AtEnd);
  void CheckNotEditing() const;
  void Notify(TDataSetEvent Event, int Row);
  void MoveTo(int Row);
  static void SetStringFieldSize(TField &Field, int Size);
  struct TStreamField;
  void ReadStreamTable(const char *&P, const char *End, double &Version,
                       std::vector<TStreamField> &Table) const;
  void LoadStructure(std::string_view Image);
  void LoadData(std::string_view Image, int RecordCountHint);

  std::vector<std::unique_ptr<TField>> FFields;
  std::vector<TColumn> FColumns;
  int FRowCount = 0;
  int FCurrent = 0;
  bool FBof = true;
  bool FEof = true;
  int32_t FNextRecId = 1;
  TDataSetState FState = dsInactive;
  // Edit buffer of dsEdit and dsInsert; FInsertRow is where Post puts a new
  // record.
  std::vector<TCell> FBuffer;
  int FInsertRow = 0;
  int FDisableCount = 0;
  int FNextObserverId = 1;
  std::vector<std::pair<int, TObserver>> FObservers;
};

} // namespace zel::protocol
