// The PostScript emitter: a text buffer that empties itself through a flush callback, and one
// operation per PostScript operator or document fragment of a Level 2 job with DSC comments.
//
// The emitter belongs to one back end and is used by one thread at a time. It knows nothing of
// pages or graphic state beyond the four page and device values of the document operations: the
// caller decides what to write, the emitter how it is spelled. Every text is spelled with the
// classic "C" rules, whatever the global locale; lines end with CR LF.
//
// Statuses (32-bit, 0 for success):
//   kNoFlushCallback (5)  the emitter has no flush callback: nothing is written
//   kFormatFailed (6)     a real could not be formatted (NaN, an infinity, a magnitude of 2^31 or
//                         more): the comment "\r\n%% PSLIB error in converting GReal to asc\r\n"
//                         stands where the number would, and the operation writes the rest of
//                         its text
// An operation that writes several pieces returns the first failure among them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "framework/output/postscript/PSDataFilters.h"

// Receives the emitter's text when its buffer is full and on Flush.
class GPSFlushCallback {
 public:
  // Hands on count bytes starting at buffer (count is never 0). The result is the callback's own
  // business (a back end keeps a failed write as its pending status); the emitter does not look at
  // it. The callback must not write to the emitter that is flushing.
  virtual std::int32_t Flush(const char* buffer, std::uint32_t count) = 0;

 protected:
  ~GPSFlushCallback() = default;
};

class GPSLibWriter {
 public:
  static constexpr std::int32_t kOk = 0;
  static constexpr std::int32_t kNoFlushCallback = 5;
  static constexpr std::int32_t kFormatFailed = 6;

  // Texts accumulate here and reach the callback in runs of exactly this many bytes, the last run
  // on Flush.
  static constexpr std::uint32_t kBufferSize = 8192;

  // Hex data goes out in lines of this many bytes (twice as many digits), each ended by CR LF.
  static constexpr std::uint32_t kHexBytesPerLine = 128;

  // The callback may be null; every write then answers kNoFlushCallback.
  explicit GPSLibWriter(GPSFlushCallback* flush_callback);
  GPSLibWriter(const GPSLibWriter&) = delete;
  GPSLibWriter& operator=(const GPSLibWriter&) = delete;

  // ---- Buffer ----------------------------------------------------------------------------------

  // Hands the waiting bytes (if any) to the callback and empties the buffer. Without a callback
  // returns kNoFlushCallback and keeps them.
  [[nodiscard]] std::int32_t Flush();
  // Bytes waiting in the buffer.
  std::uint32_t BufferedBytes() const { return fill_; }

  // A zero-ended text, as it stands (null writes nothing).
  [[nodiscard]] std::int32_t WriteString(const char* text);
  [[nodiscard]] std::int32_t WriteByte(std::uint8_t byte);

  // ---- Numbers: each followed by one blank -----------------------------------------------------

  [[nodiscard]] std::int32_t WriteInt(std::int32_t value);
  [[nodiscard]] std::int32_t WriteShort(std::int16_t value);
  [[nodiscard]] std::int32_t WriteUShort(std::uint16_t value);
  // x, then y.
  [[nodiscard]] std::int32_t WritePoint(std::int16_t x, std::int16_t y);
  // Integer part and four truncated decimals, computed in single precision: 3 -> "3 ",
  // 0.05 -> ".0500 ", -0.12 -> "-0.1200 ", -1.5 -> "-1.5000 ". A value whose four decimals are 0
  // is written as its integer part alone.
  [[nodiscard]] std::int32_t WriteReal(float value);

  // ---- Hexadecimal data ------------------------------------------------------------------------

  // Two upper-case digits per byte; CR LF after every kHexBytesPerLine bytes and after the last
  // partial line.
  [[nodiscard]] std::int32_t WriteHex(const std::uint8_t* bytes, std::uint32_t count);
  // "<", the lines of WriteHex, ">".
  [[nodiscard]] std::int32_t WriteHexString(const std::uint8_t* bytes, std::uint32_t count);
  // Data as a PostScript string: in a coded page body (CodingBody) the bytes as they are,
  // "(" ... ")" with only "(", ")", "\" and CR escaped (the coding keeps the job 7-bit clean and
  // codes the bytes themselves); elsewhere ASCII85 text, "<~" ... "~>".
  [[nodiscard]] std::int32_t WriteDataString(const std::uint8_t* bytes, std::uint32_t count);

  // ---- Path and painting operators -------------------------------------------------------------

  [[nodiscard]] std::int32_t Arc(std::int16_t x,
                                 std::int16_t y,
                                 float radius,
                                 float start_angle,
                                 float end_angle);
  [[nodiscard]] std::int32_t ArcN(std::int16_t x,
                                  std::int16_t y,
                                  float radius,
                                  float start_angle,
                                  float end_angle);
  [[nodiscard]] std::int32_t ArcTo(std::int16_t x1,
                                   std::int16_t y1,
                                   std::int16_t x2,
                                   std::int16_t y2,
                                   float radius);
  [[nodiscard]] std::int32_t CurveTo(std::int16_t x1,
                                     std::int16_t y1,
                                     std::int16_t x2,
                                     std::int16_t y2,
                                     std::int16_t x3,
                                     std::int16_t y3);
  [[nodiscard]] std::int32_t MoveTo(std::int16_t x, std::int16_t y);
  [[nodiscard]] std::int32_t LineTo(std::int16_t x, std::int16_t y);
  [[nodiscard]] std::int32_t NewPath();
  [[nodiscard]] std::int32_t ClosePath();
  [[nodiscard]] std::int32_t Clip();
  [[nodiscard]] std::int32_t EOClip();
  [[nodiscard]] std::int32_t InitClip();
  [[nodiscard]] std::int32_t Fill();
  [[nodiscard]] std::int32_t EOFill();
  [[nodiscard]] std::int32_t Stroke();
  [[nodiscard]] std::int32_t GSave();
  [[nodiscard]] std::int32_t GRestore();
  [[nodiscard]] std::int32_t ShowPage();

  // ---- Coordinates -----------------------------------------------------------------------------

  [[nodiscard]] std::int32_t Translate(std::int16_t x, std::int16_t y);
  // Integer factors (written as "%d"); 16-bit arguments promote to this overload.
  [[nodiscard]] std::int32_t Scale(std::int32_t sx, std::int32_t sy);
  [[nodiscard]] std::int32_t Scale(float sx, float sy);
  // The angle as a real: "rotate \r\n". Positive angles turn from the x axis towards the y axis.
  [[nodiscard]] std::int32_t Rotate(float degrees);

  // ---- Line and colour state -------------------------------------------------------------------

  [[nodiscard]] std::int32_t SetLineCap(std::int16_t cap);
  [[nodiscard]] std::int32_t SetLineJoin(std::int16_t join);
  [[nodiscard]] std::int32_t SetLineWidth(float width);
  // A limit below 1 is written as 1, the smallest that PostScript accepts.
  [[nodiscard]] std::int32_t SetMiterLimit(float limit);
  [[nodiscard]] std::int32_t SetSolidLine();
  // " [", each length, "] ", the offset, "setdash\r\n". A pattern whose lengths are all 0 (which
  // PostScript refuses) is written as the solid pattern " [] ".
  [[nodiscard]] std::int32_t SetDash(const std::uint16_t* lengths,
                                     std::uint32_t count,
                                     std::uint16_t offset);
  // "R G B r\r\n" (setrgbcolor) and "L g\r\n" (setgray), each value 0 to 1.
  [[nodiscard]] std::int32_t SetRGBColor(float red, float green, float blue);
  [[nodiscard]] std::int32_t SetGray(float level);

  // ---- Pen and brush procedures ----------------------------------------------------------------

  // "/brush { " ... "} def " defines the procedure that sets the fill colour; " brush " calls it.
  // The text of a definition is held back until EndDefinition, which writes it only when it
  // differs from the last definition of the same procedure (the printer holds that one still);
  // DocumentSetup forgets both, as its default paint replaces them.
  [[nodiscard]] std::int32_t BeginBrush();
  [[nodiscard]] std::int32_t UseBrush();
  // "/Pen { " ... "} def " defines the procedure that sets the stroke; "Pen " calls it.
  [[nodiscard]] std::int32_t BeginPen();
  [[nodiscard]] std::int32_t UsePen();
  [[nodiscard]] std::int32_t EndDefinition();
  // Writes the next brush and pen definitions whatever the last ones were.
  void ForgetDefinitions();

  // ---- Colour spaces, images and patterns ------------------------------------------------------

  // colour 1 is RGB, anything else grey. With a palette: an indexed space over it, whose palette
  // holds (3 for RGB, else 1) x 2^bits_per_pixel bytes; bits 1 to 8 (with other values the palette
  // is not used and the plain space is set).
  [[nodiscard]] std::int32_t SetColorSpace(std::int32_t colour,
                                           std::int32_t bits_per_pixel,
                                           const std::uint8_t* palette);
  // The image dictionary of an image whose rows follow as hexadecimal data (WriteHex), ended by
  // EndImageData. The image matrix maps the unit square onto width x height samples, top row
  // first.
  [[nodiscard]] std::int32_t BeginImage(std::int32_t width,
                                        std::int32_t height,
                                        std::int32_t colour,
                                        std::int32_t bits_per_component,
                                        std::int32_t indexed);
  [[nodiscard]] std::int32_t EndImageData();

  // ---- Coded images (GPSLibWriterImages.cpp) ---------------------------------------------------
  //
  // Image samples may travel coded: through a decode filter (RunLengthDecode, LZWDecode from
  // Level 2, FlateDecode from Level 3) and always as ASCII85 text, so the job stays 7-bit clean.
  // An image drawn more than once may be kept in the printer's memory as /Img<number>: an array
  // of strings holding its coded bytes (each at most 65535 bytes, an empty string last), defined
  // in the current dictionary and drawn from there by every later image that names it.

  // A mask of one bit a sample painted in the current colour (imagemask), its coded samples
  // following as ASCII85 text (WriteASCII85): the samples of 1 paint when `paint_ones`, else
  // those of 0; `filter` as for BeginCodedImage.
  [[nodiscard]] std::int32_t BeginCodedMask(std::int32_t width,
                                            std::int32_t height,
                                            bool paint_ones,
                                            const char* filter);
  // The image dictionary (as BeginImage) of an image whose coded samples follow as ASCII85 text
  // (WriteASCII85): `filter` names the decode filter (null or empty for none), or is its
  // parameters and its name ("<< ... >> /CCITTFaxDecode") when it takes any.
  [[nodiscard]] std::int32_t BeginCodedImage(std::int32_t width,
                                             std::int32_t height,
                                             std::int32_t colour,
                                             std::int32_t bits_per_component,
                                             std::int32_t indexed,
                                             const char* filter);
  // The ASCII85 text (ending "~>") as it stands, then CR LF.
  [[nodiscard]] std::int32_t WriteASCII85(const char* text, std::uint32_t length);
  // Defines /Img<number> from the `coded_length` bytes that the ASCII85 text carries: the
  // definition reads them while it runs, so the text follows it at once.
  [[nodiscard]] std::int32_t DefineImageData(std::int32_t number,
                                             std::uint32_t coded_length,
                                             const char* text,
                                             std::uint32_t length);
  // An image whose coded samples are read from /Img<number> (BeginImage's dictionary otherwise);
  // nothing follows it.
  [[nodiscard]] std::int32_t DrawImageData(std::int32_t width,
                                           std::int32_t height,
                                           std::int32_t colour,
                                           std::int32_t bits_per_component,
                                           std::int32_t indexed,
                                           const char* filter,
                                           std::int32_t number);
  // Removes /Img<number> from the current dictionary; its memory is the printer's again.
  [[nodiscard]] std::int32_t UndefineImageData(std::int32_t number);
  // A coloured tiling pattern whose paint procedure draws its samples (WriteHex between the two
  // calls) with colorimage; EndPattern defines it as /Patt<number>, SetPattern selects it.
  [[nodiscard]] std::int32_t BeginPattern(std::int32_t width,
                                          std::int32_t height,
                                          std::int32_t bits_per_component);
  [[nodiscard]] std::int32_t EndPattern(std::int32_t colour, std::int32_t number);
  [[nodiscard]] std::int32_t SetPattern(std::int32_t number);

  // ---- Text ------------------------------------------------------------------------------------

  // The show operators: the text as a PostScript string, exactly length bytes ("(", ")" and "\"
  // escaped with a backslash, bytes below 32 and 127 as \ooo), then the advances, one per byte at
  // least: an advance beyond the array's count is written as 0 (the shows refuse a short array).
  [[nodiscard]] std::int32_t XShow(const char* text,
                                   std::uint32_t length,
                                   const std::int16_t* widths,
                                   std::uint32_t count);
  [[nodiscard]] std::int32_t YShow(const char* text,
                                   std::uint32_t length,
                                   const std::int16_t* heights,
                                   std::uint32_t count);
  // One x and one y value for each index below x_count, y_count or length.
  [[nodiscard]] std::int32_t XYShow(const char* text,
                                    std::uint32_t length,
                                    const std::int16_t* xs,
                                    std::uint32_t x_count,
                                    const std::int16_t* ys,
                                    std::uint32_t y_count);
  // The text shown at (x, y) with the brush, leaving the graphic state as it was, each character
  // advancing by its x advance: "x y (text)(advances)X", the advances one byte each (the advance
  // plus kPackedAdvanceBase) in a second string, which the procedure set's X turns back into the
  // numbers of xshow. For advances of 0 to kLargestPackedAdvance only (PackableAdvances); `widths`
  // holds one advance per byte of text.
  //
  // Where the font selected last (SelectFont, SelectScaledFont, SelectBitmapFont) has a table of
  // advances by code (W<n>, made on the font's first such text and named AW while in use; each
  // code's first advance goes into it with "code advance A"), and every advance of the text is
  // its code's in the table plus -1, 0 or 1, the text goes as "x y (text)(digits)Y" instead: four
  // such differences a byte, in base 3 (plus kTritBase). DocumentSetup forgets the tables.
  static constexpr std::int16_t kPackedAdvanceBase = 32;
  static constexpr std::int32_t kTritBase = 42;
  static constexpr std::size_t kAdvanceTables = 64;
  static constexpr std::int16_t kLargestPackedAdvance = 255 - kPackedAdvanceBase;
  static bool PackableAdvances(const std::int16_t* widths, std::uint32_t count);
  [[nodiscard]] std::int32_t ShowPacked(std::int16_t x,
                                        std::int16_t y,
                                        const char* text,
                                        std::uint32_t length,
                                        const std::int16_t* widths);
  // "/SymbolEcoding<set>" and its 256-entry glyph-name array.
  [[nodiscard]] std::int32_t DefineEncoding(std::int16_t symbol_set);
  // Re-encodes the resident font name with the vector SymbolEcoding<set> as /_<name> and selects
  // it with the matrix [sx shear_b shear_a -sy 0 0] (sx = size x scale_x, sy = size x scale_y),
  // rotated by minus the angle in degrees. A size or scale of 0 or less counts as 0.000001, and
  // sx or sy below 0.0001 is written as .0001, the smallest factor that the format prints.
  [[nodiscard]] std::int32_t SelectFont(const char* name,
                                        float size,
                                        float shear_a,
                                        float shear_b,
                                        float scale_x,
                                        float scale_y,
                                        float angle,
                                        std::int16_t symbol_set);

  // ---- Bitmap fonts (GPSLibWriterFonts.cpp) ----------------------------------------------------
  //
  // A downloaded bitmap font is a Type 3 font of 256 codes whose glyph space is the device pixel
  // grid, y up: each code's procedure sits in the font's /Procs array (every code starts as an
  // empty glyph of no advance) and paints its glyph with imagemask. The text that shows it gives
  // every advance itself, so the glyphs have none. Glyphs are added to the defined font one by
  // one, as texts need them. Names are plain PostScript name characters (the caller's business).

  // Defines the empty font `name` (again, when it exists: the new font has no glyph).
  [[nodiscard]] std::int32_t DefineBitmapFont(const char* name);
  // Puts the procedure of `code` into the font `name`: a cached glyph of `width` by `height`
  // pixels whose top left pixel lies `left` pixels right of the origin and `top` pixels above the
  // baseline, painted from `rows` (top row first, `pitch` bytes apart, (width + 7) / 8 bytes
  // used, the leftmost pixel in the high bit). A glyph larger than a PostScript string is
  // painted in bands of rows. An empty size leaves the code empty.
  [[nodiscard]] std::int32_t AddBitmapGlyph(const char* name,
                                            std::uint8_t code,
                                            std::int32_t width,
                                            std::int32_t height,
                                            std::int32_t left,
                                            std::int32_t top,
                                            const std::uint8_t* rows,
                                            std::int32_t pitch);
  // Selects the font `name` with glyph space y turned down onto the page's pixels: "/<name> BS",
  // the procedure set's short form of "[1 0 0 -1 0 0] /<name> MF".
  [[nodiscard]] std::int32_t SelectBitmapFont(const char* name);

  // ---- Type 42 fonts (GPSLibWriterFonts.cpp) ---------------------------------------------------
  //
  // A TrueType face goes as a Type 42 font whose outlines are added as texts need them:
  //   /<name> 10 dict dup begin /FontType 42 def /FontMatrix [1 0 0 1 0 0] def /PaintType 0 def
  //   /FontBBox [<em box>] def /Encoding 256 array def 0 1 255 {Encoding exch /.notdef put} for
  //   /CharStrings 64 dict dup begin /.notdef 0 def end def /GlyphDirectory 64 dict def
  //   /sfnts [<~<string>~> ...] def end definefont pop
  // Each sfnts string carries one zero byte after its table bytes. A glyph goes into the font's
  // GlyphDirectory under its index and into its CharStrings as /g<index>; a font of the same
  // outlines with an encoding of its own (a part: 256 codes each) shares both. Strings travel as
  // ASCII85, so the job stays 7-bit clean.

  // Defines the font `name` with no glyph from the sfnts strings (each at most 65,534 bytes) and
  // the face's bounding box in em.
  [[nodiscard]] std::int32_t DefineType42Font(const char* name,
                                              const float bbox[4],
                                              const std::vector<std::vector<std::uint8_t>>& sfnts);
  // Defines `name` as a copy of the font `base` with its own encoding, every code .notdef.
  [[nodiscard]] std::int32_t DefineType42Part(const char* name, const char* base);
  // Adds the outline bytes of glyph `glyph` (at most 65,535) to the font `base`.
  [[nodiscard]] std::int32_t AddType42Glyph(const char* base,
                                            std::uint16_t glyph,
                                            const std::uint8_t* data,
                                            std::uint32_t size);
  // Code `code` of the font (or part) `name` shows glyph `glyph`.
  [[nodiscard]] std::int32_t SetType42Code(const char* name, std::uint8_t code,
                                           std::uint16_t glyph);
  // Selects the font `name` as it stands (no re-encoding) with SelectFont's matrix.
  [[nodiscard]] std::int32_t SelectScaledFont(const char* name,
                                              float size,
                                              float shear_a,
                                              float shear_b,
                                              float scale_x,
                                              float scale_y,
                                              float angle);

  // ---- Document structure ----------------------------------------------------------------------

  // The header comments, the prolog with the procedure set NTPSProcs, and the setup with one
  // feature block of setpagedevice keys, ending inside "NTPSProcs begin". Keeps the resolutions
  // for the page operations.
  [[nodiscard]] std::int32_t DocumentSetup(std::int16_t x_resolution,
                                           std::int16_t y_resolution,
                                           std::int16_t tonersave,
                                           std::int16_t collate,
                                           std::int16_t duplex,
                                           std::int16_t output_bin,
                                           std::int16_t bin_flag,
                                           std::int16_t post_rendering_enhance);
  // The page's setpagedevice and the transform to device pixels, origin top left, y downwards.
  // media_type may be null (as empty). media_value is not used. Only the low byte of
  // media_position counts; 255 writes no manual-feed and position keys.
  [[nodiscard]] std::int32_t PageSetup(std::uint16_t width,
                                       std::uint16_t height,
                                       std::int32_t media_value,
                                       const char* media_type,
                                       std::int32_t manual_feed,
                                       std::int32_t media_position);
  // Undoes the page transform and ends the page with showpage.
  [[nodiscard]] std::int32_t PageTrailer();
  // The trailer comments, closing the "NTPSProcs begin" of the setup. The font lists that the
  // header deferred name, in the order of first use, the resident fonts that SelectFont
  // re-encoded (needed) and the fonts that the document defined (supplied: bitmap fonts, Type 42
  // fonts and their parts); a list longer than a line goes on in "%%+" lines.
  [[nodiscard]] std::int32_t DocumentTrailer();

  // The language level that the header comments name: 2 (the default) or 3 (from 3 on).
  void SetLanguageLevel(std::int32_t level) { language_level_ = level; }

  // ---- Coded page bodies -----------------------------------------------------------------------
  //
  // The drawing of a page (what is written between PageSetup and PageTrailer) may travel coded
  // through a decode filter (kFlate from Level 3, kLZW from Level 2) and ASCII85, and run as the
  // printer decodes it:
  //   PF                       (PL for LZW) on a line of its own, then
  //   <ASCII85 text of the coded drawing>~>
  // The DSC comments stay plain text outside it, so spoolers still find the pages. A run of coded
  // text starts with the first write of the page body and ends at the page trailer, at Flush
  // and at SuspendBodyCoding; a later write opens a new one. Inside it, whatever reads its data
  // with currentfile (images, kept image data) reads the decoded text; the coder's memory is
  // bounded, whatever the page holds.

  // kNone (the default) keeps page bodies plain; kRunLength counts as kNone.
  void SetBodyFilter(vel::ps::PSDataFilter filter);
  // Whether text written now goes coded.
  bool CodingBody() const;
  // Until ResumeBodyCoding, the page body is written plain (for data already coded, which a
  // second coding would only lengthen).
  [[nodiscard]] std::int32_t SuspendBodyCoding();
  void ResumeBodyCoding() { body_suspended_ = false; }

  std::uint16_t PageWidth() const { return page_width_; }
  std::uint16_t PageHeight() const { return page_height_; }
  std::int16_t XResolution() const { return x_resolution_; }
  std::int16_t YResolution() const { return y_resolution_; }

 private:
  // Appends bytes, through the page body's coder when it is on.
  std::int32_t Append(const char* bytes, std::uint32_t count);
  // Appends bytes as they are, handing the buffer to the callback each time it fills up.
  std::int32_t AppendPlain(const char* bytes, std::uint32_t count);
  std::int32_t AppendCoded(const char* bytes, std::uint32_t count);
  // Hands the buffer to the callback.
  void FlushBuffer();
  // Ends the run of coded text, if one is open.
  std::int32_t EndCodedRun();
  // Forgets an open run of coded text without writing its end (a job that never ended).
  void DropCodedRun();
  std::int32_t Append(const char* text);  // zero-ended
  // "%d" without the blank that WriteInt adds.
  std::int32_t AppendInt(std::int32_t value);
  // A PostScript string literal of exactly count bytes, escaped.
  std::int32_t WritePSString(const char* bytes, std::uint32_t count);
  // The string, "[", each value as "%d ", "]", then the show's own text.
  std::int32_t WriteShow(const char* text,
                         std::uint32_t length,
                         const std::int16_t* values,
                         std::uint32_t count,
                         const char* show);
  std::int32_t WriteHexLines(const std::uint8_t* bytes, std::uint32_t count);
  // The font selected last, as its name and matrix values (the key of its advance table).
  void NoteFontSelection(const char* prefix, const char* name, std::initializer_list<float> values);
  // Forgets the advance tables and the font selected.
  void ForgetAdvances();
  // Adds the name to the list unless it is there.
  static void NoteFont(std::vector<std::string>& list, const char* name);
  // "%%<comment>:" and the names, in lines of at most 255 characters.
  std::int32_t WriteFontList(const char* comment, const std::vector<std::string>& names);
  struct AdvanceTable {
    std::string font;
    std::array<std::int16_t, 256> advance;  // -1 where the code has none yet
  };
  // The procedure whose definition is being held back, if any.
  enum class Definition { kNone, kBrush, kPen };
  std::int32_t BeginDefinition(Definition which, const char* head);
  // BeginImage's dictionary up to (not including) its data source.
  std::int32_t WriteImageDictionary(std::int32_t width,
                                    std::int32_t height,
                                    std::int32_t colour,
                                    std::int32_t bits_per_component,
                                    std::int32_t indexed);
  // " <filter> filter " for an image's decode filter (BeginCodedImage's `filter`); nothing for
  // none.
  std::int32_t AppendFilter(const char* filter);
  // SelectFont's matrix and rotation, then " /<prefix><name> MF".
  std::int32_t WriteFontSelection(const char* prefix,
                                  const char* name,
                                  float size,
                                  float shear_a,
                                  float shear_b,
                                  float scale_x,
                                  float scale_y,
                                  float angle);
  std::int32_t WriteArcOperator(std::int16_t x,
                                std::int16_t y,
                                float radius,
                                float start_angle,
                                float end_angle,
                                const char* op);
  std::int32_t WriteFeatures(std::int16_t x_resolution,
                             std::int16_t y_resolution,
                             std::int16_t tonersave,
                             std::int16_t collate,
                             std::int16_t duplex,
                             std::int16_t output_bin,
                             std::int16_t bin_flag,
                             std::int16_t post_rendering_enhance);

  std::uint16_t page_width_ = 0;
  std::uint16_t page_height_ = 0;
  std::uint32_t pages_ = 0;  // page set-ups since the document header: the %%Page ordinals
  std::int16_t x_resolution_ = 0;
  std::int16_t y_resolution_ = 0;
  std::int32_t language_level_ = 2;
  Definition definition_ = Definition::kNone;
  std::string definition_text_;
  // The last definitions written of the brush and the pen procedures ("" when unknown).
  std::string last_brush_;
  std::string last_pen_;
  std::string font_selection_;
  std::vector<AdvanceTable> advance_tables_;  // W<index>
  std::vector<std::string> needed_fonts_;     // since DocumentSetup
  std::vector<std::string> supplied_fonts_;
  std::int32_t active_table_ = -1;            // the table AW names
  vel::ps::PSDataFilter body_filter_ = vel::ps::PSDataFilter::kNone;
  bool in_body_ = false;         // between the page setup and its trailer
  bool body_suspended_ = false;  // SuspendBodyCoding
  bool run_open_ = false;        // coded text written since the run's header
  vel::ps::PSDataFilter run_filter_ = vel::ps::PSDataFilter::kNone;  // the open run's
  std::unique_ptr<vel::ps::FlateStream> flate_;                      // made with the first run
  std::unique_ptr<vel::ps::LZWStream> lzw_;
  vel::ps::ASCII85Stream run_text_;
  std::vector<std::uint8_t> run_coded_;  // scratch: the coder's output of one write
  std::string run_encoded_;              // scratch: its ASCII85 text
  std::uint32_t fill_ = 0;
  GPSFlushCallback* flush_callback_;
  char buffer_[kBufferSize];
};
