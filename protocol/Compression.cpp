#include "protocol/Compression.h"

#include <zlib.h>

#include <algorithm>
#include <memory>

namespace zel::protocol {

namespace {

constexpr int64_t ChunkSize = 64 * 1024;

} // namespace

int ZLibLevelOf(int Level) {
  switch (Level) {
  case zcNone:
    return 0;
  case zcFastest:
    return 1;
  case zcMax:
    return 9;
  default:
    return Z_DEFAULT_COMPRESSION;
  }
}

TZCompressionLevel CompressionLevelFromWire(int32_t Value) {
  const uint8_t Low = static_cast<uint8_t>(Value & 0xFF);
  return Low <= zcMax ? static_cast<TZCompressionLevel>(Low) : zcDefault;
}

std::string ZCompress(std::string_view Data, int Level) {
  TMemoryStream Source(Data), Dest;
  {
    TFBCompressZipProgress Zip(Dest, Level);
    Zip.Compress(Source);
    Zip.Finish();
  }
  return Dest.Bytes();
}

std::string ZDecompress(std::string_view Data, int64_t MaxSize) {
  TMemoryStream Source(Data), Dest;
  TFBDecompressZipProgress Zip(Source, {}, MaxSize);
  Zip.Decompress(Dest);
  return Dest.Bytes();
}

TFBZipProgress::TFBZipProgress(int Direction, TFBProgressEvent OnProgress, TFBClock Clock)
    : FZ(new z_stream{}), FProgress(Direction, std::move(OnProgress), std::move(Clock)) {}

TFBZipProgress::~TFBZipProgress() { delete FZ; }

TFBCompressZipProgress::TFBCompressZipProgress(TMemoryStream &Dest, int Level,
                                               TFBProgressEvent OnProgress, TFBClock Clock)
    : TFBZipProgress(0, std::move(OnProgress), std::move(Clock)), FDest(Dest) {
  if (deflateInit(FZ, ZLibLevelOf(Level)) != Z_OK)
    throw EZLibError("Compression could not start.");
}

TFBCompressZipProgress::~TFBCompressZipProgress() {
  try {
    Finish();
  } catch (...) {
  }
  deflateEnd(FZ);
}

void TFBCompressZipProgress::Pump(const char *Data, int64_t Count, int Flush) {
  char Out[ChunkSize];
  FZ->next_in = reinterpret_cast<Bytef *>(const_cast<char *>(Data));
  FZ->avail_in = static_cast<uInt>(Count);
  do {
    FZ->next_out = reinterpret_cast<Bytef *>(Out);
    FZ->avail_out = sizeof Out;
    const int Rc = deflate(FZ, Flush);
    if (Rc == Z_STREAM_ERROR)
      throw EZLibError("Compression failed.");
    FDest.Write(Out, static_cast<int64_t>(sizeof Out - FZ->avail_out));
  } while (FZ->avail_out == 0);
}

void TFBCompressZipProgress::Compress(TMemoryStream &Source) {
  if (FFinished)
    throw EZLibError("Compression already finished.");
  const int64_t Total = Source.Remaining();
  if (!FProgress.Started())
    FProgress.Start(Total);
  while (Source.Remaining() > 0) {
    const int64_t N = std::min(ChunkSize, Source.Remaining());
    Pump(Source.Data() + Source.Position(), N, Z_NO_FLUSH);
    Source.SetPosition(Source.Position() + N);
    FDone += N;
    FProgress.Progress(FDone);
  }
}

void TFBCompressZipProgress::Finish() {
  if (FFinished)
    return;
  FFinished = true;
  Pump(nullptr, 0, Z_FINISH);
  FProgress.End();
}

TFBDecompressZipProgress::TFBDecompressZipProgress(TMemoryStream &Source,
                                                   TFBProgressEvent OnProgress,
                                                   int64_t MaxSize, TFBClock Clock)
    : TFBZipProgress(1, std::move(OnProgress), std::move(Clock)), FSource(Source),
      FMaxSize(MaxSize) {
  if (inflateInit(FZ) != Z_OK)
    throw EZLibError("Decompression could not start.");
}

TFBDecompressZipProgress::~TFBDecompressZipProgress() { inflateEnd(FZ); }

void TFBDecompressZipProgress::Decompress(TMemoryStream &Dest) {
  const int64_t Start = Dest.Position();
  const int64_t Total = FSource.Remaining();
  FProgress.Start(Total);
  // On failure nothing of this call is left behind the caller's position.
  auto Fail = [&](const std::string &Text) {
    if (Dest.Size() > Start)
      Dest.SetSize(Start);
    Dest.SetPosition(Start);
    FProgress.End();
    throw EZLibError(Text);
  };
  char Out[ChunkSize];
  int64_t Produced = 0;
  bool Ended = false;
  while (!Ended) {
    const int64_t InChunk = std::min(ChunkSize, FSource.Remaining());
    FZ->next_in = reinterpret_cast<Bytef *>(FSource.Data() + FSource.Position());
    FZ->avail_in = static_cast<uInt>(InChunk);
    do {
      FZ->next_out = reinterpret_cast<Bytef *>(Out);
      FZ->avail_out = sizeof Out;
      const int Rc = inflate(FZ, Z_NO_FLUSH);
      if (Rc == Z_NEED_DICT || Rc == Z_DATA_ERROR || Rc == Z_MEM_ERROR || Rc == Z_STREAM_ERROR)
        Fail("Invalid compressed data.");
      const int64_t Got = static_cast<int64_t>(sizeof Out - FZ->avail_out);
      if (Produced + Got > FMaxSize)
        Fail("Decompressed data exceed " + std::to_string(FMaxSize) + " bytes.");
      Dest.Write(Out, Got);
      Produced += Got;
      if (Rc == Z_STREAM_END) {
        Ended = true;
        break;
      }
      if (Rc == Z_BUF_ERROR && FZ->avail_in == 0)
        break;
    } while (FZ->avail_out == 0 || FZ->avail_in > 0);
    const int64_t Used = InChunk - static_cast<int64_t>(FZ->avail_in);
    FSource.SetPosition(FSource.Position() + Used);
    FProgress.Progress(Total - FSource.Remaining());
    if (!Ended && FSource.Remaining() == 0)
      Fail("Invalid compressed data.");
  }
  FFinished = true;
  FProgress.End();
}

} // namespace zel::protocol
