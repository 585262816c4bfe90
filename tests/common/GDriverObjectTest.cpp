// The shared driver object on the fixture printer: spooler forms against the media pool, custom
// sizes, named parts in printer data, the default settings and their save. Runs in both flavours
// (the render flavour writes no forms).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/GDocumentSettings.h"
#include "common/GDriverObject.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GCustomMediaSize.h"
#include "framework/core/GMedia.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/GValueAttribute.h"
#include "platform/CallLog.h"
#include "platform/spooler/PrinterStore.h"
#include "tests/common/DriverFixture.h"

namespace {

using vel::test::DriverFixture;
namespace spooler = vel::platform::spooler;

// Tests that the driver object keeps spooler forms, the media pool, custom sizes and the printer's
// named parts consistent with each other, working through the printer that DriverFixture sets up.
// A user form's paper id and its device media id differ by 16383; DeviceMediaIdFromPaperId and
// PaperIdFromDeviceMediaId rewrite the id in place and return 1 only on success. SaveSettings
// writes the record, and when asked it also writes each part as printer data named by its key.
// Some tests change shared spooler state (read-only store, armed call failures, printer
// attributes) and undo it before they check results. Narrow copies the UTF-16 units one by one
// into chars.
std::string Narrow(const RWWString& text) {
  return std::string(text.Data(), text.Data() + text.Length());
}

// Collects the names of every printer data value on the fixture printer, so tests can check which
// named parts ("365" to "368") a save wrote.
std::set<std::u16string> ValueNames() {
  std::set<std::u16string> names;
  for (const auto& value : spooler::DumpPrinterData(vel::test::kPrinterName)) {
    names.insert(value.name);
  }
  return names;
}

class DriverObjectTest : public DriverFixture {};

// --- Forms against the media pool ---------------------------------------------------------------

TEST_F(DriverObjectTest, AUserFormsPaperIdMapsToItsMediaIdAndBack) {
  // Card 5x7 is 127 by 177.8 mm, in micrometres. The id it returns is its paper id, which must
  // come after the built-in forms.
  const std::uint16_t card = AddUserForm(u"Card 5x7", 127000, 177800);
  ASSERT_GT(card, spooler::kBuiltinFormCount);
  std::uint16_t id = card;
  ASSERT_EQ(object_->DeviceMediaIdFromPaperId(id), 1);
  // Worked example: if the card is paper id 120, its media id is 16383 + 120 = 16503, and the
  // reverse call below gives back 120.
  EXPECT_EQ(id, 16383 + card);
  ASSERT_EQ(object_->PaperIdFromDeviceMediaId(id), 1);
  EXPECT_EQ(id, card);
  // A built-in form goes through the media mapping: Legal is form 5 and media 6.
  id = 5;
  ASSERT_EQ(object_->DeviceMediaIdFromPaperId(id), 1);
  EXPECT_EQ(id, 6);
  // Outside the form list, or a form too large for the device: 0, the id stays.
  id = 999;
  EXPECT_EQ(object_->DeviceMediaIdFromPaperId(id), 0);
  EXPECT_EQ(id, 999);
  // A 300 by 450 mm poster is a form the spooler knows but the device cannot take, so it maps to
  // no medium.
  id = AddUserForm(u"Poster", 300000, 450000);
  const std::uint16_t poster = id;
  EXPECT_EQ(object_->DeviceMediaIdFromPaperId(id), 0);
  EXPECT_EQ(id, poster);
  // A medium without mapping finds the first user form of its size.
  const std::uint16_t jis = AddUserForm(u"JIS Executive", 216000, 330000);
  // Media id 121 has no form mapping. Its size, 216 by 330 mm, matches JIS Executive, so the
  // lookup returns that user form's paper id.
  id = 121;
  ASSERT_EQ(object_->PaperIdFromDeviceMediaId(id), 1);
  EXPECT_EQ(id, jis);
}

TEST_F(DriverObjectTest, FormsMatchMediaWithinAHundredMicrometres) {
  // Letter at 300 dpi: 2550 by 3300 dots is 8.5 by 11 inches, which is 215900 by 279400
  // micrometres.
  const std::int16_t size[2] = {2550, 3300};
  const std::int16_t turned[2] = {3300, 2550};
  const std::int16_t origin[2] = {0, 0};
  const GMedia letter("Letter", size, size, origin, 0, 1, 300, 300, vel::key::kMedia, 0, "", "");
  // The same sheet given turned, with orientation 90. The cases below expect the same results for
  // both media, so a portrait form is compared with the sheet's upright size.
  const GMedia landscape("Letter", turned, turned, origin, 90, 1, 300, 300, vel::key::kMedia, 0,
                         "", "");
  struct Case {
    std::int32_t cx;
    std::int32_t cy;
    std::int32_t matches;
  };
  // The tolerance is 100 micrometres on each side. 216000 is 100 over and matches, and 279300 is
  // 100 under and matches. 216001 and 279501 are 101 over and fail. The swapped form fails because
  // its width is compared with the sheet's width.
  for (const Case& c : {Case{215900, 279400, 1}, Case{216000, 279300, 1}, Case{216001, 279400, 0},
                        Case{215900, 279501, 0}, Case{279400, 215900, 0}}) {
    vel::SpoolerForm form;
    form.cx = c.cx;
    form.cy = c.cy;
    EXPECT_EQ(vel::FormMatchesMedia(form, letter), c.matches) << c.cx << " x " << c.cy;
    EXPECT_EQ(vel::FormMatchesMedia(form, landscape), c.matches) << "turned " << c.cx;
  }
}

TEST_F(DriverObjectTest, OnlyFormsThatFitAreCollectedAndOffered) {
  const std::uint16_t card = AddUserForm(u"Card 5x7", 127000, 177800);
  AddUserForm(u"Poster", 300000, 450000);
  AddUserForm(u"Tiny", 50000, 50000);
  GAttributeComposite list(vel::key::kCustomMediaSizes);
  // The return value is the number of entries added. Only the card is added: the poster is larger
  // than the device allows, and the 50 mm square is smaller.
  EXPECT_EQ(object_->CollectCustomSizes(&list, 300, 300, 0), 1);
  const auto* size = dynamic_cast<const GCustomMediaSize*>(list.ChildAt(0));
  ASSERT_NE(size, nullptr);
  // The collected size has the form's media id, 16383 plus its paper id, rather than its paper id.
  EXPECT_EQ(size->GetMediaId(), 16383 + card);
  EXPECT_TRUE(size->GetName() == "Card 5x7");
  std::uint32_t dims[2] = {0, 0};
  size->GetSize(dims);
  EXPECT_EQ(size->GetUnit(), vel::kUnitMicrometre);
  EXPECT_EQ(dims[0], 127000u);
  EXPECT_EQ(dims[1], 177800u);
  // Turned, the same limits hold.
  GAttributeComposite turned(vel::key::kCustomMediaSizes);
  // Twice the resolution and a turned page still collect only the card.
  EXPECT_EQ(object_->CollectCustomSizes(&turned, 600, 600, 90), 1);
}

// Context for the Offer callback. stop_after is compared with the count after each push, so the
// value 0 never stops the walk.
struct Offered {
  std::vector<std::string> names;
  std::size_t stop_after = 0;
};

// Callback for MapFormToMedia. It records each offered form name, and returns 0 to stop the walk
// once the count reaches stop_after, or 1 to go on.
std::int32_t Offer(const RWWString& name, void* context) {
  auto* offered = static_cast<Offered*>(context);
  offered->names.push_back(Narrow(name));
  return offered->names.size() == offered->stop_after ? 0 : 1;
}

TEST_F(DriverObjectTest, MapFormToMediaOffersEachFittingFormOnceAndStopsOnTheCallback) {
  AddUserForm(u"Card 5x7", 127000, 177800);
  AddUserForm(u"Poster", 300000, 450000);
  Offered offered;
  // Null settings mean no resolution limit is taken from them. The poster is still left out.
  ASSERT_EQ(object_->MapFormToMedia(&Offer, &offered, nullptr), 1);
  // The spooler's forms of the model's papers in the spooler's order, then the user's form that
  // fits (the poster is larger than the largest custom size).
  const std::vector<std::string> built_in = {
      "Letter",       "Legal",          "Statement",   "Executive",    "A3",
      "A4",           "A5",             "B4 (JIS)",    "B5 (JIS)",     "Folio",
      "Quarto",       "10x14",          "11x17",       "Envelope #9",  "Envelope #10",
      "Envelope DL",  "Envelope C5",    "Envelope C6", "Envelope C65", "Envelope B5",
      "Envelope",     "Envelope Monarch", "6 3/4 Envelope", "B5 (ISO) Extra"};
  std::vector<std::string> expected = built_in;
  expected.push_back("Card 5x7");
  EXPECT_EQ(offered.names, expected);
  Offered stopping;
  stopping.stop_after = 2;
  // The walk stops after the callback's second name, and MapFormToMedia still reports success.
  ASSERT_EQ(object_->MapFormToMedia(&Offer, &stopping, nullptr), 1);
  EXPECT_EQ(stopping.names.size(), 2u);
  // Settings at a resolution the pool lacks: no user form fits; the mapped built-ins stay.
  GAttributeComposite settings(0);
  auto* group = new GAttributeComposite(vel::key::kPageStartGroup);
  group->Add(new GValueAttribute(450, vel::key::kResolutionX));
  group->Add(new GValueAttribute(450, vel::key::kResolutionY));
  settings.Add(group);
  Offered at_450;
  ASSERT_EQ(object_->MapFormToMedia(&Offer, &at_450, &settings), 1);
  EXPECT_EQ(at_450.names, built_in);
}

TEST_F(DriverObjectTest, MediaClassTable) {
  const std::uint16_t card = AddUserForm(u"Card 5x7", 127000, 177800);
  const std::uint16_t letter_copy = AddUserForm(u"My Letter", 215900, 279400);
  const std::uint16_t poster = AddUserForm(u"Poster", 300000, 450000);
  struct Case {
    const char* name;
    std::uint16_t media_id;
    std::int32_t media_class;
  };
  // Classes as the test expects them: 1 for a medium or a form of a medium's size, 2 for a user
  // form that fits as a custom size, 0 for an unknown id or a form the device cannot take.
  const std::vector<Case> cases = {
      {"Letter", 1, 1},
      {"the largest custom size", 17384, 1},
      {"an id the pool lacks", 999, 0},
      {"a user form that fits", static_cast<std::uint16_t>(16383 + card), 2},
      {"a user form of a medium's size", static_cast<std::uint16_t>(16383 + letter_copy), 1},
      {"a user form too large", static_cast<std::uint16_t>(16383 + poster), 0},
      {"a built-in form (Legal)", 16388, 1},
      {"past the forms", static_cast<std::uint16_t>(16384 + poster), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(object_->GetMediaClass(c.media_id), c.media_class) << c.name;
  }
  EXPECT_EQ(object_->ClassifyForm(u"No Such Form"), 0);
  // Names are matched regardless of case: "card 5X7" finds "Card 5x7".
  EXPECT_EQ(object_->FormFitsDevice(u"card 5X7"), 1);
  EXPECT_EQ(object_->FormFitsDevice(u"Poster"), 0);
}

TEST_F(DriverObjectTest, MediaForAnIdIsACopyOfThePoolsOrANewCustomSize) {
  const std::uint16_t card = AddUserForm(u"Card 5x7", 127000, 177800);
  const std::uint16_t letter_copy = AddUserForm(u"My Letter", 215900, 279400);
  // For a pool medium the caller owns a GMedia copy. Legal is media id 6 at 600 dpi.
  std::unique_ptr<GAttribute> media(object_->GetMediaForId(6, 600, 600, 0));
  auto* legal = dynamic_cast<GMedia*>(media.get());
  ASSERT_NE(legal, nullptr);
  EXPECT_TRUE(legal->GetName() == "Legal");
  media.reset(object_->GetMediaForId(static_cast<std::uint16_t>(16383 + letter_copy), 300, 300, 0));
  ASSERT_NE(dynamic_cast<GMedia*>(media.get()), nullptr);
  // A user form of Letter's size comes back as the pool's Letter medium, with paper id 1, not as a
  // custom size.
  EXPECT_EQ(dynamic_cast<GMedia*>(media.get())->GetPaperId(), 1);
  media.reset(object_->GetMediaForId(static_cast<std::uint16_t>(16383 + card), 300, 300, 0));
  auto* custom = dynamic_cast<GCustomMediaSize*>(media.get());
  ASSERT_NE(custom, nullptr);
  // The fitting card comes back as a new custom size. The test expects media id 16384 here, not
  // the form's 16383 + card.
  EXPECT_EQ(custom->GetMediaId(), 16384);
  EXPECT_TRUE(custom->GetName() == "Card 5x7");
  EXPECT_EQ(object_->GetMediaForId(999, 300, 300, 0), nullptr);
}

TEST_F(DriverObjectTest, AFormListThatGrowsBetweenTheTwoCallsFailsTheLookup) {
  // Makes the form list grow by 64 entries between the size query and the fetch of one lookup.
  // That lookup fails with 0, and the next one finds a stable list and succeeds.
  object_->GrowFormsBetweenCalls(64);
  EXPECT_EQ(object_->GetFormRect(0, 300, 300, 1), 0);
  EXPECT_EQ(object_->GetFormRect(0, 300, 300, 1), 1);
}

TEST_F(DriverObjectTest, ACheckReadsTheFormsOnce) {
  std::vector<std::uint8_t> bytes = RecordCopy();
  // Setting the paper-size and orientation bits makes both checks look at the forms. Each is
  // expected to enumerate them exactly once.
  reinterpret_cast<DEVMODEW*>(bytes.data())->dmFields |= DM_PAPERSIZE | DM_ORIENTATION;
  reinterpret_cast<DEVMODEW*>(bytes.data())->dmOrientation = 1;
  const std::uint32_t before = object_->FormEnumerations();
  std::uint32_t bits = 0;
  EXPECT_EQ(Settings().Validate(nullptr, reinterpret_cast<DEVMODEW*>(bytes.data()), 1, &bits), 1);
  EXPECT_EQ(object_->FormEnumerations(), before + 1);
  Settings().MergePublic(reinterpret_cast<DEVMODEW*>(bytes.data()), nullptr);
  EXPECT_EQ(object_->FormEnumerations(), before + 2);
}

// --- Custom sizes as forms ----------------------------------------------------------------------

TEST_F(DriverObjectTest, CustomSizesAreStoredAndDeletedAsUserForms) {
  GCustomMediaSize size(0x4001, "Banner", vel::kUnitMillimetre, 200, 300, 0);
  // The render flavour writes no forms, so even an overwriting save returns 0 and leaves no form
  // behind.
  if (!vel::test::FlavourWritesForms()) {
    EXPECT_EQ(object_->SaveCustomMediaSize(size, 1), 0);
    EXPECT_FALSE(spooler::GetForm(u"Banner").has_value());
    return;
  }
  // Sizes are given in millimetres. The form is stored in micrometres (200 mm becomes 200000) as a
  // user form, and the media id is written back into the caller's size.
  ASSERT_EQ(object_->SaveCustomMediaSize(size, 0), 1);
  int index = -1;
  const auto form = spooler::GetForm(u"Banner", &index);
  ASSERT_TRUE(form.has_value());
  EXPECT_EQ(form->flags, FORM_USER);
  EXPECT_EQ(form->size.cx, 200000);
  EXPECT_EQ(form->size.cy, 300000);
  // Worked example: if Banner is at spooler index 30, its media id becomes 16384 + 30 = 16414.
  EXPECT_EQ(size.GetMediaId(), 16384 + index);
  // An existing name is overwritten only when asked, and never a built-in form.
  GCustomMediaSize wider(0, "Banner", vel::kUnitMillimetre, 210, 300, 0);
  // The second argument allows overwriting. With 0 a form of the same name is kept as it was.
  EXPECT_EQ(object_->SaveCustomMediaSize(wider, 0), 0);
  EXPECT_EQ(object_->SaveCustomMediaSize(wider, 1), 1);
  EXPECT_EQ(spooler::GetForm(u"Banner")->size.cx, 210000);
  GCustomMediaSize letter(0, "Letter", vel::kUnitMillimetre, 100, 100, 0);
  // Letter is built in, so even an overwriting save is refused.
  EXPECT_EQ(object_->SaveCustomMediaSize(letter, 1), 0);
  // Deleting collects list 276 of the settings again.
  GAttributeComposite settings(0);
  auto* list = new GAttributeComposite(vel::key::kCustomMediaSizes);
  settings.Add(list);
  // The custom size list holds only Banner (210 by 300 mm), the one user form so far.
  ASSERT_EQ(object_->RefreshCustomSizes(&settings), 1);
  EXPECT_EQ(list->Count(), 1u);
  ASSERT_EQ(object_->DeleteCustomMediaSize(wider, &settings), 1);
  EXPECT_FALSE(spooler::GetForm(u"Banner").has_value());
  EXPECT_EQ(list->Count(), 0u);
  // The form is gone, so a second delete has nothing to remove and returns 0.
  EXPECT_EQ(object_->DeleteCustomMediaSize(wider, &settings), 0);
}

// --- Default settings, saving, named parts ------------------------------------------------------

TEST_F(DriverObjectTest, DefaultSettingsComeFromTheDocumentPartAndThePageState) {
  AddUserForm(u"Card 5x7", 127000, 177800);
  // The caller owns the returned composite. The card added above is expected to show up in its
  // custom size list.
  const std::unique_ptr<GAttributeComposite> defaults(object_->CreateDefaultAttributes());
  ASSERT_NE(defaults, nullptr);
  EXPECT_EQ(defaults->GetKey(), vel::key::kDefaultSettings);
  const GBaseObject* document = defaults->FindByKey(vel::key::kDocumentBundleSettings);
  ASSERT_NE(document, nullptr);
  // The document part names its paper by id only; the selected medium is not stored in it.
  EXPECT_EQ(document->FindByKey(vel::key::kSelectedMedia), nullptr);
  const auto* paper = dynamic_cast<const GValueAttribute*>(document->FindByKey(vel::key::kPaperId));
  ASSERT_NE(paper, nullptr);
  EXPECT_EQ(paper->GetValue(), object_->GetDefaultPaperId());
  EXPECT_NE(defaults->FindByKey(vel::key::kPageBundleSettings), nullptr);
  const GBaseObject* sizes = defaults->FindByKey(vel::key::kCustomMediaSizes);
  ASSERT_NE(sizes, nullptr);
  EXPECT_EQ(sizes->Count(), 1u);
}

TEST_F(DriverObjectTest, SaveWithoutPartsWritesTheRecordAndLeavesTheSettingsWhole) {
  const std::unique_ptr<GAttributeComposite> settings(object_->CreateDefaultAttributes());
  ASSERT_NE(settings, nullptr);
  // The UI state group holds one value under key 0x40000001. It must stay in the caller's settings
  // but stay out of the stored record.
  auto* ui_state = new GAttributeComposite(vel::key::kUIState);
  ui_state->Add(new GValueAttribute(1, 0x40000001));
  settings->Add(ui_state);
  // A deep copy taken before the save lets the test check that SaveSettings did not change the
  // caller's tree.
  const std::unique_ptr<GBaseObject> before(settings->DeepCopy());
  ASSERT_EQ(object_->SaveSettings(settings.get(), 0), 1);
  EXPECT_TRUE(settings->IsEqual(before.get()));
  EXPECT_EQ(settings->Count(), before->Count());
  EXPECT_NE(settings->FindByKey(vel::key::kUIState), nullptr);
  // With part storing off, no named part is written to printer data.
  EXPECT_EQ(ValueNames().count(u"365"), 0u);
  const std::unique_ptr<GAttributeComposite> stored(Settings().RestoreSettings());
  ASSERT_NE(stored, nullptr);
  EXPECT_NE(stored->FindByKey(vel::key::kDetectedConfiguration), nullptr);
  EXPECT_EQ(stored->FindByKey(vel::key::kUIState), nullptr);
  // A save may be asked again with the same settings.
  ASSERT_EQ(object_->SaveSettings(settings.get(), 0), 1);
  EXPECT_TRUE(settings->IsEqual(before.get()));
}

TEST_F(DriverObjectTest, SaveWithPartsStoresEachPartByItsKey) {
  const std::unique_ptr<GAttributeComposite> settings(object_->CreateDefaultAttributes());
  // With part storing on, each part is written under its key as a decimal name, 365 to 368.
  ASSERT_EQ(object_->SaveSettings(settings.get(), 1), 1);
  const std::set<std::u16string> names = ValueNames();
  for (const char16_t* part : {u"365", u"366", u"367", u"368"}) {
    EXPECT_EQ(names.count(part), 1u) << Narrow(part);
  }
  const std::unique_ptr<GAttributeComposite> part(object_->LoadNamedPart(365));
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->GetKey(), vel::key::kDetectedConfiguration);
  // A part that cannot be stored fails the save, and the record is still written.
  spooler::SetStoreReadOnly(true);
  EXPECT_EQ(object_->SaveSettings(settings.get(), 1), 0);
  spooler::SetStoreReadOnly(false);
}

// The printer's parts change together: when one cannot be stored, those stored before it in the
// same save get their earlier bytes back.
TEST_F(DriverObjectTest, APartThatCannotBeStoredPutsTheEarlierPartsBack) {
  const std::unique_ptr<GAttributeComposite> settings(object_->CreateDefaultAttributes());
  ASSERT_EQ(object_->SaveSettings(settings.get(), 1), 1);
  std::vector<std::vector<std::uint8_t>> before(2);
  // Keeps the bytes of both device parts as stored by the first save, to compare after the failed
  // save.
  ASSERT_TRUE(object_->StoredPartBytes(vel::key::kDeviceGroupPart, before[0]));
  ASSERT_TRUE(object_->StoredPartBytes(vel::key::kDeviceStoredPart, before[1]));
  // Both parts say something new; the first is stored, the printer refuses the second.
  for (const std::uint32_t key : {vel::key::kDeviceGroupPart, vel::key::kDeviceStoredPart}) {
    // Default settings may leave a device part to the save, which adds the printer's own.
    auto* part = dynamic_cast<GAttributeComposite*>(settings->FindByKey(key));
    if (part == nullptr) {
      part = object_->LoadNamedPart(key);
      ASSERT_NE(part, nullptr);
      settings->Add(part);
    }
    // Adds value 7 under key 9999, so each part's bytes differ from what is stored.
    part->Add(new GValueAttribute(7, 9999));
  }
  // The second write of printer data fails: the spooler's call in the UI module, the engine's in
  // the render module.
  vel::platform::FailCalls("SetPrinterDataW", 1, 1);
  vel::platform::FailCalls("EngSetPrinterData", 1, 1);
  EXPECT_EQ(object_->SaveSettings(settings.get(), 1), 0);
  vel::platform::ClearFailures();
  std::vector<std::uint8_t> after;
  ASSERT_TRUE(object_->StoredPartBytes(vel::key::kDeviceGroupPart, after));
  EXPECT_EQ(after, before[0]);
  ASSERT_TRUE(object_->StoredPartBytes(vel::key::kDeviceStoredPart, after));
  EXPECT_EQ(after, before[1]);
  // Stored whole, both change.
  ASSERT_EQ(object_->SaveSettings(settings.get(), 1), 1);
  ASSERT_TRUE(object_->StoredPartBytes(vel::key::kDeviceGroupPart, after));
  // After a full save the first part differs, which shows the rollback above was not a save that
  // changed nothing.
  EXPECT_NE(after, before[0]);
}

// A watermark list (378) of `count` records of about 400 bytes each, in kFurtherSettings.
GAttributeComposite* FurtherSettingsWithList(int count) {
  // Each record is a name plus 360 'W's, so eight records come to about 3200 bytes and one record
  // to about 400. The caller owns the returned tree.
  auto* list = new GAttributeComposite(vel::key::kNamedJobOptions);
  for (int i = 0; i < count; ++i) {
    auto* record = new GAttributeComposite(0);
    const std::string name = "Mark " + std::to_string(i);
    record->Add(new GStringAttribute(name.c_str(), vel::key::kJobOptionsEntryName));
    record->Add(new GStringAttribute(std::string(360, 'W').c_str(), vel::key::kWatermarkText));
    list->Add(record);
  }
  auto* further = new GAttributeComposite(vel::key::kFurtherSettings);
  further->Add(list);
  return further;
}

void SetCopies(GAttributeComposite& settings, std::uint16_t copies) {
  // Finds the copies value in the caller's tree and changes it in place.
  auto* value = dynamic_cast<GValueAttribute*>(settings.FindByKey(vel::key::kRequestedCopies));
  ASSERT_NE(value, nullptr);
  value->SetValue(copies);
}

// Returns the requested copies from a settings tree, or -1 when the tree is null or has no such
// value.
std::int32_t Copies(const GBaseObject* settings) {
  const auto* value = dynamic_cast<const GValueAttribute*>(
      settings != nullptr ? settings->FindByKey(vel::key::kRequestedCopies) : nullptr);
  return value != nullptr ? value->GetValue() : -1;
}

TEST_F(DriverObjectTest, AListThatOverflowsTheRecordIsKeptInThePrintersPartAndTheRestIsWritten) {
  const std::unique_ptr<GAttributeComposite> settings(object_->CreateDefaultAttributes());
  ASSERT_NE(settings, nullptr);
  // With eight records the list no longer fits in the record. With parts stored, the save still
  // succeeds.
  settings->Add(FurtherSettingsWithList(8));
  SetCopies(*settings, 5);
  ASSERT_EQ(object_->SaveSettings(settings.get(), 1), 1);
  // The public copies field and the stored settings both show the 5, so the rest of the settings
  // reached the record.
  EXPECT_EQ(Record().dmCopies, 5);
  std::unique_ptr<GAttributeComposite> stored(Settings().RestoreSettings());
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(Copies(stored.get()), 5);
  const GBaseObject* further = stored->FindByKey(vel::key::kFurtherSettings);
  ASSERT_NE(further, nullptr) << "the part stays in the record, empty";
  EXPECT_EQ(further->Count(), 0u);
  EXPECT_NE(stored->FindByKey(vel::key::kDetectedConfiguration), nullptr);
  // The overflowing list went to part 366 whole, with all eight records.
  const std::unique_ptr<GAttributeComposite> part(object_->LoadNamedPart(366));
  ASSERT_NE(part, nullptr);
  const GBaseObject* list = part->FindByKey(vel::key::kNamedJobOptions);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Count(), 8u);

  // Without the parts stored the list is kept nowhere: reported, but the rest is written.
  SetCopies(*settings, 7);
  // The save reports 0 for the list that could not be kept, but the copies still reach the record.
  EXPECT_EQ(object_->SaveSettings(settings.get(), 0), 0);
  EXPECT_EQ(Record().dmCopies, 7);
  stored.reset(Settings().RestoreSettings());
  EXPECT_EQ(Copies(stored.get()), 7);

  // A list that fits stays in the record.
  delete settings->RemoveByKey(vel::key::kFurtherSettings);
  settings->Add(FurtherSettingsWithList(1));
  ASSERT_EQ(object_->SaveSettings(settings.get(), 0), 1);
  stored.reset(Settings().RestoreSettings());
  const GBaseObject* kept = stored != nullptr ? stored->FindByKey(vel::key::kNamedJobOptions) : nullptr;
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->Count(), 1u);
}

// A list that overflows the record and cannot be stored: the record keeps the choice of watermark
// only when the printer's stored list names it, so that it never names one nobody can find.
TEST_F(DriverObjectTest, AChoiceOfAListKeptNowhereFallsBackUnlessThePrintersListHoldsIt) {
  const std::unique_ptr<GAttributeComposite> stored(FurtherSettingsWithList(3));
  // The printer's stored list holds Mark 0, Mark 1 and Mark 2, so Mark 2 can be found later and
  // Mark 6 cannot.
  ASSERT_EQ(object_->StoreNamedPart(stored.get()), 1);
  struct Case {
    const char* chosen;
    std::int32_t store_parts;
    bool read_only;
    const char* written;
    std::uint16_t mode;
    std::int32_t result;
  };
  // Mode 1 means a name is chosen and mode 2 means none. A cleared choice is written as an empty
  // name with mode 2. A result of 0 marks the list that was kept nowhere.
  const Case cases[] = {
      {"Mark 2", 0, false, "Mark 2", 1, 0},  // the printer's list holds it
      {"Mark 6", 0, false, "", 2, 0},      // only the list written nowhere did
      {"", 0, false, "", 2, 0},
      {"Mark 6", 1, true, "", 2, 0},       // the part's store failed
      {"Mark 6", 1, false, "Mark 6", 1, 1},  // stored with the list: kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.chosen) + " " + std::to_string(c.store_parts));
    const std::unique_ptr<GAttributeComposite> settings(object_->CreateDefaultAttributes());
    ASSERT_NE(settings, nullptr);
    settings->Add(FurtherSettingsWithList(8));
    auto* options = new GAttributeComposite(vel::key::kJobOptions);
    options->Add(new GStringAttribute(c.chosen, vel::key::kJobOptionsName));
    options->Add(new GValueAttribute(c.chosen[0] != 0 ? 1 : 2, vel::key::kJobOptionsMode));
    // The defaults' own job options group is replaced with one that names the case's choice.
    delete settings->RemoveByKey(vel::key::kJobOptions);
    settings->Add(options);
    // With eight records the settings must not fit the record, or the fallback is never exercised.
    EXPECT_FALSE(object_->FitsRecord(*settings));
    // Only the read-only case refuses the part's store. The switch is reset right after the save.
    spooler::SetStoreReadOnly(c.read_only);
    EXPECT_EQ(object_->SaveSettings(settings.get(), c.store_parts), c.result);
    spooler::SetStoreReadOnly(false);
    std::unique_ptr<GAttributeComposite> written(Settings().RestoreSettings());
    ASSERT_NE(written, nullptr);
    const auto* name =
        dynamic_cast<const GStringAttribute*>(written->FindByKey(vel::key::kJobOptionsName));
    const auto* mode =
        dynamic_cast<const GValueAttribute*>(written->FindByKey(vel::key::kJobOptionsMode));
    ASSERT_TRUE(name != nullptr && mode != nullptr);
    EXPECT_EQ(name->GetValue(), RWCString(c.written));
    EXPECT_EQ(mode->GetValue(), c.mode);
    // The caller's settings stay as they were.
    EXPECT_EQ(dynamic_cast<const GStringAttribute*>(settings->FindByKey(vel::key::kJobOptionsName))
                  ->GetValue(),
              RWCString(c.chosen));
    // What fits is written whole: one record of the list.
    delete settings->RemoveByKey(vel::key::kFurtherSettings);
    settings->Add(FurtherSettingsWithList(1));
    EXPECT_TRUE(object_->FitsRecord(*settings));
  }
}

// Adds a 2600-character string to the job options, so the settings overflow the record even
// without the list.
TEST_F(DriverObjectTest, SettingsThatDoNotFitEvenWithoutTheListKeepThePreviousRecordAndFail) {
  const std::unique_ptr<GAttributeComposite> settings(object_->CreateDefaultAttributes());
  ASSERT_NE(settings, nullptr);
  ASSERT_EQ(object_->SaveSettings(settings.get(), 1), 1);
  const std::vector<std::uint8_t> before = RecordCopy();
  // A change that the public fields show (the copies) is not written either.
  SetCopies(*settings, 7);
  settings->Add(FurtherSettingsWithList(2));
  auto* options = dynamic_cast<GAttributeComposite*>(settings->FindByKey(vel::key::kJobOptions));
  ASSERT_NE(options, nullptr);
  options->Add(new GStringAttribute(std::string(2600, 'x').c_str(), 0x7000));
  // Whether or not parts are stored, the save fails and the record keeps its earlier bytes, copies
  // included.
  for (const std::int32_t store_parts : {1, 0}) {
    EXPECT_EQ(object_->SaveSettings(settings.get(), store_parts), 0) << store_parts;
    EXPECT_EQ(RecordCopy(), before) << store_parts;
  }
}

TEST_F(DriverObjectTest, SettingsWithoutAListTakeThePrintersAndKeepItWhenSaved) {
  // Nothing stored: nothing taken.
  GAttributeComposite bare(vel::key::kDefaultSettings);
  // With no part stored on the printer nothing is taken, and the settings gain no child.
  EXPECT_EQ(object_->RestoreWatermarkList(&bare), nullptr);
  EXPECT_EQ(bare.Count(), 0u);
  const std::unique_ptr<GAttributeComposite> stored(FurtherSettingsWithList(3));
  ASSERT_EQ(object_->StoreNamedPart(stored.get()), 1);

  // Settings without kFurtherSettings, and with a damaged one (no group), get a copy in a new part.
  for (const bool damaged : {false, true}) {
    GAttributeComposite settings(vel::key::kDefaultSettings);
    if (damaged) {
      // A value in place of the group must not stop the restore; the result is still a group
      // holding the list.
      settings.Add(new GValueAttribute(1, vel::key::kFurtherSettings));
    }
    const GBaseObject* list = object_->RestoreWatermarkList(&settings);
    ASSERT_NE(list, nullptr) << damaged;
    EXPECT_EQ(list->Count(), 3u);
    const auto* further =
        dynamic_cast<const GAttributeComposite*>(settings.FindByKey(vel::key::kFurtherSettings));
    ASSERT_NE(further, nullptr) << damaged;
    // The returned pointer is the list inside the settings' group, not a separate copy the caller
    // must free.
    EXPECT_EQ(further->FindByKey(vel::key::kNamedJobOptions), list);
  }
  // The settings' own list wins.
  const std::unique_ptr<GAttributeComposite> own(FurtherSettingsWithList(1));
  // When the settings already hold a list, that list is returned and the printer's is not used.
  EXPECT_EQ(object_->RestoreWatermarkList(own.get())->Count(), 1u);

  // A save with the parts of settings that never held a list keeps the printer's.
  const std::unique_ptr<GAttributeComposite> defaults(object_->CreateDefaultAttributes());
  ASSERT_EQ(object_->SaveSettings(defaults.get(), 1), 1);
  // The save adds the printer's list only to what it writes, not to the caller's tree.
  EXPECT_EQ(defaults->FindByKey(vel::key::kNamedJobOptions), nullptr) << "the caller's stay whole";
  const std::unique_ptr<GAttributeComposite> part(object_->LoadNamedPart(366));
  ASSERT_NE(part, nullptr);
  ASSERT_NE(part->FindByKey(vel::key::kNamedJobOptions), nullptr);
  EXPECT_EQ(part->FindByKey(vel::key::kNamedJobOptions)->Count(), 3u);

  // A stored part whose list is no group counts as none.
  GAttributeComposite odd(vel::key::kFurtherSettings);
  odd.Add(new GValueAttribute(1, vel::key::kNamedJobOptions));
  ASSERT_EQ(object_->StoreNamedPart(&odd), 1);
  GAttributeComposite settings(vel::key::kDefaultSettings);
  EXPECT_EQ(object_->RestoreWatermarkList(&settings), nullptr);
}

TEST_F(DriverObjectTest, ANamedPartOfAnotherClassCountsAsMissing) {
  EXPECT_EQ(object_->LoadNamedPart(365), nullptr);
  GValueAttribute value(7, vel::key::kDetectedConfiguration);
  // A value, not a composite, is stored under the name "365". LoadNamedPart returns null for it,
  // the same as when nothing is stored.
  ASSERT_EQ(GetOSServices()->StorePrinterDataObject(object_.get(), u"365", &value), 1);
  EXPECT_EQ(object_->LoadNamedPart(365), nullptr);
}

TEST_F(DriverObjectTest, InitialiseSavesTheDefaultsOnceAndLaterReadsThePrintersRecord) {
  // With no record on the printer, Initialise saves the defaults and their parts, and clears the
  // loaded flag.
  ASSERT_EQ(object_->Initialise(nullptr), 1);
  EXPECT_EQ(Settings().GetLoadedFlag(), 0);
  EXPECT_EQ(ValueNames().count(u"365"), 1u) << "the default configuration's parts are saved";
  std::vector<std::uint8_t> stored = RecordCopy();
  reinterpret_cast<DEVMODEW*>(stored.data())->dmCopies = 3;
  ASSERT_TRUE(spooler::SetPrinterDevMode(vel::test::kPrinterName, stored));
  std::vector<std::uint8_t> incoming = stored;
  auto* in = reinterpret_cast<DEVMODEW*>(incoming.data());
  in->dmOrientation = 2;
  // The copies bit is cleared, so the incoming 8 copies are not taken and the printer's 3 stay.
  // The orientation is still merged.
  in->dmFields &= ~DM_COPIES;
  in->dmCopies = 8;
  ASSERT_EQ(object_->Initialise(in), 1);
  // The printer now has a record, so this Initialise reads it and sets the loaded flag.
  EXPECT_EQ(Settings().GetLoadedFlag(), 1);
  EXPECT_EQ(Record().dmCopies, 3);
  EXPECT_EQ(Record().dmOrientation, 2) << "the incoming record is merged";
  EXPECT_NE(Record().dmFields & DM_COLLATE, 0u) << "the collate fix-up ran";
}

// The device sheet's parts stored on a printer that has no default record yet (its accessories)
// survive the defaults that the first Initialise saves, in printer data and in the record.
TEST_F(DriverObjectTest, InitialiseKeepsTheDevicePartsThePrinterStores) {
  for (const std::uint32_t key : {vel::key::kDetectedConfiguration, vel::key::kDeviceGroupPart}) {
    GAttributeComposite part(key);
    // Each part holds a string under key 0x7001. Its presence after Initialise shows the printer's
    // part was kept rather than replaced by the defaults.
    part.Add(new GStringAttribute("stored", 0x7001));
    ASSERT_EQ(object_->StoreNamedPart(&part), 1) << key;
  }
  ASSERT_EQ(object_->Initialise(nullptr), 1);
  ASSERT_EQ(Settings().GetLoadedFlag(), 0);
  const std::unique_ptr<GAttributeComposite> record(Settings().RestoreSettings());
  ASSERT_NE(record, nullptr);
  for (const std::uint32_t key : {vel::key::kDetectedConfiguration, vel::key::kDeviceGroupPart}) {
    const std::unique_ptr<GAttributeComposite> stored(object_->LoadNamedPart(key));
    ASSERT_NE(stored, nullptr) << key;
    EXPECT_NE(stored->FindByKey(0x7001), nullptr) << key << " in printer data";
    const GBaseObject* in_record = record->FindByKey(key);
    ASSERT_NE(in_record, nullptr) << key;
    EXPECT_NE(in_record->FindByKey(0x7001), nullptr) << key << " in the record";
  }
}

TEST_F(DriverObjectTest, QueryPrinterInfoTellsConnectionsFromLocalPrinters) {
  // A local printer with no network attribute and no server name reports 0.
  EXPECT_EQ(object_->QueryPrinterInfo(0), 0);
  auto record = spooler::GetPrinter(vel::test::kPrinterName);
  ASSERT_TRUE(record.has_value());
  // Attribute bit 0x10 alone makes the printer count as a connection.
  record->attributes = 0x10;
  ASSERT_TRUE(spooler::PutPrinter(*record));
  EXPECT_EQ(object_->QueryPrinterInfo(0), 1);
  record->attributes = 0;
  // A server name alone, with the attribute cleared, also makes the printer count as a connection.
  record->server_name = u"\\\\server";
  ASSERT_TRUE(spooler::PutPrinter(*record));
  EXPECT_EQ(object_->QueryPrinterInfo(0), 1);
}

}  // namespace
