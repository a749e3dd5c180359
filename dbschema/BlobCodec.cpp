#include "dbschema/BlobCodec.h"

#include "protocol/Compression.h"

namespace zel::db {

std::string CompressBlob(const std::string &Bytes) {
  return protocol::ZCompress(Bytes, protocol::zcDefault);
}

std::string DecompressBlob(const std::string &Stream) { return protocol::ZDecompress(Stream); }

} // namespace zel::db
