// The bridge transport: what carries a message body between a client and
// the service. Start here.
//
//   TFBTxSocketHelper / TFBRxSocketHelper  framing with part confirmation,
//       resend after 4000 ms and duplicate suppression, and the message
//       envelope (data type, request id, compression level, zlib body)
//   TFBIOHandler                           one connection's buffered byte
//       channel (text handshake lines and frames share its reader)
//   TFBSocketIOHandler, TFBTcpListener     TCP
//   TFBTLSIOHandler, TFBTLSContext         TLS 1.2+ on OpenSSL (1.0 only
//       through the legacy setting), key creation, fingerprint pinning
//   TFBSSLSupportComponent                 key files, key password, version
//   ZCompress / ZDecompress                zlib with the 0..3 level table
//   TFBMainThread, TFBSyncManager          hand-over to the main thread
//   TFBCustomLogger                        log events, written on the main thread
//
// Not for: the message model (protocol/Arch.h and what builds on it), the
// client component's threads and reconnection, or the service's dispatch;
// those sit on top of this.
#pragma once

#include "protocol/Clock.h"
#include "protocol/Compression.h"
#include "protocol/IOHandler.h"
#include "protocol/Logger.h"
#include "protocol/MainThread.h"
#include "protocol/RxSocketHelper.h"
#include "protocol/SSLSupportComponent.h"
#include "protocol/SocketHelper.h"
#include "protocol/SocketIOHandler.h"
#include "protocol/SyncManager.h"
#include "protocol/TLS.h"
#include "protocol/TxSocketHelper.h"
