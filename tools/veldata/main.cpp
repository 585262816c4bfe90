// veldata: writes the driver data file of a printer model.
//
//   veldata [--model NAME] [--language pclxl|postscript] -o FILE
//                                    write the model's driver data file, its chain ending in the
//                                    PCL XL (default) or the PostScript back end
//   veldata [--model NAME] [--language pclxl|postscript] --ppd -o FILE
//                                    write the model's PPD instead, for the print system's filter
//                                    velfilter, its driver data named @pclxl or @postscript
//   veldata --list                   the models it knows, one a line
//   veldata --help
// Exit status: 0 done, 1 the file could not be written, 2 usage error.
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "framework/core/FrameworkClasses.h"
#include "framework/core/MPersistentComposite.h"
#include "framework/core/GConfiguration.h"
#include "tools/veldata/DriverData.h"
#include "tools/veldata/PpdWriter.h"

namespace {

constexpr const char* kUsage =
    "usage: veldata [--model NAME] [--language pclxl|postscript] [--ppd] -o FILE\n"
    "       veldata --list\n"
    "       veldata --help\n"
    "Writes the driver data file of a printer model (default vel-laser), its chain ending in\n"
    "the PCL XL (default) or the PostScript back end; with --ppd, the model's PPD for the print\n"
    "system's filter velfilter instead.\n";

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
  bool ppd = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "--list") {
      list = true;
    } else if (arg == "--ppd") {
      ppd = true;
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
  if (ppd) {
    const std::unique_ptr<GConfiguration> configuration(
        vel::data::BuildPrinterConfiguration(model));
    if (!configuration) {
      return UsageError("unknown model '" + model + "' (see --list)");
    }
    const bool pclxl = language == "pclxl";
    const std::string text = vel::data::WritePpd(
        *configuration, {model, pclxl ? "PCL XL" : "PostScript", pclxl ? "@pclxl" : "@postscript",
                         pclxl ? "VELLPXL.PPD" : "VELLPS.PPD"});
    std::ofstream out(output, std::ios::binary);
    out << text;
    if (!out.flush()) {
      std::cerr << "veldata: cannot write " << output << "\n";
      return 1;
    }
    return 0;
  }
  const std::unique_ptr<MPersistentComposite> data(vel::data::BuildModel(
      model, language == "pclxl" ? vel::data::Language::kPclXl : vel::data::Language::kPostScript));
  if (!data) {
    return UsageError("unknown model '" + model + "' (see --list)");
  }
  if (!vel::data::WriteDriverData(*data, output)) {
    std::cerr << "veldata: cannot write " << output << "\n";
    return 1;
  }
  return 0;
}
