// The one small XML DOM of the client, on libxml2, shared by the filter,
// custom-field, recurrence, layout and report documents. It reads outside
// XML safely (no network, no DTD loading, no entity expansion) and always
// writes well-formed XML 1.0: characters XML 1.0 forbids (and bytes that are
// not UTF-8) are dropped, and "]]>" inside a CDATA text is split over two
// sections. Texts are UTF-8 bytes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/Exception.h"

struct _xmlDoc;
struct _xmlNode;

namespace zel::client {

// An XML text that does not parse, an invalid element or attribute name, or
// a file that cannot be read or written. what() is the text to show.
class EXmlError : public platform::Exception {
public:
  using platform::Exception::Exception;
};

// A handle on one element of a TXmlDoc (not owning). A default handle is
// "none": every writer on it does nothing and every reader gives none or "".
// A handle stays valid while its document lives and is not cleared or reloaded.
// Same thread rule as its document.
class TXmlNode {
public:
  TXmlNode() = default;
  explicit TXmlNode(_xmlNode *Node) : FNode(Node) {}

  bool IsNull() const { return FNode == nullptr; }
  explicit operator bool() const { return FNode != nullptr; }
  bool operator==(const TXmlNode &Other) const = default;
  _xmlNode *Handle() const { return FNode; }

  // The element's name; "" for none.
  std::string Name() const;

  // Appends a child element Name and returns it (none on a none handle).
  // Throws EXmlError when Name is not a valid XML name.
  TXmlNode AddElement(const std::string &Name);
  // Appends a child element Name holding Text as ordinary character data.
  TXmlNode AddTextElement(const std::string &Name, const std::string &Text);
  // Appends a child element Name holding Text as CDATA (an empty text gives
  // an empty CDATA section).
  TXmlNode AddCDataElement(const std::string &Name, const std::string &Text);

  // Replaces the element's content by Text as character data.
  void SetText(const std::string &Text);
  // Appends Text to the element's content as CDATA section(s).
  void AppendCData(const std::string &Text);
  // The character data and CDATA of the element and all its descendants, in
  // document order; entity references contribute nothing. "" for none.
  std::string Text() const;

  // First child element named Name (exact, case-sensitive); none when absent.
  TXmlNode FirstChild(const std::string &Name) const;
  // First child element of any name; none when it has none.
  TXmlNode FirstElement() const;
  // Child elements in document order, all of them or those named Name.
  std::vector<TXmlNode> Elements() const;
  std::vector<TXmlNode> Elements(const std::string &Name) const;
  // The parent element; none at the root.
  TXmlNode Parent() const;

  bool HasAttribute(const std::string &Name) const;
  // The attribute's value; "" when absent.
  std::string Attribute(const std::string &Name) const;
  // Throws EXmlError when Name is not a valid XML name.
  void SetAttribute(const std::string &Name, const std::string &Value);

  // Removes every child (elements, texts, CDATA) of the element.
  void RemoveChildren();

private:
  _xmlNode *FNode = nullptr;
};

// An XML document that owns its tree. Written with the declaration
// <?xml version="1.0" encoding="utf-8"?> and, by default, indented.
// Not thread-safe: one owner at a time (one thread).
class TXmlDoc {
public:
  TXmlDoc();
  ~TXmlDoc();
  TXmlDoc(const TXmlDoc &) = delete;
  TXmlDoc &operator=(const TXmlDoc &) = delete;

  // Empties the document (no root). Every handle into it becomes invalid.
  void Clear();
  // True when the document has no root element.
  bool IsEmpty() const;
  // The root element; none when empty.
  TXmlNode Root() const;
  // Clears the document and gives it a new root element Name.
  // Throws EXmlError when Name is not a valid XML name.
  TXmlNode CreateRoot(const std::string &Name);

  // Replaces the document by the parse of Text. An empty Text (or one of
  // blanks only) gives an empty document. Blank text between elements is
  // dropped. Throws EXmlError with the parser's message and line when Text
  // is not well-formed; the document is then empty.
  void LoadFromString(const std::string &Text);
  // The document's text; "" when empty.
  std::string SaveToString(bool Indent = true) const;

  // Reads and parses a file. Throws EXmlError when it cannot be read or parsed.
  void LoadFromFile(const std::string &FileName);
  // Writes the document to FileName atomically (temporary file, then rename).
  // Throws EXmlError when it cannot be written; the old file then stays.
  void SaveToFile(const std::string &FileName, bool Indent = true) const;

  _xmlDoc *Handle() const { return FDoc; }

private:
  _xmlDoc *FDoc = nullptr;
};

// The frame shared by the filter, custom-field and recurrence documents:
// clears Doc, creates the root RootName with "Header" holding "Version" "1",
// then "Body"; returns the Body element.
TXmlNode CreateDocumentFrame(TXmlDoc &Doc, const std::string &RootName);
// The "Body" element of a framed document whose root is named RootName;
// none when the document is empty, has another root or no "Body". The
// version is not checked.
TXmlNode FindDocumentBody(const TXmlDoc &Doc, const std::string &RootName);

// Text with every character XML 1.0 forbids removed (controls other than tab,
// LF and CR; U+FFFE, U+FFFF; surrogates) and every byte that does not start a
// valid UTF-8 sequence dropped. What every writer of TXmlNode applies.
std::string XmlSafeText(const std::string &Text);

} // namespace zel::client
