#include "client/manage/ReportManager.h"

#include "client/core/ArchXML.h"
#include "client/manage/ReportXslt.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/rtf/RtfToText.h"
#include "protocol/Command.h"
#include "protocol/MemData.h"
#include "protocol/PacketBuilder.h"

#include <optional>
#include <stdexcept>

namespace zel::client {

using namespace protocol;

namespace {

constexpr const char *InvalidResultName = "Invalid result name. Table doesn't exist";

// Ends the report's batch whatever happens after it was begun.
class TPacketScope {
public:
  explicit TPacketScope(TFBPacketBuilder &B) : FBuilder(B) { FBuilder.BeginPacket(); }
  ~TPacketScope() {
    try {
      FBuilder.EndPacket();
    } catch (...) {
    }
  }

private:
  TFBPacketBuilder &FBuilder;
};

} // namespace

std::string WithCrLf(const std::string &Text) {
  std::string Out;
  Out.reserve(Text.size() + Text.size() / 16);
  for (size_t I = 0; I < Text.size(); ++I) {
    const char C = Text[I];
    if (C == '\r') {
      Out += "\r\n";
      if (I + 1 < Text.size() && Text[I + 1] == '\n')
        ++I;
    } else if (C == '\n') {
      Out += "\r\n";
    } else {
      Out += C;
    }
  }
  return Out;
}

// --- TOVReportItem ---

void TOVReportItem::WriteRtfHeader(int32_t) {}

void TOVReportItem::DoQueueQueries(const TIDList &TaskIDs) { QueueQueries(TaskIDs); }

void TOVReportItem::WriteRtfSection(int32_t TaskID) {
  TOVReportRichDoc &RV = GetRichView();
  RV.AddBreak();
  RV.AddBreak();
  RV.AddNL(Caption, 3, 3);
  WriteRtf(TaskID);
}

void TOVReportItem::WriteRtfTaskHeader(int32_t TaskID) { WriteRtfHeader(TaskID); }

void TOVReportItem::AssignTo(TOVReportItem &Other) const {
  Other.Key = Key;
  Other.Caption = Caption;
  Other.ImageIndex = ImageIndex;
}

TFBCommand *TOVReportItem::GetCommand() const {
  if (!Owner || !Owner->DBClient)
    return nullptr;
  TFBPacketBuilder &B = Owner->DBClient->PacketBuilder();
  return B.InPacket() ? B.GetCurrentCommand() : nullptr;
}

TMemData &TOVReportItem::GetResult(const std::string &Name) const {
  if (!Owner || !Owner->DBClient)
    throw platform::Exception(InvalidResultName);
  TFBPacketBuilder &B = Owner->DBClient->PacketBuilder();
  TFBResultItem *Item = B.InPacket() ? B.GetCurrentResults().ItemByName(Name) : nullptr;
  TMemData *DS = Item ? Item->GetDataSet() : nullptr;
  if (!DS)
    throw platform::Exception(InvalidResultName);
  return *DS;
}

TOVReportRichDoc &TOVReportItem::GetRichView() const {
  if (!Owner || !Owner->RichView)
    throw platform::Exception("The property Richview doesn't set.");
  return *Owner->RichView;
}

std::string TOVReportItem::RtfBlobToText(const TField &Field) {
  if (Field.IsNull())
    return {};
  return rtf::RtfToText(Field.AsString());
}

void TOVReportItem::AppendRtfBlob(const TField &Field) {
  TOVReportRichDoc &RV = GetRichView();
  const std::string Bytes = Field.AsString();
  if (!Bytes.empty())
    RV.AppendRtf(Bytes);
}

// --- TOVReportManager ---

TOVReportManager::~TOVReportManager() = default;

TOVReportItem &TOVReportManager::AddItem(const TOVReportItemClass &Class) {
  std::unique_ptr<TOVReportItem> Item = Class();
  Item->Owner = this;
  FItems.push_back(std::move(Item));
  return *FItems.back();
}

void TOVReportManager::AddItems(const std::vector<TOVReportItemClass> &Classes) {
  for (const TOVReportItemClass &C : Classes)
    AddItem(C);
}

TOVReportItem &TOVReportManager::GetItem(int Index) const {
  if (Index < 0 || Index >= GetItemCount())
    throw std::out_of_range("Index out of range");
  return *FItems[size_t(Index)];
}

TOVReportItem *TOVReportManager::FindItem(int Key) const {
  for (const auto &I : FItems)
    if (I->Key == Key)
      return I.get();
  return nullptr;
}

TOVReportItem *TOVReportManager::MainItem() const {
  for (const auto &I : FItems)
    if (I->IsMain)
      return I.get();
  return nullptr;
}

std::string TOVReportManager::GetTaskHtml(int32_t TaskID) const {
  auto It = FTaskHtml.find(TaskID);
  return It == FTaskHtml.end() ? std::string() : It->second;
}

void TOVReportManager::BuildReport(const std::vector<int> &Keys, bool PerTask,
                                   const TIDList &TaskIDs) {
  if (!DBClient || Keys.empty())
    return;
  TPacketScope Packet(DBClient->PacketBuilder());
  bool HaveMain = false;
  for (int Key : Keys)
    if (TOVReportItem *Item = FindItem(Key)) {
      Item->DoQueueQueries(TaskIDs);
      HaveMain = HaveMain || Item->IsMain;
    }
  if (!HaveMain)
    if (TOVReportItem *Main = MainItem())
      Main->DoQueueQueries(TaskIDs);
  // Straight through the bridge client: a report changes nothing, so the
  // recalculation call has no place in its batch.
  DBClient->PacketBuilder().SendPacket();
  if (ReportFormatKind == trfRtf)
    BuildRtf(Keys, TaskIDs);
  else
    BuildHtml(Keys, PerTask, TaskIDs);
}

void TOVReportManager::BuildRtf(const std::vector<int> &Keys, const TIDList &TaskIDs) {
  if (!DBClient || !RichView)
    return;
  RichView->Clear();
  TOVReportItem *Main = MainItem();
  for (int32_t Task : TaskIDs) {
    if (Main)
      Main->WriteRtfTaskHeader(Task);
    for (int Key : Keys)
      if (TOVReportItem *Item = FindItem(Key))
        Item->WriteRtfSection(Task);
  }
}

void TOVReportManager::BuildHtml(const std::vector<int> &Keys, bool PerTask,
                                 const TIDList &TaskIDs) {
  if (!DBClient)
    return;
  FTaskHtml.clear();
  // The template is read once per build, before anything is written.
  std::optional<TReportXslt> Xslt;
  if (!HtmlTemplateFileName.empty())
    Xslt.emplace(HtmlTemplateFileName);

  TXmlDoc Doc;
  TXmlNode Root = Doc.CreateRoot("taskreport");
  TArchXML Options(Root.AddElement("reportoptions"));
  Options.WriteString("header", HeaderText);
  Options.WriteString("footer", FooterText);
  TXmlNode Tasks = Root.AddElement("tasks");
  auto Output = [&] { return Xslt ? Xslt->Transform(Doc) : Doc.SaveToString(true); };

  for (int32_t Task : TaskIDs) {
    TXmlNode TaskNode = Tasks.AddElement("task");
    for (int Key : Keys)
      if (TOVReportItem *Item = FindItem(Key))
        Item->WriteXml(TaskNode, Task);
    if (PerTask) {
      FTaskHtml[Task] = Output();
      Tasks.RemoveChildren();
    }
  }
  if (!PerTask)
    platform::WriteFileAtomic(HtmlOutputFileName, WithCrLf(Output()), 0600);
}

} // namespace zel::client
