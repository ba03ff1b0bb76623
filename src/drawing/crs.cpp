#include "drawing/crs.h"

#include <proj.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "drawing/proj_library.h"
#include "platform/failure.h"
#include "platform/file_names.h"

namespace wegplot {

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
  decltype(&::proj_context_set_search_paths) proj_context_set_search_paths = nullptr;
  decltype(&::proj_create) proj_create = nullptr;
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
  decltype(&::proj_trans_generic) proj_trans_generic = nullptr;
};

// PROJ, loaded.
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
  slot = reinterpret_cast<Function>(address);
}

}  // namespace

ProjLibrary::ProjLibrary(const std::string& name)
    : library_(name), api_(std::make_unique<ProjApi>()) {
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
  WEGPLOT_BIND(proj_context_set_search_paths);
  WEGPLOT_BIND(proj_create);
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
  WEGPLOT_BIND(proj_trans_generic);
#undef WEGPLOT_BIND
  if (!error_) *api_ = api;
}

ProjLibrary::~ProjLibrary() = default;

bool ProjLibrary::Loaded() const { return !error_.has_value(); }


namespace {

// The positions' own system: WGS 84 latitude and longitude.
constexpr const char* kGeographicCrs = "EPSG:4326";
// The first EPSG codes of the WGS 84 / UTM zones, north and south.
constexpr int kUtmNorthBase = 32600;
constexpr int kUtmSouthBase = 32700;
constexpr int kUtmZones = 60;
constexpr double kUtmZoneWidth = 6.0;

// EPSG codes of the units a DXF header can name, with the $INSUNITS value.
struct KnownUnit {
  std::string_view code;
  int insunits;
  int measurement;
};
constexpr KnownUnit kKnownUnits[] = {
    {"9001", 6, 1},   // metre
    {"9002", 2, 0},   // foot
    {"9003", 21, 0},  // US survey foot
};

// A context that reads PROJ's database and nothing else: the network off,
// and as its only search path a folder in which no file can be found, so no
// grid and no proj.ini is ever read, whatever PROJ_DATA, PROJ_NETWORK or a
// user's proj.ini say. The last error PROJ logs is kept for the messages.
struct Context {
  explicit Context(const ProjApi& proj) : api(proj), ctx(api.proj_context_create()) {
    if (ctx == nullptr) Raise(kOutOfStringSpace);
    api.proj_log_func(ctx, &last_error, [](void* data, int level, const char* text) {
      if (level == PJ_LOG_ERROR && text != nullptr) *static_cast<std::string*>(data) = text;
    });
    api.proj_log_level(ctx, PJ_LOG_ERROR);
    const char* const paths[] = {kNoFilesFolder};
    api.proj_context_set_search_paths(ctx, 1, paths);
    api.proj_context_set_enable_network(ctx, 0);
    api.proj_context_set_database_path(ctx, WEGPLOT_PROJ_DATABASE, nullptr, nullptr);
  }
  ~Context() { api.proj_context_destroy(ctx); }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // PROJ's last message, or the text of its error number.
  std::string Message() const {
    if (!last_error.empty()) return last_error;
    return api.proj_context_errno_string(ctx, api.proj_context_errno(ctx));
  }

  const ProjApi& api;
  PJ_CONTEXT* ctx;
  std::string last_error;
};

struct Object {
  Object(const Context& context, PJ* p) : api(context.api), pj(p) {}
  ~Object() { api.proj_destroy(pj); }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  // The same library's objects only.
  Object& operator=(Object&& other) noexcept {
    std::swap(pj, other.pj);
    return *this;
  }
  const ProjApi& api;
  PJ* pj;
};

// The projected CRS of `text`, or null with `error` set.
PJ* CreateProjected(Context& context, std::string_view text, std::string& error) {
  const std::string definition(text);
  const ProjApi& api = context.api;
  PJ* crs = api.proj_create(context.ctx, definition.c_str());
  if (crs == nullptr) {
    error = context.Message();
    return nullptr;
  }
  if (api.proj_get_type(crs) != PJ_TYPE_PROJECTED_CRS) {
    api.proj_destroy(crs);
    error = definition + " is not a projected coordinate system";
    return nullptr;
  }
  return crs;
}

DrawingUnit UnitOf(Context& context, PJ* crs) {
  DrawingUnit unit;
  const ProjApi& api = context.api;
  Object cs(context, api.proj_crs_get_coordinate_system(context.ctx, crs));
  const char* name = nullptr;
  const char* authority = nullptr;
  const char* code = nullptr;
  if (cs.pj != nullptr && api.proj_cs_get_axis_info(context.ctx, cs.pj, 0, nullptr, nullptr,
                                                    nullptr, nullptr, &name, &authority, &code)) {
    if (name != nullptr) unit.name = name;
    if (authority != nullptr && code != nullptr && std::string_view(authority) == "EPSG") {
      for (const KnownUnit& known : kKnownUnits) {
        if (known.code == code) {
          unit.insunits = known.insunits;
          unit.measurement = known.measurement;
        }
      }
    }
  }
  return unit;
}

}  // namespace

// A copy of the transform for a thread of its own: PROJ objects and their
// contexts are used by one thread at a time.
struct Worker {
  explicit Worker(const ProjApi& api) : context(api), transform(context, nullptr) {}
  Context context;
  Object transform;
};

struct CrsTransform::Proj {
  explicit Proj(const ProjApi& api) : context(api), transform(context, nullptr) {}
  Context context;
  Object transform;
  std::vector<std::unique_ptr<Worker>> workers;
};

namespace {

// Transforms in place with one PROJ object.
void TransformWith(const Object& transform, double* x, double* y, std::size_t count) {
  const ProjApi& api = transform.api;
  PJ* pj = transform.pj;
  api.proj_errno_reset(pj);
  api.proj_trans_generic(pj, PJ_FWD, x, sizeof(double), count, y, sizeof(double), count,
                         nullptr, 0, 0, nullptr, 0, 0);
}

}  // namespace

bool IsUtmKeyword(std::string_view text) {
  if (text.size() != kUtmCrsKeyword.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((text[i] | 0x20) != kUtmCrsKeyword[i]) return false;
  }
  return true;
}

std::optional<std::string> CheckCrs(const ProjLibrary& proj, std::string_view text) {
  if (proj.Error()) return proj.Error();
  if (IsUtmKeyword(text)) return std::nullopt;
  Context context(proj.Api());
  std::string error;
  Object crs(context, CreateProjected(context, text, error));
  if (crs.pj == nullptr) return error;
  return std::nullopt;
}

std::string UtmCrsFor(double latitude, double longitude) {
  int zone = static_cast<int>(std::floor((longitude + 180.0) / kUtmZoneWidth)) + 1;
  if (zone < 1) zone = 1;
  if (zone > kUtmZones) zone = kUtmZones;
  return "EPSG:" + std::to_string((latitude < 0 ? kUtmSouthBase : kUtmNorthBase) + zone);
}

CrsTransform::CrsTransform(const ProjLibrary& library, std::string_view text, int threads) {
  if (library.Error()) Raise(kIllegalFunctionCall);
  const ProjApi& api = library.Api();
  proj_ = std::make_unique<Proj>(api);
  Context& context = proj_->context;
  std::string error;
  Object target(context, CreateProjected(context, text, error));
  if (target.pj == nullptr) Raise(kIllegalFunctionCall);
  Object source(context, api.proj_create(context.ctx, kGeographicCrs));
  if (source.pj == nullptr) Raise(kIllegalFunctionCall);
  // Only operations whose grids are at hand, and none is: no grid is used.
  Object raw(context, api.proj_create_crs_to_crs_from_pj(context.ctx, source.pj, target.pj,
                                                         nullptr, nullptr));
  if (raw.pj == nullptr) Raise(kIllegalFunctionCall);
  proj_->transform = Object(context, api.proj_normalize_for_visualization(context.ctx, raw.pj));
  if (proj_->transform.pj == nullptr) Raise(kIllegalFunctionCall);

  // Helpers for large batches, each with a copy of the transform.
  const int copies = std::min(kTransformThreads, threads);
  for (int i = 1; i < copies; ++i) {
    auto worker = std::make_unique<Worker>(api);
    worker->transform =
        Object(worker->context, api.proj_clone(worker->context.ctx, proj_->transform.pj));
    if (worker->transform.pj == nullptr) break;
    proj_->workers.push_back(std::move(worker));
  }

  unit_ = UnitOf(context, target.pj);
  if (const char* name = api.proj_get_name(target.pj)) name_ = name;
  const char* const options[] = {"MULTILINE=NO", nullptr};
  if (const char* wkt = api.proj_as_wkt(context.ctx, target.pj, PJ_WKT1_ESRI, options)) {
    esri_wkt_ = wkt;
  }
  const char* area_name = nullptr;
  has_area_ = api.proj_get_area_of_use(context.ctx, target.pj, &west_, &south_, &east_, &north_,
                                       &area_name) != 0 &&
              west_ > -1000;  // PROJ gives -1000 for an unknown bound
}

CrsTransform::~CrsTransform() = default;

std::size_t CrsTransform::Copies() const { return proj_->workers.size() + 1; }

std::size_t CrsTransform::TransformWithCopy(std::size_t copy, double* x, double* y,
                                            std::size_t count) const {
  TransformWith(copy == 0 ? proj_->transform : proj_->workers[copy - 1]->transform, x, y, count);
  for (std::size_t i = 0; i < count; ++i) {
    if (!std::isfinite(x[i]) || !std::isfinite(y[i])) return i;
  }
  return count;
}

bool CrsTransform::InAreaOfUse(double latitude, double longitude) const {
  if (!has_area_) return true;
  if (latitude < south_ || latitude > north_) return false;
  if (west_ <= east_) return longitude >= west_ && longitude <= east_;
  return longitude >= west_ || longitude <= east_;
}

}  // namespace wegplot
