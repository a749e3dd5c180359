#include "protocol/ProtocolTypes.h"
#include "protocol/ReplyStatus.h"
#include "testing/ExpectError.h"

#include <gtest/gtest.h>

using namespace zel::protocol;
using zel::testing::Raises;

TEST(ProtocolTypesTest, ErrorCodeNamesKeepTheirWireOrder) {
  EXPECT_EQ("fbeOK", FBErrorCodeName(0));
  EXPECT_EQ("fbePacketBilderError", FBErrorCodeName(fbePacketBilderError));
  EXPECT_EQ("fbeDBCorapted", FBErrorCodeName(13));
  EXPECT_EQ("fbeDBNeedUpdate", FBErrorCodeName(22));
  EXPECT_EQ("fbeForceDisconnect", FBErrorCodeName(30));
  EXPECT_EQ("fbePeriodicQueryError", FBErrorCodeName(38));
  EXPECT_EQ("39", FBErrorCodeName(39));
  EXPECT_EQ("vkNull", FBParamKindName(vkNull));
  EXPECT_EQ("fbdPeriodicResult", FBDataTypeName(5));
  EXPECT_EQ("fbsWorkEnd", FBStatusCodeName(21));
}

TEST(ProtocolTypesTest, ExceptionKeepsLowByteOfWireCode) {
  EFBException E(0x116, "x");
  EXPECT_EQ(0x16, E.Code());
  EXPECT_STREQ("EFBException", E.ClassName());
}

TEST(ProtocolTypesTest, ReplyStatusAcceptedCodeLeavesPositionAfterMessage) {
  TArch A;
  WriteReplyStatus(A, 22, "server words");
  A.WriteInteger(99);
  A.GetStream().SetPosition(0);
  EXPECT_EQ(22, ReadReplyStatus(A, {0, 22}));
  EXPECT_EQ(99, A.ReadInteger());
}

TEST(ProtocolTypesTest, RefusedReplyRaisesCodeWithClientOrServerText) {
  struct TCase {
    int Code;
    const char *Expected;
  };
  const TCase Cases[] = {
      {12, "Database is now updated."},
      {13, "Database is Corrupted."},
      {15, "Database is blocked."},
      {22, "Need update database"},
      {28, "Database is not opened."},
      {9, "server words"},
      {35, "server words"},
  };
  for (const auto &C : Cases) {
    SCOPED_TRACE(C.Code);
    TArch A;
    WriteReplyStatus(A, C.Code, "server words");
    A.GetStream().SetPosition(0);
    EXPECT_RAISES(CheckReplyStatus(A), Raises<EFBException>(C.Code, C.Expected));
  }
}

TEST(ProtocolTypesTest, StreamTagCheckAndText) {
  EXPECT_NO_THROW(CheckStreamTag(fbdResult, {fbdResult, fbdPacketResult}));
  EXPECT_RAISES(CheckStreamTag(fbdNotification, {fbdResult}),
                Raises<EFBException>(fbeInvalidStream, "Invalid stream format (tag)"));
  TArch A;
  A.WriteInteger(1);
  A.WriteByte(0);
  EXPECT_EQ("Tag(fbdPacket) / StreamSize(5) / Id(12)", FormatStreamTag(A, fbdPacket, 12));
}

TEST(ProtocolTypesTest, TransferRateOnlyAfterHalfASecond) {
  int64_t Rate = -1;
  EXPECT_TRUE(CalcTransferRate(102400, 1000, Rate));
  EXPECT_EQ(100, Rate);
  Rate = -1;
  EXPECT_FALSE(CalcTransferRate(102400, 500, Rate));
  EXPECT_EQ(-1, Rate);
}
