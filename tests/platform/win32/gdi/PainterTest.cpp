// The painter of window trees and the paint step of the scripted user: a dialog with every plain
// control and an owner-drawn button that draws through WM_DRAWITEM.
#include <gmock/gmock.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/win32/loader.h"
#include "platform/win32/resources.h"
#include "platform/win32/user/ScriptedUser.h"
#include "platform/win32/user/UserFixture.h"
#include "platform/win32/user/UserScript.h"
#include "platform/win32/user/compstui.h"
#include "tests/platform/win32/gdi/GdiTestSupport.h"
#include "tests/support/DialogTemplateBuilder.h"
#include "tests/support/TempDir.h"

namespace vel::test {
namespace {

// Control ids shared by the template and the dialog procedure: the owner-drawn picture button, the
// Refresh button whose click invalidates it, and a plain button that the first test hides before
// painting.
constexpr int kPicture = 2021;
constexpr int kRefresh = 10;
constexpr int kHidden = 11;

// Passed to each dialog as its creation parameter and kept in DWLP_USER; `draws` counts the
// WM_DRAWITEM calls for the picture and `states` keeps each call's itemState, so tests can tell
// how many paints reached the owner draw and in what state.
struct DrawRecord {
  int draws = 0;
  std::vector<UINT> states;
};

// The owner-drawn button draws a framed blue square with a yellow triangle, making and deleting
// its own pen and brush; a click on "Refresh" invalidates it.
INT_PTR CALLBACK PictureProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  // The pointer is stored before anything else so that later messages can find the DrawRecord. The
  // rest fills combo box 104 with two sizes and selects index 1, fills list box 105 with two trays
  // and selects index 0, and checks box 101.
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lparam);
    SendDlgItemMessageW(dialog, 104, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Letter"));
    SendDlgItemMessageW(dialog, 104, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"A4"));
    SendDlgItemMessageW(dialog, 104, CB_SETCURSEL, 1, 0);
    SendDlgItemMessageW(dialog, 105, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Tray 1"));
    SendDlgItemMessageW(dialog, 105, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Tray 2"));
    SendDlgItemMessageW(dialog, 105, LB_SETCURSEL, 0, 0);
    CheckDlgButton(dialog, 101, BST_CHECKED);
    return TRUE;
  }
  // This is read for every message, but only the WM_DRAWITEM branch dereferences it.
  auto* record = reinterpret_cast<DrawRecord*>(GetWindowLongPtrW(dialog, DWLP_USER));
  // For WM_DRAWITEM, wparam is the control id, so only the picture button is drawn here; any other
  // message falls through to FALSE.
  if (message == WM_DRAWITEM && wparam == kPicture) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
    ++record->draws;
    record->states.push_back(item->itemState);
    // Three objects are made for each draw and all are deleted before returning. The tests expect
    // LiveGdiObjects to be 0 afterwards, so a skipped DeleteObject would show up there.
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
    HGDIOBJ old_pen = SelectObject(item->hDC, pen);
    HGDIOBJ old_brush = SelectObject(item->hDC, brush);
    // Fills the whole item rectangle with blue inside a one-pixel black outline. The journal line
    // checked below records this call as (0, 0, 90, 65), in the item DC's own coordinates.
    Rectangle(item->hDC, item->rcItem.left, item->rcItem.top, item->rcItem.right,
              item->rcItem.bottom);
    SelectObject(item->hDC, yellow);
    // Points are relative to the item's top-left. At y 25 the two slanted edges lie at x 15 and x
    // 45, so the test's point (30, 25) falls inside the yellow fill.
    const POINT triangle[] = {{10, 30}, {30, 10}, {50, 30}};
    Polygon(item->hDC, triangle, 3);
    // The original pen and brush go back in before the deletes, so none of the three objects is
    // still selected in the DC when it is deleted.
    SelectObject(item->hDC, old_pen);
    SelectObject(item->hDC, old_brush);
    DeleteObject(pen);
    DeleteObject(brush);
    DeleteObject(yellow);
    return TRUE;
  }
  // Refresh only marks the picture invalid, with no erase. Nothing is drawn until a paint runs,
  // which the paint-step tests rely on.
  if (message == WM_COMMAND && LOWORD(wparam) == kRefresh) {
    InvalidateRect(GetDlgItem(dialog, kPicture), nullptr, FALSE);
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(wparam) == IDOK) {
    EndDialog(dialog, IDOK);
    return TRUE;
  }
  // Every other message returns FALSE and is left to the default dialog handling.
  return FALSE;
}

// Builds the 260 by 150 dialog-unit template used by most tests. It holds one control of each
// standard class plus the owner-drawn button, 60 by 40 units at (130, 8).
DialogTemplateBuilder PictureTemplate() {
  using B = DialogTemplateBuilder;
  constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
  DialogTemplateBuilder builder(WS_POPUP | WS_CAPTION | DS_SETFONT, u"Picture", 0, 0, 260, 150);
  builder.Font(8, u"MS Sans Serif")
      .Item(IDOK, B::kButton, u"OK", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 200, 8, 50, 14)
      .Item(kRefresh, B::kButton, u"&Refresh", kChild | WS_TABSTOP, 200, 26, 50, 14)
      .Item(kHidden, B::kButton, u"Hidden", kChild | BS_PUSHBUTTON, 200, 44, 50, 14)
      .Item(100, B::kButton, u"Options", kChild | BS_GROUPBOX, 4, 4, 120, 60)
      .Item(101, B::kButton, u"Collate", kChild | BS_AUTOCHECKBOX | WS_TABSTOP, 10, 16, 80, 10)
      .Item(102, B::kButton, u"Draft", kChild | BS_AUTORADIOBUTTON, 10, 30, 80, 10)
      .Item(103, B::kStatic, u"Copies:", kChild, 10, 46, 40, 8)
      .Item(106, B::kEdit, u"12", kChild | WS_TABSTOP, 52, 44, 30, 12)
      .Item(104, B::kComboBox, u"", kChild | CBS_DROPDOWNLIST | WS_TABSTOP, 4, 70, 90, 60)
      .Item(105, B::kListBox, u"", kChild | WS_TABSTOP, 100, 70, 60, 40)
      .Item(107, B::kScrollBar, u"", kChild | SBS_HORZ, 4, 120, 150, 10)
      .Item(kPicture, B::kButton, u"", kChild | BS_OWNERDRAW, 130, 8, 60, 40);
  return builder;
}

class PainterTest : public GdiTest {
 protected:
  // Both the GDI and windowing fixtures are reset on entry and on exit, so windows and objects
  // never carry over between tests. TearDown also removes the paint hook before the final GDI
  // reset.
  void SetUp() override {
    GdiTest::SetUp();
    platform::ResetWindowing();
  }
  void TearDown() override {
    platform::ResetWindowing();
    platform::SetPaintHook(nullptr);
    GdiTest::TearDown();
  }

  // Every test gets a fresh template and a zeroed record. The record's address is the dialog's
  // lparam, and as a fixture member it outlives every dialog the test creates.
  DialogTemplateBuilder template_ = PictureTemplate();
  DrawRecord record_;
};

TEST_F(PainterTest, APaintedDialogGivesTheSamePngEveryTime) {
  HWND dialog =
      CreateDialogIndirectParamW(nullptr, static_cast<LPCDLGTEMPLATEW>(template_.Template()),
                                 nullptr, PictureProc, reinterpret_cast<LPARAM>(&record_));
  ASSERT_NE(dialog, nullptr);
  ShowWindow(GetDlgItem(dialog, kHidden), SW_HIDE);
  // Cleared after creation, so the journal holds only the calls made by the two paints.
  platform::ClearGdiJournal();
  const platform::Image first = platform::PaintWindowTree(dialog);
  const platform::Image second = platform::PaintWindowTree(dialog);
  // At the 8-point template font, 260 dialog units across become 390 pixels; by the same measure
  // the picture's 60 by 40 units become the 90 by 65 seen in the journal.
  ASSERT_EQ(first.width, 390);  // 260 dialog units
  ASSERT_EQ(first.height, 243);
  const std::vector<std::uint8_t> png = platform::EncodePng(first);
  EXPECT_EQ(png, platform::EncodePng(second));

  // The owner-drawn button drew through WM_DRAWITEM on a DC over its own rectangle, and left
  // nothing behind.
  EXPECT_EQ(record_.draws, 2);
  // Each draw reported itemState 0, meaning no ODS_ flag was set for a plain tree paint.
  EXPECT_EQ(record_.states, (std::vector<UINT>{0, 0}));
  const auto journal = platform::GdiJournal();
  EXPECT_THAT(journal, testing::Contains("WM_DRAWITEM item 2021 -> item 2021 state 0"));
  EXPECT_THAT(journal, testing::Contains("Rectangle(item 2021, 0, 0, 90, 65) -> (0, 0, 90, 65) "
                                         "pen pen 1 brush brush 1"));
  // Zero live objects shows that the procedure deleted its pen and brushes and that the painter
  // gave back every DC it used.
  EXPECT_EQ(platform::LiveGdiObjects(), 0);
  EXPECT_TRUE(platform::GdiFaults().empty());
  // Picture pixels: the button's inside is blue, its triangle yellow; the hidden button was not
  // painted (face colour where it would be).
  RECT picture{};
  GetWindowRect(GetDlgItem(dialog, kPicture), &picture);
  RECT frame{};
  GetWindowRect(dialog, &frame);
  // Window rectangles are in screen coordinates. Subtracting the dialog's top-left gives positions
  // in the painted image, whose origin is the dialog window's corner.
  const LONG left = picture.left - frame.left;
  const LONG top = picture.top - frame.top;
  // (5, 50) lies inside the outline but below the triangle, so it is blue; (0, 0) is on the black
  // pen outline.
  EXPECT_EQ(first.At(left + 5, top + 50), RGB(0, 0, 255));
  EXPECT_EQ(first.At(left + 30, top + 25), RGB(255, 255, 0));
  EXPECT_EQ(first.At(left, top), RGB(0, 0, 0));
  // About 200 dialog units across (300 pixels) is where the hidden button sits. It was hidden with
  // SW_HIDE, so the painter skipped it and the dialog face shows there.
  EXPECT_EQ(first.At(300 + 30, 66 + 5), GetSysColor(COLOR_BTNFACE));

  // A person can open the file; pngcheck accepts it.
  TempDir folder;
  const std::string path = folder.File("picture.png");
  ASSERT_TRUE(platform::WritePng(first, path));
  std::ifstream file(path, std::ios::binary);
  const std::vector<std::uint8_t> written((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
  EXPECT_EQ(written, png);
  // std::system returns 0 only if the pngcheck program ran and accepted the file; -q and the
  // redirect keep its output quiet.
  EXPECT_EQ(std::system(("pngcheck -q " + path + " >/dev/null").c_str()), 0);
  DestroyWindow(dialog);
}

TEST_F(PainterTest, ThePaintStepDrawsInvalidatedOwnerDrawnButtons) {
  // Installed before the dialog runs, so that Paint() and the paint done before each action draw
  // whatever is invalid.
  platform::InstallPaintStep();
  platform::ScriptedUser user;
  std::vector<std::string> errors;
  user.SetErrorSink([&](const std::string& error) { errors.push_back(error); });
  user.OnDialog(u"Picture", [&](platform::ScriptedUser& u) {
    // Draws are counted from the value on entry, since showing the dialog may already have drawn
    // the picture.
    const int shown = record_.draws;
    u.Click(kRefresh);  // invalidates the picture
    EXPECT_EQ(record_.draws, shown);
    u.Paint();
    EXPECT_EQ(record_.draws, shown + 1);
    // The first Paint validated the picture, so a second one has nothing left to draw.
    u.Paint();  // nothing is marked any more
    EXPECT_EQ(record_.draws, shown + 1);
    u.Click(kRefresh);
    // Refresh left the picture invalid; Check paints that first, so the count has risen by the
    // time the check is done.
    u.Check(101, false);  // the next action paints first
    EXPECT_EQ(record_.draws, shown + 2);
    u.Ok();
  });
  // The call is modal and returns only after the handler's Ok ends the dialog with IDOK, so every
  // expectation inside the handler has run by then.
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, static_cast<LPCDLGTEMPLATEW>(template_.Template()),
                                    nullptr, PictureProc, reinterpret_cast<LPARAM>(&record_)),
            IDOK);
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(platform::LiveGdiObjects(), 0);
}

// A radio button's box is round: its corners show the face and its edge the sunken ring; checked,
// the centre holds the dot. A window with its title bar gets the text on the caption's colour
// above the same picture.
TEST_F(PainterTest, RadioButtonsAreRoundAndTheCaptionIsAboveTheWindow) {
  HWND dialog =
      CreateDialogIndirectParamW(nullptr, static_cast<LPCDLGTEMPLATEW>(template_.Template()),
                                 nullptr, PictureProc, reinterpret_cast<LPARAM>(&record_));
  ASSERT_NE(dialog, nullptr);
  RECT radio{};
  GetWindowRect(GetDlgItem(dialog, 102), &radio);
  RECT frame{};
  GetWindowRect(dialog, &frame);
  const LONG left = radio.left - frame.left;
  // The round box is 13 pixels high and centred vertically in its control. For a control 15 pixels
  // high, for example, (15 - 13) / 2 puts the box 1 pixel below the control's top.
  const LONG top = radio.top - frame.top + (radio.bottom - radio.top - 13) / 2;
  const platform::Image clear = platform::PaintWindowTree(dialog);
  CheckDlgButton(dialog, 102, BST_CHECKED);
  const platform::Image checked = platform::PaintWindowTree(dialog);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // The box spans offsets 0 to 12. Its four corners lie outside the circle, so they must show the
  // face colour.
  for (const POINT corner : {POINT{0, 0}, POINT{12, 0}, POINT{0, 12}, POINT{12, 12}}) {
    EXPECT_EQ(clear.At(left + corner.x, top + corner.y), face) << corner.x << " " << corner.y;
  }
  // The middle of the left edge shows the shadow, the middle of the right edge the highlight, and
  // the centre the window colour until the button is checked, when the dot in text colour covers
  // it.
  EXPECT_EQ(clear.At(left, top + 6), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(clear.At(left + 12, top + 6), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(clear.At(left + 6, top + 6), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(checked.At(left + 6, top + 6), GetSysColor(COLOR_BTNTEXT));

  const platform::Image captioned = platform::PaintWindowWithCaption(dialog);
  ASSERT_EQ(captioned.width, checked.width);
  ASSERT_GT(captioned.height, checked.height);
  // The caption bar is the extra height, and the client picture sits below it, which is why the
  // checked dot is found at bar + top.
  const int bar = captioned.height - checked.height;
  EXPECT_EQ(captioned.At(2, bar / 2), RGB(0, 0, 128));
  int lettering = 0;
  for (int x = 0; x < captioned.width; ++x) {
    // Counts white pixels along the bar's middle row; any white there is the title's lettering
    // drawn on the caption colour.
    lettering += captioned.At(x, bar / 2) == RGB(255, 255, 255) ? 1 : 0;
  }
  EXPECT_GT(lettering, 0);  // "Picture"
  EXPECT_EQ(captioned.At(left + 6, bar + top + 6), GetSysColor(COLOR_BTNTEXT));
  DestroyWindow(dialog);
}

// A static text longer than its control wraps at the blanks, line under line, as far as the
// control reaches; one without word wrap keeps its one line.
TEST_F(PainterTest, LongStaticTextsWrapUnlessTheyMayNot) {
  using B = DialogTemplateBuilder;
  constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
  const char16_t* text = u"This text is far too long for one line of its control";
  const struct {
    DWORD style;
    bool wraps;
  } kCases[] = {{SS_LEFT, true}, {SS_CENTER, true}, {SS_RIGHT, true}, {SS_LEFTNOWORDWRAP, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.style);
    DialogTemplateBuilder builder(WS_POPUP | DS_SETFONT, u"Texts", 0, 0, 120, 60);
    builder.Font(8, u"MS Sans Serif").Item(200, B::kStatic, text, kChild | c.style, 4, 4, 80, 40);
    HWND dialog =
        CreateDialogIndirectParamW(nullptr, static_cast<LPCDLGTEMPLATEW>(builder.Template()),
                                   nullptr, PictureProc, reinterpret_cast<LPARAM>(&record_));
    ASSERT_NE(dialog, nullptr);
    RECT box{};
    GetWindowRect(GetDlgItem(dialog, 200), &box);
    RECT frame{};
    GetWindowRect(dialog, &frame);
    const platform::Image image = platform::PaintWindowTree(dialog);
    // The text's pixels in each band of one line's height (16), and right of the control.
    const auto ink = [&](LONG top, LONG bottom, LONG left, LONG right) {
      int count = 0;
      for (LONG y = top; y < bottom; ++y) {
        for (LONG x = left; x < right; ++x) {
          count += image.At(x - frame.left, y - frame.top) == GetSysColor(COLOR_BTNTEXT) ? 1 : 0;
        }
      }
      return count;
    };
    EXPECT_GT(ink(box.top, box.top + 16, box.left, box.right), 0);
    EXPECT_EQ(ink(box.top + 16, box.top + 32, box.left, box.right) > 0, c.wraps);
    // Nothing may be inked right of the control, so the unwrapped line is cut at the control's
    // edge instead of spilling over.
    EXPECT_EQ(ink(box.top, box.bottom, box.right, frame.right), 0);
    DestroyWindow(dialog);
  }
}

TEST_F(PainterTest, WindowDcsCoverTheWindowsRectangleOfThePageImage) {
  HWND dialog =
      CreateDialogIndirectParamW(nullptr, static_cast<LPCDLGTEMPLATEW>(template_.Template()),
                                 nullptr, PictureProc, reinterpret_cast<LPARAM>(&record_));
  HWND button = GetDlgItem(dialog, kRefresh);
  RECT r{};
  GetWindowRect(button, &r);
  // The button's DC has its origin at the button's top-left and is cut to the button. The
  // oversized fill therefore colours only the button, and GetPixel outside it returns CLR_INVALID.
  HDC dc = GetDC(button);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT everything{-100, -100, 1000, 1000};
  FillRect(dc, &everything, red);  // cut to the button
  DeleteObject(red);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, -1, 0), CLR_INVALID);
  EXPECT_EQ(ReleaseDC(button, dc), 1);
  // Reads one screen row that is one pixel wider than the button on each side. Columns 1 and
  // width-2 are the button's edges and must be red; columns 0 and width-1 lie outside it and must
  // not be.
  const platform::Image around = platform::PageImage({r.left - 1, r.top, r.right + 1, r.top + 1});
  EXPECT_NE(around.At(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(around.At(1, 0), RGB(255, 0, 0));
  EXPECT_EQ(around.At(around.width - 2, 0), RGB(255, 0, 0));
  EXPECT_NE(around.At(around.width - 1, 0), RGB(255, 0, 0));
  EXPECT_EQ(platform::LiveGdiObjects(), 0);
  DestroyWindow(dialog);
}

// The pages need no handling of their own: TRUE for WM_INITDIALOG, FALSE otherwise.
INT_PTR CALLBACK SheetPageProc(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

// At INIT it adds pages 201 and 202, with templates found by id in the module loaded as
// paintpages, through pfnComPropSheet. At GET_INFO_HEADER it sets the sheet's title. It returns 1
// for every reason.
LONG CALLBACK TwoPageSheet(PPROPSHEETUI_INFO info, LPARAM lparam) {
  if (info->Reason == PROPSHEETUI_REASON_INIT) {
    for (WORD id : {201, 202}) {
      PROPSHEETPAGEW page{};
      page.dwSize = sizeof(PROPSHEETPAGEW);
      page.hInstance = GetModuleHandleW(u"paintpages");
      page.pszTemplate = MAKEINTRESOURCEW(id);
      page.pfnDlgProc = SheetPageProc;
      info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW,
                            reinterpret_cast<LPARAM>(&page), 0);
    }
  } else if (info->Reason == PROPSHEETUI_REASON_GET_INFO_HEADER) {
    auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lparam);
    header->pTitle = const_cast<LPWSTR>(u"Paint Printer");
  }
  return 1;
}

TEST_F(PainterTest, ASheetFrameShowsOneTabPerPageWithTheActiveOneRaised) {
  platform::VirtualModule module;
  module.path = u"C:\\test\\paintpages.dll";
  // Each page becomes an RT_DIALOG resource with an integer name. The captions Basics and Paper
  // name the tabs, and ActivatePage selects a tab by that caption.
  for (WORD id : {201, 202}) {
    DialogTemplateBuilder page(WS_CHILD | DS_CONTROL, id == 201 ? u"Basics" : u"Paper", 0, 0, 200,
                               120);
    page.Item(10, DialogTemplateBuilder::kButton, u"Collate", BS_AUTOCHECKBOX, 10, 10, 80, 10);
    platform::VirtualModule::Resource resource;
    resource.type = {platform::kRtDialog, nullptr};
    resource.name = {id, nullptr};
    resource.bytes = page.Bytes();
    module.resources.push_back(resource);
  }
  platform::RegisterVirtualModule(module);
  HMODULE pages = LoadLibraryW(u"paintpages");
  ASSERT_NE(pages, nullptr);

  platform::ScriptedUser user;
  platform::Image first;
  platform::Image second;
  user.OnSheet([&](platform::ScriptedUser& u) {
    // Takes the target's parent when it has one, so the painted tree is the whole sheet frame
    // including the tab row.
    HWND frame = GetParent(u.Target()) != nullptr ? GetParent(u.Target()) : u.Target();
    first = platform::PaintWindowTree(frame);
    u.ActivatePage(u"Paper");
    second = platform::PaintWindowTree(frame);
    u.Cancel();
  });
  DWORD result = 0;
  CommonPropertySheetUIW(nullptr, TwoPageSheet, 0, &result);
  ASSERT_GT(first.width, 0);
  // The active tab's top edge is the highlight at y 6 and the other's two pixels lower; with the
  // second page active the two swap.
  const COLORREF white = GetSysColor(COLOR_BTNHIGHLIGHT);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // Index i stands for x = i + 6. It is 'A' where the highlight lies at y 6 (the raised, active
  // tab), 'o' where it lies at y 8 (a lowered tab), and '.' elsewhere.
  auto tab_tops = [&](const platform::Image& image) {
    std::string tops;
    for (int x = 6; x < 200; ++x) {
      tops += image.At(x, 6) == white ? 'A' : image.At(x, 8) == white ? 'o' : '.';
    }
    return tops;
  };
  const std::string with_first = tab_tops(first);
  const std::string with_second = tab_tops(second);
  // The first index that is not 'A' ends the active first tab, which must be at least 41 pixels
  // wide. Right after it the second tab reads 'o'; with the second page active, the two readings
  // swap.
  const auto first_tab = with_first.find_first_not_of('A');
  ASSERT_NE(first_tab, std::string::npos);
  EXPECT_GE(first_tab, 41u);
  EXPECT_EQ(with_first[first_tab + 1], 'o');
  EXPECT_EQ(with_second[1], 'o');
  EXPECT_EQ(with_second[first_tab + 1], 'A');
  // x 3 lies left of the page area, where the sheet's face colour shows.
  EXPECT_EQ(first.At(3, 100), face);
  EXPECT_NE(platform::EncodePng(first), platform::EncodePng(second));
  FreeLibrary(pages);
  // Removes the registered module so that later tests do not find paintpages.
  platform::ResetLoaderFixture();
}

// What a command invalidated is painted before the script goes on, with or without `paint`: the
// picture after a command shows its effect.
TEST_F(PainterTest, AScriptPaintsWhatWasInvalidated) {
  platform::InstallPaintStep();
  // One script has an explicit paint and one does not. The record is shared across both runs,
  // which is why draws are counted from `before`.
  for (const char* commands : {"  click 10\n  paint\n", "  click 10\n"}) {
    SCOPED_TRACE(commands);
    platform::ScriptedUser user;
    std::vector<std::string> errors;
    user.SetErrorSink([&](const std::string& error) { errors.push_back(error); });
    platform::Script script;
    std::string error;
    ASSERT_TRUE(platform::ParseUserScript(
        std::string("on dialog \"Picture\"\n") + commands + "  ok\nend\n", script, error))
        << error;
    platform::RunUserScript(script, user);
    const int before = record_.draws;
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, static_cast<LPCDLGTEMPLATEW>(template_.Template()),
                                      nullptr, PictureProc, reinterpret_cast<LPARAM>(&record_)),
              IDOK);
    // Exactly one draw in each run: the picture invalidated by the click is painted once before
    // the script moves on to ok.
    EXPECT_EQ(record_.draws, before + 1);
    EXPECT_TRUE(errors.empty());
  }
}

}  // namespace
}  // namespace vel::test
