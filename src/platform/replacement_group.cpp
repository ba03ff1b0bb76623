#include "platform/replacement_group.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/failure.h"
#include "platform/file_errors.h"
#include "platform/file_names.h"
#include "platform/interrupts.h"

namespace wegplot {

namespace {

// How one file went into place, so that it can be put back.
enum class Placed { kSwapped, kRenamedOverNothing, kRenamedOver };

// Swaps the new file and the earlier one, so that the temporary name holds
// the earlier file until the group is done; where there was no earlier
// file, or the file system swaps no names, a rename. Returns the error
// number, 0 when done.
int PutInPlace(const OutputFile& file, Placed& placed) {
  const char* from = file.temporary_name().c_str();
  const char* to = file.target_name().c_str();
  if (Retrying([&] { return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE); }) == 0) {
    placed = Placed::kSwapped;
    return 0;
  }
  const int swap_error = errno;
  if (swap_error != ENOENT && swap_error != EINVAL && swap_error != ENOSYS &&
      swap_error != EOPNOTSUPP && swap_error != EXDEV) {
    return swap_error;
  }
  // ENOENT: nothing to swap with. A file that appears at the target
  // meanwhile is kept apart: RENAME_NOREPLACE fails then, and the plain
  // rename below is for file systems without either flag.
  if (swap_error == ENOENT &&
      Retrying([&] { return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE); }) == 0) {
    placed = Placed::kRenamedOverNothing;
    return 0;
  }
  if (swap_error == ENOENT && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
    return errno;
  }
  const bool earlier = ::access(to, F_OK) == 0;
  if (Retrying([&] { return ::rename(from, to); }) != 0) return errno;
  placed = earlier ? Placed::kRenamedOver : Placed::kRenamedOverNothing;
  return 0;
}

// Undoes PutInPlace as far as it can: the earlier file, or no file, back
// at the target, and the new file at its temporary name.
void TakeBack(const OutputFile& file, Placed placed) noexcept {
  const char* from = file.temporary_name().c_str();
  const char* to = file.target_name().c_str();
  if (placed == Placed::kSwapped) {
    Retrying([&] { return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE); });
  } else if (placed == Placed::kRenamedOverNothing) {
    Retrying([&] { return ::rename(to, from); });
  }
}

// Tries at a free name to move a file aside to.
constexpr int kAsideTries = 100;

// Moves the file at `name` to a free name beside it, left in `moved`; a
// name already gone is no failure (moved stays empty). Returns the error
// number, 0 when done.
int MoveAside(const std::string& name, std::string& moved) {
  moved.clear();
  const std::string base = name + ".gone-" + std::to_string(::getpid());
  for (int attempt = 0; attempt < kAsideTries; ++attempt) {
    std::string free = attempt == 0 ? base : base + "-" + std::to_string(attempt);
    // A rename that never replaces: the free name must be free.
    if (Retrying([&] {
          return ::renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, free.c_str(), RENAME_NOREPLACE);
        }) == 0) {
      moved = std::move(free);
      return 0;
    }
    if (errno == ENOENT) return 0;
    // File systems without the flag: a plain rename onto a name not there.
    if ((errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) &&
        ::access(free.c_str(), F_OK) != 0 &&
        Retrying([&] { return ::rename(name.c_str(), free.c_str()); }) == 0) {
      moved = std::move(free);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

}  // namespace

ReplacementGroup::~ReplacementGroup() { DiscardAll(); }

OutputFile& ReplacementGroup::Add(const std::string& name,
                                  const std::optional<FileIdentity>& never_overwrite,
                                  OutputKind kind) {
  files_.push_back(std::make_unique<OutputFile>(name, never_overwrite, kind));
  return *files_.back();
}

OutputFile& ReplacementGroup::Add(const std::string& name, const char* never_overwrite_name,
                                  OutputKind kind) {
  files_.push_back(std::make_unique<OutputFile>(name, never_overwrite_name, kind));
  return *files_.back();
}

OutputFile& ReplacementGroup::Add(std::unique_ptr<OutputFile> file) {
  files_.push_back(std::move(file));
  return *files_.back();
}

void ReplacementGroup::Remove(const std::string& name,
                              const std::optional<FileIdentity>& never_overwrite) {
  struct stat at_name;
  if (::lstat(name.c_str(), &at_name) != 0 || S_ISDIR(at_name.st_mode)) return;
  const std::optional<FileIdentity> followed = IdentityOf(name);
  if (never_overwrite &&
      (IdentityOf(at_name) == *never_overwrite || followed == never_overwrite)) {
    return;
  }
  removed_.push_back(name);
}

void ReplacementGroup::Commit() {
  try {
    for (const auto& file : files_) file->PrepareReplacement();
  } catch (...) {
    DiscardAll();
    throw;
  }
  // An interrupt that came while the bytes went out still keeps every
  // earlier file.
  if (PendingInterrupt() != 0) {
    DiscardAll();
    RaiseInterruption();
  }
  std::vector<std::pair<OutputFile*, Placed>> done;
  int os_error = 0;
  {
    const HeldInterrupts held;
    for (const auto& file : files_) {
      if (!file->replaces()) continue;
      if (!done.empty() && between_renames) between_renames(done.size());
      Placed placed = Placed::kRenamedOver;
      os_error = PutInPlace(*file, placed);
      if (os_error != 0) break;
      done.emplace_back(file.get(), placed);
    }
    // A name to go is moved aside first, so that it can be put back.
    std::vector<std::pair<std::string, std::string>> aside;
    for (const std::string& name : removed_) {
      if (os_error != 0) break;
      std::string moved;
      os_error = MoveAside(name, moved);
      if (os_error == 0 && !moved.empty()) aside.emplace_back(name, std::move(moved));
    }
    if (os_error != 0) {
      for (auto it = aside.rbegin(); it != aside.rend(); ++it) {
        Retrying([&] { return ::rename(it->second.c_str(), it->first.c_str()); });
      }
      for (auto it = done.rbegin(); it != done.rend(); ++it) TakeBack(*it->first, it->second);
    }
    for (const auto& [name, moved] : aside) {
      if (os_error == 0) Retrying([&] { return ::unlink(moved.c_str()); });
    }
  }
  if (os_error != 0) {
    DiscardAll();
    Raise(ErrorCodeForErrno(os_error, FileOperation::kClose));
  }
  // The temporary names of swapped files hold the earlier files now.
  for (const auto& [file, placed] : done) {
    if (placed == Placed::kSwapped) {
      Retrying([&] { return ::unlink(file->temporary_name().c_str()); });
    }
    file->Replaced();
  }
  files_.clear();
  removed_.clear();
}

void ReplacementGroup::DiscardAll() noexcept {
  for (const auto& file : files_) file->Discard();
  files_.clear();
  removed_.clear();
}

}  // namespace wegplot
