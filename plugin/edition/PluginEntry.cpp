// The registration record and factory of one deliverable; built once per
// edition with DVK_SOURCE_EDITION set to 0 (effect) or 1 (source).
#include "plugin/Dravik.h"
#include "plugin/Edition.h"

#ifndef DVK_SOURCE_EDITION
#error "DVK_SOURCE_EDITION must be 0 or 1"
#endif

namespace {

constexpr bool kSourceEdition = DVK_SOURCE_EDITION != 0;

FFResult PluginFactory(CFFGLPlugin** outInstance) {
  *outInstance = new dvk::Dravik(kSourceEdition);
  return FF_SUCCESS;
}

const dvk::EditionInfo& gEdition = dvk::GetEditionInfo(kSourceEdition);

CFFGLPluginInfo PluginInfo(PluginFactory, gEdition.id, gEdition.name, 2, 1, 1, 0, gEdition.type,
                           gEdition.description, gEdition.about);

}  // namespace
