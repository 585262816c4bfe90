// The depth of a page's nested forms and functions, walked without recursion.
#include "tools/velpdf/PageNesting.h"

#include <mupdf/pdf.h>

#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "tools/velpdf/PageTree.h"

namespace vel::pdfin {
namespace {

enum class Kind { kForm, kShading, kFunction };

struct Child {
  pdf_obj* obj;
  Kind kind;
};

// MuPDF's object calls, each in a frame of its own: a damaged object reads as none.
pdf_obj* Get(fz_context* ctx, pdf_obj* dict, const char* key) {
  pdf_obj* value = nullptr;
  fz_try(ctx) { value = pdf_dict_gets(ctx, dict, key); }
  fz_catch(ctx) { value = nullptr; }
  return value;
}

int Length(fz_context* ctx, pdf_obj* obj) {
  int length = 0;
  fz_try(ctx) { length = pdf_is_array(ctx, obj) ? pdf_array_len(ctx, obj) : pdf_dict_len(ctx, obj); }
  fz_catch(ctx) { length = 0; }
  return length;
}

// Entry k of an array, or the value of entry k of a dictionary.
pdf_obj* At(fz_context* ctx, pdf_obj* obj, int k) {
  pdf_obj* value = nullptr;
  fz_try(ctx) {
    value = pdf_is_array(ctx, obj) ? pdf_array_get(ctx, obj, k) : pdf_dict_get_val(ctx, obj, k);
  }
  fz_catch(ctx) { value = nullptr; }
  return value;
}

bool NameIs(fz_context* ctx, pdf_obj* obj, const char* name) {
  bool is = false;
  fz_try(ctx) { is = pdf_is_name(ctx, obj) && std::string_view(pdf_to_name(ctx, obj)) == name; }
  fz_catch(ctx) { is = false; }
  return is;
}

int Number(fz_context* ctx, pdf_obj* obj) {
  int number = 0;
  fz_try(ctx) { number = pdf_is_indirect(ctx, obj) ? pdf_to_num(ctx, obj) : 0; }
  fz_catch(ctx) { number = 0; }
  return number;
}

pdf_obj* PageObject(fz_context* ctx, pdf_document* pdf, int index) {
  pdf_obj* page = nullptr;
  fz_try(ctx) { page = pdf_lookup_page_obj(ctx, pdf, index); }
  fz_catch(ctx) { page = nullptr; }
  return page;
}

bool IsArray(fz_context* ctx, pdf_obj* obj) {
  bool is = false;
  fz_try(ctx) { is = pdf_is_array(ctx, obj); }
  fz_catch(ctx) { is = false; }
  return is;
}

// What an object holds that nests: a form's resources (forms, tiling patterns, shadings), a
// shading's functions, a function's functions.
std::vector<Child> Children(fz_context* ctx, pdf_obj* obj, Kind kind) {
  std::vector<Child> children;
  if (kind == Kind::kForm) {
    pdf_obj* resources = Get(ctx, obj, "Resources");
    pdf_obj* xobjects = Get(ctx, resources, "XObject");
    for (int k = 0, n = Length(ctx, xobjects); k < n; ++k) {
      pdf_obj* xobject = At(ctx, xobjects, k);
      if (NameIs(ctx, Get(ctx, xobject, "Subtype"), "Form")) children.push_back({xobject, kind});
    }
    pdf_obj* patterns = Get(ctx, resources, "Pattern");
    for (int k = 0, n = Length(ctx, patterns); k < n; ++k) {
      pdf_obj* pattern = At(ctx, patterns, k);
      pdf_obj* shading = Get(ctx, pattern, "Shading");
      if (shading != nullptr) {
        children.push_back({shading, Kind::kShading});
      } else {
        children.push_back({pattern, Kind::kForm});
      }
    }
    pdf_obj* shadings = Get(ctx, resources, "Shading");
    for (int k = 0, n = Length(ctx, shadings); k < n; ++k) {
      children.push_back({At(ctx, shadings, k), Kind::kShading});
    }
    return children;
  }
  pdf_obj* functions = Get(ctx, obj, kind == Kind::kShading ? "Function" : "Functions");
  if (kind == Kind::kShading && !IsArray(ctx, functions)) {
    if (functions != nullptr) children.push_back({functions, Kind::kFunction});
    return children;
  }
  for (int k = 0, n = Length(ctx, functions); k < n; ++k) {
    children.push_back({At(ctx, functions, k), Kind::kFunction});
  }
  return children;
}

struct Frame {
  pdf_obj* obj;
  Kind kind;
  int number;  // the object's number; 0 for a direct object
  std::vector<Child> children;
  std::size_t next = 0;
  Nesting below;  // the deepest of the children walked
};

Nesting Own(const Frame& frame) {
  Nesting nesting = frame.below;
  if (frame.kind == Kind::kForm) ++nesting.forms;
  if (frame.kind == Kind::kFunction) ++nesting.functions;
  return nesting;
}

void Deepen(Nesting* into, const Nesting& child) {
  into->forms = std::max(into->forms, child.forms);
  into->functions = std::max(into->functions, child.functions);
}

}  // namespace

Nesting MeasureNesting(fz_context* ctx, fz_document* doc, int index) {
  pdf_document* pdf = pdf_specifics(ctx, doc);
  if (pdf == nullptr) return {};
  // The page's object as the job's page map has it (held for the walk), else as the page tree
  // gives it: MuPDF's lookup through the map would keep a reference that nothing lets go.
  const PageObjectWatch watch = WatchPageObject(ctx, doc, index);
  pdf_obj* page = watch.object != nullptr ? watch.object
                  : pdf->fwd_page_map == nullptr ? PageObject(ctx, pdf, index)
                                                 : nullptr;
  if (page == nullptr) return {};
  std::map<int, Nesting> measured;  // by object number: a shared form is walked once
  std::set<int> walking;            // the objects of the path walked: a form inside itself
  std::vector<Frame> path;
  int visits = 1;
  path.push_back({page, Kind::kForm, Number(ctx, page), Children(ctx, page, Kind::kForm)});
  walking.insert(path.back().number);
  Nesting result;
  while (!path.empty()) {
    Frame& frame = path.back();
    if (frame.next == frame.children.size() || visits >= kMaxNestingVisits) {
      const Nesting own = Own(frame);
      if (frame.number != 0) {
        measured[frame.number] = own;
        walking.erase(frame.number);
      }
      path.pop_back();
      if (path.empty()) {
        result = own;
      } else {
        Deepen(&path.back().below, own);
      }
      continue;
    }
    const Child child = frame.children[frame.next++];
    if (child.obj == nullptr) continue;
    const int number = Number(ctx, child.obj);
    if (number != 0) {
      if (const auto found = measured.find(number); found != measured.end()) {
        Deepen(&frame.below, found->second);
        continue;
      }
      if (walking.count(number) != 0) continue;
      walking.insert(number);
    }
    ++visits;
    path.push_back({child.obj, child.kind, number, Children(ctx, child.obj, child.kind)});
  }
  EndWatch(ctx, watch);
  // The page itself is not a form inside another.
  result.forms = std::max(0, result.forms - 1);
  return result;
}

}  // namespace vel::pdfin
