// GPostScript: the PostScript back end, the language peripheral that turns the display-list
// commands into a PostScript Level 2 job with DSC comments. It is the last stage of the chain
// (after the page filters and the PJL envelope). This file holds the object, the way from the
// emitter to the output channel, the job and page handlers, the command order and the statuses;
// GPostScriptDrawing.cpp holds the figures, the graphic-state attributes and the clips,
// GPostScriptRaster.cpp the images, patterns and scan-line rasters.
//
// Output: every text goes through the back end's GPSLibWriter, an 8192-byte buffer that empties
// itself into the output channel when it fills, at every page end, before the bytes of a
// pass-through command and at the document end. While a job abort runs nothing reaches the
// channel.
//
// A job:
//   header comments, prolog (NTPSProcs), setup with one setpagedevice feature block and the
//   default /brush and /Pen procedures
//   per page: page setup (setpagedevice, the transform to device pixels, origin top left),
//             the drawing, page trailer ending in showpage
//   document trailer
//
// Pages: the page size is the page's media turned to the page's orientation, so that a landscape
// page (orientation 90 or 270) is as wide as its paper is long, as PCL XL's landscape orientation
// prints it. A transform that arrives inside a page (the page filters place, turn and scale each
// page so) is set on top of the page setup's matrix, which the first such transform of the page
// keeps in PageMatrix; the next transform, and the page end, start again from there. A page whose
// page start or page end carries a copy count above 1 sets #copies for its showpage and takes it
// away again after it, so that the next page prints once.
//
// Drawing: pens and brushes become the procedures /Pen and /brush, defined when the attribute
// arrives and called inside gsave ... grestore when a figure is painted. A figure is written as a
// path: "newpath", the figure, then painted (filled with the brush, stroked with the pen) unless
// it is part of a path or of a clip, whose handler paints or clips the whole.
//
// Statuses: the channel's first failing write is kept (pending status; a later failure replaces
// it) and answered by the handler that runs when it happens or by the next one. Without an emitter
// (it could not be allocated) the document start answers kNoWriter and nothing is written.
//
// Command order: a page end and a document end reach the children first and then this stage; every
// other command reaches this stage first and, with status 0, the children after it.
//
// Stored form (after the language base's part):
//   u32  class version word, 1
//   i16  option word
//   u16  pending status
//   i32  aborting flag
//   u16  x resolution
//   u16  y resolution
//   i32  colour output
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "framework/output/GImageStore.h"
#include "framework/output/GLanguagePeripheral.h"
#include "framework/output/postscript/GPSLibWriter.h"
#include "framework/pipeline/GPoint.h"
#include "framework/pipeline/GRect.h"
#include "rw/RWCString.h"

class GBitmap;
class GDownloadedFont;
class GFont;
class GMedia;
class GPSFontDownloader;
class GPaint;
class GPaletteTable;
class GShapeGraphic;
class GTextEscapements;
class GTextString;
class GTextStringGraphic;

class GPostScript : public GLanguagePeripheral {
 public:
  // The status of a document start when the emitter could not be made.
  static constexpr std::uint16_t kNoWriter = 5;
  // The pattern numbers of a brush's and a pen's bitmap: each keeps its own, so that a pattern
  // brush does not change the pattern of the pen, nor the other way round.
  static constexpr std::int32_t kBrushPattern = 1;
  static constexpr std::int32_t kPenPattern = 2;

  // The font, size and transform last selected for text.
  struct TextState {
    RWCString font_name;
    float size = 0.0f;
    std::int16_t symbol_set = 0;
    float emboldening = 0.0f;
    float shear_a = 0.0f;
    float shear_b = 0.0f;
    float scale_x = 1.0f;
    float scale_y = 1.0f;
    float angle = 0.0f;
    std::uint8_t flag1 = 0;
    std::uint8_t flag2 = 0;
  };

  // What the text handler did in the current job (cleared at every document start).
  struct TextDiagnostics {
    // Texts whose font matched no resident font, printed in Courier.
    std::uint32_t courier = 0;
    // Glyph-index texts turned back into codes through their font's character map.
    std::uint32_t glyph_index = 0;
    // Glyphs of those texts that no code of the font stands for (left out).
    std::uint32_t dropped_glyphs = 0;
    // Texts not printed: no font, or a glyph-index text whose font cannot map its codes.
    std::uint32_t skipped = 0;
    // Texts printed in a downloaded bitmap font.
    std::uint32_t bitmap = 0;
    // Texts printed in a downloaded Type 42 font.
    std::uint32_t outline = 0;
  };

  // The resident font name that text prints in when its font matches none of the printer's.
  static constexpr const char* kFallbackFont = "Courier";

  GPostScript();
  GPostScript(const RWCString& name,
              GState* page_state,
              GConfiguration* configuration,
              std::uint32_t key,
              std::uint32_t add_on_list_key,
              std::int32_t add_on_kind,
              std::int32_t add_on_mode);
  // The option word, pending status, aborting flag, resolutions and colour output, with a new
  // emitter and new font objects.
  GPostScript(const GPostScript& other);
  // The same values after the base's assignment, a new emitter and new font objects; an owned
  // channel is deleted.
  GPostScript& operator=(const GPostScript& other);
  ~GPostScript() override;

  RWCollectable* CreateInstance() const override;
  RWCollectable* Clone() const override;
  RWClassID IsA() const override;
  // The language base's + 20.
  std::uint32_t StoredByteCount() const override;
  void RestoreContents(RWVirtualInStream& stream) override;
  void RestoreContents(RWBinaryFile& file) override;
  void SaveContents(RWVirtualOutStream& stream) const override;
  void SaveContents(RWBinaryFile& file) const override;
  // 768, 765, 770, 760, 753, 751.
  bool IsKindOf(RWClassID id) const override;
  // The language base, the option word and the colour output.
  bool IsSameKey(const GBaseObject* other) const override;
  // Accepted as an attribute (a back end in a job state): the handlers' HandlePostScript.
  [[nodiscard]] std::uint16_t Accept(GTypedHandlers& handlers) override;

  // The back ends' command order (HandleThenPassOn).
  GCommand* ProcessCommand(GCommand* command) override;
  // The composite's reset, then new font objects.
  void Reset() override;
  // PostScript paints opaquely: false.
  bool MixesWithPage() const override { return false; }
  // DCTDecode from Level 2: grey pictures always, colour ones in colour output.
  bool TakesJpeg(std::int32_t components) const override {
    return language_level_ >= 2 && (components == 1 || (components == 3 && colour_output_ == 1));
  }
  // Rebuilds the configuration and the shared states from its own and its children's, hands the
  // states to the children and tells the listeners.
  void Update(GPeripheral* changed) override;

  // ---- Job and page (GPostScript.cpp) ---------------------------------------------------------

  [[nodiscard]] std::uint16_t HandleDocumentStart(GDocumentStart& object) override;
  [[nodiscard]] std::uint16_t HandleDocumentEnd(GDocumentEnd& object) override;
  [[nodiscard]] std::uint16_t HandlePageStart(GPageStart& object) override;
  [[nodiscard]] std::uint16_t HandlePageEnd(GPageEnd& object) override;
  // Writes no PostScript: the text waiting in the emitter is dropped.
  [[nodiscard]] std::uint16_t HandleJobAbort(GJobAbort& object) override;
  // For this class (768): the emitter flushed and the bytes written straight to the channel; the
  // write's status. Any other target: nothing, 0.
  [[nodiscard]] std::uint16_t HandlePassThroughCommand(GPassThroughCommand& object) override;
  // Outside a page: a copy goes into the page state's graphic bundle for the next page. Inside a
  // page: the page's current transform becomes the page setup's matrix moved by the translation,
  // turned by the rotation and scaled (written at once, outside any gsave, and in force until the
  // next transform or the page end); the attribute is marked applied.
  [[nodiscard]] std::uint16_t HandleTransformAttribute(GTransformAttribute& object) override;
  [[nodiscard]] std::uint16_t HandleStringAttribute(GStringAttribute& object) override;

  // ---- Figures (GPostScriptDrawing.cpp) -------------------------------------------------------

  // The render module's shapes arrive as GShapeGraphic objects: bounds, start and end points,
  // arc direction (1 counter-clockwise on the page), corner size and points.
  [[nodiscard]] std::uint16_t HandleArc(GGraphic& object) override;
  [[nodiscard]] std::uint16_t HandleChord(GGraphic& object) override;
  [[nodiscard]] std::uint16_t HandlePie(GGraphic& object) override;
  [[nodiscard]] std::uint16_t HandleEllipseGraphic(GEllipseGraphic& object) override;
  [[nodiscard]] std::uint16_t HandlePathGraphic(GPathGraphic& object) override;
  [[nodiscard]] std::uint16_t HandlePolyBezierGraphic(GPolyBezierGraphic& object) override;
  [[nodiscard]] std::uint16_t HandlePolyBezierToGraphic(GPolyBezierToGraphic& object) override;
  [[nodiscard]] std::uint16_t HandlePolyLineGraphic(GPolyLineGraphic& object) override;
  [[nodiscard]] std::uint16_t HandlePolyLineToGraphic(GPolyLineToGraphic& object) override;
  [[nodiscard]] std::uint16_t HandlePolygon(GGraphic& object) override;
  [[nodiscard]] std::uint16_t HandleRectangleGraphic(GRectangleGraphic& object) override;
  [[nodiscard]] std::uint16_t HandleRoundRectangle(GGraphic& object) override;

  // ---- Graphic state (GPostScriptDrawing.cpp) -------------------------------------------------

  [[nodiscard]] std::uint16_t HandleBrush(GBrush& object) override;
  [[nodiscard]] std::uint16_t HandleNoBrush(GNoBrush& object) override;
  [[nodiscard]] std::uint16_t HandlePen(GPen& object) override;
  [[nodiscard]] std::uint16_t HandleDashedPen(GDashedPen& object) override;
  [[nodiscard]] std::uint16_t HandleNoPen(GNoPen& object) override;
  [[nodiscard]] std::uint16_t HandleCap(GCap& object) override;
  [[nodiscard]] std::uint16_t HandleJoint(GJoint& object) override;
  [[nodiscard]] std::uint16_t HandleMiterJoint(GMiterJoint& object) override;
  [[nodiscard]] std::uint16_t HandleFillMode(GFillMode& object) override;
  [[nodiscard]] std::uint16_t HandleRasterOperation(GRasterOperation& object) override;
  [[nodiscard]] std::uint16_t HandleClipToPage(GClipToPage& object) override;
  [[nodiscard]] std::uint16_t HandleClipToPath(GClipToPath& object) override;
  [[nodiscard]] std::uint16_t HandleClipToRectangle(GClipToRectangle& object) override;
  [[nodiscard]] std::uint16_t HandleClipToSingleRectangle(GClipToSingleRectangle& object) override;

  // The paints, written inside the /Pen or /brush procedure being defined: a colour as
  // "r g b setrgbcolor" in colour output, else as its grey level "l setgray", a bitmap as the selection of its pattern (defined before the procedure).
  std::uint16_t HandleRasterPenPaint(GRasterPaint& paint) override;
  std::uint16_t HandleColorPenPaint(GColorPaint& paint) override;
  std::uint16_t HandleRasterBrushPaint(GRasterPaint& paint) override;
  std::uint16_t HandleColorBrushPaint(GColorPaint& paint) override;
  // The current font name, when it is `font_name`, becomes "No Font", so that the next text
  // selects its font again.
  void SelectNoFont(const RWCString& font_name) override;

  // ---- Text (GPostScriptText.cpp) -------------------------------------------------------------

  // Text prints in a printer-resident font: the font registered for the text's font in this job,
  // or the first device font description that matches it (registered then), else Courier. The
  // font is re-encoded with the symbol-set vector of the code set the text is shown in (each
  // vector defined once a job) and selected when it differs from the last one; the text, turned
  // into that single-byte code set, is shown at its origin with the brush, inside gsave ...
  // grestore, with its advances (xshow, yshow or xyshow).
  //
  // Glyph-index text is first turned back into codes through its font's character map; glyphs
  // without a code are left out (their advance goes to the character before). It registers no
  // resident font, and when the font cannot map its codes it is skipped.
  //
  // A TrueType font that matches no resident font and allows download (bitmap or outline) prints
  // in a downloaded Type 42 font where the printer takes them (Type42Allowed), unless it needs
  // bitmaps (a vertical face, a simulated bold) or its face cannot go as Type 42 (no outlines,
  // damaged tables): its outlines, each sent the first time a text of the job uses it, under
  // parts of 256 codes, selected at the text's size and shown with the text's advances. Otherwise
  // a font that allows bitmap download prints in a downloaded bitmap font: its glyph bitmaps, sent
  // once a job as Type 3 fonts of 256 codes each, shown with the text's advances. Only a font that
  // allows neither prints in Courier. The text diagnostics count each case.
  [[nodiscard]] std::uint16_t HandleTextStringGraphic(GTextStringGraphic& object) override;
  // The handler's work on the graphic's font, text, advances and origin.
  std::uint16_t WriteText(GFont* font, const GTextString* text,
                          const GTextEscapements* escapements, GPoint origin);
  const TextDiagnostics& GetTextDiagnostics() const { return text_diagnostics_; }
  GPSFontDownloader* PSFontDownloader() const;

  // ---- Rasters (GPostScriptRaster.cpp) --------------------------------------------------------

  // The image, cut to the printable area of the page's media and to the bundle's clip.
  [[nodiscard]] std::uint16_t HandleRasterGraphic(GRasterGraphic& object) override;
  // Scan-line rasters: the row graphic's point 0 carries the line's y, each later point one run
  // (x = start, y = end); the runs are filled with the brush at raster end.
  [[nodiscard]] std::uint16_t HandleRasterBegin(GGraphic& object) override;
  [[nodiscard]] std::uint16_t HandleRasterRow(GGraphic& object) override;
  [[nodiscard]] std::uint16_t HandleRasterEnd(GGraphic& object) override;

  // The pending status, cleared.
  std::uint16_t TakeStatus();

  GPSLibWriter* Writer() const { return writer_.get(); }
  const GMedia* CurrentMedia() const { return current_media_.get(); }
  const TextState& GetTextState() const { return text_; }
  std::int16_t GetOptionWord() const { return option_word_; }
  std::uint16_t GetPendingStatus() const { return pending_status_; }
  std::uint16_t GetResolutionX() const { return resolution_x_; }
  std::uint16_t GetResolutionY() const { return resolution_y_; }
  std::int32_t GetColourOutput() const { return colour_output_; }
  std::uint32_t HasNoPen() const { return no_pen_; }
  std::uint32_t HasNoBrush() const { return no_brush_; }
  std::uint32_t GetWindingFill() const { return winding_fill_; }

  static RWClassID ClassId();
  static const char* ClassName() { return "GPostScript"; }
  static RWCollectable* Create();

 private:
  // Hands the emitter's text to the output channel.
  class FlushSink : public GPSFlushCallback {
   public:
    explicit FlushSink(GPostScript* owner) : owner_(owner) {}
    std::int32_t Flush(const char* buffer, std::uint32_t count) override;

   private:
    GPostScript* owner_;
  };

  // A new emitter on the flush sink (none when memory is short).
  void MakeWriter();
  void FlushWriter();
  // The font objects made anew (the downloaded-font list starts empty).
  void MakeFontObjects();
  void ResetTextState() { text_ = TextState(); }
  // Registers the first device font description that matches `font` as a resident font of the
  // job, charging its memory, and gives `font` a handle on it; null when none matches.
  GDownloadedFont* RegisterResidentFont(GFont& font);
  // Adds `listed` (taken over) to the downloaded-font list, charges it `bytes`, and gives `font` a
  // handle on it, which is answered; null (`listed` deleted) when memory is short.
  GDownloadedFont* ListFont(GFont& font, GDownloadedFont* listed, std::uint32_t bytes);
  // Lists a new downloaded bitmap font ("<n>BM" and the face name's letters and digits) for
  // `font` and gives `font` a handle on it; null when memory is short.
  GDownloadedFont* AddBitmapFont(GFont& font);
  // Whether the printer takes Type 42 fonts that gain glyphs after they are defined (their
  // GlyphDirectory a dictionary that grows): Level 3, or Level 2 from version 2015. Level 2
  // versions 2013 and 2014 read Type 42 fonts, but only with every outline in the sfnts strings
  // from the start, which a job that streams its text cannot give: they get bitmap fonts.
  bool Type42Allowed() const;
  // Lists a new downloaded Type 42 font ("<n>TT" and the face name's letters and digits) for
  // `font` when its face can go as Type 42; null otherwise or when memory is short.
  GDownloadedFont* AddType42Font(GFont& font);
  // The text in the downloaded Type 42 font: the font (again, after the printer forgot it) and
  // the outlines not sent yet are sent, then the runs of one part shown.
  std::uint16_t WriteType42Text(GFont& font,
                                GDownloadedFont& downloaded,
                                const GTextString& text,
                                const GTextEscapements* escapements,
                                GPoint origin);
  // Shows `count` bytes at `at` with the brush, leaving the graphic state as it was: xyshow with
  // both advances, yshow with y advances only, else xshow (without advances every character at
  // `at`: a single character has none). A brush that paints as set is selected after the move; a
  // mixed one before it, since its clip ends the current path. Plain text whose x advances fit a
  // byte goes through the procedure set's X with its advances packed.
  void ShowText(GPoint at,
                const char* bytes,
                std::uint32_t count,
                const std::int16_t* dxs,
                const std::int16_t* dys);
  // Shows a text of a downloaded font whose characters sit in `slots` (parts of 256 codes) as
  // runs of one part, each from where the one before ended; `select` makes a run's part the
  // current font first. The advances are `dxs` and `dys` (either null for none). Answers the
  // point where the text ends.
  std::pair<std::int32_t, std::int32_t> ShowInParts(
      const std::vector<std::uint32_t>& slots,
      const std::int16_t* dxs,
      const std::int16_t* dys,
      GPoint origin,
      const std::function<void(std::uint32_t part)>& select);
  // The text in the downloaded bitmap font: glyphs not sent yet are sent, then the runs shown.
  std::uint16_t WriteBitmapText(GFont& font,
                                GDownloadedFont& downloaded,
                                const GTextString& text,
                                const GTextEscapements* escapements,
                                GPoint origin);
  // The fonts of the job are released (their memory goes back to the budget); the downloader
  // forgets the encoding vectors written.
  void EndFontJob();
  template <typename Carrier>
  void Save(Carrier& carrier) const;
  template <typename Carrier>
  void Restore(Carrier& carrier);

  // The page's transform on top of the page setup's matrix (nothing for the identity while the
  // page setup's matrix is in force).
  void WritePageTransform(const GTransformAttribute& transform);
  // The page setup's matrix again, when a transform changed it.
  void RestorePageMatrix();

  // Drawing helpers (GPostScriptDrawing.cpp).
  // "newpath" at depth 0, `write` (the figure), and the paint at depth 0; the pending status.
  template <typename Write>
  std::uint16_t Figure(Write write);
  void FillAndStroke();
  // The rectangle as a closed subpath.
  void RectanglePath(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom);
  // The rectangle that clips leaving holes stand the holes in: the sheet of `width` x `height`
  // device pixels, or the whole coordinate range under a transform of the page.
  GRect PageAroundHoles(std::int16_t width, std::int16_t height) const;
  // Arc (0), chord (1) and pie (2).
  std::uint16_t ArcFigure(GGraphic& object, int mode);
  // The page rectangle in device pixels and "eoclip" for an excluding clip; else the clip of the
  // fill rule. Nothing for a clip whose region is not set.
  void EndClip(std::int32_t region, std::int32_t fill_rule);
  // The paint of a pen or brush procedure.
  void WritePaint(GPaint* paint, bool brush);
  // The pen procedure of a solid pen, or of a dashed one when `dashes` is given (the same pen).
  std::uint16_t WritePen(GPen& object, const GDashedPen* dashes);

  // Raster operations (GPostScriptDrawing.cpp). PostScript paints opaquely and cannot read the
  // page, so a figure's or text's mix of its solid colour P with the page D (P standing for the
  // source too) is worked out against white paper: a result that does not depend on D is
  // painted exactly in its colour; one that leaves white paper white (OR and its kin) paints
  // nothing, so nothing already printed is hidden; any other (AND, XOR, invert and their kin: the
  // watermark's override 168 is D AND P) paints its colour on white paper only: clipped so as to
  // leave out the text printed before it on the page, which it would otherwise cover.
  enum class MixedPaint { kExact, kNothing, kOnPaperOnly };
  struct Mixed {
    MixedPaint how;
    std::uint32_t rgb;  // 0xRRGGBB
  };
  static Mixed ResolveMix(std::uint8_t rop, std::uint32_t rgb);
  // Selects the brush (or pen) procedure and then the mix's colour and clip; false when nothing
  // is to be painted. Inside the caller's gsave ... grestore. `keep_path` keeps the current path
  // through the clip that the mix may need.
  bool UseMixed(bool brush, bool keep_path);
  // True when the brush (or pen) paints as it is set: no raster operation changes its colour or
  // needs a clip (the plain copies, a pattern), so that UseMixed only selects it.
  bool PaintsAsSet(bool brush) const;
  // Records the box of text painted on the page (device pixels; at most kTextBoxes boxes, a later
  // one merged into the last).
  void MarkText(std::int32_t x, std::int32_t y, std::int32_t advance_x, std::int32_t advance_y,
                std::int32_t size);
  static constexpr std::size_t kTextBoxes = 256;

  // Raster helpers (GPostScriptRaster.cpp).
  // Writes `bitmap`'s `source` part as an image over `destination` (is_pattern false), or as the
  // pattern `number` (is_pattern true, destination from 0, 0); false when nothing was written.
  bool WriteBitmap(const GBitmap& bitmap, const GRect& source, const GRect& destination,
                   bool is_pattern, std::int32_t number);
  // The rest of an image whose gsave, placement and colour space are written: its samples
  // coded for the printer's language level; an image kept in the printer's memory is drawn from
  // there, one not kept yet is kept first when it fits the budget (the oldest forgotten to make
  // room), else sent inline; one not to be kept (`keep` false: too large to keep) is sent
  // inline at once. Ends with the grestore.
  bool WriteCodedImage(const std::vector<std::uint8_t>& samples, std::int32_t width,
                       std::int32_t height, std::int32_t colour, std::int32_t bits,
                       std::int32_t indexed, bool keep);
  // Writes a JPEG picture (GBitmap::IsJpeg) whole over `destination`, its file read through
  // DCTDecode (kept for drawing again as coded images are); false below Level 2, where it draws
  // nothing.
  bool WriteJpegImage(const GBitmap& bitmap, const GRect& destination);
  // Writes a one-bit image of black and white drawn with the raster operation that paints the
  // brush where it is black and leaves the page where it is white (PSDPxax, a stencil) as an
  // imagemask painted with the brush; false, having written nothing, for any other image or below
  // Level 2.
  bool WriteStencil(const GBitmap& bitmap, const GRect& source, const GRect& destination);
  // Defines the pattern `number` from a raster paint's bitmap, inside gsave ... grestore; false
  // when the bitmap is empty.
  bool DefinePattern(GRasterPaint& paint, std::int32_t number);

  FlushSink sink_{this};
  std::unique_ptr<GPSLibWriter> writer_;
  std::uint32_t no_pen_ = 0;
  std::uint32_t no_brush_ = 1;
  std::uint32_t winding_fill_ = 0;
  std::int16_t option_word_ = 1;
  std::uint16_t pending_status_ = 0;
  std::uint32_t aborting_ = 0;
  std::uint16_t resolution_x_ = 600;
  std::uint16_t resolution_y_ = 600;
  std::int32_t colour_output_ = 0;
  std::uint32_t bits_per_component_ = 8;
  TextState text_;
  TextDiagnostics text_diagnostics_;
  std::unique_ptr<GMedia> current_media_;
  // Whether the brush's and the pen's patterns are defined (the paint handlers select them).
  bool brush_pattern_ = false;
  bool pen_pattern_ = false;
  // Whether the page setup's matrix is kept in PageMatrix and a transform of the page is in force.
  bool page_matrix_kept_ = false;
  // The copies of the page being printed.
  std::uint16_t page_copies_ = 1;
  // The raster operation in force, the solid colours of the brush and pen (-1: a pattern), what
  // the last UseMixed chose, and the boxes of the page's text.
  std::uint8_t rop_ = 0xF0;
  std::int64_t brush_rgb_ = -1;
  std::int64_t pen_rgb_ = -1;
  MixedPaint last_mixed_ = MixedPaint::kExact;
  std::vector<GRect> text_boxes_;
  // The printer's language level (the configuration's, read at document start) and the images
  // the job keeps in the printer's memory (within the font budget's limit).
  std::int32_t language_level_ = 2;
  std::int32_t language_version_ = 0;
  GImageStore images_;
};
