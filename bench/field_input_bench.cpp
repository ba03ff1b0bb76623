// Line and field input on point-file-like text ("T,-12.575 ,-45.1 \r\n"
// lines), beside std::from_chars and the number reading alone on the same
// numbers. The per_line / per_field counters give the time of one read.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/input_file.h"
#include "textio/field_input.h"
#include "textio/read_number.h"

namespace {

using wegplot::InputFile;

constexpr int kLineCount = 200000;

// The two numbers of every line, as the point file writes them.
struct Sample {
  std::vector<std::string> numbers;
  std::string point_text;    // "T,-12.575 ,-45.1 \r\n" ...
  std::string numbers_text;  // "-12.575 ,-45.1 \r\n" ...
};

const Sample& TheSample() {
  static const Sample sample = [] {
    Sample s;
    std::mt19937 random(3);
    std::uniform_int_distribution<int> thousandths(-180000, 180000);
    auto text = [](double value) {
      char digits[32];
      std::snprintf(digits, sizeof digits, "%.3f", value);
      return std::string(digits);
    };
    for (int i = 0; i < kLineCount; ++i) {
      std::string latitude = text(thousandths(random) / 2 / 1000.0);
      std::string longitude = text(thousandths(random) / 1000.0);
      s.numbers.push_back(latitude);
      s.numbers.push_back(longitude);
      s.point_text += "T," + latitude + " ," + longitude + " \r\n";
      s.numbers_text += latitude + " ," + longitude + " \r\n";
    }
    return s;
  }();
  return sample;
}

// Fixture files in a directory of their own, removed at exit.
struct FixtureFiles {
  std::string directory;
  std::string point_file;
  std::string numbers_file;
  std::string lf_file;  // the point text with LF line ends

  FixtureFiles() {
    char pattern[] = "/tmp/wegplot-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    directory = pattern;
    point_file = directory + "/POINTS.$$$";
    numbers_file = directory + "/NUMBERS.$$$";
    lf_file = directory + "/LF.DAT";
    Write(point_file, TheSample().point_text);
    std::string lf_text = TheSample().point_text;
    std::erase(lf_text, '\r');
    Write(lf_file, lf_text);
    Write(numbers_file, TheSample().numbers_text);
  }
  ~FixtureFiles() {
    std::remove(point_file.c_str());
    std::remove(numbers_file.c_str());
    std::remove(lf_file.c_str());
    ::rmdir(directory.c_str());
  }
  static void Write(const std::string& name, const std::string& bytes) {
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
      std::abort();
    }
    std::fclose(file);
  }
};

const FixtureFiles& Files() {
  static const FixtureFiles files;
  return files;
}

void SetPerItem(benchmark::State& state, const char* name, std::int64_t items_per_iteration) {
  state.SetItemsProcessed(state.iterations() * items_per_iteration);
  state.counters[name] = benchmark::Counter(static_cast<double>(items_per_iteration),
                                            benchmark::Counter::kIsIterationInvariantRate |
                                                benchmark::Counter::kInvert);
}

// Lines read as stored (0), and as WEG.DAT is read, with lone LFs taken as
// CR LF: CR LF text (1), LF text (2).
void BM_ReadLine(benchmark::State& state) {
  const bool lf_text = state.range(0) == 2;
  const wegplot::InputBytes form =
      state.range(0) == 0 ? wegplot::InputBytes::kAsStored : wegplot::InputBytes::kLfLineEnds;
  std::string line;
  for (auto _ : state) {
    InputFile in(lf_text ? Files().lf_file : Files().point_file, form);
    while (!wegplot::AtEndOfFile(in)) {
      wegplot::ReadLine(in, line);
      benchmark::DoNotOptimize(line.data());
    }
  }
  SetPerItem(state, "per_line", kLineCount);
}
BENCHMARK(BM_ReadLine)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Every field of the point text read as a string field: "T", "-12.575",
// "-45.1" per line.
void BM_ReadStringField(benchmark::State& state) {
  std::string field;
  for (auto _ : state) {
    InputFile in(Files().point_file);
    while (!wegplot::AtEndOfFile(in)) {
      wegplot::ReadStringField(in, field);
      benchmark::DoNotOptimize(field.data());
    }
  }
  SetPerItem(state, "per_field", 3 * kLineCount);
}
BENCHMARK(BM_ReadStringField)->Unit(benchmark::kMillisecond);

void BM_ReadNumberField(benchmark::State& state) {
  double value = 0;
  for (auto _ : state) {
    InputFile in(Files().numbers_file);
    while (!wegplot::AtEndOfFile(in)) {
      wegplot::ReadNumberField(in, value);
      benchmark::DoNotOptimize(value);
    }
  }
  SetPerItem(state, "per_field", 2 * kLineCount);
}
BENCHMARK(BM_ReadNumberField)->Unit(benchmark::kMillisecond);

// One point record as pass 2 reads it: a string field and two numbers.
void BM_ReadPointRecord(benchmark::State& state) {
  std::string tag;
  double latitude = 0;
  double longitude = 0;
  for (auto _ : state) {
    InputFile in(Files().point_file);
    while (!wegplot::AtEndOfFile(in)) {
      wegplot::ReadStringField(in, tag);
      wegplot::ReadNumberField(in, latitude);
      wegplot::ReadNumberField(in, longitude);
      benchmark::DoNotOptimize(latitude + longitude);
    }
  }
  SetPerItem(state, "per_field", 3 * kLineCount);
}
BENCHMARK(BM_ReadPointRecord)->Unit(benchmark::kMillisecond);

// The same numbers in memory: the number reading alone, and from_chars.
void BM_ReadNumberInMemory(benchmark::State& state) {
  const std::vector<std::string>& numbers = TheSample().numbers;
  for (auto _ : state) {
    for (const std::string& number : numbers) {
      benchmark::DoNotOptimize(wegplot::ReadNumber(number));
    }
  }
  SetPerItem(state, "per_field", static_cast<std::int64_t>(numbers.size()));
}
BENCHMARK(BM_ReadNumberInMemory)->Unit(benchmark::kMillisecond);

void BM_FromCharsInMemory(benchmark::State& state) {
  const std::vector<std::string>& numbers = TheSample().numbers;
  for (auto _ : state) {
    for (const std::string& number : numbers) {
      double value = 0;
      std::from_chars(number.data(), number.data() + number.size(), value);
      benchmark::DoNotOptimize(value);
    }
  }
  SetPerItem(state, "per_field", static_cast<std::int64_t>(numbers.size()));
}
BENCHMARK(BM_FromCharsInMemory)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
