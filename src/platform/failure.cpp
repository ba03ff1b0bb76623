/*
 * Carries an error code through C++ exceptions and back out as a number or a message. Raise throws
 * the code, CaughtFailureCode recovers it inside a handler, and ErrorMessageText supplies the
 * wording, for what() too.
 */
#include "platform/failure.h"

#include <new>

namespace wegplot {

// The bare pointer works as a C string because each text is a whole string literal: a zero byte
// follows it, and it outlives the exception.
const char* Failure::what() const noexcept { return ErrorMessageText(code_).data(); }

void Raise(int code) { throw Failure(code); }

int CaughtFailureCode() {
  try {
    // Throws the current exception again to sort it by type; with none being handled, this ends in
    // std::terminate.
    throw;
  } catch (const Failure& failure) {
    return failure.code();
  } catch (const std::bad_alloc&) {
    return kOutOfStringSpace;
  }
}

std::string_view ErrorMessageText(int code) noexcept {
  switch (code) {
    case kIllegalFunctionCall: return "Illegal function call";
    case kOverflow: return "Overflow";
    case kTypeMismatch: return "Type mismatch";
    case kOutOfStringSpace: return "Out of string space";
    case kDeviceFault: return "Device fault";
    case kFileNotFound: return "File not found";
    case kDeviceIoError: return "Device I/O error";
    case kDiskFull: return "Disk full";
    case kInputPastEndOfFile: return "Input past end of file";
    case kTooManyFiles: return "Too many files";
    case kDeviceUnavailable: return "Device unavailable";
    case kPermissionDenied: return "Permission denied";
    case kDiskNotReady: return "Disk not ready";
    case kDiskMediaError: return "Disk-media error";
    case kPathFileAccessError: return "Path/File access error";
    case kPathNotFound: return "Path not found";
    default: return "Unprintable error";
  }
}

}  // namespace wegplot
