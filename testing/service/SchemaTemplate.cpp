#include "testing/service/SchemaTemplate.h"

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "dbschema/SchemaUpdate.h"
#include "protocol/PasswordDigest.h"
#include "service/ServiceProgram.h"
#include "testing/dbschema/TempDatabase.h"

namespace zel::testing {

void CopySchemaDatabase(const std::string &DatabaseName, const std::string &Path) {
  namespace fs = std::filesystem;
  const std::string Script =
      db::PrepareCreationScript(db::GetUpdateScript(db::fbsCreate, 0), DatabaseName,
                                {{"%%ADMIN_PSWD%%", protocol::Lookup2Digest("x")}});
  std::ostringstream Name;
  Name << "schema-template-" << std::hex << std::hash<std::string>{}(Script) << ".fdb";
  std::string Folder = service::ProgramFolder();
  if (Folder.empty())
    Folder = fs::temp_directory_path().string() + "/";
  const std::string Cached = Folder + Name.str();
  if (!fs::exists(Cached)) {
    TTempDatabase Fresh("template.fdb");
    auto P = TTempDatabase::NewProcessor();
    db::CreateSchemaDatabase(*P, Fresh.Address(), Script);
    P->Disconnect();
    P.reset();
    const std::string Part = Cached + "." + std::to_string(getpid()) + ".part";
    fs::copy_file(Fresh.Path(), Part, fs::copy_options::overwrite_existing);
    fs::rename(Part, Cached);
  }
  fs::copy_file(Cached, Path);
}

} // namespace zel::testing
