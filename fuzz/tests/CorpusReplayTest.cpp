// Every file of the fuzz corpus (seeds and the inputs that once found a
// fault) replayed through its target's entry function, so that the normal
// build and the sanitizer build run them.
#include "fuzz/FuzzTargets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace zel::fuzz {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path &Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

class CorpusReplay : public ::testing::TestWithParam<TFuzzTarget> {};

TEST_P(CorpusReplay, EveryFileRunsThroughItsTarget) {
  const fs::path Folder = fs::path(ZEL_FUZZ_CORPUS_DIR) / GetParam().Name;
  ASSERT_TRUE(fs::is_directory(Folder)) << Folder;
  int Files = 0;
  for (const auto &Entry : fs::directory_iterator(Folder)) {
    if (!Entry.is_regular_file())
      continue;
    SCOPED_TRACE(Entry.path().string());
    const std::string Bytes = ReadAll(Entry.path());
    EXPECT_EQ(0, GetParam().Entry(reinterpret_cast<const uint8_t *>(Bytes.data()), Bytes.size()));
    ++Files;
  }
  EXPECT_GT(Files, 0) << "no seed in " << Folder;
}

INSTANTIATE_TEST_SUITE_P(Targets, CorpusReplay, ::testing::ValuesIn(FuzzTargets()),
                         [](const auto &Info) { return std::string(Info.param.Name); });

} // namespace
} // namespace zel::fuzz
