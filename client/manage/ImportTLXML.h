// TImportTLXML: imports a task-list XML export (".tlxml") in one batch:
// categories become task groups, tasks tasks, resources resources, and
// assignments link them. The stored procedures match and create the
// records by the file's identifiers, so a second import adds nothing.
//
// Main thread only; the batch waits with the event loop running.
#pragma once

#include "client/connection/BridgeClientModule.h"
#include "client/core/EventManager.h"
#include "client/core/XmlDoc.h"

#include <functional>
#include <string>

namespace zel::client {

inline constexpr const char *TLXMLFileFilter = "Tallyo XML(*.tlxml)|*.tlxml";
inline constexpr const char *TLXMLDefaultExt = "*.tlxml";

inline constexpr const char *TLXMLCategorySQL =
    "execute procedure sp_tlxml_category(:guid, :name, :guide_parent, :id_owner)";
inline constexpr const char *TLXMLTaskSQL =
    "execute procedure sp_tlxml_task(:guid, :name, :priority, :due_date, :category_guid, "
    ":complete, :tlxml_status, :url, :estimated_time, :actual_time, :note, :note_plain, "
    ":id_owner,:id_task)";
inline constexpr const char *TLXMLResourceSQL =
    "execute procedure sp_tlxml_resource(:guid, :name, :department, :email, :address, :phone, "
    ":jobtitle, :is_std)";
inline constexpr const char *TLXMLAssignmentSQL =
    "execute procedure sp_tlxml_assignment(:guid_resource, :guid_task)";
// The task's dates, bound as parameters: the file's Id never enters SQL text.
inline constexpr const char *TLXMLTaskDatesSQL =
    "update tasks set IS_HAVE_DATETIME=1, BEGIN_DATE=:begin_date, END_DATE=:end_date "
    "where GUID=:guid";

class TImportTLXML {
public:
  // Module and UI must outlive the importer.
  TImportTLXML(Tdm_bridge_client &Module, TConnectionUI &UI);

  // Set before use (not owned).
  TXmlDoc *XMLDoc = nullptr;
  TOVEventManager *EventManager = nullptr;
  int32_t CurrentUserID = -1;
  // Whether the bridge client is connected; the module's client by default.
  std::function<bool()> BridgeActive;

  // The whole import. Does nothing, silently, when the file is missing, a
  // property is not set, the bridge is not connected, CurrentUserID is not
  // above 0, or the document element is not "TLXML". Throws EXmlError for a
  // file that is not well-formed (before anything is queued), EConvertError
  // for a value that does not convert (a "Priority" outside 0..5 included),
  // and the batch's error; nothing is sent then, and the pop-up is closed.
  void ImportFile(const std::string &FileName);

  // The direct child of Element named Name; none when Element is none or
  // has no such child.
  static TXmlNode FindChildNode(TXmlNode Element, const std::string &Name);

private:
  void ImportCategories(TXmlNode Category, const std::string &ParentID, bool TopLevel);
  void ImportTasks(TXmlNode Tasks);
  void ImportResources(TXmlNode Resources);
  void ImportAssignments(TXmlNode Assignments);

  Tdm_bridge_client &FModule;
  TConnectionUI &FUI;
};

} // namespace zel::client
