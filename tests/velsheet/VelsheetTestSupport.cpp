// The fixture printer of the velsheet program tests.
#include "VelTargetPaths.h"
#include "tests/velsheet/VelsheetTestSupport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "framework/core/ForEachChild.h"
#include "framework/core/FrameworkClasses.h"
#include "framework/core/FrameworkIds.h"
#include "framework/core/GAttributeComposite.h"
#include "framework/core/GConfiguration.h"
#include "framework/core/GPeripheral.h"
#include "framework/core/GStringAttribute.h"
#include "framework/core/MPersistentComposite.h"
#include "tools/veldata/DriverData.h"

namespace vel::test {

namespace {

constexpr std::uint32_t kPageModules = 63;

// The first object of that key, depth first.
GBaseObject* FindDeep(GBaseObject* in, std::uint32_t key) {
  GBaseObject* found = nullptr;
  vel::ForEachChild(in, [&](GBaseObject* child) {
    found = child->GetKey() == key ? child : FindDeep(child, key);
    return found == nullptr;
  });
  return found;
}

// Numbers the objects below `in` from `next` on, depth first. Serial numbers come from a counter
// of the whole test process and are stored with the objects: the model's defaults, which the
// program stores as printer data, then have the same bytes whichever tests ran before.
void Renumber(GBaseObject* in, std::uint32_t& next) {
  vel::ForEachChild(in, [&](GBaseObject* child) {
    child->SetSerialNumber(next++);
    Renumber(child, next);
    return true;
  });
}

std::string Quoted(const std::string& argument) {
  std::string quoted = "'";
  for (const char c : argument) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

}  // namespace

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void VelsheetProgram::SetUp() {
  GRegisterFrameworkClasses();
  // The default model with the test plug-in after velui among the page modules.
  const std::unique_ptr<MPersistentComposite> model(vel::data::BuildModel(vel::data::kDefaultModel));
  ASSERT_NE(model, nullptr);
  // The printer configuration: the configuration of the printer (76) in the chain.
  auto* printer = dynamic_cast<GPeripheral*>(FindDeep(model.get(), vel::key::kPrinterPeripheral));
  ASSERT_NE(printer, nullptr);
  GConfiguration* configuration = printer->Configuration();
  ASSERT_NE(configuration, nullptr);
  GBaseObject* modules = configuration->FindByKey(kPageModules);
  if (modules == nullptr) {
    modules = new GAttributeComposite(kPageModules);
    modules->Add(new GStringAttribute("velui", 0));
    configuration->Add(modules);
  }
  modules->Add(new GStringAttribute("sheetpages", 0));
  std::uint32_t serial = 1;
  Renumber(configuration, serial);
  data_ = root_.File("vel-laser.dat");
  ASSERT_TRUE(vel::data::WriteDriverData(*model, data_));

  state_ = root_.File("state");
  const ProgramRun added = Run({"add-printer", kSheetPrinter, "--data", data_});
  ASSERT_EQ(added.status, 0) << added.err;
}

ProgramRun VelsheetProgram::Run(const std::vector<std::string>& arguments,
                                const std::string& terminal) {
  std::string command = std::string(VEL_VELSHEET) + " --state " + Quoted(state_) + " --root " +
                        Quoted(root_.File("root")) + " --module " + Quoted(VEL_SHEETPAGES);
  for (const std::string& argument : arguments) {
    command += " " + Quoted(argument);
  }
  const std::string in = root_.File("run.in");
  const std::string out = root_.File("run.out");
  const std::string err = root_.File("run.err");
  std::ofstream(in, std::ios::binary) << terminal;
  const int status = std::system((command + " <" + in + " >" + out + " 2>" + err).c_str());
  ProgramRun run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadWholeFile(out);
  run.err = ReadWholeFile(err);
  return run;
}

std::string VelsheetProgram::StoreText() const {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(state_)) {
    if (entry.is_regular_file()) {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  std::string text;
  for (const std::filesystem::path& file : files) {
    text += file.filename().string() + ":\n" + ReadWholeFile(file.string());
  }
  return text;
}

std::string VelsheetProgram::Script(const std::string& name) const {
  return std::string(VELSHEET_SCRIPTS) + "/" + name;
}

void VelsheetProgram::ExpectGolden(const std::string& name, const std::string& text) const {
  const std::string path = std::string(VELSHEET_GOLDEN) + "/" + name;
  if (std::getenv("VEL_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(path, std::ios::binary) << text;
  }
  EXPECT_EQ(text, ReadWholeFile(path)) << "golden " << path
                                       << " (VEL_UPDATE_GOLDEN=1 rewrites it)";
}

}  // namespace vel::test
