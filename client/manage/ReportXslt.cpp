#include "client/manage/ReportXslt.h"

#include <libexslt/exslt.h>
#include <libxml/parser.h>
#include <libxml/uri.h>
#include <libxml/xmlerror.h>
#include <libxslt/documents.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace zel::client {

namespace {

// The messages of one call, and whether a refused step stopped it.
struct TXsltErrors {
  std::string Text;
  bool Refused = false;
};
thread_local TXsltErrors *CurrentErrors = nullptr;

void CollectError(void *Context, const char *Format, ...) {
  auto *E = static_cast<TXsltErrors *>(Context);
  if (!E)
    return;
  char Buffer[1024];
  va_list Args;
  va_start(Args, Format);
  std::vsnprintf(Buffer, sizeof Buffer, Format, Args);
  va_end(Args);
  if (E->Text.size() < 8192)
    E->Text += Buffer;
}

// Every refused step ends the transform: a report that silently lacks a
// part (or silently skipped a write) would look like a whole one.
int Refuse(xsltSecurityPrefsPtr, xsltTransformContextPtr Ctxt, const char *Value) {
  if (CurrentErrors) {
    CurrentErrors->Refused = true;
    CurrentErrors->Text += std::string("Access refused by the report's security settings: ") +
                           (Value ? Value : "") + "\n";
  }
  if (Ctxt)
    Ctxt->state = XSLT_STATE_STOPPED;
  return 0;
}

bool IsNetworkUri(const xmlChar *URI) {
  if (!URI)
    return false;
  xmlURIPtr U = xmlParseURI(reinterpret_cast<const char *>(URI));
  if (!U) // not even a URI: no file name either
    return true;
  const bool Remote = U->scheme && std::string(U->scheme) != "file";
  xmlFreeURI(U);
  return Remote;
}

// The loader of templates and of document(): local files only, no DTD
// loading, no entity expansion, no network.
xmlDocPtr SafeLoader(const xmlChar *URI, xmlDictPtr Dict, int, void *, xsltLoadType) {
  if (IsNetworkUri(URI)) {
    Refuse(nullptr, nullptr, reinterpret_cast<const char *>(URI));
    return nullptr;
  }
  xmlParserCtxtPtr P = xmlNewParserCtxt();
  if (!P)
    return nullptr;
  if (Dict) {
    // Included templates and loaded documents share the dictionary of the
    // template or transform that loads them, as libxslt expects.
    if (P->dict)
      xmlDictFree(P->dict);
    P->dict = Dict;
    xmlDictReference(Dict);
  }
  xmlDocPtr Doc = xmlCtxtReadFile(P, reinterpret_cast<const char *>(URI), nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOCDATA);
  xmlFreeParserCtxt(P);
  return Doc;
}

xsltSecurityPrefsPtr Prefs() {
  static xsltSecurityPrefsPtr P = [] {
    xsltSecurityPrefsPtr S = xsltNewSecurityPrefs();
    xsltSetSecurityPrefs(S, XSLT_SECPREF_WRITE_FILE, Refuse);
    xsltSetSecurityPrefs(S, XSLT_SECPREF_CREATE_DIRECTORY, Refuse);
    xsltSetSecurityPrefs(S, XSLT_SECPREF_READ_NETWORK, Refuse);
    xsltSetSecurityPrefs(S, XSLT_SECPREF_WRITE_NETWORK, Refuse);
    return S;
  }();
  return P;
}

void InitOnce() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    exsltRegisterAll();
    xsltSetLoaderFunc(SafeLoader);
    // Includes and imports of a template are checked by the defaults.
    xsltSetDefaultSecurityPrefs(Prefs());
  });
}

// Routes libxml2's and libxslt's messages into Errors while it lives.
class TErrorScope {
public:
  explicit TErrorScope(TXsltErrors &Errors)
      : FOld(CurrentErrors), FXmlFunc(xmlGenericError), FXmlContext(xmlGenericErrorContext),
        FXsltFunc(xsltGenericError), FXsltContext(xsltGenericErrorContext) {
    CurrentErrors = &Errors;
    xmlSetGenericErrorFunc(&Errors, CollectError);
    xsltSetGenericErrorFunc(&Errors, CollectError);
  }
  ~TErrorScope() {
    xmlSetGenericErrorFunc(FXmlContext, FXmlFunc);
    xsltSetGenericErrorFunc(FXsltContext, FXsltFunc);
    CurrentErrors = FOld;
  }

private:
  TXsltErrors *FOld;
  xmlGenericErrorFunc FXmlFunc;
  void *FXmlContext;
  xmlGenericErrorFunc FXsltFunc;
  void *FXsltContext;
};

std::string Trimmed(std::string S) {
  while (!S.empty() && (S.back() == '\n' || S.back() == '\r' || S.back() == ' '))
    S.pop_back();
  return S;
}

} // namespace

TReportXslt::TReportXslt(const std::string &FileName) {
  InitOnce();
  TXsltErrors Errors;
  TErrorScope Scope(Errors);
  xmlDocPtr Doc = SafeLoader(reinterpret_cast<const xmlChar *>(FileName.c_str()), nullptr, 0,
                             nullptr, XSLT_LOAD_START);
  if (!Doc)
    throw EReportXsltError("The template \"" + FileName +
                           "\" cannot be read: " + Trimmed(Errors.Text));
  FStyle = xsltParseStylesheetDoc(Doc); // owns Doc from here, also on failure
  if (!FStyle || FStyle->errors > 0 || Errors.Refused) {
    if (FStyle)
      xsltFreeStylesheet(FStyle);
    else
      xmlFreeDoc(Doc);
    FStyle = nullptr;
    throw EReportXsltError("The template \"" + FileName +
                           "\" is not a valid XSLT template: " + Trimmed(Errors.Text));
  }
}

TReportXslt::~TReportXslt() {
  if (FStyle)
    xsltFreeStylesheet(FStyle);
}

std::string TReportXslt::Transform(const TXmlDoc &Doc) const {
  TXsltErrors Errors;
  TErrorScope Scope(Errors);
  xsltTransformContextPtr Ctxt = xsltNewTransformContext(FStyle, Doc.Handle());
  if (!Ctxt)
    throw EReportXsltError("The report transform cannot start.");
  xsltSetCtxtSecurityPrefs(Prefs(), Ctxt);
  xsltSetTransformErrorFunc(Ctxt, &Errors, CollectError);
  xmlDocPtr Result = xsltApplyStylesheetUser(FStyle, Doc.Handle(), nullptr, nullptr, nullptr, Ctxt);
  const bool Failed = !Result || Ctxt->state != XSLT_STATE_OK || Errors.Refused;
  xsltFreeTransformContext(Ctxt);
  if (Failed) {
    if (Result)
      xmlFreeDoc(Result);
    throw EReportXsltError("The report transform failed: " + Trimmed(Errors.Text));
  }
  xmlChar *Buffer = nullptr;
  int Size = 0;
  const int Rc = xsltSaveResultToString(&Buffer, &Size, Result, FStyle);
  xmlFreeDoc(Result);
  std::string Out;
  if (Buffer) {
    Out.assign(reinterpret_cast<const char *>(Buffer), size_t(Size));
    xmlFree(Buffer);
  }
  if (Rc < 0)
    throw EReportXsltError("The report transform's result cannot be written.");
  return Out;
}

} // namespace zel::client
