// GImageStore: images kept in the printer's memory during a job.
#include "framework/output/GImageStore.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

GImageStore::Key GImageStore::KeyOf(const std::uint8_t* samples, std::size_t count,
                                    std::initializer_list<std::uint32_t> shape) {
  Key key;
  key.length = count;
  // Two hashes over eight bytes at a time (each step a bijection of the state for a given word and
  // of the word for a given state, so that no two words in one place give one state), the
  // bytes after the last whole word one at a time. Keys live only for the job: the words are
  // read in the machine's order.
  std::uint64_t a = 14695981039346656037ull;
  std::uint64_t b = 0x9E3779B97F4A7C15ull ^ count;
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, samples + i, sizeof word);
    a = (((a << 23) | (a >> 41)) ^ word) * 1099511628211ull;
    b ^= word * 0xC2B2AE3D27D4EB4Full;
    b = ((b << 31) | (b >> 33)) * 0x9E3779B185EBCA87ull;
  }
  for (; i < count; ++i) {
    a = (a ^ samples[i]) * 1099511628211ull;
    b = (b ^ samples[i]) * 0x9E3779B185EBCA87ull;
  }
  key.hash_a = a;
  key.hash_b = b ^ (b >> 29);
  std::uint64_t s = 0;
  for (const std::uint32_t value : shape) {
    s = (s ^ value) * 1099511628211ull;
  }
  key.shape = s;
  return key;
}

void GImageStore::Start(std::uint32_t limit) {
  entries_.clear();
  used_ = 0;
  limit_ = limit;
  next_number_ = 1;
}

const GImageStore::Entry* GImageStore::Find(const Key& key) const {
  for (const Entry& entry : entries_) {
    if (entry.key == key) {
      return &entry;
    }
  }
  return nullptr;
}

const GImageStore::Entry* GImageStore::Add(const Key& key, std::uint32_t bytes, std::uint32_t tag,
                                           std::vector<std::int32_t>& forgotten) {
  if (bytes > limit_) {
    return nullptr;
  }
  std::size_t drop = 0;
  while (limit_ - used_ < bytes && drop < entries_.size()) {
    used_ -= entries_[drop].bytes;
    forgotten.push_back(entries_[drop].number);
    ++drop;
  }
  entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(drop));
  Entry entry;
  entry.key = key;
  entry.number = next_number_++;
  entry.bytes = bytes;
  entry.tag = tag;
  used_ += bytes;
  entries_.push_back(entry);
  return &entries_.back();
}
