// The bridge message model: start here.
//
// What travels between the clients and LinkService, as objects and as bytes:
// the archive codec (TArch) and its memory stream, the vocabulary of codes
// and the protocol's exceptions, SQL batches (TFBPacketBuilder and the
// packets, commands, queries and parameters it builds), batch results with
// their datasets, the in-memory dataset (TMemData) and its stream image,
// the database registry list, periodic queries and the bodies of every
// command.
//
// Not here: framing, envelopes, compression, TLS and the connection
// components (the transport of this folder), nor anything that touches a
// database or Qt. Nothing here locks except TFBPeriodicalQueries; every
// other object belongs to one thread at a time.
#pragma once

#include "protocol/Arch.h"
#include "protocol/CommandBodies.h"
#include "protocol/DBRegistry.h"
#include "protocol/DataSetBlock.h"
#include "protocol/Field.h"
#include "protocol/MemData.h"
#include "protocol/MemoryStream.h"
#include "protocol/PacketBuilder.h"
#include "protocol/PeriodicalQuery.h"
#include "protocol/ProtocolTypes.h"
#include "protocol/ReplyStatus.h"
#include "protocol/Utf8Text.h"
