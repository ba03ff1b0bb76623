// One run per folder: an exclusive lock on the directory itself, held while
// the object lives. Locking the directory (flock on a descriptor of it)
// creates no file, so a crashed run leaves nothing behind; the lock goes
// with the descriptor.
//
//   FolderLock lock(".");    // free -> held until lock is destroyed
//   FolderLock again(".");   // held by another run -> Failure{70}, no wait
#pragma once

namespace wegplot {

class FolderLock {
 public:
  // Raises kPermissionDenied when another run holds the lock, or the code of
  // the failure to open the directory. A file system that cannot lock
  // directories at all (NFS, for one) gives a lock that holds nothing rather
  // than a refusal to run.
  explicit FolderLock(const char* directory);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // False on a file system that cannot lock directories.
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace wegplot
