// The dataset block of bridge messages: field count, record count, byte
// size n (integers), then n bytes of the dataset stream.
#pragma once

#include "protocol/Arch.h"
#include "protocol/MemData.h"

namespace zel::protocol {

// Reads a dataset block at the archive's position. With n > 0 and a
// dataset: loads the stream into it (fields built from the stream first when
// CreateStructure is set), opens it at its first record and returns true.
// With n > 0 and no dataset: steps back over the three integers (a caller
// may look first, then read again with a dataset) and returns true. With
// n == 0 the 12 bytes are consumed, the dataset is untouched, and the result
// is false. A size past the end of the archive raises "Invalid stream size."
// before the dataset is touched; so does a block shorter than 12 bytes.
bool ReadDataSetFromArch(TArch &Arch, TMemData *DataSet, bool CreateStructure);

// Writes the block of DataSet (its field and record counts, the size, its
// stream image) and leaves the position at the end; three zero integers
// without a dataset or for a closed one.
void WriteDataSetToArch(TArch &Arch, const TMemData *DataSet);

} // namespace zel::protocol
