// Baseline JPEG coding of pixel rows.
#include "framework/output/JpegEncoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vel {
namespace {

// The natural (row-major) position of each coefficient in zigzag order.
constexpr std::uint8_t kZigzag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The standard quantization tables at quality 50, natural order.
constexpr std::uint8_t kLuminanceSteps[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
// Applied to Cb and Cr; kLuminanceSteps serves Y and grey images.
constexpr std::uint8_t kChrominanceSteps[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// The standard Huffman tables: the number of codes of each length 1..16, then the symbols in
// code order.
constexpr std::uint8_t kDcLuminanceCounts[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
// Both DC count tables add up to 12 codes, one for each size category listed in kDcSymbols.
constexpr std::uint8_t kDcChrominanceCounts[16] = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
constexpr std::uint8_t kDcSymbols[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
// Each AC count table adds up to 162, the length of its symbol array; 0x7d and 0x77 are the
// numbers of 16-bit codes.
constexpr std::uint8_t kAcLuminanceCounts[16] = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
constexpr std::uint8_t kAcLuminanceSymbols[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
    0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52,
    0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25,
    0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45,
    0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64,
    0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
    0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6,
    0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3,
    0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8,
    0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
constexpr std::uint8_t kAcChrominanceCounts[16] = {0, 2, 1, 2, 4, 4, 3, 4,
                                                   7, 5, 4, 4, 0, 1, 2, 0x77};
constexpr std::uint8_t kAcChrominanceSymbols[162] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
    0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33,
    0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18,
    0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44,
    0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63,
    0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
    0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4,
    0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca,
    0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7,
    0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

// A Huffman table as code and length by symbol.
struct HuffmanCodes {
  std::uint16_t code[256] = {};
  std::uint8_t length[256] = {};
};

// Assigns canonical codes: codes of one length are consecutive, and moving to the next length
// shifts the counter left. For the DC luminance counts, symbol 0 gets 00, symbols 1 to 5 get 010
// to 110, and symbol 6 gets 1110.
HuffmanCodes MakeCodes(const std::uint8_t* counts, const std::uint8_t* symbols) {
  HuffmanCodes table;
  std::uint32_t code = 0;
  int k = 0;
  for (int length = 1; length <= 16; ++length) {
    for (int i = 0; i < counts[length - 1]; ++i, ++k) {
      table.code[symbols[k]] = static_cast<std::uint16_t>(code);
      table.length[symbols[k]] = static_cast<std::uint8_t>(length);
      ++code;
    }
    code <<= 1;
  }
  return table;
}

struct StandardTables {
  HuffmanCodes dc[2];
  HuffmanCodes ac[2];
  StandardTables()
      : dc{MakeCodes(kDcLuminanceCounts, kDcSymbols), MakeCodes(kDcChrominanceCounts, kDcSymbols)},
        ac{MakeCodes(kAcLuminanceCounts, kAcLuminanceSymbols),
           MakeCodes(kAcChrominanceCounts, kAcChrominanceSymbols)} {}
};

// Built on the first call and shared by every later block.
const StandardTables& Tables() {
  static const StandardTables tables;
  return tables;
}

// The scale of each output of the separable float DCT below, which leaves it out.
constexpr float kDctScale[8] = {1.0f,         1.387039845f, 1.306562965f, 1.175875602f,
                                1.0f,         0.785694958f, 0.541196100f, 0.275899379f};

// The quantization step of a standard step at `quality` (1..100), 1..255.
int ScaledStep(int step, int quality) {
  // Quality 50 gives scale 100 and keeps the steps. Quality 75 gives 50, so step 16 becomes
  // (16*50+50)/100 = 8. Quality 25 gives 200, doubling the steps, and 100 gives 0, so every step
  // clamps to 1.
  const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
  return std::clamp((step * scale + 50) / 100, 1, 255);
}

// The fast 8-point DCT of one row or column (8 values `stride` apart), in place, each output
// short of its kDctScale factor.
inline void Dct8(float* d, int stride) {
  // The first butterfly: the sums feed the even outputs 0, 2, 4 and 6, and the differences feed
  // the odd outputs 1, 3, 5 and 7.
  const float tmp0 = d[0] + d[7 * stride];
  const float tmp7 = d[0] - d[7 * stride];
  const float tmp1 = d[stride] + d[6 * stride];
  const float tmp6 = d[stride] - d[6 * stride];
  const float tmp2 = d[2 * stride] + d[5 * stride];
  const float tmp5 = d[2 * stride] - d[5 * stride];
  const float tmp3 = d[3 * stride] + d[4 * stride];
  const float tmp4 = d[3 * stride] - d[4 * stride];

  float tmp10 = tmp0 + tmp3;
  const float tmp13 = tmp0 - tmp3;
  float tmp11 = tmp1 + tmp2;
  float tmp12 = tmp1 - tmp2;
  d[0] = tmp10 + tmp11;
  d[4 * stride] = tmp10 - tmp11;
  const float z1 = (tmp12 + tmp13) * 0.707106781f;
  d[2 * stride] = tmp13 + z1;
  d[6 * stride] = tmp13 - z1;

  // Odd part: the differences are rotated through fixed constants into outputs 1, 3, 5 and 7.
  tmp10 = tmp4 + tmp5;
  tmp11 = tmp5 + tmp6;
  tmp12 = tmp6 + tmp7;
  const float z5 = (tmp10 - tmp12) * 0.382683433f;
  const float z2 = 0.541196100f * tmp10 + z5;
  const float z4 = 1.306562965f * tmp12 + z5;
  const float z3 = tmp11 * 0.707106781f;
  const float z11 = tmp7 + z3;
  const float z13 = tmp7 - z3;
  d[5 * stride] = z13 + z2;
  d[3 * stride] = z13 - z2;
  d[stride] = z11 + z4;
  d[7 * stride] = z11 - z4;
}

// The number of bits of |value| (its size category).
inline int Category(int value) {
  // For example, -5 and 5 both have magnitude 101 and category 3, while 0 has category 0.
  unsigned magnitude = static_cast<unsigned>(value < 0 ? -value : value);
  int bits = 0;
  while (magnitude != 0) {
    ++bits;
    magnitude >>= 1;
  }
  return bits;
}

void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

// Appends the class and table byte, the 16 counts, then as many symbols as the counts add up to:
// 17 bytes plus the symbol count.
void PutHuffmanTable(std::vector<std::uint8_t>& out, std::uint8_t class_and_id,
                     const std::uint8_t* counts, const std::uint8_t* symbols) {
  int total = 0;
  for (int i = 0; i < 16; ++i) total += counts[i];
  out.push_back(class_and_id);
  out.insert(out.end(), counts, counts + 16);
  out.insert(out.end(), symbols, symbols + total);
}

}  // namespace

// Writes every header before the first row arrives. A zero dimension, one too large for the 16-bit
// header fields, or a component count other than 1 or 3 leaves valid_ false; then nothing is
// written, and AddRow and Finish do nothing.
JpegEncoder::JpegEncoder(std::uint32_t width, std::uint32_t height, int components, int quality,
                         std::vector<std::uint8_t>& out)
    : width_(width), height_(height), components_(components), out_(out) {
  if (width == 0 || height == 0 || width > 65535 || height > 65535 ||
      (components != 1 && components != 3)) {
    return;
  }
  valid_ = true;
  // Clamped before ScaledStep, which divides by quality below 50.
  quality = std::clamp(quality, 1, 100);
  std::uint8_t steps[2][64];
  for (int i = 0; i < 64; ++i) {
    steps[0][i] = static_cast<std::uint8_t>(ScaledStep(kLuminanceSteps[i], quality));
    steps[1][i] = static_cast<std::uint8_t>(ScaledStep(kChrominanceSteps[i], quality));
  }
  for (int t = 0; t < 2; ++t) {
    for (int i = 0; i < 64; ++i) {
      // Each divisor folds the DCT's missing output scales and a factor of 8 into the step, in
      // natural order, so EncodeBlock quantizes with one division; the DC step 16 at quality 50
      // gives 16 * 1 * 1 * 8 = 128.
      divisors_[t][i] = static_cast<float>(steps[t][i]) * kDctScale[i / 8] * kDctScale[i % 8] * 8.0f;
    }
  }
  // Rounded up to a whole number of 8-pixel blocks, so 10 becomes 16.
  padded_width_ = (width + 7) & ~7u;
  // One plane per component, each eight rows of padded_width_ samples, laid end to end.
  strip_.assign(static_cast<std::size_t>(padded_width_) * 8 * components, 0.0f);
  // Starts at 255, so Finish before any AddRow fills the image with 255-valued samples.
  last_row_.assign(static_cast<std::size_t>(width) * components, 0xFF);

  // A grey image needs only table 0; colour uses table 0 for Y and table 1 for both Cb and Cr.
  const int tables = components == 3 ? 2 : 1;
  static constexpr std::uint8_t kStart[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I',
                                            'F',  0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01,
                                            0x00, 0x00};
  out_.insert(out_.end(), kStart, kStart + sizeof kStart);
  out_.push_back(0xFF);
  out_.push_back(0xDB);
  // The quantization segment: 2 length bytes and 65 per table, one table byte and 64 steps written
  // in zigzag order from the natural-order arrays.
  Put16(out_, 2 + 65 * tables);
  for (int t = 0; t < tables; ++t) {
    out_.push_back(static_cast<std::uint8_t>(t));  // 8-bit steps, table t
    for (int i = 0; i < 64; ++i) out_.push_back(steps[t][kZigzag[i]]);
  }
  out_.push_back(0xFF);
  out_.push_back(0xC0);
  // The frame header: 8 fixed bytes and 3 per component, giving 8-bit precision, the size, and
  // each component's id counted from 1, its sampling and its quantization table.
  Put16(out_, 8 + 3 * components);
  out_.push_back(8);
  Put16(out_, height);
  Put16(out_, width);
  out_.push_back(static_cast<std::uint8_t>(components));
  for (int c = 0; c < components; ++c) {
    out_.push_back(static_cast<std::uint8_t>(c + 1));
    out_.push_back(0x11);  // 1x1 sampling
    out_.push_back(c == 0 ? 0 : 1);
  }
  // The Huffman tables are gathered first so the single segment's length is known before they are
  // written.
  std::vector<std::uint8_t> huffman;
  PutHuffmanTable(huffman, 0x00, kDcLuminanceCounts, kDcSymbols);
  PutHuffmanTable(huffman, 0x10, kAcLuminanceCounts, kAcLuminanceSymbols);
  if (tables == 2) {
    PutHuffmanTable(huffman, 0x01, kDcChrominanceCounts, kDcSymbols);
    PutHuffmanTable(huffman, 0x11, kAcChrominanceCounts, kAcChrominanceSymbols);
  }
  out_.push_back(0xFF);
  out_.push_back(0xC4);
  Put16(out_, static_cast<std::uint32_t>(2 + huffman.size()));
  out_.insert(out_.end(), huffman.begin(), huffman.end());
  out_.push_back(0xFF);
  out_.push_back(0xDA);
  // The scan header: 6 fixed bytes and 2 per component, with the component's DC and AC tables in
  // the high and low halves of its second byte.
  Put16(out_, 6 + 2 * components);
  out_.push_back(static_cast<std::uint8_t>(components));
  for (int c = 0; c < components; ++c) {
    out_.push_back(static_cast<std::uint8_t>(c + 1));
    out_.push_back(c == 0 ? 0x00 : 0x11);
  }
  out_.push_back(0);   // spectral selection 0..63
  out_.push_back(63);
  out_.push_back(0);   // no successive approximation
}

void JpegEncoder::AddRow(const std::uint8_t* row) {
  // The row holds width_ * components_ bytes; rows past height_ and rows after Finish are ignored.
  if (!valid_ || finished_ || rows_done_ + strip_rows_ >= height_) {
    return;
  }
  // Kept so Finish can repeat it for rows never supplied.
  std::memcpy(last_row_.data(), row, last_row_.size());
  const std::size_t plane = static_cast<std::size_t>(padded_width_) * 8;
  float* y_row = strip_.data() + static_cast<std::size_t>(strip_rows_) * padded_width_;
  if (components_ == 1) {
    // Level shift: samples 0 to 255 become -128 to 127 before the DCT.
    for (std::uint32_t x = 0; x < width_; ++x) y_row[x] = static_cast<float>(row[x]) - 128.0f;
  } else {
    float* cb_row = y_row + plane;
    float* cr_row = cb_row + plane;
    for (std::uint32_t x = 0; x < width_; ++x, row += 3) {
      const float r = row[0];
      const float g = row[1];
      const float b = row[2];
      // Cb and Cr carry no +128 offset, so like the shifted Y they are centred on zero: a pixel
      // 128, 128, 128 gives 0, 0, 0.
      y_row[x] = 0.299f * r + 0.587f * g + 0.114f * b - 128.0f;
      cb_row[x] = -0.168736f * r - 0.331264f * g + 0.5f * b;
      cr_row[x] = 0.5f * r - 0.418688f * g - 0.081312f * b;
    }
  }
  // The columns past the width repeat the last pixel.
  for (int c = 0; c < components_; ++c) {
    float* line = y_row + c * plane;
    // Relies on width_ being at least 1, which the constructor's check guarantees; with width 10,
    // columns 10 to 15 copy column 9.
    std::fill(line + width_, line + padded_width_, line[width_ - 1]);
  }
  // Every eighth row completes a strip of blocks, which is encoded and reset at once.
  if (++strip_rows_ == 8) {
    EncodeStrip();
  }
}

void JpegEncoder::Finish() {
  if (!valid_ || finished_) {
    return;
  }
  // Copied because AddRow copies its row into last_row_, which would otherwise be both source and
  // target.
  const std::vector<std::uint8_t> last = last_row_;
  // Rows never supplied repeat the last one given.
  while (rows_done_ + strip_rows_ < height_) {
    AddRow(last.data());
  }
  // With height 10, rows 0 to 7 form a full strip, and rows 8 and 9 leave strip_rows_ at 2, so
  // rows 2 to 7 of the strip copy row 1.
  if (strip_rows_ != 0) {
    // The rows of the last strip past the height repeat the last row.
    const std::size_t plane = static_cast<std::size_t>(padded_width_) * 8;
    for (int c = 0; c < components_; ++c) {
      float* first = strip_.data() + c * plane;
      for (std::uint32_t r = strip_rows_; r < 8; ++r) {
        std::memcpy(first + static_cast<std::size_t>(r) * padded_width_,
                    first + static_cast<std::size_t>(strip_rows_ - 1) * padded_width_,
                    padded_width_ * sizeof(float));
      }
    }
    EncodeStrip();
  }
  // Pending bits must be padded to a whole byte before the end marker.
  FlushBits();
  out_.push_back(0xFF);
  out_.push_back(0xD9);
  finished_ = true;
}

// Takes each 8-column block across the strip and encodes its components one after another, Y then
// Cb then Cr. Each component has its own DC predictor, which carries across strips.
void JpegEncoder::EncodeStrip() {
  const std::size_t plane = static_cast<std::size_t>(padded_width_) * 8;
  float block[64];
  for (std::uint32_t x = 0; x < padded_width_; x += 8) {
    for (int c = 0; c < components_; ++c) {
      const float* source = strip_.data() + c * plane + x;
      for (int r = 0; r < 8; ++r) {
        std::memcpy(block + 8 * r, source + static_cast<std::size_t>(r) * padded_width_,
                    8 * sizeof(float));
      }
      EncodeBlock(block, c == 0 ? 0 : 1, previous_dc_[c]);
    }
  }
  rows_done_ += strip_rows_;
  strip_rows_ = 0;
}

void JpegEncoder::EncodeBlock(const float* samples, int table, int& previous_dc) {
  float d[64];
  std::memcpy(d, samples, sizeof d);
  // The 2-D DCT, done as eight row transforms followed by eight column transforms.
  for (int r = 0; r < 8; ++r) Dct8(d + 8 * r, 1);
  for (int c = 0; c < 8; ++c) Dct8(d + c, 8);
  int coefficients[64];
  const float* divisors = divisors_[table];
  // Values are taken in zigzag order, so coefficients[i] is the i-th coefficient in coding order.
  for (int i = 0; i < 64; ++i) {
    // Coefficients of 8-bit samples stay within the baseline's ranges (DC 11 bits, AC 10 bits).
    const int limit = i == 0 ? 2047 : 1023;
    coefficients[i] = std::clamp(
        static_cast<int>(std::lround(d[kZigzag[i]] / divisors[kZigzag[i]])), -limit, limit);
  }
  const StandardTables& tables = Tables();
  const HuffmanCodes& dc = tables.dc[table];
  const HuffmanCodes& ac = tables.ac[table];
  // The DC value is coded as its difference from the previous block of the same component: its
  // category through the DC table, then that many bits, with negatives written as value minus 1,
  // so +3 gives 11 and -3 gives 00.
  const int difference = coefficients[0] - previous_dc;
  previous_dc = coefficients[0];
  int size = Category(difference);
  PutBits(dc.code[size], dc.length[size]);
  if (size != 0) {
    PutBits(static_cast<std::uint32_t>(difference < 0 ? difference - 1 : difference) &
                ((1u << size) - 1),
            size);
  }
  // zeros counts the run before each nonzero AC value. Runs over 15 emit one 16-zero code per 16
  // zeros, then the symbol packs run and category as run * 16 + size.
  int zeros = 0;
  for (int i = 1; i < 64; ++i) {
    const int value = coefficients[i];
    if (value == 0) {
      ++zeros;
      continue;
    }
    while (zeros > 15) {
      PutBits(ac.code[0xF0], ac.length[0xF0]);  // sixteen zeros
      zeros -= 16;
    }
    size = Category(value);
    const int symbol = (zeros << 4) | size;
    PutBits(ac.code[symbol], ac.length[symbol]);
    PutBits(static_cast<std::uint32_t>(value < 0 ? value - 1 : value) & ((1u << size) - 1), size);
    zeros = 0;
  }
  // An end-of-block code is sent only when zeros remain after the last nonzero value; a nonzero
  // 63rd coefficient needs none.
  if (zeros != 0) {
    PutBits(ac.code[0x00], ac.length[0x00]);  // end of block
  }
}

// Appends the low length bits of code, most significant first, and emits each full byte. At most 7
// bits stay pending, and the mask drops the bits already emitted.
void JpegEncoder::PutBits(std::uint32_t code, int length) {
  bit_buffer_ = (bit_buffer_ << length) | code;
  bit_count_ += length;
  while (bit_count_ >= 8) {
    bit_count_ -= 8;
    const auto byte = static_cast<std::uint8_t>(bit_buffer_ >> bit_count_);
    out_.push_back(byte);
    if (byte == 0xFF) {
      out_.push_back(0x00);  // a coded 0xFF byte is followed by a zero byte
    }
  }
  bit_buffer_ &= (1u << bit_count_) - 1;
}

void JpegEncoder::FlushBits() {
  // The last byte is filled with 1 bits.
  if (bit_count_ > 0) {
    // Pads with 1 bits: with 3 bits pending, 5 ones complete the byte.
    PutBits((1u << (8 - bit_count_)) - 1, 8 - bit_count_);
  }
}

}  // namespace vel
