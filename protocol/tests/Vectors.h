// Conformance byte vectors of the message model, kept as hex in
// MessageModelVectors.hex: "name:" then hex bytes, continued on indented
// lines; "@other" stands for the bytes of vector "other"; "#" starts a
// comment. Test code only.
#pragma once

#include "platform/Text.h"
#include "protocol/MemData.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

namespace zel::protocol::test {

inline std::string HexToBytes(const std::string &Hex) {
  std::string Bytes;
  int Hi = -1;
  for (char C : Hex) {
    if (std::isspace(static_cast<unsigned char>(C)))
      continue;
    const int V = platform::HexDigitValue(C);
    if (V < 0)
      throw std::runtime_error(std::string("bad hex digit ") + C);
    if (Hi < 0) {
      Hi = V;
    } else {
      Bytes.push_back(static_cast<char>(Hi * 16 + V));
      Hi = -1;
    }
  }
  if (Hi >= 0)
    throw std::runtime_error("odd number of hex digits");
  return Bytes;
}

// Hex text with "@name" references resolved against Sources (raw texts).
inline std::string ResolveVector(const std::map<std::string, std::string> &Sources,
                                 const std::string &Text, int Depth = 0) {
  if (Depth > 16)
    throw std::runtime_error("vector references nest too deep");
  std::string Bytes;
  std::istringstream Words(Text);
  std::string Word;
  while (Words >> Word) {
    if (Word[0] == '@') {
      auto It = Sources.find(Word.substr(1));
      if (It == Sources.end())
        throw std::runtime_error("unknown vector " + Word);
      Bytes += ResolveVector(Sources, It->second, Depth + 1);
    } else {
      Bytes += HexToBytes(Word);
    }
  }
  return Bytes;
}

inline std::string BytesToHex(const std::string &Bytes) {
  static const char *Digits = "0123456789abcdef";
  std::string Hex;
  for (unsigned char C : Bytes) {
    if (!Hex.empty())
      Hex += ' ';
    Hex += Digits[C >> 4];
    Hex += Digits[C & 15];
  }
  return Hex;
}

// The vectors of the file, by name; loaded once.
inline const std::map<std::string, std::string> &Vectors() {
  static const std::map<std::string, std::string> All = [] {
    std::map<std::string, std::string> Map, Sources;
    std::istringstream In(
        zel::testing::ReadTextFile(std::string(ZEL_TEST_DATA_DIR) + "MessageModelVectors.hex"));
    std::string Line, Name, Hex;
    auto Flush = [&] {
      if (!Name.empty())
        Sources[Name] = Hex;
      Name.clear();
      Hex.clear();
    };
    while (std::getline(In, Line)) {
      if (auto Hash = Line.find('#'); Hash != std::string::npos)
        Line.erase(Hash);
      if (Line.find_first_not_of(" \t\r") == std::string::npos)
        continue;
      if (!std::isspace(static_cast<unsigned char>(Line[0]))) {
        Flush();
        const auto Colon = Line.find(':');
        if (Colon == std::string::npos)
          throw std::runtime_error("vector line without name: " + Line);
        Name = Line.substr(0, Colon);
        Hex = Line.substr(Colon + 1);
      } else {
        Hex += Line;
      }
    }
    Flush();
    for (const auto &[N, Text] : Sources)
      Map[N] = ResolveVector(Sources, Text);
    return Map;
  }();
  return All;
}

// The bytes of one vector; fails the test when it is missing.
inline std::string Vector(const std::string &Name) {
  auto It = Vectors().find(Name);
  if (It == Vectors().end()) {
    ADD_FAILURE() << "no vector " << Name;
    return {};
  }
  return It->second;
}

// Fills D with the dataset of the vectors "dataset.stream.small" and
// "dataset.block.small": fields ID integer, NAME string(10), AMOUNT float,
// NOTE memo, BIG largeint; records (1, "ab", 1.5, "x", 5) and
// (2, null, null, null, -1).
inline void FillSmallDataSet(TMemData &D) {
  D.AddField("ID", ftInteger);
  D.AddField("NAME", ftString, 10);
  D.AddField("AMOUNT", ftFloat);
  D.AddField("NOTE", ftMemo);
  D.AddField("BIG", ftLargeint);
  D.Open();
  D.Append();
  D.FieldByName("ID").SetAsInteger(1);
  D.FieldByName("NAME").SetAsString("ab");
  D.FieldByName("AMOUNT").SetAsFloat(1.5);
  D.FieldByName("NOTE").SetAsString("x");
  D.FieldByName("BIG").SetAsLargeInt(5);
  D.Post();
  D.Append();
  D.FieldByName("ID").SetAsInteger(2);
  D.FieldByName("BIG").SetAsLargeInt(-1);
  D.Post();
}

} // namespace zel::protocol::test

// Compares bytes as hex so that a failure shows where they differ.
#define EXPECT_BYTES_EQ(Expected, Actual)                                                          \
  EXPECT_EQ(::zel::protocol::test::BytesToHex(Expected), ::zel::protocol::test::BytesToHex(Actual))
