// velpdf: prints a PDF through a printer driver module with the driver's options. See --help.
//
// velpdf links MuPDF and is therefore under the GNU AGPL.
#include "tools/velpdf/Velpdf.h"

int main(int argc, char** argv) {
  return vel::velpdf::Run(std::vector<std::string>(argv + 1, argv + argc));
}
