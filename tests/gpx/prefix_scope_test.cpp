/*
 * Checks what element names mean under the namespace declarations of nested tags, and which tags
 * are refused as a doubt. Each test opens tags at rising depths and hands over their attributes as
 * one flat list of names and values. Names are then resolved against the bindings in force at that
 * moment. Closing goes from the deepest tag outwards, and each outer binding must come back into
 * force when the tag that hid it closes.
 */
#include "gpx/prefix_scope.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wegplot::gpx {
namespace {

constexpr const char* kGpx11 = "http://www.topografix.com/GPX/1/1";
constexpr const char* kGpx10 = "http://www.topografix.com/GPX/1/0";

using Attributes = std::vector<const char*>;  // name, value, ...

bool Open(PrefixScope& scope, Attributes attributes, unsigned long depth) {
  // The null pointer marks the end of the list, since the scope gets no count. The list is taken
  // by value, so the caller's case table stays without it.
  attributes.push_back(nullptr);
  return scope.Open(attributes.data(), depth);
}

// "gpx:trkpt", "none:x", "other:hr", or "doubt".
std::string Resolved(const PrefixScope& scope, const char* name) {
  // Both are left unset here and may be read only after Resolve has returned true.
  Space space;
  const char* local;
  if (!scope.Resolve(name, space, local)) return "doubt";
  // The order must match the numeric values of Space: 0 is none, 1 is gpx, 2 is other. A further
  // value would index past the end.
  const char* names[] = {"none", "gpx", "other"};
  return std::string(names[static_cast<int>(space)]) + ":" + local;
}

TEST(PrefixScope, ResolvesNamesByTheDeclarationsInScope) {
  PrefixScope scope;
  EXPECT_EQ(Resolved(scope, "gpx"), "none:gpx");
  ASSERT_TRUE(Open(scope, {"version", "1.1", "xmlns", kGpx11, "xmlns:tp", "urn:tp",
                           "xmlns:g", kGpx10, "xml:lang", "de"},
                   1));
  // This tag declares nothing itself; tp and g must be found among the bindings of depth 1.
  ASSERT_TRUE(Open(scope, {"lat", "1", "lon", "2", "tp:hr", "1", "g:cad", "2"}, 2));
  // A declaration holds for the names of its own tag.
  ASSERT_TRUE(Open(scope, {"xmlns", "", "xmlns:tp", kGpx11}, 3));
  // At depth 3 the empty xmlns takes the default namespace away, so "trkpt" resolves to none, and
  // tp has moved from urn:tp to GPX 1.1. The prefix g still comes from depth 1, where it is bound
  // to GPX 1.0, which counts as gpx too.
  const struct {
    const char* name;
    const char* resolved;
  } inner[] = {
      {"trkpt", "none:trkpt"}, {"tp:trkpt", "gpx:trkpt"}, {"g:wpt", "gpx:wpt"},
      {"xml:x", "other:x"},    {"q:x", "doubt"},          {"xmlns:x", "doubt"},
      {"a:b:c", "doubt"},      {":a", "doubt"},           {"tp:", "doubt"},
      {"tp:1x", "doubt"},      {"tp:\xc3\xa4", "doubt"},  {"tp:_x", "gpx:_x"},
  };
  for (const auto& c : inner) EXPECT_EQ(Resolved(scope, c.name), c.resolved) << c.name;
  scope.Close(3);
  // With depth 3 closed, the default and the tp of depth 1 hold again.
  EXPECT_EQ(Resolved(scope, "trkpt"), "gpx:trkpt");
  EXPECT_EQ(Resolved(scope, "tp:hr"), "other:hr");
  scope.Close(2);
  scope.Close(1);
  // With no tag open, a plain name has no namespace and a prefixed one cannot be resolved.
  EXPECT_EQ(Resolved(scope, "trkpt"), "none:trkpt");
  EXPECT_EQ(Resolved(scope, "tp:hr"), "doubt");
}

// Each of these is refused by expat's namespace processing, or might be
// read otherwise by it: a doubt.
TEST(PrefixScope, DoubtsWhatExpatsNamespaceProcessingMustJudge) {
  const struct {
    const char* what;
    Attributes attributes;
  } cases[] = {
      {"unbound attribute prefix", {"q:lat", "1"}},
      {"two colons", {"xmlns:a", "urn:a", "a:b:c", "1"}},
      {"empty prefix declared", {"xmlns:", "urn:a"}},
      {"prefix undeclared", {"xmlns:a", ""}},
      {"xml bound elsewhere", {"xmlns:xml", "urn:a"}},
      {"xmlns bound", {"xmlns:xmlns", "urn:a"}},
      {"the xml namespace bound", {"xmlns:a", "http://www.w3.org/XML/1998/namespace"}},
      {"the xmlns namespace as default", {"xmlns", "http://www.w3.org/2000/xmlns/"}},
      {"a space in a namespace name", {"xmlns", "http://www.topografix.com/GPX/1/1 x"}},
      {"a tab in a namespace name", {"xmlns:a", "urn:a\tb"}},
      {"one local name twice", {"xmlns:a", "urn:a", "xmlns:b", "urn:b", "a:x", "1", "b:x", "2"}},
  };
  for (const auto& c : cases) {
    PrefixScope scope;
    EXPECT_FALSE(Open(scope, c.attributes, 1)) << c.what;
  }
  PrefixScope crowded;
  std::vector<std::string> names;
  // The prefixes all differ and no tag is closed, so the bindings add up from depth to depth. All
  // the strings are built before the first c_str() is taken, so the pointers handed over stay
  // valid.
  for (std::size_t i = 0; i < kMaxPrefixBindings; ++i) names.push_back("xmlns:p" + std::to_string(i));
  bool opened = true;
  for (unsigned long depth = 1; depth <= names.size() && opened; ++depth) {
    opened = Open(crowded, {names[depth - 1].c_str(), "urn:p"}, depth);
  }
  EXPECT_FALSE(opened) << "more bindings than kMaxPrefixBindings";
}

}  // namespace
}  // namespace wegplot::gpx
