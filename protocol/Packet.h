// One SQL batch (a "packet" on the wire): its commands, its result container
// and whether it was sent.
#pragma once

#include "protocol/Command.h"
#include "protocol/ResultContainer.h"

namespace zel::protocol {

class TFBPacketBuilder;

// The start of SaveResultToArch for a writer that streams the result
// items after it: the version, no command items, then ItemCount.
void WritePacketResultHead(TArch &Arch, int32_t ItemCount);

// A batch. A new packet holds one command. It owns its commands and its
// result container; it is sent at most once. Owned by its builder; the
// thread rule of the builder.
class TFBPacket {
public:
  explicit TFBPacket(TFBPacketBuilder &Builder);

  TFBPacketBuilder &Builder() const { return *FBuilder; }
  TFBResultContainer &Results() const { return *FResults; }

  // Appends a command with the next identifier.
  TFBCommand &AddCommand();
  int CommandCount() const { return static_cast<int>(FCommands.size()); }
  // EFBException code 6 "SQLPacket: Index out of bounds" outside.
  TFBCommand &GetCommand(int Index) const;
  TFBCommand *GetLastCommand() const {
    return FCommands.empty() ? nullptr : FCommands.back().get();
  }
  // The query of that identifier in any command, or nullptr.
  TFBSQLQuery *FindQuery(int32_t QueryID) const;

  bool Sent() const { return FSent; }
  void SetSent(bool On) { FSent = On; }
  // Not yet sent, and its first command has at least one query.
  bool IsPending() const;

  // Frees every command (none is left), the result items and the dataset
  // registrations.
  void Clear();

  // Version 1, command count, commands.
  void SaveToArch(TArch &Arch) const;
  // Clears the packet, checks the version (else EFBException code 6
  // "Incorrect packet version") and reads the commands.
  void LoadFromArch(TArch &Arch);
  // Version 1, then the result container (service side).
  void SaveResultToArch(TArch &Arch) const;
  // The archive positioned after the reply head: the version (else code 6
  // "Incorrect packet version", nothing read) and the container.
  void LoadResultFromArch(TArch &Arch);

private:
  TFBPacketBuilder *FBuilder;
  std::unique_ptr<TFBResultContainer> FResults;
  std::vector<std::unique_ptr<TFBCommand>> FCommands;
  bool FSent = false;
};

} // namespace zel::protocol
