// The PostScript emitter's document structure against annotated goldens: header comments, the
// two procedure blocks, every row of the feature table, page setup, page trailer and document
// trailer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/output/postscript/GPSLibWriter.h"
#include "tests/framework/output/PSTestSink.h"

namespace {

using vel::test::CrLfLines;
using vel::test::EmitPS;
using vel::test::PSTestSink;

// Regenerate by hand from the lines below: each entry is one line, CR LF added.
const std::string kHeader = CrLfLines({
    "%!PS-Adobe-3.0",
    "%%Creator: QZ Dorvo Driver, Version x.x",
    "%%Pages: (atend)",
    "%%PageOrder: Ascend",
    "%%DocumentNeededFonts: (atend)",
    "%%DocumentSuppliedFonts: (atend)",
    "%%LanguageLevel: 2",
    "%%Copyright: Copyright QZ 1996-1998",  // the maker's notice
    "%%EndComments",
    "",
    "%%BeginProlog",
    "%%BeginResource: QZ_standard_proc",
});

// The first procedure block: operator abbreviations, rectangles, fonts.
const std::string kProcedures = CrLfLines({
    "%%BeginResource: procset NTPSProcs",
    "  /NTPSProcs 100 dict dup begin",
    " /bd{bind def}bind def",
    "  /ld{load def}bd",
    "  /ed{exch def}bd",
    "  /a{currentpoint}bd",
    "  /c/curveto ld",
    "  /d/dup ld",
    "  /e/eofill ld",
    "  /f/fill ld",
    "  /tr/translate ld",
    "  /gr/grestore ld",
    "  /gs/gsave ld",
    "  /j/setlinejoin ld",
    "  /L/lineto ld",
    "  /M/moveto ld",
    "  /n/newpath ld",
    "  /cp/closepath ld",
    "  /rm/rmoveto ld",
    "  /sl/setlinewidth ld",
    "  /sd/setdash ld",
    "  /g/setgray ld",
    "  /r/setrgbcolor ld",
    "  /s/stroke ld",
    "  /t/show ld",
    "  /aw/awidthshow ld",
    "  /im/imagemask ld",
    "  /MS{moveto show}bd",
    "  /SF{findfont exch scalefont setfont}bd",
    "  /SM{cmtx setmatrix}bd",
    "  /MF{findfont exch makefont setfont}bd",
    "  /CM{/cmtx matrix currentmatrix def}bd",
    "  /B{M exch dup 0 rlt exch 0 exch rlt neg 0 rlt}bd",
    "  /CB{B cp eoclip}bd",
    "  /EA{1 index 0/G0 put 4 string 1 1 4 -1 roll",
    "          {3 copy neg exch cvs dup 0 71 put cvn 3 -1 roll exch put}for ",  // trailing blank
    "          pop}bd",
    "  /rlt/rlineto ld",
    "  /X{gsave 4 2 roll moveto brush [exch{32 sub}forall] xshow grestore}bd",
    "  /A{AW 3 1 roll put}bd",
    "  /P3[1 3 9 27]def",
    "  /Y{gsave 4 2 roll moveto brush 1 index length array 0 1 2 index length 1 sub{",
    "    2 index 1 index 4 idiv get 42 sub 1 index 4 mod P3 exch get idiv 3 mod 1 sub",
    "    4 index 2 index get AW exch get add 2 index 3 1 roll put}for",
    "    exch pop xshow grestore}bd",
    "  /BG{12 dict begin/gf ed/gd ed/gy ed/gx ed/gh ed/gw ed exch findfont/Procs get exch",
    "    [0 0 gx gy gh sub gx gw add gy/setcachedevice load gw gh true[1 0 0 -1 gx neg gy]",
    "    gf null eq{gd}{gd gf filter gw 7 add 8 idiv gh mul string readstring pop}ifelse",
    "    /imagemask load]cvx end put}bd",
    "  /BF{/FlateDecode BG}bd/BL{/LZWDecode BG}bd/BR{/RunLengthDecode BG}bd/BN{null BG}bd",
    "  /BS{[1 0 0 -1 0 0]exch MF}bd",
    "  /PD{currentfile/ASCII85Decode filter dup/PV exch def exch filter",
    "    cvx exec PV flushfile}bd",
    "  /PF{/FlateDecode PD}bd/PL{/LZWDecode PD}bd",
    "  /L2?/languagelevel where{pop languagelevel 2 ge}{false}ifelse def ",  // trailing blank
    "  end def",
    " %%EndResource",  // a leading blank: not a DSC comment
});

// The second procedure block: re-encoding, and one blank after its last line end.
const std::string kReencodeProcedures =
    CrLfLines({
        "NTPSProcs begin ",
        " /IsChar{exch/CharStrings get exch known}bd",
        " /MapCh{3 -1 roll/Encoding get 3 1 roll put}bd",
        " /MapDegree{dup 16#b0 exch/degree IsChar{/degree}{/ring}ifelse MapCh}bd",
        " /MapBB{dup 16#a6 exch/brokenbar IsChar{/brokenbar}{/bar}ifelse MapCh}bd ",
        " /reencode{findfont begin currentdict dup length dict begin",
        "            {1 index/FID ne{def}{pop pop}ifelse}forall",
        "            /FontName exch def dup length 0 ne",
        "             {/Encoding Encoding 256 array copy def 0 exch",
        "              {dup type/nametype eq",
        "                 {Encoding 2 index 2 index put pop 1 add}{exch pop}ifelse",
        "              }forall",
        "            }if",
        "            pop currentdict dup end end",
        "            /FontName get exch definefont dup MapDegree MapBB}bd",
        " end ",
    }) +
    " ";

// Closes the re-encoding resource and the prolog. The empty entry leaves a blank line before the
// setup.
const std::string kPrologEnd = CrLfLines({"%%EndResource", "%%EndProlog", ""});

// The features are wrapped in [{ ... } stopped cleartomark, completed by kSetupEnd. An error
// raised by setpagedevice is therefore caught and the mark cleared, rather than ending the job.
const std::string kSetupStart = CrLfLines({
    "%%BeginSetup",
    "%%BeginFeature: *Document setup TBD? from user interface",
    "[{",
});

// Re-enters the procedure dictionary for the page content. The document trailer's "end" later
// closes it.
const std::string kSetupEnd = CrLfLines({
    ">> setpagedevice",
    "} stopped cleartomark",
    "%%EndFeature:",
    "NTPSProcs begin ",
    "/brush { 0 setgray } def /Pen { 0 setgray } def",  // default paint: black
    "%%EndSetup",
});

// Runs only DocumentSetup through EmitPS and returns what it wrote. The prolog comes with it, so
// every expected text starts with the header and both procedure blocks.
std::string DocumentSetupText(std::int16_t x_resolution,
                              std::int16_t y_resolution,
                              std::int16_t tonersave,
                              std::int16_t collate,
                              std::int16_t duplex,
                              std::int16_t output_bin,
                              std::int16_t bin_flag,
                              std::int16_t enhance) {
  return EmitPS([&](GPSLibWriter& w) {
    return w.DocumentSetup(x_resolution, y_resolution, tonersave, collate, duplex, output_bin,
                           bin_flag, enhance);
  });
}

// The size checks catch a golden changed by an editor, such as one with stripped trailing blanks,
// before the long comparison fails less plainly.
TEST(GPSLibWriterDocumentTest, DocumentSetupGolden) {
  EXPECT_EQ(1960u, kProcedures.size());
  EXPECT_EQ(751u, kReencodeProcedures.size());
  const std::string features = "<<" + CrLfLines({
                                          "/DeferredMediaSelection true",
                                          "/HWResolution [600 600]",
                                          "/Tonersave false",
                                          "/Collate false",
                                          "/Duplex false",
                                          "/Staple 0 /OutputType (TOP OUTPUT BIN)",
                                          "/PostRenderingEnhance true",
                                      });
  // Worked case: 600 by 600, every switch 0, bin 1 without the flag and enhance 4. This gives the
  // top output bin and PostRenderingEnhance true, since the table shows any non-zero enhance turns
  // it on.
  EXPECT_EQ(
      kHeader + kProcedures + kReencodeProcedures + kPrologEnd + kSetupStart + features + kSetupEnd,
      DocumentSetupText(600, 600, 0, 0, 0, 1, 0, 4));
}

struct FeatureCase {
  const char* name;
  std::int16_t x_resolution, y_resolution, tonersave, collate, duplex, output_bin, bin_flag,
      enhance;
  std::string features;  // the keys between "<<" and ">> setpagedevice"
};

// The rows show these rules. Toner saving and collate are true only for 1, and duplex 1 tumbles
// while 2 does not. Bin 2 is face up with the flag and the left bin without it. Bin 3 is optional
// bin 3 with the flag and staples without it. Bin 4 with the flag is optional bin 2, and bin 0
// gives -5.
const FeatureCase kFeatures[] = {
    {"AllOn", 300, 1200, 1, 1, 1, 2, 1, 1,
     CrLfLines({"/DeferredMediaSelection true", "/HWResolution [300 1200]", "/Tonersave true",
                "/Collate true", "/Duplex true /Tumble true", "/Staple 0 /OutputType (FACE UP BIN)",
                "/PostRenderingEnhance true"})},
    {"LeftBinShortEdge", 600, 600, 2, 2, 2, 2, 0, 0,
     CrLfLines({"/DeferredMediaSelection true", "/HWResolution [600 600]", "/Tonersave false",
                "/Collate false", "/Duplex true /Tumble false",
                "/Staple 0 /OutputType (LEFT OUTPUT BIN)", "/PostRenderingEnhance false"})},
    {"OptionalBin3", 600, 600, 0, 0, 3, 3, 1, 0,
     CrLfLines({"/DeferredMediaSelection true", "/HWResolution [600 600]", "/Tonersave false",
                "/Collate false", "/Duplex false", "/Staple 0 /OutputType (OPTIONAL OUTBIN 3)",
                "/PostRenderingEnhance false"})},
    // Bin 3 without the flag staples, with no output type.
    {"Staple", 600, 600, 0, 0, 0, 3, 0, -1,
     CrLfLines({"/DeferredMediaSelection true", "/HWResolution [600 600]", "/Tonersave false",
                "/Collate false", "/Duplex false", "/Staple 2", "/PostRenderingEnhance true"})},
    {"OptionalBin2", 600, 600, 0, 0, 0, 4, 1, 0,
     CrLfLines({"/DeferredMediaSelection true", "/HWResolution [600 600]", "/Tonersave false",
                "/Collate false", "/Duplex false", "/Staple 0 /OutputType (OPTIONAL OUTBIN 2)",
                "/PostRenderingEnhance false"})},
    // From 5 on, the bin number less 5: bin 7 is written as bin 4 is.
    {"BinSevenByTheRuleOfFive", 600, 600, 0, 0, 0, 7, 0, 0,
     CrLfLines({"/DeferredMediaSelection true", "/HWResolution [600 600]", "/Tonersave false",
                "/Collate false", "/Duplex false", "/Staple 0 /OutputType (OPTIONAL OUTBIN 2)",
                "/PostRenderingEnhance false"})},
    {"BinFive", 600, 600, 0, 0, 0, 5, 0, 0,
     CrLfLines({"/DeferredMediaSelection true", "/HWResolution [600 600]", "/Tonersave false",
                "/Collate false", "/Duplex false", "/Staple 0 /OutputType (OPTIONAL OUTBIN 0)",
                "/PostRenderingEnhance false"})},
    {"BinZero", 600, 600, 0, 0, 0, 0, 0, 0,
     CrLfLines({"/DeferredMediaSelection true", "/HWResolution [600 600]", "/Tonersave false",
                "/Collate false", "/Duplex false", "/Staple 0 /OutputType (OPTIONAL OUTBIN -5)",
                "/PostRenderingEnhance false"})},
};

// Each row must reproduce the whole document start, not only its feature lines, so every row also
// catches changes to the fixed text around them.
TEST(GPSLibWriterDocumentTest, FeatureTable) {
  for (const FeatureCase& c : kFeatures) {
    SCOPED_TRACE(c.name);
    const std::string text =
        DocumentSetupText(c.x_resolution, c.y_resolution, c.tonersave, c.collate, c.duplex,
                          c.output_bin, c.bin_flag, c.enhance);
    const std::string prefix =
        kHeader + kProcedures + kReencodeProcedures + kPrologEnd + kSetupStart + "<<";
    EXPECT_EQ(prefix + c.features + kSetupEnd, text);
  }
  // Duplex 0 and 3 are both simplex.
  for (std::int16_t duplex : {0, 3, -1}) {
    // The match includes both line ends, so each duplex value must give "/Duplex false" as a whole
    // line, with no tumble key after it.
    EXPECT_NE(std::string::npos,
              DocumentSetupText(600, 600, 0, 0, duplex, 1, 0, 0).find("\r\n/Duplex false\r\n"))
        << duplex;
  }
}

// PageSetup needs a document setup first for its resolutions, so one is written and flushed and
// the sink cleared, leaving only the page setup's text. The writer must also report back the width
// and height it was given.
std::string Page(std::uint16_t width,
                 std::uint16_t height,
                 const char* media_type,
                 std::int32_t manual_feed,
                 std::int32_t position,
                 std::int16_t x_resolution = 600,
                 std::int16_t y_resolution = 600) {
  PSTestSink sink;
  GPSLibWriter writer(&sink);
  EXPECT_EQ(0, writer.DocumentSetup(x_resolution, y_resolution, 0, 0, 0, 1, 0, 0));
  EXPECT_EQ(0, writer.Flush());
  sink.text.clear();
  EXPECT_EQ(0, writer.PageSetup(width, height, 77, media_type, manual_feed, position));
  EXPECT_EQ(width, writer.PageWidth());
  EXPECT_EQ(height, writer.PageHeight());
  EXPECT_EQ(0, writer.Flush());
  return sink.text;
}

// The scale is 72 over each resolution, with y negated after translating by the height. At 300 by
// 1200, 72 / 300 = 0.24 and 72 / 1200 = 0.06, written .2400 -0.0600.
TEST(GPSLibWriterDocumentTest, PageSetupGoldens) {
  // Letter at 600 by 600 dpi.
  EXPECT_EQ(CrLfLines({
                "%%Page: 1 1",
                "%%BeginPageSetup",
                "<</PageSize [612 792] /ImagingBBox null /MediaType (Plain)"
                " /ManualFeed false /MediaPosition 3>> setpagedevice",
                "0 792 translate ",
                ".1200 -0.1200 scale ",  // 72 / 600 points per pixel, y downwards
                "%%EndPageSetup",
            }),
            Page(612, 792, "Plain", 0, 3));
  // A4 at 300 by 1200, manual feed, no media type.
  EXPECT_EQ(CrLfLines({
                "%%Page: 1 1",
                "%%BeginPageSetup",
                "<</PageSize [595 842] /ImagingBBox null /MediaType null"
                " /ManualFeed true /MediaPosition 0>> setpagedevice",
                "0 842 translate ",
                ".2400 -0.0600 scale ",
                "%%EndPageSetup",
            }),
            Page(595, 842, "", 1, 0, 300, 1200));
}

struct MediaCase {
  const char* name;
  const char* media_type;
  std::int32_t manual_feed;
  std::int32_t position;
  const char* keys;  // between the image box and ">> setpagedevice"
};

// The rows show these rules. An empty or null type is written null. Only the position's low byte
// counts, so 0x1FF is 255 and 0x302 is 2. A position of 255 drops the manual feed and position
// keys. Manual feed is true only for 1. ')' and '\' in a type are escaped with a backslash.
const MediaCase kMedia[] = {
    {"EmptyType", "", 0, 1, " /MediaType null /ManualFeed false /MediaPosition 1"},
    {"NullType", nullptr, 0, 1, " /MediaType null /ManualFeed false /MediaPosition 1"},
    {"Position255", "Bond", 1, 255, " /MediaType (Bond)"},
    {"OnlyTheLowByteCounts", "Bond", 0, 0x1FF, " /MediaType (Bond)"},
    {"LowByteOfALargePosition", "Bond", 1, 0x302,
     " /MediaType (Bond) /ManualFeed true"
     " /MediaPosition 2"},
    {"ManualFeedOnlyWhenOne", "Bond", 2, 254,
     " /MediaType (Bond) /ManualFeed false"
     " /MediaPosition 254"},
    {"EscapedType", "A)B\\", 0, 255, " /MediaType (A\\)B\\\\)"},
};

// Each row is compared only up to the end of the setpagedevice line, so the transform lines after
// it play no part here.
TEST(GPSLibWriterDocumentTest, PageSetupMediaKeys) {
  for (const MediaCase& c : kMedia) {
    SCOPED_TRACE(c.name);
    const std::string page = Page(612, 792, c.media_type, c.manual_feed, c.position);
    const std::string end = ">> setpagedevice\r\n";
    EXPECT_EQ(std::string("%%Page: 1 1\r\n%%BeginPageSetup\r\n"
                          "<</PageSize [612 792] /ImagingBBox null") +
                  c.keys + end,
              page.substr(0, page.find(end) + end.size()));
  }
}

// A 600 by 300 document whose page trailer undoes the setup's transform. 600 × 0.013888889 =
// 8.3333, and 300 × 0.013888889 = 4.16666 is written 4.1666, so the fraction is cut at four places
// rather than rounded.
TEST(GPSLibWriterDocumentTest, PageTrailerAndDocumentTrailerGoldens) {
  PSTestSink sink;
  GPSLibWriter writer(&sink);
  ASSERT_EQ(0, writer.DocumentSetup(600, 300, 0, 0, 0, 1, 0, 0));
  // An empty type and position 255 keep the page setup short; only the trailers are compared.
  ASSERT_EQ(0, writer.PageSetup(612, 792, 0, "", 0, 255));
  ASSERT_EQ(0, writer.Flush());
  // The setup text is cleared so that the comparison below sees the trailers alone.
  sink.text.clear();
  ASSERT_EQ(0, writer.PageTrailer());
  ASSERT_EQ(0, writer.DocumentTrailer());
  ASSERT_EQ(0, writer.Flush());
  EXPECT_EQ(CrLfLines({
                "8.3333 -4.1666 scale ",  // resolution x 0.013888889: back to points
                "0 -792 translate ",
                "%%PageTrailer",
                "showpage",
                "%%Trailer",
                "%%DocumentNeededFonts:",  // no font used
                "%%DocumentSuppliedFonts:",
                "%Add code to perform a restore of VM to start of job state. TBD??",
                "end",  // closes the setup's "NTPSProcs begin"
                "%%Pages: 1",
                "%%EOF",
            }),
            sink.text);
}

// The trailer's font comments of a document that `use` writes into, after a page setup.
template <typename Use>
std::string TrailerFontComments(Use use) {
  // Builds a one-page document around use, then returns only the font comments of its trailer.
  PSTestSink sink;
  GPSLibWriter writer(&sink);
  EXPECT_EQ(0, writer.DocumentSetup(600, 600, 0, 0, 0, 1, 0, 0));
  EXPECT_EQ(0, writer.PageSetup(612, 792, 0, "", 0, 255));
  // use selects or defines fonts while the page is open, and the page trailer closes the page
  // before the document trailer lists them.
  use(writer);
  EXPECT_EQ(0, writer.PageTrailer());
  EXPECT_EQ(0, writer.Flush());
  // Clearing here leaves only the document trailer to search.
  sink.text.clear();
  EXPECT_EQ(0, writer.DocumentTrailer());
  EXPECT_EQ(0, writer.Flush());
  const std::size_t from = sink.text.find("%%DocumentNeededFonts:");
  const std::size_t to = sink.text.find("%Add code");
  // If either marker is missing, the whole text comes back, so a failing comparison shows
  // everything.
  return from == std::string::npos || to == std::string::npos ? sink.text
                                                              : sink.text.substr(from, to - from);
}

// Times-Roman is selected twice but listed once, and Helvetica follows it in order of first use.
// The bitmap font, the Type 42 font and its part are listed as supplied.
TEST(GPSLibWriterDocumentTest, TheTrailerListsTheFontsTheDocumentNeedsAndSupplies) {
  // Resident fonts that text re-encodes are needed; fonts the document defines are supplied.
  // Each name once, in the order of first use; a long list goes on in "%%+" lines.
  EXPECT_EQ(CrLfLines({"%%DocumentNeededFonts: Times-Roman Helvetica",
                       "%%DocumentSuppliedFonts: 1BMFont-0 T42Face T42Face-1"}),
            TrailerFontComments([](GPSLibWriter& w) {
              const float bbox[4] = {0, 0, 1, 1};
              EXPECT_EQ(0, w.SelectFont("Times-Roman", 10, 0, 0, 1, 1, 0, 629));
              EXPECT_EQ(0, w.DefineBitmapFont("1BMFont-0"));
              EXPECT_EQ(0, w.SelectFont("Helvetica", 10, 0, 0, 1, 1, 0, 629));
              EXPECT_EQ(0, w.SelectFont("Times-Roman", 12, 0, 0, 1, 1, 0, 629));
              EXPECT_EQ(0, w.DefineType42Font("T42Face", bbox, {}));
              EXPECT_EQ(0, w.DefineType42Part("T42Face-1", "T42Face"));
            }));
  // Each name is Font, 40 x and a digit, 45 characters, or 46 with its space. The 22-character
  // comment plus five names is 22 + 5 × 46 = 252; a sixth would reach 298, past 255, so the list
  // breaks after the fifth.
  std::string long_list = "%%DocumentNeededFonts:";
  for (int i = 0; i < 9; ++i) {
    long_list += " Font" + std::string(40, 'x') + std::to_string(i);
    if (i == 4) {
      long_list += "\r\n%%+";  // the comment and five names fill 252 of a line's 255
    }
  }
  EXPECT_EQ(long_list + "\r\n%%DocumentSuppliedFonts:\r\n",
            TrailerFontComments([](GPSLibWriter& w) {
              for (int i = 0; i < 9; ++i) {
                const std::string name = "Font" + std::string(40, 'x') + std::to_string(i);
                EXPECT_EQ(0, w.SelectFont(name.c_str(), 10, 0, 0, 1, 1, 0, 629));
              }
            }));
}

TEST(GPSLibWriterDocumentTest, PagesAreLabelledByTheirOrdinalAndCountedAtTheTrailer) {
  // Each document numbers its pages from 1, in the ascending order the header promises, and its
  // trailer gives the count that the header deferred.
  PSTestSink sink;
  GPSLibWriter writer(&sink);
  // One writer serves both documents, so numbering must restart at 1 with the second
  // DocumentSetup, and each count covers only its own pages.
  for (const int pages : {3, 1}) {
    ASSERT_EQ(0, writer.DocumentSetup(600, 600, 0, 0, 0, 1, 0, 0));
    for (int i = 0; i < pages; ++i) {
      ASSERT_EQ(0, writer.PageSetup(612, 792, 0, "", 0, 255));
      ASSERT_EQ(0, writer.PageTrailer());
    }
    ASSERT_EQ(0, writer.DocumentTrailer());
  }
  ASSERT_EQ(0, writer.Flush());
  std::vector<std::string> labels;
  // Any line starting with "%%Page" is collected. The header's %%Pages and %%PageOrder and each
  // %%PageTrailer come along with the page labels, while %%BeginPageSetup does not match.
  for (std::size_t at = sink.text.find("%%Page"); at != std::string::npos;
       at = sink.text.find("%%Page", at + 1)) {
    // Each label runs up to the CR that ends its line.
    labels.push_back(sink.text.substr(at, sink.text.find('\r', at) - at));
  }
  EXPECT_EQ(labels, (std::vector<std::string>{
                        "%%Pages: (atend)", "%%PageOrder: Ascend", "%%Page: 1 1", "%%PageTrailer",
                        "%%Page: 2 2", "%%PageTrailer", "%%Page: 3 3", "%%PageTrailer",
                        "%%Pages: 3", "%%Pages: (atend)", "%%PageOrder: Ascend", "%%Page: 1 1",
                        "%%PageTrailer", "%%Pages: 1"}));
}

TEST(GPSLibWriterDocumentTest, APageBeforeAnyDocumentSetupReportsItsTransform) {
  // Without resolutions, 72 / 0 cannot be written: the page says so instead of succeeding.
  PSTestSink sink;
  GPSLibWriter writer(&sink);
  // PageSetup is the first call on this writer, so it must fail with kFormatFailed rather than
  // answer 0.
  EXPECT_EQ(GPSLibWriter::kFormatFailed, writer.PageSetup(612, 792, 0, "", 0, 1));
}

}  // namespace
