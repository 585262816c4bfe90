// The painter of window trees: dialogs, pages and the standard controls drawn plainly into the
// page image, owner-drawn buttons through WM_DRAWITEM, the tab strip of a property sheet's frame,
// and the paint step of the scripted user.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/gdi/GdiState.h"
#include "platform/win32/user/PropertySheet.h"
#include "platform/win32/user/UserFixture.h"
#include "platform/win32/user/Window.h"

namespace vel::platform::gdi {
namespace {

using user::Kind;
using user::Window;

constexpr LONG kCheckBox = 13;
constexpr LONG kListRow = 16;
constexpr LONG kArrow = 16;
constexpr LONG kCaptionHeight = 18;
constexpr COLORREF kCaptionColour = RGB(0, 0, 128);

COLORREF Sys(int index) {
  return GetSysColor(index);
}

// Drawing straight onto the page image, outside the journal: the painter is the platform, not
// the code under test. The lock is held.
class Painter {
 public:
  Painter() : page_(PageSurface()) {}

  void Fill(RECT r, COLORREF c) { FillArea(page_, Whole(), r, c); }

  void Line(POINT a, POINT b, COLORREF c) {
    int phase = 0;
    DrawLine(page_, Whole(), a, b, 1, PS_SOLID, c, std::nullopt, &phase);
  }

  // A frame of two colours: `light` on the top and left, `dark` on the bottom and right.
  void Frame(RECT r, COLORREF light, COLORREF dark) {
    if (r.right - r.left < 2 || r.bottom - r.top < 2) {
      return;
    }
    Line({r.left, r.bottom - 1}, {r.left, r.top}, light);
    Line({r.left, r.top}, {r.right - 1, r.top}, light);
    Line({r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, dark);
    Line({r.right - 1, r.bottom - 1}, {r.left - 1, r.bottom - 1}, dark);
  }

  void Raised(RECT r) {
    Frame(r, Sys(COLOR_BTNHIGHLIGHT), RGB(0, 0, 0));
    Frame(Inset(r, 1), Sys(COLOR_BTNFACE), Sys(COLOR_BTNSHADOW));
  }

  void Sunken(RECT r) {
    Frame(r, Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNHIGHLIGHT));
    Frame(Inset(r, 1), RGB(0, 0, 0), Sys(COLOR_BTNFACE));
  }

  // Text in the stock variable font, clipped to `box`; align 0 left, 1 centre, 2 right,
  // vertically centred.
  void Text(RECT box, std::u16string_view text, int align, COLORREF color) {
    if (text.empty() || box.right <= box.left || box.bottom <= box.top) {
      return;
    }
    Dc dc;
    dc.kind = DcKind::kScreen;
    dc.area = box;
    dc.state = DefaultState(false);
    dc.state.font = Stock(ANSI_VAR_FONT);
    dc.state.bk_mode = TRANSPARENT;
    dc.state.text_color = color;
    const TextBox size = MeasureText(dc, text, nullptr);
    LONG x = box.left;
    if (align == 1) {
      x = box.left + (box.right - box.left - size.width) / 2;
    } else if (align == 2) {
      x = box.right - size.width;
    }
    const LONG y = box.top + (box.bottom - box.top - size.height) / 2;
    DrawText(dc, {x, y}, text, nullptr);
  }

  TextBox Measure(std::u16string_view text) {
    Dc dc;
    dc.state = DefaultState(false);
    dc.state.font = Stock(ANSI_VAR_FONT);
    return MeasureText(dc, text, nullptr);
  }

  static RECT Inset(RECT r, LONG d) { return {r.left + d, r.top + d, r.right - d, r.bottom - d}; }

 private:
  RECT Whole() const { return {0, 0, page_.width, page_.height}; }
  Surface& page_;
};

RECT ScreenRect(const Window& w) {
  const POINT o = user::ClientOrigin(w);
  return {o.x, o.y, o.x + (w.rect.right - w.rect.left), o.y + (w.rect.bottom - w.rect.top)};
}

// Text without the '&' marks of mnemonics.
std::u16string Plain(std::u16string_view text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) {
      ++i;
    }
    out.push_back(text[i]);
  }
  return out;
}

void DownArrow(Painter& p, RECT r, COLORREF c) {
  const LONG cx = (r.left + r.right) / 2;
  const LONG cy = (r.top + r.bottom) / 2 - 1;
  for (LONG i = 0; i < 4; ++i) {
    p.Line({cx - 3 + i, cy + i}, {cx + 4 - i, cy + i}, c);
  }
}

void UpArrow(Painter& p, RECT r, COLORREF c) {
  const LONG cx = (r.left + r.right) / 2;
  const LONG cy = (r.top + r.bottom) / 2 + 2;
  for (LONG i = 0; i < 4; ++i) {
    p.Line({cx - 3 + i, cy - i}, {cx + 4 - i, cy - i}, c);
  }
}

// A radio button's round box in the square `box`: a white disc in a sunken ring (shadow and dark
// on the upper left, highlight and face on the lower right), with a dot when checked.
void RadioCircle(Painter& p, RECT box, bool checked, COLORREF dot) {
  const double centre = (kCheckBox - 1) / 2.0;
  const double radius = kCheckBox / 2.0;
  for (LONG y = 0; y < kCheckBox; ++y) {
    for (LONG x = 0; x < kCheckBox; ++x) {
      const double dx = static_cast<double>(x) - centre;
      const double dy = static_cast<double>(y) - centre;
      const double distance = std::sqrt(dx * dx + dy * dy);
      if (distance > radius) {
        continue;
      }
      const bool upper_left = dx + dy < 0;
      COLORREF colour = Sys(COLOR_WINDOW);
      if (distance > radius - 1) {
        colour = upper_left ? Sys(COLOR_BTNSHADOW) : Sys(COLOR_BTNHIGHLIGHT);
      } else if (distance > radius - 2) {
        colour = upper_left ? RGB(0, 0, 0) : Sys(COLOR_BTNFACE);
      } else if (checked && distance <= 2.3) {
        colour = dot;
      }
      p.Fill({box.left + x, box.top + y, box.left + x + 1, box.top + y + 1}, colour);
    }
  }
}

void PaintButton(Painter& p, const Window& w, RECT r) {
  const COLORREF text = w.Enabled() ? Sys(COLOR_BTNTEXT) : Sys(COLOR_GRAYTEXT);
  const std::u16string caption = Plain(w.text);
  const DWORD type = w.Type();
  switch (type) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: {
      const LONG top = r.top + (r.bottom - r.top - kCheckBox) / 2;
      const RECT box{r.left, top, r.left + kCheckBox, top + kCheckBox};
      if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
        RadioCircle(p, box, w.check == BST_CHECKED, text);
        p.Text({box.right + 4, r.top, r.right, r.bottom}, caption, 0, text);
        return;
      }
      p.Fill(box, Sys(COLOR_WINDOW));
      p.Sunken(box);
      if (w.check == BST_CHECKED) {
        for (LONG i = 0; i < 3; ++i) {
          p.Line({box.left + 3, box.top + 5 + i}, {box.left + 5, box.top + 7 + i}, text);
          p.Line({box.left + 5, box.top + 7 + i}, {box.left + 10, box.top + 2 + i}, text);
        }
      } else if (w.check == BST_INDETERMINATE) {
        p.Fill(Painter::Inset(box, 3), Sys(COLOR_BTNSHADOW));
      }
      p.Text({box.right + 4, r.top, r.right, r.bottom}, caption, 0, text);
      return;
    }
    case BS_GROUPBOX: {
      const TextBox size = p.Measure(caption);
      const LONG mid = r.top + size.height / 2;
      p.Frame({r.left, mid, r.right, r.bottom}, Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNHIGHLIGHT));
      p.Frame({r.left + 1, mid + 1, r.right, r.bottom}, Sys(COLOR_BTNHIGHLIGHT),
              Sys(COLOR_BTNSHADOW));
      if (!caption.empty()) {
        const RECT label{r.left + 6, r.top, r.left + 10 + size.width, r.top + size.height};
        p.Fill(label, Sys(COLOR_BTNFACE));
        p.Text({label.left + 2, label.top, label.right, label.bottom}, caption, 0, text);
      }
      return;
    }
    default: {
      if (w.pushed) {
        p.Frame(r, RGB(0, 0, 0), RGB(0, 0, 0));
        p.Frame(Painter::Inset(r, 1), Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNSHADOW));
      } else if (type == BS_DEFPUSHBUTTON) {
        p.Frame(r, RGB(0, 0, 0), RGB(0, 0, 0));
        p.Raised(Painter::Inset(r, 1));
      } else {
        p.Raised(r);
      }
      const LONG shift = w.pushed ? 1 : 0;
      p.Text({r.left + shift, r.top + shift, r.right + shift, r.bottom + shift}, caption, 1, text);
      return;
    }
  }
}

// A static control's line: the stock font's height with its leading.
constexpr LONG kStaticLine = 16;

// The text broken into lines no wider than `width`: at its line breaks, and at the blanks between
// words where a line would grow too wide (the blanks at a break are dropped, those within a line
// kept); a word wider than a line is broken between characters.
std::vector<std::u16string> WrapText(Painter& p, std::u16string_view text, LONG width) {
  std::vector<std::u16string> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = std::min(text.find(u'\n', start), text.size());
    std::u16string_view paragraph = text.substr(start, end - start);
    if (!paragraph.empty() && paragraph.back() == u'\r') {
      paragraph.remove_suffix(1);
    }
    const auto fits = [&](std::size_t from, std::size_t to) {
      return p.Measure(paragraph.substr(from, to - from)).width <= width;
    };
    std::size_t line_start = 0;  // the line's first character
    std::size_t line_end = 0;    // the end of its last word that fits
    bool line_empty = true;
    std::size_t at = 0;
    while (at < paragraph.size()) {
      const std::size_t word_end = std::min(paragraph.find(u' ', at), paragraph.size());
      if (fits(line_start, word_end)) {
        line_end = word_end;
        line_empty = false;
      } else if (!line_empty) {
        lines.emplace_back(paragraph.substr(line_start, line_end - line_start));
        line_start = at;
        line_empty = true;
        continue;  // the word again, at the start of the next line
      } else {
        std::size_t cut = at + 1;
        while (cut < word_end && fits(line_start, cut + 1)) {
          ++cut;
        }
        lines.emplace_back(paragraph.substr(line_start, cut - line_start));
        line_start = cut;
        at = cut;
        continue;
      }
      at = word_end;
      while (at < paragraph.size() && paragraph[at] == u' ') {
        ++at;
      }
    }
    if (!line_empty) {
      lines.emplace_back(paragraph.substr(line_start, line_end - line_start));
    } else if (line_start == 0) {
      lines.emplace_back();  // an empty line keeps its place
    }
    if (end == text.size()) {
      break;
    }
    start = end + 1;
  }
  return lines;
}

void PaintStatic(Painter& p, const Window& w, RECT r) {
  const DWORD type = w.style & SS_TYPEMASK;
  if (type == SS_ICON) {
    // An icon as a plain 32 x 32 picture: a framed white square with a blue centre.
    const RECT icon{r.left, r.top, r.left + 32, r.top + 32};
    p.Fill(icon, Sys(COLOR_WINDOW));
    p.Frame(icon, RGB(0, 0, 128), RGB(0, 0, 128));
    p.Fill(Painter::Inset(icon, 10), RGB(0, 0, 128));
    return;
  }
  const int align = type == SS_CENTER ? 1 : type == SS_RIGHT ? 2 : 0;
  const COLORREF text = w.Enabled() ? Sys(COLOR_BTNTEXT) : Sys(COLOR_GRAYTEXT);
  const std::u16string plain = Plain(w.text);
  // SS_LEFT, SS_CENTER and SS_RIGHT wrap their text at the control's width, line under line as
  // far as the control reaches; the other kinds keep one line, cut at the edge.
  if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT) {
    p.Text({r.left, r.top, r.right, std::min(r.bottom, r.top + kStaticLine)}, plain, align, text);
    return;
  }
  LONG top = r.top;
  for (const std::u16string& line : WrapText(p, plain, r.right - r.left)) {
    if (top >= r.bottom) {
      break;
    }
    p.Text({r.left, top, r.right, std::min(r.bottom, top + kStaticLine)}, line, align, text);
    top += kStaticLine;
  }
}

void PaintField(Painter& p, const Window& w, RECT r, std::u16string_view text) {
  p.Fill(r, w.Enabled() ? Sys(COLOR_WINDOW) : Sys(COLOR_BTNFACE));
  p.Sunken(r);
  p.Text({r.left + 4, r.top + 2, r.right - 2, r.bottom - 2}, text, 0,
         w.Enabled() ? Sys(COLOR_WINDOWTEXT) : Sys(COLOR_GRAYTEXT));
}

void PaintCombo(Painter& p, const Window& w, RECT r) {
  r.bottom = std::min(r.bottom, r.top + user::kComboFieldHeight);
  std::u16string text = w.text;
  if ((w.style & 0x3) == CBS_DROPDOWNLIST) {
    text = w.selected >= 0 && w.selected < static_cast<int>(w.items.size())
               ? w.items[static_cast<std::size_t>(w.selected)].text
               : std::u16string();
  }
  PaintField(p, w, r, text);
  const RECT button{r.right - 2 - kArrow, r.top + 2, r.right - 2, r.bottom - 2};
  p.Fill(button, Sys(COLOR_BTNFACE));
  p.Raised(button);
  DownArrow(p, button, w.Enabled() ? RGB(0, 0, 0) : Sys(COLOR_GRAYTEXT));
}

void PaintList(Painter& p, const Window& w, RECT r) {
  p.Fill(r, Sys(COLOR_WINDOW));
  p.Sunken(r);
  LONG y = r.top + 2;
  for (std::size_t i = static_cast<std::size_t>(std::max(0, w.top_index));
       i < w.items.size() && y + kListRow <= r.bottom - 2; ++i, y += kListRow) {
    const bool selected = static_cast<int>(i) == w.selected;
    const RECT row{r.left + 2, y, r.right - 2, y + kListRow};
    if (selected) {
      p.Fill(row, Sys(COLOR_HIGHLIGHT));
    }
    p.Text({row.left + 2, row.top, row.right, row.bottom}, w.items[i].text, 0,
           selected ? Sys(COLOR_HIGHLIGHTTEXT) : Sys(COLOR_WINDOWTEXT));
  }
}

void PaintScrollBar(Painter& p, const Window& w, RECT r) {
  const bool vertical = (w.style & SBS_VERT) != 0;
  p.Fill(r, RGB(224, 224, 224));
  const LONG length = vertical ? r.bottom - r.top : r.right - r.left;
  const LONG side = std::min<LONG>(kArrow, length / 2);
  const RECT first = vertical ? RECT{r.left, r.top, r.right, r.top + side}
                              : RECT{r.left, r.top, r.left + side, r.bottom};
  const RECT last = vertical ? RECT{r.left, r.bottom - side, r.right, r.bottom}
                             : RECT{r.right - side, r.top, r.right, r.bottom};
  for (const RECT& b : {first, last}) {
    p.Fill(b, Sys(COLOR_BTNFACE));
    p.Raised(b);
  }
  const LONG track = length - 2 * side - side;
  const int range = std::max(1, w.scroll_max - w.scroll_min);
  if (track > 0) {
    const LONG at =
        side + static_cast<LONG>(static_cast<std::int64_t>(track) *
                                 std::clamp(w.scroll_pos - w.scroll_min, 0, range) / range);
    const RECT thumb = vertical ? RECT{r.left, r.top + at, r.right, r.top + at + side}
                                : RECT{r.left + at, r.top, r.left + at + side, r.bottom};
    p.Fill(thumb, Sys(COLOR_BTNFACE));
    p.Raised(thumb);
  }
}

void PaintUpDown(Painter& p, RECT r) {
  const LONG mid = (r.top + r.bottom) / 2;
  const RECT up{r.left, r.top, r.right, mid};
  const RECT down{r.left, mid, r.right, r.bottom};
  for (const RECT& b : {up, down}) {
    p.Fill(b, Sys(COLOR_BTNFACE));
    p.Raised(b);
  }
  UpArrow(p, up, RGB(0, 0, 0));
  DownArrow(p, down, RGB(0, 0, 0));
}

// The tab strip of a sheet's frame: one tab per page title above the page area.
void PaintTabs(Painter& p, HWND frame, RECT r) {
  const std::vector<SheetPageInfo> pages = user::SheetPages(frame);
  LONG x = r.left + 6;
  const LONG top = r.top + 6;
  const LONG bottom = r.top + 28;
  p.Line({r.left + 6, bottom - 1}, {r.right - 6, bottom - 1}, Sys(COLOR_BTNHIGHLIGHT));
  for (const SheetPageInfo& page : pages) {
    const std::u16string title = Plain(page.title);
    const LONG width = std::max<LONG>(42, p.Measure(title).width + 12);
    const LONG lift = page.active ? 0 : 2;
    const RECT tab{x, top + lift, x + width, bottom};
    p.Fill(tab, Sys(COLOR_BTNFACE));
    p.Line({tab.left, tab.bottom - 1}, {tab.left, tab.top}, Sys(COLOR_BTNHIGHLIGHT));
    p.Line({tab.left, tab.top}, {tab.right - 1, tab.top}, Sys(COLOR_BTNHIGHLIGHT));
    p.Line({tab.right - 1, tab.top}, {tab.right - 1, tab.bottom}, RGB(0, 0, 0));
    p.Line({tab.right - 2, tab.top + 1}, {tab.right - 2, tab.bottom}, Sys(COLOR_BTNSHADOW));
    if (!page.active) {
      p.Line({tab.left, bottom - 1}, {tab.right, bottom - 1}, Sys(COLOR_BTNHIGHLIGHT));
    }
    p.Text({tab.left + 2, tab.top + 2, tab.right - 2, tab.bottom - 2}, title, 1,
           Sys(COLOR_BTNTEXT));
    x += width;
  }
}

// WM_DRAWITEM for an owner-drawn button, on a DC over its rectangle. Called without the lock.
void DrawOwnerButton(HWND button) {
  HWND parent = nullptr;
  DRAWITEMSTRUCT item{};
  HDC dc = nullptr;
  {
    Lock lock(Tables().mutex);
    Window* w = user::Find(button);
    if (w == nullptr || w->parent == nullptr) {
      return;
    }
    parent = w->parent;
    dc = MakeWindowDc(button, DcKind::kItem);
    item.CtlType = ODT_BUTTON;
    item.CtlID = static_cast<UINT>(w->id);
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = (w->pushed ? ODS_SELECTED : 0) | (w->Enabled() ? 0 : ODS_DISABLED) |
                     (user::Focus() == button ? ODS_FOCUS : 0);
    item.hwndItem = button;
    item.hDC = dc;
    item.rcItem = {0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    Journal("WM_DRAWITEM " + vel::platform::WindowLabel(button) + " -> " + NameOf(dc) + " state " +
            std::to_string(item.itemState));
  }
  SendMessageW(parent, WM_DRAWITEM, static_cast<WPARAM>(item.CtlID),
               reinterpret_cast<LPARAM>(&item));
  Lock lock(Tables().mutex);
  Tables().dcs.erase(reinterpret_cast<std::uintptr_t>(dc));
}

// Paints a window and its visible children; the window itself is painted even when hidden.
void PaintTree(HWND handle, bool root) {
  std::vector<HWND> children;
  bool owner_drawn = false;
  {
    Lock lock(Tables().mutex);
    Window* w = user::Find(handle);
    if (w == nullptr || (!root && !w->Visible())) {
      return;
    }
    Painter p;
    const RECT r = ScreenRect(*w);
    switch (w->kind) {
      case Kind::kButton:
        owner_drawn = w->Type() == BS_OWNERDRAW;
        if (!owner_drawn) {
          PaintButton(p, *w, r);
        }
        break;
      case Kind::kStatic:
        PaintStatic(p, *w, r);
        break;
      case Kind::kEdit:
        PaintField(p, *w, r,
                   (w->style & ES_PASSWORD) != 0 ? std::u16string(w->text.size(), u'*') : w->text);
        break;
      case Kind::kComboBox:
        PaintCombo(p, *w, r);
        break;
      case Kind::kListBox:
        PaintList(p, *w, r);
        break;
      case Kind::kScrollBar:
        PaintScrollBar(p, *w, r);
        break;
      case Kind::kUpDown:
        PaintUpDown(p, r);
        break;
      default:
        p.Fill(r, Sys(COLOR_BTNFACE));
        if (user::IsSheetFrame(handle)) {
          PaintTabs(p, handle, r);
        }
        break;
    }
    children = w->children;
  }
  if (owner_drawn) {
    DrawOwnerButton(handle);
  }
  // The first child is on top, so it is painted last.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    PaintTree(*it, false);
  }
}

// The title bar of a window over the top of its area: its text on the active caption's colour.
// The bar's rectangle (empty for no window).
RECT PaintCaption(HWND window) {
  Lock lock(Tables().mutex);
  Window* w = user::Find(window);
  if (w == nullptr) {
    return RECT{0, 0, 0, 0};
  }
  const RECT area = ScreenRect(*w);
  const RECT bar{area.left, area.top, area.right, area.top + kCaptionHeight};
  Painter p;
  p.Fill(bar, kCaptionColour);
  p.Text({bar.left + 5, bar.top, bar.right - 5, bar.bottom}, Plain(w->text), 0, RGB(255, 255, 255));
  return bar;
}

}  // namespace
}  // namespace vel::platform::gdi

namespace vel::platform {

Image PaintWindowTree(HWND window) {
  RECT area{0, 0, 0, 0};
  {
    gdi::Lock lock(gdi::Tables().mutex);
    user::Window* w = user::Find(window);
    if (w == nullptr) {
      return {};
    }
    area = gdi::ScreenRect(*w);
  }
  gdi::PaintTree(window, true);
  return PageImage(area);
}

Image PaintWindowWithCaption(HWND window) {
  Image body = PaintWindowTree(window);
  if (body.width == 0) {
    return body;
  }
  // The bar is drawn over the top of the window's own area, already copied, and cut out again.
  const RECT bar = gdi::PaintCaption(window);
  if (bar.bottom <= bar.top) {
    return body;
  }
  Image caption = PageImage(bar);
  if (caption.width != body.width) {
    return body;
  }
  caption.height += body.height;
  caption.pixels.insert(caption.pixels.end(), body.pixels.begin(), body.pixels.end());
  return caption;
}

int PaintMarkedWindows() {
  int drawn = 0;
  for (HWND window : TakePaintMarks()) {
    user::Window* w = user::Find(window);
    if (w != nullptr && w->kind == user::Kind::kButton && w->Type() == BS_OWNERDRAW &&
        user::ReallyVisible(*w)) {
      gdi::DrawOwnerButton(window);
      ++drawn;
    }
  }
  return drawn;
}

void InstallPaintStep() {
  SetPaintHook(&PaintMarkedWindows);
}

}  // namespace vel::platform
