// Writes the seed corpus of every fuzz target from the protocol's own
// writers: fuzz_make_seeds <corpus folder>. Run it again after a format
// change and commit what it writes.
#include "protocol/CommandBodies.h"
#include "protocol/DataSetBlock.h"
#include "protocol/MessageModel.h"
#include "protocol/Packet.h"
#include "protocol/Transport.h"

#include <filesystem>
#include <fstream>
#include <iostream>

using namespace zel::protocol;
namespace fs = std::filesystem;

namespace {

fs::path Root;

void Put(const std::string &Target, const std::string &Name, const std::string &Bytes) {
  fs::create_directories(Root / Target);
  std::ofstream(Root / Target / Name, std::ios::binary) << Bytes;
}

std::string Bytes(const TArch &A) { return std::string(A.GetStream().View()); }

// A connection that keeps what is written to it.
class TCaptureIOHandler : public TFBIOHandler {
public:
  std::string Written;
  bool Connected() override { return true; }
  void Close() override {}

protected:
  int64_t DoRead(char *, int64_t, int) override { throw EFBConnClosedGracefully(); }
  void DoWrite(const char *Data, int64_t Count) override { Written.append(Data, Count); }
};

void FillDataSet(TMemData &D) {
  D.AddField("ID", ftInteger);
  D.AddField("NAME", ftString, 40);
  D.AddField("VALUE", ftFloat);
  D.AddField("BIG", ftLargeint);
  D.AddField("WHEN", ftDateTime);
  D.AddField("FLAG", ftBoolean);
  D.AddField("NOTE", ftMemo);
  D.AddField("DATA", ftBlob);
  D.Open();
  for (int I = 0; I < 3; ++I) {
    D.Append();
    D.Field(0 + 1).SetAsInteger(I + 1);
    D.Field(1 + 1).SetAsString("Task " + std::to_string(I) + " \xc3\xa9");
    D.Field(2 + 1).SetAsFloat(I * 1.25);
    D.Field(3 + 1).SetAsLargeInt(int64_t(1) << (40 + I));
    D.Field(4 + 1).SetAsDateTime(46000.5 + I);
    D.Field(5 + 1).SetAsBoolean(I % 2 == 0);
    if (I != 1) {
      D.Field(6 + 1).SetAsString(std::string(50 * (I + 1), 'm'));
      D.Field(7 + 1).SetAsString(std::string("\x00\x01\x02", 3));
    }
    D.Post();
  }
}

void ArchiveSeeds() {
  TArch A;
  A.WriteByte(0);
  A.WriteInteger(-7);
  A.WriteByte(1);
  A.WriteDouble(3.5);
  A.WriteByte(2);
  A.WriteString("text");
  A.WriteByte(3);
  A.WriteBlock(std::string(20, 'b'));
  A.WriteByte(4);
  A.WriteBlock("");
  A.WriteByte(5);
  A.WriteString("last");
  Put("archive", "mixed", Bytes(A));
  TArch B;
  B.WriteByte(2);
  B.WriteInteger(-1);
  B.WriteByte(2);
  B.WriteInteger(1000); // longer than what follows
  Put("archive", "lying_length", Bytes(B));
}

void FrameSeeds() {
  for (int Parts : {1, 3}) {
    auto Io = std::make_shared<TCaptureIOHandler>();
    TFBTxSocketHelper Tx;
    Tx.SetIOHandler(Io);
    Tx.SetMaxPartSize(Parts == 1 ? 0 : MinPartSize);
    Tx.SetCompressionLevel(Parts == 1 ? 0 : 2);
    TArch Body;
    Body.WriteString(cmdLogin);
    Body.WriteString(std::string(Parts == 1 ? 10 : 3000, 'x'));
    Tx.SendStream(Body, fbdCommand, 5);
    Tx.QueueConfirmation({10001, 0});
    Tx.SendConfirmations();
    Put("frames", Parts == 1 ? "one_part" : "three_parts", Io->Written);
  }
}

void BatchSeeds() {
  TFBPacketBuilder Builder;
  TFBPacket Packet(Builder);
  TFBCommand &C = Packet.AddCommand();
  TFBSQLQuery &Q = C.AddSQL("insert into T (A, B) values (:A, :B)");
  Q.ParamByName("A").SetAsInteger(1);
  Q.ParamByName("B").SetAsString("one");
  TFBParamList &L = Q.AddParamList();
  L.ParamByName("A").SetAsFloat(2.5);
  L.ParamByName("B").SetAsBlob(std::string("\x00\xff", 2));
  C.AddSQL("select * from T", nullptr, "Rows");
  TFBCommand &C2 = Packet.AddCommand();
  C2.AddSQL("update T set A = A + 1").ParamByName("W").SetAsDateTime(46000.25);
  TArch A;
  A.WriteByte(0);
  Packet.SaveToArch(A);
  Put("batch", "request", Bytes(A));

  TMemData D;
  FillDataSet(D);
  TArch R;
  R.WriteByte(1);
  R.WriteInteger(1); // version
  R.WriteInteger(0); // command items
  R.WriteInteger(2); // result items
  R.WriteInteger(1); // query id
  R.WriteByte(1);    // success
  WriteDataSetToArch(R, &D);
  R.WriteInteger(2);
  R.WriteByte(0);
  R.WriteString("Error: conflict");
  WriteDataSetToArch(R, nullptr);
  Put("batch", "result", Bytes(R));
}

void DataSetSeeds() {
  TMemData D;
  FillDataSet(D);
  TMemoryStream Image;
  D.SaveDataToStream(Image);
  Put("dataset_stream", "image_new_fields", std::string(1, '\x01') + std::string(Image.View()));
  Put("dataset_stream", "image_known_fields", std::string(1, '\x00') + std::string(Image.View()));
  TArch Block;
  WriteDataSetToArch(Block, &D);
  Put("dataset_stream", "block", std::string(1, '\x03') + Bytes(Block));
}

template <typename TRequest> void Request(int Selector, const char *Name, const TRequest &R) {
  TArch A;
  A.WriteByte(static_cast<uint8_t>(Selector));
  R.SaveToArch(A);
  Put("command_bodies", Name, Bytes(A));
}

void CommandSeeds() {
  const std::string Id = "{6F9619FF-8B86-D011-B42D-00C04FC964FF}";
  Request(0, "login", TLoginRequest{Id});
  TCreateRequest Create;
  Create.Name = "Demo";
  Create.Explicit = true;
  Create.Host = "localhost";
  Create.Path = "/tmp/demo.fdb";
  Create.User = "SYSDBA";
  Create.Password = "secret";
  Create.Language = "en";
  Request(1, "create", Create);
  Request(2, "update", TUpdateRequest{Id, true});
  TRegisterRequest Reg;
  Reg.Name = "Other";
  Reg.Path = "/tmp/other.fdb";
  Request(3, "register", Reg);
  Request(4, "unregister", TUnregisterRequest{Id});
  TRegEditRequest Edit;
  Edit.DatabaseID = Id;
  Edit.Name = "Renamed";
  Edit.Blocked = true;
  Request(5, "regedit", Edit);
  TSetDefParamRequest Def;
  Def.Host = "h";
  Def.Path = "/p";
  Request(6, "setdefparam", Def);
  Request(7, "reserveids", TReserveIDsRequest{"select gen_id(G, 1) from rdb$database", 3});
  TSetPeriodQueryRequest Period;
  Period.Queries = {{"Messages", "select count(*) from MESSAGES", 30}, {"Tasks", "select 1", 60}};
  Request(8, "setperiodquery", Period);
  Request(9, "delperiodquery", TDelPeriodQueryRequest{{"Messages", "Tasks"}});

  TFBClientDBRegistryManager List;
  List.SetDefaultDBHost("localhost");
  TFBDBRegistryInfo &Item = List.Add();
  Item.Name = "Demo";
  Item.Path = "/tmp/demo.fdb";
  TArch NewDb;
  NewDb.WriteByte(10);
  WriteNewDatabaseReply(NewDb, Item.GetID(), List, false);
  Put("command_bodies", "new_database_reply", Bytes(NewDb));
  TArch Reserve;
  Reserve.WriteByte(11);
  Reserve.WriteInteger(3);
  WriteReserveIDsReply(Reserve, {7, 8, 9}, List, false);
  Put("command_bodies", "reserveids_reply", Bytes(Reserve));
  TArch Conns;
  Conns.WriteByte(12);
  WriteConnectionList(Conns, {{"127.0.0.1", 40000, Item.GetID(), 1, 46000.5, 46000.75},
                              {"::1", 40001, "", 2, 46000.5, 46000.5}});
  Put("command_bodies", "connection_list", Bytes(Conns));
  TArch Registry;
  Registry.WriteByte(13);
  List.SaveToArch(Registry, false);
  Put("command_bodies", "registry_list", Bytes(Registry));
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::cerr << "usage: fuzz_make_seeds <corpus folder>\n";
    return 2;
  }
  Root = argv[1];
  ArchiveSeeds();
  FrameSeeds();
  BatchSeeds();
  DataSetSeeds();
  CommandSeeds();
  return 0;
}
