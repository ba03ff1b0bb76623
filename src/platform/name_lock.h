// A lock by name, held by one run at a time across processes while the
// object lives: the lock of a folder, or of one output file in it. It
// stands in the folder as a file of that name that appears already locked
// (it is made without a name, locked, then linked there), so only a user
// who may write the folder can make it; its holder removes it before
// letting go. The lock itself is flock's, on that file, so a run that dies
// holds nothing: a file left by a killed run (SIGKILL) is taken over by the
// next run, and removed at its end.
//
//   NameLock lock("out/.trip.dxf.wegplot-lock", NameLock::Wait::kYes, tell);
//       // free -> held, "out/.trip.dxf.wegplot-lock" there until lock goes
//       // held by another run -> tell() once, then waits for it
//   NameLock now(".wegplot-lock", NameLock::Wait::kNo);  // held -> Failure{70}
#pragma once

#include <functional>
#include <string>

#include "platform/file_names.h"

namespace wegplot {

class NameLock {
 public:
  enum class Wait { kNo, kYes };

  // kNo: another holder raises kPermissionDenied at once. kYes: calls
  // on_wait once (if given) and waits; an interrupt meanwhile raises
  // Interruption. A folder that takes no new file (no write permission, a
  // read-only file system) or cannot lock (NFS, for one) gives a lock that
  // holds nothing rather than a refusal; any other failure to make it
  // raises its code (a missing folder: 53).
  NameLock(std::string path, Wait wait, const std::function<void()>& on_wait = {});
  ~NameLock();
  NameLock(const NameLock&) = delete;
  NameLock& operator=(const NameLock&) = delete;

  // False when the lock holds nothing.
  bool held() const { return fd_ >= 0; }

 private:
  // One try: true when the lock is held, or holds nothing for good.
  bool TryExisting(Wait wait, const std::function<void()>& on_wait);
  bool TryNew();

  std::string path_;
  int fd_ = -1;
  FileIdentity identity_;
  bool told_ = false;
};

}  // namespace wegplot
