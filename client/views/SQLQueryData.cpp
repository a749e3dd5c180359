#include "client/views/SQLQueryData.h"

#include "platform/Text.h"

namespace zel::client {

namespace {

bool SameName(const std::string &A, const std::string &B) {
  return platform::UpperAscii(A) == platform::UpperAscii(B);
}

} // namespace

std::string TNameValueList::Value(const std::string &Name) const {
  for (const auto &[N, V] : FLines)
    if (SameName(N, Name))
      return V;
  return {};
}

bool TNameValueList::Contains(const std::string &Name) const {
  for (const auto &Line : FLines)
    if (SameName(Line.first, Name))
      return true;
  return false;
}

void TNameValueList::SetValue(const std::string &Name, const std::string &Value) {
  for (auto It = FLines.begin(); It != FLines.end(); ++It)
    if (SameName(It->first, Name)) {
      if (Value.empty())
        FLines.erase(It);
      else
        It->second = Value;
      return;
    }
  if (!Value.empty())
    FLines.emplace_back(Name, Value);
}

TSQLQueryData::TSQLQueryData() { SetSelectItem("*", "1"); }

void TSQLQueryData::SetSelectItem(const std::string &Name, const std::string &Value) {
  FSelectItems[platform::UpperAscii(Name)] = Value;
}

std::string TSQLQueryData::GetSelectItem(const std::string &Name) const {
  auto It = FSelectItems.find(platform::UpperAscii(Name));
  return It == FSelectItems.end() ? std::string() : It->second;
}

namespace {

// Column names that are reserved words in Firebird 3 go quoted.
std::string SelectName(const std::string &Name) { return Name == "START" ? "\"START\"" : Name; }

} // namespace

std::string TSQLQueryData::GetSelectList() const {
  std::string Out;
  for (const auto &[Key, Value] : FSelectItems) {
    const std::string Name = SelectName(Key);
    if (!Out.empty())
      Out += ", ";
    if (Value.empty() || Value == "0") {
      Out += "null as " + Name;
    } else if (Value == "1") {
      if (Name.find('.') == std::string::npos)
        Out += GetViewSQLName() + ".";
      Out += Name;
    } else {
      Out += Value + " as " + Name;
    }
  }
  return Out;
}

void TSQLQueryData::SetJoin(const std::string &Name, const std::string &Clause) {
  FJoins.SetValue(Name, Clause);
}

std::string TSQLQueryData::GetJoins() const {
  std::string Out;
  for (const auto &Line : FJoins.Lines())
    if (!Line.second.empty())
      Out += " " + Line.second;
  return Out;
}

void TSQLQueryData::RemoveJoins(const std::string &Prefix) {
  std::vector<std::string> Names;
  const auto &Lines = FJoins.Lines();
  for (auto It = Lines.rbegin(); It != Lines.rend(); ++It)
    if (It->first.compare(0, Prefix.size(), Prefix) == 0)
      Names.push_back(It->first);
  for (const std::string &Name : Names)
    FJoins.Remove(Name);
}

std::string TSQLQueryData::JoinConditions(const TNameValueList &List) {
  std::string Out;
  bool First = true;
  for (const auto &Line : List.Lines()) {
    if (First)
      Out = Line.second;
    else
      Out += " and (" + Line.second + ")";
    First = false;
  }
  return Out;
}

std::string TSQLQueryData::ProcessOrderByFieldName(const std::string &Field) const {
  const std::string Pair = OrderByFiledPairs.Value(Field);
  return Pair.empty() ? Field : Pair;
}

std::string TSQLQueryData::Text() const {
  std::string S =
      "select " + GetSelectList() + " from " + View + " " + ViewSynonim + " " + GetJoins();
  const std::string W = Where(), H = HardWhere();
  if (!H.empty() && W.empty())
    S += " where " + H;
  else if (!W.empty() && H.empty())
    S += " where " + W;
  else if (!W.empty() && !H.empty())
    S += " where " + W + " and " + H;
  if (!OrderBy.empty())
    S += " order by " + OrderBy;
  return S;
}

} // namespace zel::client
