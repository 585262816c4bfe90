// The key a face is shared by across the documents of one job: alike for the same face made twice,
// apart for faces that draw differently (other bytes, other glyph procedures, a synthesized style,
// other stretched widths).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tools/velpdf/GlyphPainting.h"

namespace vel::pdfin {
namespace {

class FaceTableTest : public ::testing::Test {
 protected:
  ~FaceTableTest() override {
    for (fz_font* font : fonts_)
      fz_drop_font(ctx_, font);
    fz_drop_context(ctx_);
  }

  fz_font* Keep(fz_font* font) {
    fonts_.push_back(font);
    return font;
  }
  // A new face of MuPDF's built-in font file of that name (fz_new_base14_font would share one).
  fz_font* Builtin(const char* name) {
    int size = 0;
    const unsigned char* data = fz_lookup_base14_font(ctx_, name, &size);
    return Keep(fz_new_font_from_memory(ctx_, name, data, size, 0, 0));
  }
  // A Type 3 face of the matrix, with `procs` as the procedures of glyphs 0, 1, ...
  fz_font* Type3(fz_matrix matrix, const std::vector<std::string>& procs) {
    fz_font* font = Keep(fz_new_type3_font(ctx_, "T3", matrix));
    fz_set_font_bbox(ctx_, font, 0, 0, 1000, 1000);
    for (std::size_t gid = 0; gid < procs.size(); ++gid) {
      font->t3procs[gid] = fz_new_buffer_from_copied_data(
          ctx_, reinterpret_cast<const unsigned char*>(procs[gid].data()), procs[gid].size());
    }
    return font;
  }
  // The built-in face stretched to the widths 500 and `second_width`.
  fz_font* Stretched(const char* name, short second_width) {
    fz_font* font = Builtin(name);
    font->flags.ft_stretch = 1;
    font->width_count = 2;
    font->width_table = static_cast<short*>(fz_malloc(ctx_, 2 * sizeof(short)));
    font->width_table[0] = 500;
    font->width_table[1] = second_width;
    return font;
  }
  std::string Key(fz_font* font) { return FaceTable::FontKey(ctx_, font); }

  fz_context* ctx_ = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  std::vector<fz_font*> fonts_;
};

TEST_F(FaceTableTest, TheSameFaceMadeTwiceHasOneKey) {
  EXPECT_EQ(Key(Builtin("Times-Roman")), Key(Builtin("Times-Roman")));
  const fz_matrix m = fz_scale(0.001f, 0.001f);
  EXPECT_EQ(Key(Type3(m, {"0 0 m 1 1 l f", "", "2 2 m"})),
            Key(Type3(m, {"0 0 m 1 1 l f", "", "2 2 m"})));
  EXPECT_EQ(Key(Stretched("Helvetica", 600)), Key(Stretched("Helvetica", 600)));
}

TEST_F(FaceTableTest, FacesThatDrawDifferentlyHaveDifferentKeys) {
  const fz_matrix m = fz_scale(0.001f, 0.001f);
  const std::string times = Key(Builtin("Times-Roman"));
  const std::string type3 = Key(Type3(m, {"0 0 m 1 1 l f"}));
  struct Case {
    const char* what;
    std::function<fz_font*()> make;
  };
  const Case cases[] = {
      {"other bytes", [&] { return Builtin("Helvetica"); }},
      {"synthesized bold",
       [&] {
         fz_font* font = Builtin("Times-Roman");
         font->flags.fake_bold = 1;
         return font;
       }},
      {"synthesized italic",
       [&] {
         fz_font* font = Builtin("Times-Roman");
         font->flags.fake_italic = 1;
         return font;
       }},
      {"stretched to widths", [&] { return Stretched("Times-Roman", 600); }},
      {"stretched to other widths", [&] { return Stretched("Times-Roman", 601); }},
      {"another glyph procedure", [&] { return Type3(m, {"0 0 m 2 2 l f"}); }},
      {"the procedure moved to another glyph",
       [&] {
         return Type3(m, {"", "0 0 m 1 1 l f"});
       }},
      {"another matrix", [&] { return Type3(fz_scale(0.002f, 0.001f), {"0 0 m 1 1 l f"}); }},
  };
  std::vector<std::string> keys = {times, type3};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string key = Key(c.make());
    for (const std::string& other : keys)
      EXPECT_NE(key, other);
    keys.push_back(key);
  }
}

}  // namespace
}  // namespace vel::pdfin
