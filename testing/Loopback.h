// Loopback helpers of the network tests.
#pragma once

namespace zel::testing {

// A port on 127.0.0.1 where nothing listens now (bound, then closed).
// Throws std::runtime_error when none can be had.
int FreeLoopbackPort();

} // namespace zel::testing
