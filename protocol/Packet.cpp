#include "platform/Text.h"
#include "protocol/PacketBuilder.h"
#include "protocol/ReplyStatus.h"

#include <algorithm>
#include <cstring>

namespace zel::protocol {

namespace {
constexpr int32_t PacketVersion = 1;
} // namespace

// --- TFBSQLQuery ---

TFBSQLQuery::TFBSQLQuery(TFBCommand *Command, int32_t ID)
    : FCommand(Command), FID(ID), FName("Name" + std::to_string(ID)) {}

void TFBSQLQuery::SetName(const std::string &Name) {
  if (platform::SameTextAscii(Name, FName))
    return;
  if (FCommand)
    if (const TFBSQLQuery *Other = FCommand->FindQuery(Name); Other && Other != this)
      return; // two queries asked to bear one name: the second keeps its own
  FName = Name;
}

TFBParam &TFBSQLQuery::ParamByName(const std::string &Name) {
  if (FLists.empty())
    AddParamList();
  return FLists.back()->ParamByName(Name);
}

void TFBSQLQuery::Provide(size_t Count) {
  if (FFree >= Count)
    return;
  // Blocks grow with the query, so adding lists one by one stays cheap.
  const size_t Size = std::max({Count, FLists.size(), size_t(8)});
  FNext = FBlocks.emplace_back(std::make_unique<TFBParamList[]>(Size)).get();
  FFree = Size;
}

TFBParamList &TFBSQLQuery::AddParamList() {
  Provide(1);
  --FFree;
  return *FLists.emplace_back(FNext++);
}

TFBParamList &TFBSQLQuery::GetParamList(int Index) const {
  if (Index < 0 || Index >= ParamListCount())
    throw EFBException(fbePBSQLQueryError, "SQLQuery: Index out of bounds");
  return *FLists[static_cast<size_t>(Index)];
}

void TFBSQLQuery::SetResultDataSet(TMemData *DataSet) {
  if (FCommand && FCommand->Packet())
    FCommand->Packet()->Results().SetQueryDataSet(FID, DataSet);
}

void TFBSQLQuery::SaveToArch(TArch &Arch) const {
  Arch.WriteInteger(FID);
  Arch.WriteString(FName);
  Arch.WriteString(FSQL);
  Arch.WriteInteger(ParamListCount());
  // All the lists in one step: count and bytes of each.
  int64_t Size = 0;
  for (const TFBParamList *L : FLists)
    Size += 4 + static_cast<int64_t>(L->FSize);
  char *P = Arch.GetStream().Claim(Size);
  for (const TFBParamList *L : FLists) {
    std::memcpy(P, &L->FCount, 4);
    if (L->FSize)
      std::memcpy(P + 4, L->FData, L->FSize);
    P += 4 + L->FSize;
  }
}

void TFBSQLQuery::LoadFromArch(TArch &Arch) {
  FID = Arch.ReadInteger();
  FName = Arch.ReadString();
  FSQL = Arch.ReadString();
  const int32_t N = Arch.ReadInteger();
  if (N <= 0)
    return;
  TMemoryStream &S = Arch.GetStream();
  const int64_t From = S.Position();
  const size_t First = FLists.size();
  // Many lists are copied into a block with room for the rest of the
  // stream while they are read, and the block is then cut to what they
  // took; a few are read where they lie and copied after. Either way the
  // lists read stay, with their bytes in the query, when one fails.
  // Each list takes at least its count's 4 bytes: a larger count is not
  // made room for, as the reads fail first.
  const bool Fits = N <= S.Remaining() / 4;
  const bool Ahead = Fits && N >= 64;
  const char *const Data = S.Data();
  char *Block = nullptr; // what FArenas owns
  char *Arena = nullptr; // where the lists' bytes go in it
  size_t Shift = 0;
  if (Ahead) {
    // A copy runs several times slower when its target lies just past its
    // source modulo a page (the loads wait on the stores before them), so
    // the lists' bytes start half a page apart from where they lie.
    constexpr uintptr_t Page = 4096;
    Block = static_cast<char *>(std::malloc(static_cast<size_t>(S.Remaining()) + Page));
    if (!Block)
      throw std::bad_alloc();
    FArenas.emplace_back(Block);
    const uintptr_t Apart =
        reinterpret_cast<uintptr_t>(Block) - reinterpret_cast<uintptr_t>(Data + From);
    Shift = (Page / 2 - Apart) & (Page - 1);
    Arena = Block + Shift;
  }
  auto Settle = [&] {
    const int64_t Size = std::max<int64_t>(std::min(S.Position(), S.Size()) - From, 0);
    if (Ahead) {
      if (Shift + static_cast<size_t>(Size) == 0)
        return; // realloc would free it
      char *const Cut = static_cast<char *>(std::realloc(Block, Shift + static_cast<size_t>(Size)));
      if (Cut && Cut != Block) {
        FArenas.back().release();
        FArenas.back().reset(Cut);
        for (size_t L = First; L < FLists.size(); ++L)
          FLists[L]->Rebase(Arena, Cut + Shift);
      }
      return;
    }
    if (FLists.size() == First || Size == 0)
      return;
    char *const Copy = static_cast<char *>(std::malloc(static_cast<size_t>(Size)));
    if (!Copy)
      throw std::bad_alloc();
    FArenas.emplace_back(Copy);
    std::memcpy(Copy, Data + From, size_t(Size));
    for (size_t L = First; L < FLists.size(); ++L)
      FLists[L]->Rebase(Data + From, Copy);
  };
  try {
    if (Fits) {
      Provide(size_t(N));
      FLists.reserve(FLists.size() + size_t(N));
      TFBParamList *const Into = FNext;
      FNext += N;
      FFree -= size_t(N);
      TFBParamList::LoadLists(Arch, N, Into, FLists, Arena);
    } else {
      for (int32_t I = 0; I < N; ++I)
        AddParamList().LoadFromArch(Arch, true, nullptr);
    }
  } catch (...) {
    Settle();
    throw;
  }
  Settle();
}

// --- TFBCommand ---

TFBSQLQuery &TFBCommand::AddQuery() {
  const int32_t ID = FPacket ? FPacket->Builder().NextID() : QueryCount() + 1;
  return *FQueries.emplace_back(std::make_unique<TFBSQLQuery>(this, ID));
}

TFBSQLQuery &TFBCommand::AddSQL(const std::string &SQL, TMemData *DataSet,
                                const std::string &Name) {
  TFBSQLQuery &Q = AddQuery();
  Q.SetSQL(SQL);
  if (DataSet) {
    Q.SetResultDataSet(DataSet);
    Q.SetCreateFields(false);
  }
  if (!Name.empty())
    Q.SetName(Name);
  return Q;
}

TFBSQLQuery &TFBCommand::GetCurrentQuery() {
  if (FQueries.empty())
    return AddQuery();
  return *FQueries.back();
}

TFBSQLQuery *TFBCommand::FindQuery(const std::string &Name) const {
  for (const auto &Q : FQueries)
    if (platform::SameTextAscii(Q->Name(), Name))
      return Q.get();
  return nullptr;
}

TFBSQLQuery *TFBCommand::FindQueryByID(int32_t ID) const {
  for (const auto &Q : FQueries)
    if (Q->ID() == ID)
      return Q.get();
  return nullptr;
}

TFBSQLQuery &TFBCommand::GetQuery(int Index) const {
  if (Index < 0 || Index >= QueryCount())
    throw EFBException(fbePBCommandError, "SQLCommand: Index out of bounds");
  return *FQueries[Index];
}

void TFBCommand::SaveToArch(TArch &Arch) const {
  Arch.WriteInteger(FID);
  Arch.WriteByte(FFlag);
  Arch.WriteInteger(QueryCount());
  for (const auto &Q : FQueries)
    Q->SaveToArch(Arch);
}

void TFBCommand::LoadFromArch(TArch &Arch) {
  FID = Arch.ReadInteger();
  FFlag = Arch.ReadByte();
  const int32_t N = Arch.ReadInteger();
  for (int32_t I = 0; I < N; ++I)
    FQueries.emplace_back(std::make_unique<TFBSQLQuery>(this, 0))->LoadFromArch(Arch);
}

// --- TFBPacket ---

TFBPacket::TFBPacket(TFBPacketBuilder &Builder)
    : FBuilder(&Builder), FResults(std::make_unique<TFBResultContainer>(this)) {
  AddCommand();
}

TFBCommand &TFBPacket::AddCommand() {
  return *FCommands.emplace_back(std::make_unique<TFBCommand>(this, FBuilder->NextID()));
}

TFBCommand &TFBPacket::GetCommand(int Index) const {
  if (Index < 0 || Index >= CommandCount())
    throw EFBException(fbePacketBilderError, "SQLPacket: Index out of bounds");
  return *FCommands[Index];
}

TFBSQLQuery *TFBPacket::FindQuery(int32_t QueryID) const {
  for (const auto &C : FCommands)
    if (TFBSQLQuery *Q = C->FindQueryByID(QueryID))
      return Q;
  return nullptr;
}

bool TFBPacket::IsPending() const {
  return !FSent && !FCommands.empty() && FCommands.front()->QueryCount() > 0;
}

void TFBPacket::Clear() {
  FCommands.clear();
  FResults->Clear();
  FResults->ClearDataSets();
}

void TFBPacket::SaveToArch(TArch &Arch) const {
  Arch.WriteInteger(PacketVersion);
  Arch.WriteInteger(CommandCount());
  for (const auto &C : FCommands)
    C->SaveToArch(Arch);
}

void TFBPacket::LoadFromArch(TArch &Arch) {
  Clear();
  if (Arch.ReadInteger() != PacketVersion)
    throw EFBException(fbePacketBilderError, "Incorrect packet version");
  const int32_t N = Arch.ReadInteger();
  for (int32_t I = 0; I < N; ++I)
    FCommands.emplace_back(std::make_unique<TFBCommand>(this, 0))->LoadFromArch(Arch);
}

void WritePacketResultHead(TArch &Arch, int32_t ItemCount) {
  Arch.WriteInteger(PacketVersion);
  Arch.WriteInteger(0);
  Arch.WriteInteger(ItemCount);
}

void TFBPacket::SaveResultToArch(TArch &Arch) const {
  Arch.WriteInteger(PacketVersion);
  FResults->SaveToArch(Arch);
}

void TFBPacket::LoadResultFromArch(TArch &Arch) {
  if (Arch.ReadInteger() != PacketVersion)
    throw EFBException(fbePacketBilderError, "Incorrect packet version");
  FResults->LoadFromArch(Arch);
}

// --- TFBPacketBuilder ---

TFBPacket &TFBPacketBuilder::Current() const {
  if (FPackets.empty())
    throw EFBException(fbePacketBilderError, "CurrentPacket is null");
  return *FPackets.back();
}

TFBPacket &TFBPacketBuilder::BeginPacket() {
  return *FPackets.emplace_back(std::make_unique<TFBPacket>(*this));
}

void TFBPacketBuilder::EndPacket() {
  Current();
  FPackets.pop_back();
}

TFBCommand *TFBPacketBuilder::GetCurrentCommand() const { return Current().GetLastCommand(); }

TFBResultContainer &TFBPacketBuilder::GetCurrentResults() const { return Current().Results(); }

TFBCommand &TFBPacketBuilder::GetCommand(int Index) const { return Current().GetCommand(Index); }

int TFBPacketBuilder::CommandCount() const { return Current().CommandCount(); }

void TFBPacketBuilder::SendPacket() {
  TFBPacket &Packet = Current();
  if (Packet.Sent())
    return;
  Packet.SetSent(true);
  if (Packet.CommandCount() == 0 || Packet.GetCommand(0).QueryCount() == 0)
    return;
  try {
    TArch Request;
    Packet.SaveToArch(Request);
    if (!OnSendPacket)
      throw EFBException(fbePacketBilderError, "PacketBuilder.OnSendPacket doesn't assigned");
    Request.GetStream().SetPosition(0);
    std::unique_ptr<TArch> Reply = OnSendPacket(Request);
    if (!Reply)
      throw EFBException(fbeInvalidStream, "Server returned empty packet");
    CheckReplyStatus(*Reply);
    Packet.LoadResultFromArch(*Reply);
    TFBResultContainer &Results = Packet.Results();
    for (int I = 0; I < Results.ItemCount(); ++I) {
      TFBResultItem &Item = Results.GetItem(I);
      TFBSQLQuery *Query = Packet.FindQuery(Item.QueryID());
      TMemData *DataSet = Item.GetDataSet();
      if (Query && Query->OnResult && DataSet && DataSet->Active())
        Query->OnResult(*DataSet);
    }
    if (OnAfterRead)
      OnAfterRead();
  } catch (const std::exception &E) {
    if (OnPacketExecuteError)
      OnPacketExecuteError(E);
    throw;
  }
}

} // namespace zel::protocol
