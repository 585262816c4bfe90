// The check of a driver data file.
#include "tools/velsheet/DriverDataCheck.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "framework/core/FrameworkIds.h"
#include "framework/core/GBaseObject.h"
#include "framework/core/GConfiguration.h"
#include "framework/core/GPeripheral.h"
#include "framework/core/GResourceMappingList.h"
#include "tools/veldata/DriverData.h"

namespace vel::velsheet {

// Checks run from the cheapest to the deepest and the first failure is returned, so each later
// step may rely on the earlier ones: a file with a head peripheral but no printer answers the part
// 76 phrase and never reaches the configuration checks.
std::string DriverDataFault(const std::string& path) {
  std::error_code error;
  // The error_code overload keeps a missing or unreadable path from throwing, and the size is only
  // meaningful when no error is set.
  const auto size = std::filesystem::file_size(path, error);
  if (error) {
    return "cannot be read";
  }
  if (size == 0) {
    return "is empty";
  }
  // The modules read the file as one object record of the binary stream, as veldata writes it.
  const std::unique_ptr<GBaseObject> data(vel::data::ReadDriverData(path));
  if (data == nullptr) {
    // The size goes into the phrase so that a short or foreign file can be told apart from an
    // empty one.
    return "is no driver data file: its " + std::to_string(size) +
           " bytes hold no whole framework object record";
  }
  const auto* head = dynamic_cast<const GPeripheral*>(data->FindByKey(vel::key::kHeadPeripheral));
  if (head == nullptr) {
    return "holds no peripheral chain (part 353)";
  }
  // The head may itself be the printer, and only otherwise is the printer looked up beneath it.
  const auto* printer =
      head->GetKey() == vel::key::kPrinterPeripheral
          ? head
          : dynamic_cast<const GPeripheral*>(head->FindByKey(vel::key::kPrinterPeripheral));
  if (printer == nullptr) {
    return "holds no printer in its peripheral chain (part 76)";
  }
  const GConfiguration* configuration = printer->Configuration();
  if (configuration == nullptr) {
    return "holds a printer without a configuration";
  }
  if (configuration->FindByKey(vel::key::kDocumentPart) == nullptr) {
    return "holds a printer configuration without the default document settings (part 359)";
  }
  // The two mapping lists are looked up from the root object, not beneath the printer.
  if (dynamic_cast<const GResourceMappingList*>(
          data->FindByKey(vel::key::kMediaMappingList)) == nullptr) {
    return "holds no media mapping list (part 191)";
  }
  if (dynamic_cast<const GResourceMappingList*>(data->FindByKey(vel::key::kTrayMappingList)) ==
      nullptr) {
    return "holds no tray mapping list (part 84)";
  }
  // An empty string is the success answer that callers test for.
  return std::string();
}

}  // namespace vel::velsheet
