// A golden object graph written to a file through a file writer in the binary stream format. The
// UI flavour's and the render flavour's tests both write it and read it back, so the two builds of
// the framework are shown to read what the other writes.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "framework/core/GPersistableLong.h"
#include "framework/core/MPersistentComposite.h"

namespace vel::test {

// A composite (key 5, serial 0x11) holding one GPersistableLong (-2, serial 0x22) added twice.
inline MPersistentComposite* MakeFileGraph() {
  auto* composite = new MPersistentComposite(5);
  composite->SetSerialNumber(0x11);
  auto* value = new GPersistableLong(-2);
  value->SetSerialNumber(0x22);
  composite->Add(value);
  composite->Add(value);
  return composite;
}

// Whether `object` is a restored MakeFileGraph: the composite's key and serial number, its one
// child held twice (two references), with its value and serial number.
inline ::testing::AssertionResult IsFileGraph(const RWCollectable* object) {
  const auto* graph = dynamic_cast<const MPersistentComposite*>(object);
  if (graph == nullptr) {
    return ::testing::AssertionFailure() << "not a composite";
  }
  if (graph->GetKey() != 5 || graph->SerialNumber() != 0x11 || graph->Count() != 2 ||
      graph->ChildAt(0) != graph->ChildAt(1)) {
    return ::testing::AssertionFailure() << "composite key " << graph->GetKey() << ", serial "
                                         << graph->SerialNumber() << ", " << graph->Count()
                                         << " children";
  }
  const auto* value = dynamic_cast<const GPersistableLong*>(graph->ChildAt(0));
  if (value == nullptr || value->GetValue() != -2 || value->SerialNumber() != 0x22 ||
      value->References() != 1) {
    return ::testing::AssertionFailure() << "the child is not the value -2 held twice";
  }
  return ::testing::AssertionSuccess();
}

// The file that `*stream << MakeFileGraph()` writes through a binary-format (kind 1) file writer.
// Regenerate by writing MakeFileGraph() that way and checking each field against the comments.
inline constexpr std::string_view kFileGraphGolden =
    "3A F0 02"     // new object, class 752 (MPersistentComposite)
    "7B"           // '{'
    "01 00 00 00"  //   root part: class version 1
    "05 00 00 00"  //              key 5
    "11 00 00 00"  //              serial number 0x11
    "01 00 00 00"  //   composite class version 1
    "02 00 00 00"  //   two children
    "3A 09 03"     //   new object, class 777 (GPersistableLong)
    "7B"           //   '{'
    "01 00 00 00"  //     root part: class version 1
    "00 00 00 00"  //                key 0
    "22 00 00 00"  //                serial number 0x22
    "01 00 00 00"  //     class version 1
    "FE FF FF FF"  //     value -2
    "7D"           //   '}'
    "40 02 00 00 00"  // the second child: object 2 again (0 is nil, 1 the composite)
    "7D";          // '}'

}  // namespace vel::test
