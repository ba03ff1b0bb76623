// A shared library opened while the program runs (dlopen), for a
// dependency that only some runs need: the others never map it. Failures
// are values, the dynamic loader's own reason.
//
//   SharedLibrary m("libm.so.6");     m.IsOpen() -> true
//   m.Find("cos", error)              -> the address of cos
//   m.Find("no_such", error)          -> nullptr, error ".../libm.so.6: undefined symbol: no_such"
//   SharedLibrary x("libnone.so.1");  x.IsOpen() -> false,
//                                     x.Error() -> "libnone.so.1: cannot open shared object file: ..."
#pragma once

#include <string>

namespace wegplot {

class SharedLibrary {
 public:
  // Opens `name` as the dynamic loader finds it (a soname such as
  // "libm.so.6", or a path), with every symbol bound at once, so a library
  // that cannot be complete fails here rather than at a first call. On
  // failure the object holds no library and Error() says why.
  explicit SharedLibrary(const std::string& name);
  // Closes the library: nothing taken from it may be used after.
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  bool IsOpen() const { return handle_ != nullptr; }
  // Why the library did not open; empty when it did.
  const std::string& Error() const { return error_; }

  // The address of the symbol `symbol`, or nullptr with `error` set to the
  // reason. The library must be open.
  void* Find(const char* symbol, std::string& error) const;

 private:
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace wegplot
