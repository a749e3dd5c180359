#include "dbschema/DatabaseProcessor.h"

#include "protocol/MemData.h"

namespace zel::db {

void TFBCustomDatabaseProcessor::OpenWindowed(
    protocol::TMemData &Window, int, const std::function<void(protocol::TMemData &)> &Flush) {
  OpenInto(&Window);
  Flush(Window);
  Window.EmptyTable();
}

} // namespace zel::db
