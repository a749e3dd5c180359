#include "protocol/DBRegistry.h"
#include "protocol/tests/Vectors.h"
#include "testing/ExpectError.h"

#include <gtest/gtest.h>

using namespace zel::protocol;
using zel::protocol::test::Vector;
using zel::testing::Raises;
using zel::testing::RaisesExactly;

namespace {

const char *MainID = "{0F2D1B3C-4A5E-4F60-8172-93A4B5C6D7E8}";

void FillOne(TFBCustomDBRegistryManager &L) {
  L.SetDefaultDBHost("h");
  L.SetDefaultDBPath("p");
  L.SetDefaultDBUser("u");
  L.SetDefaultDBPassword("w");
  L.SetDefaultDBLanguage("en");
  TFBDBRegistryInfo &E = L.Add();
  E.SetID(MainID);
  E.Name = "Main";
  E.Path = "/db/main.fdb";
  E.User = "SYSDBA";
  E.Password = "pw";
  E.Blocked = true;
  E.State = 2;
}

std::string Saved(const TFBCustomDBRegistryManager &L, bool WithCredentials = true) {
  TArch A;
  L.SaveToArch(A, WithCredentials);
  return A.GetStream().Bytes();
}

} // namespace

TEST(DBRegistryTest, ListMatchesVectorsBothWays) {
  TFBClientDBRegistryManager L;
  EXPECT_BYTES_EQ(Vector("registry.empty"), Saved(L));
  FillOne(L);
  EXPECT_BYTES_EQ(Vector("registry.one"), Saved(L));
  EXPECT_BYTES_EQ(Vector("registry.one.public"), Saved(L, false));

  TFBClientDBRegistryManager R;
  R.Add().Name = "old entry";
  TMemoryStream In(Vector("registry.one"));
  TArch A(In);
  R.LoadFromArch(A);
  ASSERT_EQ(1, R.Count()) << "the list read replaces every entry";
  EXPECT_EQ("en", R.DefaultDBLanguage());
  EXPECT_EQ("w", R.DefaultDBPassword());
  const TFBDBRegistryInfo &E = R.GetItem(0);
  EXPECT_EQ(MainID, E.GetID());
  EXPECT_EQ("/db/main.fdb", E.Path);
  EXPECT_TRUE(E.Blocked);
  EXPECT_EQ(2, E.State);
  EXPECT_BYTES_EQ(Vector("registry.one"), Saved(R));
}

TEST(DBRegistryTest, LookupsIgnoreCase) {
  TFBClientDBRegistryManager L;
  FillOne(L);
  TFBDBRegistryInfo &Second = L.Add();
  Second.Name = "Other";
  EXPECT_EQ(0, L.IndexOfID("{0f2d1b3c-4a5e-4f60-8172-93a4b5c6d7e8}"));
  EXPECT_EQ(1, L.IndexOfName("OTHER"));
  EXPECT_EQ(-1, L.IndexOfName("none"));
  EXPECT_EQ(&Second, &L.ItemByID(Second.GetID()));
}

TEST(DBRegistryTest, MissingEntriesRaiseTheirTexts) {
  TFBClientDBRegistryManager L;
  EXPECT_RAISES(L.ItemByID("{X}"),
                Raises<EFBException>(fbeDBNotExist, "GetItemByID - database id {X} not found."));
  EXPECT_RAISES(L.Delete("{X}"),
                Raises<EFBException>(fbeDBNotExist, "Del - database id {X} not found."));
  // a general exception, not EFBException
  EXPECT_RAISES(L.GetItem(-1),
                RaisesExactly<Exception>("FBDBRegistryManager: index out of bounds"));
  FillOne(L);
  L.Delete(MainID);
  EXPECT_EQ(0, L.Count());
}

TEST(DBRegistryTest, NewEntriesGetFreshValidIdentifiers) {
  TFBClientDBRegistryManager L;
  TFBDBRegistryInfo &A = L.Add();
  TFBDBRegistryInfo &B = L.Add();
  std::string Canonical;
  EXPECT_TRUE(ParseGUIDText(A.GetID(), Canonical));
  EXPECT_NE(A.GetID(), B.GetID());
  EXPECT_FALSE(A.Blocked);
  EXPECT_EQ(0, A.State);

  const std::string Before = A.GetID();
  EXPECT_THROW(A.SetID("abc"), EConvertError);
  EXPECT_NE(Before, A.GetID());
  EXPECT_TRUE(ParseGUIDText(A.GetID(), Canonical));
}

TEST(DBRegistryTest, ListCutShortLeavesTheCopyAsItWas) {
  TFBClientDBRegistryManager L;
  FillOne(L);
  std::string Bytes = Vector("registry.one");
  Bytes.resize(Bytes.size() - 2);
  TMemoryStream In(Bytes);
  TArch A(In);
  EXPECT_THROW(L.LoadFromArch(A), Exception);
  EXPECT_BYTES_EQ(Vector("registry.one"), Saved(L));
}
