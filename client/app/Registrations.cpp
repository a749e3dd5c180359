#include "client/app/OvdeskProgram.h"

namespace zel::client {

// The composition's table: each view's issue adds one entry here that
// registers its controller rows (TMainComposition::AddViewCtrl, in the
// order of the window's table), its build steps (AddStep) and its hooks
// on the window and the session.
const std::vector<TRegistration> &Registrations() {
  static const std::vector<TRegistration> Table{};
  return Table;
}

} // namespace zel::client
