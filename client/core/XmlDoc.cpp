#include "client/core/XmlDoc.h"

#include "platform/IniFile.h"

#include <algorithm>
#include <climits>
#include <fstream>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <memory>
#include <sstream>

namespace zel::client {

namespace {

const xmlChar *X(const std::string &S) { return reinterpret_cast<const xmlChar *>(S.c_str()); }

std::string FromX(const xmlChar *S) {
  return S ? reinterpret_cast<const char *>(S) : std::string();
}

void CheckName(const std::string &Name) {
  if (Name.empty() || xmlValidateName(X(Name), 0) != 0)
    throw EXmlError("Invalid XML name \"" + Name + "\"");
}

// Only the character data of texts and CDATA sections: an entity reference
// left in the tree by the parser is never expanded here.
void CollectText(const xmlNode *Node, std::string &Out) {
  for (const xmlNode *C = Node->children; C; C = C->next) {
    if (C->type == XML_TEXT_NODE || C->type == XML_CDATA_SECTION_NODE)
      Out += FromX(C->content);
    else if (C->type == XML_ELEMENT_NODE)
      CollectText(C, Out);
  }
}

// Length of the valid UTF-8 sequence at S[I] and its code point; 0 when invalid.
size_t DecodeUtf8(const std::string &S, size_t I, char32_t &Cp) {
  auto B = [&](size_t K) { return static_cast<unsigned char>(S[K]); };
  unsigned char C = B(I);
  size_t Len;
  char32_t Min;
  if (C < 0x80) {
    Cp = C;
    return 1;
  } else if ((C & 0xE0) == 0xC0) {
    Len = 2, Cp = C & 0x1F, Min = 0x80;
  } else if ((C & 0xF0) == 0xE0) {
    Len = 3, Cp = C & 0x0F, Min = 0x800;
  } else if ((C & 0xF8) == 0xF0) {
    Len = 4, Cp = C & 0x07, Min = 0x10000;
  } else {
    return 0;
  }
  if (I + Len > S.size())
    return 0;
  for (size_t K = 1; K < Len; ++K) {
    if ((B(I + K) & 0xC0) != 0x80)
      return 0;
    Cp = (Cp << 6) | (B(I + K) & 0x3F);
  }
  if (Cp < Min || Cp > 0x10FFFF || (Cp >= 0xD800 && Cp <= 0xDFFF))
    return 0;
  return Len;
}

bool XmlAllowed(char32_t Cp) {
  return Cp == 0x9 || Cp == 0xA || Cp == 0xD || (Cp >= 0x20 && Cp <= 0xD7FF) ||
         (Cp >= 0xE000 && Cp <= 0xFFFD) || (Cp >= 0x10000 && Cp <= 0x10FFFF);
}

void AddChild(xmlNode *Parent, xmlNode *Child) {
  if (!Child || !xmlAddChild(Parent, Child)) {
    xmlFreeNode(Child);
    throw std::bad_alloc();
  }
}

} // namespace

std::string XmlSafeText(const std::string &Text) {
  std::string Out;
  Out.reserve(Text.size());
  for (size_t I = 0; I < Text.size();) {
    char32_t Cp = 0;
    size_t Len = DecodeUtf8(Text, I, Cp);
    if (Len == 0) {
      ++I;
      continue;
    }
    if (XmlAllowed(Cp))
      Out.append(Text, I, Len);
    I += Len;
  }
  return Out;
}

// ---- TXmlNode

std::string TXmlNode::Name() const { return FNode ? FromX(FNode->name) : std::string(); }

TXmlNode TXmlNode::AddElement(const std::string &Name) {
  if (!FNode)
    return {};
  CheckName(Name);
  xmlNode *E = xmlNewDocNode(FNode->doc, nullptr, X(Name), nullptr);
  AddChild(FNode, E);
  return TXmlNode(E);
}

TXmlNode TXmlNode::AddTextElement(const std::string &Name, const std::string &Text) {
  TXmlNode E = AddElement(Name);
  E.SetText(Text);
  return E;
}

TXmlNode TXmlNode::AddCDataElement(const std::string &Name, const std::string &Text) {
  TXmlNode E = AddElement(Name);
  E.AppendCData(Text);
  return E;
}

void TXmlNode::SetText(const std::string &Text) {
  if (!FNode)
    return;
  RemoveChildren();
  std::string Safe = XmlSafeText(Text);
  if (!Safe.empty())
    AddChild(FNode, xmlNewDocTextLen(FNode->doc, X(Safe), static_cast<int>(Safe.size())));
}

void TXmlNode::AppendCData(const std::string &Text) {
  if (!FNode)
    return;
  std::string Safe = XmlSafeText(Text);
  // "]]>" would end the section: the "]]" stays in one section, ">" opens the
  // next. A parser turns CR inside CDATA into LF, so each CR goes between two
  // sections as a character reference and the text reads back unchanged.
  size_t Pos = 0;
  while (true) {
    size_t End = Safe.find("]]>", Pos);
    size_t Cr = Safe.find('\r', Pos);
    size_t Stop = std::min(End == std::string::npos ? Safe.size() : End + 2, Cr);
    if (Stop > Pos || Safe.empty())
      AddChild(FNode, xmlNewCDataBlock(FNode->doc, X(Safe) + Pos, static_cast<int>(Stop - Pos)));
    if (Stop == Cr) {
      AddChild(FNode, xmlNewDocTextLen(FNode->doc, X("\r"), 1));
      Pos = Cr + 1;
    } else if (End != std::string::npos) {
      Pos = End + 2;
    } else {
      break;
    }
  }
}

std::string TXmlNode::Text() const {
  std::string Out;
  if (FNode)
    CollectText(FNode, Out);
  return Out;
}

TXmlNode TXmlNode::FirstChild(const std::string &Name) const {
  if (!FNode)
    return {};
  for (xmlNode *C = FNode->children; C; C = C->next)
    if (C->type == XML_ELEMENT_NODE && Name == FromX(C->name))
      return TXmlNode(C);
  return {};
}

TXmlNode TXmlNode::FirstElement() const {
  if (!FNode)
    return {};
  for (xmlNode *C = FNode->children; C; C = C->next)
    if (C->type == XML_ELEMENT_NODE)
      return TXmlNode(C);
  return {};
}

std::vector<TXmlNode> TXmlNode::Elements() const {
  std::vector<TXmlNode> Out;
  if (FNode)
    for (xmlNode *C = FNode->children; C; C = C->next)
      if (C->type == XML_ELEMENT_NODE)
        Out.emplace_back(C);
  return Out;
}

std::vector<TXmlNode> TXmlNode::Elements(const std::string &Name) const {
  std::vector<TXmlNode> Out;
  if (FNode)
    for (xmlNode *C = FNode->children; C; C = C->next)
      if (C->type == XML_ELEMENT_NODE && Name == FromX(C->name))
        Out.emplace_back(C);
  return Out;
}

TXmlNode TXmlNode::Parent() const {
  if (!FNode || !FNode->parent || FNode->parent->type != XML_ELEMENT_NODE)
    return {};
  return TXmlNode(FNode->parent);
}

bool TXmlNode::HasAttribute(const std::string &Name) const {
  return FNode && xmlHasProp(FNode, X(Name)) != nullptr;
}

std::string TXmlNode::Attribute(const std::string &Name) const {
  if (!FNode)
    return {};
  xmlAttr *A = xmlHasProp(FNode, X(Name));
  std::string Out;
  if (A)
    for (xmlNode *C = A->children; C; C = C->next)
      if (C->type == XML_TEXT_NODE)
        Out += FromX(C->content);
  return Out;
}

void TXmlNode::SetAttribute(const std::string &Name, const std::string &Value) {
  if (!FNode)
    return;
  CheckName(Name);
  if (!xmlSetProp(FNode, X(Name), X(XmlSafeText(Value))))
    throw std::bad_alloc();
}

void TXmlNode::RemoveChildren() {
  if (!FNode)
    return;
  xmlNode *C = FNode->children;
  while (C) {
    xmlNode *Next = C->next;
    xmlUnlinkNode(C);
    xmlFreeNode(C);
    C = Next;
  }
}

// ---- TXmlDoc

TXmlDoc::TXmlDoc() { Clear(); }

TXmlDoc::~TXmlDoc() {
  if (FDoc)
    xmlFreeDoc(FDoc);
}

void TXmlDoc::Clear() {
  xmlDoc *D = xmlNewDoc(X("1.0"));
  if (!D)
    throw std::bad_alloc();
  if (FDoc)
    xmlFreeDoc(FDoc);
  FDoc = D;
}

bool TXmlDoc::IsEmpty() const { return xmlDocGetRootElement(FDoc) == nullptr; }

TXmlNode TXmlDoc::Root() const { return TXmlNode(xmlDocGetRootElement(FDoc)); }

TXmlNode TXmlDoc::CreateRoot(const std::string &Name) {
  CheckName(Name);
  Clear();
  xmlNode *R = xmlNewDocNode(FDoc, nullptr, X(Name), nullptr);
  if (!R)
    throw std::bad_alloc();
  xmlDocSetRootElement(FDoc, R);
  return TXmlNode(R);
}

void TXmlDoc::LoadFromString(const std::string &Text) {
  Clear();
  if (Text.find_first_not_of(" \t\r\n") == std::string::npos)
    return;
  if (Text.size() > static_cast<size_t>(INT_MAX))
    throw EXmlError("XML document too large");
  std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> Ctxt(xmlNewParserCtxt(),
                                                                  xmlFreeParserCtxt);
  if (!Ctxt)
    throw std::bad_alloc();
  // No network, no DTD loading, no entity substitution: an outside document
  // can neither reach a file or a host nor grow through its entities.
  const int Options =
      XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  xmlDoc *D = xmlCtxtReadMemory(Ctxt.get(), Text.data(), static_cast<int>(Text.size()), nullptr,
                                nullptr, Options);
  if (!D || !Ctxt->wellFormed) {
    std::string Msg = "Invalid XML document";
    const xmlError *E = xmlCtxtGetLastError(Ctxt.get());
    if (E && E->message) {
      std::string M = E->message;
      while (!M.empty() && (M.back() == '\n' || M.back() == ' '))
        M.pop_back();
      Msg += " (line " + std::to_string(E->line) + "): " + M;
    }
    if (D)
      xmlFreeDoc(D);
    throw EXmlError(Msg);
  }
  xmlFreeDoc(FDoc);
  FDoc = D;
}

std::string TXmlDoc::SaveToString(bool Indent) const {
  if (IsEmpty())
    return {};
  xmlChar *Mem = nullptr;
  int Size = 0;
  xmlDocDumpFormatMemoryEnc(FDoc, &Mem, &Size, "utf-8", Indent ? 1 : 0);
  if (!Mem)
    throw std::bad_alloc();
  std::string Out(reinterpret_cast<const char *>(Mem), static_cast<size_t>(Size));
  xmlFree(Mem);
  return Out;
}

void TXmlDoc::LoadFromFile(const std::string &FileName) {
  std::ifstream In(FileName, std::ios::binary);
  if (!In)
    throw EXmlError("Cannot open the XML file \"" + FileName + "\"");
  std::ostringstream Buf;
  Buf << In.rdbuf();
  if (In.bad())
    throw EXmlError("Cannot read the XML file \"" + FileName + "\"");
  LoadFromString(Buf.str());
}

void TXmlDoc::SaveToFile(const std::string &FileName, bool Indent) const {
  try {
    platform::WriteFileAtomic(FileName, SaveToString(Indent), 0644);
  } catch (const platform::EIniError &E) {
    throw EXmlError(E.what());
  }
}

// ---- document frame

TXmlNode CreateDocumentFrame(TXmlDoc &Doc, const std::string &RootName) {
  TXmlNode Root = Doc.CreateRoot(RootName);
  Root.AddElement("Header").AddTextElement("Version", "1");
  return Root.AddElement("Body");
}

TXmlNode FindDocumentBody(const TXmlDoc &Doc, const std::string &RootName) {
  TXmlNode Root = Doc.Root();
  if (Root.Name() != RootName)
    return {};
  return Root.FirstChild("Body");
}

} // namespace zel::client
