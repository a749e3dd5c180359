#include "dbschema/BlobCodec.h"

#include <zlib.h>

#include <stdexcept>

namespace zel::db {

std::string CompressBlob(const std::string &Bytes) {
  uLongf Size = compressBound(static_cast<uLong>(Bytes.size()));
  std::string Out(Size, '\0');
  if (compress2(reinterpret_cast<Bytef *>(Out.data()), &Size,
                reinterpret_cast<const Bytef *>(Bytes.data()),
                static_cast<uLong>(Bytes.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
    throw std::runtime_error("BLOB compression failed.");
  Out.resize(Size);
  return Out;
}

std::string DecompressBlob(const std::string &Stream) {
  z_stream Z{};
  if (inflateInit(&Z) != Z_OK)
    throw std::runtime_error("Compressed BLOB data is damaged.");
  Z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(Stream.data()));
  Z.avail_in = static_cast<uInt>(Stream.size());
  std::string Out;
  char Buf[65536];
  int Rc = Z_OK;
  while (Rc == Z_OK) {
    Z.next_out = reinterpret_cast<Bytef *>(Buf);
    Z.avail_out = sizeof Buf;
    Rc = inflate(&Z, Z_NO_FLUSH);
    Out.append(Buf, sizeof Buf - Z.avail_out);
    if (Rc == Z_BUF_ERROR && Z.avail_in == 0)
      break;
  }
  inflateEnd(&Z);
  if (Rc != Z_STREAM_END)
    throw std::runtime_error("Compressed BLOB data is damaged.");
  return Out;
}

} // namespace zel::db
