#include "client/core/ArchXML.h"

#include "client/core/Convert.h"

#include <algorithm>

namespace zel::client {

void TArchXML::WriteBool(const std::string &Name, bool Value) {
  FNode.AddTextElement(Name, Value ? "1" : "0");
}

void TArchXML::WriteInteger(const std::string &Name, long long Value) {
  FNode.AddTextElement(Name, IntToText(Value));
}

void TArchXML::WriteFloat(const std::string &Name, double Value) {
  FNode.AddTextElement(Name, FloatToText(Value));
}

void TArchXML::WriteDate(const std::string &Name, double Value) {
  if (FNode)
    FNode.AddTextElement(Name, DateToText(Value));
}

void TArchXML::WriteTime(const std::string &Name, double Value) {
  if (FNode)
    FNode.AddTextElement(Name, TimeToText(Value));
}

void TArchXML::WriteDateTime(const std::string &Name, double Value) {
  if (FNode)
    FNode.AddTextElement(Name, DateTimeToFixedText(Value, 'T'));
}

void TArchXML::WriteString(const std::string &Name, const std::string &Text) {
  std::string T = Text;
  T.erase(std::remove(T.begin(), T.end(), '\v'), T.end());
  FNode.AddCDataElement(Name, T);
}

void TArchXML::WriteVariant(const std::string &Name, const TVariant &Value) {
  switch (Value.Type()) {
  case TVariantType::vtString: WriteString(Name, Value.AsString()); break;
  case TVariantType::vtDate: WriteDateTime(Name, Value.AsFloat()); break;
  case TVariantType::vtFloat:
  case TVariantType::vtCurrency: WriteFloat(Name, Value.AsFloat()); break;
  case TVariantType::vtInteger: WriteInteger(Name, Value.AsInteger()); break;
  case TVariantType::vtBoolean: WriteBool(Name, Value.AsBool()); break;
  case TVariantType::vtNull: FNode.AddElement(Name); break;
  case TVariantType::vtEmpty: break;
  }
}

bool TArchXML::ReadBool(const std::string &Name) const {
  return FNode.FirstChild(Name).Text() == "1";
}

std::string TArchXML::ReadString(const std::string &Name) const {
  return FNode.FirstChild(Name).Text();
}

std::string TArchXML::RequiredText(const std::string &Name) const {
  TXmlNode C = FNode.FirstChild(Name);
  if (!C)
    throw EConvertError("The element \"" + Name + "\" is missing");
  return C.Text();
}

long long TArchXML::ReadInteger(const std::string &Name) const {
  if (!FNode)
    return 0;
  long long V = 0;
  return TryTextToInt(RequiredText(Name), V) ? V : 0;
}

double TArchXML::ReadDate(const std::string &Name) const {
  return FNode ? TextToDate(RequiredText(Name)) : 0.0;
}

double TArchXML::ReadTime(const std::string &Name) const {
  return FNode ? TextToTime(RequiredText(Name)) : 0.0;
}

double TArchXML::ReadDateTime(const std::string &Name) const {
  if (!FNode)
    return 0.0;
  std::string T = RequiredText(Name);
  std::replace(T.begin(), T.end(), 'T', ' ');
  return TextToDateTime(T);
}

double TArchXML::ReadFloat(const std::string &Name) const {
  return FNode ? TextToFloat(RequiredText(Name)) : 0.0;
}

} // namespace zel::client
