// Internal: the stored form of BLOBs of subtype -15 (a zlib stream, RFC 1950,
// default level). Not for callers outside dbschema/.
#pragma once

#include <string>

namespace zel::db {

inline constexpr int kCompressedBlobSubType = -15;

// The zlib stream of Bytes at the default level.
std::string CompressBlob(const std::string &Bytes);
// The bytes of a zlib stream; fails with protocol::EZLibError on a damaged
// stream.
std::string DecompressBlob(const std::string &Stream);

} // namespace zel::db
