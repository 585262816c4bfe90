// The class version word: writing, checked and unchecked reading, and the test patch.
#include "framework/core/ClassVersion.h"

#include "rw/RWBinaryFile.h"
#include "rw/RWVirtualStream.h"

namespace vel {

namespace {

// One thread's patch state: `patched` is the number of the checked word to replace, `word` its
// replacement, and `written` counts the checked words seen so far.
struct Patch {
  bool active = false;
  std::uint32_t patched = 0;
  std::uint32_t word = 0;
  std::uint32_t written = 0;
};

// Being thread_local, a patch set on one thread leaves the words written by other threads alone;
// only live_patches is shared.
thread_local Patch t_patch;

}  // namespace

namespace class_version_detail {

std::uint32_t PatchedWord(std::uint32_t version) {
  // The post-increment counts each checked word while the patch is active. With patched 2, the
  // third call (written 2) is replaced, and every later call passes through because written has
  // moved past 2.
  if (!t_patch.active || t_patch.written++ != t_patch.patched) {
    return version;
  }
  // Giving 0 when the patch equals the class's own version keeps the written word different from
  // the one its reader expects.
  return t_patch.word != version ? t_patch.word : 0;
}

}  // namespace class_version_detail

void WriteClassVersion(RWVirtualOutStream& stream, std::uint32_t version) {
  stream.Put(static_cast<unsigned long>(ClassVersionWord(version)));
}

void WriteUncheckedClassVersion(RWVirtualOutStream& stream) {
  stream.Put(static_cast<unsigned long>(kClassVersion));
}

bool ReadClassVersion(RWVirtualInStream& stream, std::uint32_t version) {
  unsigned long word = 0;
  stream.Get(word);
  if (stream.Good() != 0 && word == version) {
    return true;
  }
  // Or-ing the fail bit into the current status keeps any earlier flags.
  stream.SetStatus(stream.Status() | kRWStreamFail);
  return false;
}

bool ReadClassVersionIn(RWVirtualInStream& stream, std::uint32_t first, std::uint32_t last,
                        std::uint32_t& word) {
  unsigned long read = 0;
  stream.Get(read);
  if (stream.Good() != 0 && read >= first && read <= last) {
    // `word` is set only on success; on failure it keeps its old value.
    word = static_cast<std::uint32_t>(read);
    return true;
  }
  stream.SetStatus(stream.Status() | kRWStreamFail);
  return false;
}

bool SkipClassVersion(RWVirtualInStream& stream) {
  unsigned long word = 0;
  stream.Get(word);
  return stream.Good() != 0;
}

ScopedClassVersionPatch::ScopedClassVersionPatch(std::uint32_t patched, std::uint32_t word) {
  // Constructing resets the count to 0. A second patch on the same thread overwrites the first,
  // and destroying either one clears the thread's patch.
  t_patch = Patch{true, patched, word, 0};
  class_version_detail::live_patches.fetch_add(1, std::memory_order_relaxed);
}

ScopedClassVersionPatch::~ScopedClassVersionPatch() {
  class_version_detail::live_patches.fetch_sub(1, std::memory_order_relaxed);
  t_patch = Patch{};
}

std::uint32_t ScopedClassVersionPatch::Written() const {
  return t_patch.written;
}

}  // namespace vel
