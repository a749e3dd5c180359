#include "protocol/IOHandler.h"

#include "protocol/Clock.h"

#include <algorithm>
#include <cstring>

namespace zel::protocol {

namespace {

constexpr int SliceMs = 100;         // how often a long wait looks at Aborted
constexpr int64_t ReadChunk = 65536; // bytes asked of the raw channel at once

} // namespace

bool TFBIOHandler::Fill(int TimeoutMs, const std::function<bool()> &Aborted) {
  if (FBufferPos < FBuffer.size())
    return true;
  FBuffer.clear();
  FBufferPos = 0;
  const int64_t Deadline = TimeoutMs > 0 ? SystemTickMs() + TimeoutMs : 0;
  char Chunk[ReadChunk];
  for (;;) {
    if (Aborted && Aborted())
      throw EFBSocketError("Read aborted.");
    int Wait = SliceMs;
    if (Deadline) {
      const int64_t Left = Deadline - SystemTickMs();
      if (Left <= 0)
        return false;
      Wait = static_cast<int>(std::min<int64_t>(Left, SliceMs));
    }
    const int64_t N = DoRead(Chunk, ReadChunk, Wait);
    if (N > 0) {
      FBuffer.assign(Chunk, static_cast<size_t>(N));
      return true;
    }
  }
}

void TFBIOHandler::ReadBytes(void *Dest, int64_t Count, bool UseTimeout,
                             const std::function<bool()> &Aborted) {
  char *Out = static_cast<char *>(Dest);
  bool First = true;
  while (Count > 0) {
    // Only the first byte may time out: a frame once begun is read whole.
    if (!Fill(First && UseTimeout ? FReadTimeout : 0, Aborted))
      throw EFBReadTimeout();
    First = false;
    const size_t N = std::min<size_t>(static_cast<size_t>(Count), FBuffer.size() - FBufferPos);
    std::memcpy(Out, FBuffer.data() + FBufferPos, N);
    FBufferPos += N;
    Out += N;
    Count -= static_cast<int64_t>(N);
  }
}

std::string TFBIOHandler::ReadLn(size_t MaxLength) {
  std::string Line;
  bool First = true;
  for (;;) {
    if (!Fill(First ? FReadTimeout : 0, {}))
      throw EFBReadTimeout();
    First = false;
    const char *Begin = FBuffer.data() + FBufferPos;
    const size_t Avail = FBuffer.size() - FBufferPos;
    const void *Lf = std::memchr(Begin, '\n', Avail);
    const size_t Take = Lf ? static_cast<size_t>(static_cast<const char *>(Lf) - Begin) : Avail;
    if (Line.size() + Take > MaxLength + 1) // room for a CR before the LF
      throw EFBSocketError("Line too long.");
    Line.append(Begin, Take);
    FBufferPos += Take;
    if (Lf) {
      ++FBufferPos;
      if (!Line.empty() && Line.back() == '\r')
        Line.pop_back();
      if (Line.size() > MaxLength)
        throw EFBSocketError("Line too long.");
      return Line;
    }
  }
}

void TFBIOHandler::Write(std::string_view Data) {
  if (FBuffering)
    FWriteBuffer.append(Data);
  else if (!Data.empty())
    DoWrite(Data.data(), static_cast<int64_t>(Data.size()));
}

void TFBIOHandler::WriteLn(std::string_view Data) {
  std::string Line(Data);
  Line += "\r\n";
  Write(Line);
}

void TFBIOHandler::OpenWriteBuffer() {
  FWriteBuffer.clear();
  FBuffering = true;
}

void TFBIOHandler::FlushWriteBuffer() {
  FBuffering = false;
  std::string Bytes;
  Bytes.swap(FWriteBuffer);
  if (!Bytes.empty())
    DoWrite(Bytes.data(), static_cast<int64_t>(Bytes.size()));
}

void TFBIOHandler::CancelWriteBuffer() {
  FBuffering = false;
  FWriteBuffer.clear();
}

std::string TFBIOHandler::PeerText(bool WithPort, const std::string &Separator) const {
  return WithPort ? "0.0.0.0" + Separator + "0" : "0.0.0.0";
}

} // namespace zel::protocol
