#include "widgets/SchedulerStorage.h"

#include <algorithm>
#include <charconv>

namespace zel::widgets {

using protocol::TDataSetEvent;
using protocol::TField;
using protocol::TFieldValue;
using protocol::TMemData;

bool TSchedulerEvent::HasResource(int64_t Resource) const {
  return std::find(ResourceIDs.begin(), ResourceIDs.end(), Resource) != ResourceIDs.end();
}

TFieldValue TSchedulerEvent::CustomValue(const std::string &Name) const {
  auto It = Custom.find(Name);
  return It == Custom.end() ? TFieldValue() : It->second;
}

TSchedulerEventKey KeyOf(const TSchedulerEvent &Event) {
  return {Event.ID, Event.Occurrence ? Event.RecurrenceIndex : -1};
}

std::string ResourceIDsToText(const std::vector<int64_t> &IDs) {
  if (IDs.empty())
    return std::to_string(UnassignedResourceID);
  std::string Text;
  for (int64_t ID : IDs) {
    if (!Text.empty())
      Text += ',';
    Text += std::to_string(ID);
  }
  return Text;
}

std::optional<std::vector<int64_t>> ParseResourceIDs(const std::string &Text) {
  std::vector<int64_t> IDs;
  size_t Pos = 0;
  if (Text.find_first_not_of(' ') == std::string::npos)
    return IDs;
  while (Pos <= Text.size()) {
    size_t End = Text.find(',', Pos);
    if (End == std::string::npos)
      End = Text.size();
    size_t B = Text.find_first_not_of(' ', Pos);
    size_t E = Text.find_last_not_of(' ', End == 0 ? 0 : End - 1);
    if (B == std::string::npos || B >= End || E < B)
      return std::nullopt;
    int64_t ID = 0;
    auto [P, Ec] = std::from_chars(Text.data() + B, Text.data() + E + 1, ID);
    if (Ec != std::errc() || P != Text.data() + E + 1)
      return std::nullopt;
    IDs.push_back(ID);
    Pos = End + 1;
  }
  return IDs;
}

TSchedulerStorage::TSchedulerStorage() = default;

TSchedulerStorage::~TSchedulerStorage() {
  SetEventData(nullptr);
  SetResourceData(nullptr);
}

void TSchedulerStorage::SetEventData(TMemData *Data) {
  if (FEvents)
    FEvents->RemoveObserver(FEventObserver);
  FEvents = Data;
  FEventObserver = 0;
  if (FEvents)
    FEventObserver = FEvents->AddObserver([this](TDataSetEvent Event, int) {
      if (Event == TDataSetEvent::Scrolled)
        return;
      // Our own write already holds the change in memory; a reload would
      // only drop the occurrences moved in memory.
      if (!FWriting)
        FChangedOccurrences.clear();
      ReadEvents();
      Changed();
    });
  FChangedOccurrences.clear();
  ReadEvents();
  Changed();
}

void TSchedulerStorage::SetResourceData(TMemData *Data, std::string IDField,
                                        std::string NameField) {
  if (FResourceData)
    FResourceData->RemoveObserver(FResourceObserver);
  FResourceData = Data;
  FResourceIDField = std::move(IDField);
  FResourceNameField = std::move(NameField);
  FResourceObserver = 0;
  if (FResourceData)
    FResourceObserver = FResourceData->AddObserver([this](TDataSetEvent Event, int) {
      if (Event == TDataSetEvent::Scrolled)
        return;
      ReadResources();
      Changed();
    });
  ReadResources();
  Changed();
}

void TSchedulerStorage::AddCustomField(const std::string &Name) {
  if (std::find(FCustomFields.begin(), FCustomFields.end(), Name) == FCustomFields.end())
    FCustomFields.push_back(Name);
}

void TSchedulerStorage::Refresh() {
  FChangedOccurrences.clear();
  ReadEvents();
  ReadResources();
  Changed();
}

int TSchedulerStorage::AddChangeListener(TChangeListener Listener) {
  FListeners.emplace_back(FNextListener, std::move(Listener));
  return FNextListener++;
}

void TSchedulerStorage::RemoveChangeListener(int Id) {
  std::erase_if(FListeners, [Id](const auto &L) { return L.first == Id; });
}

void TSchedulerStorage::Changed() {
  auto Listeners = FListeners; // a listener may remove itself
  for (auto &[Id, Listener] : Listeners)
    Listener();
}

namespace {

const TField *FieldOf(const TMemData &Data, const std::string &Name) {
  return Name.empty() ? nullptr : Data.FindField(Name);
}

int64_t IntAt(const TField *F, int Row) {
  if (!F || F->IsNullAt(Row))
    return 0;
  TFieldValue V = F->ValueAt(Row);
  if (auto *I = std::get_if<int64_t>(&V))
    return *I;
  if (auto *D = std::get_if<double>(&V))
    return static_cast<int64_t>(*D);
  if (auto *B = std::get_if<bool>(&V))
    return *B ? 1 : 0;
  if (auto *S = std::get_if<std::string>(&V)) {
    int64_t R = 0;
    std::from_chars(S->data(), S->data() + S->size(), R);
    return R;
  }
  return 0;
}

double DateAt(const TField *F, int Row) {
  if (!F || F->IsNullAt(Row))
    return 0;
  TFieldValue V = F->ValueAt(Row);
  if (auto *D = std::get_if<double>(&V))
    return *D;
  if (auto *I = std::get_if<int64_t>(&V))
    return static_cast<double>(*I);
  return 0;
}

std::string TextAt(const TField *F, int Row) {
  if (!F || F->IsNullAt(Row))
    return {};
  TFieldValue V = F->ValueAt(Row);
  if (auto *S = std::get_if<std::string>(&V))
    return *S;
  if (auto *I = std::get_if<int64_t>(&V))
    return std::to_string(*I);
  if (auto *D = std::get_if<double>(&V))
    return std::to_string(static_cast<int64_t>(*D));
  return {};
}

QString QTextAt(const TField *F, int Row) { return QString::fromStdString(TextAt(F, Row)); }

} // namespace

TSchedulerEvent TSchedulerStorage::ReadRow(int Row) const {
  const TMemData &D = *FEvents;
  const TSchedulerFieldNames &N = FieldNames;
  TSchedulerEvent E;
  E.Row = Row;
  E.ID = IntAt(FieldOf(D, N.ID), Row);
  E.ParentID = IntAt(FieldOf(D, N.ParentID), Row);
  E.EventType = static_cast<int>(IntAt(FieldOf(D, N.EventType), Row));
  E.Start = DateAt(FieldOf(D, N.Start), Row);
  E.Finish = DateAt(FieldOf(D, N.Finish), Row);
  E.ActualStart = DateAt(FieldOf(D, N.ActualStart), Row);
  E.ActualFinish = DateAt(FieldOf(D, N.ActualFinish), Row);
  E.Options = static_cast<int>(IntAt(FieldOf(D, N.Options), Row));
  E.Caption = QTextAt(FieldOf(D, N.Caption), Row);
  E.RecurrenceIndex = static_cast<int>(IntAt(FieldOf(D, N.RecurrenceIndex), Row));
  E.RecurrenceInfo = QTextAt(FieldOf(D, N.RecurrenceInfo), Row);
  E.Location = QTextAt(FieldOf(D, N.Location), Row);
  E.Message = QTextAt(FieldOf(D, N.Message), Row);
  E.ReminderDate = DateAt(FieldOf(D, N.ReminderDate), Row);
  E.ReminderMinutes = static_cast<int>(IntAt(FieldOf(D, N.ReminderMinutesBeforeStart), Row));
  E.State = static_cast<int>(IntAt(FieldOf(D, N.State), Row));
  E.LabelColor = static_cast<int>(IntAt(FieldOf(D, N.LabelColor), Row));
  if (E.Finish < E.Start)
    E.Finish = E.Start;
  const std::string ResText = TextAt(FieldOf(D, N.ResourceID), Row);
  if (auto IDs = ParseResourceIDs(ResText)) {
    E.ResourceIDs = std::move(*IDs);
  } else if (FOnResourceFallback) {
    if (auto Fallback = FOnResourceFallback(Row))
      E.ResourceIDs = std::move(*Fallback);
  }
  if (E.ResourceIDs.empty())
    E.ResourceIDs.push_back(UnassignedResourceID);
  for (const std::string &Name : FCustomFields)
    if (const TField *F = D.FindField(Name))
      E.Custom[Name] = F->ValueAt(Row);
  return E;
}

void TSchedulerStorage::ReadEvents() {
  FEventList.clear();
  if (FEvents && FEvents->Active()) {
    FEventList.reserve(FEvents->RecordCount());
    for (int Row = 0; Row < FEvents->RecordCount(); ++Row)
      FEventList.push_back(ReadRow(Row));
  }
  // Keep the selected events that are still there.
  std::set<TSchedulerEventKey> Kept;
  for (const TSchedulerEventKey &Key : FSelected) {
    if (Key.Occurrence >= 0 ? FindEvent(Key.ID) && FindEvent(Key.ID)->EventType != 0
                            : FindEvent(Key.ID) != nullptr)
      Kept.insert(Key);
  }
  FSelected = std::move(Kept);
}

void TSchedulerStorage::ReadResources() {
  FResources.clear();
  if (!FResourceData || !FResourceData->Active())
    return;
  const TField *IDF = FieldOf(*FResourceData, FResourceIDField);
  const TField *NameF = FieldOf(*FResourceData, FResourceNameField);
  for (int Row = 0; Row < FResourceData->RecordCount(); ++Row)
    FResources.push_back({IntAt(IDF, Row), QTextAt(NameF, Row)});
}

std::vector<TSchedulerEvent> TSchedulerStorage::EventsInRange(double From, double To) const {
  std::vector<TSchedulerEvent> Out;
  for (const TSchedulerEvent &E : FEventList) {
    if (E.EventType == 0) {
      // Zero-length events show at their start.
      if (E.Start < To && (E.Finish > From || (E.Finish == E.Start && E.Start >= From)))
        Out.push_back(E);
      continue;
    }
    if (!FOnOccurrences)
      continue;
    std::vector<TOccurrence> List;
    FOnOccurrences(E, From, To, List);
    for (size_t I = 0; I < List.size(); ++I) {
      TSchedulerEvent O = E;
      O.Occurrence = true;
      O.RecurrenceIndex = static_cast<int>(I);
      O.Start = List[I].Start;
      O.Finish = std::max(List[I].Start, List[I].Finish);
      auto Changed = FChangedOccurrences.find(KeyOf(O));
      if (Changed != FChangedOccurrences.end())
        O = Changed->second;
      Out.push_back(std::move(O));
    }
  }
  std::stable_sort(Out.begin(), Out.end(), [](const TSchedulerEvent &A, const TSchedulerEvent &B) {
    return A.Start != B.Start ? A.Start < B.Start : A.Finish > B.Finish;
  });
  return Out;
}

const TSchedulerEvent *TSchedulerStorage::FindEvent(int64_t ID) const {
  for (const TSchedulerEvent &E : FEventList)
    if (E.ID == ID)
      return &E;
  return nullptr;
}

QString TSchedulerStorage::ResourceName(int64_t ID) const {
  for (const TSchedulerResource &R : FResources)
    if (R.ID == ID)
      return R.Name;
  return {};
}

void TSchedulerStorage::Select(const TSchedulerEventKey &Key, bool Add) {
  if (!Add)
    FSelected.clear();
  FSelected.insert(Key);
  Changed();
}

void TSchedulerStorage::Unselect(const TSchedulerEventKey &Key) {
  if (FSelected.erase(Key))
    Changed();
}

void TSchedulerStorage::ClearSelection() {
  if (FSelected.empty())
    return;
  FSelected.clear();
  Changed();
}

void TSchedulerStorage::BeginModify() {
  if (FModifyDepth++ == 0 && OnModifyBegin)
    OnModifyBegin();
}

void TSchedulerStorage::EndModify() {
  if (FModifyDepth == 0)
    return;
  if (--FModifyDepth == 0 && OnModifyEnd)
    OnModifyEnd();
}

bool TSchedulerStorage::ModifyEvent(const TSchedulerEvent &Changed) {
  auto It = std::find_if(FEventList.begin(), FEventList.end(),
                         [&](const TSchedulerEvent &E) { return E.ID == Changed.ID; });
  if (It == FEventList.end())
    return false;
  TSchedulerEvent New = Changed.Occurrence ? Changed : *It;
  New.Start = Changed.Start;
  New.Finish = std::max(Changed.Start, Changed.Finish);
  New.Options = Changed.Options;
  New.ResourceIDs = Changed.ResourceIDs.empty() ? std::vector<int64_t>{UnassignedResourceID}
                                                : Changed.ResourceIDs;
  if (New.Occurrence)
    FChangedOccurrences[KeyOf(New)] = New;
  else
    *It = New;
  bool Handled = false;
  if (OnEventModified)
    OnEventModified(New, Handled);
  // An occurrence has no row of its own: writing it would move the series.
  if (!Handled && !New.Occurrence)
    WriteRow(New);
  this->Changed();
  return true;
}

void TSchedulerStorage::WriteRow(const TSchedulerEvent &Event) {
  if (!FEvents || !FEvents->Active() || FieldNames.ID.empty() ||
      !FEvents->Locate(FieldNames.ID, TFieldValue(Event.ID)))
    return;
  FWriting = true;
  struct TReset {
    bool &Flag;
    ~TReset() { Flag = false; }
  } Reset{FWriting};
  TMemData &D = *FEvents;
  D.Edit();
  if (TField *F = D.FindField(FieldNames.Start); F && !FieldNames.Start.empty())
    F->SetAsDateTime(Event.Start);
  if (TField *F = D.FindField(FieldNames.Finish); F && !FieldNames.Finish.empty())
    F->SetAsDateTime(Event.Finish);
  if (TField *F = D.FindField(FieldNames.Options); F && !FieldNames.Options.empty())
    F->SetAsInteger(Event.Options);
  if (TField *F = D.FindField(FieldNames.ResourceID); F && !FieldNames.ResourceID.empty()) {
    const auto Type = F->DataType();
    if (Type == protocol::ftString || Type == protocol::ftWideString || Type == protocol::ftMemo)
      F->SetAsString(ResourceIDsToText(Event.ResourceIDs));
    else
      F->SetAsLargeInt(Event.ResourceIDs.front());
  }
  D.Post();
}

} // namespace zel::widgets
