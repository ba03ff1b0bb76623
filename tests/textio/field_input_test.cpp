#include "textio/field_input.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/input_file.h"
#include "support/failure_code.h"
#include "support/scratch_dir.h"

namespace wegplot {
namespace {

using testing::CodeOf;
using testing::ScratchDir;
using testing::WriteFile;

std::string Shown(double value) {
  char text[64];
  auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// Runs one read per letter of ops and gives each result as text:
//   L ReadLine, S ReadStringField, N ReadNumberField (double),
//   I ReadNumberField (16-bit), E AtEndOfFile ("end" / "more");
// a read that fails gives "!" and its error code.
std::string RunOneRead(InputFile& in, char op) {
  switch (op) {
    case 'L': return ReadLine(in);
    case 'S': return ReadStringField(in);
    case 'N': {
      double value = -999;
      ReadNumberField(in, value);
      return Shown(value);
    }
    case 'I': {
      std::int16_t value = -999;
      ReadNumberField(in, value);
      return std::to_string(value);
    }
    case 'E': return AtEndOfFile(in) ? "end" : "more";
  }
  ADD_FAILURE() << "unknown op " << op;
  return {};
}

std::vector<std::string> RunReads(InputFile& in, std::string_view ops) {
  std::vector<std::string> results;
  for (char op : ops) {
    try {
      results.push_back(RunOneRead(in, op));
    } catch (const Failure& failure) {
      results.push_back("!" + std::to_string(failure.code()));
    }
  }
  return results;
}

std::string Rest(InputFile& in) {
  std::string rest;
  for (int c = in.Get(); c != kEndOfData; c = in.Get()) rest.push_back(static_cast<char>(c));
  return rest;
}

struct ReadCase {
  const char* what;
  std::string input;
  const char* ops;
  std::vector<std::string> results;
  std::string rest;  // what the next read would start at
};

using namespace std::string_literals;

const ReadCase kReadCases[] = {
    // The rules' own table.
    {"line keeps blanks and commas", "  abc , def\r\nnext", "L", {"  abc , def"}, "next"},
    {"string field stops at comma", "  abc , def\r\n", "S", {"abc"}, " def\r\n"},
    {"string field trailing blanks", "E  \r\nnext", "S", {"E"}, "next"},
    {"string field empty line", "\r\nnext", "S", {""}, "next"},
    {"number field empty line", "\r\nnext", "N", {"0"}, "next"},
    {"point record", "T, 36.2 ,-115.3 \r\nnext", "SNN", {"T", "36.2", "-115.3"}, "next"},
    {"quoted field with comma", "\"a,b\" , x\r\n", "S", {"a,b"}, " x\r\n"},
    {"numbers split at blank", "12 34\r\nnext", "NN", {"12", "34"}, "next"},
    {"number stops reading at letters", "12abc,5\r\n", "N", {"12"}, "5\r\n"},

    // Lines.
    {"LF alone ends nothing", "a\nb\r\nc", "L", {"a\nb"}, "c"},
    {"CR right after LF joins the line", "a\n\rb\rc", "L", {"a\n\rb"}, "c"},
    {"CR after a run of LFs", "a\n\n\rb\r", "LE", {"a\n\n\rb", "end"}, ""},
    {"second CR after LF ends", "a\n\r\rb", "L", {"a\n\r"}, "b"},
    {"NUL between LF and CR", "a\n\0\rb\r"s, "L", {"a\n\rb"}, ""},
    {"CR then other byte put back", "a\rb", "L", {"a"}, "b"},
    {"only one LF swallowed", "a\r\n\nb\r", "LL", {"a", "\nb"}, ""},
    {"NULs dropped", "\0a\0\0b\0\r\n"s, "L", {"ab"}, ""},
    {"empty lines", "\r\n\r\n", "LLEL", {"", "", "end", "!62"}, ""},
    {"no final CR", "abc", "LEL", {"abc", "end", "!62"}, ""},
    {"Ctrl-Z ends the data", "ab\x1a" "cd\r\n", "LEL", {"ab", "end", "!62"}, ""},
    {"Ctrl-Z after CR", "a\r\x1a\n", "LE", {"a", "end"}, ""},
    {"empty file", "", "EL", {"end", "!62"}, ""},
    {"at end test consumes nothing", "x\r\n", "EEL", {"more", "more", "x"}, ""},

    // String fields.
    {"successive fields", "a,b\r\nc", "SSS", {"a", "b", "c"}, ""},
    {"leading TABs go, trailing TABs stay", "  \t x \t  ,y", "S", {"x \t"}, "y"},
    {"TAB then quote", "\t\"ab\"cd,e", "S", {"ab"}, "e"},
    {"TAB then unclosed quote", "\t\"ab  ,e", "S", {"ab"}, "e"},
    {"quoted field over lines", "\"one\r\ntwo\"  \r\nx", "S", {"one\r\ntwo"}, "x"},
    {"quoted field keeps blanks", "\" a \",x", "S", {" a "}, "x"},
    {"quoted field drops NULs", "\"a\0b\"\r\n"s, "S", {"ab"}, ""},
    {"unterminated quote", "\"abc\r\n", "SE", {"abc\r\n", "end"}, ""},
    {"after closing quote other byte", "\"q\"x,y", "S", {"q"}, "x,y"},
    {"empty quoted field", "\"\",x", "SS", {"", "x"}, ""},
    {"LFs dropped in unquoted field", "a\nb\n\rc\r\nx", "S", {"abc"}, "x"},
    {"CR after dropped CR ends", "a\n\r\rx", "S", {"a"}, "x"},
    {"comma at once", "T,,5\r\n", "SNN", {"T", "0", "5"}, ""},
    {"only blanks left", "   ", "SE", {"!62", "end"}, ""},

    // Numeric fields.
    {"blank inside ends it", "1 2\r\n", "N", {"1"}, "2\r\n"},
    {"TAB inside does not", "12\t34,x", "N", {"1234"}, "x"},
    {"LF is collected", "1\n2,x", "N", {"12"}, "x"},
    {"CR after LF dropped", "1\n\r2,x", "N", {"12"}, "x"},
    {"quote is ordinary", "\"5\",x", "N", {"0"}, "x"},
    {"blanks then comma", "5   ,x", "N", {"5"}, "x"},
    {"blanks then CR LF", "5   \r\nx", "N", {"5"}, "x"},
    {"NUL dropped", "-\0" "7\r"s, "N", {"-7"}, ""},
    {"end of data ends it", "-0.25", "NE", {"-0.25", "end"}, ""},
    {"only blanks left", "  ", "N", {"!62"}, ""},
    {"overflow consumes the field", "1E400,x", "N", {"!6"}, "x"},
    {"type mismatch", "5.5%,x", "N", {"!13"}, "x"},

    // 16-bit numeric fields.
    {"halves round to even", "2.5,3.5,-2.5,-3.5,7.49999,0.5", "IIIIII",
     {"2", "4", "-2", "-4", "7", "0"}, ""},
    {"range ends", "32767,-32768,32767.5,-32768.5,32768,-32769", "IIIIII",
     {"32767", "-32768", "!6", "-32768", "!6", "!6"}, ""},
    {"beyond 32 bits", "1E10 -5000000000 12abc &HFFFF", "IIII", {"!6", "!6", "12", "-1"}, ""},
};

TEST(FieldInput, ReadsAsTheRulesSay) {
  ScratchDir dir;
  for (const ReadCase& c : kReadCases) {
    WriteFile("in", c.input);
    InputFile in("in");
    std::vector<std::string> results = RunReads(in, c.ops);
    EXPECT_EQ(results, c.results) << c.what;
    EXPECT_EQ(Rest(in), c.rest) << c.what;
  }
}

// Padding lines that fill the file up to `at`, so the next byte written
// lands at that offset.
std::string PaddingTo(std::size_t at, std::vector<std::string>& lines) {
  std::string padding;
  while (at - padding.size() > 1100) {
    lines.push_back(std::string(998, 'p'));
    padding += lines.back() + "\r\n";
  }
  return padding;
}

// The read chunk ends between a CR and its LF, between a LF and the CR that
// joins it, and inside a quoted field and a number.
TEST(FieldInput, RulesHoldAcrossTheReadChunkBoundary) {
  ScratchDir dir;
  const std::size_t boundary = InputFile::kReadChunk;
  struct Case {
    std::string around;   // its byte `split` lands at the last byte of the chunk
    std::size_t split;
    const char* ops;
    std::vector<std::string> results;
  };
  const Case cases[] = {
      {"q\r\nnext\r\n", 1, "LL", {"q", "next"}},
      {"q\n\rz\r\n", 1, "L", {"q\n\rz"}},
      {"q\0\0z\r\n"s, 1, "L", {"qz"}},
      {"\"ab\r\ncd\",x\r\n", 3, "SS", {"ab\r\ncd", "x"}},
      {"T,-12.575 ,3\r\n", 4, "SNN", {"T", "-12.575", "3"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> padding_lines;
    std::string data = PaddingTo(boundary, padding_lines);
    std::size_t fill = boundary - 1 - c.split - data.size() - 2;
    data += std::string(fill, 'f') + "\r\n";
    ASSERT_EQ(data.size() + c.split, boundary - 1);
    data += c.around;
    WriteFile("in", data);
    InputFile in("in");
    for (const std::string& line : padding_lines) ASSERT_EQ(ReadLine(in), line);
    EXPECT_EQ(ReadLine(in), std::string(fill, 'f'));
    EXPECT_EQ(RunReads(in, c.ops), c.results) << c.around;
    EXPECT_TRUE(AtEndOfFile(in)) << c.around;
  }
}

TEST(FieldInput, LongestTextIsHeldOneMoreFailsWith5) {
  ScratchDir dir;
  const std::string longest(kMaxLineLength, 'x');
  const std::string too_long(kMaxLineLength + 1, 'x');
  struct Case {
    std::string input;
    const char* ops;
    std::vector<std::string> results;
  };
  const Case cases[] = {
      {longest + "\r\n", "L", {longest}},
      {too_long + "\r\n", "L", {"!5"}},
      {std::string(40000, 'x'), "L", {"!5"}},
      {std::string(kMaxLineLength, '\n') + "\r", "L", {"!5"}},
      {longest + ",", "S", {longest}},
      {too_long + ",", "S", {"!5"}},
      {"\"" + too_long + "\"", "S", {"!5"}},
      {std::string(40000, '1'), "N", {"!5"}},
  };
  for (const Case& c : cases) {
    WriteFile("in", c.input);
    InputFile in("in");
    EXPECT_EQ(RunReads(in, c.ops), c.results) << c.input.substr(0, 10) << "... " << c.input.size();
  }
}

// The bulk line reader against the rules taken one byte at a time.
std::vector<std::string> LinesByteByByte(const std::string& data) {
  std::vector<std::string> lines;
  std::size_t end = data.find('\x1a');
  if (end == std::string::npos) end = data.size();
  std::size_t i = 0;
  while (i < end) {
    std::string line;
    while (i < end) {
      char c = data[i++];
      if (c == '\0') continue;
      if (c == '\r' && (line.empty() || line.back() != '\n')) {
        if (i < end && data[i] == '\n') ++i;
        break;
      }
      line.push_back(c);
    }
    lines.push_back(line);
  }
  return lines;
}

TEST(FieldInput, ReadLineMatchesByteWiseRulesOnRandomText) {
  ScratchDir dir;
  std::mt19937 random(20240601);
  const char alphabet[] = {'a', 'b', ' ', ',', '"', '\r', '\r', '\n', '\n', '\0'};
  for (int round = 0; round < 4; ++round) {
    std::string data;
    std::size_t size = InputFile::kReadChunk * 2 + random() % 1000;
    for (std::size_t i = 0; i < size; ++i) data.push_back(alphabet[random() % sizeof alphabet]);
    if (round == 3) data[InputFile::kReadChunk + 17] = '\x1a';
    WriteFile("in", data);
    InputFile in("in");
    std::vector<std::string> lines;
    while (!AtEndOfFile(in)) lines.push_back(ReadLine(in));
    EXPECT_EQ(lines, LinesByteByByte(data)) << "round " << round;
  }
}

// Lines read in place wherever ReadLineInPlace takes them, by ReadLine
// elsewhere, as pass 1 reads them. Each view is compared again after the
// AtEndOfFile that follows it: a refill under it would change it.
std::vector<std::string> LinesInPlaceOrCopied(InputFile& in, int& taken_in_place) {
  std::vector<std::string> lines;
  while (!AtEndOfFile(in)) {
    std::string_view view;
    if (!ReadLineInPlace(in, view)) {
      lines.push_back(ReadLine(in));
      continue;
    }
    ++taken_in_place;
    lines.emplace_back(view);
    EXPECT_FALSE(AtEndOfFile(in));
    EXPECT_EQ(view, lines.back());
  }
  return lines;
}

std::vector<std::string> LinesCopied(InputFile& in) {
  std::vector<std::string> lines;
  while (!AtEndOfFile(in)) lines.push_back(ReadLine(in));
  return lines;
}

// Random text with every byte the line rules act on, in both forms: the
// same lines either way, and most plain lines taken in place.
TEST(FieldInput, LinesInPlaceMatchReadLineOnRandomText) {
  ScratchDir dir;
  std::mt19937 random(20261224);
  const char alphabet[] = {'a', 'b', 'c', 'd', ' ', '\r', '\r', '\n', '\0'};
  for (int round = 0; round < 6; ++round) {
    const InputBytes form = round % 2 == 0 ? InputBytes::kAsStored : InputBytes::kLfLineEnds;
    std::string data;
    const std::size_t size = InputFile::kReadChunk * 2 + random() % 1000;
    for (std::size_t i = 0; i < size; ++i) {
      data.push_back(random() % 4 == 0 ? alphabet[random() % sizeof alphabet] : 'x');
    }
    // The last two rounds end at a Ctrl-Z in the second chunk.
    if (round >= 4) data[InputFile::kReadChunk + 17 + random() % 9] = '\x1a';
    WriteFile("in", data);
    InputFile copied("in", form);
    InputFile in_place("in", form);
    int taken = 0;
    EXPECT_EQ(LinesInPlaceOrCopied(in_place, taken), LinesCopied(copied)) << "round " << round;
    EXPECT_GT(taken, 100) << "round " << round;
  }
}

// A line whose end lands at every offset around the read chunk's edge,
// with each kind of line end, in both forms; and the longest line is
// taken in place while one more character is left to ReadLine (which fails).
TEST(FieldInput, LinesInPlaceMatchReadLineAroundTheChunkEdge) {
  ScratchDir dir;
  const char* const ends[] = {"\r\n", "\r", "\n", "\n\r", "\r\r\n"};
  for (const InputBytes form : {InputBytes::kAsStored, InputBytes::kLfLineEnds}) {
    for (const char* end : ends) {
      for (int shift = -6; shift <= 6; ++shift) {
        std::vector<std::string> padding_lines;
        std::string data = PaddingTo(InputFile::kReadChunk, padding_lines);
        const std::size_t fill = InputFile::kReadChunk + shift - data.size() - 2;
        data += std::string(fill, 'f') + end + "line" + end + "z" + end + "last";
        WriteFile("in", data);
        InputFile copied("in", form);
        InputFile in_place("in", form);
        int taken = 0;
        EXPECT_EQ(LinesInPlaceOrCopied(in_place, taken), LinesCopied(copied))
            << "end " << ::testing::PrintToString(end) << " shift " << shift;
      }
    }
  }
  for (const std::size_t length : {kMaxLineLength, kMaxLineLength + 1}) {
    InputFile in(InputFile::FromMemory{}, std::string(length, 'a') + "\r\nb");
    std::string_view view;
    EXPECT_EQ(ReadLineInPlace(in, view), length == kMaxLineLength);
    EXPECT_EQ(view.size(), length == kMaxLineLength ? length : 0);
    if (length > kMaxLineLength) {
      EXPECT_EQ(CodeOf([&] { ReadLine(in); }), kIllegalFunctionCall);
    }
  }
}

// Binary noise read by every kind of read in turn: each read either gives a
// value or fails with one of the codes of text input, and the reading gets
// to the end.
TEST(FieldInput, BinaryNoiseNeverCrashesOrHangs) {
  ScratchDir dir;
  std::mt19937 random(7);
  std::string data;
  for (int i = 0; i < 300000; ++i) data.push_back(static_cast<char>(random() % 256));
  // Without its Ctrl-Zs, so that all of the noise is read.
  for (char& c : data) {
    if (c == '\x1a') c = 'Z';
  }
  WriteFile("in", data);
  InputFile in("in");
  const char ops[] = "LSNIS";
  std::size_t reads = 0;
  while (!AtEndOfFile(in)) {
    ASSERT_LE(reads, data.size()) << "a read consumed nothing";
    int code = 0;
    try {
      RunOneRead(in, ops[reads % 5]);
    } catch (const Failure& failure) {
      code = failure.code();
    }
    bool ended_in_blanks = code == kInputPastEndOfFile && AtEndOfFile(in);
    EXPECT_TRUE(code == 0 || code == kIllegalFunctionCall || code == kOverflow ||
                code == kTypeMismatch || ended_in_blanks)
        << code;
    ++reads;
  }
  EXPECT_EQ(RunReads(in, "LSNI"), (std::vector<std::string>{"!62", "!62", "!62", "!62"}));
}

}  // namespace
}  // namespace wegplot
