// Output files by name, in the current directory or where a name leads:
// how a file is opened for one purpose, whether it may be cut, and how a
// finished file takes the place of an earlier one. The writing itself is
// BufferedOutput's. Every failure raises Failure with the error code users
// know (61 disk full, 75 path/file access error, 76 path not found, ...).
//
//   OutputFile out("WEG.DXF");   // created empty, an earlier one replaced
//   out.Write("0\r\n");          // goes through a 512-byte buffer
//   out.Close();                 // /dev/full -> Failure{61}
#pragma once

#include <optional>
#include <string>

#include "platform/buffered_output.h"
#include "platform/file_names.h"

namespace wegplot {

// How an output file is made.
//   kInPlace:     created, or cut if it exists, where its name leads (links
//                 followed).
//   kOwnFile:     the same, but never through a symbolic link (a link of
//                 that name fails with 75 and nothing is written anywhere),
//                 and open for reading too, so that InputFile can read its
//                 bytes back.
//   kWhenComplete: an earlier file stays as it is until Close, which puts
//                 the complete new file in its place at once (a rename), so
//                 a failure, an interrupt or even a kill before that leaves
//                 it byte for byte, or leaves no file if there was none.
//                 The new file is written beside the file the name leads
//                 to: a symbolic link stays, and its target is replaced,
//                 with the permission bits it had. It has no name while it
//                 is written; where the folder's file system has no such
//                 files (or no /proc to link one through), it has a name of
//                 its own, the target's name + ".XXXXXX", which a failure
//                 or an interrupt removes and only a kill leaves. A device
//                 or FIFO (/dev/null, /dev/full) is written straight, as
//                 kInPlace. Where no new file can be made beside an
//                 earlier regular file (a folder that takes none), the open
//                 fails with 75 and the earlier file is untouched: it is
//                 never cut in place.
//   kOwnReplacement: replaced only once complete as kWhenComplete, but the
//                 name itself is replaced and never followed: a symbolic
//                 link there goes (its target stays untouched), a hard link
//                 there goes (the other names keep the old contents), and a
//                 dangling link creates nothing. For the files of the run
//                 beside a drawing: the error report and the .prj.
enum class OutputKind { kInPlace, kOwnFile, kWhenComplete, kOwnReplacement };

// A file open for writing, created empty (an earlier one is replaced), and
// written as BufferedOutput writes.
class OutputFile : public BufferedOutput {
 public:
  // When name resolves to the same file as never_overwrite (same device and
  // inode: a symbolic or a hard link to it), raises kPathFileAccessError
  // before a byte of that file is cut:
  //   WEG.DXF -> WEG.DAT: OutputFile("WEG.DXF", "WEG.DAT") -> Failure{75}
  explicit OutputFile(const std::string& name, const char* never_overwrite = nullptr,
                      OutputKind kind = OutputKind::kInPlace);
  // The same with the file never to overwrite known by its identity (an
  // input read through a descriptor, standard input included); none: any.
  OutputFile(const std::string& name, std::optional<FileIdentity> never_overwrite,
             OutputKind kind);
  // A new file without a name in `folder` (O_TMPFILE), readable as well
  // (Release, then BufferedInput::kReadBack); where the file system has
  // none, a hidden file of a unique name (".wegplot-XXXXXX") whose name is
  // removed at once. Either way nothing of it is left once it is closed.
  struct Unnamed {};
  OutputFile(Unnamed, const std::string& folder);
  // An open descriptor (standard output, standard error), written straight
  // and closed at Close; the file is taken over, so pass a dup() of a
  // descriptor to keep. A descriptor that is never_overwrite fails with 75
  // (and is closed):
  //   OutputFile(OutputFile::Descriptor{}, ::dup(1), input) -> the drawing on stdout
  struct Descriptor {};
  OutputFile(Descriptor, int fd, const std::optional<FileIdentity>& never_overwrite = {});
  // Writes out what is buffered (ignoring failures) and closes; a
  // kWhenComplete file not yet closed is dropped instead, and the earlier
  // file stays.
  ~OutputFile() override;

  // Which file is open; only while it is.
  FileIdentity identity() const;
  // Writes out the buffer and closes; a failure raises, and the file is
  // closed all the same. A kWhenComplete file then takes the place of the
  // earlier one; an interrupt pending by then (Interruption) or a failure
  // drops it, and the earlier file stays.
  void Close() override;

  // Close in two steps, for files that replace their earlier ones together
  // (ReplacementGroup). PrepareReplacement writes everything out, closes,
  // and gives the new file a name of its own beside its target; a failure
  // drops it and raises. A file written straight is simply closed, and
  // replaces() is then false. The caller renames temporary_name() to
  // target_name() and then calls Replaced(); a file dropped (Discard, or
  // the destructor) before that removes its temporary name.
  void PrepareReplacement();
  bool replaces() const { return replaces_; }
  const std::string& temporary_name() const { return temporary_; }
  const std::string& target_name() const { return target_; }
  void Replaced() noexcept;
  // Drops an unfinished replacing file: the earlier file stays.
  void Discard() noexcept;

 private:
  // Opens name where it leads, as kInPlace or kOwnFile.
  void OpenInPlace(const std::string& name, const std::optional<FileIdentity>& never_overwrite,
                   OutputKind kind);
  // Sets up a kWhenComplete or kOwnReplacement file; false when it is to be
  // written straight.
  bool OpenReplacement(const std::string& name,
                       const std::optional<FileIdentity>& never_overwrite, OutputKind kind);

  // kWhenComplete: the path the finished file is renamed to (the end of
  // the name's links), and the name it has while written, empty when it
  // has none; both empty when it is written straight.
  std::string target_;
  std::string temporary_;
  bool replaces_ = false;
};

}  // namespace wegplot
