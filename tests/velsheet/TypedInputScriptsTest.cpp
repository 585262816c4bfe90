// velsheet scripts of what a user types or chooses that the sheets cannot keep as it is: a number
// out of its range, a name in letters the stored name cannot hold, a watermark edit that this user
// may not store, a bin that ends Staple. Each is said in a box before anything is lost, and the
// record holds what the user corrected or agreed to.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/MPersistentComposite.h"
#include "tests/support/FwConfigureParts.h"
#include "tests/support/FwFinishingParts.h"
#include "tests/velsheet/VelsheetTestSupport.h"
#include "tools/veldata/DriverData.h"

namespace {

using vel::test::kSheetPrinter;
using vel::test::ProgramRun;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// An `expect box` line of the refusal of a number, answered with OK.
std::string RangeBox(const std::string& subject, int low, int high) {
  return "expect box \"" + subject + " is a whole number from " + std::to_string(low) + " to " +
         std::to_string(high) +
         ".  Please type a number in that range, in digits only.\" \"Number Out of Range\" 0x10 "
         "ok\n";
}

class TypedInputScriptsTest : public vel::test::VelsheetProgram {
 protected:
  // Runs the commands on the document sheet; the run must succeed and end with OK.
  std::string Document(const std::string& commands, bool user = false) {
    std::vector<std::string> arguments;
    if (user) {
      arguments.emplace_back("--user");
    }
    for (const char* argument : {"document", kSheetPrinter, "-e"}) {
      arguments.emplace_back(argument);
    }
    arguments.push_back(commands);
    const ProgramRun run = Run(arguments);
    EXPECT_EQ(run.status, 0) << commands << "\n" << run.err << run.out;
    EXPECT_TRUE(run.out.rfind("result: OK\n", 0) == 0 || Has(run.out, "\nresult: OK\n"))
        << commands << "\n" << run.out;
    return run.out;
  }
};

// Each refused text is said once with its range, stays in the edit while the sheet or dialog stays
// open, and the value typed after it is the one written.
TEST_F(TypedInputScriptsTest, ANumberOutOfItsRangeIsRefusedWithTheRange) {
  struct Case {
    std::string commands;
    std::string kept;  // in the record written at the end
  };
  std::vector<Case> cases;
  for (const char* typed : {"0", "1000", "-3", "abc"}) {
    cases.push_back({std::string("page \"Basics\"\nset 1021 \"") + typed + "\"\n" +
                         RangeBox("The number of copies", 1, 999) + "ok\nshow\nset 1021 \"7\"\nok",
                     "  dmCopies = 7\n"});
  }
  for (const char* typed : {"24", "401"}) {
    cases.push_back({std::string("page \"Effects\"\nset 6021 \"") + typed + "\"\n" +
                         RangeBox("The scale (\\\"% of Normal Size\\\")", 25, 400) +
                         "ok\nshow\nset 6021 \"150\"\nok",
                     " 269 = 150\n"});
  }
  for (const char* typed : {"9", "501"}) {
    cases.push_back({std::string("page \"Effects\"\non dialog 5000\n  select 5002 \"Draft\"\n"
                                 "  set 5016 \"") +
                         typed + "\"\n  " + RangeBox("The watermark size", 10, 500) +
                         "  ok\n  show\n  set 5016 \"72\"\n  ok\nend\nclick 6013\nok",
                     " 390 = 72\n"});
  }
  for (const Case& c : cases) {
    const std::string out = Document(c.commands);
    EXPECT_TRUE(Has(out, c.kept)) << c.commands << "\n" << out;
    // What `show` printed after the refusal: the typed text, still there.
    const std::size_t typed = c.commands.find("set ");
    const std::string line = c.commands.substr(typed + 4, c.commands.find('\n', typed) - typed - 4);
    const std::string id = line.substr(0, line.find(' '));
    const std::string text = line.substr(line.find(' ') + 1);
    EXPECT_TRUE(Has(out, "\n" + id + " Edit " + text + " ")) << c.commands << "\n" << out;
  }
}

// A name whose letters the stored name cannot hold is refused before it is stored: no two sets or
// papers become one "?????", and a paper is never saved under another name than typed.
TEST_F(TypedInputScriptsTest, ANameInLettersTheStoreCannotHoldIsRefused) {
  const std::string box =
      "\"The name cannot hold these characters: Quick Set and custom paper names are kept in "
      "\\nWestern letters (the Latin alphabet with its accented letters).  Please type the name "
      "in those letters.\"";
  const std::string quick_set = Document(
      "page \"Basics\"\nset 1011 \"Отчёт\"\nexpect box " + box + " \"Quick Sets\" 0x10 ok\n"
      "click 1012\nset 1011 \"Report\"\nclick 1012\nok");
  EXPECT_TRUE(Has(quick_set, " = \"Report\"\n")) << quick_set;
  EXPECT_FALSE(Has(quick_set, "?????")) << quick_set;

  const std::string paper = Document(
      "on dialog 8000\n  click 2052\n  set 11411 \"100\"\n  leave 11411\n  set 11421 \"150\"\n"
      "  leave 11421\n  set 2050 \"Открытка\"\n  expect box " + box +
      " \"Custom Paper Problem\" 0x10 ok\n  click 2051\n  set 2050 \"Postcard\"\n  click 2051\n"
      "  click 8\nend\npage \"Paper\"\nclick 2016\nok");
  EXPECT_TRUE(Has(paper, "  dmFormName = \"Postcard\"\n")) << paper;
  const std::string store = StoreText();
  EXPECT_FALSE(Has(store, "form 3f003f00")) << store;
}

// A custom paper's name that the record cannot carry as typed (longer than its 31 characters) or
// that names a standard paper is refused with the reason before anything is stored.
TEST_F(TypedInputScriptsTest, ACustomPaperNameTheRecordCannotCarryIsRefused) {
  const std::string too_long =
      "\"A custom paper's name is at most 31 characters long: the printer's settings keep no "
      "more.  \\nPlease type a shorter name.\"";
  const std::string standard =
      "\"A standard paper has this name.  Please type another name for the custom paper.\"";
  const std::string paper = Document(
      "on dialog 8000\n  click 2052\n  set 11411 \"100\"\n  leave 11411\n  set 11421 \"150\"\n"
      "  leave 11421\n  set 2050 \"Postcard Of Thirty-Two Characterz\"\n  expect box " + too_long +
      " \"Custom Paper Problem\" 0x10 ok\n  click 2051\n  set 2050 \"letter\"\n  expect box " +
      standard + " \"Custom Paper Problem\" 0x10 ok\n  click 2051\n"
      "  set 2050 \"Postcard Of Thirty-One Charactr\"\n  click 2051\n  click 8\nend\n"
      "page \"Paper\"\nclick 2016\nok");
  EXPECT_TRUE(Has(paper, "  dmFormName = \"Postcard Of Thirty-One Charactr\"\n")) << paper;
}

// A pasted line break is refused where a name or a watermark text is typed: it would print as a
// box or split the stored list, and is never kept.
TEST_F(TypedInputScriptsTest, APastedLineBreakIsRefusedInNamesAndWatermarkTexts) {
  const std::string name_box =
      "\"The name cannot hold these characters: Quick Set and custom paper names are kept in "
      "\\nWestern letters (the Latin alphabet with its accented letters).  Please type the name "
      "in those letters.\"";
  const std::string quick_set = Document(
      "page \"Basics\"\nset 1011 \"Two\\nLines\"\nexpect box " + name_box +
      " \"Quick Sets\" 0x10 ok\nclick 1012\nset 1011 \"Report\"\nclick 1012\nok");
  EXPECT_TRUE(Has(quick_set, " = \"Report\"\n")) << quick_set;
  EXPECT_FALSE(Has(quick_set, "Two\n")) << quick_set;

  const std::string watermark = Document(
      "page \"Effects\"\non dialog 5000\n  click 5003\n  set 5006 \"Draft\"\n"
      "  expect box \"The watermark text cannot hold line breaks or tabs: a watermark is printed "
      "on one line.  \\nThe text stays as it was.\" \"For Your Information\" 0x30 ok\n"
      "  set 5006 \"Draft\\ncopy\"\n  show\n  ok\nend\nclick 6013\nok");
  EXPECT_TRUE(Has(watermark, "5006 Edit \"Draft\"")) << watermark;
  EXPECT_FALSE(Has(watermark, "Draft\ncopy")) << watermark;
}

// A user without rights on a printer whose data holds no watermark list yet edits the list the
// sheet shows: the record cannot hold it, so OK says the edits cannot be kept and saves the rest.
TEST_F(TypedInputScriptsTest, WatermarkEditsWithoutRightsAndWithoutAStoredListAreSaidLost) {
  const std::string out = Document(
      "page \"Effects\"\non dialog 5000\n  select 5002 \"Draft\"\n  set 5006 \"Draft copy\"\n"
      "  ok\nend\nclick 6013\n"
      "expect box \"Your changes to the watermarks could not be saved, because the list of "
      "watermarks \\nis kept with the printer's settings, which you do not have permission to "
      "change.  \\nYour other settings were saved.\" \"For Your Information\" 0x10 ok\nok",
      /*user=*/true);
  EXPECT_TRUE(Has(out, "dmFormName = \"Letter\"\n")) << out;
}

class StapleBinScriptsTest : public vel::test::VelsheetProgram {
 protected:
  void SetUp() override {
    VelsheetProgram::SetUp();
    const std::unique_ptr<MPersistentComposite> model(
        vel::data::BuildModel(vel::data::kDefaultModel));
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(vel::test::AddConfigureParts(*model));
    ASSERT_TRUE(vel::test::AddFinishingParts(*model));
    const std::string data = root_.File("finishing.dat");
    ASSERT_TRUE(vel::data::WriteDriverData(*model, data));
    const ProgramRun added = Run({"add-printer", kFinishing, "--data", data});
    ASSERT_EQ(added.status, 0) << added.err;
  }
  static constexpr char kFinishing[] = "Finishing Laser";
};

// Staple chosen first and the Left Bin after it: the user is asked, as every other conflict asks;
// OK turns Staple off, Cancel keeps Staple and its bin.
TEST_F(StapleBinScriptsTest, AnotherBinAfterStapleAsks) {
  struct Case {
    const char* answer;
    const char* staple;
    const char* bin;
  } cases[] = {{"ok", " 278 = 0\n", " 248 = 2\n"}, {"cancel", " 278 = 1\n", " 248 = 3\n"}};
  for (const Case& c : cases) {
    const ProgramRun run = Run(
        {"document", kFinishing, "-e",
         std::string("page \"Finishing\"\ncheck 3027\npage \"Destination\"\n"
                     "expect box \"\\\"Staple\\\" cannot be used with this destination bin: it "
                     "will be turned off \\n(see \\\"Finishing\\\" tab).\" \"Incompatible Options\" "
                     "0x41 ") +
             c.answer + "\nclick 4011\nok"});
    ASSERT_EQ(run.status, 0) << c.answer << run.err << run.out;
    EXPECT_TRUE(Has(run.out, c.staple)) << c.answer << run.out;
    EXPECT_TRUE(Has(run.out, c.bin)) << c.answer << run.out;
  }
}

}  // namespace
