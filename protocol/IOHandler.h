// TFBIOHandler: one connection's byte channel with the one buffered reader
// that serves both the text handshake lines and the binary frames, and a
// write buffer that turns a frame into one write. Derived classes supply the
// raw reads and writes: a TCP socket, TLS over it, or a test pipe.
#pragma once

#include "protocol/ProtocolTypes.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace zel::protocol {

// A failure of the connection (reset, closed, unreadable). The client and
// the service treat it as a lost connection.
class EFBSocketError : public Exception {
public:
  using Exception::Exception;
  const char *ClassName() const override { return "EFBSocketError"; }
};

// The peer ended the connection in an orderly way.
class EFBConnClosedGracefully : public EFBSocketError {
public:
  EFBConnClosedGracefully() : EFBSocketError("Connection Closed Gracefully.") {}
  const char *ClassName() const override { return "EFBConnClosedGracefully"; }
};

// No data came within the read time-out; nothing was consumed.
class EFBReadTimeout : public Exception {
public:
  EFBReadTimeout() : Exception("Read timed out.") {}
  const char *ClassName() const override { return "EFBReadTimeout"; }
};

// Thread rule: one reading thread and one writing thread at a time (they
// may run at once; derived classes make that safe); Close and Connected from
// any thread.
class TFBIOHandler {
public:
  TFBIOHandler() = default;
  TFBIOHandler(const TFBIOHandler &) = delete;
  TFBIOHandler &operator=(const TFBIOHandler &) = delete;
  virtual ~TFBIOHandler() = default;

  // Time-out in ms for the first byte of a read; 0 waits without limit.
  void SetReadTimeout(int Ms) { FReadTimeout = Ms < 0 ? 0 : Ms; }
  int ReadTimeout() const { return FReadTimeout; }

  // Reads exactly Count bytes. With UseTimeout, throws EFBReadTimeout when
  // no byte came within the time-out (nothing consumed); once a byte is in,
  // and always without UseTimeout, waits for the rest without limit until
  // Aborted() says stop (then EFBSocketError "Read aborted."). Connection
  // failures throw EFBSocketError or EFBConnClosedGracefully.
  void ReadBytes(void *Dest, int64_t Count, bool UseTimeout,
                 const std::function<bool()> &Aborted = {});
  // One line ending in LF (a CR before it is dropped; the end of the line
  // is not returned). The time-out applies to the first byte. A line longer
  // than MaxLength throws EFBSocketError "Line too long." instead of being cut.
  std::string ReadLn(size_t MaxLength = 8192);

  // Writes Data now, or into the write buffer while one is open.
  void Write(std::string_view Data);
  // Data followed by CR LF.
  void WriteLn(std::string_view Data);
  // Collects writes until FlushWriteBuffer (one raw write) or
  // CancelWriteBuffer (dropped).
  void OpenWriteBuffer();
  void FlushWriteBuffer();
  void CancelWriteBuffer();

  // False once closed or after any failure.
  virtual bool Connected() = 0;
  // Ends the connection and wakes a blocked read; safe to call twice.
  virtual void Close() = 0;
  // The peer as text: address, and with WithPort Separator and the port.
  virtual std::string PeerText(bool WithPort, const std::string &Separator) const;

protected:
  // Reads up to Count (> 0) bytes, waiting at most TimeoutMs (> 0); returns
  // the number read, 0 when the time passed with nothing to read. Throws
  // EFBConnClosedGracefully at the peer's orderly end, EFBSocketError otherwise.
  virtual int64_t DoRead(char *Dest, int64_t Count, int TimeoutMs) = 0;
  // Writes all of Data or throws EFBSocketError.
  virtual void DoWrite(const char *Data, int64_t Count) = 0;

private:
  // Makes at least one byte available in FBuffer; false on time-out.
  bool Fill(int TimeoutMs, const std::function<bool()> &Aborted);

  int FReadTimeout = 0;
  // Reader side only.
  std::string FBuffer;
  size_t FBufferPos = 0;
  // Writer side only.
  std::string FWriteBuffer;
  bool FBuffering = false;
};

} // namespace zel::protocol
