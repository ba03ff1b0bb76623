/*
 * Turns the argument words into one CommandLine, in a single left-to-right pass by Parser. Words
 * without a leading "-" collect in the keyword tail, and the others set fields of the result
 * through the option table. The result's action doubles as the loop's stop signal: help, version
 * or a usage error ends the pass, so the first of them decides and later words go unread. Rules
 * that span several options are checked after the pass, when every word has been seen.
 */
#include "control/arguments.h"

#include <charconv>

namespace wegplot {

namespace {

// An option that takes a value: "-i FILE", "-iFILE", "--input FILE" or
// "--input=FILE".
struct ValueOption {
  char short_name;
  std::string_view long_name;
  // A pointer to member, so that Set can fill whichever field the table row names without a case
  // for each option.
  std::optional<std::string> CommandLine::*field;
  std::string_view value_name;  // for the messages
};

constexpr ValueOption kValueOptions[] = {
    {'i', "input", &CommandLine::input, "a file name"},
    {'o', "output", &CommandLine::output, "a file name"},
    // No short form: no word's second character is a NUL.
    {'\0', "crs", &CommandLine::crs, "a coordinate system"},
    {'\0', "track", &CommandLine::track, "a track number"},
};

constexpr std::string_view kThreeDOption = "--3d";

// "/?" is no option word: it asks for help only as the whole command.
constexpr std::string_view kHelpAlone = "/?";

class Parser {
 public:
  explicit Parser(const std::vector<std::string>& words) : words_(words) {}

  // The order of the words decides: {"-h", "-x"} asks for help, {"-x", "-h"} is a usage error.
  CommandLine Run() {
    if (words_.size() == 1 && words_[0] == kHelpAlone) return Ask(CommandLine::Action::kHelp);
    while (next_ < words_.size() && result_.action == CommandLine::Action::kConvert) {
      const std::string& word = words_[next_++];
      if (word.empty() || word[0] != '-') {
        // Tests the flag and not whether the tail is empty, because an empty word counts too: {"",
        // "units=km"} gives " units=km".
        if (wrote_keyword_) result_.keyword_tail.push_back(' ');
        result_.keyword_tail += word;
        wrote_keyword_ = true;
      } else if (word == "--help" || word == "-h") {
        Ask(CommandLine::Action::kHelp);
      } else if (word == "--version") {
        Ask(CommandLine::Action::kVersion);
      } else if (word == kThreeDOption) {
        result_.three_d = true;
      } else if (word.compare(0, 2, "--") == 0 && word.size() > 2) {
        ReadLong(std::string_view(word).substr(2));
      } else {
        // A lone "-" or "--" ends up here as well and matches no table row, so both are reported
        // as unrecognized.
        ReadShort(word);
      }
    }
    // Must wait for the end of the words, since -i may come after --3d or --track.
    if (result_.action == CommandLine::Action::kConvert) CheckGpxOptions();
    return result_;
  }

 private:
  void CheckGpxOptions() {
    if (result_.track) {
      const std::string& text = *result_.track;
      long long number = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
      // The whole text has to be a plain decimal number: "2x" stops before its end, "+2" and " 2"
      // do not parse, "-1" is below 1, and a number too big for long long sets the error.
      if (error != std::errc() || end != text.data() + text.size() || number < 1 ||
          number > kMaxTrackNumber) {
        return Error("--track must be a track number from 1, not '" + text + "'");
      }
      result_.track_number = number;
    }
    if (!result_.input && (result_.three_d || result_.track)) {
      return Error(std::string(result_.three_d ? "--3d" : "--track") +
                   " needs a GPX input (-i FILE): " +
                   "WEG.DAT, a GPS text dump, has neither elevations nor tracks");
    }
  }

  // The copy returned serves only the "/?" case in Run; the loop ignores it and stops on the
  // changed action.
  CommandLine Ask(CommandLine::Action action) {
    result_.action = action;
    return result_;
  }

  void Error(std::string text) {
    result_.action = CommandLine::Action::kUsageError;
    result_.usage_error = std::move(text);
  }

  // Both option forms end here, so an empty value ("--output=" or "-o" followed by "") and a
  // repeated option are refused alike. `shown` is the option as the user wrote it, without the
  // value.
  void Set(const ValueOption& option, std::string_view shown, std::string value) {
    std::optional<std::string>& field = result_.*option.field;
    if (value.empty()) {
      return Error("option '" + std::string(shown) + "' requires " +
                   std::string(option.value_name));
    }
    if (field.has_value()) return Error("option '" + std::string(shown) + "' given twice");
    field = std::move(value);
  }

  // The next word as the value of `shown`, whatever it holds.
  void TakeNext(const ValueOption& option, std::string_view shown) {
    if (next_ >= words_.size()) {
      return Error("option '" + std::string(shown) + "' requires " +
                   std::string(option.value_name));
    }
    Set(option, shown, words_[next_++]);
  }

  // Splits at the first "=", so a value may contain more of them. Names must match in full: "--in"
  // is not taken for "--input". Without "=", substr(0, npos) gives the whole text as the name and
  // the value is the next word.
  void ReadLong(std::string_view text) {
    const std::size_t equals = text.find('=');
    const std::string_view name = text.substr(0, equals);
    for (const ValueOption& option : kValueOptions) {
      if (option.long_name != name) continue;
      const std::string shown = "--" + std::string(name);
      if (equals == std::string_view::npos) return TakeNext(option, shown);
      return Set(option, shown, std::string(text.substr(equals + 1)));
    }
    Error("unrecognized option '--" + std::string(text) + "'");
  }

  // Everything after the second character is the value, with no "=" removed: "-input" sets the
  // input to "nput", and "-o=t.dxf" the output to "=t.dxf".
  void ReadShort(std::string_view word) {
    if (word.size() >= 2) {
      for (const ValueOption& option : kValueOptions) {
        if (option.short_name != word[1]) continue;
        const std::string shown = std::string("-") + option.short_name;
        if (word.size() == 2) return TakeNext(option, shown);
        return Set(option, shown, std::string(word.substr(2)));
      }
    }
    Error("unrecognized option '" + std::string(word) + "'");
  }

  // Held by reference, so the vector has to outlive the parser.
  const std::vector<std::string>& words_;
  std::size_t next_ = 0;
  bool wrote_keyword_ = false;
  CommandLine result_;
};

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& words) { return Parser(words).Run(); }

}  // namespace wegplot
