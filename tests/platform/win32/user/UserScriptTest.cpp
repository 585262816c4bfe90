// The scripted user's state text and its text language: the same scenario run through the C++
// API and through a script gives the same call log.
#include <gtest/gtest.h>

#include "platform/CallLog.h"
#include "platform/win32/user/ScriptedUser.h"
#include "platform/win32/user/UserFixture.h"
#include "platform/win32/user/UserScript.h"
#include "tests/platform/win32/user/EveryControlDialog.h"

namespace vel::test {
namespace {

using platform::ScriptedUser;

class UserScriptTest : public ::testing::Test {
 protected:
  // Each test starts with no windows and an empty call log, so a log snapshot holds only that
  // test's calls and two runs can be compared entry for entry.
  void SetUp() override {
    platform::ResetWindowing();
    platform::ClearCallLog();
  }
  void TearDown() override { platform::ResetWindowing(); }

  // Runs the dialog with whatever the user registered; answers the dialog's result.
  INT_PTR RunDialog(EveryControlRecord& record) {
    // The builder lives in a local for the whole modal call, so the template handed to
    // DialogBoxIndirectParamW stays readable until the dialog ends.
    DialogTemplateBuilder builder = EveryControlTemplate();
    // The record's address is the init parameter, which the dialog procedure receives with
    // WM_INITDIALOG; the answer is the value the dialog ended with, IDOK when the scenario presses
    // OK.
    return DialogBoxIndirectParamW(nullptr, static_cast<LPCDLGTEMPLATEW>(builder.Template()),
                                   nullptr, EveryControlProc, reinterpret_cast<LPARAM>(&record));
  }
};

// The state of the dialog after the scenario's actions (regenerate: print user.TakeOutput()).
const char kGoldenState[] =
    "dialog \"Every Control\" \"Every Control\" focus=141 default=1\n"
    "100 Edit \"abcde\" enabled visible sel=5-5 limit=5\n"
    "101 msctls_updown32 \"\" enabled visible pos=4 range=0-10\n"
    "110 Button \"Group A\" enabled visible kind=group\n"
    "111 Button \"A1\" enabled visible kind=autoradio checked=0\n"
    "112 Button \"A2\" enabled visible kind=autoradio checked=1\n"
    "120 Button \"Group B\" enabled visible kind=group\n"
    "121 Button \"B1\" enabled visible kind=autoradio checked=1\n"
    "122 Button \"B2\" enabled visible kind=autoradio checked=0\n"
    "130 Button \"Check\" enabled visible kind=autocheck checked=1\n"
    "140 ComboBox \"Two\" enabled visible kind=dropdownlist sel=1 items=[\"One\", \"Two\", "
    "\"Three\"]\n"
    "141 ComboBox \"T\\\"wo\" enabled visible focus kind=dropdown sel=-1 items=[\"One\", \"Two\", "
    "\"Three\"] editsel=4-4\n"
    "150 ListBox \"\" enabled visible sel=2 items=[\"One\", \"Two\", \"Three\"]\n"
    "160 ScrollBar \"\" enabled visible pos=100 range=25-400 page=10\n"
    "170 Static \"Label\" enabled visible\n"
    "171 Static \"\" enabled visible icon=11413\n"
    "180 Button \"\" enabled visible kind=ownerdraw\n"
    "190 Button \"Disabled\" disabled visible kind=push\n"
    "191 Button \"Inner...\" enabled visible kind=push\n"
    "192 Button \"Ask\" enabled visible kind=push\n"
    "1 Button \"OK\" enabled visible kind=default\n"
    "2 Button \"Cancel\" enabled visible kind=push\n";

// The scenario through the C++ API.
void Scenario(ScriptedUser& user) {
  // Seven characters are typed, but the golden state shows "abcde" with the caret at 5-5, because
  // the edit's limit of 5 stops the last two.
  user.Type(kEdit, u"abcdefg");
  // Checking A2 clears A1 in the same auto radio group, and group B keeps B1 as it was: the golden
  // state shows checked=0 for A1 and checked=1 for A2.
  user.Check(kRadioA2, true);
  user.Check(kCheck, true);
  // Steps the up-down control by one; the script writes the same action as "step 101 up".
  user.Step(kUpDown, 1);
  // Picks the drop-down list item by its text; SelectIndex below picks a list box item by
  // position, and index 2 is "Three", shown as sel=2.
  user.SelectText(kDropList, u"Two");
  user.SelectIndex(kList, 2);
  // The text holds a quote, which the state text writes as \" and the script escapes the same way.
  // It matches no item, so the combo keeps sel=-1, its edit selection lands at 4-4 after the four
  // characters, and it ends with the focus.
  user.Set(kDropDown, u"T\"wo");
  user.Scroll(kScroll, SB_PAGERIGHT);
  user.MouseClick(kLabel);
  // Show comes last before Ok, so the state text it gives covers every earlier action while the
  // dialog is still open.
  user.Show();
  user.Ok();
}

// The same scenario in the text language.
const char kScenarioScript[] = R"(# the scenario of the C++ test
on dialog "Every Control"
  type 100 "abcdefg"
  check 112
  check 130      # an auto check box
  step 101 up
  select 140 "Two"
  select 150 2
  set 141 "T\"wo"
  scroll 160 pageright
  mouse click 170
  show
  ok
end
)";

TEST_F(UserScriptTest, StateTextOfTheTestDialogMatchesTheGolden) {
  ScriptedUser user;
  // The scenario is registered against the dialog title before the dialog runs, and it is called
  // once that dialog opens.
  user.OnDialog(u"Every Control", Scenario);
  EveryControlRecord record;
  EXPECT_EQ(RunDialog(record), IDOK);
  // The whole output is compared with the golden text, so a new field or a changed order in the
  // state text fails here until the golden is regenerated.
  EXPECT_EQ(user.TakeOutput(), kGoldenState);
  EXPECT_TRUE(user.errors().empty());
}

TEST_F(UserScriptTest, ScriptRunsTheSameScenarioWithTheSameLog) {
  std::vector<std::string> api_log;
  std::string api_output;
  {
    // This user lives in its own block, so it is destroyed with its registered scenario before the
    // script's user is made.
    ScriptedUser user;
    user.OnDialog(u"Every Control", Scenario);
    EveryControlRecord record;
    EXPECT_EQ(RunDialog(record), IDOK);
    api_log = platform::CallLogSnapshot();
    api_output = user.TakeOutput();
  }
  // Resetting the windows and the log again gives the script run the same start that SetUp gave
  // the API run, so the two snapshots can be equal.
  platform::ResetWindowing();
  platform::ClearCallLog();
  platform::Script script;
  std::string error;
  // ASSERT, because running a script that did not parse would make the later comparisons
  // meaningless; the stream shows the parser's error text.
  ASSERT_TRUE(platform::ParseUserScript(kScenarioScript, script, error)) << error;
  ScriptedUser user;
  // The script is run before the dialog opens, so its on-dialog block acts as a registration and
  // is carried out once RunDialog makes the dialog.
  EXPECT_TRUE(platform::RunUserScript(script, user));
  EveryControlRecord record;
  EXPECT_EQ(RunDialog(record), IDOK);
  // Equal logs mean each script command made exactly the Win32 calls of its C++ counterpart, in
  // the same order.
  EXPECT_EQ(platform::CallLogSnapshot(), api_log);
  EXPECT_EQ(user.TakeOutput(), api_output);
  EXPECT_TRUE(user.errors().empty());
}

TEST_F(UserScriptTest, ScriptErrorsNameTheirLine) {
  ScriptedUser user;
  std::vector<std::string> errors;
  // The sink collects errors as they happen during the run, separately from user.errors().
  user.SetErrorSink([&](const std::string& text) { errors.push_back(text); });
  platform::Script script;
  std::string error;
  ASSERT_TRUE(platform::ParseUserScript("on dialog \"Every Control\"\n\n  click 190\n  ok\nend\n",
                                        script, error));
  platform::RunUserScript(script, user);
  EveryControlRecord record;
  // The failed click does not stop the script: ok still runs and the dialog ends with IDOK.
  EXPECT_EQ(RunDialog(record), IDOK);
  ASSERT_EQ(errors.size(), 1u);
  // rfind at position 0 tests for a prefix, so only the line number, the command and the control
  // id are fixed; the rest of the message may change.
  EXPECT_EQ(errors[0].rfind("line 3: click 190: control 190", 0), 0u) << errors[0];
}

TEST_F(UserScriptTest, ParserRefusesBadScriptsNamingTheLine) {
  // Each case pairs a bad script with its whole error text. The second case shows that a number is
  // accepted as a dialog name and the only error is the missing end; the fifth shows how an
  // argument count is reported.
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"click 1\nfrobnicate 2\n", "line 2: unknown command \"frobnicate\""},
      {"on dialog 5000\n  ok\n", "line 1: on without end"},
      {"end\n", "line 1: end without on"},
      {"type 100 \"open\n", "line 1: a text has no closing quote"},
      {"click\n", "line 1: \"click\" takes 1 arguments, 0 given"},
      {"set 1 \"\\q\"\n", "line 1: unknown escape \\q"},
      {"\"show\"\n", "line 1: a command cannot be a text"},
  };
  for (const auto& test : cases) {
    platform::Script script;
    std::string error;
    // Each bad script must fail with exactly the expected text; the script is streamed so a
    // failing case can be found.
    EXPECT_FALSE(platform::ParseUserScript(test.text, script, error)) << test.text;
    EXPECT_EQ(error, test.error) << test.text;
  }
}

TEST_F(UserScriptTest, ExpectedBoxesAndUnicodeEscapes) {
  platform::Script script;
  std::string error;
  ASSERT_TRUE(platform::ParseUserScript(
      "expect box \"Outer question?\" \"Outer\" 0x1 cancel\n"
      "on dialog \"Every Control\"\n  click 192\n  set 100 \"\\u00e9t\\u00e9\"\n  ok\nend\n",
      script, error))
      << error;
  ScriptedUser user;
  EXPECT_TRUE(platform::RunUserScript(script, user));
  EveryControlRecord record;
  EXPECT_EQ(RunDialog(record), IDOK);
  // The dialog procedure records the box's answer; 2 is IDCANCEL, the answer the expectation gave.
  EXPECT_NE(std::find(record.events.begin(), record.events.end(), "asked 2"), record.events.end());
  // No pending box means the expectation was used up by the box that Ask opened.
  EXPECT_EQ(user.PendingMessageBoxes(), 0u);
  EXPECT_TRUE(user.errors().empty());
}

}  // namespace
}  // namespace vel::test
