#include "gpx/prefix_scope.h"

#include <cstring>

namespace wegplot::gpx {

namespace {

// The names that expat's namespace processing does not let a declaration
// bind or use.
constexpr std::string_view kXmlPrefix = "xml";
constexpr std::string_view kXmlnsPrefix = "xmlns";
constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";
// Expat's namespace processing refuses a space in a namespace name, as its
// separator; the other blanks are doubts too.
constexpr std::string_view kBlanks = " \t\r\n";

// At most this many prefixed attributes in one start tag are checked for
// the same local name; more are a doubt.
constexpr std::size_t kMaxPrefixedAttributes = 8;

bool IsAsciiNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// Splits a name at its colon: "tp:hr" -> "tp", "hr"; "trkpt" -> "",
// "trkpt". False when expat's namespace processing might not take the name
// as it is: two colons, an empty part, or a local part that does not begin
// with an ASCII letter or '_' (stricter than XML's rule).
bool SplitName(const char* name, std::string_view& prefix, const char*& local) {
  const char* colon = nullptr;
  for (const char* c = name; *c != '\0'; ++c) {
    if (*c != ':') continue;
    if (colon != nullptr) return false;
    colon = c;
  }
  if (colon == nullptr) {
    prefix = {};
    local = name;
    return true;
  }
  if (colon == name || !IsAsciiNameStart(colon[1])) return false;
  prefix = std::string_view(name, static_cast<std::size_t>(colon - name));
  local = colon + 1;
  return true;
}

// "xmlns" or "xmlns:..."
bool IsDeclaration(const char* name) {
  return name[0] == 'x' &&
         std::strncmp(name, kXmlnsPrefix.data(), kXmlnsPrefix.size()) == 0 &&
         (name[kXmlnsPrefix.size()] == '\0' || name[kXmlnsPrefix.size()] == ':');
}

Space SpaceOf(std::string_view uri) {
  if (uri.empty()) return Space::kNone;
  return uri == kGpx11Namespace || uri == kGpx10Namespace ? Space::kGpx : Space::kOther;
}

}  // namespace

PrefixScope::PrefixScope() { bindings_.push_back({std::string(kXmlPrefix), Space::kOther, 0}); }

const PrefixScope::Binding* PrefixScope::Find(std::string_view prefix) const {
  for (auto b = bindings_.rbegin(); b != bindings_.rend(); ++b) {
    if (b->prefix == prefix) return &*b;
  }
  return nullptr;
}

bool PrefixScope::Declare(std::string_view prefix, std::string_view uri, unsigned long depth) {
  if (!prefix.empty() && (uri.empty() || prefix == kXmlPrefix || prefix == kXmlnsPrefix)) {
    return false;
  }
  if (uri == kXmlNamespace || uri == kXmlnsNamespace ||
      uri.find_first_of(kBlanks) != std::string_view::npos ||
      bindings_.size() >= kMaxPrefixBindings) {
    return false;
  }
  bindings_.push_back({std::string(prefix), SpaceOf(uri), depth});
  if (prefix.empty()) default_space_ = bindings_.back().space;
  return true;
}

void PrefixScope::CloseBindings(unsigned long depth) {
  while (bindings_.back().depth == depth) bindings_.pop_back();
  const Binding* binding = Find({});
  default_space_ = binding != nullptr ? binding->space : Space::kNone;
}

bool PrefixScope::OpenAttributes(const char* const* attributes, unsigned long depth) {
  // Declarations first: they hold for the names of their own tag.
  bool prefixed = false;
  for (const char* const* a = attributes; a[0] != nullptr; a += 2) {
    std::string_view prefix;
    const char* local;
    if (!SplitName(a[0], prefix, local)) return false;
    if (IsDeclaration(a[0])) {
      if (!Declare(prefix.empty() ? std::string_view() : std::string_view(local), a[1], depth)) {
        return false;
      }
    } else {
      prefixed = prefixed || !prefix.empty();
    }
  }
  if (!prefixed) return true;
  // Prefixed attributes need a bound prefix, and two of one local name
  // might be one attribute twice.
  const char* locals[kMaxPrefixedAttributes];
  std::size_t count = 0;
  for (const char* const* a = attributes; a[0] != nullptr; a += 2) {
    std::string_view prefix;
    const char* local;
    SplitName(a[0], prefix, local);
    if (prefix.empty() || IsDeclaration(a[0])) continue;
    if (Find(prefix) == nullptr || count == kMaxPrefixedAttributes) return false;
    for (std::size_t i = 0; i < count; ++i) {
      if (std::strcmp(locals[i], local) == 0) return false;
    }
    locals[count++] = local;
  }
  return true;
}

bool PrefixScope::ResolvePrefixed(const char* name, Space& space, const char*& local) const {
  std::string_view prefix;
  if (!SplitName(name, prefix, local)) return false;
  const Binding* binding = Find(prefix);
  if (binding == nullptr) return false;  // unbound
  space = binding->space;
  return true;
}

}  // namespace wegplot::gpx
