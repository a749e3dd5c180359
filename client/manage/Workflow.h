// Statuses and workflows: the statements the workflow and status lists send
// besides the record dialogs. Main thread only (the batch's thread).
#pragma once

#include <cstdint>
#include <string>

namespace zel::protocol {
class TFBCommand;
} // namespace zel::protocol

namespace zel::client {

// "update <Table> set follow=<Follow> where id=<ID>".
std::string FollowUpdateSQL(const std::string &Table, int64_t Follow, int64_t ID);

// Move up and Move down: swaps the order of two rows of Table (the focused
// row and its neighbour) by adding two updates to Command, the focused row
// first: it takes the neighbour's follow, the neighbour takes its own.
// Nothing is added when either id is not above 0 or both ids are the same.
void AddFollowSwap(protocol::TFBCommand &Command, const std::string &Table, int64_t FocusedID,
                   int64_t FocusedFollow, int64_t NeighbourID, int64_t NeighbourFollow);

} // namespace zel::client
