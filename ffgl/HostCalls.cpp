/*
 * Turns each numbered host call into a call on a plug-in object and packs the answer into an
 * FFMixed. HandleHostCall wraps Dispatch, which first serves the codes about the library and
 * object lifetime, then questions about parameters, and passes the rest to a live instance.
 * Questions without an instance id go to a query object, built on first need and kept until
 * FF_DEINITIALISE or the end of the state. An id is the object's own address, valid from a
 * successful Instantiate to Deinstantiate. Separate mutexes guard the instance set and the query
 * object.
 */
#include "ffgl/HostCalls.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace dvk {

namespace {

FFMixed UInt(uint32_t value) {
  FFMixed m;
  m.PointerValue = nullptr;  // clears the upper half on 64-bit hosts
  m.UIntValue = value;
  return m;
}

// Read as a pointer on a 64-bit host, this is 0xFFFFFFFF and not null, so a host testing for null
// would take it for an address. Queries that promise a string or null must use PointerOrNull.
FFMixed Fail() { return UInt(FF_FAIL); }

// FFMixed has only a non-const pointer, hence the cast; the data behind it may still be constant.
FFMixed PointerOrNull(const void* p) {
  FFMixed m;
  m.PointerValue = const_cast<void*>(p);
  return m;
}

FFMixed Pointer(const void* p) { return p ? PointerOrNull(p) : Fail(); }

// Queries whose answer is a pointer: a failure is null, not FF_FAIL.
bool AnswersNullOnFailure(uint32_t code) {
  // These are the codes QueryCall answers through PointerOrNull. A new one of that kind must be
  // added here too, or its failures would come back as FF_FAIL.
  return code == FF_GET_PARAMETER_NAME || code == FF_GET_PARAMETER_ELEMENT_NAME ||
         code == FF_GET_FILE_PARAMETER_EXTENSION || code == FF_GET_PLUGIN_SHORT_NAME;
}

// Carries the float's bit pattern, not its rounded value: 1.0f becomes 0x3F800000. AsFloat is the
// reverse.
FFMixed Float(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return UInt(bits);
}

float AsFloat(uint32_t bits) {
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Folds each code other than FF_SUCCESS into FF_FAIL, so it suits only calls that return a status,
// not a number.
FFMixed Result(FFResult r) { return UInt(r == FF_SUCCESS ? FF_SUCCESS : FF_FAIL); }

// The live instance for an id, or null.
CFFGLPlugin* FindInstance(PluginHostState& state, void* instanceID) {
  if (!instanceID) return nullptr;
  // The id comes from the host and is used merely as a key until it is found in the set, so a
  // stale one is never dereferenced. The lock guards the set and ends with this function; it does
  // not keep the object alive afterwards.
  auto* p = static_cast<CFFGLPlugin*>(instanceID);
  std::lock_guard<std::mutex> lock(state.instanceMutex);
  return state.instances.count(p) ? p : nullptr;
}

CFFGLPlugin* CreateObject(const PluginHostState& state) {
  FPCREATEINSTANCEGL* factory = state.info ? state.info->GetFactoryMethod() : nullptr;
  if (!factory) return nullptr;
  CFFGLPlugin* obj = nullptr;
  if (factory(&obj) != FF_SUCCESS) {
    // Covers a factory that stored an object and still reported failure; deleting null does
    // nothing.
    delete obj;
    return nullptr;
  }
  return obj;
}

CFFGLPlugin* QueryObject(PluginHostState& state) {
  // Held while the object is built, so two threads cannot each create one. The mutex is not
  // recursive, so the factory must not lead back here. A failed creation leaves null and the next
  // call tries again.
  std::lock_guard<std::mutex> lock(state.queryMutex);
  if (!state.queryObject) state.queryObject = CreateObject(state);
  return state.queryObject;
}

// The object that answers a parameter query: the instance when an id is
// given (null when it is not live), else the query object.
CFFGLPlugin* Answerer(PluginHostState& state, void* instanceID) {
  return instanceID ? FindInstance(state, instanceID) : QueryObject(state);
}

// Every registered parameter gets its default through the setter its type uses.
bool PushDefaults(CFFGLPlugin& obj) {
  // Runs before InitGL, so the setters must work without GL objects. The first setter that refuses
  // its default makes the whole instantiation fail.
  for (unsigned int i = 0; i < obj.GetNumParams(); ++i) {
    if (!obj.IsParamRegistered(i)) continue;
    const FFResult r = obj.IsTextParam(i) ? obj.SetTextParameter(i, obj.GetParamDefaultText(i))
                                          : obj.SetFloatParameter(i, obj.GetParamDefault(i));
    if (r != FF_SUCCESS) return false;
  }
  return true;
}

FFMixed Instantiate(PluginHostState& state, const FFGLViewportStruct* viewport) {
  if (!viewport) return Fail();
  // The query object comes first, as with a host that asks about the
  // parameters before its first instance.
  if (!QueryObject(state)) return Fail();
  // The unique_ptr frees the object on each early return below and when a step throws.
  std::unique_ptr<CFFGLPlugin> obj(CreateObject(state));
  if (!obj || !PushDefaults(*obj)) return Fail();
  if (obj->InitGL(viewport) != FF_SUCCESS) {
    // Set-up may have created some GL objects before it failed.
    obj->DeInitGL();
    return Fail();
  }
  CFFGLPlugin* p = obj.release();
  {
    std::lock_guard<std::mutex> lock(state.instanceMutex);
    // The object joins the set only after InitGL has succeeded, so no other call can find it half
    // set up. From here Deinstantiate is what frees it.
    state.instances.insert(p);
  }
  return Pointer(p);
}

FFMixed Deinstantiate(PluginHostState& state, void* instanceID) {
  auto* p = static_cast<CFFGLPlugin*>(instanceID);
  {
    std::lock_guard<std::mutex> lock(state.instanceMutex);
    // Erasing under the lock decides who may delete: if the same id arrives twice, one call
    // removes it and the other gets 0 and fails.
    if (!p || state.instances.erase(p) == 0) return Fail();
  }
  // The tear-down runs outside the lock so that lookups of other instances need not wait for it.
  // The order reverses the set-up: disconnect, release the GL objects, then free the memory.
  if (p->IsConnected()) p->Disconnect();
  p->DeInitGL();
  delete p;
  return UInt(FF_SUCCESS);
}

// maxToWrite counts characters; the host's buffer has one byte more for the NUL.
FFMixed CopyString(const char* text, GetStringStruct* query) {
  if (!text || !query || !query->stringBuffer.address || query->stringBuffer.maxToWrite == 0)
    return Fail();
  // With maxToWrite 4, "Colour" is cut to "Colo" and the NUL goes to address[4], the fifth byte.
  const size_t n = std::min<size_t>(std::strlen(text), query->stringBuffer.maxToWrite);
  std::memcpy(query->stringBuffer.address, text, n);
  query->stringBuffer.address[n] = '\0';
  return UInt(FF_SUCCESS);
}

// Calls that need a live instance.
FFMixed InstanceCall(CFFGLPlugin& p, uint32_t code, FFMixed input) {
  switch (code) {
    case FF_GET_PARAMETER_DISPLAY:
      // A null text is answered with FF_FAIL, as this code is not among those that answer null.
      return Pointer(p.GetParameterDisplay(input.UIntValue));
    case FF_SET_PARAMETER: {
      auto* s = static_cast<const SetParameterStruct*>(input.PointerValue);
      if (!s) return Fail();
      // The parameter's type says which member of the union the host filled; read the wrong way, a
      // float's bits would be used as an address. A null text pointer is passed on to
      // SetTextParameter.
      if (p.IsTextParam(s->ParameterNumber))
        return Result(p.SetTextParameter(
            s->ParameterNumber, static_cast<const char*>(s->NewParameterValue.PointerValue)));
      return Result(
          p.SetFloatParameter(s->ParameterNumber, AsFloat(s->NewParameterValue.UIntValue)));
    }
    case FF_GET_PARAMETER:
      if (p.IsTextParam(input.UIntValue)) return Pointer(p.GetTextParameter(input.UIntValue));
      return Float(p.GetFloatParameter(input.UIntValue));
    case FF_GET_INPUT_STATUS:
      // Passed on unchanged, because Result would turn FF_INPUT_INUSE, which is 1, into FF_FAIL.
      return UInt(p.GetInputStatus(input.UIntValue));
    case FF_PROCESS_OPENGL:
      // A host may draw without sending FF_CONNECT, so the first frame connects. If that fails the
      // frame fails, and the next one tries again while IsConnected stays false.
      if (!p.IsConnected() && p.Connect() != FF_SUCCESS) return Fail();
      return Result(p.ProcessOpenGL(static_cast<ProcessOpenGLStruct*>(input.PointerValue)));
    case FF_SET_TIME: {
      // The time comes by address because a double does not fit the 32-bit value of FFMixed.
      auto* t = static_cast<const double*>(input.PointerValue);
      return t ? Result(p.SetTime(*t)) : Fail();
    }
    case FF_CONNECT:
      return Result(p.Connect());
    case FF_DISCONNECT:
      return Result(p.Disconnect());
    case FF_RESIZE:
      return Result(p.Resize(static_cast<const FFGLViewportStruct*>(input.PointerValue)));
    case FF_SET_PARAMETER_ELEMENT_VALUE: {
      auto* s = static_cast<const SetParameterElementValueStruct*>(input.PointerValue);
      if (!s) return Fail();
      return UInt(p.SetParamElementValue(s->ParameterNumber, s->ElementNumber,
                                         AsFloat(s->NewParameterValue.UIntValue))
                      ? FF_SUCCESS
                      : FF_FAIL);
    }
    case FF_SET_BEATINFO: {
      auto* s = static_cast<const SetBeatinfoStruct*>(input.PointerValue);
      if (!s) return Fail();
      p.SetBeatInfo(s->bpm, s->barPhase);
      return UInt(FF_SUCCESS);
    }
    case FF_SET_HOSTINFO: {
      auto* s = static_cast<const SetHostinfoStruct*>(input.PointerValue);
      if (!s) return Fail();
      p.SetHostInfo(s->name, s->version);
      return UInt(FF_SUCCESS);
    }
    case FF_SET_SAMPLERATE:
      p.SetSampleRate(input.UIntValue);
      return UInt(FF_SUCCESS);
    case FF_ENABLE_PLUGIN_CAP:
      // Only the texture orientation can be switched, and only when supported.
      if (input.UIntValue != FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION ||
          !p.SupportsTopLeftTextureOrientation())
        return Fail();
      // This code only switches the orientation on; no host call here switches it off again.
      p.EnableTopLeftTextureOrientation(true);
      return UInt(FF_SUCCESS);
    case FF_GET_PARAMETER_EVENTS: {
      auto* s = static_cast<ParamEventsStruct*>(input.PointerValue);
      if (!s) return Fail();
      // No buffer: the host asks how many are pending, and nothing is consumed.
      if (!s->events) {
        s->numEvents = p.GetNumPendingParamEvents();
        return UInt(FF_SUCCESS);
      }
      return Result(p.TakeParamEvents(s) ? FF_SUCCESS : FF_FAIL);
    }
    case FF_GET_PARAM_DISPLAY_NAME: {
      // Our plug-ins never override a parameter's shown name.
      auto* s = static_cast<GetStringStruct*>(input.PointerValue);
      return s ? CopyString("", s) : Fail();
    }
    default:
      return Fail();
  }
}

// Questions about the plug-in and its parameters, answered by q.
FFMixed QueryCall(CFFGLPlugin& q, uint32_t code, FFMixed input) {
  // q may be the query object, which never goes through InitGL, so nothing called from here may
  // need GL. The cases must match the list in IsQueryCall.
  switch (code) {
    case FF_GET_NUM_PARAMETERS:
      return UInt(q.GetNumParams());
    case FF_GET_PARAMETER_NAME:
      return PointerOrNull(q.GetParamName(input.UIntValue));
    case FF_GET_PARAMETER_DEFAULT:
      // Without this test an unknown index would be answered as a valid default of 0.
      if (!q.IsParamRegistered(input.UIntValue)) return Fail();
      if (q.IsTextParam(input.UIntValue)) return Pointer(q.GetParamDefaultText(input.UIntValue));
      return Float(q.GetParamDefault(input.UIntValue));
    case FF_GET_PLUGIN_CAPS:
      switch (input.UIntValue) {
        case FF_CAP_SET_TIME:
          return UInt(q.GetTimeSupported() ? FF_TRUE : FF_FALSE);
        case FF_CAP_MINIMUM_INPUT_FRAMES:
          return UInt(static_cast<uint32_t>(q.GetMinInputs()));
        case FF_CAP_MAXIMUM_INPUT_FRAMES:
          return UInt(static_cast<uint32_t>(q.GetMaxInputs()));
        case FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION:
          return UInt(q.SupportsTopLeftTextureOrientation() ? FF_TRUE : FF_FALSE);
        default:
          // A capability not listed is answered as unsupported, not as a failed call.
          return UInt(FF_FALSE);
      }
    case FF_GET_PARAMETER_TYPE:
      // GetParamType already gives FF_FAIL for an unknown index, so no separate test is needed.
      return UInt(q.GetParamType(input.UIntValue));
    case FF_GET_PARAMETER_USAGE:
      return UInt(q.IsParamRegistered(input.UIntValue) ? 0 : FF_FAIL);
    case FF_GET_PLUGIN_SHORT_NAME:
      return PointerOrNull(q.GetShortName());
    case FF_GET_NUM_PARAMETER_ELEMENTS:
      return UInt(q.GetNumParamElements(input.UIntValue));
    case FF_GET_PARAMETER_ELEMENT_NAME: {
      auto* s = static_cast<const GetParameterElementNameStruct*>(input.PointerValue);
      return PointerOrNull(s ? q.GetParamElementName(s->ParameterNumber, s->ElementNumber)
                             : nullptr);
    }
    case FF_GET_PARAMETER_ELEMENT_VALUE: {
      auto* s = static_cast<const GetParameterElementValueStruct*>(input.PointerValue);
      float v = 0;
      if (!s || !q.GetParamElementValue(s->ParameterNumber, s->ElementNumber, v)) return Fail();
      return Float(v);
    }
    case FF_GET_NUM_ELEMENT_SEPARATORS:
      return UInt(q.GetNumElementSeparators(input.UIntValue));
    case FF_GET_SEPARATOR_ELEMENT_INDEX: {
      auto* s = static_cast<const GetSeparatorElementIndexStruct*>(input.PointerValue);
      return s ? UInt(q.GetSeparatorElementIndex(s->ParameterNumber, s->SeparatorIndex)) : Fail();
    }
    case FF_GET_NUM_FILE_PARAMETER_EXTENSIONS:
      return UInt(q.GetNumFileParamExtensions(input.UIntValue));
    case FF_GET_FILE_PARAMETER_EXTENSION: {
      auto* s = static_cast<const GetFileParameterExtensionStruct*>(input.PointerValue);
      return PointerOrNull(s ? q.GetFileParamExtension(s->ParameterNumber, s->ExtensionNumber)
                             : nullptr);
    }
    case FF_GET_PARAMETER_VISIBILITY:
      // GetParamVisibility says false for an unknown index, which the host would otherwise read as
      // hidden.
      if (!q.IsParamRegistered(input.UIntValue)) return Fail();
      return UInt(q.GetParamVisibility(input.UIntValue) ? FF_TRUE : FF_FALSE);
    case FF_GET_RANGE: {
      // Every parameter, and an unknown index too, spans 0..1.
      auto* s = static_cast<GetRangeStruct*>(input.PointerValue);
      if (!s) return Fail();
      s->range.min = 0.0f;
      s->range.max = 1.0f;
      return UInt(FF_SUCCESS);
    }
    case FF_GET_PARAM_GROUP: {
      auto* s = static_cast<GetStringStruct*>(input.PointerValue);
      // An unregistered index gives a null group, which CopyString turns into FF_FAIL; a parameter
      // without a group succeeds with an empty string.
      return s ? CopyString(q.GetParamGroup(s->parameterNumber), s) : Fail();
    }
    default:
      return Fail();
  }
}

// A code handled in QueryCall but absent here would go to InstanceCall and fail there, even with a
// live instance.
bool IsQueryCall(uint32_t code) {
  switch (code) {
    case FF_GET_NUM_PARAMETERS:
    case FF_GET_PARAMETER_NAME:
    case FF_GET_PARAMETER_DEFAULT:
    case FF_GET_PLUGIN_CAPS:
    case FF_GET_PARAMETER_TYPE:
    case FF_GET_PARAMETER_USAGE:
    case FF_GET_PLUGIN_SHORT_NAME:
    case FF_GET_NUM_PARAMETER_ELEMENTS:
    case FF_GET_PARAMETER_ELEMENT_NAME:
    case FF_GET_PARAMETER_ELEMENT_VALUE:
    case FF_GET_NUM_ELEMENT_SEPARATORS:
    case FF_GET_SEPARATOR_ELEMENT_INDEX:
    case FF_GET_NUM_FILE_PARAMETER_EXTENSIONS:
    case FF_GET_FILE_PARAMETER_EXTENSION:
    case FF_GET_PARAMETER_VISIBILITY:
    case FF_GET_RANGE:
    case FF_GET_PARAM_GROUP:
      return true;
    default:
      return false;
  }
}

FFMixed Dispatch(PluginHostState& state, uint32_t code, FFMixed input, void* instanceID) {
  switch (code) {
    case FF_GET_INFO:
      // The record answers by itself, so a host can identify the plug-in before any object exists.
      return state.info ? Pointer(state.info->GetPluginInfo()) : Fail();
    case FF_GET_EXTENDED_INFO:
      return state.info ? Pointer(state.info->GetPluginExtendedInfo()) : Fail();
    case FF_INITIALISE_V2:
      // Building the query object now lets a failing factory show up at initialisation.
      return UInt(QueryObject(state) ? FF_SUCCESS : FF_FAIL);
    case FF_DEINITIALISE: {
      // Live instances are not touched, and a later question without an id builds a new query
      // object.
      std::lock_guard<std::mutex> lock(state.queryMutex);
      delete state.queryObject;
      state.queryObject = nullptr;
      return UInt(FF_SUCCESS);
    }
    case FF_GET_THUMBNAIL: {
      // We ship none; the size tells the host so too.
      auto* s = static_cast<GetThumbnailStruct*>(input.PointerValue);
      // The size is cleared even though the call fails, so a host that ignores the result does not
      // read stale dimensions.
      if (s) s->width = s->height = 0;
      return Fail();
    }
    case FF_INSTANTIATE_GL:
      return Instantiate(state, static_cast<const FFGLViewportStruct*>(input.PointerValue));
    case FF_DEINSTANTIATE_GL:
      return Deinstantiate(state, instanceID);
    default:
      break;
  }
  if (IsQueryCall(code)) {
    // A given id that is not live fails here; the query object does not stand in for it.
    CFFGLPlugin* q = Answerer(state, instanceID);
    if (q) return QueryCall(*q, code, input);
    return AnswersNullOnFailure(code) ? PointerOrNull(nullptr) : Fail();
  }
  CFFGLPlugin* p = FindInstance(state, instanceID);
  return p ? InstanceCall(*p, code, input) : Fail();
}

}  // namespace

PluginHostState::~PluginHostState() {
  // No lock is taken, so no host call may still be using this state.
  delete queryObject;
  queryObject = nullptr;
}

FFMixed HandleHostCall(PluginHostState& state, uint32_t functionCode, FFMixed input,
                       void* instanceID) {
  // An exception must not unwind into the host, which is not C++-aware.
  try {
    return Dispatch(state, functionCode, input, instanceID);
  } catch (...) {
    // Keeps the same split as Dispatch, so an exception looks to the host like an ordinary failure
    // of that code.
    return AnswersNullOnFailure(functionCode) ? PointerOrNull(nullptr) : Fail();
  }
}

}  // namespace dvk
