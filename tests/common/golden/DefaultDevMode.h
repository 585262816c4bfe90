// The default DEVMODE record of the printer "Vel Laser" (driver "vel-laser"): 2884 bytes, every
// byte not listed below is 0.
//
// Regenerate: run vel_common_ui_tests with VEL_DUMP_DEFAULT_DEVMODE=1 and
// --gtest_filter='*DefaultRecordEqualsTheGolden*'; the test prints the record's non-zero runs in
// this form. Check each row against the record's layout (common/DevModeLayout.h) before taking it.
#pragma once

#include <cstdint>
#include <vector>

namespace vel::test::golden {

struct Run {
  std::uint32_t offset;
  std::vector<std::uint8_t> bytes;
};

inline const std::vector<Run>& DefaultDevMode() {
  static const std::vector<Run> runs = {
      // 0: dmDeviceName "Vel Laser"
      {0, {'V', 0, 'e', 0, 'l', 0, ' ', 0, 'L', 0, 'a', 0, 's', 0, 'e', 0, 'r', 0}},
      // 64: dmSpecVersion 0x401, dmDriverVersion 14, dmSize 220, dmDriverExtra 2664
      {64, {0x01, 0x04, 0x0E, 0x00, 0xDC, 0x00, 0x68, 0x0A}},
      // 72: dmFields DM_FORMNAME | DM_DUPLEX | DM_COLOR = 0x11800
      {72, {0x00, 0x18, 0x01, 0x00}},
      // 78: dmPaperSize 1 (Letter)
      {78, {0x01, 0x00}},
      // 92: dmColor 2, dmDuplex 1
      {92, {0x02, 0x00, 0x01, 0x00}},
      // 102: dmFormName "Letter"
      {102, {'L', 0, 'e', 0, 't', 0, 't', 0, 'e', 0, 'r', 0}},
      // 220: total size 2884, header size 80
      {220, {0x44, 0x0B, 0x00, 0x00, 0x50, 0x00, 0x00, 0x00}},
      // 228: model name "vel-laser"
      {228, {'v', 0, 'e', 0, 'l', 0, '-', 0, 'l', 0, 'a', 0, 's', 0, 'e', 0, 'r', 0}},
      // 292: format word 4, revision word 46, blob size 2560; the blob from 304 is empty
      {292, {0x04, 0x00, 0x00, 0x00, 0x2E, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00}},
      // 2864: tail size 16; the tail from 2868 is empty
      {2864, {0x10, 0x00, 0x00, 0x00}},
  };
  return runs;
}

}  // namespace vel::test::golden
