// Document events through velui's DrvDocumentEvent on a printer DC of the drawing stand-in: the
// DC's record, the pages without a watermark, and the per-job hook.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GDriverServer.h"
#include "framework/core/GPeripheralComposite.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/GValueAttribute.h"
#include "framework/core/MPersistentComposite.h"
#include "platform/win32/gdi/GdiFixture.h"
#include "platform/win32/loader.h"
#include "platform/win32/winspool.h"
#include "tests/support/FakeJobHook.h"
#include "tests/winnt40/VeluiFixture.h"
#include "tools/veldata/DriverData.h"
#include "winnt40/GUIDriverObject.h"
#include "winnt40/nt40qddi.h"

namespace {

using vel::test::FakeJobHookCalls;

class DocumentEventTest : public vel::test::VeluiFixture {
 protected:
  void SetUp() override {
    VeluiFixture::SetUp();
    PrepareDriverData();
    vel::platform::RegisterPrinterDevice(kVeluiPrinter(), vel::platform::PrinterDevice{});
    dc_ = CreateDCW(nullptr, kVeluiPrinter(), nullptr, nullptr);
    ASSERT_NE(dc_, nullptr);
    printer_ = OpenPrinter();
    record_ = DefaultRecord();
  }
  void TearDown() override {
    DeleteDC(dc_);
    VeluiFixture::TearDown();
  }
  static const char16_t* kVeluiPrinter() { return vel::test::kVeluiPrinter; }
  // Before anything reads the driver data file.
  virtual void PrepareDriverData() {}

  INT Event(INT event, void* input = nullptr, void* output = nullptr) {
    return DrvDocumentEvent(printer_, dc_, event, 0, input, 0, output);
  }
  void CreateDc() {
    DOCEVENT_CREATEDCPRE pre{nullptr, nullptr, AsRecord(record_), FALSE};
    DEVMODEW* out = nullptr;
    ASSERT_EQ(Event(DOCUMENTEVENT_CREATEDCPRE, &pre, &out), 1);
    EXPECT_EQ(out, AsRecord(record_));
    DEVMODEW* post = AsRecord(record_);
    ASSERT_EQ(Event(DOCUMENTEVENT_CREATEDCPOST, &post), 1);
  }
  void StartDocument(const char16_t* output = nullptr) {
    DOCINFOW info{sizeof(DOCINFOW), u"Letter", output, nullptr, 0};
    DOCINFOW* pointer = &info;
    EXPECT_EQ(Event(DOCUMENTEVENT_STARTDOC, &pointer), 1);
    EXPECT_EQ(Event(DOCUMENTEVENT_STARTDOCPOST), 0);
  }

  HDC dc_ = nullptr;
  HANDLE printer_ = nullptr;
  std::vector<std::uint8_t> record_;
};

TEST_F(DocumentEventTest, AJobReachesTheHookPageByPage) {
  vel::test::RegisterFakeJobHook();
  CreateDc();
  StartDocument();
  for (int page = 0; page < 2; ++page) {
    EXPECT_EQ(Event(DOCUMENTEVENT_STARTPAGE), 1);
    EXPECT_EQ(Event(DOCUMENTEVENT_ENDPAGE), 1);  // no watermark: nothing drawn
  }
  EXPECT_EQ(Event(DOCUMENTEVENT_ENDDOC), 0);
  EXPECT_EQ(Event(DOCUMENTEVENT_ENDDOCPOST), 0);
  EXPECT_EQ(Event(DOCUMENTEVENT_DELETEDC), 0);
  EXPECT_TRUE(vel::platform::EscapeCalls().empty());

  const auto calls = FakeJobHookCalls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].entry, "ksBeginJobEx");
  EXPECT_EQ(calls[0].strings, (std::vector<std::u16string>{u"Application", u"Letter", u"Vel Laser",
                                                           u"LPT1:", u"LPT1:"}));
  ASSERT_EQ(calls[0].record.size(), 32u);
  EXPECT_EQ(calls[0].record[4], 4);
  EXPECT_EQ(calls[0].record[8], 4);
  EXPECT_EQ(calls[0].record[10], 1);  // one copy
  EXPECT_EQ(calls[0].record[12], 2);  // the configuration has no 434
  EXPECT_EQ(calls[1].entry, "ksEndPage");
  EXPECT_EQ(calls[2].entry, "ksEndPage");
  EXPECT_EQ(calls[3].entry, "ksEndJob");
  EXPECT_EQ(calls[3].aborted, 0u);
}

TEST_F(DocumentEventTest, TheDocumentsOutputNameGoesToTheHook) {
  vel::test::RegisterFakeJobHook();
  CreateDc();
  StartDocument(u"C:\\out.prn");
  EXPECT_EQ(Event(DOCUMENTEVENT_ABORTDOC), 0);
  const auto calls = FakeJobHookCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].strings[3], u"C:\\out.prn");
  EXPECT_EQ(calls[1].aborted, 1u);
  Event(DOCUMENTEVENT_DELETEDC);
}

TEST_F(DocumentEventTest, AJobHandleOfZeroDisablesTheHook) {
  vel::test::FakeJobHookOptions options;
  options.job_handle = 0;
  vel::test::RegisterFakeJobHook(options);
  CreateDc();
  StartDocument();
  Event(DOCUMENTEVENT_STARTPAGE);
  Event(DOCUMENTEVENT_ENDPAGE);
  Event(DOCUMENTEVENT_ENDDOCPOST);
  const auto calls = FakeJobHookCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].entry, "ksBeginJobEx");
  Event(DOCUMENTEVENT_DELETEDC);
}

TEST_F(DocumentEventTest, EndWithoutStartDoesNothing) {
  vel::test::RegisterFakeJobHook();
  CreateDc();
  EXPECT_EQ(Event(DOCUMENTEVENT_ENDDOCPOST), 0);
  EXPECT_EQ(Event(DOCUMENTEVENT_ABORTDOC), 0);
  EXPECT_TRUE(FakeJobHookCalls().empty());
  EXPECT_EQ(Event(99), 0);
  EXPECT_EQ(Event(DOCUMENTEVENT_ESCAPE), 0);
  Event(DOCUMENTEVENT_DELETEDC);
}

TEST_F(DocumentEventTest, AResetCopiesTheRecordPointer) {
  CreateDc();
  DEVMODEW* in = AsRecord(record_);
  DEVMODEW* out = nullptr;
  EXPECT_EQ(Event(DOCUMENTEVENT_RESETDCPRE, &in, &out), 1);
  EXPECT_EQ(out, in);
  EXPECT_EQ(Event(DOCUMENTEVENT_RESETDCPOST, &in), 1);
  Event(DOCUMENTEVENT_DELETEDC);
}

// --- The page watermark through the events -----------------------------------------------------

GAttributeComposite* Group(std::uint32_t key) {
  return new GAttributeComposite(key);
}

// kFurtherSettings with the list of watermarks: "Draft", drawn as "DRAFT".
GAttributeComposite* DraftList() {
  GAttributeComposite* entry = Group(0);
  entry->Add(new GStringAttribute("Draft", vel::key::kJobOptionsEntryName));
  entry->Add(new GStringAttribute("DRAFT", vel::key::kWatermarkText));
  entry->Add(new GStringAttribute("Arial", vel::key::kWatermarkFontName));
  entry->Add(new GValueAttribute(0, vel::key::kWatermarkCharSet));
  entry->Add(new GValueAttribute(1, vel::key::kWatermarkStyle));
  entry->Add(new GValueAttribute(48, vel::key::kWatermarkSize));
  entry->Add(new GValueAttribute(1, vel::key::kWatermarkAngle));
  entry->Add(new GValueAttribute(0, vel::key::kWatermarkCustomAngle));
  GAttributeComposite* list = Group(vel::key::kNamedJobOptions);
  list->Add(entry);
  GAttributeComposite* further = Group(vel::key::kFurtherSettings);
  further->Add(list);
  return further;
}

// The chosen watermark "Draft" (on every page, or on the first page only) in the document part's
// job options, so that the records made from the defaults carry it, and the list of watermarks in
// the printer configuration's kFurtherSettings, which a DC's settings group copies.
void AddWatermark(GBaseObject& configuration, std::uint16_t pages, bool with_list) {
  GBaseObject* chosen = configuration.FindByKey(vel::key::kWatermarkGroup);
  ASSERT_NE(chosen, nullptr);
  delete chosen->RemoveByKey(vel::key::kWatermarkPages);
  delete chosen->RemoveByKey(vel::key::kJobOptionsName);
  chosen->Add(new GValueAttribute(pages, vel::key::kWatermarkPages));
  chosen->Add(new GStringAttribute("Draft", vel::key::kJobOptionsName));
  if (with_list) {
    configuration.Add(DraftList());
  }
}

// Document events on a printer whose driver data file names the watermark "Draft" for every page
// (0) or for the first page only (1), with the list in the configuration or without one.
template <std::uint16_t kPages, bool kListInConfiguration = true>
class WatermarkEventTest : public DocumentEventTest {
 protected:
  void PrepareDriverData() override {
    const std::unique_ptr<MPersistentComposite> model(
        vel::data::BuildModel(vel::data::kDefaultModel));
    ASSERT_NE(model, nullptr);
    // The printer's own configuration: the one it hands out is rebuilt from it.
    auto* printer =
        dynamic_cast<GPeripheralComposite*>(model->FindByKey(vel::key::kPrinterPeripheral));
    ASSERT_NE(printer, nullptr);
    ASSERT_NE(printer->OwnConfiguration(), nullptr);
    AddWatermark(*printer->OwnConfiguration(), kPages, kListInConfiguration);
    ASSERT_TRUE(vel::data::WriteDriverData(*model, root_.File("vel-laser.dat")));
  }
  // The names of the drawing calls since the journal was last cleared.
  static std::vector<std::string> Calls() {
    std::vector<std::string> calls;
    for (const auto& line : vel::platform::GdiJournal()) {
      calls.push_back(line.substr(0, line.find('(')));
    }
    return calls;
  }
  // The texts drawn since the journal was last cleared.
  static std::vector<std::string> DrawnTexts() {
    std::vector<std::string> texts;
    for (const auto& line : vel::platform::GdiJournal()) {
      const std::size_t open = line.find(", \"");
      if (line.rfind("ExtTextOutW(", 0) == 0 && open != std::string::npos) {
        texts.push_back(line.substr(open + 3, line.find('"', open + 3) - open - 3));
      }
    }
    return texts;
  }
  // A job of two pages on a new DC of the record: the texts drawn on each page.
  std::vector<std::vector<std::string>> TwoPageJob() {
    CreateDc();
    StartDocument();
    std::vector<std::vector<std::string>> pages;
    for (int page = 0; page < 2; ++page) {
      EXPECT_EQ(Event(DOCUMENTEVENT_STARTPAGE), 1);
      vel::platform::ClearGdiJournal();
      EXPECT_EQ(Event(DOCUMENTEVENT_ENDPAGE), 1);
      pages.push_back(DrawnTexts());
    }
    EXPECT_EQ(Event(DOCUMENTEVENT_ENDDOCPOST), 0);
    EXPECT_EQ(Event(DOCUMENTEVENT_DELETEDC), 0);
    return pages;
  }
};
using EveryPageWatermarkTest = WatermarkEventTest<0>;
using FirstPageWatermarkTest = WatermarkEventTest<1>;
using UnlistedWatermarkTest = WatermarkEventTest<1, false>;

TEST_F(EveryPageWatermarkTest, EachPageEndDrawsInsideTheEscapeBracket) {
  vel::test::RegisterFakeJobHook();
  CreateDc();
  StartDocument();
  const int live = vel::platform::LiveGdiObjects();
  for (int page = 0; page < 2; ++page) {
    EXPECT_EQ(Event(DOCUMENTEVENT_STARTPAGE), 1);
    vel::platform::ClearGdiJournal();
    EXPECT_EQ(Event(DOCUMENTEVENT_ENDPAGE), 1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "SaveDC", "CreateFontIndirectW", "SelectObject", "SetTextColor",
                           "SetBkMode", "SetTextCharacterExtra", "ExtEscape", "ExtTextOutW",
                           "SelectObject", "DeleteObject", "SetTextColor", "SetTextCharacterExtra",
                           "ExtEscape", "RestoreDC"}));
    EXPECT_EQ(vel::platform::LiveGdiObjects(), live);
  }
  const auto escapes = vel::platform::EscapeCalls();
  ASSERT_EQ(escapes.size(), 4u);
  EXPECT_EQ(escapes[0].escape, 0x303EB8ED);
  EXPECT_EQ(escapes[0].input,
            (std::vector<std::uint8_t>{0x12, 0x47, 0xC1, 0xCF, 0xA8, 0x00, 0x00, 0x00}));
  EXPECT_EQ(Event(DOCUMENTEVENT_ENDDOC), 0);
  EXPECT_EQ(Event(DOCUMENTEVENT_ENDDOCPOST), 0);
  EXPECT_EQ(Event(DOCUMENTEVENT_DELETEDC), 0);
  // The hook saw the job around the drawn pages.
  const auto calls = FakeJobHookCalls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].entry, "ksBeginJobEx");
  EXPECT_EQ(calls[1].entry, "ksEndPage");
  EXPECT_EQ(calls[2].entry, "ksEndPage");
  EXPECT_EQ(calls[3].entry, "ksEndJob");
}

TEST_F(FirstPageWatermarkTest, DrawsOncePerJobAndAnAbortEndsTheHook) {
  vel::test::RegisterFakeJobHook();
  CreateDc();
  for (int job = 0; job < 2; ++job) {
    StartDocument();
    for (int page = 0; page < 3; ++page) {
      EXPECT_EQ(Event(DOCUMENTEVENT_STARTPAGE), 1);
      EXPECT_EQ(Event(DOCUMENTEVENT_ENDPAGE), 1);
    }
    EXPECT_EQ(vel::platform::EscapeCalls().size(), 2u * (job + 1)) << job;
    EXPECT_EQ(Event(job == 0 ? DOCUMENTEVENT_ABORTDOC : DOCUMENTEVENT_ENDDOCPOST), 0);
  }
  EXPECT_EQ(Event(DOCUMENTEVENT_DELETEDC), 0);
  const auto calls = FakeJobHookCalls();
  ASSERT_EQ(calls.size(), 10u);  // two jobs of a start, three page ends and an end
  EXPECT_EQ(calls[4].entry, "ksEndJob");
  EXPECT_EQ(calls[4].aborted, 1u);
  EXPECT_EQ(calls[9].entry, "ksEndJob");
  EXPECT_EQ(calls[9].aborted, 0u);
}

// The record's choice without a list in the configuration or the record: the list of the
// printer's part "366" when it holds one, else the default list (whose "Draft" is drawn as its
// name).
TEST_F(UnlistedWatermarkTest, TheListComesFromThePrintersPartElseTheDefaults) {
  using Pages = std::vector<std::vector<std::string>>;
  EXPECT_EQ(TwoPageJob(), (Pages{{"Draft"}, {}}));
  {
    GUIDriverObject printer(OpenPrinter(true), RWWString(kVeluiPrinter()), RWWString(u"vel-laser"),
                            RWWString(u"LPT1:"));
    const std::unique_ptr<GAttributeComposite> further(DraftList());
    ASSERT_EQ(printer.StoreNamedPart(further.get()), 1);
  }
  EXPECT_EQ(TwoPageJob(), (Pages{{"DRAFT"}, {}}));
}

}  // namespace
