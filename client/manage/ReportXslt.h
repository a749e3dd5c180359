// TReportXslt: one parsed XSLT 1.0 template and its transform of a report
// document, on libxslt. Templates and the documents they load are read
// without network and without entity expansion; a transform may read local
// files but never writes a file, makes a folder or touches the network:
// such a step stops the transform with an error. The output is serialized
// as the template's xsl:output says. Main thread only (libxslt's error and
// loader hooks are process-wide and set around each call).
#pragma once

#include "client/core/XmlDoc.h"
#include "platform/Exception.h"

#include <string>

struct _xsltStylesheet;

namespace zel::client {

// A template that does not parse or a transform that fails; what() holds
// libxslt's message.
class EReportXsltError : public platform::Exception {
public:
  using platform::Exception::Exception;
};

class TReportXslt {
public:
  // Reads and compiles the template FileName. Throws EReportXsltError when
  // it cannot be read or is not a valid XSLT template.
  explicit TReportXslt(const std::string &FileName);
  ~TReportXslt();
  TReportXslt(const TReportXslt &) = delete;
  TReportXslt &operator=(const TReportXslt &) = delete;

  // The serialized result of the template applied to Doc. Throws
  // EReportXsltError with the processor's message when the transform fails
  // or tries a refused step (writing a file, making a folder, any network).
  std::string Transform(const TXmlDoc &Doc) const;

private:
  _xsltStylesheet *FStyle = nullptr;
};

} // namespace zel::client
