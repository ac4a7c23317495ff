// tvximport: the import helper the plug-in starts as a child process. It
// answers only through the files named on its command line and its exit status.
#include <string>
#include <vector>

#include "helper/CommandLine.h"
#include "helper/Fail.h"
#include "helper/FontList.h"
#include "helper/ImportModes.h"
#include "helper/MemCap.h"

namespace dvk {

int RealMain(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  const ImportArgs a = ParseImportArgs(args);
  gErrFile = a.err;
  switch (SelectMode(a)) {
    case ImportMode::Usage: return Fail(kStatusUsage, kUsageMessage);
    case ImportMode::ListFonts: return ListFontsMode(a.out, a.fontDir);
    case ImportMode::Picture: return PictureMode(a);
    case ImportMode::Text: return TextMode(a);
    case ImportMode::Model: return ModelMode(a);
  }
  return Fail(kStatusUsage, kUsageMessage);
}

}  // namespace dvk

int main(int argc, char** argv) {
  return dvk::RunGuarded([&] { return dvk::RealMain(argc, argv); });
}
