// Encoders of the PostScript data filters: the byte codings that RunLengthDecode, LZWDecode and
// FlateDecode undo, and ASCII85Encode, which makes any bytes 7-bit clean text for
// ASCII85Decode. Each appends to `out` and is deterministic: the same input always gives the same
// bytes. They know nothing of images or pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vel::ps {

// RunLengthDecode's coding: a length byte n of 0..127 is followed by n + 1 literal bytes, one of
// 129..255 by one byte repeated 257 - n times; 128 ends the data (written last).
void RunLengthEncode(const std::uint8_t* data, std::size_t count, std::vector<std::uint8_t>& out);

// LZWDecode's coding with its defaults (EarlyChange 1): codes of 9 to 12 bits, high bit first;
// ClearTable (256) first and whenever the table fills, EOD (257) last.
void LZWEncode(const std::uint8_t* data, std::size_t count, std::vector<std::uint8_t>& out);

// FlateDecode's coding: a zlib stream (two header bytes, deflate blocks, the Adler-32 of the
// data, high byte first). Matches are found over a 32 KB window; each block is written stored,
// with the fixed codes or with codes of its own, whichever is shortest.
void FlateEncode(const std::uint8_t* data, std::size_t count, std::vector<std::uint8_t>& out);

// The same codings fed in pieces, for data that are not all at hand at once: Put codes what it
// is given and appends the coded bytes that are ready to `out` (an encoder may hold some back
// until more input comes); Finish ends the data as the one-call encoder does and leaves the
// encoder ready for new data. The coded bytes are the one-call encoder's for the same input,
// however it is split. Memory stays bounded whatever the length: Flate keeps its 32 KB window and
// at most one block's input (256 KB), LZW its table.
class FlateStream {
 public:
  FlateStream();
  ~FlateStream();
  FlateStream(const FlateStream&) = delete;
  FlateStream& operator=(const FlateStream&) = delete;
  void Put(const std::uint8_t* data, std::size_t count, std::vector<std::uint8_t>& out);
  void Finish(std::vector<std::uint8_t>& out);
  // Drops the data put since the last Finish: the next Put starts a new stream.
  void Restart();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

class LZWStream {
 public:
  LZWStream();
  ~LZWStream();
  LZWStream(const LZWStream&) = delete;
  LZWStream& operator=(const LZWStream&) = delete;
  void Put(const std::uint8_t* data, std::size_t count, std::vector<std::uint8_t>& out);
  void Finish(std::vector<std::uint8_t>& out);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// CCITTFaxDecode's two-dimensional coding (K -1, the Group 4 fax coding) of `rows` rows of
// `columns` pixels, each row (columns + 7) / 8 bytes, leftmost pixel in the high bit, a 0 bit
// black (BlackIs1 false): each row is coded from the one above it (the first from a white row),
// and the end-of-block code ends the data. Whatever the bits mean, the filter gives them back
// as they were. Text and line art code to a small part of their bytes; dithered grey grows.
void CCITTFaxEncode(const std::uint8_t* data, std::uint32_t columns, std::uint32_t rows,
                    std::vector<std::uint8_t>& out);

// ASCII85: each group of four bytes as five characters '!'..'u' ("z" for four zero bytes), a last
// partial group of n bytes as n + 1 characters, then "~>". Lines (ended by CR LF) hold at most
// `line` characters; a line that would start with '%' starts with a blank.
void ASCII85Encode(const std::uint8_t* data, std::size_t count, std::string& out,
                   std::size_t line = 76);

// ASCII85Encode fed in pieces (its line breaks run on across them).
class ASCII85Stream {
 public:
  explicit ASCII85Stream(std::size_t line = 76);
  void Put(const std::uint8_t* data, std::size_t count, std::string& out);
  void Finish(std::string& out);

 private:
  void Char(char c, std::string& out);
  // The first `chars` digits of the group's five.
  void Group(std::uint32_t group, std::size_t chars, std::string& out);

  std::size_t line_;
  std::size_t column_ = 0;
  std::uint32_t group_ = 0;  // the bytes of a group not complete yet
  std::size_t pending_ = 0;  // how many
};

// The data filters of the PostScript levels.
enum class PSDataFilter : std::uint8_t {
  kNone,       // ASCII85 alone
  kRunLength,  // Level 2
  kLZW,        // Level 2
  kFlate,      // Level 3
};

// The name of the decode filter ("RunLengthDecode", ...; empty for kNone).
const char* DecodeFilterName(PSDataFilter filter);

// `data` coded with `filter` (a copy for kNone).
void EncodeWith(PSDataFilter filter, const std::uint8_t* data, std::size_t count,
                std::vector<std::uint8_t>& out);

// The filter for `count` bytes of samples at `language_level`, and the coded bytes: Flate from
// Level 3; at Level 2 RunLength and LZW both when the data are small enough to code twice
// cheaply, the shorter kept, else LZW for samples of 8 bits or more (photographs, gradients) and
// RunLength for fewer (flat art). Coded data that come out no shorter than the samples give
// kNone. Below Level 2 kNone.
PSDataFilter ChooseAndEncode(int language_level, std::uint32_t bits_per_component,
                             const std::uint8_t* data, std::size_t count,
                             std::vector<std::uint8_t>& out);

}  // namespace vel::ps
