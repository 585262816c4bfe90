// Where the driver's files are: the modules, and the folder of the models that @NAME names. An
// installed program finds them where the install put them, beside its own folder; a program of
// the build finds the build's.
#pragma once

#include <string>

namespace vel::velpdf {

struct DriverFiles {
  std::string velgr, velui, velres;  // the render, configuration and resource modules
  std::string models;                // the folder of the models (@pclxl is models/pclxl.dat)
};

// The files of the install that `program` (a path of the running program, links resolved) is
// part of: its folder is the install's program folder or its print-system filter folder and the
// install's module folder holds the modules. Else the files of the build whose tree holds the
// program. Empty paths when it is part of neither.
DriverFiles FindDriverFiles(const std::string& program);

// FindDriverFiles of the running program.
DriverFiles RunningDriverFiles();

}  // namespace vel::velpdf
