// A document's page tree and its parsed objects (see PageTree.h).
#include "tools/velpdf/PageTree.h"

#include <algorithm>
#include <climits>
#include <map>
#include <new>
#include <set>
#include <string>

#include "platform/engine/CompositeGlyphs.h"
#include "tools/velpdf/MuPdfCalls.h"

namespace vel::pdfin {

void ReleaseParsedObjects(fz_context* ctx, fz_document* doc) {
  pdf_document* pdf = pdf_specifics(ctx, doc);
  if (pdf == nullptr || pdf->repair_in_progress || pdf->save_in_progress) return;
  for (int x = pdf->num_incremental_sections; x < pdf->num_xref_sections; ++x) {
    for (pdf_xref_subsec* sub = pdf->xref_sections[x].subsec; sub != nullptr; sub = sub->next) {
      for (int e = 0; e < sub->len; ++e) {
        pdf_xref_entry& entry = sub->table[e];
        if (entry.obj != nullptr && entry.stm_buf == nullptr &&
            (entry.type == 'n' || entry.type == 'o') && pdf_obj_refs(ctx, entry.obj) == 1) {
          pdf_drop_obj(ctx, entry.obj);
          entry.obj = nullptr;
        }
      }
    }
  }
}

namespace {

// How many objects (or page tree nodes) a walk of the whole file parses between two releases: each
// release walks the cross-reference table, so a larger file releases less often (at most 64 times
// a walk), and a walk holds no more than a batch of parsed objects.
int ObjectsBetweenReleases(fz_context* ctx, fz_document* doc) {
  pdf_document* pdf = pdf_specifics(ctx, doc);
  return std::max(256, pdf == nullptr ? 0 : pdf_xref_len(ctx, pdf) / 64);
}

// A walk of the page tree. Its nodes are held by references of its own, so that the objects
// parsed on the way can be released as it goes; it lives with the caller, which drops what a
// failed walk left.
struct TreeWalk {
  std::set<int> walked;
  std::vector<pdf_obj*> nodes;  // to walk
  pdf_obj* current = nullptr;   // being walked
  long long leaves = 0;
  std::vector<int> pages;  // the leaves' object numbers, in page order (0: not an object)
  std::map<int, std::string>* not_pages = nullptr;
};

// A leaf that is no page: its place among the pages, and why.
void NotAPage(fz_context* ctx, TreeWalk* walk, const char* why) {
  const auto index = static_cast<int>(walk->leaves++);
  GrowInsideTry(ctx, [walk, index, why] {
    walk->pages.push_back(kNotAPage);
    walk->not_pages->emplace(index, why);
  });
}

// Holds `node` to be walked. The room is made first, so that the reference taken is never lost.
void HoldNode(fz_context* ctx, TreeWalk* walk, pdf_obj* node) {
  if (walk->nodes.size() == walk->nodes.capacity()) {
    GrowInsideTry(ctx, [walk] {
      walk->nodes.reserve(std::max<std::size_t>(16, walk->nodes.size() * 2));
    });
  }
  walk->nodes.push_back(pdf_keep_obj(ctx, node));
}

// The pages the page tree holds: its leaves, each page node walked once (a node met again, as in
// a loop, adds nothing), so that the cost follows the file and not the counts it claims.
int TreePages(fz_context* ctx, fz_document* doc, TreeWalk* walk) {
  pdf_document* pdf = pdf_specifics(ctx, doc);
  pdf_obj* root = pdf_dict_getp(ctx, pdf_trailer(ctx, pdf), "Root/Pages");
  if (root == nullptr) return 0;
  HoldNode(ctx, walk, root);
  const int batch = ObjectsBetweenReleases(ctx, doc);
  int parsed = 0;
  while (!walk->nodes.empty() && walk->leaves < INT_MAX) {
    walk->current = walk->nodes.back();
    walk->nodes.pop_back();
    pdf_obj* node = walk->current;
    const bool indirect = pdf_is_indirect(ctx, node) != 0;
    const int number = indirect ? pdf_to_num(ctx, node) : 0;
    pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
    const bool leaf = !pdf_is_array(ctx, kids) ||
                      pdf_name_eq(ctx, pdf_dict_get(ctx, node, PDF_NAME(Type)), PDF_NAME(Page));
    // A node of the tree is walked once: one met again (a loop back to a node above it) stands
    // for a page that is not there, as an entry that is no dictionary does (a freed object).
    bool first_visit = true;
    if (indirect && !leaf) {
      GrowInsideTry(ctx, [walk, number, &first_visit] {
        first_visit = walk->walked.insert(number).second;
      });
    }
    if (!pdf_is_dict(ctx, node)) {
      NotAPage(ctx, walk, "the page tree names an object that is not a page");
    } else if (!first_visit) {
      NotAPage(ctx, walk, "the page tree loops back on itself here (cycle in page tree)");
    } else if (leaf) {
      ++walk->leaves;
      GrowInsideTry(ctx, [walk, number] { walk->pages.push_back(number); });
    } else {
      for (int i = pdf_array_len(ctx, kids) - 1; i >= 0; --i) {
        pdf_obj* kid = pdf_array_get(ctx, kids, i);
        if (kid != nullptr) HoldNode(ctx, walk, kid);
      }
    }
    walk->current = nullptr;
    pdf_drop_obj(ctx, node);
    if (++parsed >= batch) {
      parsed = 0;
      ReleaseParsedObjects(ctx, doc);
    }
  }
  return static_cast<int>(std::min<long long>(walk->leaves, INT_MAX));
}

// Takes object `num`'s embedded TrueType face out of its font descriptor when its composite
// glyphs cost without bound, its name into *refused and `num` into *descriptors. An object that
// does not read is met, and reported, where it is used.
void RefuseCostlyFace(fz_context* ctx, pdf_document* pdf, int num,
                      std::vector<std::string>* refused, std::vector<int>* descriptors) {
  pdf_obj* descriptor = nullptr;
  fz_buffer* face = nullptr;
  fz_var(descriptor);
  fz_var(face);
  fz_try(ctx) {
    descriptor = pdf_load_object(ctx, pdf, num);
    pdf_obj* file = pdf_is_dict(ctx, descriptor)
                        ? pdf_dict_get(ctx, descriptor, PDF_NAME(FontFile2))
                        : nullptr;
    if (pdf_is_stream(ctx, file)) {
      face = pdf_load_stream(ctx, file);
      unsigned char* data = nullptr;
      const std::size_t size = fz_buffer_storage(ctx, face, &data);
      if (!vel::platform::engine::CompositeGlyphsBounded(data, size)) {
        const char* name = pdf_to_name(ctx, pdf_dict_get(ctx, descriptor, PDF_NAME(FontName)));
        // The face goes first: a name that cannot be kept leaves it refused all the same.
        pdf_dict_del(ctx, descriptor, PDF_NAME(FontFile2));
        GrowInsideTry(ctx, [refused, descriptors, name, num] {
          descriptors->push_back(num);
          refused->push_back(name != nullptr && *name != '\0' ? name : "(unnamed)");
        });
      }
    }
  }
  fz_always(ctx) {
    fz_drop_buffer(ctx, face);
    pdf_drop_obj(ctx, descriptor);
  }
  fz_catch(ctx) {}
}

}  // namespace

int RefuseCostlyFaces(fz_context* ctx, fz_document* doc, std::vector<std::string>* refused,
                      std::vector<int>* descriptors) {
  pdf_document* pdf = pdf_specifics(ctx, doc);
  if (pdf == nullptr) return 0;
  int failed = 0;
  fz_try(ctx) {
    const int objects = pdf_xref_len(ctx, pdf);
    const int batch = ObjectsBetweenReleases(ctx, doc);
    for (int num = 1; num < objects; ++num) {
      RefuseCostlyFace(ctx, pdf, num, refused, descriptors);
      // Every object is parsed on the way: the scan holds no more than a batch of them.
      if (num % batch == 0) ReleaseParsedObjects(ctx, doc);
    }
  }
  fz_catch(ctx) { failed = 1; }
  return failed;
}

void RefuseFaces(fz_context* ctx, fz_document* doc, const std::vector<int>& descriptors) {
  pdf_document* pdf = pdf_specifics(ctx, doc);
  if (pdf == nullptr) return;
  for (const int num : descriptors) {
    pdf_obj* descriptor = nullptr;
    fz_var(descriptor);
    fz_try(ctx) {
      descriptor = pdf_load_object(ctx, pdf, num);
      if (pdf_is_dict(ctx, descriptor)) pdf_dict_del(ctx, descriptor, PDF_NAME(FontFile2));
    }
    fz_always(ctx) { pdf_drop_obj(ctx, descriptor); }
    fz_catch(ctx) {}
  }
}

std::vector<int> PageObjects(fz_context* ctx, fz_document* doc) {
  pdf_document* pdf = pdf_specifics(ctx, doc);
  if (pdf == nullptr || pdf->fwd_page_map == nullptr || pdf->map_page_count <= 0) return {};
  return std::vector<int>(pdf->fwd_page_map, pdf->fwd_page_map + pdf->map_page_count);
}

int CountPages(fz_context* ctx, fz_document* doc, int* pages, int* repaired,
               std::vector<int>* objects, std::map<int, std::string>* not_pages) {
  TreeWalk walk;
  walk.not_pages = not_pages;
  int failed = 0;
  fz_var(failed);
  fz_try(ctx) {
    *pages = fz_count_pages(ctx, doc);
    pdf_document* pdf = pdf_specifics(ctx, doc);
    *repaired = pdf != nullptr && pdf_was_repaired(ctx, pdf) ? 1 : 0;
    // A page tree may claim more pages than it has (a count of two thousand million in a file
    // of a few hundred bytes): only the pages that are there count.
    if (pdf != nullptr && *pages > 0) {
      *pages = std::min(*pages, TreePages(ctx, doc, &walk));
    }
  }
  fz_catch(ctx) { failed = 1; }
  pdf_drop_obj(ctx, walk.current);
  for (pdf_obj* node : walk.nodes) pdf_drop_obj(ctx, node);
  *objects = std::move(walk.pages);
  return failed;
}

int LoadPageTree(fz_context* ctx, fz_document* doc, const std::vector<int>& objects) {
  pdf_document* pdf = pdf_specifics(ctx, doc);
#if FZ_VERSION_MAJOR == 1 && FZ_VERSION_MINOR == 21
  if (pdf == nullptr || objects.empty() || pdf->page_map_nesting != 0 ||
      std::find(objects.begin(), objects.end(), 0) != objects.end()) {
    return 1;
  }
#else
  return 1;
#endif
  int failed = 0;
  const int count = static_cast<int>(objects.size());
  int* forward = nullptr;
  pdf_rev_page_map* reverse = nullptr;
  fz_var(forward);
  fz_var(reverse);
  fz_try(ctx) {
    forward = fz_malloc_array(ctx, count, int);
    reverse = fz_malloc_array(ctx, count, pdf_rev_page_map);
    for (int page = 0; page < count; ++page) {
      forward[page] = objects[static_cast<std::size_t>(page)];
      reverse[page] = pdf_rev_page_map{page, forward[page]};
    }
    // Found by object number with a binary search.
    std::sort(reverse, reverse + count, [](const pdf_rev_page_map& a, const pdf_rev_page_map& b) {
      return a.object < b.object;
    });
    pdf->map_page_count = count;
    pdf->fwd_page_map = forward;
    pdf->rev_page_map = reverse;
    pdf->page_map_nesting = 1;
  }
  fz_catch(ctx) {
    fz_free(ctx, forward);
    fz_free(ctx, reverse);
    failed = 1;
  }
  return failed;
}

PageObjectWatch WatchPageObject(fz_context* ctx, fz_document* doc, int index) {
  PageObjectWatch watch;
  pdf_document* pdf = pdf_specifics(ctx, doc);
  if (pdf == nullptr || pdf->fwd_page_map == nullptr || index < 0 ||
      index >= pdf->map_page_count || pdf->fwd_page_map[index] <= 0) {
    return watch;
  }
  fz_var(watch);
  fz_try(ctx) { watch.object = pdf_load_object(ctx, pdf, pdf->fwd_page_map[index]); }
  fz_catch(ctx) { watch.object = nullptr; }
  watch.refs = pdf_obj_refs(ctx, watch.object);
  return watch;
}

namespace {

// The most nodes held above a page: a deeper tree (a hostile one) holds its lowest nodes.
constexpr std::size_t kMostPathNodes = 64;
// A node naming more kids than this is held without them (see WithoutKids).
constexpr int kMostKidsHeld = 64;

// Node `num` (parsed as `node`) as the cross-reference table holds it: without its kids when it
// names many. With the page map, reading a page needs of the nodes above it only what they give
// their pages to inherit (boxes, rotation, resources), never their kids: a flat tree's one node
// names every page, a reference each, which each document of the job would hold for the whole
// job. The table's own entry takes the copy (the file is not changed: the node is parsed whole
// again from it once let go). Only with MuPDF 1.21's table, whose entries this reads, and only
// where the document has no section of changes made in memory.
pdf_obj* WithoutKids(fz_context* ctx, pdf_document* pdf, int num, pdf_obj* node) {
#if FZ_VERSION_MAJOR == 1 && FZ_VERSION_MINOR == 21
  if (num <= 0 || pdf->num_incremental_sections != 0 || pdf->fwd_page_map == nullptr ||
      pdf_array_len(ctx, pdf_dict_get(ctx, node, PDF_NAME(Kids))) <= kMostKidsHeld) {
    return node;
  }
  pdf_xref_entry* entry = pdf_get_xref_entry(ctx, pdf, num);
  if (entry == nullptr || entry->obj != node) return node;
  const int keys = pdf_dict_len(ctx, node);
  pdf_obj* copy = pdf_new_dict(ctx, pdf, keys);
  fz_try(ctx) {
    for (int k = 0; k < keys; ++k) {
      pdf_obj* key = pdf_dict_get_key(ctx, node, k);
      if (!pdf_name_eq(ctx, key, PDF_NAME(Kids))) {
        pdf_dict_put(ctx, copy, key, pdf_dict_get_val(ctx, node, k));
      }
    }
    pdf_set_obj_parent(ctx, copy, num);
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, copy);
    return node;
  }
  pdf_drop_obj(ctx, entry->obj);
  entry->obj = copy;
  return copy;
#else
  (void)ctx;
  (void)pdf;
  (void)num;
  return node;
#endif
}

// The nodes above `page`, from its parent up, each once (a loop ends the walk); they are parsed
// already, as reading the page looked up what it inherits.
void NodesAbove(fz_context* ctx, pdf_document* pdf, pdf_obj* page, std::vector<pdf_obj*>* nodes) {
  fz_try(ctx) {
    pdf_obj* node = pdf_dict_get(ctx, page, PDF_NAME(Parent));
    while (nodes->size() < kMostPathNodes && pdf_is_dict(ctx, node)) {
      const int num = pdf_is_indirect(ctx, node) ? pdf_to_num(ctx, node) : 0;
      pdf_obj* resolved = pdf_resolve_indirect(ctx, node);
      if (std::find(nodes->begin(), nodes->end(), resolved) != nodes->end()) break;
      resolved = WithoutKids(ctx, pdf, num, resolved);
      // Held at once: the room was made first.
      nodes->push_back(pdf_keep_obj(ctx, resolved));
      node = pdf_dict_get(ctx, resolved, PDF_NAME(Parent));
    }
  }
  fz_catch(ctx) {}
}

}  // namespace

void HoldPath(fz_context* ctx, fz_document* doc, const PageObjectWatch& watch, TreePath* path) {
  pdf_document* pdf = pdf_specifics(ctx, doc);
  if (watch.object == nullptr || pdf == nullptr) return;
  std::vector<pdf_obj*> nodes;
  try {
    nodes.reserve(kMostPathNodes);
  } catch (const std::bad_alloc&) {
    return;
  }
  // The new path is held before the old one is let go: a node in both is never let go between.
  NodesAbove(ctx, pdf, watch.object, &nodes);
  DropPath(ctx, path);
  path->nodes = std::move(nodes);
}

void DropPath(fz_context* ctx, TreePath* path) {
  for (pdf_obj* node : path->nodes) pdf_drop_obj(ctx, node);
  path->nodes.clear();
}

void EndWatch(fz_context* ctx, const PageObjectWatch& watch) {
  if (watch.object == nullptr) return;
  if (pdf_obj_refs(ctx, watch.object) == watch.refs + 1) pdf_drop_obj(ctx, watch.object);
  pdf_drop_obj(ctx, watch.object);
}

}  // namespace vel::pdfin
