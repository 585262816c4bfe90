// GImageStore: the images a back end keeps in the printer's memory during one job, so that an
// image drawn again (the same samples, at any place) is sent once and drawn by reference.
//
// Images are known by a key made of their samples (two independent 64-bit hashes and the length)
// and their shape. The store charges each image the bytes it takes in the printer and keeps the
// total within its limit, forgetting the oldest images first to make room; the back end removes
// an image it forgets from the printer too. The store knows nothing of any language.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

class GImageStore {
 public:
  struct Key {
    std::uint64_t hash_a = 0;
    std::uint64_t hash_b = 0;
    std::uint64_t length = 0;
    std::uint64_t shape = 0;
    bool operator==(const Key& other) const = default;
  };
  struct Entry {
    Key key;
    std::int32_t number = 0;  // the name the back end gives it in the printer
    std::uint32_t bytes = 0;  // charged against the limit
    std::uint32_t tag = 0;    // the back end's own (how the data are coded)
  };

  // The key of `count` bytes of samples of the given shape (width, height, bits per component,
  // components, and any other value that changes what the printer keeps).
  static Key KeyOf(const std::uint8_t* samples, std::size_t count,
                   std::initializer_list<std::uint32_t> shape);

  // A new job: nothing kept, `limit` bytes of room, numbers from 1 again.
  void Start(std::uint32_t limit);
  // Whether an image of `bytes` could be kept at all (it fits the whole limit): one that cannot
  // needs no key.
  bool CanKeep(std::uint64_t bytes) const { return bytes <= limit_; }
  // The kept image of `key`, or null.
  const Entry* Find(const Key& key) const;
  // Keeps an image of `bytes` under a new number: the oldest images are forgotten until it fits
  // (their numbers appended to `forgotten`). Null, with nothing forgotten, when `bytes` exceeds
  // the whole limit.
  const Entry* Add(const Key& key, std::uint32_t bytes, std::uint32_t tag,
                   std::vector<std::int32_t>& forgotten);

  std::uint32_t Used() const { return used_; }
  std::uint32_t Limit() const { return limit_; }
  std::size_t Count() const { return entries_.size(); }

 private:
  std::vector<Entry> entries_;  // oldest first
  std::uint32_t used_ = 0;
  std::uint32_t limit_ = 0;
  std::int32_t next_number_ = 1;
};
