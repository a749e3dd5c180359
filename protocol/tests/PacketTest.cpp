#include "protocol/DataSetBlock.h"
#include "protocol/PacketBuilder.h"
#include "protocol/ReplyStatus.h"
#include "protocol/tests/Vectors.h"
#include "testing/ExpectError.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace zel::protocol;
using zel::protocol::test::FillSmallDataSet;
using zel::protocol::test::Vector;
using zel::testing::Raises;

namespace {

// Reads vector Name into a new packet of Server, as the service does.
TFBPacket &ReadVector(TFBPacketBuilder &Server, const std::string &Name) {
  TFBPacket &R = Server.BeginPacket();
  TMemoryStream In(Vector(Name));
  TArch A(In);
  R.LoadFromArch(A);
  EXPECT_EQ(In.Size(), In.Position()) << Name;
  return R;
}

std::string Written(const TFBPacket &P) {
  TArch A;
  P.SaveToArch(A);
  return A.GetStream().Bytes();
}

// A builder whose OnSendPacket answers with fixed bytes and counts calls.
struct TFakeServer {
  TFBPacketBuilder Builder;
  std::string Reply;
  std::string LastRequest;
  int Calls = 0;

  TFakeServer() {
    Builder.OnSendPacket = [this](TArch &Request) {
      ++Calls;
      LastRequest = Request.GetStream().Bytes();
      auto A = std::make_unique<TArch>();
      A->GetStream().Write(Reply);
      A->GetStream().SetPosition(0);
      return A;
    };
  }
};

} // namespace

TEST(PacketTest, OneCounterNumbersCommandsAndQueries) {
  TFBPacketBuilder B;
  B.BeginPacket();
  TFBCommand &C = *B.GetCurrentCommand();
  EXPECT_EQ(1, C.ID());
  TFBSQLQuery &Q1 = C.AddSQL("select 1");
  TFBSQLQuery &Q2 = C.AddSQL("select 2");
  EXPECT_EQ(2, Q1.ID());
  EXPECT_EQ("Name2", Q1.Name());
  EXPECT_EQ(3, Q2.ID());
  EXPECT_EQ("Name3", Q2.Name());
  B.EndPacket();
  B.BeginPacket();
  EXPECT_EQ(4, B.GetCurrentCommand()->ID()) << "identifiers never repeat in a builder";
}

TEST(PacketTest, SecondQueryAskedForATakenNameKeepsItsOwn) {
  TFBPacketBuilder B;
  B.BeginPacket();
  TFBCommand &C = *B.GetCurrentCommand();
  TFBSQLQuery &A = C.AddSQL("execute procedure sp_recalc", nullptr, "RecalcTask");
  TFBSQLQuery &Second = C.AddSQL("execute procedure sp_recalc", nullptr, "recalctask");
  EXPECT_EQ("RecalcTask", A.Name());
  EXPECT_EQ("Name3", Second.Name());
  EXPECT_EQ(&A, C.FindQuery("RECALCTASK"));
  A.SetName("RECALCTASK"); // same name in other case: nothing changes
  EXPECT_EQ("RecalcTask", A.Name());
  TArch Out;
  B.GetCurrentPacket()->SaveToArch(Out);
  TFBPacketBuilder Server;
  TFBPacket &P = Server.BeginPacket();
  Out.GetStream().SetPosition(0);
  P.LoadFromArch(Out);
  EXPECT_EQ(2, P.GetCommand(0).QueryCount()) << "both travel";
}

TEST(PacketTest, BatchWithEveryParameterKindMatchesVectorBothWays) {
  TFBPacketBuilder B;
  TFBPacket &P = B.BeginPacket();
  TFBSQLQuery &Q = P.GetCommand(0).AddSQL("select 1", nullptr, "Q");
  Q.ParamByName("I").SetAsInteger(7);
  Q.ParamByName("F").SetAsFloat(0.5);
  Q.ParamByName("D").SetAsDateTime(2.0);
  Q.ParamByName("S").SetAsString("ab");
  TMemoryStream Blob(std::string("\x01\x02", 2));
  Blob.SetPosition(1); // the whole stream is taken anyway
  Q.ParamByName("B").LoadFromStream(Blob);
  Q.ParamByName("N").SetAsString("gone");
  Q.ParamByName("N").Clear();
  Q.ParamByName("X");
  EXPECT_BYTES_EQ(Vector("packet.params"), Written(P));

  TFBPacketBuilder Server;
  TFBPacket &R = ReadVector(Server, "packet.params");
  ASSERT_EQ(1, R.CommandCount());
  const TFBSQLQuery &G = R.GetCommand(0).GetQuery(0);
  EXPECT_EQ(2, G.ID());
  EXPECT_EQ("Q", G.Name());
  EXPECT_EQ("select 1", G.SQL());
  const TFBParamList &L = G.GetParamList(0);
  ASSERT_EQ(7, L.Count());
  EXPECT_EQ(7, L.GetItem(0).GetAsInteger());
  EXPECT_EQ(0.5, L.GetItem(1).GetAsFloat());
  EXPECT_EQ(2.0, L.GetItem(2).GetAsDateTime());
  EXPECT_EQ("ab", L.GetItem(3).GetAsString());
  EXPECT_EQ(vkBlob, L.GetItem(4).Kind());
  EXPECT_EQ(std::string("\x01\x02", 2), L.GetItem(4).GetValueStream());
  EXPECT_EQ(vkNull, L.GetItem(5).Kind());
  EXPECT_EQ(vkNone, L.GetItem(6).Kind());
  EXPECT_BYTES_EQ(Vector("packet.params"), Written(R));
}

TEST(PacketTest, ParameterListsFillOnePerExecution) {
  TFBPacketBuilder B;
  TFBPacket &P = B.BeginPacket();
  TFBCommand &C = P.GetCommand(0);
  C.AddSQL("a");
  TFBSQLQuery &Q = C.AddSQL("b", nullptr, "U");
  Q.ParamByName("id").SetAsInteger(1);
  EXPECT_EQ(1, Q.ParamListCount());
  Q.AddParamList();
  Q.ParamByName("ID").SetAsInteger(5);
  Q.ParamByName("id").SetAsInteger(2); // same parameter, other case
  EXPECT_EQ(1, Q.GetParamList(1).Count());
  EXPECT_EQ(1, Q.GetParamList(0).GetItem(0).GetAsInteger()) << "first list unchanged";
  EXPECT_BYTES_EQ(Vector("packet.lists"), Written(P));

  TFBPacketBuilder Server;
  TFBPacket &R = ReadVector(Server, "packet.lists");
  EXPECT_BYTES_EQ(Vector("packet.lists"), Written(R));
}

TEST(PacketTest, TypedGettersRefuseOtherKinds) {
  TFBParam P("I");
  P.SetAsInteger(3);
  EXPECT_RAISES(
      P.GetAsString(),
      Raises<EFBException>(2, "FBValue 'I' could not convert type vkInteger to vkString"));
  P.Clear();
  EXPECT_RAISES(P.GetAsInteger(),
                Raises<EFBException>(2, "FBValue 'I' could not convert type vkNull to vkInteger"));
}

TEST(PacketTest, UnreadableParameterBecomesCode2WithNameReadSoFar) {
  TArch A;
  A.WriteString("NAME");
  A.WriteInteger(vkString);
  A.WriteInteger(100); // block longer than what follows
  A.GetStream().SetPosition(0);
  TFBParam P;
  EXPECT_RAISES(P.LoadFromArch(A), Raises<EFBException>(2, "FBValue 'NAME' cannot read"));

  TArch K;
  K.WriteString("K");
  K.WriteInteger(77); // no such kind
  K.WriteInteger(0);
  K.GetStream().SetPosition(0);
  EXPECT_RAISES(P.LoadFromArch(K), Raises<EFBException>(2, "FBValue 'K' cannot read"));
}

TEST(PacketTest, IndexesOutsideTheirListsRaiseTheirCodes) {
  TFBPacketBuilder B;
  EXPECT_RAISES(B.EndPacket(), Raises<EFBException>(6, "CurrentPacket is null"));
  EXPECT_RAISES(B.GetCurrentCommand(), Raises<EFBException>(6, "CurrentPacket is null"));
  EXPECT_RAISES(B.SendPacket(), Raises<EFBException>(6, "CurrentPacket is null"));
  TFBPacket &P = B.BeginPacket();
  TFBSQLQuery &Q = P.GetCommand(0).AddSQL("x");
  EXPECT_RAISES(P.GetCommand(1), Raises<EFBException>(6, "SQLPacket: Index out of bounds"));
  EXPECT_RAISES(P.GetCommand(0).GetQuery(-1),
                Raises<EFBException>(5, "SQLCommand: Index out of bounds"));
  EXPECT_RAISES(Q.GetParamList(0), Raises<EFBException>(4, "SQLQuery: Index out of bounds"));
  EXPECT_RAISES(Q.AddParamList().GetItem(0),
                Raises<EFBException>(3, "ParamValueList: Index out of bounds"));
}

TEST(PacketTest, ParametersStayWhereTheyAreWhileTheListGrowsAndKeepTheirOrder) {
  // Far more parameters than one block holds, appended one by one (the
  // sender's way) and read back (the receiver's).
  TFBParamList L;
  std::vector<TFBParam *> Made;
  for (int I = 0; I < 300; ++I) {
    Made.push_back(&L.ParamByName("P" + std::to_string(I)));
    Made.back()->SetAsInteger(I);
  }
  L.ParamByName("p7").SetAsString("again"); // by name, in any letter case, in an early block
  for (int I = 0; I < 300; ++I) {
    ASSERT_EQ(Made[I], &L.GetItem(I)) << I;
    EXPECT_EQ(Made[I], L.FindParam("p" + std::to_string(I))) << I;
  }
  EXPECT_EQ(L.Count(), 300);
  EXPECT_EQ(L.GetItem(7).GetAsString(), "again");

  TArch A;
  L.SaveToArch(A);
  A.GetStream().SetPosition(0);
  TFBParamList Read;
  Read.LoadFromArch(A);
  Read.ParamByName("extra").SetAsInteger(-1); // grows past what the read reserved
  ASSERT_EQ(Read.Count(), 301);
  for (int I = 0; I < 300; ++I) {
    EXPECT_EQ(Read.GetItem(I).Name(), "P" + std::to_string(I));
    if (I != 7) {
      EXPECT_EQ(Read.GetItem(I).GetAsInteger(), I);
    }
  }
  EXPECT_EQ(Read.GetItem(300).GetAsInteger(), -1);
  TArch Again;
  Read.GetItem(300).Clear();
  Read.SaveToArch(Again);
  const std::string First = A.GetStream().Bytes();
  EXPECT_EQ(Again.GetStream().Bytes().substr(4, First.size() - 4), First.substr(4))
      << "the same parameters are the same bytes";
}

namespace {
// The bytes of L as a list saved alone.
std::string ListBytes(const TFBParamList &L) {
  TArch A;
  L.SaveToArch(A);
  return A.GetStream().Bytes();
}
} // namespace

TEST(PacketTest, ParametersChangedInsideAListWriteAsIfBuiltAfresh) {
  // Values and names of early parameters change size while later ones
  // follow; parameters already handed out keep reading their own values.
  TFBParamList L;
  TFBParam &A = L.ParamByName("a");
  TFBParam &B = L.ParamByName("b");
  TFBParam &C = L.ParamByName("c");
  A.SetAsInteger(1);
  B.SetAsString("short");
  C.SetAsFloat(2.5);
  B.SetAsString("a far longer text than before");
  A.SetAsString("x");
  A.SetName("first");
  B.Clear();
  C.SetAsInteger(9); // a narrower value at the end
  EXPECT_EQ(A.GetAsString(), "x");
  EXPECT_EQ(B.Kind(), vkNull);
  EXPECT_EQ(C.GetAsInteger(), 9);
  EXPECT_EQ(L.FindParam("FIRST"), &A);
  EXPECT_EQ(L.FindParam("a"), nullptr);

  TFBParamList Fresh;
  Fresh.ParamByName("first").SetAsString("x");
  Fresh.ParamByName("b").Clear();
  Fresh.ParamByName("c").SetAsInteger(9);
  EXPECT_EQ(ListBytes(L), ListBytes(Fresh));

  // A copy stands alone: changing it leaves the list as it was.
  TFBParam Copy = C;
  Copy.SetAsString("elsewhere");
  EXPECT_EQ(C.GetAsInteger(), 9);
  B = Copy; // and assigning one into the list changes the list
  EXPECT_EQ(L.GetItem(1).GetAsString(), "elsewhere");
  EXPECT_EQ(L.GetItem(1).Name(), "c");
  EXPECT_EQ(L.GetItem(2).GetAsInteger(), 9);
}

TEST(PacketTest, ReadListsKeepWhatWasReadWholeAndWriteNegativeLengthsAsEmpty) {
  // A negative name or value length reads as empty and is written as 0.
  TArch In;
  In.WriteInteger(2);
  In.WriteInteger(-5); // name
  In.WriteInteger(vkBlob);
  In.WriteInteger(-1); // value
  In.WriteString("n");
  In.WriteInteger(vkInteger);
  In.WriteBlock(std::string("\x07\0\0\0", 4));
  In.GetStream().SetPosition(0);
  TFBParamList L;
  L.LoadFromArch(In);
  ASSERT_EQ(L.Count(), 2);
  EXPECT_EQ(L.GetItem(0).Name(), "");
  EXPECT_EQ(L.GetItem(0).GetValueStream(), "");
  EXPECT_EQ(L.GetItem(1).GetAsInteger(), 7);
  TFBParamList Same;
  Same.ParamByName("").SetAsBlob("");
  Same.ParamByName("n").SetAsInteger(7);
  EXPECT_EQ(ListBytes(L), ListBytes(Same));

  // The second of three parameters has a kind past vkNull: the first stays.
  TArch Bad;
  Bad.WriteInteger(3);
  Bad.WriteString("ok");
  Bad.WriteInteger(vkString);
  Bad.WriteBlock(std::string("\x01\0\0\0z", 5));
  Bad.WriteString("BAD");
  Bad.WriteInteger(7);
  Bad.GetStream().SetPosition(0);
  EXPECT_RAISES(L.LoadFromArch(Bad), Raises<EFBException>(2, "FBValue 'BAD' cannot read"));
  ASSERT_EQ(L.Count(), 1);
  EXPECT_EQ(L.GetItem(0).GetAsString(), "z");

  // A value too short for its kind raises rather than reading past it.
  TArch Short;
  Short.WriteInteger(1);
  Short.WriteString("s");
  Short.WriteInteger(vkFloat);
  Short.WriteBlock("abc");
  Short.GetStream().SetPosition(0);
  L.LoadFromArch(Short);
  EXPECT_RAISES(L.GetItem(0).GetAsFloat(), Raises<Exception>("Invalid stream size."));
}

TEST(PacketTest, ReadListsOutliveTheStreamTheyCameFromAndChangeAlone) {
  TFBSQLQuery Sent(nullptr, 1);
  for (int I = 0; I < 3; ++I) {
    Sent.AddParamList();
    Sent.ParamByName("n").SetAsInteger(I);
    Sent.ParamByName("s").SetAsString("list " + std::to_string(I));
  }
  TArch A;
  Sent.SaveToArch(A);
  const std::string Image = A.GetStream().Bytes();
  // A query read whole, and one whose last list breaks off in its last value.
  for (const size_t Cut : {Image.size(), Image.size() - 2}) {
    TMemoryStream In(std::string_view(Image).substr(0, Cut));
    TArch R(In);
    TFBSQLQuery Q(nullptr, 0);
    if (Cut == Image.size())
      Q.LoadFromArch(R);
    else
      EXPECT_RAISES(Q.LoadFromArch(R), Raises<EFBException>(2, "FBValue 's' cannot read"));
    std::memset(In.Data(), 0x55, static_cast<size_t>(In.Size())); // the stream is gone
    ASSERT_EQ(Q.ParamListCount(), 3) << Cut;
    Q.GetParamList(1).GetItem(0).SetAsString("grown"); // the middle list changes alone
    EXPECT_EQ(Q.GetParamList(0).GetItem(1).GetAsString(), "list 0") << Cut;
    EXPECT_EQ(Q.GetParamList(1).GetItem(0).GetAsString(), "grown") << Cut;
    EXPECT_EQ(Q.GetParamList(1).GetItem(1).GetAsString(), "list 1") << Cut;
    EXPECT_EQ(Q.GetParamList(2).Count(), Cut == Image.size() ? 2 : 1) << Cut;
    EXPECT_EQ(Q.GetParamList(2).GetItem(0).GetAsInteger(), 2) << Cut;
  }
}

TEST(PacketTest, ManyListsOfOneQueryReadBackAsWrittenAndAFaultInAnyIsFound) {
  // Lists mostly alike, with a string growing, nulls, and one list longer.
  TFBSQLQuery Sent(nullptr, 1);
  for (int I = 0; I < 150; ++I) {
    Sent.AddParamList();
    Sent.ParamByName("n").SetAsInteger(I);
    if (I % 7 == 3)
      Sent.ParamByName("s").Clear();
    else
      Sent.ParamByName("s").SetAsString("list " + std::to_string(I));
    if (I == 120)
      Sent.ParamByName("extra").SetAsFloat(0.5);
  }
  TArch A;
  Sent.SaveToArch(A);
  const std::string Image = A.GetStream().Bytes();
  const auto Check = [&](const TFBSQLQuery &Q, int Lists) {
    for (int I = 0; I < Lists; ++I) {
      const TFBParamList &L = Q.GetParamList(I);
      ASSERT_EQ(L.Count(), I == 120 ? 3 : 2) << I;
      EXPECT_EQ(L.GetItem(0).GetAsInteger(), I);
      if (I % 7 == 3)
        EXPECT_EQ(L.GetItem(1).Kind(), vkNull) << I;
      else
        EXPECT_EQ(L.GetItem(1).GetAsString(), "list " + std::to_string(I));
      EXPECT_EQ(ListBytes(L), ListBytes(Sent.GetParamList(I))) << I;
    }
  };
  {
    TMemoryStream In(Image);
    TArch R(In);
    TFBSQLQuery Q(nullptr, 0);
    Q.LoadFromArch(R);
    std::memset(In.Data(), 0x55, static_cast<size_t>(In.Size())); // the stream is gone
    ASSERT_EQ(Q.ParamListCount(), 150);
    Check(Q, 150);
    TArch Again;
    Q.SaveToArch(Again);
    EXPECT_EQ(Again.GetStream().Bytes(), Image);
  }
  // A kind past vkNull in list 103, whose lengths are those of the list
  // before: the lists before it stay, with their bytes.
  std::string Bad = Image;
  // List 103's first kind: after id, name, SQL, list count and lists 0..102.
  size_t At = 4 + 4 + Sent.Name().size() + 4 + Sent.SQL().size() + 4;
  for (int I = 0; I < 103; ++I)
    At += ListBytes(Sent.GetParamList(I)).size();
  At += 4 + 4 + 1; // the list's count, then "n"
  ASSERT_EQ(Bad[At], char(vkInteger));
  Bad[At] = 9;
  TMemoryStream In(Bad);
  TArch R(In);
  TFBSQLQuery Q(nullptr, 0);
  EXPECT_RAISES(Q.LoadFromArch(R), Raises<EFBException>(2, "FBValue 'n' cannot read"));
  std::memset(In.Data(), 0x55, static_cast<size_t>(In.Size()));
  ASSERT_EQ(Q.ParamListCount(), 104);
  Check(Q, 103);
  EXPECT_EQ(Q.GetParamList(103).Count(), 0);
}

TEST(PacketTest, BatchesNestAsAStack) {
  TFBPacketBuilder B;
  TFBPacket &Outer = B.BeginPacket();
  TFBPacket &Inner = B.BeginPacket();
  EXPECT_EQ(&Inner, B.GetCurrentPacket());
  B.EndPacket();
  EXPECT_EQ(&Outer, B.GetCurrentPacket());
  B.EndPacket();
  EXPECT_FALSE(B.InPacket());
}

TEST(PacketTest, LyingCountsRunOutOfBytesWithoutReserving) {
  // Command, query, list and parameter counts of 2^31-1 over a short body.
  const std::string Huge("\xff\xff\xff\x7f", 4);
  const std::string One("\x01\0\0\0", 4);
  const std::string Bodies[] = {
      One + Huge,                                    // commands
      One + One + One + std::string(1, '\0') + Huge, // queries
      One + One + One + std::string(1, '\0') + One + One + std::string(4, '\0') +
          std::string(4, '\0') + Huge, // lists of query 1 ""/""
  };
  for (const std::string &Body : Bodies) {
    TFBPacketBuilder B;
    TFBPacket &P = B.BeginPacket();
    TMemoryStream In(Body);
    TArch A(In);
    EXPECT_RAISES(P.LoadFromArch(A), Raises<Exception>("Invalid stream size."));
  }
  TFBPacketBuilder B;
  TMemoryStream Bad(std::string("\x02\0\0\0\0\0\0\0", 8));
  TArch A(Bad);
  EXPECT_RAISES(B.BeginPacket().LoadFromArch(A),
                Raises<EFBException>(6, "Incorrect packet version"));
}

// --- sending and results ---

TEST(PacketTest, EmptyBatchIsNotSentAndASentBatchIsNeverSentAgain) {
  TFakeServer S;
  S.Reply = Vector("reply.ok") + std::string("\x01\0\0\0\0\0\0\0\0\0\0\0", 12);
  TFBPacket &P = S.Builder.BeginPacket();
  S.Builder.SendPacket();
  EXPECT_EQ(0, S.Calls);
  EXPECT_TRUE(P.Sent());
  EXPECT_EQ(0, P.Results().ItemCount());
  S.Builder.EndPacket();

  // A pending batch sent by somebody else (a login that waited for it) is
  // not sent a second time by its caller.
  TFBPacket &Q = S.Builder.BeginPacket();
  Q.GetCommand(0).AddSQL("update t set a = 1");
  EXPECT_TRUE(Q.IsPending());
  S.Builder.SendPacket();
  EXPECT_FALSE(Q.IsPending());
  S.Builder.SendPacket();
  EXPECT_EQ(1, S.Calls);
}

TEST(PacketTest, ReplyFillsRegisteredAndOwnDatasetsByName) {
  TFakeServer S;
  S.Reply = Vector("packet.result");
  TFBPacket &P = S.Builder.BeginPacket();
  TMemData Mine;
  Mine.AddField("ID", ftInteger);
  Mine.AddField("NAME", ftString, 5);
  TFBSQLQuery &Q = P.GetCommand(0).AddSQL("select 1", &Mine, "Q");
  P.GetCommand(0).AddSQL("bad sql", nullptr, "Bad");
  std::vector<std::string> Log;
  Q.OnBeforeLoad = [&](TFBSQLQuery &, TMemData &D) {
    Log.push_back("before " + std::to_string(D.RecordCount()));
  };
  Q.OnAfterLoad = [&](TFBSQLQuery &, TMemData &D) {
    Log.push_back("after " + std::to_string(D.RecordCount()));
  };
  S.Builder.OnQueryLoadMemData = [&](TFBSQLQuery &Query, TMemData &) {
    Log.push_back("loaded " + Query.Name());
  };
  S.Builder.OnAfterRead = [&] { Log.push_back("read"); };
  Q.OnResult = [&](TMemData &D) { Log.push_back("result " + std::to_string(D.RecordCount())); };
  S.Builder.SendPacket();

  EXPECT_EQ((std::vector<std::string>{"before 0", "loaded Q", "after 2", "result 2", "read"}), Log);
  TFBResultItem *R = S.Builder.GetCurrentResults().ItemByName("q");
  ASSERT_NE(nullptr, R);
  EXPECT_TRUE(R->Success());
  EXPECT_EQ(&Mine, R->GetDataSet());
  EXPECT_EQ(2, Mine.RecordCount());
  EXPECT_EQ(nullptr, Mine.FindField("AMOUNT")) << "the caller's fields are kept";
  EXPECT_EQ("ab", Mine.FieldByName("NAME").AsString());
  TFBResultItem *Bad = S.Builder.GetCurrentResults().ItemByName("BAD");
  ASSERT_NE(nullptr, Bad);
  EXPECT_FALSE(Bad->Success());
  EXPECT_EQ("bad", Bad->ErrorText());
  EXPECT_EQ(nullptr, Bad->GetDataSet());
  EXPECT_EQ(nullptr, S.Builder.GetCurrentResults().ItemByName("other"));
}

TEST(PacketTest, ResultWithoutRegisteredDatasetGetsItsOwn) {
  TFBPacketBuilder Server;
  TFBPacket &SP = Server.BeginPacket();
  TFBSQLQuery &SQ = SP.GetCommand(0).AddSQL("select 1", nullptr, "Q");
  TMemData Rows;
  Rows.AddField("ID", ftInteger);
  Rows.Append();
  Rows.FieldByName("ID").SetAsInteger(9);
  Rows.Post();
  TFBResultItem &Item = SP.Results().ItemForQuery(SQ);
  Item.SetSuccess(true);
  Item.EnsureDataSet();
  SP.Results().SetQueryDataSet(SQ.ID(), &Rows);
  TArch Reply;
  WriteReplyStatus(Reply, 0, "");
  SP.SaveResultToArch(Reply);

  TFakeServer S;
  S.Reply = Reply.GetStream().Bytes();
  TFBPacket &P = S.Builder.BeginPacket();
  P.GetCommand(0).AddSQL("select 1", nullptr, "Q");
  S.Builder.SendPacket();
  TFBResultItem *R = P.Results().ItemByName("Q");
  ASSERT_NE(nullptr, R);
  ASSERT_NE(nullptr, R->GetDataSet());
  EXPECT_EQ(9, R->GetDataSet()->FieldByName("ID").AsInteger());
  EXPECT_EQ("Q", R->GetQueryName());
}

TEST(PacketTest, ServerSideResultWritesTheVector) {
  TFBPacketBuilder Server;
  TFBPacket &P = Server.BeginPacket();
  TFBCommand &C = P.GetCommand(0);
  TFBSQLQuery &Good = C.AddSQL("select 1", nullptr, "Q");
  TFBSQLQuery &Bad = C.AddSQL("bad", nullptr, "Bad");
  FillSmallDataSet(P.Results().ItemForQuery(Good).EnsureDataSet());
  P.Results().ItemForQuery(Good).SetSuccess(true);
  P.Results().ItemForQuery(Bad).SetErrorText("bad");
  TArch A;
  WriteReplyStatus(A, 0, "");
  P.SaveResultToArch(A);
  EXPECT_BYTES_EQ(Vector("packet.result"), A.GetStream().Bytes());
}

TEST(PacketTest, FailedReplyRaisesItsCodeAndTellsTheErrorEvent) {
  TFakeServer S;
  S.Reply = Vector("reply.user-error");
  std::string Seen;
  S.Builder.OnPacketExecuteError = [&](const std::exception &E) { Seen = E.what(); };
  bool AfterRead = false;
  S.Builder.OnAfterRead = [&] { AfterRead = true; };
  S.Builder.BeginPacket().GetCommand(0).AddSQL("x");
  EXPECT_RAISES(S.Builder.SendPacket(), Raises<EFBException>(9, "no"));
  EXPECT_EQ("no", Seen);
  EXPECT_FALSE(AfterRead);
  EXPECT_EQ(0, S.Builder.GetCurrentResults().ItemCount());

  TFBPacketBuilder NoHandler;
  NoHandler.BeginPacket().GetCommand(0).AddSQL("x");
  EXPECT_RAISES(NoHandler.SendPacket(),
                Raises<EFBException>(6, "PacketBuilder.OnSendPacket doesn't assigned"));
}

TEST(PacketTest, ResultReadingRules) {
  TFBPacketBuilder B;
  TFBPacket &P = B.BeginPacket();
  TFBSQLQuery &Upper = P.GetCommand(0).AddSQL("s", nullptr, "A");
  // "a" in another command: within one command the name would be refused.
  TFBSQLQuery &Lower = P.AddCommand().AddQuery();
  Lower.SetSQL("s");
  TMemData Kept;
  Kept.AddField("ID", ftInteger);
  Kept.Append();
  Kept.Post();
  Upper.SetResultDataSet(&Kept);

  // Two results whose queries are named "A" and "a": the first read wins;
  // an empty block leaves the registered dataset's rows.
  auto Body = [&](int32_t Version) {
    TArch A;
    A.WriteInteger(Version);
    A.WriteInteger(0);
    A.WriteInteger(2);
    for (int32_t Id : {Lower.ID(), Upper.ID()}) {
      A.WriteInteger(Id);
      A.WriteByte(1);
      WriteDataSetToArch(A, nullptr);
    }
    A.GetStream().SetPosition(0);
    return A.GetStream().Bytes();
  };
  Lower.SetName("a");
  TMemoryStream S1(Body(1));
  TArch A1(S1);
  P.LoadResultFromArch(A1);
  EXPECT_EQ(Lower.ID(), P.Results().ItemByName("A")->QueryID());
  EXPECT_EQ(1, Kept.RecordCount());

  TMemoryStream S2(Body(1));
  TArch A2(S2);
  P.LoadResultFromArch(A2);
  EXPECT_EQ(2, P.Results().ItemCount()) << "a second read replaces the first";
  EXPECT_EQ(&Kept, P.Results().FindQueryDataSet(Upper.ID())) << "registrations stay";

  TMemoryStream S3(Body(2));
  TArch A3(S3);
  EXPECT_RAISES(P.LoadResultFromArch(A3), Raises<EFBException>(6, "Incorrect packet version"));
  EXPECT_EQ(2, P.Results().ItemCount()) << "nothing read";
}
