#include "testing/dbschema/TempDatabase.h"

namespace zel::testing {

TTempDatabase::TTempDatabase(const std::string &FileName) {
  FAddress.Path = FDir.File(FileName);
  FAddress.User = "SYSDBA";
  FAddress.Password = "masterkey";
}

std::unique_ptr<db::TFBFIBDatabaseProcessor> TTempDatabase::NewProcessor() {
  static db::TFBFIBDatabaseProcessorBuilder Builder;
  return std::make_unique<db::TFBFIBDatabaseProcessor>(&Builder,
                                                       std::make_unique<db::Tdm_db_prototype>());
}

void TTempDatabase::Create() {
  auto P = NewProcessor();
  P->CreateDatabase(FAddress.Host, FAddress.Path, FAddress.User, FAddress.Password);
  P->Disconnect();
}

void TTempDatabase::CreateWithScript(const std::string &Script) {
  Create();
  RunScript(Script);
}

void TTempDatabase::RunScript(const std::string &Script) const {
  auto P = NewProcessor();
  P->ExecuteScript(FAddress.Host, FAddress.Path, FAddress.User, FAddress.Password, Script);
}

std::unique_ptr<db::TFBFIBDatabaseProcessor> TTempDatabase::Connect() const {
  auto P = NewProcessor();
  P->Connect(FAddress);
  return P;
}

} // namespace zel::testing
