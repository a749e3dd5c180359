#include "widgets/ViewExporter.h"

#include "widgets/GridValues.h"
#include "widgets/GridView.h"
#include "widgets/TreeList.h"

#include <QFile>
#include <QHeaderView>
#include <QSaveFile>

#include <xlsxwriter.h>

#include <map>

namespace zel::widgets {

using protocol::TFieldType;

namespace {

TExportCell CellOf(const TDataSetTableModel &M, int Record, int Column) {
  TExportCell C;
  C.Text = M.DisplayText(Record, Column);
  C.Value = M.Value(Record, Column);
  const TDataColumn &Col = M.Column(Column);
  if (M.DataSet() && Col.FieldIndex >= 0)
    C.Type = M.DataSet()->Field(Col.FieldIndex).DataType();
  return C;
}

TExportCell TextCell(const QString &Text) {
  TExportCell C;
  C.Text = Text;
  return C;
}

bool IsDateType(TFieldType T) {
  return T == protocol::ftDate || T == protocol::ftTime || T == protocol::ftDateTime ||
         T == protocol::ftTimeStamp;
}

} // namespace

TExportTable TViewExporter::FromGrid(const TGridView &Grid) {
  const TGridDataController &G = *Grid.Controller();
  const TDataSetTableModel &M = *G.Model();
  TExportTable T;
  std::vector<int> Cols;
  for (int C : Grid.ColumnOrder())
    if (M.Column(C).Visible) {
      Cols.push_back(C);
      T.Columns.push_back({M.Column(C).Caption, (M.Column(C).Alignment & Qt::AlignRight) != 0});
    }
  auto AddRecord = [&](int Record, int Level) {
    TExportRow R;
    R.Level = Level;
    for (int C : Cols)
      R.Cells.push_back(CellOf(M, Record, C));
    T.Rows.push_back(std::move(R));
  };
  const std::vector<int> &Order = G.SortedRecords();
  if (G.GroupColumns().empty()) {
    for (int Record : Order)
      AddRecord(Record, 0);
  } else {
    // Depth first over the groups with an explicit stack.
    std::vector<int> Stack(G.RootGroups().rbegin(), G.RootGroups().rend());
    while (!Stack.empty()) {
      const int Id = Stack.back();
      Stack.pop_back();
      const TGridGroup &Group = G.Groups().at(size_t(Id));
      TExportRow R;
      R.Kind = TExportRowKind::erGroup;
      R.Level = Group.Level;
      QString Text = G.GroupText(Id);
      const QString Sums = G.GroupRowSummaryText(Id);
      if (!Sums.isEmpty())
        Text += u' ' + Sums;
      R.Cells.push_back(TextCell(Text));
      T.Rows.push_back(std::move(R));
      if (Group.Children.empty()) {
        for (int P = Group.First; P < Group.End && P < int(Order.size()); ++P)
          AddRecord(Order[size_t(P)], Group.Level + 1);
      } else {
        for (auto It = Group.Children.rbegin(); It != Group.Children.rend(); ++It)
          Stack.push_back(*It);
      }
    }
  }
  if (Grid.FooterVisible() && !G.FooterSummaries().empty()) {
    TExportRow R;
    R.Kind = TExportRowKind::erFooter;
    for (int C : Cols) {
      QStringList Parts;
      for (size_t I = 0; I < G.FooterSummaries().size(); ++I) {
        const TSummaryItem &S = G.FooterSummaries()[I];
        if (S.Column == C && S.Kind != skNone)
          Parts << G.SummaryText(S, G.FooterSummary(int(I)));
      }
      R.Cells.push_back(TextCell(Parts.join(QStringLiteral("; "))));
    }
    T.Rows.push_back(std::move(R));
  }
  return T;
}

TExportTable TViewExporter::FromTree(const TTreeList &Tree) {
  const TDataSetTreeModel &M = *Tree.TreeModel();
  TExportTable T;
  std::vector<int> Cols;
  const QHeaderView *H = Tree.header();
  for (int V = 0; V < H->count(); ++V) {
    const int C = H->logicalIndex(V);
    if (Tree.ColumnVisible(C)) {
      Cols.push_back(C);
      const TDataColumn &Col = M.Columns().Column(C);
      T.Columns.push_back({Col.Caption, (Col.Alignment & Qt::AlignRight) != 0});
    }
  }
  std::vector<std::pair<QModelIndex, int>> Stack;
  for (int R = M.rowCount() - 1; R >= 0; --R)
    Stack.emplace_back(M.index(R, 0), 0);
  while (!Stack.empty()) {
    const auto [I, Level] = Stack.back();
    Stack.pop_back();
    TExportRow R;
    R.Level = Level;
    for (int C : Cols)
      R.Cells.push_back(CellOf(M.Columns(), M.RowOf(I), C));
    T.Rows.push_back(std::move(R));
    for (int Child = M.rowCount(I) - 1; Child >= 0; --Child)
      Stack.emplace_back(M.index(Child, 0, I), Level + 1);
  }
  if (Tree.FooterVisible()) {
    TExportRow R;
    R.Kind = TExportRowKind::erFooter;
    for (int C : Cols)
      R.Cells.push_back(TextCell(Tree.FooterText(C)));
    T.Rows.push_back(std::move(R));
  }
  return T;
}

TExportTable TViewExporter::FromEvents(const std::vector<TExportEvent> &Events) {
  TExportTable T;
  std::map<QString, size_t> ColumnOf;
  for (const TExportEvent &E : Events)
    for (const auto &[Caption, Cell] : E.Fields)
      if (ColumnOf.emplace(Caption, T.Columns.size()).second)
        T.Columns.push_back({Caption, false});
  int N = 0;
  for (const TExportEvent &E : Events) {
    TExportRow Head;
    Head.Kind = TExportRowKind::erHeading;
    Head.Cells.push_back(TextCell(QString::asprintf("Event %d", ++N)));
    T.Rows.push_back(std::move(Head));
    TExportRow R;
    R.Cells.resize(T.Columns.size());
    for (const auto &[Caption, Cell] : E.Fields)
      R.Cells[ColumnOf[Caption]] = Cell;
    T.Rows.push_back(std::move(R));
  }
  return T;
}

// --- HTML ---

QByteArray TViewExporter::ToHtml(const TExportTable &Table) {
  auto Esc = [](const QString &S) { return S.toHtmlEscaped(); };
  const int Span = std::max<int>(1, int(Table.Columns.size()));
  QString H;
  H += QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>") +
       Esc(Table.Title) + QStringLiteral("</title>\n</head>\n<body>\n");
  H += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n<thead>\n<tr>");
  for (const TExportColumn &C : Table.Columns)
    H += QStringLiteral("<th>") + Esc(C.Caption) + QStringLiteral("</th>");
  H += QStringLiteral("</tr>\n</thead>\n<tbody>\n");
  for (const TExportRow &R : Table.Rows) {
    const QString Indent =
        R.Level > 0 ? QStringLiteral(" style=\"padding-left:%1px\"").arg(R.Level * 16) : QString();
    switch (R.Kind) {
    case TExportRowKind::erGroup:
    case TExportRowKind::erHeading:
      H += QStringLiteral("<tr class=\"%1\"><td colspan=\"%2\"%3><b>")
               .arg(R.Kind == TExportRowKind::erGroup ? QStringLiteral("group")
                                                      : QStringLiteral("heading"))
               .arg(Span)
               .arg(Indent) +
           Esc(R.Cells.empty() ? QString() : R.Cells[0].Text) + QStringLiteral("</b></td></tr>\n");
      break;
    case TExportRowKind::erData:
    case TExportRowKind::erFooter:
      H += R.Kind == TExportRowKind::erFooter ? QStringLiteral("<tr class=\"footer\">")
                                              : QStringLiteral("<tr>");
      for (size_t I = 0; I < R.Cells.size(); ++I) {
        QString Attr = I == 0 ? Indent : QString();
        if (I < Table.Columns.size() && Table.Columns[I].AlignRight)
          Attr += QStringLiteral(" align=\"right\"");
        const QString Text = Esc(R.Cells[I].Text);
        H += QStringLiteral("<td") + Attr + u'>' +
             (Text.isEmpty() ? QStringLiteral("&nbsp;") : Text) + QStringLiteral("</td>");
      }
      H += QStringLiteral("</tr>\n");
      break;
    }
  }
  H += QStringLiteral("</tbody>\n</table>\n</body>\n</html>\n");
  return H.toUtf8();
}

bool TViewExporter::SaveHtml(const TExportTable &Table, const QString &FileName, QString *Error) {
  QSaveFile F(FileName);
  if (!F.open(QIODevice::WriteOnly) || F.write(ToHtml(Table)) < 0 || !F.commit()) {
    if (Error)
      *Error = F.errorString();
    return false;
  }
  return true;
}

// --- spreadsheet ---

namespace {

// The longest text a spreadsheet cell holds, in characters.
constexpr int MaxCellChars = 32767;

std::string CellText(const QString &Text) {
  QString T = Text;
  if (T.size() > MaxCellChars) {
    qsizetype N = MaxCellChars;
    if (T.at(N - 1).isHighSurrogate())
      --N;
    T.truncate(N);
  }
  return T.toStdString();
}

class TBook {
public:
  explicit TBook(const QString &FileName) {
    lxw_workbook_options Options{};
    Options.constant_memory = LXW_TRUE; // rows go out in order, strings inline
    FBook = workbook_new_opt(FileName.toLocal8Bit().constData(), &Options);
    if (FBook)
      FSheet = workbook_add_worksheet(FBook, nullptr);
  }
  ~TBook() {
    if (FBook)
      workbook_close(FBook);
  }
  bool Ok() const { return FBook && FSheet; }
  lxw_error Close() {
    lxw_workbook *B = FBook;
    FBook = nullptr;
    return workbook_close(B);
  }
  lxw_format *Format(const char *NumFormat, bool Bold, int Indent) {
    const std::string Key =
        std::string(NumFormat ? NumFormat : "") + (Bold ? "|b|" : "|-|") + std::to_string(Indent);
    auto It = FFormats.find(Key);
    if (It != FFormats.end())
      return It->second;
    lxw_format *F = workbook_add_format(FBook);
    if (NumFormat)
      format_set_num_format(F, NumFormat);
    if (Bold)
      format_set_bold(F);
    if (Indent > 0)
      format_set_indent(F, uint8_t(std::min(Indent, 15)));
    FFormats.emplace(Key, F);
    return F;
  }
  lxw_worksheet *Sheet() const { return FSheet; }

private:
  lxw_workbook *FBook = nullptr;
  lxw_worksheet *FSheet = nullptr;
  std::map<std::string, lxw_format *> FFormats;
};

const char *DateFormat(TFieldType T) {
  switch (T) {
  case protocol::ftDate: return "yyyy-mm-dd";
  case protocol::ftTime: return "hh:mm:ss";
  default: return "yyyy-mm-dd hh:mm:ss";
  }
}

} // namespace

bool TViewExporter::SaveXlsx(const TExportTable &Table, const QString &FileName, QString *Error) {
  TBook Book(FileName);
  if (!Book.Ok()) {
    if (Error)
      *Error = QStringLiteral("Cannot create the workbook \"%1\".").arg(FileName);
    return false;
  }
  lxw_worksheet *S = Book.Sheet();
  lxw_error Failed = LXW_NO_ERROR;
  auto Check = [&](lxw_error E) {
    if (E != LXW_NO_ERROR && Failed == LXW_NO_ERROR)
      Failed = E;
  };
  lxw_row_t Row = 0;
  for (size_t C = 0; C < Table.Columns.size(); ++C)
    Check(worksheet_write_string(S, Row, lxw_col_t(C), CellText(Table.Columns[C].Caption).c_str(),
                                 Book.Format(nullptr, true, 0)));
  for (const TExportRow &R : Table.Rows) {
    ++Row;
    const bool Bold = R.Kind != TExportRowKind::erData;
    for (size_t C = 0; C < R.Cells.size(); ++C) {
      const TExportCell &Cell = R.Cells[C];
      const int Indent = C == 0 ? R.Level : 0;
      double N = 0;
      const bool Number = R.Kind == TExportRowKind::erData && !protocol::VarIsNull(Cell.Value) &&
                          !std::holds_alternative<std::string>(Cell.Value) &&
                          ValueToNumber(Cell.Value, N);
      if (Number && IsDateType(Cell.Type)) {
        // Day numbers from 1899-12-30 are the spreadsheet's own serials.
        Check(worksheet_write_number(S, Row, lxw_col_t(C), N,
                                     Book.Format(DateFormat(Cell.Type), false, Indent)));
      } else if (Number && !std::holds_alternative<bool>(Cell.Value)) {
        Check(worksheet_write_number(S, Row, lxw_col_t(C), N,
                                     Indent ? Book.Format(nullptr, false, Indent) : nullptr));
      } else if (!Cell.Text.isEmpty()) {
        // Always a string cell: a text that looks like a formula stays text.
        Check(
            worksheet_write_string(S, Row, lxw_col_t(C), CellText(Cell.Text).c_str(),
                                   Bold || Indent ? Book.Format(nullptr, Bold, Indent) : nullptr));
      }
    }
  }
  const lxw_error Closed = Book.Close();
  if (Failed == LXW_NO_ERROR)
    Failed = Closed;
  if (Failed != LXW_NO_ERROR) {
    if (Error)
      *Error = QString::fromUtf8(lxw_strerror(Failed));
    return false;
  }
  return true;
}

} // namespace zel::widgets
