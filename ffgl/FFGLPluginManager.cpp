/*
 * Keeps the plug-in's parameters in a vector indexed by the host's parameter number and answers
 * questions about them. Register is the one way an entry comes into being; the other methods that
 * take an index reach entries through Find, which gives null for a number out of range or never
 * registered. Later changes can leave event bits on an entry, which stay there until
 * TakeParamEvents hands them to the host. No lock is taken here, so calls on one object must not
 * overlap.
 */
#include "ffgl/FFGLPluginManager.h"

#include <algorithm>

CFFGLPluginManager::CFFGLPluginManager() = default;
CFFGLPluginManager::~CFFGLPluginManager() = default;

// The vector may hold gaps: registering 0 and 5 alone makes it six long, with 1 to 4 present but
// unregistered, so the size test is not enough. The pointer becomes invalid when Register grows
// the vector, so use it at once and do not store it.
CFFGLPluginManager::ParamInfo* CFFGLPluginManager::Find(unsigned int index) {
  if (index >= params_.size() || !params_[index].registered) return nullptr;
  return &params_[index];
}

const CFFGLPluginManager::ParamInfo* CFFGLPluginManager::Find(unsigned int index) const {
  if (index >= params_.size() || !params_[index].registered) return nullptr;
  return &params_[index];
}

CFFGLPluginManager::ParamInfo* CFFGLPluginManager::Register(unsigned int index, const char* name,
                                                            unsigned int type) {
  // Tested before the resize, so a stray index cannot make the vector huge and index + 1 cannot
  // wrap to 0. The last index accepted is 1023.
  if (index >= kMaxParams) return nullptr;
  if (index >= params_.size()) params_.resize(index + 1);
  ParamInfo& p = params_[index];
  // Registering an index again starts from a blank entry: its group, elements, separators,
  // visibility and pending events are lost. Calls that set these must therefore come after the
  // registration.
  p = ParamInfo{};
  p.registered = true;
  p.type = type;
  p.name = name ? name : "";
  return &p;
}

// Negative counts become 0 because the host receives them as unsigned numbers; -1 would reach it
// as 4294967295.
void CFFGLPluginManager::SetMinInputs(int count) { minInputs_ = std::max(count, 0); }
void CFFGLPluginManager::SetMaxInputs(int count) { maxInputs_ = std::max(count, 0); }
void CFFGLPluginManager::SetTimeSupported(bool supported) { timeSupported_ = supported; }

void CFFGLPluginManager::SetParamInfo(unsigned int index, const char* name, unsigned int type,
                                      float defaultValue) {
  ParamInfo* p = Register(index, name, type);
  if (!p) return;
  // Hosts draw standard sliders over 0..1 only; a default outside would be unreachable.
  // The negated test also turns NaN into 0.
  if (type == FF_TYPE_STANDARD) {
    if (!(defaultValue >= 0.0f)) defaultValue = 0.0f;
    if (defaultValue > 1.0f) defaultValue = 1.0f;
  }
  p->defaultValue = defaultValue;
  p->elementNames.assign(1, std::string());
  p->elementValues.assign(1, 0.0f);
}

// The overload is chosen by the exact type of the default. An int such as 1 converts equally well
// to float, double and bool and does not compile, so write 1.0f or true.
void CFFGLPluginManager::SetParamInfo(unsigned int index, const char* name, unsigned int type,
                                      bool defaultValue) {
  ParamInfo* p = Register(index, name, type);
  if (p) p->defaultValue = defaultValue ? 1.0f : 0.0f;
}

void CFFGLPluginManager::SetParamInfo(unsigned int index, const char* name, unsigned int type,
                                      const char* defaultText) {
  ParamInfo* p = Register(index, name, type);
  if (!p) return;
  p->defaultText = defaultText ? defaultText : "";
  p->elementNames.assign(1, std::string());
  p->elementValues.assign(1, 0.0f);
}

void CFFGLPluginManager::SetOptionParamInfo(unsigned int index, const char* name,
                                            unsigned int count, float defaultValue) {
  ParamInfo* p = Register(index, name, FF_TYPE_OPTION);
  if (!p) return;
  p->defaultValue = defaultValue;
  p->elementNames.assign(count, std::string());
  p->elementValues.assign(count, 0.0f);
}

void CFFGLPluginManager::SetParamElementInfo(unsigned int index, unsigned int element,
                                             const char* name, float value) {
  ParamInfo* p = Find(index);
  // Each method that sizes elementNames gives elementValues the same length, so this one test
  // covers both writes below.
  if (!p || element >= p->elementNames.size()) return;
  p->elementNames[element] = name ? name : "";
  p->elementValues[element] = value;
}

void CFFGLPluginManager::AddElementSeparator(unsigned int index, unsigned int element) {
  ParamInfo* p = Find(index);
  if (!p) return;
  // lower_bound finds the first separator not below element, which keeps the list ascending and
  // free of duplicates: with {2, 5}, adding 3 gives {2, 3, 5} and adding 5 changes nothing.
  auto it = std::lower_bound(p->separators.begin(), p->separators.end(), element);
  if (it == p->separators.end() || *it != element) p->separators.insert(it, element);
}

void CFFGLPluginManager::SetFileParamInfo(unsigned int index, const char* name,
                                          const std::vector<std::string>& extensions,
                                          const char* defaultText) {
  ParamInfo* p = Register(index, name, FF_TYPE_FILE);
  if (!p) return;
  p->extensions = extensions;
  p->defaultText = defaultText ? defaultText : "";
}

void CFFGLPluginManager::SetParamGroup(unsigned int index, const std::string& group) {
  if (ParamInfo* p = Find(index)) p->group = group;
}

void CFFGLPluginManager::SetParamVisibility(unsigned int index, bool visible, bool raiseEvent) {
  ParamInfo* p = Find(index);
  // Setting the current state again queues nothing. Hiding and then showing before the host polls
  // still leaves the event pending, so the flag means "ask again" and does not carry the new
  // state.
  if (!p || p->visible == visible) return;
  p->visible = visible;
  if (raiseEvent) p->pendingEvents |= FF_EVENT_FLAG_VISIBILITY;
}

void CFFGLPluginManager::SetParamElements(unsigned int index, std::vector<std::string> names,
                                          std::vector<float> values, bool raiseEvent) {
  ParamInfo* p = Find(index);
  // The lengths are compared before anything is moved, so a refused call leaves the old list
  // whole.
  if (!p || p->type != FF_TYPE_OPTION || names.size() != values.size()) return;
  p->elementNames = std::move(names);
  p->elementValues = std::move(values);
  // Taken from the stored list, since names has been moved from by now.
  const unsigned int count = static_cast<unsigned int>(p->elementNames.size());
  // remove_if keeps the order of what stays, so the list remains ascending: with a new count of 3,
  // {1, 3, 4} becomes {1}.
  p->separators.erase(
      std::remove_if(p->separators.begin(), p->separators.end(),
                     [count](unsigned int e) { return e >= count; }),
      p->separators.end());
  if (raiseEvent) p->pendingEvents |= FF_EVENT_FLAG_ELEMENTS;
}

void CFFGLPluginManager::RaiseParamEvent(unsigned int index, uint64_t flags) {
  // Flags gather until the host collects them: visibility (0x01) and then elements (0x08) arrive
  // as one event with 0x09.
  if (ParamInfo* p = Find(index)) p->pendingEvents |= flags;
}

unsigned int CFFGLPluginManager::GetParamType(unsigned int index) const {
  const ParamInfo* p = Find(index);
  // 0 cannot mean "unknown" here because it is the boolean type.
  return p ? p->type : FF_FAIL;
}

unsigned int CFFGLPluginManager::GetNumParams() const {
  // Gaps are counted too, so a loop up to this number must test IsParamRegistered, as PushDefaults
  // does.
  return static_cast<unsigned int>(params_.size());
}

bool CFFGLPluginManager::IsParamRegistered(unsigned int index) const {
  return Find(index) != nullptr;
}

bool CFFGLPluginManager::IsTextParam(unsigned int index) const {
  const ParamInfo* p = Find(index);
  // HostCalls.cpp relies on this to decide whether a parameter's value travels as a string pointer
  // or as float bits.
  return p && (p->type == FF_TYPE_TEXT || p->type == FF_TYPE_FILE);
}

int CFFGLPluginManager::GetMinInputs() const { return minInputs_; }
int CFFGLPluginManager::GetMaxInputs() const { return maxInputs_; }
bool CFFGLPluginManager::GetTimeSupported() const { return timeSupported_; }

const char* CFFGLPluginManager::GetParamName(unsigned int index) const {
  const ParamInfo* p = Find(index);
  return p ? p->name.c_str() : nullptr;
}

const char* CFFGLPluginManager::GetParamGroup(unsigned int index) const {
  const ParamInfo* p = Find(index);
  return p ? p->group.c_str() : nullptr;
}

float CFFGLPluginManager::GetParamDefault(unsigned int index) const {
  const ParamInfo* p = Find(index);
  // An unknown index looks like a default of 0; callers that must tell the two apart ask
  // IsParamRegistered first.
  return p ? p->defaultValue : 0.0f;
}

const char* CFFGLPluginManager::GetParamDefaultText(unsigned int index) const {
  const ParamInfo* p = Find(index);
  return p ? p->defaultText.c_str() : nullptr;
}

bool CFFGLPluginManager::GetParamVisibility(unsigned int index) const {
  const ParamInfo* p = Find(index);
  return p && p->visible;
}

unsigned int CFFGLPluginManager::GetNumParamElements(unsigned int index) const {
  const ParamInfo* p = Find(index);
  return p ? static_cast<unsigned int>(p->elementNames.size()) : FF_FAIL;
}

const char* CFFGLPluginManager::GetParamElementName(unsigned int index,
                                                    unsigned int element) const {
  const ParamInfo* p = Find(index);
  // Null means there is no such element, while an element without a name gives an empty string.
  if (!p || element >= p->elementNames.size()) return nullptr;
  return p->elementNames[element].c_str();
}

bool CFFGLPluginManager::GetParamElementValue(unsigned int index, unsigned int element,
                                              float& value) const {
  const ParamInfo* p = Find(index);
  // On failure value is left as the caller set it.
  if (!p || element >= p->elementValues.size()) return false;
  value = p->elementValues[element];
  return true;
}

bool CFFGLPluginManager::SetParamElementValue(unsigned int index, unsigned int element,
                                              float value) {
  ParamInfo* p = Find(index);
  if (!p || element >= p->elementValues.size()) return false;
  // Changes this object's copy only and queues no event; a host that must hear of it needs
  // RaiseParamEvent.
  p->elementValues[element] = value;
  return true;
}

unsigned int CFFGLPluginManager::GetNumElementSeparators(unsigned int index) const {
  const ParamInfo* p = Find(index);
  return p ? static_cast<unsigned int>(p->separators.size()) : 0;
}

unsigned int CFFGLPluginManager::GetSeparatorElementIndex(unsigned int index,
                                                          unsigned int separator) const {
  const ParamInfo* p = Find(index);
  if (!p || separator >= p->separators.size()) return FF_FAIL;
  return p->separators[separator];
}

unsigned int CFFGLPluginManager::GetNumFileParamExtensions(unsigned int index) const {
  const ParamInfo* p = Find(index);
  return p ? static_cast<unsigned int>(p->extensions.size()) : 0;
}

const char* CFFGLPluginManager::GetFileParamExtension(unsigned int index,
                                                      unsigned int extension) const {
  const ParamInfo* p = Find(index);
  if (!p || extension >= p->extensions.size()) return nullptr;
  return p->extensions[extension].c_str();
}

uint64_t CFFGLPluginManager::GetPendingEvents(unsigned int index) const {
  const ParamInfo* p = Find(index);
  return p ? p->pendingEvents : 0;
}

uint32_t CFFGLPluginManager::GetNumPendingParamEvents() const {
  uint32_t n = 0;
  // Adds 1 for each parameter, however many flags it has pending, to match the one record per
  // parameter that TakeParamEvents writes.
  for (const ParamInfo& p : params_) n += p.registered && p.pendingEvents != 0;
  return n;
}

bool CFFGLPluginManager::TakeParamEvents(ParamEventsStruct* events) {
  // A null buffer is accepted when numEvents is 0, since the loop below then never writes.
  if (!events || (events->numEvents > 0 && !events->events)) return false;
  uint32_t written = 0;
  // Stops when the buffer is full, and parameters not reached keep their flags. With events on 2,
  // 5 and 7 and room for two, this call reports 2 and 5 and the next reports 7.
  for (unsigned int i = 0; i < params_.size() && written < events->numEvents; ++i) {
    ParamInfo& p = params_[i];
    if (!p.registered || p.pendingEvents == 0) continue;
    events->events[written].ParameterNumber = i;
    events->events[written].eventFlags = p.pendingEvents;
    // Cleared only after the flags are copied out, so none is dropped unreported.
    p.pendingEvents = 0;
    ++written;
  }
  events->numEvents = written;
  return true;
}
