#include "protocol/Compression.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zel::protocol {

namespace {

constexpr int64_t ChunkSize = 64 * 1024;

// Bodies from this size are deflated in blocks on several threads.
constexpr int64_t BlocksFrom = 1024 * 1024;
constexpr int64_t BlockSize = 128 * 1024;
constexpr size_t WindowSize = 32 * 1024;

unsigned BlockThreads() { return std::min(8u, std::max(1u, std::thread::hardware_concurrency())); }

// One block as raw deflate data ending on a byte boundary (sync flush), so
// that blocks can be laid end to end; Dictionary is the input before it.
std::string DeflateBlock(int Level, std::string_view Dictionary, const char *Data, size_t Size) {
  z_stream Z{};
  if (deflateInit2(&Z, Level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw EZLibError("Compression could not start.");
  std::unique_ptr<z_stream, int (*)(z_stream *)> End(&Z, deflateEnd);
  if (!Dictionary.empty() &&
      deflateSetDictionary(&Z, reinterpret_cast<const Bytef *>(Dictionary.data()),
                           static_cast<uInt>(Dictionary.size())) != Z_OK)
    throw EZLibError("Compression failed.");
  std::string Out(deflateBound(&Z, static_cast<uLong>(Size)) + 16, '\0');
  Z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(Data));
  Z.avail_in = static_cast<uInt>(Size);
  Z.next_out = reinterpret_cast<Bytef *>(Out.data());
  Z.avail_out = static_cast<uInt>(Out.size());
  if (deflate(&Z, Z_SYNC_FLUSH) != Z_OK || Z.avail_in != 0 || Z.avail_out == 0)
    throw EZLibError("Compression failed.");
  Out.resize(Out.size() - Z.avail_out);
  return Out;
}

// Deflate streams kept for reuse: a stream's buffers (about 256 KiB, all
// zeroed) cost more to make than a small reply costs to deflate. A stream
// reset with deflateReset writes what a new one of its level writes.
// Safe from any thread; holds at most a few streams.
class TDeflaterPool {
public:
  // A stream ready for a new zlib stream at Level; the caller gives it
  // back or ends it.
  z_stream *Take(int Level) {
    {
      std::lock_guard<std::mutex> G(FLock);
      for (auto It = FFree.begin(); It != FFree.end(); ++It)
        if (It->first == Level) {
          z_stream *Z = It->second;
          FFree.erase(It);
          return Z;
        }
    }
    auto *Z = new z_stream{};
    if (deflateInit(Z, Level) != Z_OK) {
      delete Z;
      throw EZLibError("Compression could not start.");
    }
    return Z;
  }
  void Give(z_stream *Z, int Level) {
    if (deflateReset(Z) == Z_OK) {
      std::lock_guard<std::mutex> G(FLock);
      if (FFree.size() < MaxFree) {
        FFree.emplace_back(Level, Z);
        return;
      }
    }
    deflateEnd(Z);
    delete Z;
  }

private:
  static constexpr size_t MaxFree = 16;
  std::mutex FLock;
  // guarded by FLock
  std::vector<std::pair<int, z_stream *>> FFree;
};

// Never destroyed: threads still compressing at exit must find it.
TDeflaterPool &Deflaters() {
  static TDeflaterPool *Pool = new TDeflaterPool;
  return *Pool;
}

// The two header bytes zlib itself writes for Level (RFC 1950).
void ZLibHeader(TMemoryStream &Dest, int Level) {
  const int Flags = Level < 2 ? 0 : Level < 6 ? 1 : Level == 6 ? 2 : 3;
  unsigned Header = (0x78u << 8) | (static_cast<unsigned>(Flags) << 6);
  Header += 31 - Header % 31;
  const unsigned char Bytes[2] = {static_cast<unsigned char>(Header >> 8),
                                  static_cast<unsigned char>(Header & 0xFF)};
  Dest.Write(Bytes, 2);
}

} // namespace

int ZLibLevelOf(int Level) {
  switch (Level) {
  case zcNone: return 0;
  case zcFastest: return 1;
  case zcMax: return 9;
  default: return Z_DEFAULT_COMPRESSION;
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
    : TFBZipProgress(0, std::move(OnProgress), std::move(Clock)), FDest(Dest),
      FLevel(ZLibLevelOf(Level) == Z_DEFAULT_COMPRESSION ? 6 : ZLibLevelOf(Level)) {
  delete FZ; // a pooled stream instead
  FZ = nullptr;
  FZ = Deflaters().Take(FLevel);
}

TFBCompressZipProgress::~TFBCompressZipProgress() {
  try {
    Finish();
  } catch (...) {
  }
  Deflaters().Give(FZ, FLevel);
  FZ = nullptr; // the pool's now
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
  if (!FBlocks && FDone == 0 && FLevel != 0 && Total >= BlocksFrom && BlockThreads() > 1) {
    FBlocks = true;
    ZLibHeader(FDest, FLevel);
  }
  if (FBlocks) {
    CompressBlocks(Source);
    return;
  }
  while (Source.Remaining() > 0) {
    const int64_t N = std::min(ChunkSize, Source.Remaining());
    Pump(Source.Data() + Source.Position(), N, Z_NO_FLUSH);
    Source.SetPosition(Source.Position() + N);
    FDone += N;
    FProgress.Progress(FDone);
  }
}

void TFBCompressZipProgress::CompressBlocks(TMemoryStream &Source) {
  const char *Data = Source.Data() + Source.Position();
  const int64_t Size = Source.Remaining();
  const size_t Count = static_cast<size_t>((Size + BlockSize - 1) / BlockSize);
  struct TBlock {
    std::string Out;
    unsigned long Adler = 0;
    bool Done = false;
  };
  std::vector<TBlock> Blocks(Count);
  std::mutex Lock;
  std::condition_variable Ready;
  std::atomic<size_t> Next{0};
  std::atomic<bool> Failed{false};
  auto Work = [&] {
    for (size_t I; !Failed && (I = Next++) < Count;) {
      const int64_t From = static_cast<int64_t>(I) * BlockSize;
      const size_t Len = static_cast<size_t>(std::min(BlockSize, Size - From));
      std::string_view Dictionary =
          I == 0 ? std::string_view(FWindow)
                 : std::string_view(Data + From - static_cast<int64_t>(WindowSize), WindowSize);
      TBlock B;
      try {
        B.Out = DeflateBlock(FLevel, Dictionary, Data + From, Len);
        B.Adler = adler32(0, nullptr, 0);
        B.Adler =
            adler32(B.Adler, reinterpret_cast<const Bytef *>(Data + From), static_cast<uInt>(Len));
      } catch (...) {
        Failed = true;
      }
      std::lock_guard<std::mutex> G(Lock);
      Blocks[I].Out = std::move(B.Out);
      Blocks[I].Adler = B.Adler;
      Blocks[I].Done = true;
      Ready.notify_all();
    }
    std::lock_guard<std::mutex> G(Lock);
    Ready.notify_all();
  };
  std::vector<std::thread> Threads;
  for (unsigned T = 0, N = std::min<unsigned>(BlockThreads(), static_cast<unsigned>(Count)); T < N;
       ++T)
    Threads.emplace_back(Work);
  // Blocks are written in order as they come, with progress on each.
  bool Ok = true;
  for (size_t I = 0; I < Count && Ok; ++I) {
    std::unique_lock<std::mutex> G(Lock);
    Ready.wait(G, [&] { return Blocks[I].Done || Failed; });
    if (Failed) {
      Ok = false;
      break;
    }
    std::string Out = std::move(Blocks[I].Out);
    const unsigned long Adler = Blocks[I].Adler;
    G.unlock();
    const int64_t Len = std::min(BlockSize, Size - static_cast<int64_t>(I) * BlockSize);
    FDest.Write(Out.data(), static_cast<int64_t>(Out.size()));
    FAdler = adler32_combine(FAdler, Adler, static_cast<z_off_t>(Len));
    FDone += Len;
    FProgress.Progress(FDone);
  }
  Failed = Failed || !Ok;
  for (auto &T : Threads)
    T.join();
  if (Failed)
    throw EZLibError("Compression failed.");
  if (static_cast<size_t>(Size) >= WindowSize) {
    FWindow.assign(Data + Size - static_cast<int64_t>(WindowSize), WindowSize);
  } else {
    FWindow.append(Data, static_cast<size_t>(Size));
    if (FWindow.size() > WindowSize)
      FWindow.erase(0, FWindow.size() - WindowSize);
  }
  Source.SetPosition(Source.Position() + Size);
}

void TFBCompressZipProgress::Finish() {
  if (FFinished)
    return;
  FFinished = true;
  if (FBlocks) {
    // An empty final block, then the Adler-32 of everything, big-endian.
    const unsigned char Tail[6] = {0x03,
                                   0x00,
                                   static_cast<unsigned char>(FAdler >> 24),
                                   static_cast<unsigned char>(FAdler >> 16),
                                   static_cast<unsigned char>(FAdler >> 8),
                                   static_cast<unsigned char>(FAdler)};
    FDest.Write(Tail, 6);
  } else {
    Pump(nullptr, 0, Z_FINISH);
  }
  FProgress.End();
}

// --- TFBBodyDeflater ---------------------------------------------------------

namespace {

// Blocks waiting for a worker before Offer waits: a fixed window of copies.
constexpr size_t MaxQueuedBlocks = 32;

bool BlockModeFor(int ZLevel, int64_t Size) {
  return ZLevel != 0 && Size >= BlocksFrom && BlockThreads() > 1;
}

} // namespace

struct TFBBodyDeflater::TState {
  struct TJob {
    size_t Index;
    size_t DictionarySize;
    std::string Bytes; // dictionary, then the block
  };
  struct TDone {
    std::string Out;
    unsigned long Adler = 0;
  };
  std::mutex Lock;
  std::condition_variable Work;  // a job queued, or stop
  std::condition_variable Ready; // a job done, or room in the queue
  // guarded by Lock
  std::deque<TJob> Queue;
  std::map<size_t, TDone> Done;
  size_t Running = 0;
  bool Stop = false;
  bool Failed = false;
  int64_t DeflatedBytes = 0;
  // the producer's own
  std::vector<std::thread> Threads;
  size_t NextBlock = 0;     // blocks before it were submitted or held
  std::vector<size_t> Held; // whole blocks waiting for the hole to close
  bool Started = false;

  void Worker(int Level) {
    std::unique_lock<std::mutex> G(Lock);
    for (;;) {
      Work.wait(G, [&] { return Stop || !Queue.empty(); });
      if (Queue.empty())
        return;
      TJob J = std::move(Queue.front());
      Queue.pop_front();
      ++Running;
      Ready.notify_all();
      G.unlock();
      TDone D;
      bool Ok = true;
      try {
        const char *Block = J.Bytes.data() + J.DictionarySize;
        const size_t Len = J.Bytes.size() - J.DictionarySize;
        D.Out = DeflateBlock(Level, std::string_view(J.Bytes.data(), J.DictionarySize), Block, Len);
        D.Adler = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef *>(Block),
                          static_cast<uInt>(Len));
      } catch (...) {
        Ok = false;
      }
      G.lock();
      --Running;
      if (!Ok)
        Failed = true;
      DeflatedBytes += static_cast<int64_t>(D.Out.size());
      Done.emplace(J.Index, std::move(D));
      Ready.notify_all();
    }
  }

  void StopWorkers() {
    {
      std::lock_guard<std::mutex> G(Lock);
      Stop = true;
      Queue.clear();
    }
    Work.notify_all();
    for (auto &T : Threads)
      T.join();
    Threads.clear();
  }
};

TFBBodyDeflater::TFBBodyDeflater(int Level)
    : FWireLevel(Level),
      FLevel(ZLibLevelOf(Level) == Z_DEFAULT_COMPRESSION ? 6 : ZLibLevelOf(Level)),
      FState(std::make_unique<TState>()) {}

TFBBodyDeflater::~TFBBodyDeflater() { FState->StopWorkers(); }

void TFBBodyDeflater::Reset() {
  FState->StopWorkers();
  FState = std::make_unique<TState>();
}

int64_t TFBBodyDeflater::DeflatedBytes() {
  std::lock_guard<std::mutex> G(FState->Lock);
  return FState->DeflatedBytes;
}

void TFBBodyDeflater::Submit(const TMemoryStream &Body, size_t Index) {
  TState &S = *FState;
  if (!S.Started) {
    S.Started = true;
    for (unsigned T = 0; T < BlockThreads(); ++T)
      S.Threads.emplace_back([&S, Level = FLevel] { S.Worker(Level); });
  }
  const int64_t From = static_cast<int64_t>(Index) * BlockSize;
  const int64_t Len = std::min(BlockSize, Body.Size() - From);
  const int64_t Dictionary = std::min<int64_t>(From, static_cast<int64_t>(WindowSize));
  TState::TJob J{
      Index, static_cast<size_t>(Dictionary),
      std::string(Body.Data() + From - Dictionary, static_cast<size_t>(Dictionary + Len))};
  std::unique_lock<std::mutex> G(S.Lock);
  S.Ready.wait(G, [&] { return S.Queue.size() < MaxQueuedBlocks || S.Failed; });
  S.Queue.push_back(std::move(J));
  S.Work.notify_one();
}

void TFBBodyDeflater::Offer(const TMemoryStream &Body, int64_t HoleAt, int64_t HoleSize) {
  TState &S = *FState;
  if (!BlockModeFor(FLevel, Body.Size()))
    return;
  const auto Clear = [&](size_t I) {
    if (HoleAt < 0)
      return true;
    // the block and the window before it, which primes its deflate
    const int64_t From = static_cast<int64_t>(I) * BlockSize;
    const int64_t Begin = From - static_cast<int64_t>(WindowSize);
    return HoleAt + HoleSize <= Begin || HoleAt >= From + BlockSize;
  };
  std::vector<size_t> StillHeld;
  for (size_t I : S.Held) {
    if (Clear(I))
      Submit(Body, I);
    else
      StillHeld.push_back(I);
  }
  S.Held.swap(StillHeld);
  const size_t Whole = static_cast<size_t>(Body.Size() / BlockSize);
  for (; S.NextBlock < Whole; ++S.NextBlock) {
    if (Clear(S.NextBlock))
      Submit(Body, S.NextBlock);
    else
      S.Held.push_back(S.NextBlock);
  }
}

void TFBBodyDeflater::Finish(const TMemoryStream &Body, TMemoryStream &Dest) {
  TState &S = *FState;
  const int64_t Size = Body.Size();
  if (!BlockModeFor(FLevel, Size)) {
    TMemoryStream Source(Body.View());
    TFBCompressZipProgress Zip(Dest, FWireLevel);
    Zip.Compress(Source);
    Zip.Finish();
    return;
  }
  for (size_t I : S.Held)
    Submit(Body, I);
  S.Held.clear();
  const size_t Count = static_cast<size_t>((Size + BlockSize - 1) / BlockSize);
  for (; S.NextBlock < Count; ++S.NextBlock)
    Submit(Body, S.NextBlock);
  ZLibHeader(Dest, FLevel);
  unsigned long Adler = 1;
  for (size_t I = 0; I < Count; ++I) {
    std::unique_lock<std::mutex> G(S.Lock);
    S.Ready.wait(G, [&] { return S.Done.count(I) > 0 || S.Failed; });
    if (S.Failed) {
      G.unlock();
      Reset();
      throw EZLibError("Compression failed.");
    }
    TState::TDone D = std::move(S.Done[I]);
    S.Done.erase(I);
    G.unlock();
    const int64_t Len = std::min(BlockSize, Size - static_cast<int64_t>(I) * BlockSize);
    Dest.Write(D.Out.data(), static_cast<int64_t>(D.Out.size()));
    Adler = adler32_combine(Adler, D.Adler, static_cast<z_off_t>(Len));
  }
  const unsigned char Tail[6] = {0x03,
                                 0x00,
                                 static_cast<unsigned char>(Adler >> 24),
                                 static_cast<unsigned char>(Adler >> 16),
                                 static_cast<unsigned char>(Adler >> 8),
                                 static_cast<unsigned char>(Adler)};
  Dest.Write(Tail, 6);
  Reset();
}

TFBDecompressZipProgress::TFBDecompressZipProgress(TMemoryStream &Source,
                                                   TFBProgressEvent OnProgress, int64_t MaxSize,
                                                   TFBClock Clock)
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
