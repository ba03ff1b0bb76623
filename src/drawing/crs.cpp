#include "drawing/crs.h"

#include <proj.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "drawing/proj_library.h"
#include "platform/failure.h"
#include "platform/file_names.h"

extern char** environ;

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
    : library_((ForgetProjEnvironment(), name)), api_(std::make_unique<ProjApi>()) {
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

// The units a DXF header can name, by their length in metres (however the
// CRS text names them), with the $INSUNITS value.
struct KnownUnit {
  double metres;
  int insunits;
  int measurement;
};
constexpr KnownUnit kKnownUnits[] = {
    {1.0, 6, 1},                  // metre
    {0.3048, 2, 0},               // foot
    {1200.0 / 3937.0, 21, 0},     // US survey foot
};
// Texts round a unit's length to 15 or more digits.
constexpr double kUnitTolerance = 1e-12;

// PROJ's resource folder: the folder of its database, where the grids of
// Debian's proj-data and its proj.ini are installed. "" when it has none.
const std::string& ResourceFolder() {
  static const std::string folder =
      ResolvedName(DirectoryOf(WEGPLOT_PROJ_DATABASE)).value_or(std::string());
  return folder;
}

// Whether `name` lies in the resource folder, by its own letters (a name
// that does not exist cannot be resolved): no ".." anywhere.
bool InResourceFolderByName(std::string_view name) {
  const std::string& folder = ResourceFolder();
  return !folder.empty() && name.size() > folder.size() && name.starts_with(folder) &&
         name[folder.size()] == '/' && name.find("..") == std::string_view::npos;
}

// A context that reads PROJ's database and the files of its resource
// folder, nothing else: the network off, that folder as the only search
// path (whatever PROJ_DATA, PROJ_LIB or a user's folder hold), and every
// file PROJ opens itself (grids, proj.ini, a file that a CRS text names)
// going through OpenResource, which refuses any outside the folder. The
// last error PROJ logs and the first file refused are kept for messages.
struct Context {
  explicit Context(const ProjApi& proj) : api(proj), ctx(api.proj_context_create()) {
    if (ctx == nullptr) Raise(kOutOfStringSpace);
    api.proj_log_func(ctx, &last_error, [](void* data, int level, const char* text) {
      if (level == PJ_LOG_ERROR && text != nullptr) *static_cast<std::string*>(data) = text;
    });
    api.proj_log_level(ctx, PJ_LOG_ERROR);
    // Before anything makes PROJ look for a file.
    api.proj_context_set_fileapi(ctx, &kResourceFiles, this);
    const std::string& folder = ResourceFolder();
    const char* const paths[] = {folder.empty() ? kNoFilesFolder : folder.c_str()};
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
  std::string refused_file;  // the first file outside the resource folder

 private:
  static FILE* File(PROJ_FILE_HANDLE* handle) { return reinterpret_cast<FILE*>(handle); }

  // Opens a file of the resource folder for reading, once resolved (links
  // followed); anything else is refused, and the first such name kept.
  static PROJ_FILE_HANDLE* OpenResource(PJ_CONTEXT*, const char* name, PROJ_OPEN_ACCESS access,
                                        void* self) {
    const std::optional<std::string> resolved = ResolvedName(name);
    if (!resolved) {
      // A name PROJ looks for in its folder and does not find is no refusal.
      if (!InResourceFolderByName(name)) Refused(self, name);
      return nullptr;
    }
    if (access != PROJ_OPEN_ACCESS_READ_ONLY || !InResourceFolderByName(*resolved)) {
      Refused(self, name);
      return nullptr;
    }
    return reinterpret_cast<PROJ_FILE_HANDLE*>(std::fopen(resolved->c_str(), "rbe"));
  }
  static void Refused(void* self, const char* name) {
    std::string& refused = static_cast<Context*>(self)->refused_file;
    if (refused.empty()) refused = name;
  }
  static int ExistsResource(PJ_CONTEXT*, const char* name, void*) {
    const std::optional<std::string> resolved = ResolvedName(name);
    return resolved && InResourceFolderByName(*resolved);
  }
  static std::size_t Read(PJ_CONTEXT*, PROJ_FILE_HANDLE* file, void* buffer, std::size_t size,
                          void*) {
    return std::fread(buffer, 1, size, File(file));
  }
  static std::size_t Write(PJ_CONTEXT*, PROJ_FILE_HANDLE*, const void*, std::size_t, void*) {
    return 0;
  }
  static int Seek(PJ_CONTEXT*, PROJ_FILE_HANDLE* file, long long offset, int whence, void*) {
    return std::fseek(File(file), static_cast<long>(offset), whence) == 0;
  }
  static unsigned long long Tell(PJ_CONTEXT*, PROJ_FILE_HANDLE* file, void*) {
    return static_cast<unsigned long long>(std::ftell(File(file)));
  }
  static void Close(PJ_CONTEXT*, PROJ_FILE_HANDLE* file, void*) { std::fclose(File(file)); }
  // Nothing is made, removed or renamed: PROJ's cache needs the network.
  static int Refuse(PJ_CONTEXT*, const char*, void*) { return 0; }
  static int RefuseRename(PJ_CONTEXT*, const char*, const char*, void*) { return 0; }

  static constexpr PROJ_FILE_API kResourceFiles = {
      1, &OpenResource, &Read, &Write, &Seek, &Tell, &Close, &ExistsResource,
      &Refuse, &Refuse, &RefuseRename};
};

// "+init=" in any case, blanks allowed before the "=": PROJ then reads the
// named file (or one in its folder), which a CRS text may not make it do.
bool NamesInitFile(std::string_view text) {
  constexpr std::string_view kInit = "init";
  for (std::size_t at = 0; at + kInit.size() <= text.size(); ++at) {
    std::size_t i = 0;
    while (i < kInit.size() && (text[at + i] | 0x20) == kInit[i]) ++i;
    if (i < kInit.size()) continue;
    std::size_t next = at + kInit.size();
    while (next < text.size() && (text[next] == ' ' || text[next] == '\t')) ++next;
    if (next < text.size() && text[next] == '=') return true;
  }
  return false;
}

// A bare EPSG number, "25832": PROJ wants the authority with it.
bool IsBareNumber(std::string_view text) {
  return !text.empty() && text.size() <= 6 &&
         text.find_first_not_of("0123456789") == std::string_view::npos;
}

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

// The message for a CRS text that made PROJ look for a file it may not
// read; nothing when it did not.
std::optional<std::string> RefusedFileMessage(const Context& context) {
  if (context.refused_file.empty()) return std::nullopt;
  return "a CRS text may not name a file (" + context.refused_file +
         "): PROJ reads only its own folder, " + ResourceFolder();
}

// The projected CRS of `text`, or null with `error` set.
PJ* CreateProjected(Context& context, std::string_view text, std::string& error) {
  const std::string definition(text);
  if (NamesInitFile(definition)) {
    error = "a CRS text may not name a file (+init=)";
    return nullptr;
  }
  const ProjApi& api = context.api;
  PJ* crs = api.proj_create(context.ctx, definition.c_str());
  if (const auto refused = RefusedFileMessage(context)) {
    if (crs != nullptr) api.proj_destroy(crs);
    error = *refused;
    return nullptr;
  }
  if (crs == nullptr) {
    error = context.Message();
    if (IsBareNumber(definition)) error += "; did you mean EPSG:" + definition + "?";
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
  double metres = 0;
  // By the unit's length: WKT, PROJJSON and ESRI's WKT name the same unit
  // differently, and only some give its EPSG code.
  if (cs.pj != nullptr && api.proj_cs_get_axis_info(context.ctx, cs.pj, 0, nullptr, nullptr,
                                                    nullptr, &metres, &name, nullptr, nullptr)) {
    if (name != nullptr) unit.name = name;
    if (metres > 0) unit.metres = metres;
    for (const KnownUnit& known : kKnownUnits) {
      if (std::fabs(metres - known.metres) <= kUnitTolerance * known.metres) {
        unit.insunits = known.insunits;
        unit.measurement = known.measurement;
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
  explicit Proj(const ProjApi& api) : context(api), operations(context, nullptr), transform(context, nullptr) {}
  Context context;
  // PROJ's candidates from WGS 84 in its own axis order, the best for each
  // position chosen as it goes, and the same for longitude first.
  Object operations;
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
  // The operations to the CRS are looked for too: their grids are files
  // that the text may name.
  const ProjApi& api = proj.Api();
  Object source(context, api.proj_create(context.ctx, kGeographicCrs));
  if (source.pj != nullptr) {
    Object operation(context, api.proj_create_crs_to_crs_from_pj(context.ctx, source.pj, crs.pj,
                                                                 nullptr, nullptr));
  }
  if (const auto refused = RefusedFileMessage(context)) return refused;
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
  // Only operations whose grids are installed in PROJ's folder.
  proj_->operations = Object(context, api.proj_create_crs_to_crs_from_pj(
                                          context.ctx, source.pj, target.pj, nullptr, nullptr));
  if (proj_->operations.pj == nullptr) Raise(kIllegalFunctionCall);
  proj_->transform =
      Object(context, api.proj_normalize_for_visualization(context.ctx, proj_->operations.pj));
  if (proj_->transform.pj == nullptr || !context.refused_file.empty()) {
    Raise(kIllegalFunctionCall);
  }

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

std::string CrsTransform::OperationAt(double latitude, double longitude) const {
  const Context& context = proj_->context;
  const ProjApi& api = context.api;
  const auto used = [&](const Object& candidates, double first, double second) {
    PJ_COORD position{};
    position.v[0] = first;
    position.v[1] = second;
    api.proj_trans(candidates.pj, PJ_FWD, position);
    return api.proj_trans_get_last_used_operation(candidates.pj);
  };
  // The name without the axis swaps; the accuracy of the whole, which PROJ
  // knows for a conversion alone (0 m) only with them.
  const Object named(context, used(proj_->operations, latitude, longitude));
  const Object measured(context, used(proj_->transform, longitude, latitude));
  const char* name = named.pj != nullptr ? api.proj_get_name(named.pj) : nullptr;
  std::string text = name != nullptr ? name : "unknown";
  const double accuracy =
      measured.pj != nullptr ? api.proj_coordoperation_get_accuracy(context.ctx, measured.pj) : -1;
  if (accuracy < 0) return text + ", accuracy unknown";
  char metres[32];
  std::snprintf(metres, sizeof metres, "%g", accuracy);
  return text + ", accuracy " + metres + " m";
}

bool CrsTransform::InAreaOfUse(double latitude, double longitude) const {
  if (!has_area_) return true;
  if (latitude < south_ || latitude > north_) return false;
  if (west_ <= east_) return longitude >= west_ && longitude <= east_;
  return longitude >= west_ || longitude <= east_;
}

}  // namespace wegplot
