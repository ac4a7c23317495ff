// The conversion modes of the import helper. Each returns the exit status and
// reports a failure through Fail.
#pragma once
#include "helper/CommandLine.h"

namespace dvk {

int TextMode(const ImportArgs& a);     // --font: text outlines into a contour file
int PictureMode(const ImportArgs& a);  // --logo: picture into a picture cache file
int ModelMode(const ImportArgs& a);    // --in: model into a mesh cache file

}  // namespace dvk
