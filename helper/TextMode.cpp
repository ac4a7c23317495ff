#include "helper/Fail.h"
#include "helper/ImportModes.h"

namespace dvk {

int TextMode(const ImportArgs&) { return Fail(kStatusFont, "font: font cannot be read"); }

}  // namespace dvk
