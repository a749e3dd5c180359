#include "client/manage/ImportTLXML.h"

#include "client/core/ArchXML.h"
#include "client/core/Convert.h"
#include "client/core/Utils.h"

#include <cmath>
#include <filesystem>
#include <optional>

namespace zel::client {

using protocol::TFBParamList;
using protocol::TFBSQLQuery;

namespace {

// An element that is missing or has no text reads as null.
std::optional<std::string> ValueOf(TXmlNode Element, const std::string &Name) {
  const TXmlNode Child = TImportTLXML::FindChildNode(Element, Name);
  if (!Child)
    return std::nullopt;
  std::string Text = Child.Text();
  if (Text.empty())
    return std::nullopt;
  return Text;
}

std::string TextOf(TXmlNode Element, const std::string &Name) {
  return ValueOf(Element, Name).value_or(std::string());
}

std::string Shortened(TXmlNode Element, const std::string &Name, int Limit) {
  return ShortenText(TextOf(Element, Name), Limit);
}

int32_t IntegerOf(const std::optional<std::string> &Text, const std::string &Name) {
  if (!Text)
    throw EConvertError("'" + Name + "' is not a valid integer value");
  return static_cast<int32_t>(TextToInt(*Text));
}

double NumberOrZero(const std::optional<std::string> &Text) {
  double Value = 0;
  return Text && TryTextToFloat(*Text, Value) ? Value : 0;
}

// The date part of a "yyyy-mm-dd[Thh:mm:ss]" text; the time, when there is
// one, must read too.
double DateOf(const std::string &Text) {
  std::string Date = Text;
  const size_t Split = Date.find_first_of("T ");
  if (Split != std::string::npos) {
    TextToTime(Date.substr(Split + 1));
    Date.resize(Split);
  }
  return std::floor(TextToDate(Date));
}

int32_t PriorityOf(const std::optional<std::string> &Text) {
  static constexpr int32_t Priorities[] = {100, 300, 500, 700, 900, 1000};
  if (!Text)
    return Priorities[2];
  const long long Index = TextToInt(*Text);
  // Outside the list there is no sensible priority: stop like any other
  // value that does not convert, before anything is sent.
  if (Index < 0 || Index > 5)
    throw EConvertError("'" + *Text + "' is not a valid priority");
  return Priorities[Index];
}

unsigned Percent(size_t Position, size_t Count) {
  return static_cast<unsigned>(
      std::lround(100.0 * static_cast<double>(Position) / static_cast<double>(Count)));
}

std::string PercentText(const char *What, size_t Position, size_t Count) {
  return std::string("Importing ") + What + " " + std::to_string(Percent(Position, Count)) + "%";
}

// A child path below Element; none as soon as a step is missing.
TXmlNode Path(TXmlNode Element, std::initializer_list<const char *> Names) {
  for (const char *Name : Names)
    Element = TImportTLXML::FindChildNode(Element, Name);
  return Element;
}

} // namespace

TImportTLXML::TImportTLXML(Tdm_bridge_client &Module, TConnectionUI &UI)
    : FModule(Module), FUI(UI) {
  BridgeActive = [this] { return FModule.dbc.GetActive(); };
}

TXmlNode TImportTLXML::FindChildNode(TXmlNode Element, const std::string &Name) {
  return Element ? Element.FirstChild(Name) : TXmlNode();
}

void TImportTLXML::ImportFile(const std::string &FileName) {
  std::error_code Error;
  if (!std::filesystem::is_regular_file(FileName, Error) || !XMLDoc || !EventManager ||
      !BridgeActive || !BridgeActive() || CurrentUserID <= 0)
    return;
  XMLDoc->Clear();
  // The document is read without network, DTD or entity expansion.
  XMLDoc->LoadFromFile(FileName);
  const TXmlNode Root = XMLDoc->Root();
  if (!Root || Root.Name() != "TLXML")
    return;
  const TXmlNode Body = FindChildNode(Root, "Body");

  FUI.ShowWaitMessage("Importing data...");
  FModule.BeginPacket();
  try {
    if (const TXmlNode Categories = FindChildNode(Body, "CategoryManager"))
      ImportCategories(FindChildNode(Categories, "CategoryRoot"), {}, true);
    if (const TXmlNode Tasks = Path(Body, {"TaskManager", "Tasks"}))
      ImportTasks(Tasks);
    if (const TXmlNode Resources = Path(Body, {"ResourceManager", "Resources"}))
      ImportResources(Resources);
    if (const TXmlNode Assignments = Path(Body, {"AssignmentManager", "Assignments"}))
      ImportAssignments(Assignments);
    {
      TOVEventBracket Bracket(*EventManager);
      for (TBusEventKind Kind : {ekTaskEdited, ekTaskRescheduled, ekResourceEdited,
                                 ekAssignmentChanged, ekTaskGroupEdited})
        EventManager->PostEvent(Kind, {});
    }
    FUI.SetWaitMessage("Processing...");
    FModule.ExecutePacket();
  } catch (...) {
    FUI.HideWaitMessage();
    FModule.EndPacket();
    throw;
  }
  FUI.HideWaitMessage();
  FModule.EndPacket();
}

void TImportTLXML::ImportCategories(TXmlNode Category, const std::string &ParentID, bool TopLevel) {
  const TXmlNode Subs = FindChildNode(Category, "SubCategories");
  if (!Subs)
    return;
  FUI.SetWaitMessage("Importing categories...");
  for (const TXmlNode &Child : Subs.Elements("Category")) {
    TFBSQLQuery &Q = TopLevel ? FModule.GetCurrentCommand().AddSQL(TLXMLCategorySQL)
                              : FModule.GetCurrentCommand().GetCurrentQuery();
    TFBParamList &L = Q.AddParamList();
    L.ParamByName("guid").SetAsString(TextOf(Child, "id"));
    L.ParamByName("name").SetAsString(Shortened(Child, "name", 255));
    L.ParamByName("guide_parent").SetAsString(ParentID);
    L.ParamByName("id_owner").SetAsInteger(CurrentUserID);
    ImportCategories(Child, L.ParamByName("guid").GetAsString(), false);
  }
}

void TImportTLXML::ImportTasks(TXmlNode Tasks) {
  const std::vector<TXmlNode> Children = Tasks.Elements();
  if (!Children.empty())
    FUI.SetWaitMessage("Importing tasks...");
  for (size_t I = 0; I < Children.size(); ++I) {
    const TXmlNode Task = Children[I];
    FUI.SetWaitMessage(PercentText("tasks", I + 1, Children.size()));
    if (Task.Name() != "Task")
      continue;
    const std::string ID = TextOf(Task, "Id");
    TFBSQLQuery &Q = FModule.GetCurrentCommand().AddSQL(TLXMLTaskSQL);
    TFBParamList &L = Q.AddParamList();
    L.ParamByName("GUID").SetAsString(ID);
    L.ParamByName("name").SetAsString(Shortened(Task, "Name", 255));
    L.ParamByName("PRIORITY").SetAsInteger(PriorityOf(ValueOf(Task, "Priority")));
    if (const auto Due = ValueOf(Task, "DueDate"))
      L.ParamByName("DUE_DATE").SetAsDateTime(DateOf(*Due));
    else
      L.ParamByName("DUE_DATE").Clear();
    L.ParamByName("CATEGORY_GUID").SetAsString(TextOf(Task, "CategoryId"));
    L.ParamByName("complete").SetAsInteger(IntegerOf(ValueOf(Task, "Complete"), "Complete"));
    const auto Status = ValueOf(Task, "Status");
    L.ParamByName("TLXML_STATUS").SetAsInteger(Status ? IntegerOf(Status, "Status") : 0);
    L.ParamByName("URL").SetAsString(TextOf(Task, "URL"));
    L.ParamByName("ESTIMATED_TIME").SetAsFloat(NumberOrZero(ValueOf(Task, "EstimatedTime")));
    L.ParamByName("ACTUAL_TIME").SetAsFloat(NumberOrZero(ValueOf(Task, "ActualTime")));
    const std::string Plain = ShortenText(DecodeBase64(TextOf(Task, "NotePlainText")), 0);
    if (Plain.empty()) {
      L.ParamByName("NOTE_PLAIN").Clear();
      L.ParamByName("NOTE").Clear();
    } else {
      L.ParamByName("NOTE_PLAIN").SetAsString(Plain);
      const std::string Rich = DecodeBase64(TextOf(Task, "NoteRTFText"));
      if (Rich.empty())
        L.ParamByName("NOTE").Clear();
      else
        L.ParamByName("NOTE").SetAsString(Rich);
    }
    L.ParamByName("id_owner").SetAsInteger(CurrentUserID);
    L.ParamByName("id_task").Clear();

    if (!ValueOf(Task, "StartTime"))
      continue;
    const TArchXML Reader(Task);
    const double Start = Reader.ReadDateTime("StartTime");
    const double Finish = Reader.ReadDateTime("FinishTime");
    TFBSQLQuery &Dates = FModule.GetCurrentCommand().AddSQL(TLXMLTaskDatesSQL);
    TFBParamList &D = Dates.AddParamList();
    D.ParamByName("begin_date").SetAsDateTime(Start);
    D.ParamByName("end_date").SetAsDateTime(Finish);
    D.ParamByName("guid").SetAsString(ID);
    FModule.AddSaveCalendarEvent(0, 0, Shortened(Task, "Name", 255), Start, Finish, false, {},
                                 nullptr, ID, "");
  }
}

void TImportTLXML::ImportResources(TXmlNode Resources) {
  const std::vector<TXmlNode> Children = Resources.Elements();
  if (Children.empty())
    return;
  FUI.SetWaitMessage("Importing resources...");
  TFBSQLQuery *Q = nullptr;
  for (size_t I = 0; I < Children.size(); ++I) {
    const TXmlNode R = Children[I];
    FUI.SetWaitMessage(PercentText("resources", I + 1, Children.size()));
    if (R.Name() != "Resource")
      continue;
    // The query starts with its first list: a query without lists would
    // run once with no parameters.
    if (!Q)
      Q = &FModule.GetCurrentCommand().AddSQL(TLXMLResourceSQL);
    TFBParamList &L = Q->AddParamList();
    L.ParamByName("guid").SetAsString(TextOf(R, "id"));
    L.ParamByName("name").SetAsString(Shortened(R, "name", 255));
    L.ParamByName("email").SetAsString(Shortened(R, "EMail", 255));
    L.ParamByName("address").SetAsString(Shortened(R, "Address", 512));
    L.ParamByName("department").SetAsString(Shortened(R, "Department", 255));
    L.ParamByName("jobtitle").SetAsString(Shortened(R, "Jobtitle", 255));
    L.ParamByName("phone").SetAsString(Shortened(R, "Phone", 32));
    L.ParamByName("is_std").SetAsInteger(0);
  }
}

void TImportTLXML::ImportAssignments(TXmlNode Assignments) {
  const std::vector<TXmlNode> Children = Assignments.Elements();
  if (Children.empty())
    return;
  FUI.SetWaitMessage("Importing assignments...");
  TFBSQLQuery *Q = nullptr;
  for (size_t I = 0; I < Children.size(); ++I) {
    const TXmlNode A = Children[I];
    if (A.Name() != "Assignment")
      continue;
    FUI.SetWaitMessage(PercentText("assignments", I + 1, Children.size()));
    if (!Q)
      Q = &FModule.GetCurrentCommand().AddSQL(TLXMLAssignmentSQL);
    TFBParamList &L = Q->AddParamList();
    L.ParamByName("guid_resource").SetAsString(TextOf(A, "ResourceId"));
    L.ParamByName("guid_task").SetAsString(TextOf(A, "TaskId"));
  }
}

} // namespace zel::client
