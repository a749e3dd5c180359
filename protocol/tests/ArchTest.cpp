#include "protocol/Arch.h"
#include "protocol/tests/Vectors.h"
#include "testing/ExpectError.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zel::protocol;
using zel::protocol::test::Vector;
using zel::testing::RaisesExactly;

namespace {

struct TPrimitiveCase {
  const char *Vector;
  std::function<void(TArch &)> Write;
  std::function<void(TArch &)> ReadAndCheck;
};

} // namespace

TEST(ArchTest, PrimitivesMatchVectorsBothWays) {
  const TPrimitiveCase Cases[] = {
      {"arch.integer.1", [](TArch &A) { A.WriteInteger(1); },
       [](TArch &A) { EXPECT_EQ(1, A.ReadInteger()); }},
      {"arch.integer.-2", [](TArch &A) { A.WriteInteger(-2); },
       [](TArch &A) { EXPECT_EQ(-2, A.ReadInteger()); }},
      {"arch.integer.0x12345678", [](TArch &A) { A.WriteInteger(0x12345678); },
       [](TArch &A) { EXPECT_EQ(0x12345678, A.ReadInteger()); }},
      {"arch.byte.1", [](TArch &A) { A.WriteByte(1); },
       [](TArch &A) { EXPECT_EQ(1, A.ReadByte()); }},
      {"arch.double.1.91", [](TArch &A) { A.WriteDouble(1.91); },
       [](TArch &A) { EXPECT_EQ(1.91, A.ReadDouble()); }},
      {"arch.double.-0.5", [](TArch &A) { A.WriteDouble(-0.5); },
       [](TArch &A) { EXPECT_EQ(-0.5, A.ReadDouble()); }},
      {"arch.string.empty", [](TArch &A) { A.WriteString(""); },
       [](TArch &A) { EXPECT_EQ("", A.ReadString()); }},
      {"arch.string.abc", [](TArch &A) { A.WriteString("abc"); },
       [](TArch &A) { EXPECT_EQ("abc", A.ReadString()); }},
      {"arch.string.utf8",
       [](TArch &A) {
         A.WriteString("Gr\xC3\xBC\xC3\x9F"
                       "e");
       },
       [](TArch &A) {
         EXPECT_EQ("Gr\xC3\xBC\xC3\x9F"
                   "e",
                   A.ReadString());
       }},
      {"arch.block.3bytes",
       [](TArch &A) {
         TMemoryStream Source(std::string("\x00\xff\x10", 3));
         Source.SetPosition(2); // the block is the whole source anyway
         A.WriteStream(Source);
       },
       [](TArch &A) {
         TMemoryStream Dest;
         A.ReadStream(Dest);
         EXPECT_EQ(std::string("\x00\xff\x10", 3), Dest.Bytes());
       }},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Vector);
    TArch Out;
    C.Write(Out);
    EXPECT_BYTES_EQ(Vector(C.Vector), Out.GetStream().Bytes());

    TMemoryStream In(Vector(C.Vector));
    TArch Reader(In);
    C.ReadAndCheck(Reader);
    EXPECT_EQ(In.Size(), In.Position()) << "read must consume the value exactly";
  }
}

TEST(ArchTest, ShortReadsFailAndKeepPosition) {
  struct TCase {
    const char *Name;
    std::string Bytes;
    std::function<void(TArch &)> Read;
    int64_t PositionAfter;
  };
  const TCase Cases[] = {
      {"integer from 3 bytes", std::string(3, '\1'), [](TArch &A) { A.ReadInteger(); }, 0},
      {"byte from nothing", "", [](TArch &A) { A.ReadByte(); }, 0},
      {"double from 7 bytes", std::string(7, '\1'), [](TArch &A) { A.ReadDouble(); }, 0},
      {"string length from 2 bytes", std::string(2, '\0'), [](TArch &A) { A.ReadString(); }, 0},
      {"string longer than the rest", std::string("\x05\0\0\0abc", 7),
       [](TArch &A) { A.ReadString(); }, 4},
      {"block longer than the rest", std::string("\x05\0\0\0abc", 7),
       [](TArch &A) {
         TMemoryStream D;
         A.ReadStream(D);
       },
       4},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Name);
    TMemoryStream In(C.Bytes);
    TArch A(In);
    // the codec raises a general exception, not EFBException
    EXPECT_RAISES(C.Read(A), RaisesExactly<Exception>("Invalid stream size."));
    EXPECT_EQ(C.PositionAfter, In.Position());
  }
}

TEST(ArchTest, LyingLengthIsRefusedBeforeAllocating) {
  // A length of 2 GB over a 4-byte stream: allocating it first would abort
  // the process (and AddressSanitizer reports it); the check comes first.
  TMemoryStream In(std::string("\xff\xff\xff\x7f", 4));
  TArch A(In);
  EXPECT_RAISES(A.ReadString(), RaisesExactly<Exception>("Invalid stream size."));
  In.SetPosition(0);
  EXPECT_RAISES(
      {
        TMemoryStream D;
        A.ReadStream(D);
      },
      RaisesExactly<Exception>("Invalid stream size."));
}

TEST(ArchTest, NegativeLengthReadsAsEmpty) {
  TMemoryStream In(std::string("\xfe\xff\xff\xff"
                               "ab",
                               6));
  TArch A(In);
  EXPECT_EQ("", A.ReadString());
  EXPECT_EQ(4, In.Position());
}

TEST(ArchTest, BorrowedArchiveWritesAtCallersPositionAndLeavesStream) {
  TMemoryStream Caller(std::string(12, 'x'));
  Caller.SetPosition(10);
  {
    TArch A(Caller);
    EXPECT_FALSE(A.OwnsStream());
    EXPECT_EQ(&Caller, &A.GetStream());
    A.WriteInteger(7);
  }
  EXPECT_EQ(14, Caller.Size());
  EXPECT_EQ(std::string(10, 'x') + std::string("\x07\0\0\0", 4), Caller.Bytes());
}

TEST(ArchTest, EmptySourceStreamWritesOnlyZeroLength) {
  TArch A;
  TMemoryStream Empty;
  A.WriteStream(Empty);
  EXPECT_BYTES_EQ(Vector("arch.string.empty"), A.GetStream().Bytes());
}
