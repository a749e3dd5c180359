#include "client/connection/SharedDataSet.h"

#include "platform/Text.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace zel::client {

using namespace protocol;

namespace {

struct TTypeSpec {
  TFieldType Type = ftUnknown;
  int Size = 0;
};

bool ParseType(const std::string &Word, TTypeSpec &Out) {
  static const std::map<std::string, TFieldType> Fixed{
      {"num", ftLargeint},      {"int16", ftSmallint}, {"int32", ftInteger}, {"float", ftFloat},
      {"datetime", ftDateTime}, {"memo", ftMemo},      {"blob", ftBlob},     {"bool", ftBoolean}};
  if (auto It = Fixed.find(Word); It != Fixed.end()) {
    Out = {It->second, 0};
    return true;
  }
  if (Word.size() > 3 && Word.compare(0, 3, "str") == 0 &&
      std::all_of(Word.begin() + 3, Word.end(), [](char C) { return std::isdigit(C); })) {
    Out = {ftString, std::stoi(Word.substr(3))};
    return true;
  }
  return false;
}

} // namespace

std::string TSharedDataSet::Key(const std::string &Field) { return platform::UpperAscii(Field); }

TSharedDataSet::TSharedDataSet(std::string Name, const std::string &Fields,
                               std::vector<std::string> KeyFields)
    : FName(std::move(Name)) {
  // Names waiting for the type of the next typed entry.
  std::vector<std::string> Untyped;
  size_t Pos = 0;
  while (Pos <= Fields.size()) {
    size_t Comma = Fields.find(',', Pos);
    if (Comma == std::string::npos)
      Comma = Fields.size();
    const std::string Entry = platform::Trim(Fields.substr(Pos, Comma - Pos));
    Pos = Comma + 1;
    if (Entry.empty())
      throw std::invalid_argument(FName + ": empty field entry");
    std::vector<std::string> Words;
    for (size_t W = 0; W < Entry.size();) {
      size_t End = Entry.find(' ', W);
      if (End == std::string::npos)
        End = Entry.size();
      if (End > W)
        Words.push_back(Entry.substr(W, End - W));
      W = End + 1;
    }
    if (Words.size() == 1) {
      Untyped.push_back(Words[0]);
      continue;
    }
    TTypeSpec Spec;
    const bool Calc = Words.size() == 3 && Words[2] == "calc";
    if (Words.size() > 3 || (Words.size() == 3 && !Calc) || !ParseType(Words[1], Spec))
      throw std::invalid_argument(FName + ": cannot read field entry \"" + Entry + "\"");
    Untyped.push_back(Words[0]);
    for (const std::string &F : Untyped)
      FData.AddField(F, Spec.Type, Spec.Size, Calc ? fkCalculated : fkData);
    Untyped.clear();
  }
  if (!Untyped.empty())
    throw std::invalid_argument(FName + ": field \"" + Untyped.front() + "\" has no type");
  for (const std::string &F : KeyFields) {
    if (!FData.FindField(F))
      throw std::invalid_argument(FName + ": no key field " + F);
    FIndexes.push_back(TIndex{F, false, {}});
  }
  if (!FIndexes.empty())
    FObserver = FData.AddObserver([this](TDataSetEvent Event, int) {
      if (Event != TDataSetEvent::Scrolled)
        for (TIndex &I : FIndexes)
          I.Valid = false;
    });
}

TSharedDataSet::~TSharedDataSet() {
  if (FObserver)
    FData.RemoveObserver(FObserver);
}

std::string TSharedDataSet::Caption(const std::string &Field) const {
  auto It = FCaptions.find(Key(Field));
  if (It != FCaptions.end())
    return It->second;
  const TField *F = FData.FindField(Field);
  return F ? F->FieldName() : Field;
}

std::string TSharedDataSet::DisplayFormat(const std::string &Field) const {
  auto It = FFormats.find(Key(Field));
  return It == FFormats.end() ? std::string() : It->second;
}

void TSharedDataSet::SetCaption(const std::string &Field, const std::string &Caption) {
  FCaptions[Key(Field)] = Caption;
}

void TSharedDataSet::SetDisplayFormat(const std::string &Field, const std::string &Format) {
  FFormats[Key(Field)] = Format;
}

void TSharedDataSet::SetCalcHook(const std::string &Field, TCalcHook Hook) {
  FData.FieldByName(Field); // a name the dataset lacks is the caller's error
  FCalcHooks[Key(Field)] = std::move(Hook);
}

void TSharedDataSet::SetTextHook(const std::string &Field, TTextHook Hook) {
  FData.FieldByName(Field);
  FTextHooks[Key(Field)] = std::move(Hook);
}

void TSharedDataSet::CalcFields() {
  for (auto &[Name, Hook] : FCalcHooks)
    if (Hook)
      Hook(FData.FieldByName(Name));
}

std::string TSharedDataSet::DisplayText(const std::string &Field) const {
  const TField &F = FData.FieldByName(Field);
  auto It = FTextHooks.find(Key(Field));
  if (It != FTextHooks.end() && It->second)
    return It->second(F);
  return F.AsString();
}

bool TSharedDataSet::HasKeyIndex(const std::string &Field) const {
  return std::any_of(FIndexes.begin(), FIndexes.end(),
                     [&](const TIndex &I) { return platform::SameTextAscii(I.Field, Field); });
}

const TSharedDataSet::TIndex &TSharedDataSet::Index(const std::string &Field) const {
  auto It = std::find_if(FIndexes.begin(), FIndexes.end(),
                         [&](const TIndex &I) { return platform::SameTextAscii(I.Field, Field); });
  if (It == FIndexes.end())
    throw std::invalid_argument(FName + " has no key index on " + Field);
  if (!It->Valid) {
    It->Rows.clear();
    const TField &F = FData.FieldByName(It->Field);
    for (int R = 0; R < FData.RecordCount(); ++R) {
      const TFieldValue V = F.ValueAt(R);
      if (const auto *I = std::get_if<int64_t>(&V))
        It->Rows.emplace(*I, R);
      else if (const auto *D = std::get_if<double>(&V))
        It->Rows.emplace(static_cast<int64_t>(*D), R);
    }
    It->Valid = true;
  }
  return *It;
}

std::vector<int> TSharedDataSet::RowsOf(const std::string &KeyField, int64_t Value) const {
  const TIndex &I = Index(KeyField);
  std::vector<int> Out;
  auto [B, E] = I.Rows.equal_range(Value);
  for (auto It = B; It != E; ++It)
    Out.push_back(It->second);
  std::sort(Out.begin(), Out.end());
  return Out;
}

int TSharedDataSet::RowOf(const std::string &KeyField, int64_t Value) const {
  const std::vector<int> Rows = RowsOf(KeyField, Value);
  return Rows.empty() ? -1 : Rows.front();
}

} // namespace zel::client
