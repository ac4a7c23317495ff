// The plug-in's parameter list and registration info as written down in
// tests/plugin/data, read back for comparison.
#pragma once
#include <string>
#include <vector>

namespace dvk::test {

struct ExpectedParam {
  int index = -1;
  std::string name;
  int type = -1;
  std::string defaultValue;  // number or text; "*" any
  std::string group;
  std::vector<std::string> elements;  // {"*"}: any
  std::vector<int> separators;
  std::vector<std::string> extensions;
};

struct ExpectedInfo {
  std::string id, name;
  int type = -1;
  std::string description, about;
  int minInputs = -1, maxInputs = -1;
};

// The 94 parameters of one edition, by index.
std::vector<ExpectedParam> LoadExpectedParams(bool sourceEdition);
ExpectedInfo LoadExpectedInfo(bool sourceEdition);

std::vector<std::string> SplitOn(const std::string& text, char sep);

}  // namespace dvk::test
