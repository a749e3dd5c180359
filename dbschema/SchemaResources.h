// The schema scripts the program carries: the creation script
// "CREATE_DB_SQLS" and the update steps "UPDATE_SQLS2" ... "UPDATE_SQLS99",
// built into the library from dbschema/sql/ (every sql/create/*.sql in file
// name order makes the creation script, with an empty shell of each
// procedure whose body it sets ahead of the tables; sql/update/UPDATE_SQLS<n>.sql
// makes step n).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zel::db {

// The text of the resource of that name (letter case ignored); empty when
// the program carries no such resource.
std::string GetSchemaResource(std::string_view Name);

// The names of every resource the program carries.
std::vector<std::string> SchemaResourceNames();

} // namespace zel::db
