// The seven sections of the task report and the "taskreport" XML they
// write: general data (the main section, with the task's title), the
// assignments, attachments, note, comments, change history and custom
// fields. Each queues one select per task into the report's batch and
// reads its rows back from that batch while it writes. Main thread only.
#pragma once

#include "client/manage/ReportManager.h"

namespace zel::client {

class TReportItem_Task_General : public TOVReportItem {
public:
  TReportItem_Task_General();
  void QueueQueries(const TIDList &TaskIDs) override;
  void WriteRtf(int32_t TaskID) override;
  void WriteXml(TXmlNode Task, int32_t TaskID) override;
  void WriteRtfHeader(int32_t TaskID) override;
};

class TReportItem_Task_Assignment : public TOVReportItem {
public:
  TReportItem_Task_Assignment();
  void QueueQueries(const TIDList &TaskIDs) override;
  void WriteRtf(int32_t TaskID) override;
  void WriteXml(TXmlNode Task, int32_t TaskID) override;
};

class TReportItem_Task_Attachment : public TOVReportItem {
public:
  TReportItem_Task_Attachment();
  void QueueQueries(const TIDList &TaskIDs) override;
  void WriteRtf(int32_t TaskID) override;
  void WriteXml(TXmlNode Task, int32_t TaskID) override;
};

class TReportItem_Task_Note : public TOVReportItem {
public:
  TReportItem_Task_Note();
  void QueueQueries(const TIDList &TaskIDs) override;
  void WriteRtf(int32_t TaskID) override;
  void WriteXml(TXmlNode Task, int32_t TaskID) override;
};

class TReportItem_Task_Comments : public TOVReportItem {
public:
  TReportItem_Task_Comments();
  void QueueQueries(const TIDList &TaskIDs) override;
  void WriteRtf(int32_t TaskID) override;
  void WriteXml(TXmlNode Task, int32_t TaskID) override;
};

class TReportItem_Task_History : public TOVReportItem {
public:
  TReportItem_Task_History();
  void QueueQueries(const TIDList &TaskIDs) override;
  void WriteRtf(int32_t TaskID) override;
  void WriteXml(TXmlNode Task, int32_t TaskID) override;
};

// The fields come from the owner's CFManager, in its list order. A field
// whose ID is not a whole number is left out (its ID is bound as :id_cf).
class TReportItem_Task_CustomFields : public TOVReportItem {
public:
  TReportItem_Task_CustomFields();
  void QueueQueries(const TIDList &TaskIDs) override;
  void WriteRtf(int32_t TaskID) override;
  void WriteXml(TXmlNode Task, int32_t TaskID) override;
};

// The seven sections in report order (General first, custom fields last).
std::vector<TOVReportItemClass> TaskReportSectionClasses();

// The SQL of the named section query, as sent.
extern const char *const ReportGeneralSQL;
extern const char *const ReportAssignmentSQL;
extern const char *const ReportAttachmentsSQL;
extern const char *const ReportNotesSQL;
extern const char *const ReportCommentsSQL;
extern const char *const ReportHistorySQL;
extern const char *const ReportCFListSQL;

} // namespace zel::client
