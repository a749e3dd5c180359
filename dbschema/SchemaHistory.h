// The update steps of the schema, composed from the creation script.
//
// The creation script is the one text of the version-99 schema; the steps
// are made from it so that nothing of it is written twice. What a step
// adds to the tables is listed in the .cpp (the tables and columns each
// step brings); a step that changes no table only writes its version (and
// runs the maintenance calls of its version); the last step brings every
// procedure, view and trigger to the form of the creation script.
#pragma once

#include <string>

namespace zel::db {

// The update script that brings a database of Version - 1 to Version, in the
// layout of the update scripts ("SET SQL DIALECT 3;", "SET AUTODDL ON;",
// PSQL between "SET TERM ^ ;" and "SET TERM ; ^", data conversion, then
// "update DB_PROP set DATA='<Version>' where NAME='meta_version';" and
// "commit;"). Empty for the code steps 19 and 39 and outside 2..99.
// CreationScript is the creation script (the resource "CREATE_DB_SQLS").
std::string ComposeUpdateStep(const std::string &CreationScript, int Version);

// A script that builds an empty database as the update steps see version
// Version: domains, generators, the exception, functions, the procedure
// shells, and the tables, columns, keys and indices that no later step
// adds; no views, no triggers, no procedure bodies; "meta_version" set to
// Version. For tests and tools that need an old database.
std::string ComposeSchemaAtVersion(const std::string &CreationScript, int Version);

} // namespace zel::db
