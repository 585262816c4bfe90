// A document's page tree and the objects MuPDF parses from its file: counting the pages that are
// there, MuPDF's map of the page tree made from that count's walk, letting go of parsed objects
// as pages are read, and taking out the faces whose glyphs cost without bound.
#pragma once

#include <map>
#include <string>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace vel::pdfin {

// Lets go of the objects parsed from the file that nothing but the cross-reference table holds.
// MuPDF keeps every object it has parsed, so a long document would hold all its pages' objects by
// its end, in each copy of it; an object let go is parsed again when it is next needed. Only the
// file's own sections are walked: an object changed in memory (a refused face's descriptor, an
// appearance MuPDF made) lives in a section of changes and has no other source.
void ReleaseParsedObjects(fz_context* ctx, fz_document* doc);

// An entry of the page tree that stands where a page should and is none.
inline constexpr int kNotAPage = -1;

// Counts the pages; *objects the pages' object numbers in page order when the page tree was
// walked (else empty). An entry of the tree that is no page (an object that is no dictionary,
// such as a freed one, or a node met again, as where the tree loops back on itself) counts as a
// page that cannot be read: kNotAPage among the objects, and why in *not_pages by its page index
// (from 0). A page named twice is two pages. 0 done, 1 failed.
[[nodiscard]] int CountPages(fz_context* ctx, fz_document* doc, int* pages, int* repaired,
                             std::vector<int>* objects, std::map<int, std::string>* not_pages);

// Takes the embedded TrueType faces whose composite glyphs cost without bound out of their font
// descriptors, before MuPDF loads one (its glyph loader follows composites without a bound on
// the total); MuPDF draws a substitute face instead. Their names into *refused, their
// descriptors' object numbers into *descriptors. 0 done, 1 the scan failed on the way.
[[nodiscard]] int RefuseCostlyFaces(fz_context* ctx, fz_document* doc,
                                    std::vector<std::string>* refused,
                                    std::vector<int>* descriptors);
// Takes the faces out of the font descriptors `descriptors` (object numbers that
// RefuseCostlyFaces found in the same file), without scanning the file again.
void RefuseFaces(fz_context* ctx, fz_document* doc, const std::vector<int>& descriptors);

// The pages' object numbers in MuPDF's map of the page tree (LoadPageTree); empty without one.
std::vector<int> PageObjects(fz_context* ctx, fz_document* doc);

// Gives MuPDF its map of the page tree (page to object and back), so that finding a page parses
// no other page; 0 done. MuPDF (1.21) builds the map by parsing every page at once; the map made
// here comes from the pages' object numbers of the walk that counted them, which released its
// objects as it went, so that opening a long document costs no more memory than a short one. A
// tree with a page that is not an object of its own (MuPDF's map cannot name it) has no map; an
// entry that is no page stays in the map as an object that does not exist, never loaded.
[[nodiscard]] int LoadPageTree(fz_context* ctx, fz_document* doc, const std::vector<int>& objects);

// MuPDF finds a page in its page map by loading the page's object, and keeps the reference it
// took: the page's object would stay parsed for good, one more reference each time the page is
// loaded. A watch holds the page's object across a load of the page; once the page is let go, a
// reference that the load added and left is dropped (MuPDF's own page, let go, holds none).
struct PageObjectWatch {
  pdf_obj* object = nullptr;
  int refs = 0;
};

[[nodiscard]] PageObjectWatch WatchPageObject(fz_context* ctx, fz_document* doc, int index);
void EndWatch(fz_context* ctx, const PageObjectWatch& watch);

// The page tree's nodes above the page last read (its parent, the parent's, up to the root),
// held so that letting go of parsed objects keeps them. Reading a page looks up what the page
// inherits from them, which would parse them again after each release: a node of a flat tree
// names every page (thousands of references), and parsing it again and again costs time and
// leaves the heap in pieces. Only the nodes above one page are held, so a tree of many nodes
// costs no more than a short one, and a node of many kids is held without them (the page map
// finds the pages).
struct TreePath {
  std::vector<pdf_obj*> nodes;
};
// Holds the nodes above the page of `watch` (the page being read) in *path, letting go of those
// held before that are not among them. Nothing is held for a page that is not watched.
void HoldPath(fz_context* ctx, fz_document* doc, const PageObjectWatch& watch, TreePath* path);
void DropPath(fz_context* ctx, TreePath* path);

}  // namespace vel::pdfin
