// One run per folder: the lock of the folder's fixed names, held while the
// object lives. It is a NameLock (platform/name_lock.h) on the hidden file
// kFolderLockName, there only while a run holds it: only a user who may
// write the folder can hold it, and a crashed run leaves nothing that
// blocks the next one.
//
//   FolderLock lock(".");    // free -> held until lock is destroyed
//   FolderLock again(".");   // held by another run -> Failure{70}, no wait
#pragma once

#include "platform/name_lock.h"

namespace wegplot {

inline constexpr const char* kFolderLockName = ".wegplot-lock";

class FolderLock {
 public:
  // Raises kPermissionDenied when another run holds the lock, or the code of
  // the failure to make it (a missing folder: 53). A folder this user may
  // not write, or a file system that cannot lock (NFS, for one), gives a
  // lock that holds nothing rather than a refusal to run.
  explicit FolderLock(const char* directory);

  // False when the lock holds nothing.
  bool held() const { return lock_.held(); }

 private:
  NameLock lock_;
};

}  // namespace wegplot
