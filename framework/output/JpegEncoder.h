// Baseline JPEG coding of grey or RGB pixel rows, for pictures that go to a printer compressed by
// the discrete cosine transform.
//
// The coding is baseline sequential DCT with 8-bit samples and Huffman coding by the standard
// tables; every component is sampled 1x1 (no chroma subsampling). RGB is coded as YCbCr behind a
// JFIF marker, which a decoder turns back into RGB. The quantization tables are the standard
// luminance and chrominance tables scaled by the quality (50 keeps them as they are, 100 makes
// every step 1).
//
// Layout of what is written:
//   FF D8                       start of image
//   FF E0 0010 "JFIF\0" 0101 00 0001 0001 00 00   JFIF marker, no thumbnail
//   FF DB ...                   the quantization tables (luminance 0, chrominance 1 for RGB)
//   FF C0 ...                   frame: 8-bit precision, height, width, components
//   FF C4 ...                   the standard DC and AC Huffman tables (class/id 00 10, 01 11)
//   FF DA ...                   scan of all components, then the entropy-coded blocks
//   FF D9                       end of image
#pragma once

#include <cstdint>
#include <vector>

namespace vel {

class JpegEncoder {
 public:
  // A picture of `width` x `height` pixels with `components` bytes a pixel (1 grey, 3 RGB),
  // appended to `out` as rows come. A width or height of 0 or above 65535, or another number of
  // components, makes an encoder that writes nothing (Valid() false).
  JpegEncoder(std::uint32_t width, std::uint32_t height, int components, int quality,
              std::vector<std::uint8_t>& out);

  [[nodiscard]] bool Valid() const { return valid_; }

  // One row of width x components bytes, from the top. Rows past the height are ignored.
  void AddRow(const std::uint8_t* row);

  // Ends the picture: rows not given repeat the last one given (white when none was), and the
  // end-of-image marker follows. Later rows are ignored.
  void Finish();

 private:
  void EncodeStrip();
  void EncodeBlock(const float* samples, int table, int& previous_dc);
  void PutBits(std::uint32_t code, int length);
  void FlushBits();

  std::uint32_t width_;
  std::uint32_t height_;
  int components_;
  bool valid_ = false;
  bool finished_ = false;
  std::vector<std::uint8_t>& out_;
  // Per table (0 luminance, 1 chrominance) the divisors of the 64 coefficients, in natural order,
  // with the DCT's own scale folded in.
  float divisors_[2][64] = {};
  // The strip of up to 8 rows being gathered: level-shifted samples, one plane per component,
  // each padded to a multiple of 8 columns.
  std::vector<float> strip_;
  std::uint32_t padded_width_ = 0;
  std::uint32_t strip_rows_ = 0;
  std::uint32_t rows_done_ = 0;
  std::vector<std::uint8_t> last_row_;
  int previous_dc_[3] = {};
  std::uint32_t bit_buffer_ = 0;
  int bit_count_ = 0;
};

}  // namespace vel
