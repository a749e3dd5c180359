#include "client/views/Layout.h"

#include <libxml/tree.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace zel::client {

namespace {

std::string ChildText(TXmlNode Parent, const char *Name) {
  TXmlNode N = Parent.FirstChild(Name);
  return N ? N.Text() : std::string();
}

std::optional<int64_t> ReadNumber(const std::string &Text) {
  if (Text.empty())
    return std::nullopt;
  size_t I = Text[0] == '-' || Text[0] == '+' ? 1 : 0;
  if (I == Text.size())
    return std::nullopt;
  int64_t V = 0;
  for (; I < Text.size(); ++I) {
    if (Text[I] < '0' || Text[I] > '9' || V > 1000000000000LL)
      return std::nullopt;
    V = V * 10 + (Text[I] - '0');
  }
  return Text[0] == '-' ? -V : V;
}

std::optional<bool> ReadBool(const std::string &Text) {
  std::string L = Text;
  std::transform(L.begin(), L.end(), L.begin(), [](unsigned char C) { return std::tolower(C); });
  if (L == "true")
    return true;
  if (L == "false")
    return false;
  if (auto N = ReadNumber(Text))
    return *N != 0;
  return std::nullopt;
}

bool Bool(TXmlNode P, const char *Name, bool Default) {
  return ReadBool(ChildText(P, Name)).value_or(Default);
}
int32_t Int(TXmlNode P, const char *Name, int32_t Default) {
  auto N = ReadNumber(ChildText(P, Name));
  return N ? static_cast<int32_t>(*N) : Default;
}
uint8_t Byte(TXmlNode P, const char *Name, uint8_t Default) {
  auto N = ReadNumber(ChildText(P, Name));
  return N ? static_cast<uint8_t>(*N & 0xFF) : Default;
}
std::string Text(TXmlNode P, const char *Name, const std::string &Default) {
  TXmlNode N = P.FirstChild(Name);
  const std::string T = N ? N.Text() : std::string();
  return T.empty() ? Default : T;
}

void AddBool(TXmlNode P, const char *Name, bool V) { P.AddTextElement(Name, V ? "-1" : "0"); }
void AddInt(TXmlNode P, const char *Name, int64_t V) { P.AddTextElement(Name, std::to_string(V)); }

bool OnlyBlanks(const xmlChar *Content) {
  if (!Content)
    return true;
  for (const xmlChar *C = Content; *C; ++C)
    if (*C != ' ' && *C != '\t' && *C != '\n' && *C != '\r')
      return false;
  return true;
}

} // namespace

// --- items ---

void TOVLayoutBaseItem::Changed() {
  if (FCollection)
    FCollection->Changed();
}

uint8_t TOVLayoutBaseItem::LayoutKind() const {
  return FCollection && FCollection->Layout() ? FCollection->Layout()->Kind() : 0;
}

bool TOVLayoutColumn::IsEqual(const TOVLayoutBaseItem &Other) const {
  const auto &O = static_cast<const TOVLayoutColumn &>(Other);
  if (FName != O.FName || FVisible != O.FVisible || FPosition != O.FPosition ||
      FSortIndex != O.FSortIndex || FSortOrder != O.FSortOrder)
    return false;
  if (std::abs(double(FWidth) - double(O.FWidth)) > double(FWidth) * 4 / 100)
    return false;
  return LayoutKind() != O.LayoutKind() || FGroupIndex == O.FGroupIndex;
}

void TOVLayoutColumn::Assign(const TOVLayoutBaseItem &Other) {
  const auto &O = static_cast<const TOVLayoutColumn &>(Other);
  FName = O.FName;
  FVisible = O.FVisible;
  FPosition = O.FPosition;
  FWidth = O.FWidth;
  FSortIndex = O.FSortIndex;
  FSortOrder = O.FSortOrder;
  FGroupIndex = O.FGroupIndex;
}

void TOVLayoutColumn::LoadFromXML(TXmlNode E) {
  SetName(Text(E, "Name", ""));
  SetVisible(Bool(E, "Visible", false));
  SetPosition(Int(E, "Position", -1));
  SetWidth(Int(E, "Width", -1));
  SetSortIndex(Int(E, "SortIndex", -1));
  SetSortOrder(Byte(E, "SortOrder", 0));
  SetGroupIndex(Int(E, "GroupIndex", -1));
}

void TOVLayoutColumn::SaveToXML(TXmlNode E) const {
  E.AddTextElement("Name", FName);
  AddBool(E, "Visible", FVisible);
  AddInt(E, "Position", FPosition);
  AddInt(E, "Width", FWidth);
  AddInt(E, "SortIndex", FSortIndex);
  AddInt(E, "SortOrder", FSortOrder);
  AddInt(E, "GroupIndex", FGroupIndex);
}

bool TOVLayoutSummary::IsEqual(const TOVLayoutBaseItem &Other) const {
  const auto &O = static_cast<const TOVLayoutSummary &>(Other);
  return FFieldName == O.FFieldName && FFormat == O.FFormat && FKind == O.FKind &&
         FPosition == O.FPosition;
}

void TOVLayoutSummary::Assign(const TOVLayoutBaseItem &Other) {
  const auto &O = static_cast<const TOVLayoutSummary &>(Other);
  SetFieldName(O.FFieldName);
  SetFormat(O.FFormat);
  SetKind(O.FKind);
  SetPosition(O.FPosition);
}

void TOVLayoutSummary::LoadFromXML(TXmlNode E) {
  SetFieldName(Text(E, "FieldName", ""));
  SetFormat(Text(E, "Format", ""));
  SetKind(Byte(E, "Kind", 0));
  SetPosition(Byte(E, "Position", 0));
}

void TOVLayoutSummary::SaveToXML(TXmlNode E) const {
  E.AddTextElement("FieldName", FFieldName);
  E.AddTextElement("Format", FFormat);
  AddInt(E, "Kind", FKind);
  AddInt(E, "Position", FPosition);
}

// --- collections ---

void TOVLayoutBaseCollection::Changed() {
  if (FLayout)
    FLayout->Changed();
}

TOVLayoutBaseItem &TOVLayoutBaseCollection::AddItem() {
  FItems.push_back(CreateItem());
  TOVLayoutBaseItem &Item = *FItems.back();
  ItemsChanged(0, &Item);
  Changed();
  return Item;
}

void TOVLayoutBaseCollection::Clear() {
  if (FItems.empty())
    return;
  FItems.clear();
  ItemsChanged(1, nullptr);
  Changed();
}

void TOVLayoutBaseCollection::Assign(const TOVLayoutBaseCollection &Other) {
  for (int I = 0; I < Other.Count(); ++I) {
    if (Count() <= I)
      AddItem();
    ItemAt(I).Assign(Other.ItemAt(I));
  }
  while (Count() > Other.Count()) {
    FItems.pop_back();
    Changed();
  }
}

void TOVLayoutBaseCollection::LoadFromXML(TXmlNode Element) {
  Clear();
  if (!Element)
    return;
  for (xmlNode *C = Element.Handle()->children; C; C = C->next) {
    // Blank text between elements is layout of the file, not a column.
    if ((C->type == XML_TEXT_NODE || C->type == XML_CDATA_SECTION_NODE) && OnlyBlanks(C->content))
      continue;
    AddItem().LoadFromXML(TXmlNode(C->type == XML_ELEMENT_NODE ? C : nullptr));
  }
}

void TOVLayoutBaseCollection::SaveToXML(TXmlNode Element) const {
  for (const auto &Item : FItems)
    Item->SaveToXML(Element.AddElement(FItemElement));
}

std::unique_ptr<TOVLayoutBaseItem> TOVLayoutColumnCollection::CreateItem() {
  return std::make_unique<TOVLayoutColumn>(this);
}

std::unique_ptr<TOVLayoutBaseItem> TOVLayoutSummaryCollection::CreateItem() {
  return std::make_unique<TOVLayoutSummary>(this);
}

void TOVLayoutColumnCollection::Changed() {
  FStale = true;
  TOVLayoutBaseCollection::Changed();
}

void TOVLayoutColumnCollection::ItemsChanged(int Operation, TOVLayoutBaseItem *Item) {
  FStale = true;
  TOVLayoutBaseCollection::ItemsChanged(Operation, Item);
}

void TOVLayoutColumnCollection::Assign(const TOVLayoutBaseCollection &Other) {
  TOVLayoutBaseCollection::Assign(Other);
  FStale = true;
}

void TOVLayoutColumnCollection::Rebuild() const {
  if (!FStale)
    return;
  FByName.clear();
  FByPosition.clear();
  int32_t MaxPos = -1;
  for (int I = 0; I < Count(); ++I) {
    TOVLayoutColumn &C = Items(I);
    FByName.emplace(C.Name(), &C);
    MaxPos = std::max(MaxPos, C.Position());
    if (C.Visible())
      FByPosition.push_back(&C);
  }
  std::stable_sort(FByPosition.begin(), FByPosition.end(),
                   [](const TOVLayoutColumn *A, const TOVLayoutColumn *B) {
                     return A->Position() < B->Position();
                   });
  for (int I = 0; I < Count(); ++I)
    if (!Items(I).Visible() && Items(I).GroupIndex() >= 0)
      FByPosition.push_back(&Items(I));
  FStale = false;
}

TOVLayoutColumn *TOVLayoutColumnCollection::ByName(const std::string &Name) const {
  Rebuild();
  auto It = FByName.find(Name);
  return It == FByName.end() ? nullptr : It->second;
}

const std::vector<TOVLayoutColumn *> &TOVLayoutColumnCollection::ByPosition() const {
  Rebuild();
  return FByPosition;
}

bool TOVLayoutColumnCollection::IsEqual(const TOVLayoutBaseCollection &Other) const {
  const auto &B = static_cast<const TOVLayoutColumnCollection &>(Other);
  const uint8_t KA = Layout() ? Layout()->Kind() : 0;
  const uint8_t KB = B.Layout() ? B.Layout()->Kind() : 0;
  const bool SameKind = KA == KB;
  const auto Shown = [](const TOVLayoutColumn *C, uint8_t Kind) {
    return C->Visible() || (Kind == 1 && C->GroupIndex() >= 0);
  };
  const auto &PA = ByPosition();
  const auto &PB = B.ByPosition();
  size_t IA = 0, IB = 0;
  while (IA < PA.size() && IB < PB.size()) {
    const TOVLayoutColumn *CA = PA[IA], *CB = PB[IB];
    if (!Shown(CA, KA)) {
      ++IA;
    } else if (!Shown(CB, KB)) {
      ++IB;
    } else if (CA->Name() != CB->Name()) {
      if (!B.ByName(CA->Name()))
        ++IA;
      else if (ByName(CB->Name()) && CA->GroupIndex() < 0)
        return false;
      else
        ++IB;
    } else {
      if (CA->SortOrder() != CB->SortOrder())
        return false;
      if (SameKind &&
          (CA->GroupIndex() != CB->GroupIndex() || CA->SortIndex() != CB->SortIndex() ||
           std::abs(double(CA->Width()) - double(CB->Width())) > double(CB->Width()) * 2 / 100))
        return false;
      ++IA;
      ++IB;
    }
  }
  for (; IA < PA.size(); ++IA)
    if (Shown(PA[IA], KA) && (SameKind || B.ByName(PA[IA]->Name())))
      return false;
  for (; IB < PB.size(); ++IB)
    if (Shown(PB[IB], KB) && (SameKind || ByName(PB[IB]->Name())))
      return false;
  return true;
}

bool TOVLayoutSummaryCollection::IsEqual(const TOVLayoutBaseCollection &Other) const {
  const uint8_t KA = Layout() ? Layout()->Kind() : 0;
  const uint8_t KB = Other.Layout() ? Other.Layout()->Kind() : 0;
  if (KA != KB)
    return true;
  const auto &O = static_cast<const TOVLayoutSummaryCollection &>(Other);
  if (Count() != O.Count())
    return false;
  for (int I = 0; I < Count(); ++I)
    if (!Items(I).IsEqual(O.Items(I)))
      return false;
  return true;
}

// --- layout ---

TOVLayout::TOVLayout() = default;
TOVLayout::~TOVLayout() { OnChange = nullptr; }

void TOVLayout::Changed() {
  if (OnChange)
    OnChange(*this);
}

bool TOVLayout::IsEqual(const TOVLayout &Other) const {
  return FName == Other.FName && FAutoWidth == Other.FAutoWidth &&
         (FKind != Other.FKind || FGroupByBox == Other.FGroupByBox) && SameContent(Other);
}

bool TOVLayout::SameContent(const TOVLayout &Other) const {
  if (FKind == Other.FKind && (FPreview != Other.FPreview || FFooter != Other.FFooter ||
                               FGroupFooters != Other.FGroupFooters))
    return false;
  return FAutoWidth == Other.FAutoWidth && FColumns.IsEqual(Other.FColumns) &&
         FDefaultSummaries.IsEqual(Other.FDefaultSummaries) &&
         FFooterSummaries.IsEqual(Other.FFooterSummaries);
}

void TOVLayout::Assign(const TOVLayout &Other) {
  FName = Other.FName;
  FShared = Other.FShared;
  FKind = Other.FKind;
  FAutoWidth = Other.FAutoWidth;
  FPreview = Other.FPreview;
  FFooter = Other.FFooter;
  FGroupFooters = Other.FGroupFooters;
  FGroupByBox = Other.FGroupByBox;
  FColumns.Assign(Other.FColumns);
  FDefaultSummaries.Assign(Other.FDefaultSummaries);
  FFooterSummaries.Assign(Other.FFooterSummaries);
}

TOVColumnArray TOVLayout::GetColumnsByPosition() const {
  TOVColumnArray Out;
  for (int I = 0; I < FColumns.Count(); ++I)
    Out.push_back(&FColumns.Items(I));
  std::stable_sort(Out.begin(), Out.end(), [](const TOVLayoutColumn *A, const TOVLayoutColumn *B) {
    return A->Position() < B->Position();
  });
  return Out;
}

std::string TOVLayout::SaveToStream(TXmlDoc &Doc) const {
  Doc.Clear();
  TXmlNode Root = Doc.CreateRoot("Document");
  AddBool(Root, "AutoWidth", FAutoWidth);
  AddInt(Root, "Preview", FPreview);
  AddBool(Root, "Footer", FFooter);
  AddInt(Root, "GroupFooters", FGroupFooters);
  AddBool(Root, "GroupByBox", FGroupByBox);
  FColumns.SaveToXML(Root.AddElement("Columns"));
  FDefaultSummaries.SaveToXML(Root.AddElement("DefaultSummaries"));
  FFooterSummaries.SaveToXML(Root.AddElement("FooterSummaries"));
  std::string Out = Doc.SaveToString(true);
  Doc.Clear();
  return Out;
}

void TOVLayout::LoadFromStream(const std::string &Stream, TXmlDoc &Doc) {
  if (Stream.size() > MaxLayoutDocumentSize)
    throw EXmlError("Layout document too large");
  Doc.Clear();
  Doc.LoadFromString(Stream);
  struct TClear {
    TXmlDoc &D;
    ~TClear() { D.Clear(); }
  } Clear{Doc};
  if (Doc.IsEmpty())
    return;
  TXmlNode Root = Doc.Root();
  SetAutoWidth(Bool(Root, "AutoWidth", FAutoWidth));
  SetPreview(Byte(Root, "Preview", FPreview));
  SetFooter(Bool(Root, "Footer", FFooter));
  SetGroupFooters(Byte(Root, "GroupFooters", FGroupFooters));
  SetGroupByBox(Bool(Root, "GroupByBox", FGroupByBox));
  SetGroupFooters(1);
  FColumns.LoadFromXML(Root.FirstChild("Columns"));
  FDefaultSummaries.LoadFromXML(Root.FirstChild("DefaultSummaries"));
  FFooterSummaries.LoadFromXML(Root.FirstChild("FooterSummaries"));
}

} // namespace zel::client
