// Everything a plug-in's sources need from the host-interface layer.
#pragma once
#include "ffgl/FFGLLog.h"
#include "ffgl/FFGLPlugin.h"
#include "ffgl/FFGLPluginInfo.h"
#include "ffgl/FFGLPluginManager.h"
#include "ffgl/FFGLTypes.h"
