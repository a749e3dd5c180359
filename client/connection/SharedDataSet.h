// TSharedDataSet: one of the connection module's shared in-memory datasets
// with what the views read besides the rows: each field's caption and
// display format, the per-field hooks that compute calculated fields and
// shown texts (filled by the session), and a key index from a key field's
// value to its rows. Main thread only, like the dataset it holds.
#pragma once

#include "protocol/MemData.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace zel::client {

class TSharedDataSet {
public:
  // Fields is the declaration text "ID num, NAME str255, A, B int16, T float
  // calc": names separated by commas, each followed by its type or taking
  // the type of the next typed name; "calc" makes the field calculated.
  // Types: num (64-bit identifier), strN, int16, int32, float, datetime,
  // memo, blob, bool. KeyFields names the fields with a key index. Throws
  // std::invalid_argument for a declaration it cannot read.
  TSharedDataSet(std::string Name, const std::string &Fields,
                 std::vector<std::string> KeyFields = {});
  ~TSharedDataSet();
  TSharedDataSet(const TSharedDataSet &) = delete;
  TSharedDataSet &operator=(const TSharedDataSet &) = delete;

  const std::string &Name() const { return FName; }
  protocol::TMemData &Data() { return FData; }
  const protocol::TMemData &Data() const { return FData; }

  // Captions and formats are data: the field name when a field has none;
  // "" for no format. Names without regard to case.
  std::string Caption(const std::string &Field) const;
  std::string DisplayFormat(const std::string &Field) const;
  void SetCaption(const std::string &Field, const std::string &Caption);
  void SetDisplayFormat(const std::string &Field, const std::string &Format);

  // Computes one calculated field of the current record (set it with
  // SetAsVariant; calculated fields may be set at any time).
  using TCalcHook = std::function<void(protocol::TField &Field)>;
  // The shown text of a field of the current record.
  using TTextHook = std::function<std::string(const protocol::TField &Field)>;
  void SetCalcHook(const std::string &Field, TCalcHook Hook);
  void SetTextHook(const std::string &Field, TTextHook Hook);
  // Runs every calc hook on the current record.
  void CalcFields();
  // The field's text hook's result, or its value as text.
  std::string DisplayText(const std::string &Field) const;

  // Rows (0-based, in row order) whose key field holds Value; empty when
  // none. RowOf gives the first, -1 when none. A field without a key index
  // raises std::invalid_argument. The index follows every change of the
  // rows.
  std::vector<int> RowsOf(const std::string &KeyField, int64_t Value) const;
  int RowOf(const std::string &KeyField, int64_t Value) const;
  bool HasKeyIndex(const std::string &Field) const;

private:
  struct TIndex {
    std::string Field;
    bool Valid = false;
    std::unordered_multimap<int64_t, int> Rows;
  };
  const TIndex &Index(const std::string &Field) const;
  static std::string Key(const std::string &Field);

  std::string FName;
  protocol::TMemData FData;
  int FObserver = 0;
  std::map<std::string, std::string> FCaptions, FFormats;
  std::map<std::string, TCalcHook> FCalcHooks;
  std::map<std::string, TTextHook> FTextHooks;
  mutable std::vector<TIndex> FIndexes;
};

} // namespace zel::client
