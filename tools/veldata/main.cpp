// veldata: writes the driver data file of a printer model.
//
//   veldata [--model NAME] [--language pclxl|postscript] [--colour] -o FILE
//                                    write the model's driver data file, its chain ending in the
//                                    PCL XL (default) or the PostScript back end; --colour: the
//                                    model prints colour (the models are grey otherwise)
//   veldata --list                   the models it knows, one a line
//   veldata --help
// Exit status: 0 done, 1 the file could not be written, 2 usage error.
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "framework/core/FrameworkClasses.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GConfiguration.h"
#include "framework/core/GValueAttribute.h"
#include "framework/core/MPersistentComposite.h"
#include "tools/veldata/DriverData.h"

namespace {

constexpr const char* kUsage =
    "usage: veldata [--model NAME] [--language pclxl|postscript] [--colour] -o FILE\n"
    "       veldata --list\n"
    "       veldata --help\n"
    "Writes the driver data file of a printer model (default vel-laser), its chain ending in\n"
    "the PCL XL (default) or the PostScript back end; --colour makes it a model that prints\n"
    "colour (the models are grey otherwise). The model's PPD, whose constraints come\n"
    "from the driver's sheets, is written by velsheet ppd.\n";

int UsageError(const std::string& message) {
  std::cerr << "veldata: " << message << "\n" << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string model = vel::data::kDefaultModel;
  std::string output;
  std::string language = "pclxl";
  bool list = false;
  bool colour = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "--list") {
      list = true;
    } else if (arg == "--colour") {
      colour = true;
    } else if (arg == "--ppd") {
      return UsageError("the PPD's constraints come from the driver's sheets: velsheet --state DIR "
                        "ppd MODEL --data FILE --language pclxl|postscript --out FILE.ppd");
    } else if (arg == "--model" || arg == "-o" || arg == "--language") {
      if (i + 1 >= argc) {
        return UsageError(arg + " needs a value");
      }
      (arg == "-o" ? output : arg == "--model" ? model : language) = argv[++i];
    } else {
      return UsageError("unknown argument '" + arg + "'");
    }
  }
  if (list) {
    for (const std::string& name : vel::data::ModelNames()) {
      std::cout << name << "\n";
    }
    return 0;
  }
  if (output.empty()) {
    return UsageError("no output file (-o FILE)");
  }
  if (language != "pclxl" && language != "postscript") {
    return UsageError("unknown language '" + language + "' (pclxl or postscript)");
  }
  GRegisterFrameworkClasses();
  const std::unique_ptr<MPersistentComposite> data(vel::data::BuildModel(
      model, language == "pclxl" ? vel::data::Language::kPclXl : vel::data::Language::kPostScript));
  if (!data) {
    return UsageError("unknown model '" + model + "' (see --list)");
  }
  if (colour) {
    GConfiguration* configuration = vel::data::PrinterConfigurationOf(*data);
    auto* flag = configuration != nullptr ? dynamic_cast<GValueAttribute*>(
                                                configuration->FindByKey(vel::key::kColourCapable))
                                          : nullptr;
    if (flag == nullptr) {
      std::cerr << "veldata: the model " << model << " has no colour setting\n";
      return 1;
    }
    flag->SetValue(1);
  }
  if (!vel::data::WriteDriverData(*data, output)) {
    std::cerr << "veldata: cannot write " << output << "\n";
    return 1;
  }
  return 0;
}
