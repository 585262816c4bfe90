// Encoders of the PostScript data filters: RunLength, LZW, Flate (zlib), CCITT fax and ASCII85.
#include "framework/output/postscript/PSDataFilters.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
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

// The coders' parts, named so that the streams' states may hold them.
namespace coding {

// Bits packed high bit first, into whichever vector the current call gives.
class MsbBitWriter {
 public:
  void SetOut(std::vector<std::uint8_t>* out) { out_ = out; }
  void Put(std::uint32_t code, int width) {
    bits_ = (bits_ << width) | code;
    filled_ += width;
    while (filled_ >= 8) {
      filled_ -= 8;
      out_->push_back(static_cast<std::uint8_t>(bits_ >> filled_));
    }
    bits_ &= (1u << filled_) - 1;
  }
  void Finish() {
    if (filled_ > 0) {
      out_->push_back(static_cast<std::uint8_t>(bits_ << (8 - filled_)));
    }
    filled_ = 0;
    bits_ = 0;
  }

 private:
  std::vector<std::uint8_t>* out_ = nullptr;
  std::uint32_t bits_ = 0;
  int filled_ = 0;
};

}  // namespace coding

// The table: an open-addressed hash of (prefix code, byte) to the code of the longer string.
struct LZWStream::State {
  static constexpr std::uint32_t kClear = 256;
  static constexpr std::uint32_t kEnd = 257;
  static constexpr std::uint32_t kFirst = 258;
  // The table is cleared before a code would need 13 bits; one entry of room is kept, since the
  // decoder's table runs one entry behind the encoder's.
  static constexpr std::uint32_t kLimit = 4094;
  static constexpr std::uint32_t kSlots = 8192;
  // (prefix << 8 | byte) + 1, 0 for an empty slot
  std::vector<std::uint32_t> keys = std::vector<std::uint32_t>(kSlots, 0);
  std::vector<std::uint16_t> codes = std::vector<std::uint16_t>(kSlots, 0);
  coding::MsbBitWriter bits;
  int width = 9;
  std::uint32_t next = kFirst;
  std::int32_t prefix = -1;  // the string being matched, -1 before the first byte
  bool started = false;

  void Start() {
    if (!started) {
      bits.Put(kClear, width);
      started = true;
    }
  }
  void Code(std::uint8_t byte) {
    if (prefix < 0) {
      prefix = byte;
      return;
    }
    const std::uint32_t key = ((static_cast<std::uint32_t>(prefix) << 8) | byte) + 1;
    std::uint32_t slot = (key * 2654435761u) >> 19;
    while (keys[slot] != 0 && keys[slot] != key) {
      slot = (slot + 1) & (kSlots - 1);
    }
    if (keys[slot] == key) {
      prefix = codes[slot];
      return;
    }
    bits.Put(static_cast<std::uint32_t>(prefix), width);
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
  void End() {
    if (prefix >= 0) {
      bits.Put(static_cast<std::uint32_t>(prefix), width);
      // The decoder adds an entry for this last code too, and may widen before reading EOD.
      ++next;
      if (next == (1u << width) && width < 12) {
        ++width;
      }
    }
    bits.Put(kEnd, width);
    bits.Finish();
    std::fill(keys.begin(), keys.end(), 0);
    width = 9;
    next = kFirst;
    prefix = -1;
    started = false;
  }
};

LZWStream::LZWStream() : state_(std::make_unique<State>()) {}
LZWStream::~LZWStream() = default;

void LZWStream::Put(const std::uint8_t* data, std::size_t count, std::vector<std::uint8_t>& out) {
  state_->bits.SetOut(&out);
  state_->Start();
  for (std::size_t i = 0; i < count; ++i) {
    state_->Code(data[i]);
  }
}

void LZWStream::Finish(std::vector<std::uint8_t>& out) {
  state_->bits.SetOut(&out);
  state_->Start();
  state_->End();
}

void LZWEncode(const std::uint8_t* data, std::size_t count, std::vector<std::uint8_t>& out) {
  LZWStream stream;
  stream.Put(data, count, out);
  stream.Finish(out);
}

// ---- Flate -------------------------------------------------------------------------------------

namespace coding {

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
  void SetOut(std::vector<std::uint8_t>* out) { out_ = out; }
  void Put(std::uint32_t value, int width) {
    bits_ |= static_cast<std::uint64_t>(value) << filled_;
    filled_ += width;
    while (filled_ >= 8) {
      out_->push_back(static_cast<std::uint8_t>(bits_));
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
      out_->push_back(static_cast<std::uint8_t>(bits_));
    }
    bits_ = 0;
    filled_ = 0;
  }
  // Drops the bits not written yet.
  void Clear() {
    bits_ = 0;
    filled_ = 0;
  }

 private:
  std::vector<std::uint8_t>* out_ = nullptr;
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

// Deflate over input that arrives in pieces. Positions count from the stream's first byte; the
// buffer holds the bytes from the window's start (or the open block's, for a stored block) on.
// Every decision looks at most kLookahead bytes ahead, so a position is coded only once that much
// input has arrived (or the stream ends): the bytes come out the same however the input is split.
class Deflater {
 public:
  Deflater() : head_(std::size_t{1} << kHashBits, -1), prev_(kWindow, -1) {}

  void Put(const std::uint8_t* data, std::size_t count, std::vector<std::uint8_t>& out) {
    bits_.SetOut(&out);
    Start();
    Adler(data, count);
    while (count > 0) {
      // In pieces, so that the buffer never holds much more than the window and one block.
      const std::size_t take = std::min(count, kPiece);
      buffer_.insert(buffer_.end(), data, data + take);
      end_ += static_cast<std::int64_t>(take);
      Code(false);
      data += take;
      count -= take;
    }
  }

  void Finish(std::vector<std::uint8_t>& out) {
    bits_.SetOut(&out);
    Start();
    Code(true);
    EndBlock(true);
    bits_.AlignToByte();
    const std::uint32_t adler = (adler_b_ << 16) | adler_a_;
    for (int shift = 24; shift >= 0; shift -= 8) {
      out.push_back(static_cast<std::uint8_t>(adler >> shift));
    }
    Restart();
  }

  // Ready for a new stream. The hash tables (512 KB) are not cleared: the new stream's positions
  // start a window beyond the old one's end, so no position they hold is ever near enough to be
  // a match, and the chains stop at the first of them.
  void Restart() {
    const std::int64_t next = end_ + static_cast<std::int64_t>(kWindow);
    bits_.Clear();
    buffer_.clear();
    origin_ = next;
    end_ = next;
    at_ = next;
    block_start_ = next;
    symbols_.clear();
    literal_freq_.fill(0);
    distance_freq_.fill(0);
    adler_a_ = 1;
    adler_b_ = 0;
    started_ = false;
  }

 private:
  // A match reaches kMaxMatch bytes, the lazy look one byte further, and hashing two beyond.
  static constexpr std::int64_t kLookahead = kMaxMatch + kMinMatch + 1;
  static constexpr std::size_t kPiece = 65536;
  // A block ends after this many bytes of input at the latest, bounding what a stored block needs.
  static constexpr std::int64_t kBlockBytes = 262144;

  void Start() {
    if (started_) {
      return;
    }
    // CMF: deflate with a 32 KB window; FLG: no dictionary, check bits making the pair a multiple
    // of 31.
    bits_.Put(0x78, 8);
    bits_.Put(0x9C, 8);
    started_ = true;
  }

  void Adler(const std::uint8_t* data, std::size_t count) {
    while (count > 0) {
      const std::size_t run = std::min<std::size_t>(count, 5552);
      for (std::size_t i = 0; i < run; ++i) {
        adler_a_ += data[i];
        adler_b_ += adler_a_;
      }
      adler_a_ %= 65521;
      adler_b_ %= 65521;
      data += run;
      count -= run;
    }
  }

  const std::uint8_t* At(std::int64_t position) const {
    return buffer_.data() + (position - origin_);
  }

  std::uint32_t HashAt(std::int64_t at) const {
    const std::uint8_t* p = At(at);
    const std::uint32_t v =
        (static_cast<std::uint32_t>(p[0]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[2];
    return (v * 2654435761u) >> (32 - kHashBits);
  }

  void Insert(std::int64_t at) {
    if (at + kMinMatch <= end_) {
      const std::uint32_t h = HashAt(at);
      prev_[static_cast<std::size_t>(at % kWindow)] = head_[h];
      head_[h] = at;
    }
  }

  // The longest match at `at` among earlier positions of the same hash.
  std::uint32_t Longest(std::int64_t at, std::uint32_t& distance) const {
    std::uint32_t best = 0;
    if (at + kMinMatch > end_) {
      return best;
    }
    const std::size_t most = static_cast<std::size_t>(std::min<std::int64_t>(kMaxMatch, end_ - at));
    const std::uint8_t* here = At(at);
    std::int64_t candidate = head_[HashAt(at)];
    for (std::uint32_t chain = 0; candidate >= 0 && chain < kMaxChain; ++chain) {
      const std::int64_t from = candidate;
      if (at - from > kWindow - 1 || from >= at) {
        break;
      }
      const std::uint8_t* there = At(from);
      if (there[best] == here[best]) {
        std::size_t length = 0;
        while (length < most && there[length] == here[length]) {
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
      candidate = prev_[static_cast<std::size_t>(from % kWindow)];
    }
    return best >= kMinMatch ? best : 0;
  }

  // Codes the positions that enough input follows (all of them at the end).
  void Code(bool final) {
    const std::int64_t limit = final ? end_ : end_ - kLookahead;
    while (at_ < limit) {
      std::uint32_t distance = 0;
      const std::uint32_t length = Longest(at_, distance);
      if (length == 0) {
        Literal(*At(at_));
        Insert(at_);
        ++at_;
      } else {
        // One step of lazy matching: a longer match one byte on wins over this one.
        Insert(at_);
        std::uint32_t next_distance = 0;
        const std::uint32_t next_length = length < 32 ? Longest(at_ + 1, next_distance) : 0;
        if (next_length > length) {
          Literal(*At(at_));
          ++at_;
        } else {
          Match(length, distance);
          for (std::int64_t k = 1; k < length; ++k) {
            Insert(at_ + k);
          }
          at_ += length;
          if (symbols_.size() >= kBlockSymbols) {
            EndBlock(false);
          }
        }
      }
      if (at_ - block_start_ >= kBlockBytes) {
        EndBlock(false);
      }
    }
    // Bytes neither the window nor the open block needs any more go, in large steps.
    const std::int64_t keep = std::min(at_ - static_cast<std::int64_t>(kWindow), block_start_);
    if (keep - origin_ >= static_cast<std::int64_t>(kPiece)) {
      buffer_.erase(buffer_.begin(), buffer_.begin() + (keep - origin_));
      origin_ = keep;
    }
  }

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

  // Writes the block of the symbols since the last one, ending at at_.
  void EndBlock(bool final) {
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
    const auto raw = static_cast<std::size_t>(at_ - block_start_);
    const std::uint64_t stored_bits = 8 * (raw + 5 * ((raw + 65534) / 65535 + 1)) + 7;

    if (stored_bits <= fixed_bits && stored_bits <= dynamic_bits) {
      WriteStored(final);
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
    block_start_ = at_;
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

  void WriteStored(bool final) {
    std::int64_t at = block_start_;
    do {
      const auto take = static_cast<std::size_t>(std::min<std::int64_t>(65535, at_ - at));
      const bool last = final && at + static_cast<std::int64_t>(take) == at_;
      bits_.Put(last ? 1 : 0, 1);
      bits_.Put(0, 2);
      bits_.AlignToByte();
      bits_.Put(static_cast<std::uint32_t>(take), 16);
      bits_.Put(static_cast<std::uint32_t>(~take & 0xFFFFu), 16);
      const std::uint8_t* bytes = At(at);
      for (std::size_t i = 0; i < take; ++i) {
        bits_.Put(bytes[i], 8);
      }
      at += static_cast<std::int64_t>(take);
    } while (at < at_);
  }

  LsbBitWriter bits_;
  std::vector<std::int64_t> head_;  // the last position of each hash, -1 for none
  std::vector<std::int64_t> prev_;  // the position before, of the same hash, by position % window
  std::vector<std::uint8_t> buffer_;
  std::int64_t origin_ = 0;       // the position of buffer_[0]
  std::int64_t end_ = 0;          // the position after the last byte taken
  std::int64_t at_ = 0;           // the next position to code
  std::int64_t block_start_ = 0;  // the first position of the open block
  std::vector<Symbol> symbols_;
  std::array<std::uint32_t, 286> literal_freq_{};
  std::array<std::uint32_t, 30> distance_freq_{};
  std::uint32_t adler_a_ = 1;
  std::uint32_t adler_b_ = 0;
  bool started_ = false;
};

}  // namespace coding

struct FlateStream::State {
  coding::Deflater deflater;
};

FlateStream::FlateStream() : state_(std::make_unique<State>()) {}
FlateStream::~FlateStream() = default;

void FlateStream::Put(const std::uint8_t* data, std::size_t count, std::vector<std::uint8_t>& out) {
  state_->deflater.Put(data, count, out);
}

void FlateStream::Finish(std::vector<std::uint8_t>& out) {
  state_->deflater.Finish(out);
}

void FlateStream::Restart() {
  state_->deflater.Restart();
}

void FlateEncode(const std::uint8_t* data, std::size_t count, std::vector<std::uint8_t>& out) {
  // One compressor per thread serves every call: its tables are made once.
  thread_local FlateStream stream;
  stream.Restart();
  stream.Put(data, count, out);
  stream.Finish(out);
}

// ---- ASCII85 -----------------------------------------------------------------------------------

ASCII85Stream::ASCII85Stream(std::size_t line) : line_(std::max<std::size_t>(line, 2)) {}

void ASCII85Stream::Char(char c, std::string& out) {
  if (column_ >= line_) {
    out += "\r\n";
    column_ = 0;
  }
  // A line never starts with '%' (a comment to whoever reads the job's lines): a blank, which
  // the decoder skips, goes first.
  if (column_ == 0 && c == '%') {
    out += ' ';
    ++column_;
  }
  out += c;
  ++column_;
}

void ASCII85Stream::Group(std::uint32_t group, std::size_t chars, std::string& out) {
  char digits[5];
  for (int d = 4; d >= 0; --d) {
    digits[d] = static_cast<char>('!' + group % 85);
    group /= 85;
  }
  for (std::size_t k = 0; k < chars; ++k) {
    Char(digits[k], out);
  }
}

void ASCII85Stream::Put(const std::uint8_t* data, std::size_t count, std::string& out) {
  std::size_t i = 0;
  while (pending_ > 0 && pending_ < 4 && i < count) {
    group_ = (group_ << 8) | data[i++];
    ++pending_;
  }
  if (pending_ == 4) {
    if (group_ == 0) {
      Char('z', out);
    } else {
      Group(group_, 5, out);
    }
    pending_ = 0;
    group_ = 0;
  }
  for (; i + 4 <= count; i += 4) {
    const std::uint32_t group = (std::uint32_t{data[i]} << 24) |
                                (std::uint32_t{data[i + 1]} << 16) |
                                (std::uint32_t{data[i + 2]} << 8) | data[i + 3];
    if (group == 0) {
      Char('z', out);
    } else {
      Group(group, 5, out);
    }
  }
  for (; i < count; ++i) {
    group_ = (group_ << 8) | data[i];
    ++pending_;
  }
}

void ASCII85Stream::Finish(std::string& out) {
  if (pending_ > 0) {
    Group(group_ << (8 * (4 - pending_)), pending_ + 1, out);
  }
  if (column_ + 2 > line_) {
    out += "\r\n";
  }
  out += "~>";
  pending_ = 0;
  group_ = 0;
  column_ = 0;
}

void ASCII85Encode(const std::uint8_t* data,
                   std::size_t count,
                   std::string& out,
                   std::size_t line) {
  ASCII85Stream stream(line);
  stream.Put(data, count, out);
  stream.Finish(out);
}

// ---- CCITT fax, two-dimensional (Group 4) --------------------------------------------------------

namespace {

// The run-length codes, as the bits of each code. Terminating codes for runs of 0 to 63, make-up
// codes for 64 to 1728 in steps of 64, and the make-up codes both colours share for 1792 to 2560.
constexpr std::array<const char*, 64> kWhiteTerminating = {
    "00110101", "000111",   "0111",     "1000",     "1011",     "1100",     "1110",
    "1111",     "10011",    "10100",    "00111",    "01000",    "001000",   "000011",
    "110100",   "110101",   "101010",   "101011",   "0100111",  "0001100",  "0001000",
    "0010111",  "0000011",  "0000100",  "0101000",  "0101011",  "0010011",  "0100100",
    "0011000",  "00000010", "00000011", "00011010", "00011011", "00010010", "00010011",
    "00010100", "00010101", "00010110", "00010111", "00101000", "00101001", "00101010",
    "00101011", "00101100", "00101101", "00000100", "00000101", "00001010", "00001011",
    "01010010", "01010011", "01010100", "01010101", "00100100", "00100101", "01011000",
    "01011001", "01011010", "01011011", "01001010", "01001011", "00110010", "00110011",
    "00110100"};
constexpr std::array<const char*, 27> kWhiteMakeUp = {
    "11011",     "10010",     "010111",    "0110111",   "00110110",  "00110111",  "01100100",
    "01100101",  "01101000",  "01100111",  "011001100", "011001101", "011010010", "011010011",
    "011010100", "011010101", "011010110", "011010111", "011011000", "011011001", "011011010",
    "011011011", "010011000", "010011001", "010011010", "011000",    "010011011"};
constexpr std::array<const char*, 64> kBlackTerminating = {
    "0000110111",   "010",          "11",           "10",           "011",
    "0011",         "0010",         "00011",        "000101",       "000100",
    "0000100",      "0000101",      "0000111",      "00000100",     "00000111",
    "000011000",    "0000010111",   "0000011000",   "0000001000",   "00001100111",
    "00001101000",  "00001101100",  "00000110111",  "00000101000",  "00000010111",
    "00000011000",  "000011001010", "000011001011", "000011001100", "000011001101",
    "000001101000", "000001101001", "000001101010", "000001101011", "000011010010",
    "000011010011", "000011010100", "000011010101", "000011010110", "000011010111",
    "000001101100", "000001101101", "000011011010", "000011011011", "000001010100",
    "000001010101", "000001010110", "000001010111", "000001100100", "000001100101",
    "000001010010", "000001010011", "000000100100", "000000110111", "000000111000",
    "000000100111", "000000101000", "000001011000", "000001011001", "000000101011",
    "000000101100", "000001011010", "000001100110", "000001100111"};
constexpr std::array<const char*, 27> kBlackMakeUp = {
    "0000001111",    "000011001000",  "000011001001",  "000001011011",  "000000110011",
    "000000110100",  "000000110101",  "0000001101100", "0000001101101", "0000001001010",
    "0000001001011", "0000001001100", "0000001001101", "0000001110010", "0000001110011",
    "0000001110100", "0000001110101", "0000001110110", "0000001110111", "0000001010010",
    "0000001010011", "0000001010100", "0000001010101", "0000001011010", "0000001011011",
    "0000001100100", "0000001100101"};
constexpr std::array<const char*, 13> kSharedMakeUp = {
    "00000001000",  "00000001100",  "00000001101",  "000000010010", "000000010011",
    "000000010100", "000000010101", "000000010110", "000000010111", "000000011100",
    "000000011101", "000000011110", "000000011111"};

void PutBits(coding::MsbBitWriter& bits, const char* code) {
  std::uint32_t value = 0;
  int width = 0;
  for (; code[width] != '\0'; ++width) {
    value = (value << 1) | (code[width] == '1' ? 1u : 0u);
  }
  bits.Put(value, width);
}

// A run of `length` pixels of one colour: make-up codes of 2560 while more is left than that,
// one make-up code for what is 64 or more, then the terminating code.
void PutRun(coding::MsbBitWriter& bits, std::uint32_t length, bool black) {
  while (length > 2560) {
    PutBits(bits, kSharedMakeUp[12]);
    length -= 2560;
  }
  if (length >= 64) {
    const std::uint32_t step = length / 64;  // 1 .. 40
    PutBits(bits, step <= 27 ? (black ? kBlackMakeUp : kWhiteMakeUp)[step - 1]
                             : kSharedMakeUp[step - 28]);
    length %= 64;
  }
  PutBits(bits, (black ? kBlackTerminating : kWhiteTerminating)[length]);
}

// The pixel at `x` of a row whose 1 bits are white (the filter's default sense), white left of the
// row.
bool BlackAt(const std::uint8_t* row, std::int64_t x) {
  return x >= 0 && ((row[x >> 3] >> (7 - (x & 7))) & 1u) == 0;
}

// The first position after `from` (at least 0) whose pixel is `black`; `width` when none.
std::int64_t NextOf(const std::uint8_t* row, std::int64_t from, std::int64_t width, bool black) {
  std::int64_t x = std::max<std::int64_t>(from + 1, 0);
  // Whole bytes of the other colour are passed over at once.
  const std::uint8_t other = black ? 0xFF : 0x00;
  while (x < width) {
    if ((x & 7) == 0 && x + 8 <= width && row[x >> 3] == other) {
      x += 8;
      continue;
    }
    if (BlackAt(row, x) == black) {
      return x;
    }
    ++x;
  }
  return width;
}

}  // namespace

void CCITTFaxEncode(const std::uint8_t* data, std::uint32_t columns, std::uint32_t rows,
                    std::vector<std::uint8_t>& out) {
  coding::MsbBitWriter bits;
  bits.SetOut(&out);
  const std::size_t row_bytes = (std::size_t{columns} + 7) / 8;
  const std::int64_t width = columns;
  // The line above the first is white.
  const std::vector<std::uint8_t> white(row_bytes, 0xFF);
  const std::uint8_t* reference = white.data();
  for (std::uint32_t y = 0; y < rows; ++y) {
    const std::uint8_t* line = data + y * row_bytes;
    std::int64_t a0 = -1;
    bool black = false;  // the colour at a0
    while (a0 < width) {
      const std::int64_t a1 = NextOf(line, a0, width, !black);
      // b1: the first change on the reference line after a0 to the colour opposite a0's.
      std::int64_t b1 = NextOf(reference, a0, width, !black);
      if (b1 < width && BlackAt(reference, b1 - 1) == !black) {
        // Not a change there: the run of that colour began at or before a0; skip past it.
        b1 = NextOf(reference, NextOf(reference, b1, width, black), width, !black);
      }
      const std::int64_t b2 = b1 < width ? NextOf(reference, b1, width, black) : width;
      if (b2 < a1) {
        bits.Put(0x1, 4);  // pass
        a0 = b2;
        continue;
      }
      const std::int64_t offset = a1 - b1;
      if (offset >= -3 && offset <= 3) {
        static constexpr std::array<std::pair<std::uint32_t, int>, 7> kVertical = {
            {{0x02, 7}, {0x02, 6}, {0x2, 3}, {0x1, 1}, {0x3, 3}, {0x03, 6}, {0x03, 7}}};
        const auto& code = kVertical[static_cast<std::size_t>(offset + 3)];
        bits.Put(code.first, code.second);
        a0 = a1;
        black = !black;
        continue;
      }
      const std::int64_t a2 = a1 < width ? NextOf(line, a1, width, black) : width;
      bits.Put(0x1, 3);  // horizontal
      PutRun(bits, static_cast<std::uint32_t>(a1 - std::max<std::int64_t>(a0, 0)), black);
      PutRun(bits, static_cast<std::uint32_t>(a2 - a1), !black);
      a0 = a2;
    }
    reference = line;
  }
  // End of facsimile block: two end-of-line codes.
  bits.Put(0x001, 12);
  bits.Put(0x001, 12);
  bits.Finish();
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
