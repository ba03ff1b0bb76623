#include "drawing/proj_library.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace wegplot {

const char kProjLibraryName[] = WEGPLOT_PROJ_LIBRARY;

namespace {

std::string LoadFailure(const std::string& name, const std::string& reason) {
  return "cannot load PROJ's library " + name + ": " + reason;
}

// One function into its slot, unless an earlier one failed.
template <typename Function>
void Bind(const SharedLibrary& library, const std::string& name, const char* symbol,
          Function& slot, std::optional<std::string>& error) {
  if (error) return;
  std::string reason;
  void* address = library.Find(symbol, reason);
  if (address == nullptr) {
    error = LoadFailure(name, reason);
    return;
  }
  // The cast checks nothing: the slot's type comes from proj.h, so the library loaded must match
  // that header.
  slot = reinterpret_cast<Function>(address);
}

// PROJ's own environment variables (PROJ_AUX_DB adds a database,
// PROJ_FORCE_SEARCH_PIVOT changes the operations found, PROJ_NETWORK...):
// none may change a drawing, so none is left for PROJ to read. Before the
// library is mapped, while the process has one thread.
void ForgetProjEnvironment() {
  constexpr std::string_view kPrefix = "PROJ_";
  std::vector<std::string> names;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    if (text.starts_with(kPrefix)) names.emplace_back(text.substr(0, text.find('=')));
  }
  for (const std::string& variable : names) ::unsetenv(variable.c_str());
}

}  // namespace

ProjLibrary::ProjLibrary(const std::string& name)
    : library_((ForgetProjEnvironment(), name)) {
  if (!library_.IsOpen()) {
    error_ = LoadFailure(name, library_.Error());
    return;
  }
  ProjApi api;
  // The slot and the symbol from one name, so they cannot disagree.
#define WEGPLOT_BIND(function) Bind(library_, name, #function, api.function, error_)
  WEGPLOT_BIND(proj_as_wkt);
  WEGPLOT_BIND(proj_clone);
  WEGPLOT_BIND(proj_context_create);
  WEGPLOT_BIND(proj_context_destroy);
  WEGPLOT_BIND(proj_context_errno);
  WEGPLOT_BIND(proj_context_errno_string);
  WEGPLOT_BIND(proj_context_set_database_path);
  WEGPLOT_BIND(proj_context_set_enable_network);
  WEGPLOT_BIND(proj_context_set_fileapi);
  WEGPLOT_BIND(proj_context_set_search_paths);
  WEGPLOT_BIND(proj_create);
  WEGPLOT_BIND(proj_coordoperation_get_accuracy);
  WEGPLOT_BIND(proj_create_crs_to_crs_from_pj);
  WEGPLOT_BIND(proj_crs_get_coordinate_system);
  WEGPLOT_BIND(proj_cs_get_axis_info);
  WEGPLOT_BIND(proj_destroy);
  WEGPLOT_BIND(proj_errno_reset);
  WEGPLOT_BIND(proj_get_area_of_use);
  WEGPLOT_BIND(proj_get_name);
  WEGPLOT_BIND(proj_get_type);
  WEGPLOT_BIND(proj_log_func);
  WEGPLOT_BIND(proj_log_level);
  WEGPLOT_BIND(proj_normalize_for_visualization);
  WEGPLOT_BIND(proj_trans);
  WEGPLOT_BIND(proj_trans_generic);
  WEGPLOT_BIND(proj_trans_get_last_used_operation);
#undef WEGPLOT_BIND
  if (!error_) api_ = api;
}

}  // namespace wegplot
