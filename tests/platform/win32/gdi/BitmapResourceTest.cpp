// Bitmap resources of a module: monochrome and colour DIBs, and malformed ones refused.
#include <gmock/gmock.h>

#include <cstring>

#include "platform/win32/loader.h"
#include "platform/win32/resources.h"
#include "tests/platform/win32/gdi/GdiTestSupport.h"

namespace vel::test {
namespace {

using BitmapResourceTest = GdiTest;

// Writes little-endian, low byte first, the order the header fields need.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
}
void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// A DIB: header, colour table (RGB triples), rows bottom row first.
std::vector<std::uint8_t> Dib(int width,
                              int height,
                              int bits,
                              const std::vector<COLORREF>& table,
                              const std::vector<std::vector<std::uint8_t>>& rows_bottom_up) {
  std::vector<std::uint8_t> out;
  // Writes a 40-byte BITMAPINFOHEADER: size, width, a positive height (so rows run bottom-up), one
  // plane and the bit count, then no compression and zeros for the image size and resolutions.
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(width));
  Put32(out, static_cast<std::uint32_t>(height));
  Put16(out, 1);
  Put16(out, static_cast<std::uint16_t>(bits));
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  // biClrUsed is the table size, so a table shorter than the bit depth allows can be written on
  // purpose.
  Put32(out, static_cast<std::uint32_t>(table.size()));
  Put32(out, 0);
  // Each entry takes four bytes: blue, green, red, then a zero.
  for (COLORREF c : table) {
    out.push_back(GetBValue(c));
    out.push_back(GetGValue(c));
    out.push_back(GetRValue(c));
    out.push_back(0);
  }
  for (const auto& row : rows_bottom_up) {
    std::vector<std::uint8_t> padded = row;
    // Each row is padded to a multiple of 4 bytes. The 4-bit rows of three pixels take two bytes
    // and grow to 4, so that DIB is 40 + 16 + 8 = 64 bytes.
    padded.resize((row.size() + 3) / 4 * 4, 0);
    out.insert(out.end(), padded.begin(), padded.end());
  }
  return out;
}

TEST_F(BitmapResourceTest, OneBitStaysMonochromeAndFourBitsBecomeColour) {
  // 3 x 2, one bit: top row 1 0 1, bottom row 0 1 1; entry 0 black, entry 1 white.
  const auto mono = Dib(3, 2, 1, {RGB(0, 0, 0), RGB(255, 255, 255)}, {{0x60}, {0xA0}});
  // 3 x 2, four bits: top row entries 1 2 3, bottom row 0 1 0.
  const auto colour = Dib(3, 2, 4, {RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)},
                          {{0x01, 0x00}, {0x12, 0x30}});
  // Dropping 3 bytes leaves 61 of the 64 that the rows need, the numbers in the journal line
  // below.
  auto truncated = colour;
  truncated.resize(truncated.size() - 3);
  // Its one row byte 0x05 gives pixel 0 entry 0 and pixel 1 entry 5, but the table has only one
  // entry.
  auto bad_entry = Dib(2, 1, 4, {RGB(0, 0, 0)}, {{0x05}});

  platform::VirtualModule module;
  module.path = u"C:\\test\\gdires.dll";
  auto add = [&](std::uint16_t id, std::vector<std::uint8_t> bytes) {
    platform::VirtualModule::Resource resource;
    resource.type = {platform::kRtBitmap, nullptr};
    resource.name = {id, nullptr};
    resource.bytes = std::move(bytes);
    module.resources.push_back(std::move(resource));
  };
  add(1, mono);
  add(2, colour);
  add(3, truncated);
  add(4, bad_entry);
  platform::RegisterVirtualModule(module);
  // The registered module is found by its base name.
  HMODULE resources = LoadLibraryW(u"gdires");
  ASSERT_NE(resources, nullptr);

  HBITMAP one = LoadBitmapW(resources, MAKEINTRESOURCEW(1));
  HBITMAP four = LoadBitmapW(resources, MAKEINTRESOURCEW(2));
  ASSERT_NE(one, nullptr);
  ASSERT_NE(four, nullptr);
  BITMAP info{};
  GetObjectW(one, sizeof info, &info);
  EXPECT_EQ(info.bmBitsPixel, 1);
  EXPECT_EQ(info.bmWidth, 3);
  EXPECT_EQ(info.bmHeight, 2);
  GetObjectW(four, sizeof info, &info);
  // The 4-bit DIB is widened to 32 bits per pixel, while the 1-bit one keeps 1 bit.
  EXPECT_EQ(info.bmBitsPixel, 32);
  // Rows lists the top row first. The mono DIB's second row byte, 0xA0, is its top row and gives
  // bits 1 0 1; 0x60 gives 0 1 1 for the bottom row.
  EXPECT_EQ(Rows(platform::BitmapImage(one), {{RGB(0, 0, 0), '0'}, {RGB(255, 255, 255), '1'}}),
            (std::vector<std::string>{"101", "011"}));
  // The nibbles of 0x12 0x30 give entries 1 2 3 on top, and those of 0x01 0x00 give 0 1 0 below.
  EXPECT_EQ(Rows(platform::BitmapImage(four), {{RGB(0, 0, 0), 'k'},
                                               {RGB(255, 0, 0), 'r'},
                                               {RGB(0, 255, 0), 'g'},
                                               {RGB(0, 0, 255), 'b'}}),
            (std::vector<std::string>{"rgb", "krk"}));

  EXPECT_EQ(LoadBitmapW(resources, MAKEINTRESOURCEW(3)), nullptr);
  EXPECT_EQ(LoadBitmapW(resources, MAKEINTRESOURCEW(4)), nullptr);
  // Id 9 has no resource at all. The journal reasons below cover only the two malformed resources.
  EXPECT_EQ(LoadBitmapW(resources, MAKEINTRESOURCEW(9)), nullptr);
  const auto journal = platform::GdiJournal();
  EXPECT_THAT(journal, testing::Contains("LoadBitmapW(3) -> null (rows end at byte 64 of 61)"));
  EXPECT_THAT(journal, testing::Contains(
                           "LoadBitmapW(4) -> null (pixel (1, 0) names colour-table entry 5)"));
  DeleteObject(one);
  DeleteObject(four);
  FreeLibrary(resources);
  platform::UnregisterVirtualModule(module.path);
}

// A bitmap resource is decoded once and handed out as copies: drawing into one loaded bitmap
// leaves the next load as the resource has it, and a module loaded again with other bytes under
// the same name gives its own pixels.
TEST_F(BitmapResourceTest, LoadsAreCopiesOfTheirResource) {
  // Row bytes 0x01 and 0x10 give the pixel pairs 0 1 and 1 0, so the two resources differ only in
  // order.
  const auto red_green = Dib(2, 1, 4, {RGB(255, 0, 0), RGB(0, 255, 0)}, {{0x01}});
  const auto green_red = Dib(2, 1, 4, {RGB(255, 0, 0), RGB(0, 255, 0)}, {{0x10}});
  const std::vector<std::pair<COLORREF, char>> names{
      {RGB(255, 0, 0), 'r'}, {RGB(0, 255, 0), 'g'}, {RGB(0, 0, 255), 'b'}};
  // Each install registers a module under the same path and resource id. This lets the second
  // install show whether anything decoded from the first is reused.
  auto install = [](const std::vector<std::uint8_t>& bytes) {
    platform::VirtualModule module;
    module.path = u"C:\\test\\gdicache.dll";
    platform::VirtualModule::Resource resource;
    resource.type = {platform::kRtBitmap, nullptr};
    resource.name = {7, nullptr};
    resource.bytes = bytes;
    module.resources.push_back(std::move(resource));
    platform::RegisterVirtualModule(module);
    return LoadLibraryW(u"gdicache");
  };
  HMODULE module = install(red_green);
  ASSERT_NE(module, nullptr);
  HBITMAP first = LoadBitmapW(module, MAKEINTRESOURCEW(7));
  ASSERT_NE(first, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, first);
  SetPixel(dc, 0, 0, RGB(0, 0, 255));
  // The old bitmap goes back before the DC is deleted, so first is no longer selected when it is
  // deleted later.
  SelectObject(dc, old);
  DeleteDC(dc);
  HBITMAP second = LoadBitmapW(module, MAKEINTRESOURCEW(7));
  EXPECT_EQ(Rows(platform::BitmapImage(first), names), (std::vector<std::string>{"bg"}));
  // The second load shows the resource's own pixels, not the edited pixels of first.
  EXPECT_EQ(Rows(platform::BitmapImage(second), names), (std::vector<std::string>{"rg"}));
  DeleteObject(first);
  DeleteObject(second);
  FreeLibrary(module);
  platform::UnregisterVirtualModule(u"C:\\test\\gdicache.dll");

  module = install(green_red);
  HBITMAP other = LoadBitmapW(module, MAKEINTRESOURCEW(7));
  // After unregistering and installing other bytes, the same name and id give the new order.
  EXPECT_EQ(Rows(platform::BitmapImage(other), names), (std::vector<std::string>{"gr"}));
  DeleteObject(other);
  FreeLibrary(module);
  platform::UnregisterVirtualModule(u"C:\\test\\gdicache.dll");
}

}  // namespace
}  // namespace vel::test
