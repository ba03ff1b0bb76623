// A DXF drawing as its groups, and the entries of one section, for tests
// that look at what a drawing holds.
//
//   ParseGroups("0\r\nSECTION\r\n") -> {{"0", "SECTION"}}
//   Section(groups, "ENTITIES")       -> {{"POINT", {{"8","TRACK"}, {"10","1"}, ...}}, ...}
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace wegplot::testing {

using Groups = std::vector<std::pair<std::string, std::string>>;

inline Groups ParseGroups(const std::string& dxf) {
  Groups groups;
  std::size_t at = 0;
  std::vector<std::string> lines;
  while (at < dxf.size()) {
    const std::size_t end = dxf.find("\r\n", at);
    if (end == std::string::npos) break;
    lines.push_back(dxf.substr(at, end - at));
    at = end + 2;
  }
  EXPECT_EQ(at, dxf.size()) << "every line ends in CR LF";
  for (std::size_t i = 0; i + 1 < lines.size(); i += 2) groups.push_back({lines[i], lines[i + 1]});
  return groups;
}

// One entity or table entry: its name and its groups after group 0.
struct Entity {
  std::string name;
  Groups groups;
  std::string Value(const std::string& code) const {
    for (const auto& [c, v] : groups) {
      if (c == code) return v;
    }
    return "?";
  }
  double Number(const std::string& code) const { return std::stod(Value(code)); }
};

// The entries between "2",section and its ENDSEC.
inline std::vector<Entity> Section(const Groups& groups, const std::string& name) {
  std::vector<Entity> entities;
  bool inside = false;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const auto& [code, value] = groups[i];
    if (!inside) {
      inside = code == "2" && value == name && i > 0 && groups[i - 1].second == "SECTION";
      continue;
    }
    if (code == "0" && value == "ENDSEC") break;
    if (code == "0") {
      entities.push_back({value, {}});
    } else if (!entities.empty()) {
      entities.back().groups.push_back(groups[i]);
    }
  }
  return entities;
}

}  // namespace wegplot::testing
