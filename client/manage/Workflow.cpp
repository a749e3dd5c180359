#include "client/manage/Workflow.h"

#include "protocol/Command.h"

namespace zel::client {

std::string FollowUpdateSQL(const std::string &Table, int64_t Follow, int64_t ID) {
  return "update " + Table + " set follow=" + std::to_string(Follow) +
         " where id=" + std::to_string(ID);
}

void AddFollowSwap(protocol::TFBCommand &Command, const std::string &Table, int64_t FocusedID,
                   int64_t FocusedFollow, int64_t NeighbourID, int64_t NeighbourFollow) {
  if (FocusedID <= 0 || NeighbourID <= 0 || FocusedID == NeighbourID)
    return;
  Command.AddSQL(FollowUpdateSQL(Table, NeighbourFollow, FocusedID));
  Command.AddSQL(FollowUpdateSQL(Table, FocusedFollow, NeighbourID));
}

} // namespace zel::client
