// Faults the fuzz targets found, each pinned by the smallest input that
// showed it.
#include "fuzz/FuzzTargets.h"
#include "protocol/MemData.h"
#include "protocol/RxSocketHelper.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace zel::protocol {
namespace {

template <typename T> void Put(std::string &Out, T Value) {
  Out.append(reinterpret_cast<const char *>(&Value), sizeof(T));
}

// Fault: a dataset image without version whose fields are all fixed of size
// 0 made the reader append empty records without end (hang, memory).
TEST(FuzzRegression, RecordOfNoBytesEndsTheImage) {
  std::string Image;
  Put<int32_t>(Image, 1); // one field
  Put<int32_t>(Image, 0); // of size 0
  Put<uint16_t>(Image, ftInteger);
  Put<uint16_t>(Image, 1);
  Image += "A";
  Image += "trailing bytes";
  TMemData D;
  D.LoadFromImage(Image, true);
  EXPECT_TRUE(D.Active());
  EXPECT_EQ(0, D.RecordCount());
}

// One field's table entry of a stream image.
std::string FieldEntry(int32_t Size, TFieldType Type, const std::string &Name) {
  std::string S;
  Put<int32_t>(S, Size);
  Put<uint16_t>(S, Type);
  Put<uint16_t>(S, static_cast<uint16_t>(Name.size()));
  return S + Name;
}

std::string Versioned(double Version) {
  std::string S = "Ver";
  Put<double>(S, Version);
  return S;
}

// Faults: images that once lost or gained records when saved and loaded
// again, or ran undefined arithmetic (the sanitizer build reports those).
TEST(FuzzRegression, ExtremeImagesSaveAndLoadBackTheSameRecords) {
  std::string OddWide; // old layout: 3 bytes for a wide string, half a character
  Put<int32_t>(OddWide, 1);
  OddWide += FieldEntry(10, ftWideString, "W");
  Put<int32_t>(OddWide, 3);
  OddWide += std::string("\0a\0b", 4);
  std::string SmallestSize; // a string field of size INT_MIN
  Put<int32_t>(SmallestSize, 1);
  SmallestSize += FieldEntry(INT32_MIN, ftString, "S");
  Put<int32_t>(SmallestSize, 0);
  std::string HugeFixed = Versioned(1.91); // a fixed field of size INT_MAX
  Put<int32_t>(HugeFixed, 1);
  HugeFixed += FieldEntry(INT32_MAX, ftInteger, "X") + "some bytes";
  std::string EmptyBlob = Versioned(1.91);
  Put<int32_t>(EmptyBlob, 2);
  EmptyBlob += FieldEntry(4, ftInteger, "I") + FieldEntry(0, ftBlob, "B");
  EmptyBlob += std::string("\1\7\0\0\0", 5);
  Put<int32_t>(EmptyBlob, 0);
  const struct {
    const char *Name;
    std::string Image;
    int Records;
  } Cases[] = {
      {"odd wide string", OddWide, 1},
      {"string of size INT_MIN", SmallestSize, 1},
      {"fixed field of size INT_MAX", HugeFixed, 0},
      {"empty blob", EmptyBlob, 1},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Name);
    TMemData D;
    D.LoadFromImage(C.Image, true, 1000);
    EXPECT_EQ(C.Records, D.RecordCount());
    TMemoryStream Image;
    D.SaveDataToStream(Image);
    TMemData Again;
    Again.LoadFromImage(Image.View(), true);
    EXPECT_EQ(D.RecordCount(), Again.RecordCount());
  }
}

// Fault: a date-time past the day number's range was converted to int
// (undefined); it is now a conversion error.
TEST(FuzzRegression, DateTimePastTheDayRangeIsAConversionError) {
  std::string Image = Versioned(1.91);
  Put<int32_t>(Image, 1);
  Image += FieldEntry(8, ftDateTime, "WHEN");
  Image += '\1';
  Put<double>(Image, 1e300);
  TMemData D;
  D.LoadFromImage(Image, true);
  ASSERT_EQ(1, D.RecordCount());
  D.First();
  EXPECT_THROW(D.FieldByName("WHEN").AsString(), EConvertError);
  TField &F = D.FieldByName("WHEN");
  D.Edit();
  EXPECT_THROW(F.SetAsDateTime(1e300), EConvertError);
  EXPECT_THROW(F.SetAsDateTime(-2148000000.0), EConvertError); // day number under INT_MIN
  D.Cancel();
}

} // namespace
} // namespace zel::protocol

namespace zel::fuzz {
namespace {

using namespace zel::protocol;

template <typename T> void PutInt(std::string &Out, T Value) {
  Out.append(reinterpret_cast<const char *>(&Value), sizeof(T));
}

std::string DataFrame(int32_t Id, int32_t Index, int32_t ArchSize, int32_t Count, int32_t Offset,
                      int32_t PartSize, int32_t MaxPart, const std::string &Bytes) {
  std::string S("PTPH", 4);
  for (int32_t V : {Id, Index, 0, ArchSize, Count, Offset, PartSize, MaxPart})
    PutInt(S, V);
  return S + Bytes;
}

// The reader with a look at the bytes it holds for messages in progress.
class TPeekRx : public TFBRxSocketHelper {
public:
  int64_t HeldBytes() {
    int64_t N = 0;
    for (const auto &[Id, P] : FPackets)
      N += P->Data.Size();
    return N;
  }
};

// Fault: a part header announcing a 200 MiB message made the reader zero
// and hold all 200 MiB at once, per message id, before any byte came.
TEST(FuzzRegression, AnnouncedSizeIsNotHeldBeforeItsBytes) {
  const int32_t Announced = 200 << 20;
  std::string Wire;
  for (int32_t Id = 1; Id <= 4; ++Id)
    Wire += DataFrame(Id, 0, Announced, Announced / 65536, 0, 10, 65536, "0123456789");
  auto Io = std::make_shared<TBytesIOHandler>(Wire);
  TPeekRx Rx;
  Rx.SetIOHandler(Io);
  EXPECT_THROW(Rx.ReadPacket(), EFBConnClosedGracefully);
  EXPECT_EQ(4u, Rx.IncompleteCount());
  EXPECT_EQ(40, Rx.HeldBytes());
}

// Fault: a single bodiless part completed a message of the announced size,
// all zeros, as if its bytes had come.
TEST(FuzzRegression, PartsThatLeaveAGapAreAnInvalidFrame) {
  const struct {
    const char *Name;
    std::string Wire;
  } Cases[] = {
      {"bodiless part", DataFrame(1, 0, 4096, 1, 0, 0, 0, "")},
      {"short part", DataFrame(1, 0, 4096, 1, 0, 10, 0, "0123456789")},
      {"two parts, same bytes",
       DataFrame(1, 0, 2048, 2, 0, 1024, 1024, std::string(1024, 'a')) +
           DataFrame(1, 1, 2048, 2, 0, 1024, 1024, std::string(1024, 'b'))},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Name);
    TFBRxSocketHelper Rx;
    Rx.SetIOHandler(std::make_shared<TBytesIOHandler>(C.Wire));
    EXPECT_THROW(Rx.ReadPacket(), ESHInvalidPacketPart);
  }
}

TEST(FuzzRegression, PartsOutOfOrderStillMakeTheMessage) {
  const std::string A(1024, 'a'), B(1024, 'b'), C(100, 'c');
  const std::string Wire = DataFrame(7, 2, 2148, 3, 2048, 100, 1024, C) +
                           DataFrame(7, 0, 2148, 3, 0, 1024, 1024, A) +
                           DataFrame(7, 0, 2148, 3, 0, 1024, 1024, A) + // a resend
                           DataFrame(7, 1, 2148, 3, 1024, 1024, 1024, B);
  TFBRxSocketHelper Rx;
  Rx.SetIOHandler(std::make_shared<TBytesIOHandler>(Wire));
  const auto Message = Rx.ReadPacket();
  ASSERT_TRUE(Message);
  EXPECT_EQ(A + B + C, Message->View());
}

} // namespace
} // namespace zel::fuzz
