#include "client/filters/ExprParser.h"

#include <charconv>
#include <stdexcept>
#include <system_error>

namespace zel::client {

namespace {

constexpr size_t MaxLineLength = 2047;
constexpr size_t MaxTokenLength = 255;
constexpr int MaxParserStates = 1024;

enum class TTokenKind {
  tkEnd,       // end of the text
  tkLineBreak, // the line break that follows every line
  tkGreater,
  tkLess,
  tkGreaterEqual,
  tkLessEqual,
  tkEqual,
  tkNotEqual,
  tkAnd,
  tkOr,
  tkNot,
  tkIdentifier,
  tkNumber,
  tkField,
  tkString,
  tkChar, // any other single character
  tkBad,  // a number that does not convert: no rule accepts it
};

struct TToken {
  TTokenKind Kind = TTokenKind::tkEnd;
  std::string Text;
  double Number = 0;
  char Char = 0;
};

bool IsLetter(char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_'; }
bool IsDigit(char C) { return C >= '0' && C <= '9'; }
bool IsWordChar(char C) { return IsLetter(C) || IsDigit(C); }

// Reads the text line by line; each line is followed by a '\n'. Its
// position is what the error messages report.
class TScanner {
public:
  explicit TScanner(const std::string &Text) : FText(Text) {}

  TToken Next();
  int Line() const { return FLineNo; }
  int Column() const { return static_cast<int>(FCol) + 1; }

private:
  struct TReadState {
    std::string Line; // the current line with its '\n'
    size_t NextStart = 0;
    int LineNo = 0;
  };

  // Moves State to the next line; false at the end of the text.
  bool ReadLine(TReadState &State) const;
  TToken ScanString();
  static void CheckTokenLength(size_t Length) {
    if (Length > MaxTokenLength)
      throw std::runtime_error("LexLib: yytext overflow");
  }

  const std::string &FText;
  TReadState FState;
  size_t FCol = 0; // characters of the current line consumed
  bool FHaveLine = false;
  std::string &FLine = FState.Line;
  int &FLineNo = FState.LineNo;
};

bool TScanner::ReadLine(TReadState &State) const {
  if (State.NextStart >= FText.size())
    return false;
  const size_t Start = State.NextStart;
  size_t End = FText.find_first_of("\r\n", Start);
  if (End == std::string::npos) {
    End = FText.size();
    State.NextStart = End;
  } else {
    State.NextStart =
        End + (FText[End] == '\r' && End + 1 < FText.size() && FText[End + 1] == '\n' ? 2 : 1);
  }
  if (End - Start > MaxLineLength)
    throw std::runtime_error("LexLib: input buffer overflow");
  State.Line.assign(FText, Start, End - Start);
  State.Line += '\n';
  ++State.LineNo;
  return true;
}

TToken TScanner::Next() {
  TToken Token;
  for (;;) {
    if (!FHaveLine || FCol >= FLine.size()) {
      if (!ReadLine(FState))
        return Token; // tkEnd
      FHaveLine = true;
      FCol = 0;
    }
    if (FLine[FCol] != ' ')
      break;
    ++FCol;
  }

  const size_t Start = FCol;
  const char C = FLine[Start];
  const char Next = FLine[Start + 1 < FLine.size() ? Start + 1 : Start];
  auto Take = [&](TTokenKind Kind, size_t Length) {
    FCol = Start + Length;
    Token.Kind = Kind;
    return Token;
  };

  if (C == '>' && Next == '=')
    return Take(TTokenKind::tkGreaterEqual, 2);
  if (C == '<' && Next == '=')
    return Take(TTokenKind::tkLessEqual, 2);
  if (C == '<' && Next == '>')
    return Take(TTokenKind::tkNotEqual, 2);
  if (C == '>')
    return Take(TTokenKind::tkGreater, 1);
  if (C == '<')
    return Take(TTokenKind::tkLess, 1);
  if (C == '=')
    return Take(TTokenKind::tkEqual, 1);
  if (C == '\n')
    return Take(TTokenKind::tkLineBreak, 1);

  if (IsLetter(C)) {
    size_t End = Start + 1;
    while (IsWordChar(FLine[End]))
      ++End;
    CheckTokenLength(End - Start);
    Token.Text = FLine.substr(Start, End - Start);
    // Keywords are lower case only.
    if (Token.Text == "and")
      return Take(TTokenKind::tkAnd, End - Start);
    if (Token.Text == "or")
      return Take(TTokenKind::tkOr, End - Start);
    if (Token.Text == "not")
      return Take(TTokenKind::tkNot, End - Start);
    return Take(TTokenKind::tkIdentifier, End - Start);
  }

  if (C == '$' && IsLetter(Next)) {
    size_t End = Start + 2;
    while (IsWordChar(FLine[End]))
      ++End;
    CheckTokenLength(End - Start);
    Token.Text = FLine.substr(Start + 1, End - Start - 1);
    return Take(TTokenKind::tkField, End - Start);
  }

  if (IsDigit(C)) {
    size_t End = Start;
    while (IsDigit(FLine[End]))
      ++End;
    if (FLine[End] == '.' && IsDigit(FLine[End + 1])) {
      End += 1;
      while (IsDigit(FLine[End]))
        ++End;
    }
    if (FLine[End] == 'E' || FLine[End] == 'e') {
      size_t Exp = End + 1;
      if (FLine[Exp] == '+' || FLine[Exp] == '-')
        ++Exp;
      if (IsDigit(FLine[Exp])) {
        while (IsDigit(FLine[Exp]))
          ++Exp;
        End = Exp;
      }
    }
    CheckTokenLength(End - Start);
    // from_chars reads "." whatever the locale.
    const char *First = FLine.data() + Start;
    const auto Result = std::from_chars(First, FLine.data() + End, Token.Number);
    const bool Converted = Result.ec == std::errc() && Result.ptr == FLine.data() + End;
    return Take(Converted ? TTokenKind::tkNumber : TTokenKind::tkBad, End - Start);
  }

  if (C == '"')
    return ScanString();

  Token.Char = C;
  return Take(TTokenKind::tkChar, 1);
}

// A string may span lines; an unterminated one is a lone '"' character.
TToken TScanner::ScanString() {
  TReadState State = FState;
  size_t Pos = FCol + 1;
  size_t Length = 1;
  std::string Text;
  for (;;) {
    if (Pos >= State.Line.size()) {
      if (!ReadLine(State))
        break;
      Pos = 0;
    }
    const char C = State.Line[Pos];
    if (C == '\0')
      break;
    ++Length;
    if (C == '"') {
      CheckTokenLength(Length);
      FState = State;
      FCol = Pos + 1;
      TToken Token;
      Token.Kind = TTokenKind::tkString;
      Token.Text = std::move(Text);
      return Token;
    }
    Text += C;
    ++Pos;
  }
  TToken Token;
  Token.Kind = TTokenKind::tkChar;
  Token.Char = '"';
  ++FCol;
  return Token;
}

// Precedence climbing over the levels, loosest first: or, and, not (prefix),
// comparisons, + -, * /, ^, - (prefix), then the operands. A prefix operator
// takes as its operand everything that binds tighter than itself, even on
// the right of a looser binary operator (so 1 + not 2 > 3 is
// 1 + not (2 > 3)).
class TParser {
public:
  explicit TParser(const std::string &Text) : FScanner(Text) {}

  std::unique_ptr<TYLNode> Parse();

private:
  enum : int {
    lvOr = 1,
    lvAnd = 2,
    lvNot = 3,
    lvCompare = 4,
    lvAdd = 5,
    lvMultiply = 6,
    lvPower = 7,
    lvNegate = 8
  };

  // Counts nesting in parser states, several per level of an expression: a
  // formula nested past MaxParserStates is refused ("yyparse stack
  // overflow") long before the C++ stack could run out.
  class TDepth {
  public:
    TDepth(TParser &Parser, int States) : FParser(Parser), FStates(States) {
      FParser.FStates += FStates;
      if (FParser.FStates > MaxParserStates)
        FParser.Fail("yyparse stack overflow");
    }
    ~TDepth() { FParser.FStates -= FStates; }

  private:
    TParser &FParser;
    int FStates;
  };

  void Advance() { FToken = FScanner.Next(); }
  bool IsChar(char C) const { return FToken.Kind == TTokenKind::tkChar && FToken.Char == C; }
  [[noreturn]] void Fail(const char *Message) const {
    throw ESyntaxError(Message, FScanner.Column(), FScanner.Line());
  }
  // The binary operator of the current token, or 0 with Level 0.
  TYLNodeKind BinaryOperator(int &Level) const;
  std::unique_ptr<TYLNode> ParseExpr(int MinLevel);
  std::unique_ptr<TYLNode> ParseOperand();
  std::unique_ptr<TYLNode> ParseCall(std::string Name);

  TScanner FScanner;
  TToken FToken;
  int FStates = 1;
};

std::unique_ptr<TYLNode> TParser::Parse() {
  std::unique_ptr<TYLNode> Result;
  for (;;) {
    Advance();
    if (FToken.Kind == TTokenKind::tkEnd || FToken.Kind == TTokenKind::tkLineBreak)
      return Result;
    std::unique_ptr<TYLNode> Line = ParseExpr(lvOr);
    if (FToken.Kind != TTokenKind::tkLineBreak)
      Fail("syntax error");
    Result = std::move(Line);
  }
}

TYLNodeKind TParser::BinaryOperator(int &Level) const {
  Level = 0;
  switch (FToken.Kind) {
  case TTokenKind::tkOr: Level = lvOr; return TYLNodeKind::nkOr;
  case TTokenKind::tkAnd: Level = lvAnd; return TYLNodeKind::nkAnd;
  case TTokenKind::tkGreater: Level = lvCompare; return TYLNodeKind::nkGreater;
  case TTokenKind::tkLess: Level = lvCompare; return TYLNodeKind::nkLess;
  case TTokenKind::tkGreaterEqual: Level = lvCompare; return TYLNodeKind::nkGreaterEqual;
  case TTokenKind::tkLessEqual: Level = lvCompare; return TYLNodeKind::nkLessEqual;
  case TTokenKind::tkEqual: Level = lvCompare; return TYLNodeKind::nkEqual;
  case TTokenKind::tkNotEqual: Level = lvCompare; return TYLNodeKind::nkNotEqual;
  case TTokenKind::tkChar:
    switch (FToken.Char) {
    case '+': Level = lvAdd; return TYLNodeKind::nkAdd;
    case '-': Level = lvAdd; return TYLNodeKind::nkSubtract;
    case '*': Level = lvMultiply; return TYLNodeKind::nkMultiply;
    case '/': Level = lvMultiply; return TYLNodeKind::nkDivide;
    case '^': Level = lvPower; return TYLNodeKind::nkPower;
    default: break;
    }
    break;
  default: break;
  }
  return TYLNodeKind{};
}

std::unique_ptr<TYLNode> TParser::ParseExpr(int MinLevel) {
  std::unique_ptr<TYLNode> Left = ParseOperand();
  for (;;) {
    int Level = 0;
    const TYLNodeKind Kind = BinaryOperator(Level);
    if (Level == 0 || Level < MinLevel)
      return Left;
    TDepth Depth(*this, 2); // the left operand and the operator
    Advance();
    std::unique_ptr<TYLNode> Right = ParseExpr(Level + 1); // all levels associate left
    auto Node = std::make_unique<TYLNode>(Kind);
    Node->AddChild(std::move(Left));
    Node->AddChild(std::move(Right));
    Left = std::move(Node);
  }
}

std::unique_ptr<TYLNode> TParser::ParseOperand() {
  TDepth Depth(*this, 1);
  switch (FToken.Kind) {
  case TTokenKind::tkNot: {
    Advance();
    auto Node = std::make_unique<TYLNode>(TYLNodeKind::nkNot);
    Node->AddChild(ParseExpr(lvCompare));
    return Node;
  }
  case TTokenKind::tkNumber: {
    auto Node = std::make_unique<TYLNode>(TYLNodeKind::nkNumber, FToken.Number);
    Advance();
    return Node;
  }
  case TTokenKind::tkField:
  case TTokenKind::tkString: {
    auto Node = std::make_unique<TYLNode>(
        FToken.Kind == TTokenKind::tkField ? TYLNodeKind::nkField : TYLNodeKind::nkString,
        std::move(FToken.Text));
    Advance();
    return Node;
  }
  case TTokenKind::tkIdentifier: {
    std::string Name = std::move(FToken.Text);
    Advance();
    if (!IsChar('('))
      Fail("syntax error"); // an identifier only names a function
    return ParseCall(std::move(Name));
  }
  default: break;
  }
  if (IsChar('-')) {
    Advance();
    auto Node = std::make_unique<TYLNode>(TYLNodeKind::nkNegate);
    Node->AddChild(ParseExpr(lvNegate + 1));
    return Node;
  }
  if (IsChar('(')) {
    Advance();
    auto Node = std::make_unique<TYLNode>(TYLNodeKind::nkParens);
    Node->AddChild(ParseExpr(lvOr));
    if (!IsChar(')'))
      Fail("syntax error");
    Advance();
    return Node;
  }
  Fail("syntax error");
}

// After the name, at "(". The argument list is empty, or an expression, or a
// list followed by "," and an expression; so "f(, a)" is f(a).
std::unique_ptr<TYLNode> TParser::ParseCall(std::string Name) {
  TDepth Depth(*this, 2); // the name and "("
  auto Node = std::make_unique<TYLNode>(TYLNodeKind::nkFunction, std::move(Name));
  Advance();
  if (IsChar(')')) {
    Advance();
    return Node;
  }
  if (IsChar(','))
    Advance();
  Node->AddChild(ParseExpr(lvOr));
  for (;;) {
    if (IsChar(')')) {
      Advance();
      return Node;
    }
    if (!IsChar(','))
      Fail("syntax error");
    Advance();
    Node->AddChild(ParseExpr(lvOr));
  }
}

} // namespace

std::unique_ptr<TYLNode> ParseExpression(const std::string &Text) {
  TParser Parser(Text);
  return Parser.Parse();
}

} // namespace zel::client
