// The DEVMODE record of the document settings: the default record against its golden, the
// checks, the merges, the conversions to and from the settings composite, the blob and the
// printer's stored record. Runs in both flavours, over the stand-in spooler's forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iomanip>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "common/DevModeLayout.h"
#include "common/GDocumentSettings.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GConfiguration.h"
#include "framework/core/GRangeAttribute.h"
#include "framework/core/GResourceMapping.h"
#include "framework/core/GResourceMappingList.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/GValueAttribute.h"
#include "platform/spooler/PrinterStore.h"
#include "tests/common/DriverFixture.h"
#include "tests/common/golden/DefaultDevMode.h"

namespace {

namespace dm = vel::devmode;
using vel::test::DriverFixture;

// Reads dmFormName into a UTF-16 string. It stops at the first zero or after the 32 characters the
// array holds, so a name that fills the array with no terminator is still read without running
// past it.
std::u16string FormName(const DEVMODEW& record) {
  std::u16string name;
  for (int i = 0; i < 32 && record.dmFormName[i] != 0; ++i) {
    name.push_back(record.dmFormName[i]);
  }
  return name;
}

// Zeroes the whole array first, then copies at most 31 characters at two bytes each, so the last
// character stays zero and the name is always terminated. "No Such Form" has 12 characters, so 24
// bytes are copied.
void SetFormName(DEVMODEW& record, const std::u16string& name) {
  std::memset(record.dmFormName, 0, sizeof record.dmFormName);
  std::memcpy(record.dmFormName, name.data(), std::min<std::size_t>(name.size(), 31) * 2);
}

// Answers the value of the attribute under the key. It answers -1 when the key is absent or holds
// something other than a GValueAttribute, so a comparison with a real value fails instead of
// crashing.
std::int32_t SettingValue(const GAttributeComposite& settings, std::uint32_t key) {
  const auto* value = dynamic_cast<const GValueAttribute*>(settings.FindByKey(key));
  return value != nullptr ? value->GetValue() : -1;
}

class DocumentSettingsTest : public DriverFixture {
 protected:
  // Views a byte vector as a DEVMODEW in place, so writes through the reference change the vector.
  // The vector must reach every field the caller touches.
  DEVMODEW& As(std::vector<std::uint8_t>& bytes) {
    return *reinterpret_cast<DEVMODEW*>(bytes.data());
  }
  // The DEVMODE id of the n-th tray mapping.
  std::int16_t TrayDevModeId(std::uint32_t n) {
    // The child is cast and dereferenced with no check, so the n-th child of the tray list must
    // exist and be a GResourceMapping. The id is narrowed to the 16-bit type of dmDefaultSource.
    return static_cast<std::int16_t>(
        dynamic_cast<GResourceMapping*>(object_->GetTrayMappingList()->ChildAt(n))->GetDevModeId());
  }
  // Tests cast this attribute to the type they expect and change it in place. The change holds on
  // the driver object for the rest of that test.
  GBaseObject* PrinterAttribute(std::uint32_t key) {
    return object_->GetPrinterConfiguration()->FindByKey(key);
  }
};

// --- The default record ------------------------------------------------------------------------

TEST_F(DocumentSettingsTest, DefaultRecordEqualsTheGolden) {
  // The golden is built as runs of bytes laid over an all-zero buffer of kRecordSize, and is
  // compared byte for byte with this copy of the object's record.
  const std::vector<std::uint8_t> record = RecordCopy();
  std::vector<std::uint8_t> expected(dm::kRecordSize, 0);
  for (const auto& run : vel::test::golden::DefaultDevMode()) {
    std::memcpy(expected.data() + run.offset, run.bytes.data(), run.bytes.size());
  }
  // Setting this variable prints the record in the golden's own run format, so a changed default
  // can be pasted back into the golden.
  if (std::getenv("VEL_DUMP_DEFAULT_DEVMODE") != nullptr) {
    for (std::size_t i = 0; i < record.size();) {
      if (record[i] == 0) {
        ++i;
        continue;
      }
      std::size_t end = i;
      // A run starts at a nonzero byte and goes on across single zeros until two zeros in a row or
      // the end. So bytes 01 00 02 00 00 at offset 0 print as {0, {0x01, 0x00, 0x02}}. Offsets
      // print in decimal because std::dec is restored after each byte.
      while (end < record.size() && (record[end] != 0 || (end + 1 < record.size() && record[end + 1] != 0))) {
        ++end;
      }
      std::cout << "      {" << i << ", {";
      for (std::size_t j = i; j < end; ++j) {
        std::cout << (j > i ? ", " : "") << "0x" << std::hex << std::setw(2) << std::setfill('0')
                  << int(record[j]) << std::dec;
      }
      std::cout << "}},\n";
      i = end;
    }
  }
  // ASSERT stops at the first differing byte and names its offset, rather than reporting every
  // byte after it.
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(int(record[i]), int(expected[i])) << "first difference at byte " << i;
  }
  // A record built from the defaults, not loaded from the printer, has loaded flag 0 and matches
  // itself.
  EXPECT_EQ(Settings().GetLoadedFlag(), 0);
  EXPECT_EQ(Settings().RestoreSettings(), nullptr) << "the default blob is empty";
  EXPECT_EQ(Settings().MatchesRecord(&Record()), 1);
}

// --- Validation ---------------------------------------------------------------------------------

struct ValidateCase {
  const char* name;
  // Edits the copied default record before it is validated.
  std::function<void(DEVMODEW&)> change;
  // Passed as Validate's third argument: 0 stops at the first failing field, 1 checks every field
  // and collects all their bits.
  std::int32_t check_all;
  std::int32_t valid;
  // The DM_ bits of the failing fields. For example 0x1801 is DM_COLOR, DM_DUPLEX and
  // DM_ORIENTATION together, and 0xC is DM_PAPERLENGTH with DM_PAPERWIDTH.
  std::uint32_t bits;
};

TEST_F(DocumentSettingsTest, ValidateChecksEachFieldInOrder) {
  // Read before the table because the lambdas capture it by value; a real tray's DEVMODE id is a
  // valid dmDefaultSource.
  const std::int16_t tray = TrayDevModeId(0);
  // A spec version below 0x30A, or a dmSize below 68, is refused with no field bits even when
  // every field is checked. Spec version 0x30A skips the collate and form-name checks. With dmSize
  // 86 the record ends just before dmCopies, so the bad copies and colour written there are never
  // read.
  const std::vector<ValidateCase> cases = {
      {"the default record", [](DEVMODEW&) {}, 0, 1, 0},
      {"spec version below 0x30A", [](DEVMODEW& r) { r.dmSpecVersion = 0x309; r.dmOrientation = 9; r.dmFields |= DM_ORIENTATION; }, 1, 0, 0},
      {"dmSize below 68", [](DEVMODEW& r) { r.dmSize = 66; }, 1, 0, 0},
      {"orientation 3", [](DEVMODEW& r) { r.dmFields |= DM_ORIENTATION; r.dmOrientation = 3; }, 0, 0, 0x1},
      {"orientation 2", [](DEVMODEW& r) { r.dmFields |= DM_ORIENTATION; r.dmOrientation = 2; }, 0, 1, 0},
      {"class -4 alone", [](DEVMODEW& r) { r.dmFields |= DM_PRINTQUALITY; r.dmPrintQuality = -4; }, 0, 1, 0},
      {"a dpi value alone is no class", [](DEVMODEW& r) { r.dmFields |= DM_PRINTQUALITY; r.dmPrintQuality = 600; }, 0, 0, 0x400},
      {"a resolution pair of the printer", [](DEVMODEW& r) { r.dmFields |= DM_PRINTQUALITY | DM_YRESOLUTION; r.dmPrintQuality = 1200; r.dmYResolution = 600; }, 0, 1, 0},
      {"a pair the printer lacks", [](DEVMODEW& r) { r.dmFields |= DM_PRINTQUALITY | DM_YRESOLUTION; r.dmPrintQuality = 600; r.dmYResolution = 1200; }, 0, 0, 0x2400},
      {"paper length", [](DEVMODEW& r) { r.dmFields |= DM_PAPERLENGTH; }, 0, 0, 0xC},
      {"paper width", [](DEVMODEW& r) { r.dmFields |= DM_PAPERWIDTH; }, 0, 0, 0xC},
      {"paper Legal (mapped)", [](DEVMODEW& r) { r.dmFields |= DM_PAPERSIZE; r.dmPaperSize = 5; }, 0, 1, 0},
      {"paper Letter Small (not mapped)", [](DEVMODEW& r) { r.dmFields |= DM_PAPERSIZE; r.dmPaperSize = 2; }, 0, 0, 0x2},
      {"paper beyond the forms", [](DEVMODEW& r) { r.dmFields |= DM_PAPERSIZE; r.dmPaperSize = 999; }, 0, 0, 0x2},
      {"source of a tray", [tray](DEVMODEW& r) { r.dmFields |= DM_DEFAULTSOURCE; r.dmDefaultSource = tray; }, 0, 1, 0},
      {"source 15 (form source)", [](DEVMODEW& r) { r.dmFields |= DM_DEFAULTSOURCE; r.dmDefaultSource = 15; }, 0, 0, 0x200},
      {"source unknown", [](DEVMODEW& r) { r.dmFields |= DM_DEFAULTSOURCE; r.dmDefaultSource = 999; }, 0, 0, 0x200},
      {"copies 0", [](DEVMODEW& r) { r.dmFields |= DM_COPIES; r.dmCopies = 0; }, 0, 0, 0x100},
      {"copies 999", [](DEVMODEW& r) { r.dmFields |= DM_COPIES; r.dmCopies = 999; }, 0, 1, 0},
      {"colour 3", [](DEVMODEW& r) { r.dmColor = 3; }, 0, 0, 0x800},
      {"duplex 3", [](DEVMODEW& r) { r.dmDuplex = 3; }, 0, 1, 0},
      {"duplex 4", [](DEVMODEW& r) { r.dmDuplex = 4; }, 0, 0, 0x1000},
      {"collate 1 on a collating device", [](DEVMODEW& r) { r.dmFields |= DM_COLLATE; r.dmCollate = 1; }, 0, 1, 0},
      {"collate 2", [](DEVMODEW& r) { r.dmFields |= DM_COLLATE; r.dmCollate = 2; }, 0, 0, 0x8000},
      {"form name in other case", [](DEVMODEW& r) { SetFormName(r, u"LEGAL"); }, 0, 1, 0},
      {"form name unknown", [](DEVMODEW& r) { SetFormName(r, u"No Such Form"); }, 0, 0, 0x10000},
      {"collate and form name not checked in old records", [](DEVMODEW& r) { r.dmSpecVersion = 0x30A; r.dmFields |= DM_COLLATE; r.dmCollate = 2; SetFormName(r, u"No Such Form"); }, 1, 1, 0},
      {"check-all 0 stops at the first failure", [](DEVMODEW& r) { r.dmFields |= DM_ORIENTATION; r.dmOrientation = 3; r.dmColor = 3; r.dmDuplex = 4; }, 0, 0, 0x1},
      {"check-all 1 collects every failure", [](DEVMODEW& r) { r.dmFields |= DM_ORIENTATION; r.dmOrientation = 3; r.dmColor = 3; r.dmDuplex = 4; }, 1, 0, 0x1801},
      {"fields beyond a short dmSize are absent", [](DEVMODEW& r) { r.dmSize = 86; r.dmFields |= DM_COPIES; r.dmCopies = 0; r.dmColor = 3; }, 1, 1, 0},
  };
  // Each case edits a fresh copy of the default record, so no change carries over to the next
  // case.
  for (const ValidateCase& c : cases) {
    std::vector<std::uint8_t> bytes = RecordCopy();
    c.change(As(bytes));
    // Preset to a nonzero value so that the expected 0 proves Validate writes the bits even for a
    // record that passes.
    std::uint32_t bits = 0xDEAD;
    EXPECT_EQ(Settings().Validate(nullptr, &As(bytes), c.check_all, &bits), c.valid) << c.name;
    EXPECT_EQ(bits, c.bits) << c.name;
  }
}

// Quality classes -4 to -1 pick resolution groups in order. Where there are fewer than four
// groups, the highest classes fall on the last group.
TEST_F(DocumentSettingsTest, ResolutionClassesRepeatTheLastGroupWhereFewerExist) {
  struct Expect {
    std::int16_t quality;
    std::int16_t x;
    std::int16_t y;
  };
  // The fixture has three groups: 300 x 300, 600 x 600, 1200 x 600.
  for (const Expect& e : {Expect{-4, 300, 300}, Expect{-3, 600, 600}, Expect{-2, 1200, 600},
                          Expect{-1, 1200, 600}}) {
    std::int16_t x = 0;
    std::int16_t y = 0;
    ASSERT_EQ(Settings().ResolutionFromQualityClass(e.quality, &x, &y), 1) << e.quality;
    EXPECT_EQ(x, e.x) << e.quality;
    EXPECT_EQ(y, e.y) << e.quality;
  }
  // With two groups, -4 picks the first and -1 the second.
  GBaseObject* groups = PrinterAttribute(vel::key::kSupportedModes);
  // The supported modes must be a composite; its third child is the 1200 x 600 group.
  auto* composite = dynamic_cast<GAttributeComposite*>(groups);
  ASSERT_NE(composite, nullptr);
  // RemoveObject hands the removed child back, and it is deleted here. Only the 300 x 300 and 600
  // x 600 groups remain.
  delete composite->RemoveObject(composite->ChildAt(2));
  std::int16_t x = 0;
  std::int16_t y = 0;
  ASSERT_EQ(Settings().ResolutionFromQualityClass(-4, &x, &y), 1);
  EXPECT_EQ(x, 300);
  ASSERT_EQ(Settings().ResolutionFromQualityClass(-1, &x, &y), 1);
  EXPECT_EQ(x, 600);
  // Zero and a positive dpi such as 600 are not classes, so the call answers 0.
  EXPECT_EQ(Settings().ResolutionFromQualityClass(0, &x, &y), 0);
  EXPECT_EQ(Settings().ResolutionFromQualityClass(600, &x, &y), 0);
}

// --- Merging ------------------------------------------------------------------------------------

struct FieldCase {
  const char* name;
  // The DM_ flags that mark the field. Print quality also needs DM_YRESOLUTION because it is set
  // as a pair.
  std::uint32_t bits;
  // A pointer to the SHORT member under test, so one loop body can read and write any of the
  // fields.
  SHORT DEVMODEW::*field;
  SHORT own_value;
  SHORT incoming_value;
};

TEST_F(DocumentSettingsTest, AFieldMergesOnlyWhenBothRecordsFlagIt) {
  const std::vector<FieldCase> cases = {
      {"orientation", DM_ORIENTATION, &DEVMODEW::dmOrientation, 1, 2},
      {"paper size", DM_PAPERSIZE, &DEVMODEW::dmPaperSize, 1, 5},
      {"source", DM_DEFAULTSOURCE, &DEVMODEW::dmDefaultSource, TrayDevModeId(0),
       TrayDevModeId(1)},
      {"copies", DM_COPIES, &DEVMODEW::dmCopies, 1, 7},
      {"colour", DM_COLOR, &DEVMODEW::dmColor, 2, 1},
      {"duplex", DM_DUPLEX, &DEVMODEW::dmDuplex, 1, 2},
      {"collate", DM_COLLATE, &DEVMODEW::dmCollate, 0, 1},
      {"print quality", DM_PRINTQUALITY | DM_YRESOLUTION, &DEVMODEW::dmPrintQuality, 300, 600},
  };
  // Which record carries the field's flag: only ours, only the incoming one, or both.
  enum Flagged { kOwnOnly, kIncomingOnly, kBoth };
  for (const FieldCase& c : cases) {
    for (const Flagged flagged : {kOwnOnly, kIncomingOnly, kBoth}) {
      // Drops the object's settings so that a case does not inherit the changes of the one before
      // it.
      object_->DropDocumentSettings();
      DEVMODEW& own = Record();
      own.*c.field = c.own_value;
      // The Y resolution follows print quality, so the print-quality values 300 and 600 form the
      // printer's 300 x 300 and 600 x 600 pairs. For the other fields this only copies the default
      // quality.
      own.dmYResolution = own.dmPrintQuality;
      // Only kIncomingOnly leaves our record without the flag.
      own.dmFields = flagged == kIncomingOnly ? own.dmFields & ~c.bits : own.dmFields | c.bits;
      std::vector<std::uint8_t> bytes = RecordCopy();
      DEVMODEW& in = As(bytes);
      in.*c.field = c.incoming_value;
      in.dmYResolution = in.dmPrintQuality;
      in.dmFields = flagged == kOwnOnly ? in.dmFields & ~c.bits : in.dmFields | c.bits;
      // The incoming form name is unflagged so that a form-name merge cannot rewrite dmPaperSize
      // and hide the paper-size result.
      in.dmFields &= ~DM_FORMNAME;
      std::uint32_t size = 0;
      // Answers 1 because the incoming record is a copy of ours with the same private part; size
      // receives kRecordSize.
      EXPECT_EQ(Settings().MergePublic(&in, &size), 1) << c.name;
      EXPECT_EQ(size, dm::kRecordSize);
      // The incoming value wins only when both records flag the field. For example, copies stays 1
      // unless both flag DM_COPIES, and then it becomes 7.
      EXPECT_EQ(Record().*c.field, flagged == kBoth ? c.incoming_value : c.own_value)
          << c.name << " flagged " << flagged;
    }
  }
}

TEST_F(DocumentSettingsTest, MergedValuesMustPassTheirChecks) {
  struct Refused {
    const char* name;
    std::uint32_t bit;
    SHORT DEVMODEW::*field;
    SHORT value;
  };
  // A value that no field can hold is replaced by its field's rule before it is merged (the table
  // of those is below); these are values of the field that the printer does not have.
  for (const Refused& c : {Refused{"unmapped paper", DM_PAPERSIZE, &DEVMODEW::dmPaperSize, 2},
                           Refused{"form source", DM_DEFAULTSOURCE, &DEVMODEW::dmDefaultSource, 15}}) {
    object_->DropDocumentSettings();
    // Our record flags the field, so the merge would take the incoming value if that value passed
    // its check.
    Record().dmFields |= c.bit;
    const SHORT before = Record().*c.field;
    std::vector<std::uint8_t> bytes = RecordCopy();
    As(bytes).*c.field = c.value;
    // The form name is unflagged so the paper value is judged on its own.
    As(bytes).dmFields &= ~DM_FORMNAME;
    // A null size pointer is accepted when the size is not wanted.
    Settings().MergePublic(&As(bytes), nullptr);
    // Paper 2 and source 15 both fail Validate in the table above, so the field keeps the value it
    // had.
    EXPECT_EQ(Record().*c.field, before) << c.name;
  }
}

// The answer says whether the incoming private part may be taken: 1 for a copy of our own record,
// 0 once dmDriverExtra or dmDriverVersion differ from ours.
TEST_F(DocumentSettingsTest, MergeAnswersWhetherThePrivatePartMayBeTaken) {
  std::vector<std::uint8_t> bytes = RecordCopy();
  EXPECT_EQ(Settings().MergePublic(&As(bytes), nullptr), 1);
  As(bytes).dmDriverExtra = 2644;
  EXPECT_EQ(Settings().MergePublic(&As(bytes), nullptr), 0);
  bytes = RecordCopy();
  As(bytes).dmDriverVersion = 13;
  EXPECT_EQ(Settings().MergePublic(&As(bytes), nullptr), 0);
  bytes = RecordCopy();
  // 0x300 is below the 0x30A that Validate refuses, so even the size output is left untouched.
  As(bytes).dmSpecVersion = 0x300;
  std::uint32_t size = 77;
  EXPECT_EQ(Settings().MergePublic(&As(bytes), &size), 0);
  EXPECT_EQ(size, 77u) << "an old record is not merged at all";
}

// One form-name merge: our paper and form, the incoming flags, paper and form, and then the paper,
// form and flags our record must hold afterwards.
struct FormCase {
  const char* name;
  SHORT own_paper;
  std::u16string own_form;
  std::uint32_t in_bits;  // of DM_PAPERSIZE | DM_FORMNAME
  SHORT in_paper;
  std::u16string in_form;
  SHORT paper;
  std::u16string form;
  std::uint32_t bits;  // DM_PAPERSIZE | DM_FORMNAME after the merge
};

TEST_F(DocumentSettingsTest, FormNameMergeTakesEachBranch) {
  const std::uint32_t both = DM_PAPERSIZE | DM_FORMNAME;
  // Traces two rows. In "in's paper is refused", our Letter is at position 1 and the incoming
  // record flags both with paper 2, which is not mapped, and form Legal. So our record takes Legal
  // at its position 5 with only DM_FORMNAME flagged. In "our form is unknown", Gone has no
  // position, so paper 1 stays and only DM_PAPERSIZE remains flagged.
  const std::vector<FormCase> cases = {
      {"in names a form without paper", 1, u"Letter", DM_FORMNAME, 0, u"Legal", 1, u"Legal",
       DM_FORMNAME},
      {"in's paper equals ours: the paper wins", 1, u"Letter", both, 1, u"Legal", 1, u"Letter",
       both},
      {"in's paper is refused: the form's position", 1, u"Letter", both, 2, u"Legal", 5, u"Legal",
       DM_FORMNAME},
      {"same position: in's spelling", 1, u"Letter", both, 1, u"LETTER", 1, u"LETTER", both},
      {"in's form is unknown", 1, u"Letter", both, 1, u"Gone", 1, u"Letter", both},
      {"our form elsewhere: its position", 5, u"Letter", 0, 0, u"", 1, u"Letter", DM_FORMNAME},
      {"our form elsewhere, in keeps the paper", 5, u"Letter", DM_PAPERSIZE, 5, u"", 5, u"Letter",
       DM_PAPERSIZE},
      {"our form is unknown", 1, u"Gone", 0, 0, u"", 1, u"Gone", DM_PAPERSIZE},
  };
  for (const FormCase& c : cases) {
    object_->DropDocumentSettings();
    DEVMODEW& own = Record();
    // Our record flags both, so each case decides which of the two flags survive.
    own.dmFields |= both;
    own.dmPaperSize = c.own_paper;
    SetFormName(own, c.own_form);
    std::vector<std::uint8_t> bytes = RecordCopy();
    DEVMODEW& in = As(bytes);
    // Replaces only the incoming paper and form flags and keeps every other flag of the copy.
    in.dmFields = (in.dmFields & ~both) | c.in_bits;
    in.dmPaperSize = c.in_paper;
    SetFormName(in, c.in_form);
    Settings().MergePublic(&in, nullptr);
    EXPECT_EQ(Record().dmPaperSize, c.paper) << c.name;
    EXPECT_EQ(FormName(Record()), c.form) << c.name;
    EXPECT_EQ(Record().dmFields & both, c.bits) << c.name;
  }
}

// On a device that collates, the fix-up flags DM_COLLATE and turns the default into 1.
TEST_F(DocumentSettingsTest, CollateFixUpFollowsTheDevice) {
  Settings().FixCollate();
  EXPECT_NE(Record().dmFields & DM_COLLATE, 0u);
  EXPECT_EQ(Record().dmCollate, 1);
  // 7 is neither 0 nor 1, so it becomes 1 again.
  Record().dmCollate = 7;
  Settings().FixCollate();
  EXPECT_EQ(Record().dmCollate, 1);
  Record().dmCollate = 0;
  Settings().FixCollate();
  EXPECT_EQ(Record().dmCollate, 0) << "a valid choice stays";
  // Switching the printer's collate capability off in place makes the fix-up clear both the flag
  // and the value, even for a record asking for 1.
  auto* collates = dynamic_cast<GValueAttribute*>(PrinterAttribute(vel::key::kDeviceCollates));
  ASSERT_NE(collates, nullptr);
  collates->SetValue(0);
  Record().dmCollate = 1;
  Settings().FixCollate();
  EXPECT_EQ(Record().dmFields & DM_COLLATE, 0u);
  EXPECT_EQ(Record().dmCollate, 0);
}

// --- Conversions --------------------------------------------------------------------------------

TEST_F(DocumentSettingsTest, DuplexFollowsTheOrientationBothWays) {
  struct Case {
    std::int32_t orientation;  // setting 265
    std::int32_t duplex;       // setting 253
    // DEVMODE orientation: 1 is portrait, 2 is landscape.
    SHORT dm_orientation;
    SHORT dm_duplex;
  };
  // The duplex setting is relative to the orientation. In portrait, 1 gives dmDuplex 3 and 2 gives
  // 2; in landscape the two swap. 180 reads as portrait and 270 as landscape, and duplex 0 gives
  // dmDuplex 1.
  for (const Case& c : {Case{0, 1, 1, 3}, Case{0, 2, 1, 2}, Case{90, 1, 2, 2}, Case{90, 2, 2, 3},
                        Case{180, 0, 1, 1}, Case{270, 1, 2, 2}}) {
    // A fresh composite holding only the orientation and duplex settings.
    GAttributeComposite settings(0);
    settings.Add(new GValueAttribute(static_cast<std::uint16_t>(c.orientation),
                                     vel::key::kOrientation));
    settings.Add(new GValueAttribute(static_cast<std::uint16_t>(c.duplex), vel::key::kDuplex));
    Settings().SettingsToPublic(&settings, &Record());
    EXPECT_EQ(Record().dmOrientation, c.dm_orientation) << c.orientation;
    EXPECT_EQ(Record().dmDuplex, c.dm_duplex) << c.orientation << " " << c.duplex;
    // And back: the record's duplex in its orientation gives the setting again.
    GAttributeComposite back(0);
    // The reverse composite starts with the orientation, so PublicToSettings turns the record's
    // duplex into a setting relative to it.
    back.Add(new GValueAttribute(static_cast<std::uint16_t>(c.orientation),
                                 vel::key::kOrientation));
    ASSERT_EQ(Settings().PublicToSettings(&Record(), &back), 1);
    EXPECT_EQ(SettingValue(back, vel::key::kDuplex), c.duplex) << c.orientation;
    EXPECT_EQ(SettingValue(back, vel::key::kOrientation), c.orientation)
        << "a turned orientation stays turned";
  }
}

TEST_F(DocumentSettingsTest, SettingsToPublicWritesFlaggedFieldsAndClearsMissingOnes) {
  GAttributeComposite settings(0);
  // Sets copies, colour mode 4, the second tray and a 600 x 600 page resolution. There is no
  // orientation, paper, duplex or collate setting.
  settings.Add(new GValueAttribute(6, vel::key::kRequestedCopies));
  settings.Add(new GValueAttribute(4, vel::key::kColourMode));
  auto* tray = dynamic_cast<GResourceMapping*>(object_->GetTrayMappingList()->ChildAt(1));
  // The setting holds the tray's item id, which SettingsToPublic turns into the tray's DEVMODE id.
  settings.Add(new GValueAttribute(static_cast<std::uint16_t>(tray->GetItemId()),
                                   vel::key::kTraySelection));
  auto* page = new GAttributeComposite(vel::key::kPageStartGroup);
  page->Add(new GValueAttribute(600, vel::key::kResolutionX));
  page->Add(new GValueAttribute(600, vel::key::kResolutionY));
  settings.Add(page);
  Settings().SettingsToPublic(&settings, &Record());
  const DEVMODEW& r = Record();
  // dmFields is replaced whole rather than ORed with the old flags. The default record's
  // orientation, paper and duplex flags are gone, while DM_COLLATE stays with value 0.
  EXPECT_EQ(r.dmFields, DM_COPIES | DM_COLOR | DM_DEFAULTSOURCE | DM_PRINTQUALITY |
                            DM_YRESOLUTION | DM_COLLATE);
  EXPECT_EQ(r.dmCopies, 6);
  // Colour mode 4 writes dmColor 1; the other way round, dmColor 1 gives mode 4.
  EXPECT_EQ(r.dmColor, 1);
  EXPECT_EQ(r.dmDefaultSource, tray->GetDevModeId());
  EXPECT_EQ(r.dmPrintQuality, 600);
  EXPECT_EQ(r.dmCollate, 0) << "no collate setting";
}

TEST_F(DocumentSettingsTest, PublicToSettingsTakesOrientationOnlyAmongTheAllowedValues) {
  auto* allowed = dynamic_cast<GAttributeComposite*>(PrinterAttribute(vel::key::kAllowedOrientations));
  ASSERT_NE(allowed, nullptr);
  // Without 270, a turned landscape falls back to 90.
  delete allowed->RemoveByKey(270);
  GAttributeComposite settings(0);
  settings.Add(new GValueAttribute(180, vel::key::kOrientation));
  Record().dmFields |= DM_ORIENTATION;
  Record().dmOrientation = 2;
  // Landscape with the setting at 180 gives 90 because 270 is not allowed, and the setting then
  // reads 90.
  Settings().PublicToSettings(&Record(), &settings);
  EXPECT_EQ(SettingValue(settings, vel::key::kOrientation), 90);
  // Portrait gives 0 whatever the setting held before.
  Record().dmOrientation = 1;
  Settings().PublicToSettings(&Record(), &settings);
  EXPECT_EQ(SettingValue(settings, vel::key::kOrientation), 0);
}

TEST_F(DocumentSettingsTest, PublicToSettingsMapsPaperFormAndColour) {
  GAttributeComposite settings(0);
  // The settings start at mode 0, so the test sees PublicToSettings write the colour mode.
  settings.Add(new GValueAttribute(0, vel::key::kColourMode));
  Record().dmFields |= DM_PAPERSIZE;
  Record().dmPaperSize = 5;  // Legal
  SetFormName(Record(), u"Legal");
  Record().dmColor = 1;
  ASSERT_EQ(Settings().PublicToSettings(&Record(), &settings), 1);
  std::uint16_t legal = 5;
  // The id is converted in place: DeviceMediaIdFromPaperId takes it by reference and answers 1.
  // legal then holds the media id the paper setting must show.
  ASSERT_EQ(object_->DeviceMediaIdFromPaperId(legal), 1);
  EXPECT_EQ(SettingValue(settings, vel::key::kPaperId), legal);
  EXPECT_EQ(SettingValue(settings, vel::key::kColourMode), 4);
  // A paper named twice, by the paper size and by another form, is the paper size, as the spooler
  // and the sheets read it; an unknown form alone gives the default media.
  SetFormName(Record(), u"Letter");
  Settings().PublicToSettings(&Record(), &settings);
  EXPECT_EQ(SettingValue(settings, vel::key::kPaperId), legal);
  SetFormName(Record(), u"Gone");
  // No paper flag and an unknown form name.
  Record().dmFields &= ~DM_PAPERSIZE;
  Record().dmColor = 2;
  Settings().PublicToSettings(&Record(), &settings);
  EXPECT_EQ(SettingValue(settings, vel::key::kPaperId), object_->GetDefaultPaperId());
  EXPECT_EQ(SettingValue(settings, vel::key::kColourMode), 3) << "the printer has no colour";
}

TEST_F(DocumentSettingsTest, PublicColourSetsTheJobOptionsColourSwitch) {
  // A blob that asks for grey pictures in its job options, merged with records of either colour:
  // the switch the back ends read follows dmColor, in the job options where the document start
  // takes it from.
  for (const SHORT colour : {2, 1}) {
    GAttributeComposite settings(0);
    // Colour mode 4 is present, so the record's colour is applied to the job options.
    settings.Add(new GValueAttribute(4, vel::key::kColourMode));
    auto* options = new GAttributeComposite(vel::key::kJobOptions);
    options->Add(new GValueAttribute(1, vel::key::kGreyPictures));
    settings.Add(options);
    Record().dmColor = colour;
    ASSERT_EQ(Settings().PublicToSettings(&Record(), &settings), 1);
    // dmColor 2 sets the grey-pictures switch to 0, and dmColor 1 sets it to 1.
    EXPECT_EQ(SettingValue(*options, vel::key::kGreyPictures), colour == 2 ? 0 : 1);
    EXPECT_EQ(options->Count(), 1u) << "changed in place";
  }
  // Job options without the switch get it for colour; for monochrome its absence (grey) stays. A
  // record without DM_COLOR, or settings without a colour mode, leave the settings alone.
  GAttributeComposite settings(0);
  settings.Add(new GValueAttribute(4, vel::key::kColourMode));
  auto* options = new GAttributeComposite(vel::key::kJobOptions);
  // The job options start empty.
  settings.Add(options);
  Record().dmColor = 1;
  Settings().PublicToSettings(&Record(), &settings);
  // With dmColor 1 no switch is added, since its absence already means grey.
  EXPECT_EQ(options->FindByKey(vel::key::kGreyPictures), nullptr);
  Record().dmColor = 2;
  Settings().PublicToSettings(&Record(), &settings);
  // With dmColor 2 the switch is added with value 0.
  EXPECT_EQ(SettingValue(*options, vel::key::kGreyPictures), 0);
  GAttributeComposite no_mode(0);
  // Settings without a colour mode get no switch.
  Settings().PublicToSettings(&Record(), &no_mode);
  EXPECT_EQ(no_mode.FindByKey(vel::key::kGreyPictures), nullptr);
  // With DM_COLOR cleared, dmColor 1 is ignored and the switch keeps 0.
  Record().dmFields &= ~DM_COLOR;
  Record().dmColor = 1;
  Settings().PublicToSettings(&Record(), &settings);
  EXPECT_EQ(SettingValue(*options, vel::key::kGreyPictures), 0);
}

// --- The blob -----------------------------------------------------------------------------------

TEST_F(DocumentSettingsTest, StoredSettingsRestoreWithThePublicFieldsMerged) {
  // CreateDefaultAttributes answers a new composite, owned here.
  const std::unique_ptr<GAttributeComposite> defaults(object_->CreateDefaultAttributes());
  ASSERT_NE(defaults, nullptr);
  // Storing fills the blob and the public fields. The record then flags DM_PAPERSIZE, names
  // Letter, and has a nonzero first blob byte.
  ASSERT_EQ(Settings().StoreSettings(defaults.get()), 1);
  EXPECT_NE(Record().dmFields & DM_PAPERSIZE, 0u);
  EXPECT_EQ(FormName(Record()), u"Letter");
  EXPECT_NE(RecordCopy()[dm::kBlobOffset], 0);
  // Changed after storing, so the 4 that the restore gives must come from the public field and not
  // from the blob.
  Record().dmCopies = 4;
  // RestoreSettings answers an owned composite, or null when there is nothing to restore.
  const std::unique_ptr<GAttributeComposite> restored(Settings().RestoreSettings());
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(SettingValue(*restored, vel::key::kRequestedCopies), 4);
  EXPECT_NE(restored->FindByKey(vel::key::kDocumentBundleSettings), nullptr);
}

TEST_F(DocumentSettingsTest, ASettingsStreamTooLargeForTheBlobKeepsThePreviousBlob) {
  const std::unique_ptr<GAttributeComposite> defaults(object_->CreateDefaultAttributes());
  ASSERT_EQ(Settings().StoreSettings(defaults.get()), 1);
  const std::vector<std::uint8_t> before = RecordCopy();
  // Forty string attributes of 100 characters each, about 4000 bytes of text, which must be more
  // than the blob holds.
  GAttributeComposite huge(vel::key::kDefaultSettings);
  for (std::uint32_t i = 0; i < 40; ++i) {
    huge.Add(new GStringAttribute(std::string(100, 'x').c_str(), 1000 + i));
  }
  // The failed store answers 0 and leaves the blob bytes exactly as they were.
  EXPECT_EQ(Settings().StoreSettings(&huge), 0);
  const std::vector<std::uint8_t> after = RecordCopy();
  EXPECT_TRUE(std::equal(before.begin() + dm::kBlobOffset,
                         before.begin() + dm::kBlobOffset + dm::kBlobSize,
                         after.begin() + dm::kBlobOffset));
}

TEST_F(DocumentSettingsTest, CopyInTakesASoundBlobAndKeepsItsOwnForAnUnsoundOne) {
  const std::unique_ptr<GAttributeComposite> defaults(object_->CreateDefaultAttributes());
  ASSERT_EQ(Settings().StoreSettings(defaults.get()), 1);
  std::vector<std::uint8_t> stored = RecordCopy();
  object_->DropDocumentSettings();
  // After the drop, CopyIn takes the sound blob, so RestoreSettings gives settings again.
  ASSERT_EQ(Settings().CopyIn(&As(stored)), 1);
  EXPECT_NE(std::unique_ptr<GAttributeComposite>(Settings().RestoreSettings()), nullptr);
  // The blob taken from the sound record; each unsound one is compared with it.
  const std::vector<std::uint8_t> own = RecordCopy();
  // An application's blob that holds no settings composite, one cut short, and an empty one: the
  // record keeps its own settings.
  std::vector<std::uint8_t> garbage = stored;
  // Overwrites the first 64 blob bytes with 0xA5 XOR the index.
  for (std::uint32_t i = 0; i < 64; ++i) {
    garbage[dm::kBlobOffset + i] = static_cast<std::uint8_t>(0xA5 ^ i);
  }
  std::vector<std::uint8_t> cut = stored;
  // Keeps the first 200 blob bytes and zeroes the rest.
  std::fill(cut.begin() + dm::kBlobOffset + 200, cut.begin() + dm::kBlobOffset + dm::kBlobSize, 0);
  std::vector<std::uint8_t> empty = stored;
  // A zero first byte makes the blob empty.
  empty[dm::kBlobOffset] = 0;
  for (std::vector<std::uint8_t>* incoming : {&garbage, &cut, &empty}) {
    // CopyIn still answers 1 each time, but the blob is kept from our own record.
    ASSERT_EQ(Settings().CopyIn(&As(*incoming)), 1);
    const std::vector<std::uint8_t> after = RecordCopy();
    EXPECT_TRUE(std::equal(own.begin() + dm::kBlobOffset,
                           own.begin() + dm::kBlobOffset + dm::kBlobSize,
                           after.begin() + dm::kBlobOffset));
  }
}

TEST_F(DocumentSettingsTest, ABlobThatDoesNotRestoreWholeGivesNoSettings) {
  const std::unique_ptr<GAttributeComposite> defaults(object_->CreateDefaultAttributes());
  ASSERT_EQ(Settings().StoreSettings(defaults.get()), 1);
  std::vector<std::uint8_t> cut = RecordCopy();
  std::fill(cut.begin() + dm::kBlobOffset + 200, cut.begin() + dm::kBlobOffset + dm::kBlobSize, 0);
  // Copies the cut blob over the record's blob at kBlobOffset and leaves the public part alone.
  ASSERT_EQ(Settings().CopyBytesIn(cut.data() + dm::kBlobOffset, dm::kBlobOffset, dm::kBlobSize),
            1);
  // Part of the settings is not enough: the restore gives null rather than a partial composite.
  EXPECT_EQ(Settings().RestoreSettings(), nullptr);
}

// The settings that the driver object hands to the render module and the sheets: an empty or
// damaged settings area gives the defaults with the record's public fields, a settings area
// without some settings gets those of the defaults, a sound one is taken as it is.
TEST_F(DocumentSettingsTest, DamagedSettingsAreasGiveTheDefaultsWithThePublicFields) {
  const std::unique_ptr<GAttributeComposite> defaults(object_->CreateDefaultAttributes());
  ASSERT_NE(defaults, nullptr);
  GAttributeComposite* options =
      dynamic_cast<GAttributeComposite*>(defaults->FindByKey(vel::key::kJobOptions));
  ASSERT_NE(options, nullptr);
  // Removes collate from the defaults' job options before storing, so the stored area lacks just
  // that setting.
  delete options->RemoveByKey(vel::key::kCollate);
  ASSERT_EQ(Settings().StoreSettings(defaults.get()), 1);
  // Set after storing, so each restore below must take 4 from the public field.
  Record().dmCopies = 4;
  const std::vector<std::uint8_t> lacking = RecordCopy();
  // Drops the settings, copies the whole record in, and owns the composite that DelegateToOwner
  // hands over.
  const auto restored = [&](const std::vector<std::uint8_t>& record) {
    object_->DropDocumentSettings();
    EXPECT_EQ(Settings().CopyBytesIn(record.data(), 0, dm::kRecordSize), 1);
    return std::unique_ptr<GAttributeComposite>(object_->DelegateToOwner());
  };
  // A settings area without collate gets it back from the defaults.
  std::unique_ptr<GAttributeComposite> settings = restored(lacking);
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(SettingValue(*settings, vel::key::kCollate), 0);
  EXPECT_EQ(SettingValue(*settings, vel::key::kRequestedCopies), 4);
  // Empty, cut short, and holding no composite: the defaults with the public fields.
  std::vector<std::uint8_t> empty = lacking;
  // Clears the whole blob.
  std::fill(empty.begin() + dm::kBlobOffset, empty.begin() + dm::kBlobOffset + dm::kBlobSize, 0);
  std::vector<std::uint8_t> cut = lacking;
  // Keeps only the first 100 blob bytes.
  std::fill(cut.begin() + dm::kBlobOffset + 100, cut.begin() + dm::kBlobOffset + dm::kBlobSize, 0);
  std::vector<std::uint8_t> garbage = lacking;
  // Replaces only the first blob byte.
  garbage[dm::kBlobOffset] = 'x';
  for (const std::vector<std::uint8_t>* record : {&empty, &cut, &garbage}) {
    settings = restored(*record);
    ASSERT_NE(settings, nullptr);
    // The defaults' groups appear even though the area held no usable composite.
    EXPECT_NE(settings->FindByKey(vel::key::kDocumentBundleSettings), nullptr);
    EXPECT_NE(settings->FindByKey(vel::key::kPageStartGroup), nullptr);
    EXPECT_EQ(SettingValue(*settings, vel::key::kCollate), 0);
    EXPECT_EQ(SettingValue(*settings, vel::key::kRequestedCopies), 4);
  }
}

TEST_F(DocumentSettingsTest, ShortRecordsAreReadOnlyAsFarAsTheyReach) {
  // Records of exactly dmSize + dmDriverExtra bytes: the sanitizers see any read beyond.
  for (const std::uint16_t size : {72, 80, 100, 166, 220}) {
    // The vector is exactly size bytes: the default record cut at that length.
    std::vector<std::uint8_t> bytes(size, 0);
    std::memcpy(bytes.data(), RecordCopy().data(), size);
    DEVMODEW* record = reinterpret_cast<DEVMODEW*>(bytes.data());
    // dmSize names the cut length and dmDriverExtra is 0, so the record claims no byte beyond the
    // vector.
    record->dmSize = size;
    record->dmDriverExtra = 0;
    std::uint32_t fields = DM_ORIENTATION | DM_COPIES | DM_COLLATE | DM_FORMNAME | DM_DUPLEX;
    // dmFields lies at offsets 72 to 75, so a 72-byte record has no flags at all. 80 reaches
    // orientation and paper size, 100 ends before dmCollate, 166 ends just after dmFormName, and
    // 220 is the whole public part.
    if (size >= 76) {
      std::memcpy(bytes.data() + 72, &fields, 4);
    }
    std::uint32_t bits = 0;
    // The answers of these calls are not compared; each call must read only inside the record.
    Settings().Validate(nullptr, record, 1, &bits);
    Settings().MergePublic(record, nullptr);
    // A cut record never matches the object's own full record.
    EXPECT_EQ(Settings().MatchesRecord(record), 0) << size;
    EXPECT_EQ(Settings().CopyIn(record), 1) << size;
    GAttributeComposite settings(0);
    Settings().PublicToSettings(record, &settings);
  }
}

// --- The one rule of each field ------------------------------------------------------------------

// A damaged value of each field, read at each place a record is read: the printer's stored default
// taken, an application's record merged, and the print-time check's judgement. Each gives the one
// answer of the field's rule, and each says which fields it replaced.
TEST_F(DocumentSettingsTest, EachDamagedFieldHasOneAnswerWhereverTheRecordIsRead) {
  // The printer's copies range. Its minimum must be 1, the value that copies below the range
  // become.
  const auto* copies_range =
      dynamic_cast<const GRangeAttribute*>(PrinterAttribute(vel::key::kCopiesLimit));
  ASSERT_NE(copies_range, nullptr);
  // Copies above the range become this maximum.
  const SHORT most = copies_range->GetMax();
  ASSERT_EQ(copies_range->GetMin(), 1);
  struct Case {
    const char* name;
    std::function<void(DEVMODEW&)> damage;
    std::uint32_t settled;  // the fields replaced
    std::function<void(const DEVMODEW&)> expect;  // the record after the rule
    bool resolution = false;  // a record without a resolution of its own takes none
  };
  // Builds a damage that flags dmCopies and sets it to the value; expect_copies builds the
  // matching check.
  auto copies = [](SHORT value) { return [value](DEVMODEW& r) { r.dmFields |= DM_COPIES; r.dmCopies = value; }; };
  auto expect_copies = [](SHORT value) { return [value](const DEVMODEW& r) { EXPECT_EQ(r.dmCopies, value); }; };
  // Replaces the print-quality and Y-resolution flags with the given bits and writes both values.
  auto resolution = [](SHORT x, SHORT y, std::uint32_t bits) {
    return [=](DEVMODEW& r) {
      r.dmFields = (r.dmFields & ~(DM_PRINTQUALITY | DM_YRESOLUTION)) | bits;
      r.dmPrintQuality = x;
      r.dmYResolution = y;
    };
  };
  auto no_resolution = [](const DEVMODEW& r) {
    EXPECT_EQ(r.dmFields & (DM_PRINTQUALITY | DM_YRESOLUTION), 0u);
  };
  const bool kResolution = true;
  const std::uint32_t both = DM_PRINTQUALITY | DM_YRESOLUTION;
  // Copies 0 is below the minimum 1, so SettleFields answers DM_COPIES and copies becomes 1. An x
  // resolution of 600 alone gets Y 600 and its flag, yet counts as no replacement, so the mask is
  // 0. Class -3 stays as it is.
  const std::vector<Case> cases = {
      {"copies -1", copies(-1), DM_COPIES, expect_copies(1)},
      {"copies 0", copies(0), DM_COPIES, expect_copies(1)},
      {"copies above the range", copies(static_cast<SHORT>(most + 1)), DM_COPIES, expect_copies(most)},
      {"copies 32767", copies(32767), DM_COPIES, expect_copies(most)},
      {"copies in the range", copies(7), 0, expect_copies(7)},
      {"resolution 30000", resolution(30000, 30000, both), both, no_resolution, kResolution},
      {"resolution -7", resolution(-7, 0, DM_PRINTQUALITY), DM_PRINTQUALITY, no_resolution,
       kResolution},
      {"y resolution -3", resolution(600, -3, both), both, no_resolution, kResolution},
      {"x resolution alone", resolution(600, 0, DM_PRINTQUALITY), 0,
       [](const DEVMODEW& r) {
         EXPECT_EQ(r.dmFields & DM_YRESOLUTION, static_cast<DWORD>(DM_YRESOLUTION));
         EXPECT_EQ(r.dmYResolution, 600);
       },
       kResolution},
      {"a resolution class", resolution(-3, 0, DM_PRINTQUALITY), 0,
       [](const DEVMODEW& r) { EXPECT_EQ(r.dmPrintQuality, -3); }, kResolution},
      {"orientation 5", [](DEVMODEW& r) { r.dmFields |= DM_ORIENTATION; r.dmOrientation = 5; },
       DM_ORIENTATION, [](const DEVMODEW& r) { EXPECT_EQ(r.dmOrientation, 1); }},
      {"colour 0", [](DEVMODEW& r) { r.dmFields |= DM_COLOR; r.dmColor = 0; }, DM_COLOR,
       [](const DEVMODEW& r) { EXPECT_EQ(r.dmColor, 2); }},
      {"duplex 0", [](DEVMODEW& r) { r.dmFields |= DM_DUPLEX; r.dmDuplex = 0; }, DM_DUPLEX,
       [](const DEVMODEW& r) { EXPECT_EQ(r.dmDuplex, 1); }},
      {"duplex 7", [](DEVMODEW& r) { r.dmFields |= DM_DUPLEX; r.dmDuplex = 7; }, DM_DUPLEX,
       [](const DEVMODEW& r) { EXPECT_EQ(r.dmDuplex, 1); }},
      {"collate 2", [](DEVMODEW& r) { r.dmFields |= DM_COLLATE; r.dmCollate = 2; }, DM_COLLATE,
       [](const DEVMODEW& r) { EXPECT_EQ(r.dmCollate, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    object_->DropDocumentSettings();
    // Starts from flagged, valid orientation, copies and collate, so only the damage makes a field
    // differ.
    Record().dmFields |= DM_ORIENTATION | DM_COPIES | DM_COLLATE;
    Record().dmOrientation = 1;
    Record().dmCopies = 1;
    std::vector<std::uint8_t> damaged = RecordCopy();
    c.damage(As(damaged));

    // The rule itself, on a copy.
    std::vector<std::uint8_t> settled = damaged;
    // SettleFields works on raw bytes with their length and answers the DM_ bits of the fields it
    // replaced.
    EXPECT_EQ(Settings().SettleFields(settled.data(), settled.size()), c.settled);
    c.expect(As(settled));
    // The print-time check judges the record so read: nothing damaged is a reason to refuse.
    std::uint32_t bits = 0;
    // Every settled record passes Validate with all checks on; on failure the bits print in hex.
    EXPECT_EQ(Settings().Validate(nullptr, &As(settled), 1, &bits), 1) << std::hex << bits;

    // The printer's stored default.
    ASSERT_TRUE(vel::platform::spooler::SetPrinterDevMode(vel::test::kPrinterName, damaged));
    // Built from the printer handle, it loads the damaged stored record, reports loaded flag 1,
    // and reports the same mask that SettleFields gave.
    GDocumentSettings stored(object_.get(), object_->GetPrinterHandle());
    EXPECT_EQ(stored.GetLoadedFlag(), 1);
    EXPECT_EQ(stored.SettledFields(), c.settled);
    c.expect(*stored.GetRecord());

    // An application's record merged into this one: the field is taken as the rule reads it.
    Settings().MergePublic(&As(damaged), nullptr);
    EXPECT_EQ(Settings().SettledFields(), c.settled);
    // For resolution cases only the mask is compared after the merge.
    if (!c.resolution) {
      c.expect(Record());
    }
  }
}

// Records shorter than the public part are judged as far as they reach: collation and the form
// name inside them are checked as in a whole one.
TEST_F(DocumentSettingsTest, AShortRecordsCollationAndFormNameAreChecked) {
  // dmFormName ends at byte 166, so every size here holds the whole form name.
  for (const std::uint16_t size : {166, 188, 220}) {
    SCOPED_TRACE(size);
    std::vector<std::uint8_t> bytes(size, 0);
    std::memcpy(bytes.data(), RecordCopy().data(), size);
    DEVMODEW* record = reinterpret_cast<DEVMODEW*>(bytes.data());
    record->dmSize = size;
    record->dmDriverExtra = 0;
    // Only the form name is flagged, so with all checks on the failure bits are DM_FORMNAME alone.
    record->dmFields = DM_FORMNAME;
    SetFormName(*record, u"No Such Paper");
    std::uint32_t bits = 0;
    EXPECT_EQ(Settings().Validate(nullptr, record, 1, &bits), 0);
    EXPECT_EQ(bits, static_cast<std::uint32_t>(DM_FORMNAME));
  }
}

// --- The printer's stored record ----------------------------------------------------------------

TEST_F(DocumentSettingsTest, OnlyAStoredRecordOfThisFormatIsTaken) {
  std::vector<std::uint8_t> stored = RecordCopy();
  As(stored).dmCopies = 9;
  ASSERT_TRUE(vel::platform::spooler::SetPrinterDevMode(vel::test::kPrinterName, stored));
  {
    GDocumentSettings loaded(object_.get(), object_->GetPrinterHandle());
    EXPECT_EQ(loaded.GetLoadedFlag(), 1);
    EXPECT_EQ(loaded.GetRecord()->dmCopies, 9);
  }
  // The overview's older 2644-byte private part is not this format.
  std::vector<std::uint8_t> older(220 + 2644, 0);
  std::memcpy(older.data(), stored.data(), older.size());
  // 2644 differs from kDriverExtra, so the stored record is refused.
  reinterpret_cast<DEVMODEW*>(older.data())->dmDriverExtra = 2644;
  ASSERT_TRUE(vel::platform::spooler::SetPrinterDevMode(vel::test::kPrinterName, older));
  // The refused record leaves loaded flag 0 and the default record, with dmCopies 0 and
  // dmDriverExtra equal to kDriverExtra.
  GDocumentSettings defaults(object_.get(), object_->GetPrinterHandle());
  EXPECT_EQ(defaults.GetLoadedFlag(), 0);
  EXPECT_EQ(defaults.GetRecord()->dmCopies, 0);
  EXPECT_EQ(defaults.GetRecord()->dmDriverExtra, dm::kDriverExtra);
}

}  // namespace
