#include "client/connection/SharedDataSets.h"

#include "platform/Text.h"

#include <stdexcept>

namespace zel::client {
namespace {

struct TDataSetDecl {
  const char *Name;
  const char *Fields;
  std::vector<std::string> Keys;
};

// The fields of every shared dataset, in order.
const std::vector<TDataSetDecl> &Declarations() {
  static const std::vector<TDataSetDecl> D{
      {"qTaskList",
       "ID num, ID_PARENT num, NAME str512, ID_STATUS num, COMPLETE float, PRIORITY int16, BEGIN_D"
       "ATE, END_DATE, DUE_DATE datetime, NOTE memo, DISP_PARENT str512, DISP_OWNER str255, DUE_DA"
       "TE_VAL datetime, ID_OWNER num, BEGIN_DATE_VAL, END_DATE_VAL datetime, SUBTASK_COUNT int32,"
       " TASK_TYPE int16, IS_HAVE_DUEDATE int16, DISP_STATUS str255, IS_ALL_DAY_TASK int16, ID_EVE"
       "NT num, IS_HAVE_DATETIME int16, FOLLOW num, IS_PRIVATE int16, ASSIGNED_STR str512, CREATED"
       "_DATE, LAST_MODIFIED_DATE datetime, STATUS_FOLLOW int32, ESTIMATED_TIME, ACTUAL_TIME float"
       ", TASK_NUMBER int32, TimeLeft float calc, INFO_CODE int16, ATTACHMENT_URL str1024, DEPARTM"
       "ENT_STR str512, IS_RECURRENCE int16, ID_ATTACHMENT num, RECURRENCE blob, RESOURCE_ID_LIST "
       "str512, grant_create, grant_edit, grant_delete, grant_editgrant int32, modified_stamp date"
       "time, GrantSummary str10 calc, CFVIEW_LIST str4096, CFVIEW_DATA str4096 calc, is_overdue b"
       "ool calc, CFVIEW_AG_LIST str4096, CFLIST str4096, is_arch int16, completed_date, started_d"
       "ate datetime, before_overdue_color_kind int16 calc, path str8096",
       {"ID"}},
      {"qTaskTree",
       "ID num, ID_PARENT num, NAME str512, COMPLETE float, PRIORITY int16, ID_STATUS num, BEGIN_D"
       "ATE, END_DATE, DUE_DATE datetime, DISP_OWNER str255, NOTE memo, DISP_PARENT str512, SUBTAS"
       "K_COUNT_CLEAR int32, SUBTASK_COUNT int32, ID_OWNER num, TASK_TYPE int16, FOLLOW num, IS_PR"
       "IVATE int16, DISP_STATUS str255, ASSIGNED_STR str512, DUE_DATE_VAL, BEGIN_DATE_VAL, END_DA"
       "TE_VAL datetime, IS_HAVE_DUEDATE, IS_ALL_DAY_TASK int16, ID_EVENT num, IS_HAVE_DATETIME, I"
       "S_DELETE, IS_HAVEREMINDER, REMINDER_TYPE int16, REMINDER_AT datetime, REMINDER_BEFORE floa"
       "t, REMINDER_BEFORE_TYPE int16, CREATED_DATE, LAST_MODIFIED_DATE datetime, STATUS_FOLLOW in"
       "t32, ESTIMATED_TIME, ACTUAL_TIME float, TASK_NUMBER int32, TimeLeft float calc, INFO_CODE "
       "int16, SUBTASK_COUNT_CLEAR_ALL int32, ATTACHMENT_URL str1024, DEPARTMENT_STR str512, IS_RE"
       "CURRENCE int16, id_attachment num, RECURRENCE blob, resource_id_list str512, grant_create,"
       " grant_edit, grant_delete, grant_editgrant int32, modified_stamp datetime, GrantSummary st"
       "r20 calc, CFVIEW_LIST str4096, CFVIEW_DATA str4096 calc, is_overdue bool calc, CFVIEW_AG_L"
       "IST str4096, CFLIST str4096, is_arch int16, completed_date, started_date datetime, before_"
       "overdue_color_kind int16 calc",
       {"ID_PARENT", "ID"}},
      {"qTaskFolders",
       "ID num, ID_PARENT num, NAME str512, ID_OWNER num, DISP_PARENT str512, DISP_OWNER str255, S"
       "UBTASK_COUNT int32, FOLLOW num, TASK_TYPE int16, SUBTASK_COUNT_CLEAR int32, SUBTASK_COUNT_"
       "CLEAR_ALL int32, grant_create, grant_edit, grant_delete, grant_editgrant int32, is_arch in"
       "t16",
       {"ID_PARENT"}},
      {"qTaskFolders_CV",
       "ID num, ID_PARENT num, NAME str512, ID_OWNER num, DISP_PARENT str512, DISP_OWNER str255, S"
       "UBTASK_COUNT int32, FOLLOW num, TASK_TYPE int16, SUBTASK_COUNT_CLEAR int32, SUBTASK_COUNT_"
       "CLEAR_ALL int32, grant_create, grant_edit, grant_delete, grant_editgrant int32, is_arch in"
       "t16",
       {"ID_PARENT"}},
      {"qCalendar",
       "ID num, ID_PATTERN num, E_TYPE int32, ACTUAL_FINISH int32, ACTUAL_START int32, START, FINI"
       "SH datetime, OPTIONS int32, CAPTION str255, RECURRENCE_INDEX int32, RECURRENCE_INFO blob, "
       "ID_RESSOURCE blob, LOCATION str255, E_MESSAGE str255, REMINDER_DATE datetime, REMINDER_MIN"
       "UTES int32, STATE int32, LABEL_COLOR int32, ID_TASK num, TASK_TYPE int16, ID_PARENT num, N"
       "AME str512, PRIORITY int16, DUE_DATE datetime, COMPLETE float, ID_OWNER num, BEGIN_DATE, E"
       "ND_DATE datetime, ID_STATUS num, IS_HAVE_DUEDATE, IS_ALL_DAY_TASK, IS_HAVE_DATETIME int16,"
       " FOLLOW num, IS_DELETE, INFO_CODE int16, TASK_NUMBER int32, LAST_MODIFIED_DATE, CREATED_DA"
       "TE datetime, IS_RECURRENCE int16, RECURRENCE blob, RESOURCE_ID_LIST str512, grant_create, "
       "grant_edit, grant_delete, grant_editgrant int32, modified_stamp datetime, CFVIEW_LIST str4"
       "096, CFVIEW_DATA str4096 calc, TimeLeft float calc, is_overdue bool calc, CFVIEW_AG_LIST s"
       "tr4096, ASSIGNED_STR str512, CFLIST str4096, is_arch int16, completed_date, started_date d"
       "atetime, before_overdue_color_kind int16 calc, path str8096",
       {"ID", "ID_TASK"}},
      {"qCalendarResource",
       "ID num, NAME str255, EMAIL str255, IS_USER int16, IS_RESOURCE int16",
       {"ID"}},
      {"CEResourceCheckList", "ID num, name str80, follow num, visible int32", {}},
      {"qResourceList",
       "ID num, NAME str255, EMAIL str255, IS_USER, IS_RESOURCE, IS_ADMIN int16, DEPARTMENT str255"
       ", JOBTITLE str255, ADDRESS str512, PHONE str32, id_ag num, PSWD str20, is_send_to_email in"
       "t16",
       {}},
      {"qAG", "ID num, IS_LINK int32, NAME str255, IS_DEFAULT int16", {}},
      {"qGrants",
       "ID num, NAME str255, G_VIEW, G_CREATE, G_EDIT, G_DELETE, G_EDITGRANT int32, IS_DEFAULT int"
       "16, AG_FLAG int32",
       {}},
      {"qRA",
       "ID num, NAME str255, EMAIL str255, IS_USER, IS_RESOURCE int16, IS_ASSIGNED int32, IS_ADMIN"
       " int16, DEPARTMENT str255, JOBTITLE str255, ADDRESS str512, PHONE str32, GUID str40, IS_DE"
       "LETE int16, PSWD str20",
       {}},
      {"qAttachments",
       "ID num, NAME str1024, KIND int16, ID_TASK num, ICON blob, NOTE str2048",
       {}},
      {"qNotifyEvents",
       "ID num, ID_EVENT num, ID_RESOURCE num, IS_READING int16, DISP_EVENT str255, DESCRIPTION st"
       "r2048, ID_TASK num, DISP_TASK str512, ID_OWNER num, DISP_EVENT_OWNER str255, CREATE_STAMP "
       "datetime, DISP_RESOURCE str255, DISP_TASKPARENT str512, task_type int16, path str8096",
       {}},
      {"qReminder",
       "ID num, ID_TASK num, ID_RESOURCE num, REMINDER_TIME datetime, IS_ACTIVE int16, DISP_TASK s"
       "tr512, DISP_RESOURCE str255, TASK_TYPE int16, BEGIN_DATE, END_DATE, DUE_DATE datetime, PRI"
       "ORITY int16, REMINDER_MSG str4096, path str8096",
       {}},
      {"qTaskComments",
       "ID num, ID_TASK num, DISP_RESOURCE str255, DATE_MODIFIED datetime, COMMENT_TEXT memo, Fiel"
       "dResPlusDate str255 calc",
       {}},
      {"tTaskLog",
       "ID num, ID_TASK_LOG num, DATE_MODIFIED datetime, ID_RESOURCE num, ID_TASK num, DISP_RESOUR"
       "CE str255, FIELD_NAME str50, DESCRIPTION str1024, COMMENT_TEXT memo",
       {}},
      {"qWorkflow",
       "ID num, NAME str255, COMPLETE_MIN, COMPLETE_MAX, IS_COMPLETE_RELATED, IS_ACTIVE int16, DIS"
       "P_COMPLETE str20, FOLLOW int32, IS_DRAFT_MODE int16, TLXML_STATUS int16, COLOR int32, BITM"
       "AP blob, id_status_group num, disp_status_group str100, val int32",
       {}},
      {"qStatusGroups", "ID num, NAME str255, FOLLOW num, IS_ACTIVE int16", {}},
      {"qCustomFields", "ID num, data blob", {}},
      {"qPopupTree",
       "ID num, ID_PARENT num, NAME str512, TASK_TYPE int16, FOLLOW num, SUBTASK_COUNT_CLEAR, SUBT"
       "ASK_COUNT_CLEAR_ALL int32, grant_create, grant_edit, grant_delete, grant_editgrant int32",
       {}},
  };
  return D;
}

// Column headers and display formats: FIELD "Caption" (format "...").
const std::vector<std::pair<const char *, const char *>> &Captions() {
  static const std::vector<std::pair<const char *, const char *>> C{
      {"qTaskList", "ID_PARENT \"Task Group\", NAME \"Name\", ID_STATUS \"Status\", COMPLETE "
                    "\"Complete\" (format \"#0 %"
                    "\"), PRIORITY \"Priority\", BEGIN_DATE \"Start Date\", END_DATE \"Finish "
                    "Date\", DUE_DATE \"Due Da"
                    "te\", NOTE \"Note\", DISP_PARENT \"Task Group\", DISP_OWNER \"Owner\", "
                    "ID_OWNER \"Owner\", DISP_STA"
                    "TUS \"Status\", FOLLOW \"Follow\", IS_PRIVATE \"Private\", ASSIGNED_STR "
                    "\"Assigned\", CREATED_DATE"
                    " \"Date Created\", LAST_MODIFIED_DATE \"Date Last Modified\", ESTIMATED_TIME "
                    "\"Estimated Time\","
                    " ACTUAL_TIME \"Actual Time\", TASK_NUMBER \"ID\" (format \"#0\"), TimeLeft "
                    "\"Time Left\", INFO_COD"
                    "E \"Info\", ATTACHMENT_URL \"Attachment\", DEPARTMENT_STR \"Department\", "
                    "GrantSummary \"Permissi"
                    "ons\", CFVIEW_DATA \"Custom info\", completed_date \"Date Completed\", "
                    "started_date \"Date Start"
                    "ed\", path \"Path\""},
      {"qTaskFolders", "NAME \"Name\", SUBTASK_COUNT \"Task Count\" (format \"#0\"), "
                       "SUBTASK_COUNT_CLEAR \"Sub Tasks\", SU"
                       "BTASK_COUNT_CLEAR_ALL \"All of Sub Tasks\""},
      {"qTaskFolders_CV", "NAME \"Name\", SUBTASK_COUNT \"Task Count\" (format \"#0\"), "
                          "SUBTASK_COUNT_CLEAR \"Sub Tasks\", SU"
                          "BTASK_COUNT_CLEAR_ALL \"All of Sub Tasks\""},
      {"qTaskTree", "NAME \"Name\", COMPLETE \"Complete\" (format \"#0\"), PRIORITY \"Priority\", "
                    "ID_STATUS \"Status\", B"
                    "EGIN_DATE \"Start Date\", END_DATE \"Finish Date\", DUE_DATE \"Due Date\", "
                    "DISP_OWNER \"Owner\", N"
                    "OTE \"Note\", DISP_PARENT \"Folder\", SUBTASK_COUNT_CLEAR \"Tasks\", "
                    "IS_PRIVATE \"Private\", DISP_"
                    "STATUS \"Status\", ASSIGNED_STR \"Assigned\", CREATED_DATE \"Date Created\", "
                    "LAST_MODIFIED_DATE "
                    "\"Date Last Modified\", ESTIMATED_TIME \"Estimated Time\", ACTUAL_TIME "
                    "\"Actual Time\", TASK_NUM"
                    "BER \"ID\" (format \"#0\"), TimeLeft \"Time Left\", INFO_CODE \"Info\", "
                    "SUBTASK_COUNT_CLEAR_ALL \"A"
                    "ll of Sub Tasks\", ATTACHMENT_URL \"Attachment\", DEPARTMENT_STR "
                    "\"Department\", GrantSummary \""
                    "Permission\", CFVIEW_DATA \"Custom info\", completed_date \"Date Completed\", "
                    "started_date \"Dat"
                    "e Started\""},
      {"qReminder", "REMINDER_TIME \"Reminder Time\", DISP_TASK \"Name\", DISP_RESOURCE "
                    "\"Resource\", BEGIN_DATE \"Sta"
                    "rt date\", END_DATE \"Finish date\", DUE_DATE \"Due date\", PRIORITY "
                    "\"Priority\", REMINDER_MSG \""
                    "Message\", path \"Path\""},
      {"qGrants", "NAME \"Roles\", G_CREATE \"Create\", G_EDIT \"Edit\", G_DELETE \"Delete\", "
                  "G_EDITGRANT \"Setting pe"
                  "rmissions\""},
      {"qResourceList", "NAME \"Name\", EMAIL \"E-Mail\", IS_USER \"User\", IS_RESOURCE "
                        "\"Resource\", IS_ADMIN \"Administrat"
                        "or\", DEPARTMENT \"Department\", JOBTITLE \"Job title\", ADDRESS "
                        "\"Address\", PHONE \"Phone\", is_s"
                        "end_to_email \"Send notification to E-Mail\""},
      {"qAG", "IS_LINK \"...\", NAME \"Name\""},
      {"qRA", "NAME \"Name\", EMAIL \"E-Mail\", IS_USER \"User\", IS_RESOURCE \"Resource\", "
              "IS_ASSIGNED \"...\", IS"
              "_ADMIN \"Administrator\", DEPARTMENT \"Department\", JOBTITLE \"Job title\", "
              "ADDRESS \"Address\", "
              "PHONE \"Phone\""},
      {"qAttachments", "NAME \"Name\", KIND \"Type\", ICON \"...\", NOTE \"Description\""},
      {"qNotifyEvents", "DISP_EVENT \"Title\", DESCRIPTION \"Description\", DISP_TASK \"Task "
                        "Name\", DISP_EVENT_OWNER \"Cr"
                        "eator\", CREATE_STAMP \"Date Created\", DISP_RESOURCE \"Resource\", "
                        "DISP_TASKPARENT \"Task group"
                        "\", path \"Path\""},
      {"qWorkflow", "NAME \"Name\", COMPLETE_MIN \"Complete 'Min',%\" (format \"#0%\"), "
                    "COMPLETE_MAX \"Complete 'Max',"
                    "%\", IS_COMPLETE_RELATED \"Complete related\", IS_ACTIVE \"Active\", "
                    "DISP_COMPLETE \"Complete\", "
                    "IS_DRAFT_MODE \"Notification\", TLXML_STATUS \"TLXML status\", COLOR "
                    "\"Color\", BITMAP \"Image\""},
      {"qStatusGroups", "NAME \"Name\", IS_ACTIVE \"Active\""},
      {"qTaskComments", "DISP_RESOURCE \"User\", DATE_MODIFIED \"Date Modified\", COMMENT_TEXT "
                        "\"Comment\", FieldResPlusD"
                        "ate \"Modified Info\""},
      {"qCalendar", "INFO_CODE \"Info\", TASK_NUMBER \"ID\", LAST_MODIFIED_DATE \"Last Modified "
                    "Date\", CREATED_DATE "
                    "\"Date Created\", ASSIGNED_STR \"Resource\", completed_date \"Date "
                    "Completed\", started_date \"Da"
                    "te started\", path \"Path\""},
      {"qCalendarResource",
       "NAME \"Name\", EMAIL \"E-Mail\", IS_USER \"User\", IS_RESOURCE \"Resource\""},
      {"qPopupTree", "NAME \"Name\", SUBTASK_COUNT_CLEAR \"Count\" (format \"#0\"), "
                     "SUBTASK_COUNT_CLEAR_ALL \"All of Su"
                     "b Tasks\""},
      {"tTaskLog", "DATE_MODIFIED \"Date Modified\", DISP_RESOURCE \"User\", DESCRIPTION "
                   "\"Description\", COMMENT_TE"
                   "XT \"Comment\""},
  };
  return C;
}
std::vector<std::unique_ptr<TSharedDataSet>> MakeAll() {
  std::vector<std::unique_ptr<TSharedDataSet>> All;
  for (const TDataSetDecl &D : Declarations())
    All.push_back(std::make_unique<TSharedDataSet>(D.Name, D.Fields, D.Keys));
  for (const auto &[Name, Text] : Captions())
    for (auto &S : All)
      if (S->Name() == Name)
        ApplyCaptions(*S, Text);
  for (auto &S : All)
    S->Data().Open();
  return All;
}

TSharedDataSet &Pick(const std::vector<std::unique_ptr<TSharedDataSet>> &All, const char *Name) {
  for (const auto &S : All)
    if (S->Name() == Name)
      return *S;
  throw std::logic_error(std::string("No shared dataset ") + Name);
}

} // namespace

void ApplyCaptions(TSharedDataSet &Target, const std::string &Text) {
  size_t P = 0;
  auto Fail = [&] {
    throw std::invalid_argument(Target.Name() + ": cannot read captions at " + std::to_string(P));
  };
  auto SkipSpace = [&] {
    while (P < Text.size() && (Text[P] == ' ' || Text[P] == ','))
      ++P;
  };
  auto Quoted = [&] {
    if (P >= Text.size() || Text[P] != '"')
      Fail();
    const size_t End = Text.find('"', P + 1);
    if (End == std::string::npos)
      Fail();
    std::string S = Text.substr(P + 1, End - P - 1);
    P = End + 1;
    return S;
  };
  for (SkipSpace(); P < Text.size(); SkipSpace()) {
    const size_t End = Text.find(' ', P);
    if (End == std::string::npos)
      Fail();
    const std::string Field = Text.substr(P, End - P);
    P = End + 1;
    Target.SetCaption(Field, Quoted());
    if (Text.compare(P, 10, " (format \"") == 0) {
      P += 9;
      Target.SetDisplayFormat(Field, Quoted());
      if (P >= Text.size() || Text[P] != ')')
        Fail();
      ++P;
    }
  }
}

TSharedDataSets::TSharedDataSets()
    : FAll(MakeAll()), qTaskList(Pick(FAll, "qTaskList")), qTaskTree(Pick(FAll, "qTaskTree")),
      qTaskFolders(Pick(FAll, "qTaskFolders")), qTaskFolders_CV(Pick(FAll, "qTaskFolders_CV")),
      qCalendar(Pick(FAll, "qCalendar")), qCalendarResource(Pick(FAll, "qCalendarResource")),
      CEResourceCheckList(Pick(FAll, "CEResourceCheckList")),
      qResourceList(Pick(FAll, "qResourceList")), qAG(Pick(FAll, "qAG")),
      qGrants(Pick(FAll, "qGrants")), qRA(Pick(FAll, "qRA")),
      qAttachments(Pick(FAll, "qAttachments")), qNotifyEvents(Pick(FAll, "qNotifyEvents")),
      qReminder(Pick(FAll, "qReminder")), qTaskComments(Pick(FAll, "qTaskComments")),
      tTaskLog(Pick(FAll, "tTaskLog")), qWorkflow(Pick(FAll, "qWorkflow")),
      qStatusGroups(Pick(FAll, "qStatusGroups")), qCustomFields(Pick(FAll, "qCustomFields")),
      qPopupTree(Pick(FAll, "qPopupTree")) {}

TSharedDataSet *TSharedDataSets::Find(const std::string &Name) const {
  for (const auto &S : FAll)
    if (platform::SameTextAscii(S->Name(), Name))
      return S.get();
  return nullptr;
}

TSharedDataSet &TSharedDataSets::Get(const std::string &Name) const {
  if (TSharedDataSet *S = Find(Name))
    return *S;
  throw std::out_of_range("No shared dataset " + Name);
}

std::vector<std::string> TSharedDataSets::Names() const {
  std::vector<std::string> Out;
  for (const auto &S : FAll)
    Out.push_back(S->Name());
  return Out;
}

} // namespace zel::client
