// The kernel-mode runtime: exit list, start-up list, engine memory and the out-of-memory path.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "framework/core/DriverError.h"
#include "framework/core/FrameworkClasses.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/NewHandler.h"
#include "platform/CallLog.h"
#include "platform/engine/EngineFixture.h"
#include "platform/flavour/render/KMNative.h"
#include "rw/RWCollectable.h"
#include "rw/RWFactory.h"
#include "tests/winnt/WinntTestFixture.h"
#include "winnt/GKernelModeOSServices.h"
#include "winnt/KernelRuntime.h"

namespace {

using vel::platform::FailCalls;
using vel::test::WinntTest;

// Record<N> and RegisterDuringTheRun append their numbers here, so the order of the numbers is the
// order in which the exit list ran its functions; SetUp empties it before each test.
std::vector<int> g_calls;

// Each N gives a separate plain function, so one template yields as many distinct ExitFunction
// addresses as a test needs, each recognisable afterwards by the number it pushed.
template <int N>
void Record() {
  g_calls.push_back(N);
}

// Registers Record<0> ... Record<count - 1> in order; each must succeed.
template <int... N>
void RegisterAll(std::integer_sequence<int, N...>) {
  // The pack expands to the pointers in ascending N, so registration order is 0, 1, 2 and so on; a
  // failed ASSERT_EQ here returns only from this helper, not from the calling test.
  for (ExitFunction function : {&Record<N>...}) {
    ASSERT_EQ(RegisterExitFunction(function), 0);
  }
}

class KernelRuntimeTest : public WinntTest {
 protected:
  void SetUp() override {
    WinntTest::SetUp();
    g_calls.clear();
  }
  void TearDown() override {
    RunExitList();  // a test that failed half-way leaves nothing behind
    WinntTest::TearDown();
  }
};

TEST_F(KernelRuntimeTest, ExitListRunsTheLastRegisteredFirstAndOnlyOnce) {
  InitExitList();
  RegisterAll(std::make_integer_sequence<int, 3>{});
  // The stop answers 1 and runs the list newest first: with Record<0>, Record<1> and Record<2>
  // registered, g_calls becomes {2, 1, 0}.
  EXPECT_EQ(StopKernelRuntime(), 1);
  EXPECT_EQ(g_calls, (std::vector<int>{2, 1, 0}));
  // After its run the list is no longer ready, which is why the second stop calls nothing and a
  // later registration answers -1.
  EXPECT_FALSE(vel::GetExitListState().ready);
  g_calls.clear();
  EXPECT_EQ(StopKernelRuntime(), 1);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(RegisterExitFunction(&Record<0>), -1);  // no list to append to
}

TEST_F(KernelRuntimeTest, The33rdRegistrationGrowsTheListAndKeepsTheFirst32InOrder) {
  InitExitList();
  RegisterAll(std::make_integer_sequence<int, 32>{});
  // After 32 registrations the capacity equals the count, so the 33rd registration has to grow the
  // storage.
  EXPECT_EQ(vel::GetExitListState().capacity, 32u);
  ASSERT_EQ(RegisterExitFunction(&Record<32>), 0);
  const vel::ExitListState state = vel::GetExitListState();
  EXPECT_EQ(state.used, 33u);
  // Growth doubles 32 to 64; the run below still goes from 32 down to 0, showing that the earlier
  // entries were carried over in order.
  EXPECT_EQ(state.capacity, 64u);
  RunExitList();
  std::vector<int> expected;
  for (int i = 32; i >= 0; --i) {
    expected.push_back(i);
  }
  EXPECT_EQ(g_calls, expected);
}

TEST_F(KernelRuntimeTest, AFailedGrowthAnswersMinusOneAndLeavesTheListAsItWas) {
  InitExitList();
  FailCalls("EngAllocMem", 0, 1);
  EXPECT_EQ(RegisterExitFunction(&Record<0>), -1);
  // A capacity of 0 after the failed first registration shows that InitExitList allocates nothing
  // and the first entry's storage comes from that registration.
  EXPECT_EQ(vel::GetExitListState().capacity, 0u);
  RegisterAll(std::make_integer_sequence<int, 32>{});
  FailCalls("EngAllocMem", 0, 1);
  // This is the growth from 32 to 64, made to fail: used and capacity both stay at 32, and the old
  // entries still run from 31 down to 0.
  EXPECT_EQ(RegisterExitFunction(&Record<32>), -1);
  const vel::ExitListState state = vel::GetExitListState();
  EXPECT_EQ(state.used, 32u);
  EXPECT_EQ(state.capacity, 32u);
  RunExitList();
  ASSERT_EQ(g_calls.size(), 32u);
  EXPECT_EQ(g_calls.front(), 31);
  EXPECT_EQ(g_calls.back(), 0);
}

// An exit function that registers another exit function while the list is being run.
void RegisterDuringTheRun() {
  g_calls.push_back(100);
  EXPECT_EQ(RegisterExitFunction(&Record<101>), 0);
}

TEST_F(KernelRuntimeTest, AFunctionRegisteredWhileTheListRunsRunsNext) {
  InitExitList();
  ASSERT_EQ(RegisterExitFunction(&Record<0>), 0);
  ASSERT_EQ(RegisterExitFunction(&RegisterDuringTheRun), 0);
  RunExitList();
  // RegisterDuringTheRun runs first as the newest entry; the Record<101> it appends becomes the
  // newest and runs next, before the older Record<0>.
  EXPECT_EQ(g_calls, (std::vector<int>{100, 101, 0}));
}

TEST_F(KernelRuntimeTest, StartUpListRunsInOrderAndStopUndoesEveryStep) {
  std::size_t count = 0;
  const StartupStep* steps = KernelStartupList(&count);
  ASSERT_EQ(count, 4u);
  EXPECT_EQ(steps[0].start, &RWRegisterFoundationClasses);
  EXPECT_EQ(steps[1].start, &GRegisterFrameworkClasses);
  EXPECT_EQ(steps[3].undo, &KMNativeUnbind);

  ASSERT_EQ(StartKernelRuntime(), 1);
  // Starting leaves as many exit entries as there are start-up steps, so stopping can undo each
  // step.
  EXPECT_EQ(vel::GetExitListState().used, 4u);
  EXPECT_TRUE(KMNativeIsBound());
  RWCollectable* provider = CreateByClassId(vel::classid::kGSpoolerProvider);
  EXPECT_NE(provider, nullptr);
  delete provider;
  RWCollectable* media = CreateByClassId(vel::classid::kGMedia);
  EXPECT_NE(media, nullptr);
  delete media;

  ASSERT_EQ(StopKernelRuntime(), 1);
  EXPECT_FALSE(KMNativeIsBound());
  EXPECT_FALSE(RWFactoryExists());
  std::size_t framework_count = 0;
  const RWClassRegistration* classes = GFrameworkClasses(&framework_count);
  // No class of the framework list may still be creatable after the stop; the class name is
  // streamed so that a failure names the class left behind.
  for (std::size_t i = 0; i < framework_count; ++i) {
    EXPECT_EQ(CreateByClassId(classes[i].id), nullptr) << classes[i].name;
  }
}

TEST_F(KernelRuntimeTest, RunStartupListSkipsEmptyStepsAndRegistersEachUndo) {
  InitExitList();
  const StartupStep steps[] = {
      {&Record<0>, &Record<10>},
      {nullptr, &Record<11>},
      {&Record<2>, nullptr},
      {&Record<3>, &Record<13>},
  };
  // Only non-null starts run (0, 2, 3); an undo is registered only when its step has both a start
  // and an undo, so Record<11> and the missing undo of the Record<2> step never reach the list.
  RunStartupList(steps, steps + 4);
  // A range whose end lies before its begin runs no step.
  RunStartupList(steps + 4, steps);  // an empty range
  EXPECT_EQ(g_calls, (std::vector<int>{0, 2, 3}));
  RunExitList();
  // The undos run newest first: 13, then 10.
  EXPECT_EQ(g_calls, (std::vector<int>{0, 2, 3, 13, 10}));
}

TEST_F(KernelRuntimeTest, KernelBlocksAreEngineMemoryOfTheModulesPool) {
  // Four characters packed with 'D' in the low byte.
  EXPECT_EQ(vel::kKernelPoolTag, 'D' | 'g' << 8 | 'b' << 16 | 'y' << 24);
  void* first = KernelAllocate(100);
  void* second = KernelNew(28);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(vel::platform::engine::LiveBlocks(vel::kKernelPoolTag), 2u);
  // 100 + 28 = 128 live bytes under one tag: KernelAllocate and KernelNew draw from the same pool,
  // counted in requested bytes.
  EXPECT_EQ(vel::platform::engine::LiveBytes(vel::kKernelPoolTag), 128u);
  KernelFree(first);
  KernelFree(second);
  // A null pointer is accepted and leaves the counts unchanged.
  KernelFree(nullptr);
  EXPECT_EQ(vel::platform::engine::LiveBlocks(vel::kKernelPoolTag), 0u);
  FailCalls("EngAllocMem", 0, 1);
  // This fixture installs no new handler, so a single failed engine allocation answers null.
  EXPECT_EQ(KernelAllocate(16), nullptr);
}

TEST_F(KernelRuntimeTest, DebugPrintHasNoPrefix) {
  KernelDebugPrint("page %d of %s", 3, "job");
  const std::vector<std::string> log = vel::platform::CallLogSnapshot();
  ASSERT_FALSE(log.empty());
  // The arguments are formatted before EngDebugPrint is called, and nothing is added in front of
  // the text.
  EXPECT_EQ(log.back(), "EngDebugPrint(page 3 of job)");
}

// The driver server's out-of-memory step, counting its calls.
class CountingSteps : public vel::GDriverServerSteps {
 public:
  // FreeMemory answers frees_ on every call, and calls counts how many rounds the handler asked
  // for.
  explicit CountingSteps(std::int32_t frees) : frees_(frees) {}
  void DisableSpares() override {}
  std::int32_t FreeMemory() override {
    ++calls;
    return frees_;
  }
  int calls = 0;

 private:
  std::int32_t frees_;
};

class KernelNewTest : public KernelRuntimeTest {
 protected:
  void SetUp() override {
    KernelRuntimeTest::SetUp();
    StartModule();
    // A reserve of 1024, which the retry test later finds still at that size.
    InstallNewHandler(1024);
  }
  void TearDown() override {
    // This restores whatever steps the test replaced; a test that installs none leaves previous_
    // null, and null is passed back.
    vel::SetDriverServerSteps(previous_);
    RemoveNewHandler();
    KernelRuntimeTest::TearDown();
  }
  vel::GDriverServerSteps* previous_ = nullptr;
};

// The handler gives up once the driver server frees nothing, so the allocation answers null
// after one call instead of retrying for ever.
TEST_F(KernelNewTest, RegressionEndlessRetryAnswersNullWhenTheDriverServerFreesNothing) {
  CountingSteps steps(0);
  previous_ = vel::SetDriverServerSteps(&steps);
  // Every attempt is made to fail, so only the handler giving up once FreeMemory answers 0 can end
  // the call; one call of FreeMemory shows a single round.
  FailCalls("EngAllocMem", 0, -1);
  EXPECT_EQ(KernelNew(64), nullptr);
  EXPECT_EQ(steps.calls, 1);
}

TEST_F(KernelNewTest, SucceedsOnTheRetryWhenTheDriverServerFreesMemory) {
  CountingSteps steps(1);
  previous_ = vel::SetDriverServerSteps(&steps);
  // One failure, then FreeMemory answers 1 and the retried allocation succeeds, while the reserve
  // size stays at 1024.
  FailCalls("EngAllocMem", 0, 1);
  void* block = KernelNew(64);
  EXPECT_NE(block, nullptr);
  EXPECT_EQ(steps.calls, 1);
  EXPECT_EQ(vel::NewHandlerReserveSize(), 1024u);
  KernelFree(block);
}

TEST_F(KernelRuntimeTest, KernelNewWithoutAHandlerAnswersNullAfterOneTry) {
  // No handler is installed, so the first failed try is also the last.
  ASSERT_FALSE(vel::NewHandlerInstalled());
  FailCalls("EngAllocMem", 0, 1);
  EXPECT_EQ(KernelNew(64), nullptr);
}

}  // namespace
