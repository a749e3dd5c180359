#include "protocol/TableCheckData.h"

namespace zel::protocol {

namespace {

bool IsBlank(char C) {
  const auto U = static_cast<unsigned char>(C);
  return U >= 1 && U <= 32;
}

bool NeedsQuotes(const std::string &Cell) {
  for (const char C : Cell)
    if (static_cast<unsigned char>(C) <= 32 || C == '"' || C == ',')
      return true;
  return false;
}

} // namespace

std::vector<std::string> SplitCommaText(const std::string &Text) {
  std::vector<std::string> Cells;
  size_t P = 0;
  const size_t N = Text.size();
  while (P < N && IsBlank(Text[P]))
    ++P;
  if (P >= N)
    return Cells;
  for (;;) {
    std::string Cell;
    if (P < N && Text[P] == '"') {
      ++P;
      while (P < N) {
        if (Text[P] == '"') {
          if (P + 1 < N && Text[P + 1] == '"') {
            Cell += '"';
            P += 2;
            continue;
          }
          ++P;
          break;
        }
        Cell += Text[P++];
      }
    } else {
      while (P < N && Text[P] != ',' && static_cast<unsigned char>(Text[P]) > 32)
        Cell += Text[P++];
    }
    Cells.push_back(std::move(Cell));
    while (P < N && IsBlank(Text[P]))
      ++P;
    if (P >= N)
      break;
    if (Text[P] == ',') {
      ++P;
      while (P < N && IsBlank(Text[P]))
        ++P;
      if (P >= N) {
        Cells.emplace_back(); // a comma at the very end
        break;
      }
    }
  }
  return Cells;
}

std::string JoinCommaText(const std::vector<std::string> &Cells) {
  if (Cells.size() == 1 && Cells[0].empty())
    return "\"\"";
  std::string Out;
  for (size_t I = 0; I < Cells.size(); ++I) {
    if (I > 0)
      Out += ',';
    const std::string &C = Cells[I];
    if (!NeedsQuotes(C)) {
      Out += C;
      continue;
    }
    Out += '"';
    for (const char Ch : C) {
      if (Ch == '"')
        Out += '"';
      Out += Ch;
    }
    Out += '"';
  }
  return Out;
}

void TTableCheckData::SetCell(int Row, int Column, const std::string &Text) {
  if (Row < 0 || Column < 0)
    return;
  const int Before = RowCount();
  const bool Grows = Row >= Before;
  if (Grows) {
    OnChange(TCheckTableChange::RowsAboutToBeInserted, Before, Row);
    FRows.resize(static_cast<size_t>(Row) + 1);
  }
  std::vector<std::string> Cells = SplitCommaText(FRows[Row]);
  while (static_cast<int>(Cells.size()) <= Column)
    Cells.emplace_back();
  Cells[Column] = Text;
  std::string Joined = JoinCommaText(Cells);
  const bool Changed = Joined != FRows[Row];
  FRows[Row] = std::move(Joined);
  if (Grows)
    OnChange(TCheckTableChange::RowsInserted, Before, Row);
  else if (Changed)
    OnChange(TCheckTableChange::RowChanged, Row, Row);
}

std::string TTableCheckData::GetCell(int Row, int Column) const {
  if (Row < 0 || Row >= RowCount() || Column < 0)
    return {};
  const std::vector<std::string> Cells = SplitCommaText(FRows[Row]);
  return Column < static_cast<int>(Cells.size()) ? Cells[Column] : std::string();
}

void TTableCheckData::Clear() {
  OnChange(TCheckTableChange::AboutToReset, -1, -1);
  FRows.clear();
  OnChange(TCheckTableChange::Reset, -1, -1);
}

void TTableCheckData::DeleteRow(int Row) {
  if (Row < 0 || Row >= RowCount())
    return;
  OnChange(TCheckTableChange::RowsAboutToBeRemoved, Row, Row);
  FRows.erase(FRows.begin() + Row);
  OnChange(TCheckTableChange::RowsRemoved, Row, Row);
}

void TTableCheckData::DataChanged() {
  OnChange(TCheckTableChange::AboutToReset, -1, -1);
  OnChange(TCheckTableChange::Reset, -1, -1);
}

bool TTableCheckData::IsChecked(int Row) const { return GetCell(Row, 0) == "true"; }

void TTableCheckData::SetChecked(int Row, bool Checked) {
  SetCell(Row, 0, Checked ? "true" : "false");
}

bool TTableCheckData::IsAnyChecked() const {
  for (int I = 0; I < RowCount(); ++I)
    if (IsChecked(I))
      return true;
  return false;
}

} // namespace zel::protocol
