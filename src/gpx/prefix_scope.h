// Namespaces for an XML parser that does not expand names itself: the
// prefixes that the xmlns attributes of the open elements bind, and the
// namespace an element name is in, as far as gpx2weg cares (a GPX
// namespace, none, or another).
//
// This is cheaper than expat's own namespace processing and must never
// judge otherwise. So whatever that processing might refuse (an unbound
// prefix, a name with two colons, a declaration it forbids, ...) or might
// read otherwise is a doubt, reported as false: the caller then leaves the
// file to expat's namespace processing. Doubts are stricter than need be,
// never looser.
//
//   Open({"xmlns", "http://www.topografix.com/GPX/1/1", "xmlns:tp", "urn:x"}, 1)
//   Resolve("trkpt")  -> kGpx, "trkpt"      Resolve("tp:hr") -> kOther, "hr"
//   Resolve("q:hr")   -> false (unbound)    Resolve("a:b:c") -> false
//   Close(1)          -> both bindings gone: Resolve("trkpt") -> kNone
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace wegplot::gpx {

inline constexpr std::string_view kGpx10Namespace = "http://www.topografix.com/GPX/1/0";
inline constexpr std::string_view kGpx11Namespace = "http://www.topografix.com/GPX/1/1";

// More bindings in scope than this are a doubt: lookups stay short.
inline constexpr std::size_t kMaxPrefixBindings = 64;

enum class Space : unsigned char { kNone, kGpx, kOther };

class PrefixScope {
 public:
  PrefixScope();

  // The attributes of a start tag at element depth `depth` (1 for the
  // root), as expat gives them: name, value, ..., then a null pointer.
  // Takes their xmlns declarations and checks the names of the others;
  // false on a doubt.
  bool Open(const char* const* attributes, unsigned long depth) {
    return attributes[0] == nullptr || OpenAttributes(attributes, depth);
  }

  // Drops what the element at `depth`, which ends, declared.
  void Close(unsigned long depth) {
    if (bindings_.back().depth == depth) CloseBindings(depth);
  }

  // The namespace of an element name, with its local part (a suffix of
  // `name`); false on a doubt.
  bool Resolve(const char* name, Space& space, const char*& local) const {
    for (const char* c = name; *c != '\0'; ++c) {
      if (*c == ':') return ResolvePrefixed(name, space, local);
    }
    space = default_space_;
    local = name;
    return true;
  }

 private:
  struct Binding {
    std::string prefix;  // empty for the default namespace
    Space space;
    unsigned long depth;  // of the declaring element
  };

  bool OpenAttributes(const char* const* attributes, unsigned long depth);
  void CloseBindings(unsigned long depth);
  bool ResolvePrefixed(const char* name, Space& space, const char*& local) const;
  bool Declare(std::string_view prefix, std::string_view uri, unsigned long depth);
  // The innermost binding of `prefix`, or null.
  const Binding* Find(std::string_view prefix) const;

  // Innermost last; the first, never dropped, binds "xml".
  std::vector<Binding> bindings_;
  // That of the innermost binding of the empty prefix.
  Space default_space_ = Space::kNone;
};

}  // namespace wegplot::gpx
