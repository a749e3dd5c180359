// The bridge protocol between the clients and LinkService. Start here; each
// of its three areas has a start header of its own.
//
//   MessageModel.h  what travels, as objects and as bytes: the archive
//                   codec, batches, results, the in-memory dataset and its
//                   stream, the database registry, command bodies
//   Transport.h     what carries it: framing, envelopes, compression, TLS,
//                   the main-thread hand-over, the logger
//   BridgeClient.h  the client's session: connection component,
//                   reconnection, login, batches, commands, server search
//
// Beside them, pieces shared by the service, dbkeeper and the client:
//   ServiceSettings.h, SmtpProperties.h  the service's settings file and
//                   its SMTP body; TableCheckData.h the check table with
//                   its change observers; PasswordDigest.h user passwords
//   qt/             the protocol's values in Qt types (its own library,
//                   protocol/qt/ProtocolQt.h)
//
// Not for: databases (dbschema/), the service's dispatch (service/), Qt.
#pragma once

#include "protocol/BridgeClient.h"
#include "protocol/MessageModel.h"
#include "protocol/PasswordDigest.h"
#include "protocol/ServiceSettings.h"
#include "protocol/SmtpProperties.h"
#include "protocol/TableCheckData.h"
#include "protocol/Transport.h"
