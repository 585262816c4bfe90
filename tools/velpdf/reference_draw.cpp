// velpdf-reference: MuPDF's own drawing of a PDF's pages as a print path draws them (the "Print"
// usage: annotations made for paper, optional content as it is set for printing), each page a
// PNG, for tools/velpdf/compare and the tests to set beside what velpdf printed.
//
//     velpdf-reference [-r DPI] [-A BITS] -o OUT-%03d.png FILE.pdf
//
// -A 0 draws without anti-aliasing, as the printers' interpreters draw. Exit status: 0 every page
// drawn, 1 a page failed (the others are drawn), 2 usage or a document that does not open.
//
// It links MuPDF and is therefore under the GNU AGPL, as velpdf is.
extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Draws page `index` into the PNG `out`; 0 done, 1 failed.
int DrawPage(fz_context* ctx, fz_document* doc, int index, float dpi, const char* out) {
  fz_page* page = nullptr;
  fz_pixmap* pixmap = nullptr;
  int failed = 0;
  fz_var(page);
  fz_var(pixmap);
  fz_try(ctx) {
    page = fz_load_page(ctx, doc, index);
    const fz_matrix ctm = fz_scale(dpi / 72, dpi / 72);
    pdf_page* pdf = pdf_page_from_fz_page(ctx, page);
    pixmap = pdf != nullptr
                 ? pdf_new_pixmap_from_page_with_usage(ctx, pdf, ctm, fz_device_rgb(ctx), 0, "Print")
                 : fz_new_pixmap_from_page(ctx, page, ctm, fz_device_rgb(ctx), 0);
    fz_save_pixmap_as_png(ctx, pixmap, out);
  }
  fz_always(ctx) {
    fz_drop_pixmap(ctx, pixmap);
    fz_drop_page(ctx, page);
  }
  fz_catch(ctx) { failed = 1; }
  return failed;
}

// The pattern with its "%03d" made the page's number.
std::string PageFile(std::string pattern, int number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%03d", number);
  if (const std::size_t at = pattern.find("%03d"); at != std::string::npos) {
    pattern.replace(at, 4, digits);
  }
  return pattern;
}

}  // namespace

int main(int argc, char** argv) {
  float dpi = 72;
  int aa = 8;
  const char* pattern = nullptr;
  const char* input = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-r") == 0 && i + 1 < argc) {
      dpi = static_cast<float>(std::atof(argv[++i]));
    } else if (std::strcmp(argv[i], "-A") == 0 && i + 1 < argc) {
      aa = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
      pattern = argv[++i];
    } else if (input == nullptr && argv[i][0] != '-') {
      input = argv[i];
    } else {
      input = nullptr;
      break;
    }
  }
  if (input == nullptr || pattern == nullptr || !(dpi > 0 && dpi <= 2400)) {
    std::fprintf(stderr, "usage: velpdf-reference [-r DPI] [-A BITS] -o OUT-%%03d.png FILE.pdf\n");
    return 2;
  }
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  if (ctx == nullptr) return 2;
  fz_set_warning_callback(ctx, nullptr, nullptr);
  fz_register_document_handlers(ctx);
  fz_set_aa_level(ctx, aa);
  fz_document* doc = nullptr;
  int pages = 0;
  fz_var(doc);
  fz_try(ctx) {
    doc = fz_open_document(ctx, input);
    pages = fz_count_pages(ctx, doc);
  }
  fz_catch(ctx) {
    std::fprintf(stderr, "velpdf-reference: %s: %s\n", input, fz_caught_message(ctx));
    fz_drop_document(ctx, doc);
    fz_drop_context(ctx);
    return 2;
  }
  int status = 0;
  for (int i = 0; i < pages; ++i) {
    if (DrawPage(ctx, doc, i, dpi, PageFile(pattern, i + 1).c_str()) != 0) {
      std::fprintf(stderr, "velpdf-reference: page %d: %s\n", i + 1, fz_caught_message(ctx));
      status = 1;
    }
  }
  fz_drop_document(ctx, doc);
  fz_drop_context(ctx);
  return status;
}
