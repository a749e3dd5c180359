// TOVReportManager and TOVReportItem: a report on a list of tasks made of
// sections. The manager gathers the queries of the chosen sections into one
// batch (one exchange fetches everything for every task), then writes a
// rich-text document (TOVReportRichDoc) or the "taskreport" XML document,
// transformed by an XSLT template or written as it is; the whole report
// goes to a file, or in the per-task mode one text per task is kept.
// Main thread only; a build is synchronous.
#pragma once

#include "client/core/Utils.h"
#include "client/core/XmlDoc.h"
#include "client/manage/ReportRichDoc.h"
#include "protocol/BridgeClient.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zel::protocol {
class TFBCommand;
class TMemData;
class TField;
} // namespace zel::protocol

namespace zel::client {

class TCFManager;
class TOVReportManager;

enum TOVReportFormatKind { trfRtf = 0, trfHtml = 1 };

// One section of a report. Owned by its manager.
class TOVReportItem {
public:
  TOVReportItem() = default;
  virtual ~TOVReportItem() = default;
  TOVReportItem(const TOVReportItem &) = delete;
  TOVReportItem &operator=(const TOVReportItem &) = delete;

  TOVReportManager *Owner = nullptr;
  std::string Caption;
  int Key = -1;
  int ImageIndex = -1;
  bool IsMain = false;

  // Adds the section's queries to the open batch, one parameter list per task.
  virtual void QueueQueries(const TIDList &TaskIDs) = 0;
  // Appends the section's paragraphs for one task to the rich-text target.
  virtual void WriteRtf(int32_t TaskID) = 0;
  // Appends the section's elements for one task under Task.
  virtual void WriteXml(TXmlNode Task, int32_t TaskID) = 0;
  // The main section writes the task's title here; others nothing.
  virtual void WriteRtfHeader(int32_t TaskID);
  virtual void DoQueueQueries(const TIDList &TaskIDs);
  // Two horizontal lines, the Caption as a heading (text and paragraph
  // style 3), then WriteRtf.
  virtual void WriteRtfSection(int32_t TaskID);
  virtual void WriteRtfTaskHeader(int32_t TaskID);
  // Copies Key, Caption and ImageIndex into Other.
  virtual void AssignTo(TOVReportItem &Other) const;

protected:
  // The current command of the owner's open batch; nullptr without owner,
  // client or open batch.
  protocol::TFBCommand *GetCommand() const;
  // The named result of the open batch; platform::Exception "Invalid result
  // name. Table doesn't exist" without owner, client or such a result.
  protocol::TMemData &GetResult(const std::string &Name) const;
  // The owner's rich-text target; platform::Exception "The property
  // Richview doesn't set." without one.
  TOVReportRichDoc &GetRichView() const;
  // The plain text of a rich-text field (the codec's plain text; a value
  // that is no RTF is its own text).
  static std::string RtfBlobToText(const protocol::TField &Field);
  // Appends the field's RTF to the end of the rich-text target.
  void AppendRtfBlob(const protocol::TField &Field);
};

// How a section is made: the "class" AddItem takes.
using TOVReportItemClass = std::function<std::unique_ptr<TOVReportItem>()>;
template <class T> TOVReportItemClass ReportItemClass() {
  return [] { return std::unique_ptr<TOVReportItem>(std::make_unique<T>()); };
}

class TOVReportManager {
public:
  TOVReportManager() = default;
  ~TOVReportManager();
  TOVReportManager(const TOVReportManager &) = delete;
  TOVReportManager &operator=(const TOVReportManager &) = delete;

  // Not owned; each must outlive the manager or be reset first.
  protocol::TFBBridgeClient *DBClient = nullptr;
  TOVReportRichDoc *RichView = nullptr;
  // The client's custom-field definitions (the custom-field section); none:
  // that section has no fields.
  const TCFManager *CFManager = nullptr;

  TOVReportFormatKind ReportFormatKind = trfRtf;
  std::string HtmlTemplateFileName; // empty: the XML itself is the output
  std::string HtmlOutputFileName;   // target of a whole-report HTML build
  std::string HeaderText;
  std::string FooterText;

  // Makes a section of that class, owned by the manager, appended to the list.
  TOVReportItem &AddItem(const TOVReportItemClass &Class);
  void AddItems(const std::vector<TOVReportItemClass> &Classes);
  int GetItemCount() const { return static_cast<int>(FItems.size()); }
  // std::out_of_range "Index out of range" outside 0..count-1.
  TOVReportItem &GetItem(int Index) const;
  // The first section of that Key, or nullptr.
  TOVReportItem *FindItem(int Key) const;

  // Builds the report on TaskIDs with the sections of Keys in that order
  // (keys no section has, such as -1, are skipped; the main section's
  // query is always sent for the titles). Nothing without DBClient or with
  // no keys. A batch failure propagates as the bridge exception and nothing
  // is written; a write failure (template, transform, file) propagates as
  // EReportXsltError, EXmlError or platform::Exception. The batch is ended
  // in every case.
  void BuildReport(const std::vector<int> &Keys, bool PerTask, const TIDList &TaskIDs);
  // What the last per-task HTML build made for TaskID; "" for others.
  std::string GetTaskHtml(int32_t TaskID) const;

private:
  void BuildRtf(const std::vector<int> &Keys, const TIDList &TaskIDs);
  void BuildHtml(const std::vector<int> &Keys, bool PerTask, const TIDList &TaskIDs);
  TOVReportItem *MainItem() const;

  std::vector<std::unique_ptr<TOVReportItem>> FItems;
  std::map<int32_t, std::string> FTaskHtml;
};

// Text with every line end (LF, CR or CR LF) made CR LF.
std::string WithCrLf(const std::string &Text);

} // namespace zel::client
