/*
 * Reads the expected registration data of both editions from tab-separated tables for the
 * parameter tests. ReadRows keeps the rows meant for one edition, and the two loaders turn their
 * fields into typed values by position. The column order of the tables and the indices used here
 * must therefore change together.
 */
#include "tests/plugin/ParamFixture.h"

#include <fstream>
#include <sstream>

#include "tests/support/TestSupport.h"

namespace dvk::test {

// Empty fields between separators are kept, so "a,,b" gives three strings, while an empty text
// gives no fields at all rather than one empty one.
std::vector<std::string> SplitOn(const std::string& text, char sep) {
  std::vector<std::string> out;
  if (text.empty()) return out;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(sep, start);
    out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

namespace {

std::vector<std::vector<std::string>> ReadRows(const std::string& file, bool sourceEdition) {
  std::ifstream in(SourcePath("tests/plugin/data/" + file));
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields = SplitOn(line, '\t');
    const std::string& edition = fields[0];
    if (edition == "*" || edition == (sourceEdition ? "source" : "effect")) rows.push_back(fields);
  }
  return rows;
}

}  // namespace

std::vector<ExpectedParam> LoadExpectedParams(bool sourceEdition) {
  std::vector<ExpectedParam> params;
  for (std::vector<std::string>& f : ReadRows("params.tsv", sourceEdition)) {
    // Pads a row that lacks its trailing fields, so f[8] can be read and an absent list comes out
    // empty.
    f.resize(9);
    ExpectedParam p;
    p.index = std::stoi(f[1]);
    p.name = f[2];
    p.type = std::stoi(f[3]);
    p.defaultValue = f[4];
    p.group = f[5];
    p.elements = SplitOn(f[6], '|');
    for (const std::string& s : SplitOn(f[7], ',')) p.separators.push_back(std::stoi(s));
    p.extensions = SplitOn(f[8], '|');
    params.push_back(p);
  }
  return params;
}

// With several matching rows the last one wins; with none the struct keeps its -1 defaults.
ExpectedInfo LoadExpectedInfo(bool sourceEdition) {
  ExpectedInfo info;
  for (const std::vector<std::string>& f : ReadRows("info.tsv", sourceEdition)) {
    info.id = f[1];
    info.name = f[2];
    info.type = std::stoi(f[3]);
    info.description = f[4];
    info.about = f[5];
    info.minInputs = std::stoi(f[6]);
    info.maxInputs = std::stoi(f[7]);
  }
  return info;
}

}  // namespace dvk::test
