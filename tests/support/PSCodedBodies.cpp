// Decoding of a PostScript job's coded page bodies for tests: ASCII85, then zlib or LZW.
#include "tests/support/PSCodedBodies.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace vel::test {
namespace {

// A run header is CR LF, the two-letter tag and CR LF, six characters in all, which is why
// text_start is start + 6.
constexpr const char* kFlateRun = "\r\nPF\r\n";
constexpr const char* kLZWRun = "\r\nPL\r\n";

// Expects zlib framing, since inflateInit reads a zlib header. The loop drains 16 KiB at a time
// while inflate answers Z_OK. It succeeds only at stream end with every input byte used, so
// truncated input or trailing bytes give nothing.
std::optional<std::string> Inflate(const std::vector<std::uint8_t>& coded) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) {
    return std::nullopt;
  }
  z.next_in = const_cast<Bytef*>(coded.data());
  z.avail_in = static_cast<uInt>(coded.size());
  std::string text;
  int status = Z_OK;
  while (status == Z_OK) {
    char out[16384];
    z.next_out = reinterpret_cast<Bytef*>(out);
    z.avail_out = sizeof out;
    status = inflate(&z, Z_NO_FLUSH);
    text.append(out, sizeof out - z.avail_out);
  }
  inflateEnd(&z);
  if (status != Z_STREAM_END || z.avail_in != 0) {
    return std::nullopt;
  }
  return text;
}

// LZW with 9- to 12-bit codes, high bit first, the code width growing one code early.
std::optional<std::string> Unlzw(const std::vector<std::uint8_t>& coded) {
  // Entries 256 and 257 are empty placeholders for the clear and end codes, so the first new entry
  // is 258.
  std::vector<std::string> table;
  const auto reset = [&table] {
    table.assign(258, std::string());
    for (int i = 0; i < 256; ++i) {
      table[static_cast<std::size_t>(i)] = std::string(1, static_cast<char>(i));
    }
  };
  reset();
  std::string text;
  std::string previous;
  bool have_previous = false;
  std::uint32_t bits = 0;
  int filled = 0;
  int width = 9;
  std::size_t at = 0;
  for (;;) {
    while (filled < width) {
      if (at == coded.size()) {
        return std::nullopt;  // no end code
      }
      bits = (bits << 8) | coded[at++];
      filled += 8;
    }
    // For example, at width 9 the bytes 0x80 0x00 give filled 16 and code (0x8000 >> 7) & 0x1FF =
    // 256, a clear.
    const std::uint32_t code = (bits >> (filled - width)) & ((1u << width) - 1);
    filled -= width;
    if (code == 256) {
      reset();
      width = 9;
      have_previous = false;
      continue;
    }
    if (code == 257) {
      return text;
    }
    std::string entry;
    if (code < table.size()) {
      entry = table[code];
    } else if (code == table.size() && have_previous) {
      entry = previous + previous[0];
    } else {
      return std::nullopt;
    }
    if (have_previous) {
      table.push_back(previous + entry[0]);
    }
    text += entry;
    previous = entry;
    have_previous = true;
    // The width grows when the next code would be the last one that fits. At width 9 with 511
    // entries, 10-bit codes start one code before 512.
    if (table.size() + 1 >= (std::size_t{1} << width) && width < 12) {
      ++width;
    }
  }
}

}  // namespace

std::optional<std::vector<std::uint8_t>> FromASCII85(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  std::uint32_t group = 0;
  int count = 0;
  for (const char c : text) {
    if (c == ' ' || c == '\r' || c == '\n') {
      continue;
    }
    // 'z' stands for four zero bytes only at a group's start; anywhere else it fails the range
    // check, since 'z' is past 'u'.
    if (c == 'z' && count == 0) {
      bytes.insert(bytes.end(), 4, 0);
      continue;
    }
    if (c < '!' || c > 'u') {
      return std::nullopt;
    }
    group = group * 85 + static_cast<std::uint32_t>(c - '!');
    if (++count == 5) {
      for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<std::uint8_t>(group >> shift));
      }
      group = 0;
      count = 0;
    }
  }
  if (count == 1) {
    return std::nullopt;
  }
  // A final group of n digits is padded with 'u' (84) and gives n-1 bytes. For example, 3 digits
  // get two pads and give 2 bytes from the top of the group. A lone digit cannot make a byte, so
  // it is refused above.
  if (count > 0) {
    for (int k = count; k < 5; ++k) {
      group = group * 85 + 84;
    }
    for (int k = 0; k < count - 1; ++k) {
      bytes.push_back(static_cast<std::uint8_t>(group >> (24 - 8 * k)));
    }
  }
  return bytes;
}

std::string DecodedPageBodies(const std::string& job) {
  std::string out;
  std::size_t from = 0;
  for (;;) {
    // A run may start right after the last one's line end.
    const std::size_t line_end = from >= 2 ? from - 2 : 0;
    const std::size_t flate = job.find(kFlateRun, line_end);
    const std::size_t lzw = job.find(kLZWRun, line_end);
    const std::size_t start = std::min(flate, lzw);
    if (start == std::string::npos) {
      break;
    }
    const std::size_t text_start = start + 6;
    const std::size_t end = job.find("~>", text_start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "a coded run without its end";
      break;
    }
    // Keeps the CR LF before the tag but drops "PF\r\n". For a header right after the last run,
    // start = from - 2 and text_start = from + 4, so nothing is appended.
    out.append(job, from, text_start - from - 4);  // up to and with the CR LF before the PF line
    const std::optional<std::vector<std::uint8_t>> coded =
        FromASCII85(job.substr(text_start, end - text_start));
    // start equals flate only when the Flate header came first, so that header chooses the
    // decoder.
    const std::optional<std::string> text = !coded           ? std::nullopt
                                            : start == flate ? Inflate(*coded)
                                                             : Unlzw(*coded);
    // The run ends with "~>" and a line end.
    std::size_t after = end + 2;
    if (job.compare(after, 2, "\r\n") == 0) {
      after += 2;
    }
    if (!text) {
      ADD_FAILURE() << "a coded run that does not decode";
      // A run that fails to decode is copied through from its tag to its end, so the output still
      // shows it.
      out.append(job, text_start - 4, after - (text_start - 4));
    } else {
      out += *text;
    }
    from = after;
  }
  out.append(job, from, std::string::npos);
  return out;
}

int CodedRuns(const std::string& job) {
  int runs = 0;
  for (const char* header : {kFlateRun, kLZWRun}) {
    // Each tag is counted on its own, every search starting one past the last hit. A header
    // without its "~>" still counts.
    for (std::size_t at = job.find(header); at != std::string::npos;
         at = job.find(header, at + 1)) {
      ++runs;
    }
  }
  return runs;
}

}  // namespace vel::test
