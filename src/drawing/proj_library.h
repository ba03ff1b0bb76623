// PROJ, opened while the program runs, and only by a run that draws in a
// coordinate system: every other run never maps it, nor the many libraries
// it needs. The functions the drawing calls are one table typed from
// proj.h, so a call through it is checked as a direct call would be. The
// table is filled once, when the library opens, and only read after that,
// so any thread may call through it.
//
//   ProjLibrary proj;                 proj.Error() -> nullopt
//   proj.Api().proj_context_create()  -> a context, as proj_context_create()
//   ProjLibrary none("libnone.so.1"); none.Error() ->
//     "cannot load PROJ's library libnone.so.1: libnone.so.1: cannot open shared object file: ..."
#pragma once

#include <proj.h>

#include <optional>
#include <string>

#include "platform/shared_library.h"

namespace wegplot {

// The soname of the PROJ library whose proj.h the program was built with:
// "libproj.so.25".
extern const char kProjLibraryName[];

// Each PROJ function the drawing uses, under its own name.
struct ProjApi {
  decltype(&::proj_as_wkt) proj_as_wkt = nullptr;
  decltype(&::proj_clone) proj_clone = nullptr;
  decltype(&::proj_context_create) proj_context_create = nullptr;
  decltype(&::proj_context_destroy) proj_context_destroy = nullptr;
  decltype(&::proj_context_errno) proj_context_errno = nullptr;
  decltype(&::proj_context_errno_string) proj_context_errno_string = nullptr;
  decltype(&::proj_context_set_database_path) proj_context_set_database_path = nullptr;
  decltype(&::proj_context_set_enable_network) proj_context_set_enable_network = nullptr;
  decltype(&::proj_context_set_fileapi) proj_context_set_fileapi = nullptr;
  decltype(&::proj_context_set_search_paths) proj_context_set_search_paths = nullptr;
  decltype(&::proj_create) proj_create = nullptr;
  decltype(&::proj_coordoperation_get_accuracy) proj_coordoperation_get_accuracy = nullptr;
  decltype(&::proj_create_crs_to_crs_from_pj) proj_create_crs_to_crs_from_pj = nullptr;
  decltype(&::proj_crs_get_coordinate_system) proj_crs_get_coordinate_system = nullptr;
  decltype(&::proj_cs_get_axis_info) proj_cs_get_axis_info = nullptr;
  decltype(&::proj_destroy) proj_destroy = nullptr;
  decltype(&::proj_errno_reset) proj_errno_reset = nullptr;
  decltype(&::proj_get_area_of_use) proj_get_area_of_use = nullptr;
  decltype(&::proj_get_name) proj_get_name = nullptr;
  decltype(&::proj_get_type) proj_get_type = nullptr;
  decltype(&::proj_log_func) proj_log_func = nullptr;
  decltype(&::proj_log_level) proj_log_level = nullptr;
  decltype(&::proj_normalize_for_visualization) proj_normalize_for_visualization = nullptr;
  decltype(&::proj_trans) proj_trans = nullptr;
  decltype(&::proj_trans_generic) proj_trans_generic = nullptr;
  decltype(&::proj_trans_get_last_used_operation) proj_trans_get_last_used_operation = nullptr;
};

class ProjLibrary {
 public:
  // Opens the library `name` and finds every function of the table; the
  // library stays open while the object lives, so it must outlive every
  // PROJ object made through it. First removes every PROJ_ variable from
  // the environment: to be made before the process starts a thread.
  explicit ProjLibrary(const std::string& name = kProjLibraryName);
  ProjLibrary(const ProjLibrary&) = delete;
  ProjLibrary& operator=(const ProjLibrary&) = delete;

  // Nothing when the library opened with every function, else one line
  // that names the library and gives the dynamic loader's reason.
  const std::optional<std::string>& Error() const { return error_; }
  // The table: complete when Error() is nothing, empty otherwise.
  const ProjApi& Api() const { return api_; }

 private:
  SharedLibrary library_;
  ProjApi api_;
  std::optional<std::string> error_;
};

}  // namespace wegplot
