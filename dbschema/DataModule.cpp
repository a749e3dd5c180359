#include "dbschema/DataModule.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <charconv>

#include "dbschema/BlobCodec.h"
#include "dbschema/FIBDatabaseProcessor.h"
#include "dbschema/RtfToText.h"
#include "dbschema/SqlText.h"
#include "platform/Text.h"
#include "protocol/MemData.h"

namespace zel::db {

Tdm_db_prototype::Tdm_db_prototype() { db.SetSQLLogger(&sql_log); }

Tdm_db_prototype::~Tdm_db_prototype() = default;

std::unique_ptr<Tdm_db_prototype> Tdm_db_prototype::CreateInstance() const {
  return std::make_unique<Tdm_db_prototype>();
}

TFBComponent *Tdm_db_prototype::FindComponent(const std::string &Name) {
  for (TFBComponent *C :
       std::initializer_list<TFBComponent *>{&sql_log, &db, &tr, &ds, &qr, &ib_script})
    if (C->Name() == Name)
      return C;
  return nullptr;
}

void Tdm_db_prototype::UpdateDB(TFBCustomDatabaseProcessor &Processor,
                                const TFBDatabaseAddress &Database, int Version,
                                TFBUpdateKind &Kind, bool &Success) {
  if (Version == 19) {
    Kind = fbuUser;
    Success = UpdateToVersion19(Processor, Database);
  } else if (Version == 39) {
    Kind = fbuUser;
    Success = UpdateToVersion39(Processor, Database);
  } else {
    Kind = fbuScript;
  }
}

namespace {

// Runs a code step: any failure rolls back, disconnects and passes on.
template <class F> bool RunCodeStep(TFBCustomDatabaseProcessor &P, F &&Step) {
  try {
    Step();
  } catch (...) {
    P.Rollback();
    P.Disconnect();
    throw;
  }
  return true;
}

void WriteVersion(TFBCustomDatabaseProcessor &P, int Version) {
  P.SetSQL("update DB_PROP set DATA='" + std::to_string(Version) + "' where NAME='meta_version'");
  P.Execute();
}

} // namespace

bool Tdm_db_prototype::UpdateToVersion19(TFBCustomDatabaseProcessor &P,
                                         const TFBDatabaseAddress &Database) {
  return RunCodeStep(P, [&] {
    P.Connect(Database);
    // values are read and written as raw bytes from here on
    auto *Fib = dynamic_cast<TFBFIBDatabaseProcessor *>(&P);
    if (!Fib || !Fib->Database())
      throw protocol::Exception("The processor cannot switch BLOB compression off.");
    Fib->Database()->SetBlobCompression(false);
    P.StartTransaction();

    protocol::TMemData Notes;
    P.SetSQL("select id,note,note_plain from tasks where note is not null");
    P.OpenInto(&Notes);
    P.SetSQL("update tasks set note=:note, note_plain=:note_plain where id=:id");
    P.Prepare();
    for (Notes.First(); !Notes.Eof(); Notes.Next()) {
      const std::string Rtf = Notes.FieldByName("note").AsString();
      P.SetParamValue("id", TDbValue::Integer(Notes.FieldByName("id").AsLargeInt()));
      P.SetParamValue("note", TDbValue::Blob(CompressBlob(Rtf)));
      P.SetParamValue("note_plain", TDbValue::Blob(CompressBlob(RtfToText(Rtf))));
      P.Execute();
    }

    protocol::TMemData Comments;
    P.SetSQL("select TC.id,TC.comment_text from task_comments TC "
             "left join task_log_s TLS on TLS.id = TC.id_task_log_s "
             "left join task_log TL on TL.id = TLS.id_task_log "
             "left join tasks TT on TT.id = TL.id_task "
             "where TC.comment_text is not null");
    P.OpenInto(&Comments);
    P.SetSQL("update task_comments set comment_text=:comment_text where id=:id");
    P.Prepare();
    for (Comments.First(); !Comments.Eof(); Comments.Next()) {
      P.SetParamValue("id", TDbValue::Integer(Comments.FieldByName("id").AsLargeInt()));
      P.SetParamValue("comment_text", TDbValue::Blob(CompressBlob(
                                          Comments.FieldByName("comment_text").AsString())));
      P.Execute();
    }

    WriteVersion(P, 19);
    P.Commit();
    P.Disconnect();
  });
}

bool Tdm_db_prototype::UpdateToVersion39(TFBCustomDatabaseProcessor &P,
                                         const TFBDatabaseAddress &Database) {
  return RunCodeStep(P, [&] {
    P.Connect(Database);
    P.StartTransaction();
    protocol::TMemData Fields;
    P.SetSQL("select id,data from custom_fields");
    P.OpenInto(&Fields);
    P.SetSQL("update custom_fields set kind = :kind where id = :id_cf");
    P.Prepare();
    for (Fields.First(); !Fields.Eof(); Fields.Next()) {
      const int64_t Id = Fields.FieldByName("id").AsLargeInt();
      P.SetParamValue("id_cf", TDbValue::Integer(Id));
      const int Kind = ExtractCustomFieldKind(Fields.FieldByName("data").AsString());
      if (Kind == -1)
        throw protocol::Exception("Error extract kind(id_cf = " + std::to_string(Id) + ").");
      P.SetParamValue("kind", TDbValue::Integer(Kind));
      P.Execute();
    }
    WriteVersion(P, 39);
    P.Commit();
    P.Disconnect();
  });
}

namespace {

xmlNode *FirstChild(xmlNode *Parent, const char *Name) {
  for (xmlNode *N = Parent ? Parent->children : nullptr; N; N = N->next)
    if (N->type == XML_ELEMENT_NODE && xmlStrcmp(N->name, BAD_CAST Name) == 0)
      return N;
  return nullptr;
}

} // namespace

int ExtractCustomFieldKind(const std::string &Data) {
  if (Data.empty())
    return -1;
  // no network, no entity expansion, no DTD loading
  xmlDoc *Doc = xmlReadMemory(Data.data(), static_cast<int>(Data.size()), nullptr, nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!Doc)
    return -1;
  int Kind = -1;
  xmlNode *Root = xmlDocGetRootElement(Doc);
  if (Root && xmlStrcmp(Root->name, BAD_CAST "OVCF") == 0) {
    xmlNode *N = Root;
    for (const char *Step : {"Body", "CFManager", "Fields", "Field", "Kind"})
      N = FirstChild(N, Step);
    if (N) {
      // the element's own text only: entity references are not followed
      std::string Raw;
      for (xmlNode *C = N->children; C; C = C->next)
        if ((C->type == XML_TEXT_NODE || C->type == XML_CDATA_SECTION_NODE) && C->content)
          Raw += reinterpret_cast<const char *>(C->content);
      const std::string Text = platform::Trim(Raw);
      int V = 0;
      auto [P, Ec] = std::from_chars(Text.data(), Text.data() + Text.size(), V);
      if (!Text.empty() && Ec == std::errc() && P == Text.data() + Text.size())
        Kind = V;
    }
  }
  xmlFreeDoc(Doc);
  return Kind;
}

} // namespace zel::db
