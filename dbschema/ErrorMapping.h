// How database errors reach the user: business rules and lock conflicts as
// code 9, everything else unchanged.
#pragma once

#include <optional>
#include <string>

#include "dbschema/EngineError.h"
#include "protocol/ProtocolTypes.h"

namespace zel::db {

// The message of a lock or update conflict.
inline constexpr const char *kLockConflictText =
    "Several users are editing this task now.\rTry to save this task in a few seconds.";

// Code 9 with the raised text for a user exception (EXCEPTION ERR 'text':
// the text with a capital first letter and a final "."), code 9 with the
// lock text for a lock or update conflict; none for any other error.
std::optional<protocol::EFBException> MapEngineError(const EFBEngineError &E);

} // namespace zel::db
