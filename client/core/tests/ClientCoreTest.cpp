// The chief header compiles on its own and brings every public name.
#include "client/core/ClientCore.h"

#include <gtest/gtest.h>

TEST(ClientCore, ChiefHeaderIsSelfContained) {
  zel::client::TSQLBuilder B;
  zel::client::TOVEventManager M;
  zel::client::TXmlDoc D;
  EXPECT_TRUE(D.IsEmpty());
  EXPECT_EQ(zel::client::TOVAppPropertiesMng::GetCurrentDskVersion(), 46);
}
