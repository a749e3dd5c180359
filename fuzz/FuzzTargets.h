// The entry functions of the fuzz targets: each feeds one input, as a peer
// could send it, through one reader of the bridge protocol or the RTF codec. A fuzz program
// (fuzz/targets/) calls one of them from LLVMFuzzerTestOneInput; the corpus
// replay test calls them on every seed file. Each returns 0; a fault shows
// as a crash, a sanitizer report or an abort from a broken round trip.
// An input that a reader refuses with the protocol's own exception is not
// a fault. Thread rule: any thread, no shared state.
#pragma once

#include "protocol/IOHandler.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zel::fuzz {

// The archive codec: the input's bytes choose a sequence of reads over
// the rest of the input.
int FuzzArchive(const uint8_t *Data, size_t Size);
// The frame reader: the input is what arrives on a connection after the
// handshake; messages are read until the bytes run out.
int FuzzFrames(const uint8_t *Data, size_t Size);
// The batch reader: the first byte chooses a request batch or a batch
// result; a batch that loads must save and reload to the same bytes.
int FuzzBatch(const uint8_t *Data, size_t Size);
// The dataset stream reader: the first byte chooses whether fields are
// built from the stream; every value loaded is read back as text.
int FuzzDataSetStream(const uint8_t *Data, size_t Size);
// The command bodies: the first byte chooses a request body or a reply
// payload; a request that loads must save and reload to the same bytes.
int FuzzCommandBodies(const uint8_t *Data, size_t Size);
// The RTF reader: a document read must write as one that reads back equal,
// with the same plain text.
int FuzzRtf(const uint8_t *Data, size_t Size);

// A connection whose peer sends the given bytes and then closes (the next
// read throws EFBConnClosedGracefully); writes are dropped.
class TBytesIOHandler : public protocol::TFBIOHandler {
public:
  explicit TBytesIOHandler(std::string Bytes) : FBytes(std::move(Bytes)) {}
  bool Connected() override { return !FClosed; }
  void Close() override { FClosed = true; }

protected:
  int64_t DoRead(char *Dest, int64_t Count, int TimeoutMs) override;
  void DoWrite(const char *, int64_t) override {}

private:
  std::string FBytes;
  size_t FPos = 0;
  bool FClosed = false;
};

struct TFuzzTarget {
  const char *Name; // also the corpus folder, fuzz/corpus/<Name>/
  int (*Entry)(const uint8_t *, size_t);
};
// Every target, in a fixed order.
const std::vector<TFuzzTarget> &FuzzTargets();

} // namespace zel::fuzz
