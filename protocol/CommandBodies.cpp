#include "protocol/CommandBodies.h"

namespace zel::protocol {

void TLoginRequest::SaveToArch(TArch &A) const { A.WriteString(DatabaseID); }
void TLoginRequest::LoadFromArch(TArch &A) { DatabaseID = A.ReadString(); }

void TCreateRequest::SaveToArch(TArch &A) const {
  A.WriteString(Name);
  A.WriteByte(LoginAfter);
  A.WriteByte(Explicit);
  if (Explicit)
    for (const std::string *S : {&Host, &Path, &User, &Password, &Language})
      A.WriteString(*S);
}

void TCreateRequest::LoadFromArch(TArch &A) {
  Name = A.ReadString();
  LoginAfter = A.ReadByte() != 0;
  Explicit = A.ReadByte() == 1;
  if (Explicit)
    for (std::string *S : {&Host, &Path, &User, &Password, &Language})
      *S = A.ReadString();
}

void TCheckUserRequest::SaveToArch(TArch &A) const {
  A.WriteInteger(UserID);
  A.WriteString(Password);
}

void TCheckUserRequest::LoadFromArch(TArch &A) {
  UserID = A.ReadInteger();
  Password = A.ReadString();
}

void TUpdateRequest::SaveToArch(TArch &A) const {
  A.WriteString(DatabaseID);
  A.WriteByte(LoginAfter);
}

void TUpdateRequest::LoadFromArch(TArch &A) {
  DatabaseID = A.ReadString();
  LoginAfter = A.ReadByte() != 0;
}

void TRegisterRequest::SaveToArch(TArch &A) const {
  for (const std::string *S : {&Name, &Host, &Path, &User, &Password})
    A.WriteString(*S);
  A.WriteByte(Blocked);
}

void TRegisterRequest::LoadFromArch(TArch &A) {
  for (std::string *S : {&Name, &Host, &Path, &User, &Password})
    *S = A.ReadString();
  Blocked = A.ReadByte() != 0;
}

void TUnregisterRequest::SaveToArch(TArch &A) const { A.WriteString(DatabaseID); }
void TUnregisterRequest::LoadFromArch(TArch &A) { DatabaseID = A.ReadString(); }

void TRegEditRequest::SaveToArch(TArch &A) const {
  for (const std::string *S : {&DatabaseID, &Name, &Host, &Path, &User, &Password})
    A.WriteString(*S);
  A.WriteByte(Blocked);
}

void TRegEditRequest::LoadFromArch(TArch &A) {
  for (std::string *S : {&DatabaseID, &Name, &Host, &Path, &User, &Password})
    *S = A.ReadString();
  Blocked = A.ReadByte() != 0;
}

void TSetDefParamRequest::SaveToArch(TArch &A) const {
  for (const std::string *S : {&Host, &Path, &User, &Password, &Language})
    A.WriteString(*S);
}

void TSetDefParamRequest::LoadFromArch(TArch &A) {
  for (std::string *S : {&Host, &Path, &User, &Password, &Language})
    *S = A.ReadString();
}

void TReserveIDsRequest::SaveToArch(TArch &A) const {
  A.WriteString(SQL);
  A.WriteInteger(Count);
}

void TReserveIDsRequest::LoadFromArch(TArch &A) {
  SQL = A.ReadString();
  Count = A.ReadInteger();
}

TSetPeriodQueryRequest TSetPeriodQueryRequest::From(const TFBPeriodicalQueries &Items) {
  TSetPeriodQueryRequest R;
  struct TLocked {
    const TFBPeriodicalQueries &Q;
    explicit TLocked(const TFBPeriodicalQueries &Items) : Q(Items) { Q.Lock(); }
    ~TLocked() { Q.Unlock(); }
  } Locked(Items);
  for (int I = 0; I < Items.Count(); ++I) {
    const TFBPeriodicalQuery &Q = Items.GetItem(I);
    R.Queries.push_back({Q.Name(), Q.SQLText(), static_cast<int32_t>(Q.Period())});
  }
  return R;
}

void TSetPeriodQueryRequest::SaveToArch(TArch &A) const {
  A.WriteInteger(static_cast<int32_t>(Queries.size()));
  for (const auto &Q : Queries) {
    A.WriteString(Q.Name);
    A.WriteString(Q.SQLText);
    A.WriteInteger(Q.Period);
  }
}

void TSetPeriodQueryRequest::LoadFromArch(TArch &A) {
  Queries.clear();
  const int32_t N = A.ReadInteger();
  for (int32_t I = 0; I < N; ++I) {
    TPeriodQueryEntry Q;
    Q.Name = A.ReadString();
    Q.SQLText = A.ReadString();
    Q.Period = A.ReadInteger();
    Queries.push_back(std::move(Q));
  }
}

void TDelPeriodQueryRequest::SaveToArch(TArch &A) const {
  A.WriteInteger(static_cast<int32_t>(Names.size()));
  for (const auto &N : Names)
    A.WriteString(N);
}

void TDelPeriodQueryRequest::LoadFromArch(TArch &A) {
  Names.clear();
  const int32_t N = A.ReadInteger();
  for (int32_t I = 0; I < N; ++I)
    Names.push_back(A.ReadString());
}

void WriteNewDatabaseReply(TArch &A, const std::string &DatabaseID,
                           const TFBCustomDBRegistryManager &List, bool WithCredentials) {
  A.WriteString(DatabaseID);
  List.SaveToArch(A, WithCredentials);
}

std::string ReadNewDatabaseReply(TArch &A, TFBCustomDBRegistryManager *List) {
  std::string ID = A.ReadString();
  if (List)
    List->LoadFromArch(A);
  return ID;
}

void WriteReserveIDsReply(TArch &A, const std::vector<int32_t> &IDs,
                          const TFBCustomDBRegistryManager &List, bool WithCredentials) {
  for (int32_t ID : IDs)
    A.WriteInteger(ID);
  List.SaveToArch(A, WithCredentials);
}

std::vector<int32_t> ReadReserveIDsReply(TArch &A, int32_t Count,
                                         TFBCustomDBRegistryManager *List) {
  std::vector<int32_t> IDs;
  for (int32_t I = 0; I < Count; ++I)
    IDs.push_back(A.ReadInteger());
  if (List)
    List->LoadFromArch(A);
  return IDs;
}

void WriteConnectionList(TArch &A, const std::vector<TFBConnectionInfo> &List) {
  A.WriteString(AuthUsersListTag);
  A.WriteInteger(1);
  A.WriteInteger(static_cast<int32_t>(List.size()));
  for (const auto &C : List) {
    A.WriteString(C.PeerAddress);
    A.WriteInteger(C.PeerPort);
    A.WriteString(C.DatabaseID);
    A.WriteInteger(C.Number);
    A.WriteDouble(C.ConnectedAt);
    A.WriteDouble(C.LastRequestAt);
  }
}

std::vector<TFBConnectionInfo> ReadConnectionList(TArch &A) {
  if (A.ReadString() != AuthUsersListTag || A.ReadInteger() != 1)
    throw EFBException(fbeInvalidStream, "Invalid stream format (tag)");
  std::vector<TFBConnectionInfo> List;
  const int32_t N = A.ReadInteger();
  for (int32_t I = 0; I < N; ++I) {
    TFBConnectionInfo C;
    C.PeerAddress = A.ReadString();
    C.PeerPort = A.ReadInteger();
    C.DatabaseID = A.ReadString();
    C.Number = A.ReadInteger();
    C.ConnectedAt = A.ReadDouble();
    C.LastRequestAt = A.ReadDouble();
    List.push_back(std::move(C));
  }
  return List;
}

} // namespace zel::protocol
