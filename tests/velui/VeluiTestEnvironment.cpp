// The persistent classes of this test program (foundation, framework, test and velui classes),
// registered once before any test runs, as a module does when it starts.
#include <gtest/gtest.h>

#include "tests/support/FwTestObjects.h"
#include "winnt40/GOSBProvider.h"

namespace {

class VeluiClasses : public ::testing::Environment {
 public:
  void SetUp() override {
    RegisterFrameworkTestClasses();
    vel::velui::RegisterVeluiClasses();
  }
  void TearDown() override {
    vel::velui::UnregisterVeluiClasses();
    UnregisterFrameworkTestClasses();
  }
};

[[maybe_unused]] ::testing::Environment* const kVeluiClasses =
    ::testing::AddGlobalTestEnvironment(new VeluiClasses);

}  // namespace
