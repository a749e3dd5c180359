#include "protocol/MemData.h"

#include "platform/Text.h"
#include "protocol/FieldValues.h"
#include "protocol/MemDataColumns.h"
#include "protocol/ProtocolTypes.h"

#include <algorithm>
#include <cstring>

namespace zel::protocol {

TMemData::TMemData() { AddField("RecId", ftInteger, 0, fkCalculated); }

TMemData::~TMemData() = default;

TField &TMemData::AddField(const std::string &Name, TFieldType Type, int Size, TFieldKind Kind) {
  CheckNotEditing();
  if (FindField(Name))
    throw Exception("Field '" + Name + "' already exists");
  if (IsStringType(Type) && Size <= 0)
    Size = 20;
  if (!IsStringType(Type))
    Size = 0;
  FFields.emplace_back(new TField(this, Name, Type, Size, Kind, FieldCount()));
  TColumn &C = FColumns.emplace_back();
  C.Class = ValueClassOf(Type);
  C.DataSize = C.Class == TValueClass::Fixed ? FixedDataSize(Type) : 0;
  C.Resize(FRowCount);
  Notify(TDataSetEvent::LayoutChanged, -1);
  return *FFields.back();
}

void TMemData::SetStringFieldSize(TField &Field, int Size) {
  if (IsStringType(Field.FType) && Size > 0)
    Field.FSize = Size;
}

void TMemData::ClearFields() {
  Close();
  FFields.resize(1);
  FColumns.resize(1);
  Notify(TDataSetEvent::LayoutChanged, -1);
}

TField *TMemData::FindField(const std::string &Name) const {
  for (const auto &F : FFields)
    if (platform::SameTextAscii(F->FieldName(), Name))
      return F.get();
  return nullptr;
}

TField &TMemData::FieldByName(const std::string &Name) const {
  if (TField *F = FindField(Name))
    return *F;
  throw Exception("Field '" + Name + "' not found");
}

void TMemData::Open() {
  if (Active())
    return;
  FState = dsBrowse;
  First();
  Notify(TDataSetEvent::DataReset, -1);
}

void TMemData::Close() {
  if (!Active() && FRowCount == 0)
    return;
  FBuffer.clear();
  FState = dsInactive;
  for (auto &C : FColumns)
    C.Resize(0);
  FRowCount = 0;
  FCurrent = 0;
  FBof = FEof = true;
  FNextRecId = 1;
  Notify(TDataSetEvent::DataReset, -1);
}

void TMemData::EmptyTable() {
  const bool WasActive = Active();
  Close();
  if (WasActive)
    Open();
}

void TMemData::CheckNotEditing() const {
  if (FState == dsEdit || FState == dsInsert)
    throw Exception("Dataset is in edit mode");
}

// --- cursor ---

void TMemData::MoveTo(int Row) {
  if (FState == dsEdit || FState == dsInsert)
    Post();
  FCurrent = std::clamp(Row, 0, std::max(0, FRowCount - 1));
  Notify(TDataSetEvent::Scrolled, FRowCount ? FCurrent : -1);
}

void TMemData::SetRecNo(int N) {
  MoveTo(N - 1);
  FBof = FEof = FRowCount == 0;
}

void TMemData::First() {
  MoveTo(0);
  FBof = true;
  FEof = FRowCount == 0;
}

void TMemData::Last() {
  MoveTo(FRowCount - 1);
  FEof = true;
  FBof = FRowCount == 0;
}

void TMemData::Next() {
  if (FCurrent + 1 < FRowCount) {
    MoveTo(FCurrent + 1);
    FBof = FEof = false;
  } else {
    if (FState == dsEdit || FState == dsInsert)
      Post();
    FEof = true;
  }
}

void TMemData::Prior() {
  if (FCurrent > 0 && FRowCount > 0) {
    MoveTo(FCurrent - 1);
    FBof = FEof = false;
  } else {
    if (FState == dsEdit || FState == dsInsert)
      Post();
    FBof = true;
  }
}

void TMemData::MoveBy(int Distance) {
  for (; Distance > 0 && !FEof; --Distance)
    Next();
  for (; Distance < 0 && !FBof; ++Distance)
    Prior();
}

// --- editing ---

void TMemData::StartRecord(bool AtEnd) {
  if (!Active())
    Open();
  if (FState == dsEdit || FState == dsInsert)
    Post();
  FInsertRow = AtEnd || FRowCount == 0 ? FRowCount : FCurrent;
  // The cells of the last record are reused: a select appends a record per
  // fetched row, and their strings keep their room.
  FBuffer.resize(FFields.size());
  for (size_t F = 0; F < FFields.size(); ++F) {
    FBuffer[F].Present = false;
    if (FColumns[F].Class == TValueClass::Fixed)
      FBuffer[F].Bytes.assign(FColumns[F].DataSize, '\0');
    else
      FBuffer[F].Bytes.clear();
  }
  FState = dsInsert;
}

void TMemData::Append() { StartRecord(true); }

void TMemData::Insert() { StartRecord(false); }

void TMemData::Edit() {
  if (FState == dsEdit || FState == dsInsert)
    return;
  if (!Active() || FRowCount == 0)
    throw Exception("Dataset is empty");
  FBuffer.resize(FFields.size());
  for (size_t F = 0; F < FFields.size(); ++F) {
    bool Present = false;
    const std::string_view B = CellBytes(FCurrent, static_cast<int>(F), Present);
    FBuffer[F].Present = Present;
    FBuffer[F].Bytes.assign(B);
  }
  FState = dsEdit;
}

void TMemData::Post() {
  if (FState == dsEdit) {
    StoreRow(FCurrent, FBuffer);
    FState = dsBrowse;
    FBuffer.clear();
    Notify(TDataSetEvent::RecordChanged, FCurrent);
  } else if (FState == dsInsert) {
    const int32_t Id = FNextRecId++;
    FBuffer[0].Present = true;
    FBuffer[0].Bytes.assign(reinterpret_cast<const char *>(&Id), 4);
    if (FInsertRow == FRowCount) {
      for (size_t F = 0; F < FColumns.size(); ++F)
        FColumns[F].Push(FBuffer[F].Present, FColumns[F].IsFixed() || FBuffer[F].Present
                                                 ? std::string_view(FBuffer[F].Bytes)
                                                 : std::string_view());
      ++FRowCount;
    } else {
      InsertRow(FInsertRow);
      StoreRow(FInsertRow, FBuffer);
    }
    FCurrent = FInsertRow;
    FState = dsBrowse; // the cells stay for the next record
    FBof = FEof = false;
    Notify(TDataSetEvent::RecordInserted, FCurrent);
  }
}

void TMemData::Cancel() {
  if (FState == dsEdit || FState == dsInsert) {
    FState = dsBrowse;
    FBuffer.clear();
  }
}

void TMemData::Delete() {
  Cancel();
  if (!Active() || FRowCount == 0)
    throw Exception("Dataset is empty");
  const int Row = FCurrent;
  EraseRow(Row);
  FCurrent = std::clamp(Row, 0, std::max(0, FRowCount - 1));
  FBof = FRowCount == 0;
  FEof = FRowCount == 0;
  Notify(TDataSetEvent::RecordDeleted, Row);
}

// --- storage ---

std::string_view TMemData::CellBytes(int Row, int Field, bool &Present) const {
  const TColumn &C = FColumns.at(Field);
  if (Row < 0 || Row >= FRowCount) {
    Present = false;
    return {};
  }
  Present = C.Present[Row] != 0;
  return C.IsFixed() ? C.FixedAt(Row) : C.VarAt(Row);
}

std::string_view TMemData::RawValue(int Row, int Field, bool &Present) const {
  return CellBytes(Row, Field, Present);
}

std::string_view TMemData::CurrentBytes(int Field, bool &Present) const {
  if (FState == dsEdit || FState == dsInsert) {
    const TCell &C = FBuffer.at(Field);
    Present = C.Present;
    return C.Bytes;
  }
  if (!Active())
    return Present = false, std::string_view();
  return CellBytes(FCurrent, Field, Present);
}

void TMemData::SetCurrentBytes(int Field, bool Present, std::string_view Bytes) {
  if (Field == 0)
    throw Exception("Field 'RecId' cannot be modified");
  const TColumn &Col = FColumns.at(Field);
  std::string Fixed;
  if (Col.Class == TValueClass::Fixed && (!Present || Bytes.size() != size_t(Col.DataSize))) {
    // A null fixed value keeps zero bytes, so its image does not depend on
    // what the record held before.
    Fixed.assign(Col.DataSize, '\0');
    if (Present)
      std::memcpy(Fixed.data(), Bytes.data(), std::min(Bytes.size(), Fixed.size()));
    Bytes = Fixed;
  }
  if (FState == dsEdit || FState == dsInsert) {
    FBuffer.at(Field).Present = Present;
    FBuffer.at(Field).Bytes.assign(Bytes);
    return;
  }
  if (FFields.at(Field)->FieldKind() == fkData)
    throw Exception("Dataset not in edit or insert mode");
  if (!Active() || FRowCount == 0)
    throw Exception("Dataset is empty");
  FColumns[Field].Set(FCurrent, Present, Bytes);
}

void TMemData::StoreRow(int Row, const std::vector<TCell> &Cells) {
  for (size_t F = 0; F < FColumns.size(); ++F)
    FColumns[F].Set(Row, Cells[F].Present, Cells[F].Bytes);
}

void TMemData::InsertRow(int Row) {
  for (auto &C : FColumns)
    C.InsertNull(Row);
  ++FRowCount;
}

void TMemData::EraseRow(int Row) {
  for (auto &C : FColumns)
    C.Erase(Row);
  --FRowCount;
}

// --- locate ---

namespace {

bool IsTextType(TFieldType T) {
  return IsStringType(T) || T == ftMemo || T == ftFmtMemo || T == ftWideMemo;
}

bool TextMatches(std::string_view Value, std::string_view Key, TLocateOptions Options) {
  if (Options & loPartialKey) {
    if (Value.size() < Key.size())
      return false;
    Value = Value.substr(0, Key.size());
  }
  return (Options & loCaseInsensitive) ? platform::SameTextAscii(Value, Key) : Value == Key;
}

bool ValueMatches(const TField &F, int Row, const TFieldValue &Key, TLocateOptions Options) {
  const TFieldValue V = F.ValueAt(Row);
  if (VarIsNull(V) || VarIsNull(Key))
    return VarIsNull(V) && VarIsNull(Key);
  try {
    if (IsTextType(F.DataType()) || IsBlobType(F.DataType()))
      return TextMatches(VarToText(F.DataType(), V), VarToText(F.DataType(), Key), Options);
    if (std::holds_alternative<int64_t>(V) && !std::holds_alternative<double>(Key) &&
        !std::holds_alternative<std::string>(Key))
      return std::get<int64_t>(V) == VarToInt64(Key);
    if (F.DataType() >= ftDate && F.DataType() <= ftDateTime)
      return VarToDateTime(V) == VarToDateTime(Key);
    return VarToDouble(V) == VarToDouble(Key);
  } catch (const Exception &) {
    return false; // a key that is not a number matches no number
  }
}

} // namespace

bool TMemData::Locate(const std::string &KeyFields, const std::vector<TFieldValue> &Values,
                      TLocateOptions Options) {
  std::vector<const TField *> Keys;
  size_t Start = 0;
  while (Start <= KeyFields.size()) {
    size_t End = KeyFields.find(';', Start);
    if (End == std::string::npos)
      End = KeyFields.size();
    std::string Name = KeyFields.substr(Start, End - Start);
    Name.erase(0, Name.find_first_not_of(' '));
    Name.erase(Name.find_last_not_of(' ') + 1);
    if (!Name.empty())
      Keys.push_back(&FieldByName(Name));
    Start = End + 1;
  }
  if (Keys.empty() || Keys.size() != Values.size() || !Active())
    return false;
  if (FState == dsEdit || FState == dsInsert)
    Post();
  for (int Row = 0; Row < FRowCount; ++Row) {
    bool All = true;
    for (size_t K = 0; K < Keys.size() && All; ++K)
      All = ValueMatches(*Keys[K], Row, Values[K], Options);
    if (All) {
      MoveTo(Row);
      FBof = FEof = false;
      return true;
    }
  }
  return false;
}

// --- observers ---

int TMemData::AddObserver(TObserver Observer) {
  FObservers.emplace_back(FNextObserverId, std::move(Observer));
  return FNextObserverId++;
}

void TMemData::RemoveObserver(int Id) {
  std::erase_if(FObservers, [Id](const auto &O) { return O.first == Id; });
}

void TMemData::EnableControls() {
  if (FDisableCount > 0 && --FDisableCount == 0)
    Notify(TDataSetEvent::DataReset, -1);
}

void TMemData::Notify(TDataSetEvent Event, int Row) {
  if (FDisableCount > 0)
    return;
  // A copy, so that an observer may remove itself.
  const auto Observers = FObservers;
  for (const auto &O : Observers)
    O.second(Event, Row);
}

} // namespace zel::protocol
