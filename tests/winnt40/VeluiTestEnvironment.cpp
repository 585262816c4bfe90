// velui's own persistent classes, registered once for the whole test program beside the
// framework's.
#include <gtest/gtest.h>

#include "winnt40/GOSBProvider.h"

namespace {

class VeluiClasses : public ::testing::Environment {
 public:
  void SetUp() override { vel::velui::RegisterVeluiClasses(); }
  void TearDown() override { vel::velui::UnregisterVeluiClasses(); }
};

[[maybe_unused]] ::testing::Environment* const kVeluiClasses =
    ::testing::AddGlobalTestEnvironment(new VeluiClasses);

}  // namespace
