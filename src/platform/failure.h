// The one failure type of the program. Every failing operation raises a
// Failure carrying its error code; only the error traps catch it.
//
//   Raise(kInputPastEndOfFile);   // throws Failure{62}
//   CaughtFailureCode()           // in a handler of that throw -> 62
//   ErrorMessageText(62)          // -> "Input past end of file"
#pragma once

#include <exception>
#include <string_view>

namespace wegplot {

// The error codes the program raises, with the numbers users know them by.
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kTypeMismatch = 13;
inline constexpr int kOutOfStringSpace = 14;
inline constexpr int kDeviceFault = 25;
inline constexpr int kFileNotFound = 53;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEndOfFile = 62;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kDiskMediaError = 72;
inline constexpr int kPathFileAccessError = 75;
inline constexpr int kPathNotFound = 76;

class Failure : public std::exception {
 public:
  explicit Failure(int code) noexcept : code_(code) {}
  int code() const noexcept { return code_; }
  const char* what() const noexcept override;

 private:
  int code_;
};

[[noreturn]] void Raise(int code);

// Inside a catch handler: the error code of the exception being handled, a
// Failure's own code or 14 when memory ran out. Any other exception (an
// interrupt, for one) is no failure of the run and is thrown on.
//   catch (...) { return FirstErrorTrap(CaughtFailureCode(), ...); }
int CaughtFailureCode();

// The message text of an error code, e.g. 61 -> "Disk full"; an unknown code
// gives "Unprintable error".
std::string_view ErrorMessageText(int code) noexcept;

}  // namespace wegplot
