// The parameter registry every plug-in object carries: what the plug-in
// declares in its constructor, and what the host is told when it asks about
// names, types, defaults, option lists, groups, visibility and events.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ffgl/FFGLTypes.h"

class CFFGLPluginManager {
 public:
  CFFGLPluginManager();
  virtual ~CFFGLPluginManager();

  // --- Declarations, made by the plug-in. A call for an index that was never
  // registered does nothing, except the registrations themselves (SetParamInfo,
  // SetOptionParamInfo, SetFileParamInfo), which create or replace the entry.
  // Indices from kMaxParams on are ignored.
  static constexpr unsigned int kMaxParams = 1024;

  void SetMinInputs(int count);
  void SetMaxInputs(int count);
  void SetTimeSupported(bool supported);

  // Numeric parameter. A standard slider's default is clamped to 0..1; other
  // types (the colours among them) keep theirs. Numeric and text parameters
  // count as one unnamed element of value 0, as hosts expect.
  void SetParamInfo(unsigned int index, const char* name, unsigned int type, float defaultValue);
  void SetParamInfo(unsigned int index, const char* name, unsigned int type, double defaultValue) {
    SetParamInfo(index, name, type, static_cast<float>(defaultValue));
  }
  // Boolean or event parameter: default 1 or 0; no elements.
  void SetParamInfo(unsigned int index, const char* name, unsigned int type, bool defaultValue);
  // Text parameter (null default: empty).
  void SetParamInfo(unsigned int index, const char* name, unsigned int type,
                    const char* defaultText);

  // Option parameter with count elements, each named "" with value 0 until
  // SetParamElementInfo names it. The default is kept as given.
  void SetOptionParamInfo(unsigned int index, const char* name, unsigned int count,
                          float defaultValue);
  // Names one element; an element at or past the count is ignored.
  void SetParamElementInfo(unsigned int index, unsigned int element, const char* name,
                           float value);
  // A separator shown before element (once per element).
  void AddElementSeparator(unsigned int index, unsigned int element);

  // File parameter: extensions in lower case without the dot.
  void SetFileParamInfo(unsigned int index, const char* name,
                        const std::vector<std::string>& extensions, const char* defaultText);

  void SetParamGroup(unsigned int index, const std::string& group);

  // Shows or hides a parameter. The visibility-changed event is queued only
  // when the visibility changes and raiseEvent is set.
  void SetParamVisibility(unsigned int index, bool visible, bool raiseEvent);

  // Replaces an option parameter's elements when names and values are equally
  // long (otherwise nothing changes); raiseEvent queues the elements-changed
  // event. Separators past the new count are dropped.
  void SetParamElements(unsigned int index, std::vector<std::string> names,
                        std::vector<float> values, bool raiseEvent);

  // Adds FF_EVENT_FLAG_* bits to the parameter's pending events.
  void RaiseParamEvent(unsigned int index, uint64_t flags);

  // --- Queries, answered to the plug-in and to the host.
  // The type of a registered parameter, else FF_FAIL.
  unsigned int GetParamType(unsigned int index) const;
  // One past the highest registered index.
  unsigned int GetNumParams() const;
  bool IsParamRegistered(unsigned int index) const;
  bool IsTextParam(unsigned int index) const;  // text (100) or file (14)

  int GetMinInputs() const;
  int GetMaxInputs() const;
  bool GetTimeSupported() const;

  // Null for an unregistered index; the text stays valid until the entry changes.
  const char* GetParamName(unsigned int index) const;
  const char* GetParamGroup(unsigned int index) const;
  float GetParamDefault(unsigned int index) const;  // 0 when unknown
  const char* GetParamDefaultText(unsigned int index) const;
  bool GetParamVisibility(unsigned int index) const;  // false when unknown

  // Option elements, 1 for numeric and text parameters, 0 for boolean, event
  // and file parameters; FF_FAIL when unknown.
  unsigned int GetNumParamElements(unsigned int index) const;
  const char* GetParamElementName(unsigned int index, unsigned int element) const;
  // False for an unknown parameter or element.
  bool GetParamElementValue(unsigned int index, unsigned int element, float& value) const;
  bool SetParamElementValue(unsigned int index, unsigned int element, float value);
  unsigned int GetNumElementSeparators(unsigned int index) const;
  // The element a separator stands before, or FF_FAIL.
  unsigned int GetSeparatorElementIndex(unsigned int index, unsigned int separator) const;

  unsigned int GetNumFileParamExtensions(unsigned int index) const;
  const char* GetFileParamExtension(unsigned int index, unsigned int extension) const;

  // Pending events of one parameter (0 when none or unknown).
  uint64_t GetPendingEvents(unsigned int index) const;
  // Parameters with pending events: what TakeParamEvents would hand over with room for all.
  uint32_t GetNumPendingParamEvents() const;
  // Writes up to events->numEvents pending events in index order, sets
  // numEvents to the count written and clears exactly those. False on a null
  // record or a null buffer with room.
  bool TakeParamEvents(ParamEventsStruct* events);

 private:
  struct ParamInfo {
    bool registered = false;
    unsigned int type = FF_TYPE_STANDARD;
    std::string name;
    std::string group;
    float defaultValue = 0;
    std::string defaultText;
    bool visible = true;
    std::vector<std::string> elementNames;
    std::vector<float> elementValues;
    std::vector<unsigned int> separators;  // ascending element indices
    std::vector<std::string> extensions;
    uint64_t pendingEvents = 0;
  };

  ParamInfo* Find(unsigned int index);
  const ParamInfo* Find(unsigned int index) const;
  // Creates or resets the entry for index; null when the index is too large.
  ParamInfo* Register(unsigned int index, const char* name, unsigned int type);

  std::vector<ParamInfo> params_;
  int minInputs_ = 0;
  int maxInputs_ = 0;
  bool timeSupported_ = false;
};
