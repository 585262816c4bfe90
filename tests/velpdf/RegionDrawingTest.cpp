// Drawing a page's display list up to one of its calls: the calls are counted as the reader's
// device counts them, and a clip begun before the last call is ended, one begun after it dropped.
#include "tools/velpdf/RegionDrawing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "tests/velpdf/OnePagePdf.h"

namespace vel::pdfin {
namespace {

// The first page of a PDF as MuPDF's display list, in a context of its own.
struct PageList {
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  fz_document* doc = nullptr;
  fz_display_list* list = nullptr;
  explicit PageList(const std::vector<std::uint8_t>& pdf) {
    fz_register_document_handlers(ctx);
    fz_buffer* buffer = fz_new_buffer_from_copied_data(ctx, pdf.data(), pdf.size());
    fz_stream* stream = nullptr;
    fz_var(stream);
    fz_try(ctx) {
      stream = fz_open_buffer(ctx, buffer);
      doc = fz_open_document_with_stream(ctx, "application/pdf", stream);
      list = fz_new_display_list_from_page_number(ctx, doc, 0);
    }
    fz_always(ctx) {
      fz_drop_stream(ctx, stream);
      fz_drop_buffer(ctx, buffer);
    }
    fz_catch(ctx) { list = nullptr; }
  }
  ~PageList() {
    fz_drop_display_list(ctx, list);
    fz_drop_document(ctx, doc);
    fz_drop_context(ctx);
  }
};

std::string Name(const std::uint8_t* pixel) {
  const auto near = [](int v, int want) { return v >= want - 8 && v <= want + 8; };
  for (auto [r, g, b, name] : {std::tuple{255, 255, 255, "white"}, std::tuple{255, 0, 0, "red"},
                               std::tuple{0, 255, 0, "green"}, std::tuple{0, 0, 255, "blue"}}) {
    if (near(pixel[0], r) && near(pixel[1], g) && near(pixel[2], b)) return name;
  }
  return "other";
}

TEST(RegionDrawingTest, TheCallsUpToTheLastAreDrawnAndTheClipsBegunBeforeItEnd) {
  // Calls: 1 red over the page, 2 a clip to the left half, 3 green over the page (in the clip),
  // 4 the clip's end, 5 blue on the right quarter.
  PageList page(MakePdf("1 0 0 rg 0 0 200 200 re f q 0 0 100 200 re W n 0 1 0 rg 0 0 200 200 re f "
                        "Q 0 0 1 rg 150 0 50 200 re f",
                        "<< >>"));
  ASSERT_NE(page.list, nullptr);
  struct Case {
    long last;
    const char* left;    // x = 50
    const char* middle;  // x = 120
    const char* right;   // x = 175
  } cases[] = {
      {0, "white", "white", "white"},  // the clip begun after the last call is dropped whole
      {1, "red", "red", "red"},
      {2, "red", "red", "red"},        // the clip ends although its end comes after the last
      {3, "green", "red", "red"},
      {4, "green", "red", "red"},
      {5, "green", "red", "blue"},
      {99, "green", "red", "blue"},
  };
  constexpr int kSide = 200;
  for (const Case& c : cases) {
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(kSide) * kSide * 3);
    ASSERT_TRUE(DrawPageUpTo(page.ctx, page.list, fz_identity, c.last, rows.data(), kSide, kSide,
                             kSide * 3));
    const std::uint8_t* row = rows.data() + static_cast<std::size_t>(kSide / 2) * kSide * 3;
    EXPECT_EQ(Name(row + 50 * 3), c.left) << "last " << c.last;
    EXPECT_EQ(Name(row + 120 * 3), c.middle) << "last " << c.last;
    EXPECT_EQ(Name(row + 175 * 3), c.right) << "last " << c.last;
  }
}

}  // namespace
}  // namespace vel::pdfin
