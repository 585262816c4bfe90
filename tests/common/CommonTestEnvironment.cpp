// Registers the persistent classes once for the whole test program, as a module does when it
// starts.
#include <gtest/gtest.h>

#include "tests/support/FwTestObjects.h"

namespace {

class PersistentClasses : public ::testing::Environment {
 public:
  void SetUp() override { RegisterFrameworkTestClasses(); }
  void TearDown() override { UnregisterFrameworkTestClasses(); }
};

[[maybe_unused]] ::testing::Environment* const kPersistentClasses =
    ::testing::AddGlobalTestEnvironment(new PersistentClasses);

}  // namespace
