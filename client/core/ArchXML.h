// Typed values as child elements of one XML node, in one fixed text form per
// type whatever the user's locale: booleans "1"/"0", integers in decimal,
// floats with "." (up to 15 significant digits), dates "yyyy-mm-dd", times
// "hh:nn:ss", date-times "yyyy-mm-ddThh:nn:ss", texts as CDATA.
#pragma once

#include "client/core/Variant.h"
#include "client/core/XmlDoc.h"

#include <string>

namespace zel::client {

// Writes and reads the typed children of Node (not owned; may be none).
// Same thread rule as the node's document.
class TArchXML {
public:
  explicit TArchXML(TXmlNode Node = {}) : FNode(Node) {}
  void SetNode(TXmlNode Node) { FNode = Node; }
  TXmlNode Node() const { return FNode; }

  // Each writer appends a new child element Name holding the value's text
  // form (writing a name twice gives two children); with no node they do
  // nothing. Throw EXmlError when Name is not a valid XML name, and the date
  // writers EConvertError for a value outside the years 1..9999.
  void WriteBool(const std::string &Name, bool Value);
  void WriteInteger(const std::string &Name, long long Value);
  void WriteFloat(const std::string &Name, double Value);
  void WriteDate(const std::string &Name, double Value);
  void WriteTime(const std::string &Name, double Value);
  void WriteDateTime(const std::string &Name, double Value);
  // A CDATA section of Text with every vertical tab (code 11) removed.
  void WriteString(const std::string &Name, const std::string &Text);
  // By the value's type: text as WriteString, date as WriteDateTime, float
  // and currency as WriteFloat, integer as WriteInteger, boolean as
  // WriteBool, null as an empty element; nothing for an empty value.
  void WriteVariant(const std::string &Name, const TVariant &Value);

  // Readers take the first child element Name. With no node: false, "" or 0.
  // True exactly when the text is "1"; false when the child is missing.
  bool ReadBool(const std::string &Name) const;
  // The child's text; "" when missing.
  std::string ReadString(const std::string &Name) const;
  // The text as a decimal integer, 0 when it is not one. Throws
  // EConvertError when the child is missing.
  long long ReadInteger(const std::string &Name) const;
  // Throw EConvertError when the child is missing or its text does not parse
  // in the fixed form; ReadDateTime first replaces every "T" by a blank.
  double ReadDate(const std::string &Name) const;
  double ReadTime(const std::string &Name) const;
  double ReadDateTime(const std::string &Name) const;
  double ReadFloat(const std::string &Name) const;

private:
  std::string RequiredText(const std::string &Name) const;

  TXmlNode FNode;
};

} // namespace zel::client
