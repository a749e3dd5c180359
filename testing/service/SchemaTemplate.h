// Test fixture: a database with the whole schema made once per build and
// creation script, cached beside the test program, so that a test copies a
// file instead of running the creation script (which takes many seconds).
// Test code only.
#pragma once

#include <string>

namespace zel::testing {

// Copies the cached database of the current creation script, made with
// DatabaseName as its root task group's name and "x" as the
// administrator's password, to Path (which must not exist). The cache is
// made on first use, written under a temporary name and renamed into
// place, so test processes running at once never see half a file. Throws
// std::runtime_error or the creation's failure.
void CopySchemaDatabase(const std::string &DatabaseName, const std::string &Path);

} // namespace zel::testing
