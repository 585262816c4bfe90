// Document events through velui's DrvDocumentEvent on a printer DC of the drawing stand-in: the
// DC's record, the pages without a watermark, and the per-job hook.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/gdi/GdiFixture.h"
#include "platform/win32/loader.h"
#include "platform/win32/winspool.h"
#include "tests/support/FakeJobHook.h"
#include "tests/winnt40/VeluiFixture.h"
#include "winnt40/nt40qddi.h"

namespace {

using vel::test::FakeJobHookCalls;

class DocumentEventTest : public vel::test::VeluiFixture {
 protected:
  void SetUp() override {
    VeluiFixture::SetUp();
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
  EXPECT_EQ(calls[0].strings, (std::vector<std::u16string>{u"Application", u"Letter",
                                                           u"Vel Laser", u"LPT1:", u"LPT1:"}));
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

}  // namespace
