#include "client/filters/CustomField.h"

#include "client/core/ArchXML.h"
#include "client/core/Convert.h"
#include "client/core/Utils.h"
#include "client/filters/CustomFieldFormat.h"
#include "client/filters/FilterFormats.h"
#include "platform/Text.h"

#include <QByteArray>
#include <QLocale>
#include <QTime>
#include <QUuid>

#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

namespace zel::client {

namespace {

// The value as text: what a List value is compared by and stored as.
std::string VariantText(const TVariant &Value) {
  switch (Value.Type()) {
  case TVariantType::vtString: return Value.AsString();
  case TVariantType::vtInteger:
  case TVariantType::vtBoolean: return IntToText(Value.AsInteger());
  case TVariantType::vtFloat:
  case TVariantType::vtCurrency:
  case TVariantType::vtDate: return FloatToText(Value.AsFloat());
  default: return {};
  }
}

// The value as a number; false for a text that is not one.
bool VariantNumber(const TVariant &Value, double &Number) {
  switch (Value.Type()) {
  case TVariantType::vtInteger:
  case TVariantType::vtBoolean: Number = static_cast<double>(Value.AsInteger()); return true;
  case TVariantType::vtFloat:
  case TVariantType::vtCurrency:
  case TVariantType::vtDate: Number = Value.AsFloat(); return true;
  case TVariantType::vtString: return TryTextToFloat(Value.AsString(), Number);
  default: return false;
  }
}

long long VariantInteger(const TVariant &Value) {
  double Number = 0;
  if (Value.Type() == TVariantType::vtInteger)
    return Value.AsInteger();
  long long Whole = 0;
  if (Value.Type() == TVariantType::vtString && TryTextToInt(Value.AsString(), Whole))
    return Whole;
  return VariantNumber(Value, Number) ? std::llround(Number) : 0;
}

// A missing or unreadable element reads as 0.
long long ReadIntegerOr0(const TArchXML &Arch, const std::string &Name) {
  long long Value = 0;
  return TryTextToInt(Arch.ReadString(Name), Value) ? Value : 0;
}

QTime ToQTime(double Value) {
  TDateParts D;
  TTimeParts T;
  DecodeDateTime(Value, D, T);
  return QTime(T.Hour, T.Minute, T.Second);
}

std::string Quoted(const std::string &Text, bool Quote) { return Quote ? "'" + Text + "'" : Text; }

} // namespace

// ---------------------------------------------------------------------------
// TCFFieldArrayItem

void TCFFieldArrayItem::SetValue(const std::string &Value) { FField->Set(FValue, Value); }
void TCFFieldArrayItem::SetTitle(const std::string &Title) { FField->Set(FTitle, Title); }

void TCFFieldArrayItem::SetImage(std::string Bytes) {
  FImage = std::move(Bytes);
  FField->RebuildImages();
}

int TCFFieldArrayItem::ImageIndex() const {
  for (int I = 0; I < FField->ItemCount(); ++I)
    if (FField->Item(I) == this)
      return FField->ItemImageIndex(I);
  return -1;
}

// ---------------------------------------------------------------------------
// TCFField

TCFField::TCFField(TCFManager &Manager, TCFFieldKind Kind, std::string ID)
    : FManager(&Manager), FID(std::move(ID)), FKind(Kind) {}

TCFField::~TCFField() = default;

void TCFField::BeginUpdate() {
  ++FUpdateCount;
  FManager->BeginUpdate();
}

void TCFField::EndUpdate() {
  if (--FUpdateCount == 0)
    RebuildImages();
  FManager->EndUpdate();
}

void TCFField::Changed() {
  BeginUpdate();
  FManager->MarkChanged(FID, TCFManager::cfcChanged);
  EndUpdate();
}

template <class V> void TCFField::Set(V &Member, const V &Value) {
  if (Member == Value)
    return;
  BeginUpdate();
  Member = Value;
  FManager->MarkChanged(FID, TCFManager::cfcChanged);
  EndUpdate();
}

void TCFField::SetTitle(const std::string &Value) { Set(FTitle, Value); }
void TCFField::SetRequared(bool Value) { Set(FRequared, Value); }
void TCFField::SetFiltering(bool Value) { Set(FFiltering, Value); }
void TCFField::SetGrouping(bool Value) { Set(FGrouping, Value); }
void TCFField::SetActive(bool Value) { Set(FActive, Value); }
void TCFField::SetFollow(int Value) { Set(FFollow, Value); }
void TCFField::SetMask(const std::string &Value) { Set(FMask, Value); }
void TCFField::SetFormula(const std::string &Value) {
  Set(FFormula, platform::TrimControls(Value));
}
void TCFField::SetDefaultValue(const TVariant &Value) { Set(FDefaultValue, Value); }

void TCFField::SetMCode(const std::string &Value) {
  if (FMCode == Value || FManager->FindFieldByMCode(Value))
    return;
  Set(FMCode, Value);
}

const std::string &TCFField::GetMCode() const {
  if (FMCode.empty())
    FMCode = "F_" + FID;
  return FMCode;
}

TCFFieldArrayItem &TCFField::AddItem() {
  BeginUpdate();
  FItems.push_back(std::make_unique<TCFFieldArrayItem>(*this));
  FManager->MarkChanged(FID, TCFManager::cfcChanged);
  TCFFieldArrayItem &Item = *FItems.back();
  EndUpdate();
  return Item;
}

TCFFieldArrayItem &TCFField::AddItem(const std::string &Value, const std::string &Title) {
  BeginUpdate();
  TCFFieldArrayItem &Item = AddItem();
  Item.SetValue(Value);
  Item.SetTitle(Title);
  EndUpdate();
  return Item;
}

void TCFField::DeleteItem(int Index) {
  if (Index < 0 || Index >= ItemCount())
    return;
  BeginUpdate();
  FItems.erase(FItems.begin() + Index);
  FManager->MarkChanged(FID, TCFManager::cfcChanged);
  EndUpdate();
}

void TCFField::ClearItems() {
  if (FItems.empty())
    return;
  BeginUpdate();
  FItems.clear();
  FManager->MarkChanged(FID, TCFManager::cfcChanged);
  EndUpdate();
}

TCFFieldArrayItem *TCFField::Item(int Index) const {
  return Index >= 0 && Index < ItemCount() ? FItems[static_cast<size_t>(Index)].get() : nullptr;
}

void TCFField::RebuildImages() {
  FImages.clear();
  FImageIndex.clear();
  for (int I = 0; I < ItemCount(); ++I) {
    const std::string &Image = FItems[static_cast<size_t>(I)]->Image();
    if (Image.empty())
      continue; // an empty picture gets no index
    FImageIndex[I] = static_cast<int>(FImages.size());
    FImages.push_back(Image);
  }
}

int TCFField::ItemImageIndex(int Position) const {
  auto It = FImageIndex.find(Position);
  return It == FImageIndex.end() ? -1 : It->second;
}

void TCFField::SaveToXML(TXmlNode Fields) const {
  TArchXML Arch(Fields.AddElement("Field"));
  Arch.WriteString("ID", FID);
  Arch.WriteString("Title", FTitle);
  Arch.WriteInteger("Kind", static_cast<int>(FKind));
  Arch.WriteBool("Requared", FRequared);
  Arch.WriteBool("Filtering", FFiltering);
  Arch.WriteBool("Grouping", FGrouping);
  Arch.WriteBool("Active", FActive);
  Arch.WriteInteger("Follow", FFollow);
  Arch.WriteString("Mask", FMask);
  Arch.WriteString("Formula", FFormula);
  Arch.WriteString("MCode", GetMCode());
  if (!FDefaultValue.IsEmpty() && !FDefaultValue.IsNull()) {
    double Number = 0;
    VariantNumber(FDefaultValue, Number);
    switch (FKind) {
    case TCFFieldKind::cfkInteger:
      Arch.WriteInteger("DefaultValue", VariantInteger(FDefaultValue));
      break;
    case TCFFieldKind::cfkString:
    case TCFFieldKind::cfkList: Arch.WriteString("DefaultValue", VariantText(FDefaultValue)); break;
    case TCFFieldKind::cfkDate: Arch.WriteDate("DefaultValue", Number); break;
    case TCFFieldKind::cfkTime: Arch.WriteTime("DefaultValue", Number); break;
    case TCFFieldKind::cfkDateTime: Arch.WriteDateTime("DefaultValue", Number); break;
    default: Arch.WriteFloat("DefaultValue", Number); break;
    }
  }
  TXmlNode List = Arch.Node().AddElement("ListItems");
  for (const auto &Item : FItems) {
    TArchXML ItemArch(List.AddElement("Item"));
    ItemArch.WriteString("Value", Item->Value());
    ItemArch.WriteString("Title", Item->Title());
    const QByteArray Bytes(Item->Image().data(), static_cast<qsizetype>(Item->Image().size()));
    ItemArch.WriteString("Image", Bytes.toBase64().toStdString());
  }
}

void TCFField::LoadFromXML(TXmlNode FieldElement) {
  const TArchXML Arch(FieldElement);
  BeginUpdate();
  try {
    // The default is read first: a default that does not read leaves the
    // field as it was.
    TVariant Default;
    if (FieldElement.FirstChild("DefaultValue")) {
      switch (FKind) {
      case TCFFieldKind::cfkInteger:
      case TCFFieldKind::cfkList:
        Default = TVariant(TextToInt(Arch.ReadString("DefaultValue")));
        break;
      case TCFFieldKind::cfkString: Default = TVariant(Arch.ReadString("DefaultValue")); break;
      case TCFFieldKind::cfkDate: Default = TVariant::Date(Arch.ReadDate("DefaultValue")); break;
      case TCFFieldKind::cfkTime: Default = TVariant::Date(Arch.ReadTime("DefaultValue")); break;
      case TCFFieldKind::cfkDateTime:
        Default = TVariant::Date(Arch.ReadDateTime("DefaultValue"));
        break;
      default: Default = TVariant(Arch.ReadFloat("DefaultValue")); break;
      }
    }
    SetTitle(Arch.ReadString("Title"));
    SetRequared(Arch.ReadBool("Requared"));
    SetFiltering(Arch.ReadBool("Filtering"));
    SetGrouping(Arch.ReadBool("Grouping"));
    SetActive(Arch.ReadBool("Active"));
    SetFollow(static_cast<int>(ReadIntegerOr0(Arch, "Follow")));
    SetMask(Arch.ReadString("Mask"));
    SetFormula(Arch.ReadString("Formula"));
    FMCode = Arch.ReadString("MCode");
    SetDefaultValue(Default);
    ClearItems();
    for (TXmlNode Element : FieldElement.FirstChild("ListItems").Elements("Item")) {
      const TArchXML ItemArch(Element);
      TCFFieldArrayItem &Item = AddItem(ItemArch.ReadString("Value"), ItemArch.ReadString("Title"));
      const QByteArray Image =
          QByteArray::fromBase64(QByteArray::fromStdString(ItemArch.ReadString("Image")));
      Item.FImage = Image.toStdString();
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

std::string TCFField::ValueToText(const TVariant &Value, bool Quote) const {
  if (Value.IsEmpty() || Value.IsNull())
    return {};
  const QLocale Locale;
  double Number = 0;
  switch (FKind) {
  case TCFFieldKind::cfkString: return Quoted(VariantText(Value), Quote);
  case TCFFieldKind::cfkList: {
    const std::string Text = VariantText(Value);
    for (const auto &Item : FItems)
      if (Item->Value() == Text)
        return Quoted(Item->Title(), Quote);
    return {};
  }
  default: break;
  }
  if (!VariantNumber(Value, Number))
    return VariantText(Value);
  switch (FKind) {
  case TCFFieldKind::cfkDate: return ShortDateText(Number);
  case TCFFieldKind::cfkTime:
    return Locale.toString(ToQTime(Number), QLocale::ShortFormat).toStdString();
  case TCFFieldKind::cfkDateTime: return DateTimeToText(Number);
  case TCFFieldKind::cfkCurrency: return Locale.toCurrencyString(Number).toStdString();
  case TCFFieldKind::cfkDuration: return DurationDisplayText(Number);
  default: return FormatNumberMask(FMask, Number);
  }
}

// ---------------------------------------------------------------------------
// TCFManager

TCFManager::TCFManager() = default;
TCFManager::~TCFManager() = default;

void TCFManager::BeginUpdate() {
  if (FUpdateCount == 0) {
    FPending.clear();
    if (OnBeginUpdate)
      OnBeginUpdate(*this);
  }
  ++FUpdateCount;
}

void TCFManager::EndUpdate() {
  if (FUpdateCount == 0)
    return;
  if (--FUpdateCount > 0)
    return;
  try {
    CloseBracket();
  } catch (...) {
    FPending.clear();
    try {
      if (OnEndUpdate)
        OnEndUpdate(*this);
    } catch (...) {
      // the first failure is the one to report
    }
    throw;
  }
  FPending.clear();
  if (OnEndUpdate)
    OnEndUpdate(*this);
}

void TCFManager::CloseBracket() {
  if (FPending.empty())
    return;
  SaveToXML();
  // The pending map is ordered by ID text, byte by byte.
  const std::map<std::string, int> Pending = FPending;
  for (const auto &[ID, Flags] : Pending) {
    if (Flags & cfcDeleted) {
      if (!(Flags & cfcAdded) && OnFieldDeleted)
        OnFieldDeleted(*this, ID);
      continue;
    }
    TCFField *Field = FindField(ID);
    if (!Field)
      continue;
    if ((Flags & cfcAdded) && OnFieldAdded)
      OnFieldAdded(*this, *Field);
    if ((Flags & cfcChanged) && OnFieldChanged)
      OnFieldChanged(*this, *Field);
  }
}

TCFField &TCFManager::AddField(TCFFieldKind Kind, const std::string &ID) {
  BeginUpdate();
  TCFField *Field = nullptr;
  try {
    const std::string NewFieldID = ID.empty() ? NewID() : ID;
    if (FindField(NewFieldID)) // two fields under one ID would break the lookups
      throw std::invalid_argument("Field with ID '" + NewFieldID + "' already exists.");
    FFields.push_back(std::make_unique<TCFField>(*this, Kind, NewFieldID));
    Field = FFields.back().get();
    FByID[NewFieldID] = Field;
    MarkChanged(NewFieldID, cfcAdded);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  return *Field;
}

std::string TCFManager::NewID() {
  std::string ID;
  if (OnNewID)
    OnNewID(ID);
  if (ID.empty())
    ID = QUuid::createUuid().toString(QUuid::WithBraces).toUpper().toStdString();
  return ID;
}

void TCFManager::DeleteField(int Index) {
  if (Index < 0 || Index >= GetFieldCount())
    return;
  BeginUpdate();
  const std::string ID = FFields[static_cast<size_t>(Index)]->ID();
  MarkChanged(ID, cfcDeleted);
  FByID.erase(ID);
  FFields.erase(FFields.begin() + Index);
  EndUpdate();
}

void TCFManager::Clear() {
  BeginUpdate();
  while (!FFields.empty())
    DeleteField(0);
  EndUpdate();
}

TCFField *TCFManager::GetField(int Index) const {
  return Index >= 0 && Index < GetFieldCount() ? FFields[static_cast<size_t>(Index)].get()
                                               : nullptr;
}

TCFField *TCFManager::FindField(const std::string &ID) const {
  auto It = FByID.find(ID);
  return It == FByID.end() ? nullptr : It->second;
}

TCFField *TCFManager::FindFieldByMCode(const std::string &Code) const {
  for (const auto &Field : FFields)
    if (platform::SameTextAscii(Field->GetMCode(), Code))
      return Field.get();
  return nullptr;
}

std::vector<TCFField *> TCFManager::GetSortedFields() const {
  std::vector<TCFField *> Sorted;
  for (const auto &Field : FFields)
    Sorted.push_back(Field.get());
  std::stable_sort(Sorted.begin(), Sorted.end(),
                   [](const TCFField *A, const TCFField *B) { return A->Follow() < B->Follow(); });
  return Sorted;
}

void TCFManager::ReserveIDs(int Count) {
  if (OnReserveIDs)
    OnReserveIDs(*this, Count);
}

TXmlNode TCFManager::WriteFrame() {
  return CreateDocumentFrame(*FDoc, "OVCF").AddElement("CFManager").AddElement("Fields");
}

void TCFManager::SaveToXML() {
  if (!FDoc)
    return;
  TXmlNode Fields = WriteFrame();
  std::vector<std::string> Stored;
  if (SaveFieldsSeparately && OnGetFieldIDs)
    OnGetFieldIDs(*this, Stored);
  if (OnBeforeSave)
    OnBeforeSave(*this);
  try {
    for (const auto &Field : FFields) {
      if (SaveFieldsSeparately) {
        Fields.RemoveChildren();
        Stored.erase(std::remove(Stored.begin(), Stored.end(), Field->ID()), Stored.end());
      }
      Field->SaveToXML(Fields);
      if (SaveFieldsSeparately) {
        FStream = FDoc->SaveToString();
        if (OnSaveField)
          OnSaveField(*this, Field->ID(), FStream);
      }
    }
    if (SaveFieldsSeparately) {
      // What could not be read was not deleted by anyone: keep it stored.
      std::erase_if(Stored, [&](const std::string &ID) { return FUnreadableIDs.count(ID) > 0; });
      if (!Stored.empty() && OnDeleteFields)
        OnDeleteFields(*this, Stored);
    } else if (FUnreadableFields && FUnreadableFields->Root()) {
      for (TXmlNode Kept : FUnreadableFields->Root().Elements())
        xmlAddChild(Fields.Handle(), xmlDocCopyNode(Kept.Handle(), FDoc->Handle(), 1));
    }
  } catch (...) {
    if (OnAfterSave)
      OnAfterSave(*this);
    throw;
  }
  if (OnAfterSave)
    OnAfterSave(*this);
  if (!SaveFieldsSeparately) {
    FStream = FDoc->SaveToString();
    if (OnSave)
      OnSave(*this, FStream);
  }
}

bool TCFManager::ReadField(TXmlNode Element) {
  if (Element.Name() != "Field")
    return false;
  const TArchXML Arch(Element);
  long long Kind = 0; // a missing kind reads as 0
  if (Element.FirstChild("Kind") && !TryTextToInt(Arch.ReadString("Kind"), Kind))
    return false;
  if (!IsCFFieldKind(Kind))
    return false;
  const std::string ID = Arch.ReadString("ID");
  if (ID.empty() || FindField(ID))
    return false;
  TCFField &Field = AddField(static_cast<TCFFieldKind>(Kind), ID);
  try {
    Field.LoadFromXML(Element);
  } catch (const EConvertError &) {
    DeleteField(GetFieldCount() - 1);
    return false;
  }
  return true;
}

void TCFManager::LoadFromXML() {
  if (!FDoc)
    return;
  BeginUpdate();
  try {
    if (SaveFieldsSeparately) {
      Clear();
      FUnreadableIDs.clear();
      std::vector<std::string> IDs;
      if (OnGetFieldIDs)
        OnGetFieldIDs(*this, IDs);
      for (const std::string &ID : IDs) {
        FStream.clear();
        if (OnLoadField)
          OnLoadField(*this, ID, FStream);
        bool Read = false;
        try {
          FDoc->LoadFromString(FStream);
          const TXmlNode Body = FindDocumentBody(*FDoc, "OVCF");
          const TXmlNode First = Body.FirstChild("CFManager").FirstChild("Fields").FirstElement();
          Read = First && ReadField(First);
        } catch (const EXmlError &) {
        }
        if (!Read)
          FUnreadableIDs.insert(ID);
      }
    } else {
      FStream.clear();
      if (OnLoad)
        OnLoad(*this, FStream);
      FUnreadableFields.reset();
      FDoc->LoadFromString(FStream);
      Clear();
      const TXmlNode Fields =
          FindDocumentBody(*FDoc, "OVCF").FirstChild("CFManager").FirstChild("Fields");
      for (TXmlNode Element : Fields.Elements()) {
        if (ReadField(Element))
          continue;
        if (!FUnreadableFields) {
          FUnreadableFields = std::make_unique<TXmlDoc>();
          FUnreadableFields->CreateRoot("Kept");
        }
        xmlAddChild(FUnreadableFields->Root().Handle(),
                    xmlDocCopyNode(Element.Handle(), FUnreadableFields->Handle(), 1));
      }
    }
  } catch (...) {
    FPending.clear();
    EndUpdate();
    throw;
  }
  FPending.clear(); // a load is neither saved nor announced
  EndUpdate();
}

} // namespace zel::client
