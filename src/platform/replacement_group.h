// Files that replace their earlier ones together, such as a drawing and the
// .prj that describes its coordinates: each is written whole beside its
// target, and Commit puts them all in place, or none of them.
//
//   ReplacementGroup group;
//   OutputFile& dxf = group.Add("WEG.DXF", input, OutputKind::kWhenComplete);
//   OutputFile& prj = group.Add("WEG.PRJ", input, OutputKind::kOwnReplacement);
//   ... write both ...
//   group.Commit();  // both new; a failure or an interrupt first: both old
//
// What is left: a failure before the renames, an interrupt that came before
// them, or the group dropped uncommitted leaves every earlier file as it
// was. A rename that fails puts back the ones done before it (where the
// file system can swap two names; elsewhere a file that had an earlier one
// cannot be put back). An interrupt during the renames is held off until
// they are done. Only a kill (SIGKILL) between two renames leaves a mix.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/output_file.h"

namespace wegplot {

class ReplacementGroup {
 public:
  ReplacementGroup() = default;
  ReplacementGroup(const ReplacementGroup&) = delete;
  ReplacementGroup& operator=(const ReplacementGroup&) = delete;
  // Drops every file not yet committed.
  ~ReplacementGroup();

  // Opens one more file of the group as OutputFile does; the reference
  // stays valid while the group lives. Files written straight (a device)
  // are closed at Commit and take no part in the renames.
  OutputFile& Add(const std::string& name, const std::optional<FileIdentity>& never_overwrite,
                  OutputKind kind);
  OutputFile& Add(const std::string& name, const char* never_overwrite_name, OutputKind kind);
  // A file opened otherwise (a descriptor written straight, for one).
  OutputFile& Add(std::unique_ptr<OutputFile> file);
  // A name that is to go with the others: whatever file stands there (a
  // link itself, never what it leads to) is removed at Commit, or kept with
  // the earlier files. A folder, or the file never_overwrite by any name,
  // stays. For a file that described the earlier files only (the .prj of
  // an earlier drawing in a coordinate system).
  void Remove(const std::string& name, const std::optional<FileIdentity>& never_overwrite);

  // Writes out and closes every file, then renames them into place in the
  // order they were added, and then removes the names to go. Raises the
  // failure or Interruption with every earlier file as it was.
  void Commit();

  // A seam for tests: called before each rename after the first, with the
  // number done, while interrupts are held off.
  std::function<void(std::size_t renamed)> between_renames;

 private:
  void DiscardAll() noexcept;

  std::vector<std::unique_ptr<OutputFile>> files_;
  std::vector<std::string> removed_;
};

}  // namespace wegplot
