// Typed SQL parameter values and the parameter list of one execution.
#pragma once

#include "protocol/Arch.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zel::protocol {

class TFBParamList;

// One typed parameter value: a name, a kind and the value bytes (vkInteger
// 4 bytes, vkFloat and vkDateTime 8, vkString a length-prefixed string,
// vkBlob the raw bytes, vkNull and vkNone nothing). Either standalone or a
// view of one parameter of a list, whose bytes it reads and changes in
// place; a copy is always standalone. The thread rule of its batch.
class TFBParam {
public:
  explicit TFBParam(std::string Name = {}) : FName(std::move(Name)) {}
  TFBParam(const TFBParam &Other);
  // Takes Other's name, kind and value (into the list when this is a view).
  TFBParam &operator=(const TFBParam &Other);

  const std::string &Name() const { return FName; }
  void SetName(const std::string &Name);
  TFBParamKind Kind() const;

  void SetAsInteger(int32_t Value);
  void SetAsFloat(double Value);
  // Days since 1899-12-30, time of day as the fraction.
  void SetAsDateTime(double Value);
  void SetAsString(const std::string &Value);
  // The value becomes the whole of Source (from its start); kind vkBlob.
  void LoadFromStream(const TMemoryStream &Source);
  void SetAsBlob(std::string_view Bytes);
  // The bytes of FileName; kind vkBlob. Raises Exception
  // "Cannot open file \"%s\"" when it cannot be read (the value is kept).
  void LoadFromFile(const std::string &FileName);
  // SQL NULL: no bytes, kind vkNull.
  void Clear();

  // The value when the kind matches; otherwise EFBException code 2
  // "FBValue '<name>' could not convert type <kind> to <asked kind>".
  std::string GetAsString() const;
  int32_t GetAsInteger() const;
  double GetAsFloat() const;
  double GetAsDateTime() const;
  // The raw value bytes, whatever the kind (the blob of vkBlob); for a view
  // of a list, a copy valid until the next call.
  const std::string &GetValueStream() const;

  // Name (string), kind (integer), value (block).
  void SaveToArch(TArch &Arch) const;
  // Replaces name, kind and value. Any failure (a short archive, a kind
  // outside 0 to 6) raises EFBException code 2 "FBValue '<name read so
  // far>' cannot read".
  void LoadFromArch(TArch &Arch);

private:
  friend class TFBParamList;
  TFBParam(TFBParamList *List, int Index, std::string_view Name)
      : FList(List), FIndex(Index), FName(Name) {}

  void CheckKind(TFBParamKind Wanted) const;
  // The value bytes wherever they live.
  std::string_view Value() const;
  // The value becomes Head followed by Tail.
  void SetValue(TFBParamKind Kind, std::string_view Head, std::string_view Tail = {});

  TFBParamList *FList = nullptr; // the list viewed; nullptr when standalone
  int FIndex = 0;                // its place there
  std::string FName;             // kept beside the list's copy for Name()
  TFBParamKind FKind = vkNone;   // standalone only
  mutable std::string FValue;    // standalone: the value; a view: GetValueStream's copy
};

// The ordered parameters of one execution of a query, kept as the bytes
// they are sent as (name, kind, value each), so writing and reading a list
// moves its bytes in one piece; a parameter object is made only when one
// is asked for and then stays where it is. Owned by its query; neither
// copied nor moved, as its parameters point at it.
class TFBParamList {
public:
  TFBParamList() = default;
  TFBParamList(const TFBParamList &) = delete;
  TFBParamList &operator=(const TFBParamList &) = delete;

  // The last parameter of that name (without regard to case); a new one of
  // kind vkNone is appended when none matches.
  TFBParam &ParamByName(const std::string &Name);
  // nullptr when none matches.
  TFBParam *FindParam(const std::string &Name) const;
  int Count() const { return FCount; }
  // EFBException code 3 "ParamValueList: Index out of bounds" outside.
  TFBParam &GetItem(int Index) const;
  void Clear();

  // Count, then every parameter.
  void SaveToArch(TArch &Arch) const;
  // Clears the list first. A parameter that cannot be read raises as
  // TFBParam::LoadFromArch does; those before it stay in the list.
  void LoadFromArch(TArch &Arch);

private:
  friend class TFBParam;
  friend class TFBSQLQuery;

  // The name and value lengths of every parameter of the list read last,
  // taken as what the next list of the same query holds.
  struct TShape {
    static constexpr int Size = 32;
    int Count = -1;    // parameters known; -1: none yet
    int64_t Bytes = 0; // the list's bytes after its count
    struct TParam {
      uint32_t NameAt, KindAt; // offsets of the name length and the kind
      int32_t NameLength;
      uint64_t KindAndLength; // the kind and value length as they lie
    } Params[Size];
  };
  // Reads into an empty list. Borrow: the list views the read bytes in the stream, which the caller
  // keeps (or copies and hands to Rebase) for as long as the list lives.
  // Shape carries what the list before held (nullptr: nothing).
  void LoadFromArch(TArch &Arch, bool Borrow, TShape *Shape);
  // Reads N lists into the empty lists from Into on, each added to Order as
  // it begins; their bytes are copied to Arena, which has room for all the
  // stream holds from the position on, and viewed there (nullptr: they view
  // the stream, as a borrowing LoadFromArch leaves them). A fault raises as
  // LoadFromArch does; the lists before it stay read.
  static void LoadLists(TArch &Arch, int32_t N, TFBParamList *Into,
                        std::vector<TFBParamList *> &Order, char *Arena);
  // Whether the Count parameters at Pos have the lengths Shape holds and
  // fit before End; then Pos moves past them.
  static bool Matches(const char *D, int64_t &Pos, int64_t End, int32_t Count, const TShape &Shape);
  // A borrowed list follows its bytes from From to To.
  void Rebase(const char *From, const char *To) {
    if (FBorrowed)
      FData = To + (FData - From);
  }
  // Makes borrowed bytes the list's own before a change.
  void Own();
  std::string_view View() const { return {FData, FSize}; }
  // The list's own bytes; after a change, Sync points the view at them.
  std::string &Bytes() const;
  void Sync();

  // Makes FLookup and fills its starts when a read left them out.
  void Index() const;
  std::vector<size_t> &Starts() const { return FLookup->Starts; }
  TFBParam &Handle(int Index) const;
  int32_t LengthAt(size_t Pos) const;
  std::string_view NameAt(int Index) const;
  // Where the kind of parameter Index begins.
  size_t KindPos(int Index) const;
  TFBParamKind KindAt(int Index) const;
  std::string_view ValueAt(int Index) const;
  // Replaces Old bytes at Pos, part of parameter Index, by Head and Tail.
  void Splice(int Index, size_t Pos, size_t Old, std::string_view Head, std::string_view Tail);
  void SetNameAt(int Index, std::string_view Name);
  void SetValueAt(int Index, TFBParamKind Kind, std::string_view Head, std::string_view Tail);

  // The bytes in use: the list's own (in FLookup) or borrowed ones.
  const char *FData = nullptr;
  size_t FSize = 0;
  int FCount = 0;
  bool FBorrowed = false;
  // The list's own bytes, where each parameter begins (all, or none after a
  // read) and the parameters handed out, by index; made when first needed,
  // so a list that is only read and written stays four words.
  struct TLookup {
    std::string Bytes;
    std::vector<size_t> Starts;
    std::vector<std::unique_ptr<TFBParam>> Handles;
  };
  mutable std::unique_ptr<TLookup> FLookup;
};

} // namespace zel::protocol
