// What names lead to: the identity of a file behind a name or a descriptor,
// where a chain of symbolic links ends, the folder of a name, and the
// deleting of a named file.
//
//   DirectoryOf("dir/WEG.DAT")          -> "dir"
//   IdentityOf("WEG.DAT") == IdentityOf("link-to-WEG.DAT")  (one file)
//   DeleteFile("WEGPLOT.$$$")           // missing -> Failure{53}
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct stat;

namespace wegplot {

// A path under which no file can ever be found or opened (every lookup
// below it fails), for a library's search path that must find nothing.
inline constexpr const char* kNoFilesFolder = "/dev/null";

// Which file a name leads to: its device and inode. Two names with one
// identity are one file (a symbolic or a hard link).
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of an open file, or of the file a name leads to (links
// followed); nullopt when there is none.
std::optional<FileIdentity> IdentityOf(int fd);
std::optional<FileIdentity> IdentityOf(const std::string& name);

// Where a name finally leads when its chain of symbolic links ends in
// nothing: WEG.DAT -> "nodir/WEG.DAT" gives "nodir/WEG.DAT"; in "sub", a
// link to "../x" gives "sub/../x"; a name that is no link is itself.
std::string LastLinkTarget(const std::string& name);

// The absolute name of the file a name leads to, every link and "." or
// ".." resolved; nullopt when there is no such file.
//   ResolvedName("/usr/share/proj/../proj/proj.db") -> "/usr/share/proj/proj.db"
std::optional<std::string> ResolvedName(const std::string& name);

// "dir/WEG.DAT" -> "dir"; "WEG.DAT" -> "."; "/WEG.DAT" -> "/".
std::string DirectoryOf(const std::string& name);

// Whether `name` itself (a symbolic link not followed) is the file `file`.
//   NameIsFile("WEGPLOT.$$$", written) -> false once another file took the name
bool NameIsFile(const std::string& name, const FileIdentity& file) noexcept;

// A new file in `folder` that may be given a name once it is ready: one
// without a name (O_TMPFILE, with `flags` such as O_WRONLY) where the file
// system has them and /proc/self/fd can link it; elsewhere one named by
// mkostemp from `pattern` ("dir/x.XXXXXX"), its name left in `named`.
// The descriptor, or -1 with errno set; `mode` as open() takes it.
//   CreateLinkableFile(".", O_WRONLY, 0666, "./x.XXXXXX", named) -> fd, named ""
int CreateLinkableFile(const std::string& folder, int flags, unsigned mode,
                       const std::string& pattern, std::string& named);
// The name through which an open file can be linked to a name of its own.
std::string DescriptorPath(int fd);

// The identity of the file that a stat() or fstat() described.
FileIdentity IdentityOf(const struct stat& info);

// Deletes the named file: 53 when it does not exist, 75 when it may not be
// deleted. With `only`, a name that leads to another file is left as it is.
void DeleteFile(const std::string& name, const FileIdentity* only = nullptr);

}  // namespace wegplot
