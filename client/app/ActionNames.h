// The names of the main window's actions in their order, and the caption
// each one shows. Safe from any thread (constant data).
#pragma once

#include <string>
#include <vector>

namespace zel::client {

// Every action of the main window, each once, in the window's order.
const std::vector<std::string> &MainActionNames();

// The source text of an action's caption (before translation): the
// window's own captions, else the words of the name after its last "_"
// ("ActionTaskList_NewTask" gives "New Task").
std::string MainActionCaption(const std::string &Name);

} // namespace zel::client
