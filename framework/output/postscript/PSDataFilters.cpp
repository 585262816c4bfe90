// Encoders of the PostScript data filters: RunLength, LZW, Flate (zlib) and ASCII85.
#include "framework/output/postscript/PSDataFilters.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <queue>
#include <utility>

namespace vel::ps {

// ---- RunLength ---------------------------------------------------------------------------------

void RunLengthEncode(const std::uint8_t* data, std::size_t count, std::vector<std::uint8_t>& out) {
  std::size_t i = 0;
  while (i < count) {
    // A run of two or more equal bytes is a repeat; otherwise literals up to the next run of three.
    std::size_t run = 1;
    while (i + run < count && run < 128 && data[i + run] == data[i]) {
      ++run;
    }
    if (run >= 2) {
      out.push_back(static_cast<std::uint8_t>(257 - run));
      out.push_back(data[i]);
      i += run;
      continue;
    }
    std::size_t literal = 1;
    while (i + literal < count && literal < 128) {
      const std::size_t at = i + literal;
      if (at + 2 < count && data[at] == data[at + 1] && data[at] == data[at + 2]) {
        break;
      }
      ++literal;
    }
    out.push_back(static_cast<std::uint8_t>(literal - 1));
    out.insert(out.end(), data + i, data + i + literal);
    i += literal;
  }
  out.push_back(128);
}

// ---- LZW ---------------------------------------------------------------------------------------

namespace {

// Bits packed high bit first.
class MsbBitWriter {
 public:
  explicit MsbBitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
  void Put(std::uint32_t code, int width) {
    bits_ = (bits_ << width) | code;
    filled_ += width;
    while (filled_ >= 8) {
      filled_ -= 8;
      out_.push_back(static_cast<std::uint8_t>(bits_ >> filled_));
    }
    bits_ &= (1u << filled_) - 1;
  }
  void Finish() {
    if (filled_ > 0) {
      out_.push_back(static_cast<std::uint8_t>(bits_ << (8 - filled_)));
    }
    filled_ = 0;
    bits_ = 0;
  }

 private:
  std::vector<std::uint8_t>& out_;
  std::uint32_t bits_ = 0;
  int filled_ = 0;
};

}  // namespace

void LZWEncode(const std::uint8_t* data, std::size_t count, std::vector<std::uint8_t>& out) {
  constexpr std::uint32_t kClear = 256;
  constexpr std::uint32_t kEnd = 257;
  constexpr std::uint32_t kFirst = 258;
  // The table is cleared before a code would need 13 bits; one entry of room is kept, since the
  // decoder's table runs one entry behind the encoder's.
  constexpr std::uint32_t kLimit = 4094;
  // The table: an open-addressed hash of (prefix code, byte) to the code of the longer string.
  constexpr std::uint32_t kSlots = 8192;
  std::vector<std::uint32_t> keys(kSlots, 0);  // (prefix << 8 | byte) + 1, 0 for empty
  std::vector<std::uint16_t> codes(kSlots, 0);
  MsbBitWriter bits(out);
  int width = 9;
  std::uint32_t next = kFirst;
  bits.Put(kClear, width);
  if (count > 0) {
    std::uint32_t prefix = data[0];
    for (std::size_t i = 1; i < count; ++i) {
      const std::uint8_t byte = data[i];
      const std::uint32_t key = ((prefix << 8) | byte) + 1;
      std::uint32_t slot = (key * 2654435761u) >> 19;
      while (keys[slot] != 0 && keys[slot] != key) {
        slot = (slot + 1) & (kSlots - 1);
      }
      if (keys[slot] == key) {
        prefix = codes[slot];
        continue;
      }
      bits.Put(prefix, width);
      keys[slot] = key;
      codes[slot] = static_cast<std::uint16_t>(next++);
      if (next == kLimit) {
        bits.Put(kClear, width);
        std::fill(keys.begin(), keys.end(), 0);
        next = kFirst;
        width = 9;
      } else if (next == (1u << width) && width < 12) {
        ++width;
      }
      prefix = byte;
    }
    bits.Put(prefix, width);
    // The decoder adds an entry for this last code too, and may widen before reading EOD.
    ++next;
    if (next == (1u << width) && width < 12) {
      ++width;
    }
  }
  bits.Put(kEnd, width);
  bits.Finish();
}

// ---- Flate -------------------------------------------------------------------------------------

namespace {

constexpr std::array<std::uint16_t, 29> kLengthBase = {
    3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1,
                                                       1, 1, 2, 2, 2, 2, 3, 3, 3, 3,
                                                       4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2,  2,  3,  3,
                                                         4, 4, 5, 5, 6, 6, 7,  7,  8,  8,
                                                         9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which the code-length code's lengths are sent.
constexpr std::array<std::uint8_t, 19> kCodeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                           11, 4,  12, 3, 13, 2, 14, 1, 15};

constexpr std::uint32_t kWindow = 32768;
constexpr std::uint32_t kMinMatch = 3;
constexpr std::uint32_t kMaxMatch = 258;
constexpr std::uint32_t kHashBits = 15;
constexpr std::uint32_t kMaxChain = 48;
// Symbols gathered into one block before its codes are chosen.
constexpr std::size_t kBlockSymbols = 32768;

int LengthCode(std::uint32_t length) {
  int code = 0;
  while (code + 1 < 29 && kLengthBase[code + 1] <= length) {
    ++code;
  }
  return code;
}

int DistanceCode(std::uint32_t distance) {
  int code = 0;
  while (code + 1 < 30 && kDistanceBase[code + 1] <= distance) {
    ++code;
  }
  return code;
}

// Bits packed low bit first, as deflate packs them.
class LsbBitWriter {
 public:
  explicit LsbBitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
  void Put(std::uint32_t value, int width) {
    bits_ |= static_cast<std::uint64_t>(value) << filled_;
    filled_ += width;
    while (filled_ >= 8) {
      out_.push_back(static_cast<std::uint8_t>(bits_));
      bits_ >>= 8;
      filled_ -= 8;
    }
  }
  // A Huffman code goes out from its high bit.
  void PutCode(std::uint32_t code, int length) {
    std::uint32_t reversed = 0;
    for (int i = 0; i < length; ++i) {
      reversed = (reversed << 1) | ((code >> i) & 1u);
    }
    Put(reversed, length);
  }
  void AlignToByte() {
    if (filled_ > 0) {
      out_.push_back(static_cast<std::uint8_t>(bits_));
    }
    bits_ = 0;
    filled_ = 0;
  }

 private:
  std::vector<std::uint8_t>& out_;
  std::uint64_t bits_ = 0;
  int filled_ = 0;
};

// A literal (length 0) or a match of `length` bytes `distance` back.
struct Symbol {
  std::uint16_t literal_or_length;
  std::uint16_t distance;
};

// Code lengths of at most `limit` bits for the frequencies (0 for an unused symbol). Where the
// plain Huffman code is too deep, the frequencies are flattened and the code built again.
std::vector<std::uint8_t> CodeLengths(std::vector<std::uint32_t> freq, int limit) {
  const std::size_t n = freq.size();
  std::vector<std::uint8_t> lengths(n, 0);
  for (;;) {
    struct Node {
      std::uint64_t weight;
      std::int32_t order;  // ties break on creation order, so the result is deterministic
      std::int32_t left;
      std::int32_t right;
    };
    std::vector<Node> nodes;
    using Item = std::pair<std::uint64_t, std::int32_t>;  // weight, node
    std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
    for (std::size_t s = 0; s < n; ++s) {
      if (freq[s] != 0) {
        nodes.push_back({freq[s], static_cast<std::int32_t>(nodes.size()),
                         -1 - static_cast<std::int32_t>(s), 0});
        queue.emplace(freq[s], static_cast<std::int32_t>(nodes.size() - 1));
      }
    }
    std::fill(lengths.begin(), lengths.end(), 0);
    if (nodes.empty()) {
      return lengths;
    }
    if (nodes.size() == 1) {
      lengths[static_cast<std::size_t>(-1 - nodes[0].left)] = 1;
      return lengths;
    }
    while (queue.size() > 1) {
      const Item a = queue.top();
      queue.pop();
      const Item b = queue.top();
      queue.pop();
      nodes.push_back({a.first + b.first, static_cast<std::int32_t>(nodes.size()), a.second,
                       b.second});
      queue.emplace(a.first + b.first, static_cast<std::int32_t>(nodes.size() - 1));
    }
    // Depths by walking from the root.
    int deepest = 0;
    std::vector<std::pair<std::int32_t, int>> stack = {{queue.top().second, 0}};
    while (!stack.empty()) {
      const auto [index, depth] = stack.back();
      stack.pop_back();
      const Node& node = nodes[static_cast<std::size_t>(index)];
      if (node.left < 0) {
        lengths[static_cast<std::size_t>(-1 - node.left)] = static_cast<std::uint8_t>(depth);
        deepest = std::max(deepest, depth);
      } else {
        stack.emplace_back(node.left, depth + 1);
        stack.emplace_back(node.right, depth + 1);
      }
    }
    if (deepest <= limit) {
      return lengths;
    }
    for (auto& f : freq) {
      if (f != 0) {
        f = (f >> 1) | 1u;
      }
    }
  }
}

// Canonical codes of the lengths.
std::vector<std::uint32_t> CanonicalCodes(const std::vector<std::uint8_t>& lengths) {
  std::array<std::uint32_t, 16> count{};
  for (const std::uint8_t l : lengths) {
    ++count[l];
  }
  count[0] = 0;
  std::array<std::uint32_t, 16> next{};
  std::uint32_t code = 0;
  for (int bits = 1; bits < 16; ++bits) {
    code = (code + count[bits - 1]) << 1;
    next[bits] = code;
  }
  std::vector<std::uint32_t> codes(lengths.size(), 0);
  for (std::size_t s = 0; s < lengths.size(); ++s) {
    if (lengths[s] != 0) {
      codes[s] = next[lengths[s]]++;
    }
  }
  return codes;
}

const std::vector<std::uint8_t>& FixedLiteralLengths() {
  static const std::vector<std::uint8_t> lengths = [] {
    std::vector<std::uint8_t> l(288);
    for (int s = 0; s < 288; ++s) {
      l[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    }
    return l;
  }();
  return lengths;
}

const std::vector<std::uint8_t>& FixedDistanceLengths() {
  static const std::vector<std::uint8_t> lengths(30, 5);
  return lengths;
}

// The run-length coding of the code lengths (symbols 0..18, each with its extra bits).
struct LengthRun {
  std::uint8_t symbol;
  std::uint8_t extra;
};

std::vector<LengthRun> RunsOfLengths(const std::vector<std::uint8_t>& all) {
  std::vector<LengthRun> runs;
  std::size_t i = 0;
  while (i < all.size()) {
    const std::uint8_t value = all[i];
    std::size_t run = 1;
    while (i + run < all.size() && all[i + run] == value) {
      ++run;
    }
    std::size_t left = run;
    if (value == 0) {
      while (left >= 11) {
        const std::size_t take = std::min<std::size_t>(left, 138);
        runs.push_back({18, static_cast<std::uint8_t>(take - 11)});
        left -= take;
      }
      if (left >= 3) {
        runs.push_back({17, static_cast<std::uint8_t>(left - 3)});
        left = 0;
      }
    } else {
      runs.push_back({value, 0});
      --left;
      while (left >= 3) {
        const std::size_t take = std::min<std::size_t>(left, 6);
        runs.push_back({16, static_cast<std::uint8_t>(take - 3)});
        left -= take;
      }
    }
    for (; left > 0; --left) {
      runs.push_back({value, 0});
    }
    i += run;
  }
  return runs;
}

class Deflater {
 public:
  Deflater(const std::uint8_t* data, std::size_t count, std::vector<std::uint8_t>& out)
      : data_(data), count_(count), bits_(out) {}

  void Run() {
    std::vector<std::int32_t> head(std::size_t{1} << kHashBits, -1);
    std::vector<std::int32_t> prev(kWindow, -1);
    const auto hash_at = [&](std::size_t at) {
      const std::uint32_t v = (static_cast<std::uint32_t>(data_[at]) << 16) |
                              (static_cast<std::uint32_t>(data_[at + 1]) << 8) | data_[at + 2];
      return (v * 2654435761u) >> (32 - kHashBits);
    };
    const auto insert = [&](std::size_t at) {
      if (at + kMinMatch <= count_) {
        const std::uint32_t h = hash_at(at);
        prev[at % kWindow] = head[h];
        head[h] = static_cast<std::int32_t>(at);
      }
    };
    // The longest match at `at` among earlier positions of the same hash.
    const auto longest = [&](std::size_t at, std::uint32_t& distance) {
      std::uint32_t best = 0;
      if (at + kMinMatch > count_) {
        return best;
      }
      const std::size_t most = std::min<std::size_t>(kMaxMatch, count_ - at);
      std::int32_t candidate = head[hash_at(at)];
      for (std::uint32_t chain = 0; candidate >= 0 && chain < kMaxChain; ++chain) {
        const auto from = static_cast<std::size_t>(candidate);
        if (at - from > kWindow - 1 || from >= at) {
          break;
        }
        if (data_[from + best] == data_[at + best]) {
          std::size_t length = 0;
          while (length < most && data_[from + length] == data_[at + length]) {
            ++length;
          }
          if (length > best) {
            best = static_cast<std::uint32_t>(length);
            distance = static_cast<std::uint32_t>(at - from);
            if (length == most) {
              break;
            }
          }
        }
        candidate = prev[from % kWindow];
      }
      return best >= kMinMatch ? best : 0;
    };

    std::size_t at = 0;
    block_start_ = 0;
    while (at < count_) {
      std::uint32_t distance = 0;
      const std::uint32_t length = longest(at, distance);
      if (length == 0) {
        Literal(data_[at]);
        insert(at);
        ++at;
        continue;
      }
      // One step of lazy matching: a longer match one byte on wins over this one.
      insert(at);
      std::uint32_t next_distance = 0;
      const std::uint32_t next_length = length < 32 ? longest(at + 1, next_distance) : 0;
      if (next_length > length) {
        Literal(data_[at]);
        ++at;
        continue;
      }
      Match(length, distance);
      for (std::size_t k = 1; k < length; ++k) {
        insert(at + k);
      }
      at += length;
      if (symbols_.size() >= kBlockSymbols) {
        EndBlock(at, false);
      }
    }
    EndBlock(at, true);
  }

 private:
  void Literal(std::uint8_t byte) {
    symbols_.push_back({byte, 0});
    ++literal_freq_[byte];
  }
  void Match(std::uint32_t length, std::uint32_t distance) {
    symbols_.push_back({static_cast<std::uint16_t>(length), static_cast<std::uint16_t>(distance)});
    ++literal_freq_[257 + LengthCode(length)];
    ++distance_freq_[DistanceCode(distance)];
  }

  // The bits of the block's symbols under the given lengths (header not counted).
  std::uint64_t SymbolBits(const std::vector<std::uint8_t>& lit,
                           const std::vector<std::uint8_t>& dist) const {
    std::uint64_t total = lit[256];
    for (int s = 0; s < 286; ++s) {
      if (literal_freq_[s] == 0 || s == 256) {
        continue;
      }
      const std::uint64_t extra = s > 256 ? kLengthExtra[s - 257] : 0;
      total += literal_freq_[s] * (lit[s] + extra);
    }
    for (int d = 0; d < 30; ++d) {
      total += distance_freq_[d] * (std::uint64_t{dist[d]} + kDistanceExtra[d]);
    }
    return total;
  }

  void EndBlock(std::size_t end, bool final) {
    ++literal_freq_[256];
    // Codes of the block's own: every code with at least two symbols, as some inflaters require.
    std::vector<std::uint32_t> lit_freq(literal_freq_.begin(), literal_freq_.end());
    std::vector<std::uint32_t> dist_freq(distance_freq_.begin(), distance_freq_.end());
    std::size_t lit_used = 0;
    for (const std::uint32_t f : lit_freq) {
      lit_used += f != 0 ? 1 : 0;
    }
    for (std::size_t s = 0; s < 2 && lit_used < 2; ++s) {
      if (lit_freq[s] == 0) {
        lit_freq[s] = 1;
        ++lit_used;
      }
    }
    std::size_t dist_used = 0;
    for (const std::uint32_t f : dist_freq) {
      dist_used += f != 0 ? 1 : 0;
    }
    for (std::size_t d = 0; d < 2 && dist_used < 2; ++d) {
      if (dist_freq[d] == 0) {
        dist_freq[d] = 1;
        ++dist_used;
      }
    }
    const std::vector<std::uint8_t> lit = CodeLengths(lit_freq, 15);
    const std::vector<std::uint8_t> dist = CodeLengths(dist_freq, 15);
    std::size_t hlit = 286;
    while (hlit > 257 && lit[hlit - 1] == 0) {
      --hlit;
    }
    std::size_t hdist = 30;
    while (hdist > 1 && dist[hdist - 1] == 0) {
      --hdist;
    }
    std::vector<std::uint8_t> all(lit.begin(), lit.begin() + static_cast<std::ptrdiff_t>(hlit));
    all.insert(all.end(), dist.begin(), dist.begin() + static_cast<std::ptrdiff_t>(hdist));
    const std::vector<LengthRun> runs = RunsOfLengths(all);
    std::vector<std::uint32_t> run_freq(19, 0);
    for (const LengthRun& run : runs) {
      ++run_freq[run.symbol];
    }
    std::size_t run_used = 0;
    for (const std::uint32_t f : run_freq) {
      run_used += f != 0 ? 1 : 0;
    }
    for (std::size_t s = 0; s < 19 && run_used < 2; ++s) {
      if (run_freq[s] == 0) {
        run_freq[s] = 1;
        ++run_used;
      }
    }
    const std::vector<std::uint8_t> run_lengths = CodeLengths(run_freq, 7);
    std::size_t hclen = 19;
    while (hclen > 4 && run_lengths[kCodeLengthOrder[hclen - 1]] == 0) {
      --hclen;
    }
    std::uint64_t dynamic_bits = 3 + 5 + 5 + 4 + 3 * hclen + SymbolBits(lit, dist);
    for (const LengthRun& run : runs) {
      dynamic_bits += run_lengths[run.symbol] +
                      (run.symbol == 16 ? 2 : run.symbol == 17 ? 3 : run.symbol == 18 ? 7 : 0);
    }
    const std::uint64_t fixed_bits =
        3 + SymbolBits(FixedLiteralLengths(), FixedDistanceLengths());
    const std::size_t raw = end - block_start_;
    const std::uint64_t stored_bits = 8 * (raw + 5 * ((raw + 65534) / 65535 + 1)) + 7;

    if (stored_bits <= fixed_bits && stored_bits <= dynamic_bits) {
      WriteStored(final, end);
    } else if (fixed_bits <= dynamic_bits) {
      bits_.Put(final ? 1 : 0, 1);
      bits_.Put(1, 2);
      WriteSymbols(FixedLiteralLengths(), FixedDistanceLengths());
    } else {
      bits_.Put(final ? 1 : 0, 1);
      bits_.Put(2, 2);
      bits_.Put(static_cast<std::uint32_t>(hlit - 257), 5);
      bits_.Put(static_cast<std::uint32_t>(hdist - 1), 5);
      bits_.Put(static_cast<std::uint32_t>(hclen - 4), 4);
      for (std::size_t i = 0; i < hclen; ++i) {
        bits_.Put(run_lengths[kCodeLengthOrder[i]], 3);
      }
      const std::vector<std::uint32_t> run_codes = CanonicalCodes(run_lengths);
      for (const LengthRun& run : runs) {
        bits_.PutCode(run_codes[run.symbol], run_lengths[run.symbol]);
        if (run.symbol == 16) {
          bits_.Put(run.extra, 2);
        } else if (run.symbol == 17) {
          bits_.Put(run.extra, 3);
        } else if (run.symbol == 18) {
          bits_.Put(run.extra, 7);
        }
      }
      WriteSymbols(lit, dist);
    }
    symbols_.clear();
    literal_freq_.fill(0);
    distance_freq_.fill(0);
    block_start_ = end;
  }

  void WriteSymbols(const std::vector<std::uint8_t>& lit, const std::vector<std::uint8_t>& dist) {
    const std::vector<std::uint32_t> lit_codes = CanonicalCodes(lit);
    const std::vector<std::uint32_t> dist_codes = CanonicalCodes(dist);
    for (const Symbol& symbol : symbols_) {
      if (symbol.distance == 0) {
        bits_.PutCode(lit_codes[symbol.literal_or_length], lit[symbol.literal_or_length]);
        continue;
      }
      const int lc = LengthCode(symbol.literal_or_length);
      bits_.PutCode(lit_codes[257 + lc], lit[257 + lc]);
      bits_.Put(symbol.literal_or_length - kLengthBase[lc], kLengthExtra[lc]);
      const int dc = DistanceCode(symbol.distance);
      bits_.PutCode(dist_codes[dc], dist[dc]);
      bits_.Put(symbol.distance - kDistanceBase[dc], kDistanceExtra[dc]);
    }
    bits_.PutCode(lit_codes[256], lit[256]);
  }

  void WriteStored(bool final, std::size_t end) {
    std::size_t at = block_start_;
    do {
      const std::size_t take = std::min<std::size_t>(65535, end - at);
      const bool last = final && at + take == end;
      bits_.Put(last ? 1 : 0, 1);
      bits_.Put(0, 2);
      bits_.AlignToByte();
      bits_.Put(static_cast<std::uint32_t>(take), 16);
      bits_.Put(static_cast<std::uint32_t>(~take & 0xFFFFu), 16);
      for (std::size_t i = 0; i < take; ++i) {
        bits_.Put(data_[at + i], 8);
      }
      at += take;
    } while (at < end);
  }

  const std::uint8_t* data_;
  std::size_t count_;
  LsbBitWriter bits_;
  std::vector<Symbol> symbols_;
  std::array<std::uint32_t, 286> literal_freq_{};
  std::array<std::uint32_t, 30> distance_freq_{};
  std::size_t block_start_ = 0;

 public:
  void Finish() { bits_.AlignToByte(); }
};

std::uint32_t Adler32(const std::uint8_t* data, std::size_t count) {
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  while (count > 0) {
    const std::size_t run = std::min<std::size_t>(count, 5552);
    for (std::size_t i = 0; i < run; ++i) {
      a += data[i];
      b += a;
    }
    a %= 65521;
    b %= 65521;
    data += run;
    count -= run;
  }
  return (b << 16) | a;
}

}  // namespace

void FlateEncode(const std::uint8_t* data, std::size_t count, std::vector<std::uint8_t>& out) {
  // CMF: deflate with a 32 KB window; FLG: no dictionary, check bits making the pair a multiple
  // of 31.
  out.push_back(0x78);
  out.push_back(0x9C);
  Deflater deflater(data, count, out);
  deflater.Run();
  deflater.Finish();
  const std::uint32_t adler = Adler32(data, count);
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<std::uint8_t>(adler >> shift));
  }
}

// ---- ASCII85 -----------------------------------------------------------------------------------

void ASCII85Encode(const std::uint8_t* data, std::size_t count, std::string& out,
                   std::size_t line) {
  line = std::max<std::size_t>(line, 2);
  std::size_t column = 0;
  const auto put = [&](char c) {
    if (column >= line) {
      out += "\r\n";
      column = 0;
    }
    // A line never starts with '%' (a comment to whoever reads the job's lines): a blank, which
    // the decoder skips, goes first.
    if (column == 0 && c == '%') {
      out += ' ';
      ++column;
    }
    out += c;
    ++column;
  };
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const std::uint32_t group = (std::uint32_t{data[i]} << 24) |
                                (std::uint32_t{data[i + 1]} << 16) |
                                (std::uint32_t{data[i + 2]} << 8) | data[i + 3];
    if (group == 0) {
      put('z');
      continue;
    }
    char digits[5];
    std::uint32_t value = group;
    for (int d = 4; d >= 0; --d) {
      digits[d] = static_cast<char>('!' + value % 85);
      value /= 85;
    }
    for (const char c : digits) {
      put(c);
    }
  }
  if (i < count) {
    const std::size_t left = count - i;
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      group = (group << 8) | (k < left ? data[i + k] : 0u);
    }
    char digits[5];
    for (int d = 4; d >= 0; --d) {
      digits[d] = static_cast<char>('!' + group % 85);
      group /= 85;
    }
    for (std::size_t k = 0; k < left + 1; ++k) {
      put(digits[k]);
    }
  }
  if (column + 2 > line) {
    out += "\r\n";
  }
  out += "~>";
}

// ---- Choice ------------------------------------------------------------------------------------

const char* DecodeFilterName(PSDataFilter filter) {
  switch (filter) {
    case PSDataFilter::kRunLength:
      return "RunLengthDecode";
    case PSDataFilter::kLZW:
      return "LZWDecode";
    case PSDataFilter::kFlate:
      return "FlateDecode";
    case PSDataFilter::kNone:
      break;
  }
  return "";
}

void EncodeWith(PSDataFilter filter, const std::uint8_t* data, std::size_t count,
                std::vector<std::uint8_t>& out) {
  switch (filter) {
    case PSDataFilter::kRunLength:
      RunLengthEncode(data, count, out);
      return;
    case PSDataFilter::kLZW:
      LZWEncode(data, count, out);
      return;
    case PSDataFilter::kFlate:
      FlateEncode(data, count, out);
      return;
    case PSDataFilter::kNone:
      out.insert(out.end(), data, data + count);
      return;
  }
}

PSDataFilter ChooseAndEncode(int language_level, std::uint32_t bits_per_component,
                             const std::uint8_t* data, std::size_t count,
                             std::vector<std::uint8_t>& out) {
  // Coding the samples twice is cheap up to this size.
  constexpr std::size_t kTryBoth = std::size_t{1} << 20;
  out.clear();
  PSDataFilter filter = PSDataFilter::kNone;
  if (language_level >= 3) {
    filter = PSDataFilter::kFlate;
    EncodeWith(filter, data, count, out);
  } else if (language_level == 2) {
    if (count <= kTryBoth) {
      std::vector<std::uint8_t> other;
      RunLengthEncode(data, count, other);
      LZWEncode(data, count, out);
      filter = PSDataFilter::kLZW;
      if (other.size() < out.size()) {
        out.swap(other);
        filter = PSDataFilter::kRunLength;
      }
    } else {
      filter = bits_per_component >= 8 ? PSDataFilter::kLZW : PSDataFilter::kRunLength;
      EncodeWith(filter, data, count, out);
    }
  }
  if (filter == PSDataFilter::kNone || out.size() >= count) {
    out.assign(data, data + count);
    return PSDataFilter::kNone;
  }
  return filter;
}

}  // namespace vel::ps
