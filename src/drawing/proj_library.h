// PROJ, opened while the program runs, and only by a run that draws in a
// coordinate system: every other run never maps it, nor the many libraries
// it needs. The functions the drawing calls are one table typed from
// proj.h, so a call through it is checked as a direct call would be. The
// table is filled once, when the library opens, and only read after that,
// so any thread may call through it.
//
//   ProjLibrary proj;                 proj.Error() -> nullopt
//   proj.Loaded()                     -> true
//   ProjLibrary none("libnone.so.1"); none.Error() ->
//     "cannot load PROJ's library libnone.so.1: libnone.so.1: cannot open shared object file: ..."
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/shared_library.h"

namespace wegplot {

// The soname of the PROJ library whose proj.h the program was built with:
// "libproj.so.25".
extern const char kProjLibraryName[];

// Each PROJ function the drawing uses, under its own name: a table typed
// from proj.h, which only the transform sees (drawing/crs.cpp).
struct ProjApi;

class ProjLibrary {
 public:
  // Opens the library `name` and finds every function of the table; the
  // library stays open while the object lives, so it must outlive every
  // PROJ object made through it. First removes every PROJ_ variable from
  // the environment: to be made before the process starts a thread.
  explicit ProjLibrary(const std::string& name = kProjLibraryName);
  ~ProjLibrary();
  ProjLibrary(const ProjLibrary&) = delete;
  ProjLibrary& operator=(const ProjLibrary&) = delete;

  // Nothing when the library opened with every function, else one line
  // that names the library and gives the dynamic loader's reason.
  const std::optional<std::string>& Error() const { return error_; }
  // The table: complete when Error() is nothing, empty otherwise.
  const ProjApi& Api() const { return *api_; }
  // Every function of the table found.
  bool Loaded() const;

 private:
  SharedLibrary library_;
  std::unique_ptr<ProjApi> api_;
  std::optional<std::string> error_;
};

}  // namespace wegplot
