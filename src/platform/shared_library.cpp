#include "platform/shared_library.h"

#include <dlfcn.h>

namespace wegplot {
namespace {

// dlerror()'s text, which it gives once; a fallback when it gives none.
std::string LoaderError(std::string_view fallback) {
  const char* reason = ::dlerror();
  return reason != nullptr ? std::string(reason) : std::string(fallback);
}

}  // namespace

// RTLD_LOCAL: the library's symbols stay its own and bind nothing else.
SharedLibrary::SharedLibrary(const std::string& name)
    : handle_(::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL)) {
  if (handle_ == nullptr) error_ = LoaderError(name + ": cannot be opened");
}

SharedLibrary::~SharedLibrary() {
  if (handle_ != nullptr) ::dlclose(handle_);
}

void* SharedLibrary::Find(const char* symbol, std::string& error) const {
  ::dlerror();  // a stale message must not stand for this look-up
  void* address = ::dlsym(handle_, symbol);
  // Every symbol looked for is a function, so null is never an answer.
  if (address == nullptr) error = LoaderError(std::string(symbol) + ": not found");
  return address;
}

}  // namespace wegplot
