/*
 * Reads the arguments in one pass from left to right and collects the settings in a single result.
 * A Parser sorts each argument into an input, a long option or a cluster of short ones; the two
 * option readers work out which option is meant and pass it to one common step that checks and
 * stores the value. The action in the result doubles as the stop signal: once it is no longer
 * kConvert, because of help, version or an error, the remaining arguments stay unread.
 */
#include "gpx/command_line.h"

#include <array>
#include <charconv>

#include "platform/version.h"

namespace wegplot::gpx {

namespace {

enum class Option { kOutput, kForce, kDecimals, kTrack, kHelp, kVersion };

struct LongOption {
  std::string_view name;
  Option option;
  bool takes_value;
};

// Searched from front to back by ReadLong. The six names start with different letters, so one
// letter is enough to pick an option: --d=4 is --decimals=4. A new name that shares its start with
// another makes the shared prefixes ambiguous.
constexpr std::array<LongOption, 6> kLongOptions = {{
    {"output", Option::kOutput, true},
    {"force", Option::kForce, false},
    {"decimals", Option::kDecimals, true},
    {"track", Option::kTrack, true},
    {"help", Option::kHelp, false},
    {"version", Option::kVersion, false},
}};

// The largest --track accepted; far beyond any real file.
constexpr long long kMaxTrack = 1'000'000'000'000LL;

// A whole decimal number and nothing else.
bool ReadWhole(std::string_view text, long long& value) {
  if (text.empty()) return false;
  // from_chars takes a minus sign but no plus sign or leading blank, and reports a number too
  // large for long long as an error. The end check refuses trailing text: "4x" stops at the x.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// Serves one Run: next_ starts again at 0 there, but result_ keeps what was stored. The arguments
// are held by reference, so they must outlive the parser.
class Parser {
 public:
  explicit Parser(const std::vector<std::string>& arguments) : arguments_(arguments) {}

  CommandLine Run() {
    bool options_done = false;
    // Like GNU tools, --help and --version act as soon as they are met.
    for (next_ = 0; next_ < arguments_.size() && result_.action == CommandLine::Action::kConvert;) {
      // next_ moves on before the argument is handled, so TakeValue finds the following one there
      // and the loop does not see that value again.
      const std::string& argument = arguments_[next_++];
      if (options_done || argument == "-" || argument.empty() || argument[0] != '-') {
        result_.inputs.push_back(argument);
      } else if (argument == "--") {
        options_done = true;
      } else if (argument.compare(0, 2, "--") == 0) {
        ReadLong(std::string_view(argument).substr(2));
      } else {
        ReadShort(std::string_view(argument).substr(1));
      }
    }
    // Checked at the end, since files may come after options; help and version need no input.
    if (!failed() && result_.action == CommandLine::Action::kConvert && result_.inputs.empty()) {
      Error("no input file");
    }
    return result_;
  }

 private:
  bool failed() const { return result_.action == CommandLine::Action::kUsageError; }

  void Error(std::string text) {
    result_.action = CommandLine::Action::kUsageError;
    result_.usage_error = std::move(text);
  }

  // The value of an option that needs one: what follows "=" or the next
  // argument.
  bool TakeValue(std::string_view shown, const std::string_view* attached, std::string& value) {
    // A null pointer means nothing was attached, which differs from an attached empty text:
    // "--output=" yields an empty value and does not reach for the next argument.
    if (attached != nullptr) {
      value = *attached;
      return true;
    }
    if (next_ >= arguments_.size()) {
      Error("option '" + std::string(shown) + "' requires an argument");
      return false;
    }
    value = arguments_[next_++];
    return true;
  }

  void ReadLong(std::string_view text) {
    const std::size_t equals = text.find('=');
    const std::string_view name = text.substr(0, equals);
    const LongOption* match = nullptr;
    for (const LongOption& candidate : kLongOptions) {
      // A full name wins at once, even if an earlier entry already matched as a prefix.
      if (candidate.name == name) {
        match = &candidate;
        break;
      }
      if (candidate.name.substr(0, name.size()) == name) {
        if (match != nullptr) return Error("option '--" + std::string(name) + "' is ambiguous");
        match = &candidate;
      }
    }
    if (match == nullptr) return Error("unrecognized option '--" + std::string(text) + "'");
    // Messages give the full name even when a prefix was typed: --dec without a value is reported
    // as --decimals.
    const std::string shown = "--" + std::string(match->name);
    std::string_view attached;
    const bool has_attached = equals != std::string_view::npos;
    if (has_attached) attached = text.substr(equals + 1);
    if (!match->takes_value && has_attached) {
      return Error("option '" + shown + "' doesn't allow an argument");
    }
    Apply(match->option, shown, has_attached ? &attached : nullptr);
  }

  void ReadShort(std::string_view text) {
    // Clustered flags as in "-fo FILE" or "-foFILE".
    while (!text.empty() && result_.action == CommandLine::Action::kConvert) {
      const char letter = text.front();
      text.remove_prefix(1);
      if (letter == 'f') {
        Apply(Option::kForce, "-f", nullptr);
      } else if (letter == 'h') {
        Apply(Option::kHelp, "-h", nullptr);
      } else if (letter == 'o') {
        // The rest of the cluster is the value: in "-foFILE", f is applied first, then o gets
        // FILE. With nothing left, null sends TakeValue to the next argument.
        Apply(Option::kOutput, "-o", text.empty() ? nullptr : &text);
        return;
      } else {
        return Error(std::string("invalid option -- '") + letter + "'");
      }
    }
  }

  void Apply(Option option, std::string_view shown, const std::string_view* attached) {
    std::string value;
    long long number = 0;
    switch (option) {
      case Option::kForce:
        result_.force = true;
        return;
      case Option::kHelp:
        result_.action = CommandLine::Action::kHelp;
        return;
      case Option::kVersion:
        result_.action = CommandLine::Action::kVersion;
        return;
      case Option::kOutput:
        if (!TakeValue(shown, attached, value)) return;
        if (value.empty()) return Error("option '" + std::string(shown) + "' needs a file name");
        result_.output = value;
        return;
      case Option::kDecimals:
        if (!TakeValue(shown, attached, value)) return;
        if (!ReadWhole(value, number) || number < kMinDecimals || number > kMaxDecimals) {
          return Error("--decimals must be " + std::to_string(kMinDecimals) + " to " +
                       std::to_string(kMaxDecimals) + ", not '" + value + "'");
        }
        result_.settings.decimals = static_cast<int>(number);
        return;
      case Option::kTrack:
        if (!TakeValue(shown, attached, value)) return;
        // 0 is refused because in the settings it stands for keeping all tracks.
        if (!ReadWhole(value, number) || number < 1 || number > kMaxTrack) {
          return Error("--track must be a track number from 1, not '" + value + "'");
        }
        result_.settings.track = number;
        return;
    }
  }

  const std::vector<std::string>& arguments_;
  std::size_t next_ = 0;
  CommandLine result_;
};

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  return Parser(arguments).Run();
}

// The limits, the default and the file name are written out here, not taken from the constants, so
// a change to those must be repeated in this text.
std::string HelpText() {
  return "Usage: gpx2weg [OPTION]... FILE.gpx...\n"
         "Convert GPX files (GPS Exchange Format 1.0 and 1.1) into WEG.DAT, the\n"
         "text dump that wegplot draws.\n"
         "\n"
         "  -o, --output=FILE    write FILE instead of WEG.DAT; '-' is standard output\n"
         "  -f, --force          replace an existing output file\n"
         "      --decimals=D     decimals of the minutes, 3 to 6 (default 3)\n"
         "      --track=N        keep only the Nth track (from 1) of all inputs\n"
         "  -h, --help           display this help and exit\n"
         "      --version        output version information and exit\n"
         "\n"
         "All waypoints of all inputs come first, then all routes, then all tracks,\n"
         "each kind in the order of the files. Names are cut to 6 characters. The\n"
         "format has no track break: wegplot joins consecutive track points, so\n"
         "separate tracks are joined by a line unless --track picks one.\n"
         "\n"
         "Exit status: 0 when WEG.DAT was written (points with a bad position are\n"
         "skipped with a warning), 1 on an error (no output is then written or\n"
         "changed), 2 on a usage error.\n"
         "\n"
         "Example: gpx2weg ride.gpx && wegplot units=km\n";
}

std::string VersionText() {
  return "gpx2weg (WEGPLOT) " + std::string(kProgramVersion) + "\n";
}

}  // namespace wegplot::gpx
