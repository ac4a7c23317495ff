#include "helper/Fail.h"
#include "helper/ImportModes.h"

namespace dvk {

// Model and picture conversion are not part of this build yet; the plug-in
// shows the reason.
int PictureMode(const ImportArgs&) {
  return Fail(kStatusPicture, "this picture could not be read (use PNG, SVG or JPG)");
}

int ModelMode(const ImportArgs&) { return Fail(kStatusImport, "model import is not available"); }

}  // namespace dvk
