// The run-length end filter: the packets it writes, its worst-case row size, and its output
// decoded by the tests' PackBits decoder and by Ghostscript's RunLengthDecode filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "framework/pipeline/GRasterRowFilter.h"
#include "tests/support/FwRasterRows.h"
#include "tests/support/Ghostscript.h"
#include "tests/support/PackBits.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using vel::test::ReadRows;
using vel::test::ScriptedRowSource;

// The first row a filter produced, and the row size the filter reports as its maximum.
struct Encoded {
  Bytes bytes;
  std::uint32_t row_bytes = 0;  // the filter's GetRowBytes
};

// `row` (8-bit pixels) through a run-length filter of `alignment`.
Encoded Encode(const Bytes& row, std::uint16_t alignment) {
  // A one-row, 8-bit source whose width is the row's length, scripted to give `row`.
  ScriptedRowSource source(GRect{0, 0, static_cast<std::int16_t>(row.size()), 1}, 8, {{row, 1}});
  GRowRunLengthFilter filter(alignment);
  filter.SetInner(&source);
  // Prepare must return 1 before rows are read.
  EXPECT_EQ(filter.Prepare(), 1);
  const auto rows = ReadRows(filter);
  EXPECT_EQ(rows.size(), 1u);
  // If no row was read, empty bytes make the caller's comparison fail instead of indexing past the
  // end.
  return {rows.empty() ? Bytes{} : rows[0].bytes, filter.GetRowBytes()};
}

// The encoder as a machine with one state per input byte, for comparison.
Bytes ReferenceEncode(const Bytes& in) {
  // kStart: nothing pending; kHeld: one byte; kLiteral: a literal whose last two bytes differ;
  // kPair: a literal ending in two equal bytes; kRepeat: a run of equal bytes.
  enum class State { kStart, kHeld, kLiteral, kPair, kRepeat } state = State::kStart;
  Bytes out;
  std::size_t start = 0;
  std::size_t length = 0;
  const auto literal = [&](std::size_t from, std::size_t count) {
    // The literal header is count - 1, from 0 to 127, followed by the bytes themselves.
    out.push_back(static_cast<std::uint8_t>(count - 1));
    out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(from),
               in.begin() + static_cast<std::ptrdiff_t>(from + count));
  };
  const auto repeat = [&](std::uint8_t value, std::size_t count) {
    // The repeat header is 1 - count as a byte: 2 gives 0xFF, 3 gives 0xFE and 128 gives 0x81.
    out.push_back(static_cast<std::uint8_t>(1 - static_cast<int>(count)));
    out.push_back(value);
  };
  for (std::size_t i = 0; i < in.size(); ++i) {
    const bool same = i > 0 && in[i] == in[i - 1];
    switch (state) {
      case State::kStart:
        start = i;
        length = 1;
        state = State::kHeld;
        break;
      case State::kHeld:
        length = 2;
        // The second byte decides whether a repeat or a literal is started.
        state = same ? State::kRepeat : State::kLiteral;
        break;
      case State::kLiteral:
        ++length;
        // A pair at a literal's end is held back until a third equal byte shows whether it becomes
        // a repeat.
        if (same) {
          state = State::kPair;
        } else if (length == 128) {
          literal(start, length);
          state = State::kStart;
        }
        break;
      case State::kPair:
        if (same) {
          // Length is at least 3 here, so the literal written before the pair has at least one
          // byte; the pair and byte i start a repeat of 3.
          literal(start, length - 2);
          start = i - 2;
          length = 3;
          state = State::kRepeat;
        } else if (length == 128) {
          literal(start, length);
          start = i;
          length = 1;
          state = State::kHeld;
        } else {
          ++length;
          state = State::kLiteral;
          if (length == 128) {
            literal(start, length);
            state = State::kStart;
          }
        }
        break;
      case State::kRepeat:
        if (same) {
          ++length;
          if (length == 128) {
            // Repeats stop at 128; for example, 300 equal bytes give 128 + 128 + 44, or headers
            // 0x81, 0x81, 0xD5.
            repeat(in[i], length);
            state = State::kStart;
          }
        } else {
          // A differing byte ends the repeat with the value before it and starts a new packet.
          repeat(in[i - 1], length);
          start = i;
          length = 1;
          state = State::kHeld;
        }
        break;
    }
  }
  // Whatever is pending at the end of the row is written.
  switch (state) {
    case State::kHeld:
    case State::kLiteral:
    case State::kPair:
      literal(start, length);
      break;
    case State::kRepeat:
      repeat(in.back(), length);
      break;
    case State::kStart:
      break;
  }
  return out;
}

// A row of `width` bytes made of runs, pairs, alternations and noise.
Bytes RandomRow(std::mt19937& random, std::size_t width) {
  Bytes row;
  while (row.size() < width) {
    // Runs (kind 0) are up to 300 long and the other kinds up to 40; `a` is zero a quarter of the
    // time.
    const std::uint32_t kind = random() % 5;
    const std::size_t span = 1 + random() % (kind == 0 ? 300 : 40);
    const auto a = static_cast<std::uint8_t>(random() % 4 == 0 ? 0 : random());
    const auto b = static_cast<std::uint8_t>(random());
    for (std::size_t k = 0; k < span && row.size() < width; ++k) {
      switch (kind) {
        case 0:  // a run
          row.push_back(a);
          break;
        case 1:  // pairs
          // a + k / 2 gives each value twice in a row.
          row.push_back(static_cast<std::uint8_t>(a + k / 2));
          break;
        case 2:  // alternation
          row.push_back(k % 2 == 0 ? a : b);
          break;
        default:  // noise
          row.push_back(static_cast<std::uint8_t>(random()));
          break;
      }
    }
  }
  return row;
}

// Zero-fills to a multiple of `alignment`, which must not be 0 because it is used as a modulus.
Bytes Padded(Bytes row, std::uint16_t alignment) {
  while (row.size() % alignment != 0) {
    row.push_back(0);
  }
  return row;
}

// {1, 1, 1, 2, 3, 4} padded to 8 bytes gives a repeat of three 1s, then a 5-byte literal 2, 3, 4,
// 0, 0: a trailing pair stays in the literal.
TEST(GRowRunLengthFilterTest, WritesThePacketsOfTheExamples) {
  EXPECT_EQ(Encode(Bytes{1, 1, 1, 2, 3, 4}, 4).bytes,
            (Bytes{0xFE, 0x01, 0x04, 0x02, 0x03, 0x04, 0x00, 0x00}));
  EXPECT_EQ(Encode(Bytes{7, 7, 8, 9}, 4).bytes, (Bytes{0xFF, 0x07, 0x01, 0x08, 0x09}));
  // A lone byte before a run is a 1-byte literal (header 0x00).
  EXPECT_EQ(Encode(Bytes{1, 2, 2, 2}, 4).bytes, (Bytes{0x00, 0x01, 0xFE, 0x02}));
  EXPECT_EQ(Encode(Bytes{5}, 1).bytes, (Bytes{0x00, 0x05}));
  EXPECT_EQ(Encode(Bytes(300, 9), 1).bytes, (Bytes{0x81, 9, 0x81, 9, 0xD5, 9}));
  // An alignment of 0 pads nothing.
  EXPECT_EQ(Encode(Bytes{4, 4}, 0).bytes, (Bytes{0xFF, 4}));
}

// 127 distinct bytes plus one pad zero make a single 128-byte literal: 129 bytes, within the 130
// reported.
TEST(GRowRunLengthFilterTest, RowBytesCoverTheWorstCase) {
  Bytes distinct(127);
  for (std::size_t i = 0; i < distinct.size(); ++i) {
    distinct[i] = static_cast<std::uint8_t>(i + 1);
  }
  const Encoded four = Encode(distinct, 4);
  EXPECT_EQ(four.row_bytes, 130u);
  EXPECT_LE(four.bytes.size(), 130u);
  // With two pad bytes the literal fills at 128 and the last zero needs a packet of its own:
  // 131 bytes, more than r + (r + 126) / 127 + 2.
  const Encoded three = Encode(distinct, 3);
  // That is a 128-byte literal of 129 bytes plus a 1-byte literal of 2 bytes.
  EXPECT_EQ(three.bytes.size(), 131u);
  EXPECT_GE(three.row_bytes, 131u);
  // Large alignments: many pad bytes.
  const Encoded wide = Encode(distinct, 4096);
  EXPECT_LE(wide.bytes.size(), wide.row_bytes);
}

// Each random row must fit in the reported row size, decode back to its padded form and match the
// reference encoder exactly.
TEST(GRowRunLengthFilterTest, RandomRowsDecodeToThePaddedRow) {
  std::mt19937 random(29);
  for (int i = 0; i < 10000; ++i) {
    const std::size_t width = 1 + random() % 600;
    // The alignment is 1, 2, 4 or 8.
    const std::uint16_t alignment = std::uint16_t{1} << (random() % 4);
    const Bytes row = RandomRow(random, width);
    const Encoded encoded = Encode(row, alignment);
    const Bytes padded = Padded(row, alignment);
    ASSERT_LE(encoded.bytes.size(), encoded.row_bytes) << "row " << i;
    const auto decoded = vel::test::UnpackBits(encoded.bytes, padded.size());
    ASSERT_TRUE(decoded.has_value()) << "row " << i;
    ASSERT_EQ(*decoded, padded) << "row " << i;
    ASSERT_EQ(encoded.bytes, ReferenceEncode(padded)) << "row " << i;
  }
  // Literals and repeats that meet the 128-byte limit with a pair pending.
  for (std::size_t before = 120; before <= 132; ++before) {
    // Alternating 1s and 2s bring a literal near 128 just as a run of 7s of 1 to 4 bytes begins;
    // the final 8 ends that run.
    for (std::size_t run = 1; run <= 4; ++run) {
      Bytes row;
      for (std::size_t k = 0; k < before; ++k) {
        row.push_back(static_cast<std::uint8_t>(k % 2 == 0 ? 1 : 2));
      }
      row.insert(row.end(), run, 7);
      row.push_back(8);
      const Bytes encoded = Encode(row, 1).bytes;
      EXPECT_EQ(encoded, ReferenceEncode(row)) << before << " then " << run;
      EXPECT_EQ(vel::test::UnpackBits(encoded, row.size()), row);
    }
  }
}

// A row shorter than the image (the row below filled only part of it) is encoded as if zeros
// followed it: nothing of the longer row before it shows through, whatever the short length.
TEST(GRowRunLengthFilterTest, ShortRowsAfterAFullRowEndInZeros) {
  // Each width is paired with an alignment, 70 with 64 among them, so padding adds bytes past the
  // row.
  const struct {
    std::int16_t width;
    std::uint16_t alignment;
  } cases[] = {{10, 4}, {10, 1}, {13, 8}, {70, 64}};
  for (const auto& c : cases) {
    const Bytes full(static_cast<std::size_t>(c.width), 0xAA);
    // The second row takes every length shorter than the image width; the first row is full width.
    for (std::size_t length = 1; length < full.size(); ++length) {
      const Bytes part(length, 0x11);
      ScriptedRowSource source(GRect{0, 0, c.width, 2}, 8, {{full, 1}, {part, 1}});
      GRowRunLengthFilter filter(c.alignment);
      filter.SetInner(&source);
      ASSERT_EQ(filter.Prepare(), 1);
      const auto rows = ReadRows(filter);
      ASSERT_EQ(rows.size(), 2u);
      Bytes expected = part;
      expected.resize(full.size(), 0);
      // An alignment of 0 pads nothing, as Padded with 1 does.
      expected = Padded(expected, c.alignment == 0 ? 1 : c.alignment);
      EXPECT_EQ(vel::test::UnpackBits(rows[1].bytes, expected.size()), expected)
          << "width " << c.width << " alignment " << c.alignment << " length " << length;
    }
  }
}

// Rows made to meet the encoder's strides (16, 32 and 64 bytes, windows of 56 and 57) and the
// 128-byte packet limit: backgrounds of distinct, alternating, equal and random bytes and of runs
// of 2 and of 7 (repeats that follow one another across many windows), each with one run of 2 to
// 130 bytes at every position.
TEST(GRowRunLengthFilterTest, StructuredRowsEncodeAsTheReference) {
  std::mt19937 random(129);
  const std::size_t lengths[] = {1,  2,  3,  15, 16, 17,  31,  32,  33,  55,  56,  57,  58,
                                 63, 64, 65, 127, 128, 129, 130, 200, 255, 256, 257, 300};
  const std::size_t runs[] = {2, 3, 4, 56, 57, 58, 127, 128, 129, 130};
  for (int background = 0; background < 6; ++background) {
    for (const std::size_t length : lengths) {
      Bytes row(length);
      for (std::size_t k = 0; k < length; ++k) {
        // Backgrounds: 0 distinct bytes, 1 alternating 00/FF, 2 all zero, 3 random from three
        // values, 4 pairs, 5 runs of 7.
        row[k] = background == 0   ? static_cast<std::uint8_t>(k % 251)
                 : background == 1 ? static_cast<std::uint8_t>(k % 2 == 0 ? 0x00 : 0xFF)
                 : background == 2 ? std::uint8_t{0}
                 : background == 3 ? static_cast<std::uint8_t>(random() % 3)
                 : background == 4 ? static_cast<std::uint8_t>(k / 2)
                                   : static_cast<std::uint8_t>(k / 7);
      }
      // The plain background is checked first. Then a run of 0xA5 of each length goes at each
      // position, cut off at the row's end.
      ASSERT_EQ(Encode(row, 1).bytes, ReferenceEncode(row)) << background << " " << length;
      for (std::size_t at = 0; at < length; ++at) {
        for (const std::size_t run : runs) {
          Bytes with = row;
          for (std::size_t k = at; k < std::min(length, at + run); ++k) {
            with[k] = 0xA5;
          }
          ASSERT_EQ(Encode(with, 1).bytes, ReferenceEncode(with))
              << background << " " << length << " run " << run << " at " << at;
        }
      }
    }
  }
}

// The rows must decode under the RunLengthDecode filter of PostScript; the test is skipped where
// Ghostscript is not available.
TEST(GRowRunLengthFilterTest, GhostscriptDecodesTheRows) {
  VEL_SKIP_WITHOUT_GHOSTSCRIPT();
  std::mt19937 random(1029);
  std::ostringstream job;
  // `dec` takes a hex string and a length, reads that many bytes through RunLengthDecode over the
  // string, and prints them as one line of lowercase hex.
  job << "/out (%stdout) (w) file def\n"
         "/digits (0123456789abcdef) def\n"
         "/hex { dup -4 bitshift digits exch get out exch write 15 and digits exch get out exch "
         "write } def\n"
         "/dec { string exch /RunLengthDecode filter exch readstring pop { hex } forall out (\\n) "
         "writestring } def\n";
  std::vector<Bytes> expected;
  const char* digits = "0123456789abcdef";
  for (int i = 0; i < 1000; ++i) {
    const std::uint16_t alignment = std::uint16_t{1} << (random() % 4);
    const Bytes row = RandomRow(random, 1 + random() % 300);
    Bytes encoded = Encode(row, alignment).bytes;
    encoded.push_back(0x80);  // end of data
    job << '<';
    for (std::uint8_t byte : encoded) {
      job << digits[byte >> 4] << digits[byte & 15];
    }
    expected.push_back(Padded(row, alignment));
    // The padded row's length is the count `dec` reads.
    job << "> " << expected.back().size() << " dec\n";
  }
  const vel::test::GsRun run = vel::test::RunGhostscript(job.str());
  // On failure, the first 2000 characters of Ghostscript's output are shown.
  ASSERT_TRUE(run.Succeeded()) << run.output.substr(0, 2000);
  std::istringstream lines(run.output);
  std::string line;
  // Output lines come in job order, one per row, each compared with the padded row in hex.
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_TRUE(std::getline(lines, line)) << "row " << i;
    std::string want;
    for (std::uint8_t byte : expected[i]) {
      want += digits[byte >> 4];
      want += digits[byte & 15];
    }
    ASSERT_EQ(line, want) << "row " << i;
  }
}

}  // namespace
