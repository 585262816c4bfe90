// velsheet scripts of the Quick Sets and the watermarks: a set saved, the sheet closed, a second
// sheet that picks it, shows its settings and writes them; a watermark made in the Watermark
// Details dialog and chosen for the first page, written into the record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "VelTargetPaths.h"
#include "tests/support/Ghostscript.h"
#include "tests/support/PclXlInterpreter.h"
#include "tests/velsheet/VelsheetTestSupport.h"

namespace {

using vel::test::kSheetPrinter;
using vel::test::ProgramRun;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string From(const std::string& text, const std::string& title) {
  const std::size_t start = text.find("\n" + title);
  return start == std::string::npos ? std::string() : text.substr(start + 1);
}

// The printer's named part "366" of a run's printer data: its lines up to the next part.
std::string StoredList(const std::string& out) {
  const std::string part = From(From(out, "printer data:"), "  \"366\"");
  const std::size_t next = part.find("\n  \"");
  return next == std::string::npos ? part : part.substr(0, next + 1);
}

class WatermarkQuickSetScriptsTest : public vel::test::VelsheetProgram {};

TEST_F(WatermarkQuickSetScriptsTest, AQuickSetSavedIsPickedByTheNextSheet) {
  const ProgramRun saved =
      Run({"document", kSheetPrinter, "--script", Script("quickset_save.vss")});
  ASSERT_EQ(saved.status, 0) << saved.err << saved.out;
  const ProgramRun picked =
      Run({"document", kSheetPrinter, "--script", Script("quickset_pick.vss")});
  ASSERT_EQ(picked.status, 0) << picked.err << picked.out;
  // Basics shows the set picked on the Paper tab: its name, its copies, the caption of a stored
  // set.
  const std::size_t shown = picked.out.find("page \"Basics\"");
  ASSERT_NE(shown, std::string::npos) << picked.out;
  const std::string basics = picked.out.substr(shown);
  for (const char* line : {"\n1011 ComboBox \"Three Copies\" ", "\n1012 Button \"Delete\" enabled",
                           "\n1021 Edit \"3\" ", "\n1023 Static \"Copies\" enabled visible"}) {
    EXPECT_TRUE(Has(basics, line)) << line << "\n" << picked.out;
  }
  const std::string devmode = From(picked.out, "devmode:");
  EXPECT_TRUE(Has(devmode, "dmCopies = 3\n")) << devmode;
  EXPECT_TRUE(Has(devmode, " 376 = \"Three Copies\"\n")) << devmode;
}

// Picking a set (a saved one, or the predefined "Draft") and pressing Cancel leaves the printer's
// data as it was: the pool keeps its order.
TEST_F(WatermarkQuickSetScriptsTest, PickingAQuickSetThenCancelKeepsTheStore) {
  const ProgramRun saved =
      Run({"document", kSheetPrinter, "--script", Script("quickset_save.vss")});
  ASSERT_EQ(saved.status, 0) << saved.err << saved.out;
  const std::string before = StoreText();
  for (const char* set : {"Draft", "Three Copies"}) {
    const ProgramRun picked =
        Run({"document", kSheetPrinter, "-e",
             std::string("page \"Paper\"\nselect 1011 \"") + set + "\"\npage \"Basics\"\ncancel"});
    ASSERT_EQ(picked.status, 0) << set << "\n" << picked.err << picked.out;
    EXPECT_EQ(StoreText(), before) << set;
  }
}

// The predefined "Draft" carries the string id of its name, which captured settings never hold:
// once picked, every tab shows it by its name, and the record names it.
TEST_F(WatermarkQuickSetScriptsTest, DraftIsShownByItsNameOncePicked) {
  const ProgramRun run = Run({"document", kSheetPrinter, "-e",
                              "page \"Basics\"\nselect 1011 \"Draft\"\npage \"Paper\"\nshow\n"
                              "page \"Basics\"\nshow\nok"});
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  for (const char* page : {"page \"Paper\" of", "page \"Basics\" of"}) {
    const std::size_t at = run.out.find(page);
    ASSERT_NE(at, std::string::npos) << page << "\n" << run.out;
    const std::string shown = run.out.substr(at, run.out.find("\nresult:", at) - at);
    const std::string state = shown.substr(0, shown.find("\npage \"", 1));
    EXPECT_TRUE(Has(state, "\n1011 ComboBox \"Draft\" ")) << page << "\n" << run.out;
    EXPECT_TRUE(Has(state, "\n1012 Button \"Delete\" enabled")) << page << "\n" << run.out;
  }
  EXPECT_TRUE(Has(From(run.out, "devmode:"), " 376 = \"Draft\"\n")) << run.out;
}

// The chosen watermark's text drawn by the document events on the record written out, over two
// pages: once for "First Page Only".
void ExpectDrawnOnTheFirstPageOnly(const std::string& events) {
  std::size_t drawn = 0;
  for (std::size_t at = events.find("ExtTextOutW("); at != std::string::npos;
       at = events.find("ExtTextOutW(", at + 1)) {
    const std::size_t end = events.find('\n', at);
    EXPECT_TRUE(Has(events.substr(at, end - at), "\"Stamp\") ->")) << events;
    ++drawn;
  }
  EXPECT_EQ(drawn, 1u) << events;
  EXPECT_TRUE(Has(events, "color #6E6E6E")) << events;
}

TEST_F(WatermarkQuickSetScriptsTest, AWatermarkMadeAndChosenReachesTheRecord) {
  const std::string out = root_.File("watermark.dm");
  const ProgramRun sheet =
      Run({"document", kSheetPrinter, "--script", Script("watermark.vss"), "--out", out});
  ASSERT_EQ(sheet.status, 0) << sheet.err << sheet.out;
  const std::string devmode = From(sheet.out, "devmode:");
  EXPECT_TRUE(Has(devmode, " 383 = \"Stamp\"\n")) << devmode;
  EXPECT_TRUE(Has(devmode, " 382 = 1\n")) << devmode;
  EXPECT_TRUE(Has(devmode, " 384 = \"Stamp\"\n")) << devmode;
  EXPECT_TRUE(Has(devmode, " 398 = 110\n")) << devmode;

  const ProgramRun events = Run({"doc-events", kSheetPrinter, "--pages", "2", "--in", out});
  ASSERT_EQ(events.status, 0) << events.err;
  ExpectDrawnOnTheFirstPageOnly(events.out);
}

TEST_F(WatermarkQuickSetScriptsTest, AFifthWatermarkLivesInThePrintersDataAndIsStillDrawn) {
  const std::string out = root_.File("five.dm");
  const ProgramRun sheet =
      Run({"document", kSheetPrinter, "--script", Script("watermark_five.vss"), "--out", out});
  ASSERT_EQ(sheet.status, 0) << sheet.err << sheet.out;
  const std::string settings = From(sheet.out, "settings:");
  const std::string printer_data = From(sheet.out, "printer data:");
  const std::string blob = settings.substr(0, settings.size() - printer_data.size());
  // The record keeps the choice and every other setting, but not the list.
  EXPECT_TRUE(Has(blob, " 383 = \"Stamp\"\n")) << blob;
  EXPECT_TRUE(Has(blob, " 382 = 1\n")) << blob;
  EXPECT_TRUE(Has(blob, "    366 group\n")) << blob;
  EXPECT_FALSE(Has(blob, " 378 group")) << blob;
  EXPECT_TRUE(Has(sheet.out, "dmFormName = \"Letter\"\n")) << sheet.out;
  // The printer's part holds the five watermarks.
  const std::string part = From(printer_data, "  \"366\"");
  for (const char* name : {"\"\"", "\"Confidential\"", "\"SAMPLE\"", "\"Draft\"", "\"Stamp\""}) {
    EXPECT_TRUE(Has(part, std::string(" 384 = ") + name + "\n")) << name << part;
  }

  const ProgramRun events = Run({"doc-events", kSheetPrinter, "--pages", "2", "--in", out});
  ASSERT_EQ(events.status, 0) << events.err;
  ExpectDrawnOnTheFirstPageOnly(events.out);
}

// A user who may not change the printer's settings edits a watermark of a list that only the
// printer's data can hold: OK tells that the edit cannot be kept, saves the rest, and the printer's
// list stays as it was.
TEST_F(WatermarkQuickSetScriptsTest, AUserIsToldThatWatermarkEditsCannotBeKept) {
  const ProgramRun five =
      Run({"document", kSheetPrinter, "--script", Script("watermark_five.vss")});
  ASSERT_EQ(five.status, 0) << five.err << five.out;
  const std::string stored = StoredList(five.out);
  ASSERT_TRUE(Has(stored, " 384 = \"Draft\"\n")) << stored;

  const ProgramRun user =
      Run({"--user", "document", kSheetPrinter, "--script", Script("watermark_edit_user.vss")});
  ASSERT_EQ(user.status, 0) << user.err << user.out;
  EXPECT_EQ(user.out.rfind("result: OK\n", 0), 0U) << user.out;
  EXPECT_TRUE(Has(user.out, "dmFormName = \"Letter\"\n")) << user.out;
  EXPECT_EQ(StoredList(user.out), stored);
}

// Cancel undoes the document's settings and keeps the named things saved on the way: a watermark
// made in the Watermark Details dialog and chosen is in the printer's list and the next sheet's,
// while the choice goes with the sheet.
TEST_F(WatermarkQuickSetScriptsTest, CancelKeepsAWatermarkMadeButNotItsChoice) {
  const std::string make = "page \"Effects\"\non dialog 5000\n  click 5003\n  set 5006 \"Stamp\"\n"
                           "  ok\nend\nclick 6013\nselect 6011 \"Stamp\"\ncancel";
  const ProgramRun made = Run({"document", kSheetPrinter, "-e", make});
  ASSERT_EQ(made.status, 0) << made.err << made.out;
  EXPECT_EQ(made.out.rfind("result: Cancel\ndevmode: (not written)\n", 0), 0U) << made.out;
  EXPECT_TRUE(Has(StoredList(made.out), " 384 = \"Stamp\"\n")) << made.out;

  const std::string out = root_.File("next.dm");
  const ProgramRun next =
      Run({"document", kSheetPrinter, "--out", out, "-e",
           "page \"Effects\"\non dialog 5000\n  show\n  ok\nend\nclick 6013\nok"});
  ASSERT_EQ(next.status, 0) << next.err << next.out;
  EXPECT_TRUE(Has(next.out, "\"Draft\", \"Stamp\"]")) << next.out;
  EXPECT_TRUE(Has(From(next.out, "devmode:"), " 383 = \"\"\n")) << next.out;
}

// Watermark texts outside the Western code page: Cyrillic and Greek are kept in their own code
// page with the record's character set naming it, shown and drawn as typed; a text that no one
// code page holds (CJK) is refused with a message and the text before it stays.
TEST_F(WatermarkQuickSetScriptsTest, AWatermarkTextOfAnotherAlphabetIsKeptAndDrawnAsTyped) {
  struct Case {
    const char* typed;       // UTF-8
    const char* stored;      // the record's bytes, as the dump quotes them
    const char* char_set;    // 387
  };
  const Case cases[] = {
      {"Конфиденциально", R"(\xCA\xEE\xED\xF4\xE8\xE4\xE5\xED\xF6\xE8\xE0\xEB\xFC\xED\xEE)",
       "204"},
      {"Εμπιστευτικό", R"(\xC5\xEC\xF0\xE9\xF3\xF4\xE5\xF5\xF4\xE9\xEA\xFC)", "161"},
      {"Café", R"(Caf\xE9)", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::string out = root_.File("alphabet.dm");
    const std::string script = std::string("page \"Effects\"\non dialog 5000\n  click 5003\n") +
                               "  set 5006 \"" + c.typed + "\"\n  show\n  ok\nend\nclick 6013\n" +
                               "select 6011 \"" + c.typed + "\"\nok";
    const ProgramRun sheet = Run({"document", kSheetPrinter, "-e", script, "--out", out});
    ASSERT_EQ(sheet.status, 0) << sheet.err << sheet.out;
    // The edit shows the text typed, not question marks.
    EXPECT_TRUE(Has(sheet.out, std::string("5006 Edit \"") + c.typed + "\"")) << sheet.out;
    const std::string devmode = From(sheet.out, "devmode:");
    EXPECT_TRUE(Has(devmode, std::string(" 385 = \"") + c.stored + "\"\n")) << devmode;
    EXPECT_TRUE(Has(devmode, std::string(" 383 = \"") + c.stored + "\"\n")) << devmode;
    EXPECT_TRUE(Has(devmode, std::string(" 387 = ") + c.char_set + "\n")) << devmode;

    const ProgramRun events = Run({"doc-events", kSheetPrinter, "--in", out});
    ASSERT_EQ(events.status, 0) << events.err;
    EXPECT_TRUE(Has(events.out, std::string("\"") + c.typed + "\") ->")) << events.out;
    EXPECT_FALSE(Has(events.out, "\"???")) << events.out;
  }

  const ProgramRun refused = Run(
      {"document", kSheetPrinter, "-e",
       "page \"Effects\"\non dialog 5000\n  click 5003\n  set 5006 \"Draft\"\n"
       "  expect box \"The watermark text cannot hold these characters: a watermark is printed "
       "in one alphabet \\nat a time (Western, Central European, Cyrillic, Greek, Turkish or "
       "Baltic).  \\nThe text stays as it was.\" \"For Your Information\" 0x30 ok\n"
       "  set 5006 \"機密\"\n  show\n  ok\nend\nclick 6013\nok"});
  ASSERT_EQ(refused.status, 0) << refused.err << refused.out;
  EXPECT_TRUE(Has(refused.out, "5006 Edit \"Draft\"")) << refused.out;
  EXPECT_FALSE(Has(refused.out, "\"??\"")) << refused.out;
}

// A Cyrillic watermark printed as a printer prints it: the PCL XL interpreter and Ghostscript
// draw the page of a job through velgr and velui. Two texts of as many Cyrillic letters give two
// pictures that differ: letters kept as typed, not the same question marks twice.
TEST_F(WatermarkQuickSetScriptsTest, ACyrillicWatermarkIsPrintedAsTyped) {
  const bool interpreter = !vel::test::PclXlInterpreterPath().empty();
  const bool ghostscript = vel::test::GhostscriptAvailable();
  if (!interpreter && !ghostscript) {
    GTEST_SKIP() << vel::test::kPclXlInterpreterMissing << "; no Ghostscript either";
  }
  const std::string fonts = " --fonts /usr/share/fonts/truetype/dejavu"
                            " --fonts /usr/share/fonts/truetype/liberation2";
  std::vector<vel::test::GsPage> xl_pages;
  std::vector<vel::test::GsPage> ps_pages;
  for (const char* text : {"Конфиденциально", "Секретныйотчётъ"}) {
    SCOPED_TRACE(text);
    const std::string devmode = root_.File("cyrillic.dm");
    const ProgramRun sheet = Run(
        {"document", kSheetPrinter, "--out", devmode, "-e",
         std::string("page \"Effects\"\non dialog 5000\n  click 5003\n  set 5006 \"") + text +
             "\"\n  ok\nend\nclick 6013\nselect 6011 \"" + text + "\"\nok"});
    ASSERT_EQ(sheet.status, 0) << sheet.err << sheet.out;
    for (const std::string model : {"pclxl", "postscript"}) {
      const std::string job = root_.File("cyrillic.vjob");
      std::ofstream(job, std::ios::binary)
          << "vjob 1\nprinter \"" << kSheetPrinter << "\" devmode=" << devmode
          << "\ndc\ndoc \"Cyrillic\"\npage\nendpage\nenddoc\n";
      const std::string out = root_.File("cyrillic." + model);
      const std::string command = std::string(VEL_VELPRINT) + " -q" + fonts + " --state '" +
                                  state_ + "' --root '" + root_.File("root") + "' --data @" +
                                  model + " -o '" + out + "' '" + job + "'";
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
      const std::string bytes = vel::test::ReadWholeFile(out);
      if (model == "pclxl" && interpreter) {
        vel::test::XlRenderOptions options;
        options.resolution = 50;
        const vel::test::XlRenderRun run =
            vel::test::RenderPclXl(vel::test::Bytes(bytes.begin(), bytes.end()), options);
        ASSERT_TRUE(run.Clean()) << run.Report();
        ASSERT_EQ(run.pages.size(), 1u);
        xl_pages.push_back(run.pages[0]);
      }
      if (model == "postscript" && ghostscript) {
        vel::test::GsOptions options;
        options.device = "ppmraw";
        options.resolution = 50;
        const vel::test::GsRun run = vel::test::RunGhostscript(bytes, options);
        ASSERT_TRUE(run.Succeeded()) << run.output;
        ASSERT_EQ(run.pages.size(), 1u);
        ps_pages.push_back(run.pages[0]);
      }
    }
  }
  for (const auto* pages : {&xl_pages, &ps_pages}) {
    if (pages->empty()) {
      continue;
    }
    ASSERT_EQ(pages->size(), 2u);
    // Each page has the watermark's grey, and the two texts draw differently.
    for (const vel::test::GsPage& page : *pages) {
      const auto inked = std::count_if(page.rgb.begin(), page.rgb.end(),
                                       [](std::uint8_t channel) { return channel < 0xF0; });
      EXPECT_GT(inked, 1000);
    }
    EXPECT_NE((*pages)[0].rgb, (*pages)[1].rgb);
  }
}

}  // namespace
