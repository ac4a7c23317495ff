// tvximport: the import helper the plug-in starts as a child process. It
// answers only through the files named on its command line and its exit status.
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "helper/CommandLine.h"
#include "helper/Fail.h"
#include "helper/FontList.h"
#include "helper/ImageDecode.h"
#include "helper/ImportModes.h"
#include "helper/MemCap.h"

namespace dvk {

namespace {

// The helper must not outlive the host that started it: a host that exits or
// crashes mid-run would leave it running with no time-out. The kernel sends
// the signal when the thread that started us ends; the plug-in starts the
// helper from pool workers that live as long as the host, or from a thread
// that blocks until the helper has ended, so that is the host's end.
void EndWithParent() {
#ifdef __linux__
  const pid_t parent = getppid();
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // Gone before the binding took hold: nobody waits for this run.
  if (getppid() != parent) _exit(1);
#endif
}

}  // namespace

int RealMain(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  const ImportArgs a = ParseImportArgs(args);
  gErrFile = a.err;
  // A panic from a library written in another language ends the run with the
  // failure of the file's own kind (the SVG drawing names its own first).
  switch (SelectMode(a)) {
    case ImportMode::Usage: return Fail(kStatusUsage, kUsageMessage);
    case ImportMode::ListFonts:
      return ContainForeign(kStatusException, "this file could not be read",
                            [&] { return ListFontsMode(a.out, a.fontDir); });
    case ImportMode::Picture:
      return ContainForeign(kStatusPicture, kPictureUnreadableText, [&] { return PictureMode(a); });
    case ImportMode::Text:
      return ContainForeign(kStatusFont, "font: font cannot be read", [&] { return TextMode(a); });
    case ImportMode::Model:
      return ContainForeign(kStatusImport, "cannot read this file", [&] { return ModelMode(a); });
  }
  return Fail(kStatusUsage, kUsageMessage);
}

}  // namespace dvk

int main(int argc, char** argv) {
  dvk::EndWithParent();
  dvk::BoundAddressSpace();
  return dvk::RunGuarded([&] { return dvk::RealMain(argc, argv); });
}
