// zlib compression as every part of the system uses it: bridge message
// bodies, compressed BLOBs, stored recurrence documents and the credential
// text of the service's settings file. The level 0..3 maps to the zlib
// levels 0, 1, default and 9; output is always an RFC 1950 zlib stream.
#pragma once

#include "protocol/Clock.h"
#include "protocol/MemoryStream.h"
#include "protocol/ProtocolTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct z_stream_s;

namespace zel::protocol {

// Compression level as it travels and is stored.
enum TZCompressionLevel : uint8_t {
  zcNone = 0,    // stored blocks (still a zlib stream)
  zcFastest = 1, // zlib 1
  zcDefault = 2, // zlib's default level
  zcMax = 3,     // zlib 9
};

// Largest inflated size accepted by default (256 MiB); callers that read
// outside input pass their own cap where it should be lower.
inline constexpr int64_t DefaultMaxInflatedSize = int64_t(256) << 20;

// The zlib level of Level 0..3; any other value gives the default level.
int ZLibLevelOf(int Level);
// A level read from outside: its low byte when 0..3, else zcDefault.
TZCompressionLevel CompressionLevelFromWire(int32_t Value);

// Failure of compression or decompression: damaged or truncated data, or
// inflated data above the caller's cap. what() says which.
class EZLibError : public Exception {
public:
  using Exception::Exception;
  const char *ClassName() const override { return "EZLibError"; }
};

// Data as one zlib stream at Level (0..3). Never fails on valid input;
// throws EZLibError only when zlib itself fails (out of memory).
std::string ZCompress(std::string_view Data, int Level = zcDefault);
// The bytes of the zlib stream Data. Throws EZLibError "Invalid compressed
// data." for a damaged or truncated stream and "Decompressed data exceed N
// bytes." when the result would pass MaxSize. Bytes after the end of the
// stream are ignored.
std::string ZDecompress(std::string_view Data, int64_t MaxSize = DefaultMaxInflatedSize);

// Pumps bytes through one zlib stream and reports progress: direction 0
// (compression) or 1 (decompression). One owner; not thread-safe.
class TFBZipProgress {
public:
  TFBZipProgress(const TFBZipProgress &) = delete;
  TFBZipProgress &operator=(const TFBZipProgress &) = delete;
  virtual ~TFBZipProgress();

protected:
  TFBZipProgress(int Direction, TFBProgressEvent OnProgress, TFBClock Clock);
  z_stream_s *FZ;
  TFBProgressReporter FProgress;
  bool FFinished = false;
};

// Compresses into Dest at Level. Compress may be called several times;
// Finish ends the zlib stream and reports the end (the destructor finishes
// a stream left open, swallowing errors). A large body given to the first
// Compress is cut into blocks deflated on several threads, each primed
// with the 32 KiB before it, and joined into the same single zlib stream.
class TFBCompressZipProgress : public TFBZipProgress {
public:
  TFBCompressZipProgress(TMemoryStream &Dest, int Level, TFBProgressEvent OnProgress = {},
                         TFBClock Clock = {});
  ~TFBCompressZipProgress() override;
  // Copies Source from its position to its end into the compressor; the
  // position ends at the end. Throws EZLibError when zlib fails.
  void Compress(TMemoryStream &Source);
  void Finish();

private:
  void Pump(const char *Data, int64_t Count, int Flush);
  void CompressBlocks(TMemoryStream &Source);
  TMemoryStream &FDest;
  int FLevel;
  int64_t FDone = 0;
  // Block mode: the running Adler-32 of the input and its last 32 KiB.
  bool FBlocks = false;
  unsigned long FAdler = 1;
  std::string FWindow;
};

// Deflates a body that is still growing: each whole block goes to a worker
// thread as soon as its bytes and the 32 KiB before it are final, so that a
// reply is compressed while its rows are still being fetched. Finish gives
// the same zlib stream that TFBCompressZipProgress makes of the finished
// body. Threads: the producer calls every method; up to 8 workers deflate
// copies of the blocks and never touch the body. At most a fixed number of
// blocks wait for a worker; Offer waits while that many do.
class TFBBodyDeflater {
public:
  explicit TFBBodyDeflater(int Level);
  ~TFBBodyDeflater();
  TFBBodyDeflater(const TFBBodyDeflater &) = delete;
  TFBBodyDeflater &operator=(const TFBBodyDeflater &) = delete;

  // Hands over the blocks of Body that are final: every byte before its
  // size is, except the HoleSize bytes at HoleAt when HoleAt >= 0 (a count
  // written later). Nothing before the body reaches the size from which
  // bodies are deflated in blocks.
  void Offer(const TMemoryStream &Body, int64_t HoleAt = -1, int64_t HoleSize = 0);
  // Compressed bytes made so far by the workers.
  int64_t DeflatedBytes();
  // Body is final: appends the zlib stream of all of it to Dest. Throws
  // EZLibError "Compression failed." when zlib fails.
  void Finish(const TMemoryStream &Body, TMemoryStream &Dest);
  // Forgets every block (the body was dropped); the deflater is new again.
  void Reset();

private:
  struct TState;
  void Submit(const TMemoryStream &Body, size_t Index);
  int FWireLevel; // 0..3 as it travels
  int FLevel;     // zlib's
  std::unique_ptr<TState> FState;
};

// Decompresses Source from its position. Decompress writes everything the
// stream yields into Dest at Dest's position, and reports the end.
class TFBDecompressZipProgress : public TFBZipProgress {
public:
  TFBDecompressZipProgress(TMemoryStream &Source, TFBProgressEvent OnProgress = {},
                           int64_t MaxSize = DefaultMaxInflatedSize, TFBClock Clock = {});
  ~TFBDecompressZipProgress() override;
  // Throws EZLibError as ZDecompress does; Dest is then cut back to its
  // position at the call, so no partial data is left.
  void Decompress(TMemoryStream &Dest);

private:
  TMemoryStream &FSource;
  int64_t FMaxSize;
};

} // namespace zel::protocol
