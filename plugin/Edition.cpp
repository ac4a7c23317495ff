/*
 * Keeps two constant registration records and hands out one of them by reference, so callers share
 * static data and own nothing. The name and version macros are string literals joined to their
 * neighbours, so one edit reaches every text built from them.
 */
#include "plugin/Edition.h"

namespace dvk {

namespace {

#define DVK_VERSION "1.2.1"
#define DVK_EFFECT_NAME "Olvane Dravik"
#define DVK_SOURCE_NAME "Olvane Tarvex"

const EditionInfo kEffect = {
    "DVK4",
    DVK_EFFECT_NAME,
    0,
    DVK_EFFECT_NAME " - turns the clip's PNG logo (or text / a 3D file) into a real 3D object "
                    "with studio materials, lights and motion.",
    "Kestrune - " DVK_EFFECT_NAME " " DVK_VERSION,
    1,
    1,
};

const EditionInfo kSource = {
    "TVX4",
    DVK_SOURCE_NAME,
    1,
    DVK_SOURCE_NAME " - 3D models (Blender, C4D, FBX, OBJ, GLB...) and 3D text with studio "
                    "materials, lights and motion.",
    "Kestrune - " DVK_SOURCE_NAME " " DVK_VERSION,
    0,
    0,
};

}  // namespace

const EditionInfo& GetEditionInfo(bool sourceEdition) { return sourceEdition ? kSource : kEffect; }

}  // namespace dvk
