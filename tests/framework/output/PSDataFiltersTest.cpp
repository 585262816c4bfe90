// The PostScript data filters' encoders, checked by decoders that are not ours: every filter's
// output, through ASCII85, decodes in Ghostscript to the input; Flate also through zlib. The
// inputs are the kinds that reach the encoders (flat art, gradients, noise) and the edges of their
// codings (nothing, one byte, runs at the 128 limit, enough data for the LZW table to fill and for
// deflate to write several blocks).
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "framework/output/postscript/PSDataFilters.h"
#include "tests/support/Ghostscript.h"

namespace {

using vel::ps::PSDataFilter;

struct Input {
  const char* name;
  std::vector<std::uint8_t> bytes;
};

std::vector<Input> Inputs() {
  std::vector<Input> inputs;
  inputs.push_back({"empty", {}});
  inputs.push_back({"one byte", {0x25}});
  inputs.push_back({"run of 129 then 1", std::vector<std::uint8_t>(129, 7)});
  inputs.back().bytes.push_back(8);
  std::vector<std::uint8_t> zeros(70000, 0);
  inputs.push_back({"zeros", zeros});
  std::vector<std::uint8_t> gradient;
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      gradient.push_back(static_cast<std::uint8_t>(x * 255 / 319));
      gradient.push_back(static_cast<std::uint8_t>(y * 255 / 239));
      gradient.push_back(static_cast<std::uint8_t>((x + y) / 3));
    }
  }
  inputs.push_back({"gradient", gradient});
  std::vector<std::uint8_t> noise;
  std::uint32_t seed = 12345;
  for (int i = 0; i < 100000; ++i) {
    seed = seed * 1103515245u + 12345u;
    noise.push_back(static_cast<std::uint8_t>(seed >> 16));
  }
  inputs.push_back({"noise", noise});
  std::vector<std::uint8_t> flat;
  for (int i = 0; i < 50000; ++i) {
    flat.push_back(static_cast<std::uint8_t>((i / 37) % 3 == 0 ? 0xFF : i % 5));
  }
  inputs.push_back({"flat art", flat});
  return inputs;
}

// The ASCII85 text of the filter's coding of `bytes`.
std::string Encoded(PSDataFilter filter, const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint8_t> coded;
  vel::ps::EncodeWith(filter, bytes.data(), bytes.size(), coded);
  std::string text;
  vel::ps::ASCII85Encode(coded.data(), coded.size(), text);
  return text;
}

std::vector<std::uint8_t> FromHex(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  int high = -1;
  for (const char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (c == '>') {
      break;
    }
    if (digit < 0) {
      continue;
    }
    if (high < 0) {
      high = digit;
    } else {
      bytes.push_back(static_cast<std::uint8_t>(high * 16 + digit));
      high = -1;
    }
  }
  return bytes;
}

TEST(PSDataFiltersTest, EveryFilterDecodesInGhostscriptToItsInput) {
  VEL_SKIP_WITHOUT_GHOSTSCRIPT();
  for (const PSDataFilter filter : {PSDataFilter::kNone, PSDataFilter::kRunLength,
                                    PSDataFilter::kLZW, PSDataFilter::kFlate}) {
    for (const Input& input : Inputs()) {
      SCOPED_TRACE(std::string(vel::ps::DecodeFilterName(filter)) + " " + input.name);
      // The program reads the data after it through the decode filters and writes them back as
      // hexadecimal; what follows the data must still be read as PostScript.
      std::string job = "/out (%stdout) (w) file /ASCIIHexEncode filter def\n"
                        "/in currentfile /ASCII85Decode filter ";
      if (filter != PSDataFilter::kNone) {
        job += std::string("/") + vel::ps::DecodeFilterName(filter) + " filter ";
      }
      job += "def { in 4096 string readstring exch out exch writestring not {exit} if } loop\n";
      job += Encoded(filter, input.bytes);
      job += "\nout closefile (\\nafter the data\\n) print\n";
      const vel::test::GsRun run = vel::test::RunGhostscript(job);
      ASSERT_TRUE(run.Succeeded()) << run.output;
      EXPECT_NE(run.output.find("after the data"), std::string::npos) << run.output;
      EXPECT_EQ(FromHex(run.output), input.bytes);
    }
  }
}

TEST(PSDataFiltersTest, FlateIsAZlibStreamOfTheInput) {
  for (const Input& input : Inputs()) {
    SCOPED_TRACE(input.name);
    std::vector<std::uint8_t> coded;
    vel::ps::FlateEncode(input.bytes.data(), input.bytes.size(), coded);
    std::vector<std::uint8_t> back(input.bytes.size() + 1);
    uLongf length = static_cast<uLongf>(back.size());
    ASSERT_EQ(Z_OK, uncompress(back.data(), &length, coded.data(), coded.size()));
    back.resize(length);
    EXPECT_EQ(back, input.bytes);
  }
}

// Codes `bytes` through a stream fed `piece` bytes at a time, the stream used for other data
// first so that it starts from where a finished stream left it: the same bytes (a coder that
// matched against an earlier stream would show it), and for Flate a stream dropped half-way.
template <typename Stream, typename Out>
Out Streamed(const std::vector<std::uint8_t>& bytes, std::size_t piece) {
  Stream stream;
  Out ignored;
  const std::uint8_t earlier[] = {1, 2, 3, 1, 2, 3, 1, 2, 3};
  stream.Put(earlier, sizeof earlier, ignored);
  stream.Finish(ignored);
  stream.Put(bytes.data(), bytes.size(), ignored);
  stream.Finish(ignored);
  if constexpr (std::is_same_v<Stream, vel::ps::FlateStream>) {
    stream.Put(bytes.data(), bytes.size() / 2, ignored);
    stream.Restart();
  }
  Out out;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    stream.Put(bytes.data() + at, std::min(piece, bytes.size() - at), out);
  }
  stream.Finish(out);
  return out;
}

TEST(PSDataFiltersTest, StreamsCodeAsTheOneCallEncodersHoweverTheInputIsSplit) {
  std::vector<Input> inputs = Inputs();
  // Long enough for several blocks that end on their input's size, and for the coder to drop
  // bytes its window no longer needs: text-like runs, then noise, then zeros.
  std::vector<std::uint8_t> long_input;
  std::uint32_t seed = 99;
  while (long_input.size() < 600000) {
    seed = seed * 1103515245u + 12345u;
    const std::string line = "100 " + std::to_string(seed % 977) + " M (word) show\r\n";
    long_input.insert(long_input.end(), line.begin(), line.end());
  }
  for (int i = 0; i < 200000; ++i) {
    seed = seed * 1103515245u + 12345u;
    long_input.push_back(static_cast<std::uint8_t>(seed >> 16));
  }
  long_input.resize(long_input.size() + 300000, 0);
  inputs.push_back({"long", long_input});
  for (const Input& input : inputs) {
    std::vector<std::uint8_t> flate;
    std::vector<std::uint8_t> lzw;
    std::string text;
    vel::ps::FlateEncode(input.bytes.data(), input.bytes.size(), flate);
    vel::ps::LZWEncode(input.bytes.data(), input.bytes.size(), lzw);
    vel::ps::ASCII85Encode(input.bytes.data(), input.bytes.size(), text);
    for (const std::size_t piece :
         {std::size_t{1}, std::size_t{3}, std::size_t{4093}, std::size_t{70001}}) {
      if (piece < 4093 && input.bytes.size() > 200000) {
        continue;  // byte by byte over most of a megabyte only takes time
      }
      SCOPED_TRACE(std::string(input.name) + " in pieces of " + std::to_string(piece));
      EXPECT_EQ(flate,
                (Streamed<vel::ps::FlateStream, std::vector<std::uint8_t>>(input.bytes, piece)));
      EXPECT_EQ(lzw, (Streamed<vel::ps::LZWStream, std::vector<std::uint8_t>>(input.bytes, piece)));
      EXPECT_EQ(text, (Streamed<vel::ps::ASCII85Stream, std::string>(input.bytes, piece)));
    }
  }
  // The long input's Flate stream is zlib's and the coded bytes are a fraction of it.
  std::vector<std::uint8_t> coded;
  vel::ps::FlateEncode(long_input.data(), long_input.size(), coded);
  std::vector<std::uint8_t> back(long_input.size() + 1);
  uLongf length = static_cast<uLongf>(back.size());
  ASSERT_EQ(Z_OK, uncompress(back.data(), &length, coded.data(), coded.size()));
  back.resize(length);
  EXPECT_EQ(back, long_input);
  EXPECT_LT(coded.size(), long_input.size() / 3);
}

// A one-bit picture of `columns` x `rows`, a 1 bit white, from `black(x, y)`.
template <typename Black>
std::vector<std::uint8_t> Bilevel(std::uint32_t columns, std::uint32_t rows, Black black) {
  const std::size_t row_bytes = (columns + 7) / 8;
  std::vector<std::uint8_t> bits(row_bytes * rows, 0xFF);
  for (std::uint32_t y = 0; y < rows; ++y) {
    for (std::uint32_t x = 0; x < columns; ++x) {
      if (black(x, y)) {
        bits[y * row_bytes + x / 8] &= static_cast<std::uint8_t>(~(0x80u >> (x % 8)));
      }
    }
  }
  return bits;
}

TEST(PSDataFiltersTest, CCITTFaxCodingDecodesInGhostscriptToItsPicture) {
  VEL_SKIP_WITHOUT_GHOSTSCRIPT();
  struct Picture {
    const char* name;
    std::uint32_t columns;
    std::uint32_t rows;
    std::vector<std::uint8_t> bits;
  };
  std::uint32_t seed = 7;
  const auto noise = [&seed](std::uint32_t, std::uint32_t) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % 3 == 0;
  };
  const std::vector<Picture> pictures = {
      {"white", 64, 3, Bilevel(64, 3, [](auto, auto) { return false; })},
      {"black", 61, 3, Bilevel(61, 3, [](auto, auto) { return true; })},
      // Text-like strokes: short runs, edges that move by 0 to 3 pixels and by more.
      {"strokes", 203, 40,
       Bilevel(203, 40,
               [](std::uint32_t x, std::uint32_t y) {
                 return (x + y / 3) % 17 < 3 || (x * 7 + y * y) % 61 < 5 || (y > 30 && x < 9);
               })},
      // Runs of every length up to past the longest make-up code, in both colours.
      {"long runs", 6000, 12,
       Bilevel(6000, 12,
               [](std::uint32_t x, std::uint32_t y) {
                 const std::uint32_t step = 1 + y * 211;
                 return (x / step) % 2 == (y % 2);
               })},
      {"noise", 100, 50, Bilevel(100, 50, noise)},
      {"a column at each edge", 16, 4,
       Bilevel(16, 4, [](std::uint32_t x, std::uint32_t) { return x == 0 || x == 15; })},
  };
  for (const Picture& picture : pictures) {
    SCOPED_TRACE(picture.name);
    std::vector<std::uint8_t> coded;
    vel::ps::CCITTFaxEncode(picture.bits.data(), picture.columns, picture.rows, coded);
    std::string text;
    vel::ps::ASCII85Encode(coded.data(), coded.size(), text);
    const std::string job =
        "/out (%stdout) (w) file /ASCIIHexEncode filter def\n"
        "/in currentfile /ASCII85Decode filter << /K -1 /Columns " +
        std::to_string(picture.columns) + " /Rows " + std::to_string(picture.rows) +
        " >> /CCITTFaxDecode filter def "
        "{ in 4096 string readstring exch out exch writestring not {exit} if } loop\n" +
        text + "\nout closefile (\\nafter the data\\n) print\n";
    const vel::test::GsRun run = vel::test::RunGhostscript(job);
    ASSERT_TRUE(run.Succeeded()) << run.output;
    EXPECT_NE(run.output.find("after the data"), std::string::npos) << run.output;
    std::vector<std::uint8_t> back = FromHex(run.output);
    // The bits past a row's last pixel are not the picture's.
    const std::size_t row_bytes = (picture.columns + 7) / 8;
    const auto pad = static_cast<std::uint8_t>(picture.columns % 8 == 0 ? 0 : 0xFF >> (picture.columns % 8));
    std::vector<std::uint8_t> want = picture.bits;
    ASSERT_EQ(back.size(), want.size());
    for (std::size_t row_end = row_bytes - 1; row_end < want.size(); row_end += row_bytes) {
      back[row_end] |= pad;
      want[row_end] |= pad;
    }
    EXPECT_EQ(back, want);
  }
  // A page of text codes to a small part of its bytes.
  const std::vector<std::uint8_t> page = Bilevel(2400, 300, [](std::uint32_t x, std::uint32_t y) {
    return y % 40 < 12 && (x * 13 + y) % 29 < 4 && x % 300 < 260;
  });
  std::vector<std::uint8_t> coded;
  vel::ps::CCITTFaxEncode(page.data(), 2400, 300, coded);
  EXPECT_LT(coded.size(), page.size() / 4);
}

TEST(PSDataFiltersTest, ASCII85IsSevenBitCleanInShortLinesNoneStartingWithAPercentSign) {
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < 4096; ++i) {
    bytes.push_back(static_cast<std::uint8_t>(i * 7919 % 251));
  }
  // Groups that are "%%%%%" in ASCII85, so that lines would start with '%'.
  for (int i = 0; i < 40; ++i) {
    bytes.insert(bytes.end(), {0x0C, 0x98, 0x00, 0xB4});
  }
  std::string text;
  vel::ps::ASCII85Encode(bytes.data(), bytes.size(), text, 20);
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 2), "~>");
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      end = text.size();
    }
    EXPECT_LE(end - start, 20u);
    EXPECT_NE(text[start], '%');
    for (std::size_t i = start; i < end; ++i) {
      EXPECT_TRUE((text[i] >= '!' && text[i] <= 'z') || text[i] == '~' || text[i] == ' ')
          << int(text[i]);
    }
    start = end + 2;
  }
}

TEST(PSDataFiltersTest, TheLevelChoosesTheFilterAndCodingThatDoesNotShrinkIsSentPlain) {
  std::vector<std::uint8_t> grey;  // a photograph-like grey gradient
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      grey.push_back(static_cast<std::uint8_t>((x * 255 / 319 * 30 + y * 255 / 239 * 70) / 100));
    }
  }
  std::vector<Input> inputs = Inputs();
  inputs.push_back({"grey gradient", grey});
  for (const Input& input : inputs) {
    SCOPED_TRACE(input.name);
    const std::vector<std::uint8_t>& bytes = input.bytes;
    std::vector<std::uint8_t> out;
    // Below Level 2 nothing is coded; at Level 3 Flate, unless it does not shrink the data.
    EXPECT_EQ(PSDataFilter::kNone, vel::ps::ChooseAndEncode(1, 8, bytes.data(), bytes.size(), out));
    EXPECT_EQ(out, bytes);
    std::vector<std::uint8_t> flate;
    vel::ps::FlateEncode(bytes.data(), bytes.size(), flate);
    const PSDataFilter level3 = vel::ps::ChooseAndEncode(3, 8, bytes.data(), bytes.size(), out);
    EXPECT_EQ(level3, flate.size() < bytes.size() ? PSDataFilter::kFlate : PSDataFilter::kNone);
    EXPECT_EQ(out, level3 == PSDataFilter::kFlate ? flate : bytes);
    // At Level 2 the shorter of RunLength and LZW.
    std::vector<std::uint8_t> run_length;
    std::vector<std::uint8_t> lzw;
    vel::ps::RunLengthEncode(bytes.data(), bytes.size(), run_length);
    vel::ps::LZWEncode(bytes.data(), bytes.size(), lzw);
    const std::size_t shortest = std::min({run_length.size(), lzw.size(), bytes.size()});
    const PSDataFilter level2 = vel::ps::ChooseAndEncode(2, 8, bytes.data(), bytes.size(), out);
    EXPECT_EQ(out.size(), shortest);
    EXPECT_EQ(level2, shortest == bytes.size()       ? PSDataFilter::kNone
                      : shortest == run_length.size() ? PSDataFilter::kRunLength
                                                      : PSDataFilter::kLZW);
  }
  // The grey gradient shrinks to a fifth and more; the same samples give the same bytes.
  std::vector<std::uint8_t> first;
  std::vector<std::uint8_t> second;
  EXPECT_EQ(PSDataFilter::kFlate, vel::ps::ChooseAndEncode(3, 8, grey.data(), grey.size(), first));
  (void)vel::ps::ChooseAndEncode(3, 8, grey.data(), grey.size(), second);
  EXPECT_EQ(first, second);
  EXPECT_LT(first.size(), grey.size() / 5);
  // Beyond what is cheap to code twice, the kind of samples decides.
  const std::vector<std::uint8_t> large(3u << 20, 0x11);
  std::vector<std::uint8_t> out;
  EXPECT_EQ(PSDataFilter::kLZW, vel::ps::ChooseAndEncode(2, 8, large.data(), large.size(), out));
  EXPECT_EQ(PSDataFilter::kRunLength,
            vel::ps::ChooseAndEncode(2, 1, large.data(), large.size(), out));
}

}  // namespace
