/*
 * Joins folder and lock name: "." gives "./.wegplot-lock", tried without waiting.
 */
#include "platform/folder_lock.h"

#include <string>

namespace wegplot {

FolderLock::FolderLock(const char* directory)
    : lock_(std::string(directory) + "/" + kFolderLockName, NameLock::Wait::kNo) {}

}  // namespace wegplot
