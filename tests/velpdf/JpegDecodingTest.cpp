// JPEG images decoded straight into a pixmap give MuPDF's own pixels, in the PDF reader too, and
// leave what they do not take (damaged data, other kinds of JPEG) to MuPDF.
#include "tools/velpdf/JpegDecoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

#include "tests/velpdf/OnePagePdf.h"
#include "tools/velpdf/PageRecording.h"
#include "tools/velpdf/PageSetup.h"
#include "tools/velpdf/PdfDocument.h"

namespace vel::pdfin {
namespace {

// The name only labels the case in SCOPED_TRACE; the other fields choose how MakeJpeg sets up
// libjpeg's compressor, and the same fields always give the same bytes.
struct JpegCase {
  const char* name;
  int width;
  int height;
  int components;
  bool rgb_components;  // stored as RGB (an Adobe marker says so) rather than YCbCr
  bool full_chroma;     // 4:4:4 rather than 4:2:0
  // Set, libjpeg's simple progression script codes the file in several scans instead of one
  // baseline scan.
  bool progressive;
};

// A JPEG of a smooth picture with some noise in it, so that every coefficient matters.
std::vector<std::uint8_t> MakeJpeg(const JpegCase& c) {
  // Zero-initialised before use; jpeg_std_error installs libjpeg's standard error handling, which
  // ends the process on a fatal error rather than throwing, so a bad case stops the whole test
  // binary.
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  // With out null, jpeg_mem_dest allocates the buffer itself and sets out and size when
  // compression finishes, which is why the bytes are copied and the buffer freed with std::free at
  // the end.
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(c.width);
  info.image_height = static_cast<JDIMENSION>(c.height);
  // Both must be set before jpeg_set_defaults, which derives the file's colour space and sampling
  // from them.
  info.input_components = c.components;
  info.in_color_space = c.components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 85, TRUE);
  // Keeps the components as RGB instead of converting them to YCbCr, and must come after
  // jpeg_set_defaults or the defaults would undo it.
  if (c.rgb_components) jpeg_set_colorspace(&info, JCS_RGB);
  // By default component 0 has sampling factors of 2 and the chroma components 1, which gives
  // 4:2:0; setting component 0 to 1 makes all three the same size. A grey file has one component
  // and keeps its defaults.
  if (c.full_chroma && c.components == 3) {
    info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;
  }
  if (c.progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  // One scanline of interleaved samples, width × components bytes: 64 × 3 = 192 for the first case
  // below.
  std::vector<std::uint8_t> row(static_cast<std::size_t>(c.width) * c.components);
  // A fixed seed makes every call with the same case produce identical bytes, which the tests rely
  // on when they compare a file drawn from a PDF with one made again.
  std::uint32_t seed = 5;
  while (info.next_scanline < info.image_height) {
    const int y = static_cast<int>(info.next_scanline);
    for (int x = 0; x < c.width; ++x) {
      for (int k = 0; k < c.components; ++k) {
        // Each sample is a gradient in x and y, weighted differently for each component, plus 0 to
        // 15 taken from bits 16 to 19 of the generator as noise.
        seed = seed * 1103515245u + 12345u;
        row[static_cast<std::size_t>(x) * c.components + k] =
            static_cast<std::uint8_t>((x * (k + 1) + y * (3 - k)) / 3 + ((seed >> 16) & 15));
      }
    }
    // One row per call; the loop ends once next_scanline, which libjpeg advances, reaches
    // image_height.
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  // Finishing flushes the last data and fills out and size, so the copy below must come after it
  // and before the free.
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<std::uint8_t> bytes(out, out + size);
  std::free(out);
  return bytes;
}

// The image of the JPEG's bytes, as MuPDF makes it from a file.
struct Image {
  // A default member initialiser, so the context exists before the constructor body makes the
  // buffer and image in it; each Image has its own context.
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  fz_image* image = nullptr;
  // A file MuPDF cannot open leaves image null, which the tests check with ASSERT_NE; the local
  // buffer reference is dropped whether or not opening succeeded.
  explicit Image(const std::vector<std::uint8_t>& jpeg) {
    fz_buffer* buffer = fz_new_buffer_from_copied_data(ctx, jpeg.data(), jpeg.size());
    fz_try(ctx) { image = fz_new_image_from_buffer(ctx, buffer); }
    fz_catch(ctx) { image = nullptr; }
    fz_drop_buffer(ctx, buffer);
  }
  // The image is dropped before the context it was made in.
  ~Image() {
    fz_drop_image(ctx, image);
    fz_drop_context(ctx);
  }
  // MuPDF's own pixels of the image, row after row (empty when it cannot decode it).
  std::vector<std::uint8_t> MuPixels() {
    // Decoding errors are caught here so an undecodable image yields an empty vector instead of a
    // MuPDF exception escaping the test.
    fz_pixmap* pix = nullptr;
    fz_try(ctx) { pix = fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr); }
    fz_catch(ctx) { pix = nullptr; }
    std::vector<std::uint8_t> pixels = Rows(pix);
    fz_drop_pixmap(ctx, pix);
    return pixels;
  }
  // Copies w × n bytes from each row and skips whatever padding the stride adds, so two pixmaps
  // compare by their samples alone; a null pixmap gives an empty vector.
  std::vector<std::uint8_t> Rows(const fz_pixmap* pix) {
    std::vector<std::uint8_t> pixels;
    if (pix == nullptr) return pixels;
    for (int y = 0; y < pix->h; ++y) {
      const unsigned char* row = pix->samples + static_cast<std::ptrdiff_t>(y) * pix->stride;
      pixels.insert(pixels.end(), row, row + static_cast<std::ptrdiff_t>(pix->w) * pix->n);
    }
    return pixels;
  }
};

// Each coding is decoded both ways in one fresh Image and the results are compared byte for byte.
TEST(JpegDecodingTest, TheDirectPixelsAreMuPdfsOwn) {
  const JpegCase cases[] = {
      {"YCbCr 4:2:0", 64, 48, 3, false, false, false},
      {"YCbCr 4:4:4, odd size", 37, 23, 3, false, true, false},
      {"progressive", 50, 30, 3, false, false, true},
      {"RGB components", 40, 20, 3, true, true, false},
  };
  for (const JpegCase& c : cases) {
    SCOPED_TRACE(c.name);
    Image image(MakeJpeg(c));
    ASSERT_NE(image.image, nullptr);
    // DecodeJpegImage hands back a pixmap the caller must drop, or null when it declines the
    // image.
    fz_pixmap* direct = DecodeJpegImage(image.ctx, image.image);
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(direct->w, c.width);
    EXPECT_EQ(direct->h, c.height);
    EXPECT_EQ(direct->n, 3);
    EXPECT_EQ(direct->alpha, 0);
    // Rows are copied out before the pixmap is dropped; comparing with == inside EXPECT_TRUE keeps
    // a mismatch from printing whole pixel buffers.
    const std::vector<std::uint8_t> mine = image.Rows(direct);
    fz_drop_pixmap(image.ctx, direct);
    EXPECT_TRUE(mine == image.MuPixels());
  }
}

TEST(JpegDecodingTest, WhatItDoesNotTakeIsLeftToMuPdf) {
  // Cut to two thirds of a valid 64 × 48 file, so the header is intact and only the image data
  // runs short.
  const std::vector<std::uint8_t> good = MakeJpeg({"", 64, 48, 3, false, false, false});
  // Data cut short: libjpeg warns, and MuPDF, asked again, reports it.
  const std::vector<std::uint8_t> truncated(good.begin(), good.begin() + good.size() * 2 / 3);
  const std::vector<std::uint8_t> grey = MakeJpeg({"", 32, 32, 1, false, false, false});
  // Null from DecodeJpegImage alongside non-empty MuPDF pixels shows that declining means falling
  // back to MuPDF, not failing the image.
  for (const auto& [name, jpeg] : {std::pair{"truncated", truncated}, std::pair{"grey", grey}}) {
    SCOPED_TRACE(name);
    Image image(jpeg);
    ASSERT_NE(image.image, nullptr);
    EXPECT_EQ(DecodeJpegImage(image.ctx, image.image), nullptr);
    EXPECT_FALSE(image.MuPixels().empty());
  }
}

// In a PDF: an image of more than a megabyte drawn twice, the first time decoded straight and the
// second by MuPDF (which keeps what it decodes for drawings to come); both are MuPDF's pixels.
struct PictureSink : PageSink {
  // Copies width × 3 bytes of each row through Row, so pictures compare as packed RGB; fills,
  // strokes and text are ignored.
  std::vector<std::vector<std::uint8_t>> pictures;
  void Fill(const Path&, FillRule, Rgb, const Clip&) override {}
  void Stroke(const Path&, const Pen&, Rgb, const Clip&) override {}
  bool Text(const GlyphRun&, const Clip&) override { return true; }
  void Image(const Picture& picture, const Clip&) override {
    std::vector<std::uint8_t> rgb;
    for (std::int32_t y = 0; y < picture.height; ++y) {
      rgb.insert(rgb.end(), picture.Row(y), picture.Row(y) + picture.width * 3);
    }
    pictures.push_back(std::move(rgb));
  }
};

TEST(JpegDecodingTest, APdfImageDrawnTwicePrintsMuPdfsPixelsBothTimes) {
  // 800 × 500 × 3 is 1,200,000 bytes of pixels, over the megabyte the file's comment calls for.
  const JpegCase large{"", 800, 500, 3, false, false, false};
  const std::vector<std::uint8_t> jpeg = MakeJpeg(large);
  // Draws /Im twice, each time 100 × 60 points, once at the origin and once 100 points higher.
  const std::string content = "q 100 0 0 60 0 0 cm /Im Do Q q 100 0 0 60 0 100 cm /Im Do Q";
  const std::string objects[] = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /XObject << /Im 5 0 "
      "R >> >> /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /XObject /Subtype /Image /Width 800 /Height 500 /ColorSpace /DeviceRGB "
      "/BitsPerComponent 8 /Filter /DCTDecode /Length " +
          std::to_string(jpeg.size()) + " >>\nstream\n" + std::string(jpeg.begin(), jpeg.end()) +
          "\nendstream"};
  // The same layout PdfFromObjects builds: each object's offset is recorded before it is appended,
  // for the cross-reference table.
  std::string pdf = "%PDF-1.7\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < std::size(objects); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  // Six entries: the free entry for object 0 plus the five objects; each offset is zero-padded to
  // ten digits because every entry has a fixed width.
  pdf += "xref\n0 6\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    const std::string number = std::to_string(offset);
    pdf += std::string(10 - number.size(), '0') + number + " 00000 n \n";
  }
  pdf += "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";

  OpenStatus status{};
  std::string reason;
  auto document =
      PdfDocument::Open(std::vector<std::uint8_t>(pdf.begin(), pdf.end()), "", &status, &reason);
  ASSERT_NE(document, nullptr) << reason;
  Placement placement;
  placement.page_x1 = placement.page_y1 = 200;
  placement.surface_width = placement.surface_height = 200;
  placement.dpi_x = placement.dpi_y = 72;
  PictureSink sink;
  const PageReport report = document->DrawPage(0, PageToDevice(placement), sink);
  EXPECT_TRUE(report.drawn) << report.problem;
  EXPECT_FALSE(report.damaged);
  // One picture per Do in the content stream.
  ASSERT_EQ(sink.pictures.size(), 2u);
  // Made from the raw file in a separate Image, so the reference pixels come from a context the
  // document never used.
  const std::vector<std::uint8_t> expected = Image(jpeg).MuPixels();
  ASSERT_EQ(expected.size(), std::size_t{800} * 500 * 3);
  EXPECT_TRUE(sink.pictures[0] == expected);
  EXPECT_TRUE(sink.pictures[1] == expected);
}

// A sink that takes JPEG files, keeping each picture as it came.
struct JpegSink : PictureSink {
  // Holds every picture as it arrived, file included; only pictures that came as rows also reach
  // PictureSink's pixel list.
  std::vector<Picture> kept;
  void Image(const Picture& picture, const Clip& clip) override {
    kept.push_back(picture);
    if (picture.jpeg == nullptr) PictureSink::Image(picture, clip);
  }
  // Tells the drawer this sink accepts a picture that carries its JPEG file instead of decoded
  // rows.
  bool TakesJpeg() const override { return true; }
};

// A one-page PDF drawing the image `jpeg` (DCT data of `space`) with each of the transforms.
std::vector<std::uint8_t> ImagePdf(const std::vector<std::uint8_t>& jpeg, int width, int height,
                                   const char* space, const std::vector<std::string>& transforms,
                                   const std::string& extra = "") {
  // Each draw is wrapped in q … Q so one transform does not carry into the next.
  std::string content;
  for (const std::string& transform : transforms) content += "q " + transform + " cm /Im Do Q ";
  // extra is spliced in before /Length, which lets a case add /DecodeParms or /Decode to the
  // dictionary.
  const std::string image = "<< /Type /XObject /Subtype /Image /Width " + std::to_string(width) +
                            " /Height " + std::to_string(height) + " /ColorSpace /" + space +
                            " /BitsPerComponent 8 /Filter /DCTDecode" + extra + " /Length " +
                            std::to_string(jpeg.size()) + " >>\nstream\n" +
                            std::string(jpeg.begin(), jpeg.end()) + "\nendstream";
  // MakePdf numbers extra objects from 5, matching the 5 0 R reference in the resources.
  return MakePdf(content, "<< /XObject << /Im 5 0 R >> >>", {image});
}

// EXPECT_NE rather than ASSERT_NE because gtest's ASSERT macros can only be used in functions
// returning void.
std::vector<Picture> DrawnPictures(const std::vector<std::uint8_t>& pdf, PictureSink& sink) {
  OpenStatus status{};
  std::string reason;
  auto document = PdfDocument::Open(pdf, "", &status, &reason);
  EXPECT_NE(document, nullptr) << reason;
  if (document == nullptr) return {};
  Placement placement;
  placement.page_x1 = placement.page_y1 = 200;
  placement.surface_width = placement.surface_height = 200;
  placement.dpi_x = placement.dpi_y = 72;
  const PageReport report = document->DrawPage(0, PageToDevice(placement), sink);
  EXPECT_TRUE(report.drawn) << report.problem;
  // Only a JpegSink keeps Pictures; for a plain PictureSink the result is empty and callers read
  // its pictures member instead.
  auto* jpeg_sink = dynamic_cast<JpegSink*>(&sink);
  return jpeg_sink != nullptr ? jpeg_sink->kept : std::vector<Picture>{};
}

TEST(JpegDecodingTest, UprightPlainJpegImagesReachASinkThatTakesThemAsTheirFile) {
  struct Case {
    const char* name;
    JpegCase jpeg;
    const char* space;
    std::string extra;  // more of the image's dictionary
    bool as_file;
  };
  // as_file says whether the upright draw should reach the sink carrying its file; the mirrored
  // and quarter-turned draws never do.
  const Case cases[] = {
      {"YCbCr", {"", 40, 30, 3, false, false, false}, "DeviceRGB", "", true},
      {"grey", {"", 33, 21, 1, false, false, false}, "DeviceGray", "", true},
      {"progressive (the driver judges it)", {"", 40, 30, 3, false, false, true}, "DeviceRGB", "",
       true},
      {"RGB components by the PDF's transform", {"", 40, 30, 3, false, false, false}, "DeviceRGB",
       " /DecodeParms << /ColorTransform 0 >>", false},
      {"a decode array", {"", 40, 30, 3, false, false, false}, "DeviceRGB",
       " /Decode [1 0 1 0 1 0]", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> jpeg = MakeJpeg(c.jpeg);
    JpegSink sink;
    // Upright, mirrored, and turned a quarter: only the upright one can go as its file.
    const std::vector<Picture> pictures =
        DrawnPictures(ImagePdf(jpeg, c.jpeg.width, c.jpeg.height, c.space,
                               {"80 0 0 60 10 10", "-80 0 0 60 190 100", "0 60 -80 0 100 120"},
                               c.extra),
                      sink);
    ASSERT_EQ(pictures.size(), 3u);
    EXPECT_EQ(pictures[0].jpeg != nullptr, c.as_file);
    EXPECT_EQ(pictures[1].jpeg, nullptr);
    EXPECT_EQ(pictures[2].jpeg, nullptr);
    if (!c.as_file) continue;
    // The carried file must be the very bytes embedded in the PDF, and its size the image's
    // pixels, not the 80 × 60 points it is drawn at.
    EXPECT_TRUE(*pictures[0].jpeg == jpeg);
    EXPECT_EQ(pictures[0].width, c.jpeg.width);
    EXPECT_EQ(pictures[0].height, c.jpeg.height);
    // Decoded later, the file gives MuPDF's pixels, as a sink of rows gets them.
    Picture decoded = pictures[0];
    ASSERT_TRUE(DecodeJpegPicture(decoded));
    EXPECT_EQ(decoded.jpeg, nullptr);
    // Drawing again into a sink that does not take files makes the drawer decode the image itself,
    // giving the pixels the later-decoded file must match.
    PictureSink rows;
    DrawnPictures(ImagePdf(jpeg, c.jpeg.width, c.jpeg.height, c.space, {"80 0 0 60 10 10"}),
                  rows);
    ASSERT_EQ(rows.pictures.size(), 1u);
    EXPECT_TRUE(decoded.rgb == rows.pictures[0]);
  }
  // A file cut short does not decode.
  const std::vector<std::uint8_t> good = MakeJpeg({"", 64, 48, 3, false, false, false});
  // Sizes are set by hand because no drawer made this picture; half a file must make
  // DecodeJpegPicture return false.
  Picture cut;
  cut.width = 64;
  cut.height = 48;
  cut.jpeg = std::make_shared<const std::vector<std::uint8_t>>(good.begin(),
                                                               good.begin() + good.size() / 2);
  EXPECT_FALSE(DecodeJpegPicture(cut));
}

TEST(JpegDecodingTest, ARecordedJpegPicturePlaysAsItsFileOrDecoded) {
  const std::vector<std::uint8_t> jpeg = MakeJpeg({"", 40, 30, 3, false, false, false});
  Picture picture;
  picture.width = 40;
  picture.height = 30;
  picture.target = Box{1, 2, 81, 62};
  picture.jpeg = std::make_shared<const std::vector<std::uint8_t>>(jpeg);
  // The decoded copy is the expected pixels for the sink of rows, while picture keeps its file for
  // recording.
  Picture decoded = picture;
  ASSERT_TRUE(DecodeJpegPicture(decoded));
  for (const bool takes_jpeg : {true, false}) {
    SCOPED_TRACE(takes_jpeg ? "a sink of files" : "a sink of rows");
    // The recording itself reports taking files, so it keeps the picture's file and decides only
    // at Play whether to pass the file on or decode it.
    PageRecording recording([](const GlyphRun&, const Clip&) { return true; });
    ASSERT_TRUE(recording.TakesJpeg());
    recording.Image(picture, Clip{});
    JpegSink files;
    PictureSink rows;
    // The cast gives both branches of the conditional the common type PageSink&.
    EXPECT_EQ(recording.Play(takes_jpeg ? static_cast<PageSink&>(files) : rows), 0);
    if (takes_jpeg) {
      ASSERT_EQ(files.kept.size(), 1u);
      EXPECT_TRUE(*files.kept[0].jpeg == jpeg);
    } else {
      ASSERT_EQ(rows.pictures.size(), 1u);
      EXPECT_TRUE(rows.pictures[0] == decoded.rgb);
    }
  }
}

// A colour file made grey: a baseline one-component file of the picture's size, whose pixels
// are the luma of the colour file's (within a level or two of a print path's own grey of them),
// whatever the colour file's coding; files that are not YCbCr colour, or are damaged, give none.
TEST(JpegDecodingTest, AColourFileGivesTheJpegFileOfItsLuma) {
  const JpegCase cases[] = {
      {"YCbCr 4:2:0", 64, 48, 3, false, false, false},
      {"YCbCr 4:4:4, odd size", 37, 23, 3, false, true, false},
      {"progressive", 50, 30, 3, false, false, true},
  };
  for (const JpegCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> colour = MakeJpeg(c);
    // Null means no grey file could be made; the cases here are all YCbCr colour and must give
    // one.
    const std::shared_ptr<const std::vector<std::uint8_t>> grey = GreyJpegFile(colour);
    ASSERT_NE(grey, nullptr);
    // One component instead of three, so the grey file should be smaller than the colour one.
    EXPECT_LT(grey->size(), colour.size());
    Picture as_colour;
    as_colour.width = c.width;
    as_colour.height = c.height;
    as_colour.jpeg = std::make_shared<const std::vector<std::uint8_t>>(colour);
    // Copies the size from the colour picture and swaps in only the grey file.
    Picture as_grey = as_colour;
    as_grey.jpeg = grey;
    ASSERT_TRUE(DecodeJpegPicture(as_colour));
    ASSERT_TRUE(DecodeJpegPicture(as_grey));
    int worst = 0;
    // Steps one pixel at a time through the colour RGB, comparing its integer luma with the first
    // channel of the grey decode; for example (200, 100, 50) gives (6000 + 5900 + 550) / 100 =
    // 124.
    for (std::size_t i = 0; i < as_grey.rgb.size(); i += 3) {
      const std::uint8_t* rgb = &as_colour.rgb[i];
      const int luma = (rgb[0] * 30 + rgb[1] * 59 + rgb[2] * 11) / 100;
      worst = std::max(worst, std::abs(luma - as_grey.rgb[i]));
    }
    EXPECT_LE(worst, 3);
    // One baseline scan of one component, as a printer takes it.
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, grey->data(), static_cast<unsigned long>(grey->size()));
    // Only the header is read, enough to check components, coding and size without decoding any
    // data.
    ASSERT_EQ(jpeg_read_header(&info, TRUE), JPEG_HEADER_OK);
    EXPECT_EQ(info.num_components, 1);
    EXPECT_FALSE(info.progressive_mode);
    EXPECT_EQ(info.image_width, static_cast<JDIMENSION>(c.width));
    EXPECT_EQ(info.image_height, static_cast<JDIMENSION>(c.height));
    jpeg_destroy_decompress(&info);
  }
  const std::vector<std::uint8_t> good = MakeJpeg({"", 64, 48, 3, false, false, false});
  const std::vector<std::uint8_t> truncated(good.begin(), good.begin() + good.size() * 2 / 3);
  // Each of these must give null: grey or RGB-component files, which are not YCbCr colour, a
  // truncated file, 100 identical bytes that are not JPEG, and an empty vector.
  for (const auto& [name, jpeg] :
       {std::pair{"grey", MakeJpeg({"", 32, 32, 1, false, false, false})},
        std::pair{"RGB components", MakeJpeg({"", 40, 20, 3, true, true, false})},
        std::pair{"truncated", truncated},
        std::pair{"not a JPEG file", std::vector<std::uint8_t>(100, 0x41)},
        std::pair{"nothing", std::vector<std::uint8_t>()}}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(GreyJpegFile(jpeg), nullptr);
  }
}

}  // namespace
}  // namespace vel::pdfin
