// Number text and number reading beside the standard library on the same
// values: plane coordinates as the drawing writes them (singles of a few
// thousand units with three decimals, and sizes of 0 .. 40 with 7 digits),
// positions in degrees as the point file holds them (doubles with all 16
// digits), and random bit patterns.
#include <benchmark/benchmark.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "textio/number_text.h"
#include "textio/read_number.h"

namespace {

// Each benchmark builds its input once, from a generator with a fixed seed, and then converts one
// value or text per timed iteration, so the time per iteration is the cost of one conversion.
// Paired benchmarks call the same generator and so work on equal data. The shared Run loops walk
// their input round and round by an index taken modulo this count, so a vector handed to them must
// hold at least this many elements. The track point texts come out shorter and have a loop of
// their own.
constexpr std::size_t kValueCount = 4096;

std::vector<double> CoordinateDoubles() {
  std::mt19937_64 random(1);
  std::uniform_real_distribution<double> spread(-5000.0, 5000.0);
  std::vector<double> values(kValueCount);
  for (double& value : values) value = std::round(spread(random) * 1000.0) / 1000.0;
  return values;
}

// Degrees and minutes with three decimals, as degrees: 36.20575 and the like.
std::vector<double> DegreeDoubles() {
  std::mt19937_64 random(4);
  std::vector<double> values(kValueCount);
  for (double& value : values) {
    // Whole thousandths of a minute, 0 to 59.999. A draw of 12345 gives 12.345 minutes, or 0.20575
    // degrees; with 36 whole degrees that makes 36.20575. The size of a position stays below 180.
    const double minutes = static_cast<double>(random() % 60000) / 1000.0;
    value = (static_cast<double>(random() % 180) + minutes / 60.0) * (random() % 2 ? 1 : -1);
  }
  return values;
}

// Sizes a drawing holds most, uniform in 0 .. 40: 7 digits, fixed layout.
std::vector<float> DrawingSingles() {
  std::mt19937_64 random(5);
  std::uniform_real_distribution<float> spread(0.0f, 40.0f);
  std::vector<float> values(kValueCount);
  for (float& value : values) value = spread(random);
  return values;
}

std::vector<double> RandomDoubles() {
  std::mt19937_64 random(2);
  std::vector<double> values;
  while (values.size() < kValueCount) {
    const double value = std::bit_cast<double>(random());
    // An exponent of all ones means infinity or NaN. Those patterns are dropped and drawn again,
    // so the vector still fills to the full count; subnormals and both zeros may stay.
    if (std::isfinite(value)) values.push_back(value);
  }
  return values;
}

// Keeps one single per input value, putting 1 in place of a non-finite one, since dropping it
// would leave the vector too short for the Run loops. Coordinates within 5000 never need the
// substitute.
template <typename T>
std::vector<float> AsSingles(const std::vector<T>& values) {
  std::vector<float> singles;
  for (T value : values) {
    const float single = static_cast<float>(value);
    singles.push_back(std::isfinite(single) ? single : 1.0f);
  }
  return singles;
}

std::vector<float> RandomSingles() {
  std::mt19937_64 random(3);
  std::vector<float> values;
  while (values.size() < kValueCount) {
    // The cast keeps the low 32 bits of each 64-bit draw, one whole single.
    const float value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    if (std::isfinite(value)) values.push_back(value);
  }
  return values;
}

template <typename T>
void RunNumberText(benchmark::State& state, const std::vector<T>& values) {
  char text[wegplot::kMaxNumberTextLength];
  std::size_t i = 0;
  for (auto _ : state) {
    // The count is a power of two, so the remainder is a cheap bit mask and adds little to the
    // time measured.
    benchmark::DoNotOptimize(wegplot::FormatNumberText(text, values[i++ % kValueCount]));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

// Precision 16 applies to singles too, so to_chars writes the digits of the single's exact value:
// 0.1f gives 0.1000000014901161, not 0.1. The 64 bytes are ample for a sign, 16 digits, a point
// and an exponent.
template <typename T>
void RunToChars(benchmark::State& state, const std::vector<T>& values) {
  char text[64];
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::to_chars(text, text + sizeof text, values[i++ % kValueCount],
                                           std::chars_format::general, 16));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_NumberTextSingleCoordinates(benchmark::State& state) {
  // Static because the library may call a benchmark function several times while it settles the
  // iteration count; the values are built on the first call only, before the timed loop.
  static const auto values = AsSingles(CoordinateDoubles());
  RunNumberText(state, values);
}
void BM_ToCharsSingleCoordinates(benchmark::State& state) {
  static const auto values = AsSingles(CoordinateDoubles());
  RunToChars(state, values);
}
void BM_NumberTextSingleDrawing(benchmark::State& state) {
  static const auto values = DrawingSingles();
  RunNumberText(state, values);
}
void BM_ToCharsSingleDrawing(benchmark::State& state) {
  static const auto values = DrawingSingles();
  RunToChars(state, values);
}
void BM_NumberTextSingleRandomBits(benchmark::State& state) {
  static const auto values = RandomSingles();
  RunNumberText(state, values);
}
void BM_ToCharsSingleRandomBits(benchmark::State& state) {
  static const auto values = RandomSingles();
  RunToChars(state, values);
}
void BM_NumberTextDoubleCoordinates(benchmark::State& state) {
  static const auto values = CoordinateDoubles();
  RunNumberText(state, values);
}
void BM_ToCharsDoubleCoordinates(benchmark::State& state) {
  static const auto values = CoordinateDoubles();
  RunToChars(state, values);
}
void BM_NumberTextDoubleDegrees(benchmark::State& state) {
  static const auto values = DegreeDoubles();
  RunNumberText(state, values);
}
void BM_ToCharsDoubleDegrees(benchmark::State& state) {
  static const auto values = DegreeDoubles();
  RunToChars(state, values);
}
void BM_NumberTextDoubleRandomBits(benchmark::State& state) {
  static const auto values = RandomDoubles();
  RunNumberText(state, values);
}
void BM_ToCharsDoubleRandomBits(benchmark::State& state) {
  static const auto values = RandomDoubles();
  RunToChars(state, values);
}
void BM_NumberTextInteger(benchmark::State& state) {
  std::int64_t value = 0;
  char text[wegplot::kMaxNumberTextLength];
  for (auto _ : state) {
    // Runs through 0 to 39999 in order and starts again, passing a 64-bit integer rather than a
    // floating-point value.
    benchmark::DoNotOptimize(wegplot::FormatNumberText(text, value++ % 40000));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

// Texts that both readers take: the shortest form of each value.
std::vector<std::string> Texts(const std::vector<double>& values) {
  std::vector<std::string> texts;
  for (double value : values) {
    char text[64];
    // to_chars writes no closing NUL, so the string is built from the range up to the returned
    // end. The shortest form of a double takes at most 24 characters, so the buffer cannot run
    // out.
    texts.emplace_back(text, std::to_chars(text, text + sizeof text, value).ptr);
  }
  return texts;
}

void RunReadNumber(benchmark::State& state, const std::vector<std::string>& texts) {
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(wegplot::ReadNumber(texts[i++ % kValueCount]));
  state.SetItemsProcessed(state.iterations());
}

void RunFromChars(benchmark::State& state, const std::vector<std::string>& texts) {
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string& text = texts[i++ % kValueCount];
    // May start unset because every text here came from to_chars and parses; from_chars would
    // leave it untouched on a failure.
    double value;
    benchmark::DoNotOptimize(std::from_chars(text.data(), text.data() + text.size(), value));
    benchmark::DoNotOptimize(value);
  }
  state.SetItemsProcessed(state.iterations());
}

// The texts a track point gives the reading, in the order it reads them:
// degrees and minutes of the latitude and longitude ("47", "14.9830",
// "008", "32.9950"), 2 to 4 decimals, then the two the point file holds
// ("47.24971666666667").
std::vector<std::string> TrackPointTexts() {
  std::mt19937_64 random(6);
  std::vector<std::string> texts;
  char text[64];
  // Each pass adds six texts and starts only if all six fit: 682 passes give 4092 texts, four
  // short of the count.
  while (texts.size() + 6 <= kValueCount) {
    double position[2];
    for (int k = 0; k < 2; ++k) {
      const int degrees = static_cast<int>(random() % (k == 0 ? 90 : 180));
      const int decimals = 2 + static_cast<int>(random() % 3);
      const int scale = decimals == 2 ? 100 : decimals == 3 ? 1000 : 10000;
      // Minutes in units of the last decimal, always below 60: with four decimals, 149830 out of
      // 600000 stands for 14.9830.
      const int minutes = static_cast<int>(random() % static_cast<std::uint64_t>(60 * scale));
      std::snprintf(text, sizeof text, k == 0 ? "%02d" : "%03d", degrees);
      texts.emplace_back(text);
      // The width covers two whole digits, the point and the decimals, padded with zeros: 5.25
      // with two decimals has width 5 and gives "05.25".
      std::snprintf(text, sizeof text, "%0*.*f", decimals + 3, decimals,
                    static_cast<double>(minutes) / scale);
      texts.emplace_back(text);
      position[k] = degrees + static_cast<double>(minutes) / scale / 60.0;
    }
    for (double value : position) {
      texts.emplace_back(text, wegplot::FormatNumberText(text, value));
    }
  }
  return texts;
}

void BM_ReadNumberTrackPoints(benchmark::State& state) {
  static const auto texts = TrackPointTexts();
  std::size_t i = 0;
  // Wraps at the vector's own size, as kValueCount would run past its end. That size is not a
  // power of two, so the remainder costs more here than in the other loops.
  for (auto _ : state) benchmark::DoNotOptimize(wegplot::ReadNumber(texts[i++ % texts.size()]));
  state.SetItemsProcessed(state.iterations());
}

void BM_ReadNumberCoordinates(benchmark::State& state) {
  static const auto texts = Texts(CoordinateDoubles());
  RunReadNumber(state, texts);
}
void BM_FromCharsCoordinates(benchmark::State& state) {
  static const auto texts = Texts(CoordinateDoubles());
  RunFromChars(state, texts);
}
void BM_ReadNumberRandomBits(benchmark::State& state) {
  static const auto texts = Texts(RandomDoubles());
  RunReadNumber(state, texts);
}
void BM_FromCharsRandomBits(benchmark::State& state) {
  static const auto texts = Texts(RandomDoubles());
  RunFromChars(state, texts);
}

// Benchmarks run and report in the order registered, which keeps each pair side by side.
BENCHMARK(BM_NumberTextSingleCoordinates);
BENCHMARK(BM_ToCharsSingleCoordinates);
BENCHMARK(BM_NumberTextSingleDrawing);
BENCHMARK(BM_ToCharsSingleDrawing);
BENCHMARK(BM_NumberTextSingleRandomBits);
BENCHMARK(BM_ToCharsSingleRandomBits);
BENCHMARK(BM_NumberTextDoubleCoordinates);
BENCHMARK(BM_ToCharsDoubleCoordinates);
BENCHMARK(BM_NumberTextDoubleDegrees);
BENCHMARK(BM_ToCharsDoubleDegrees);
BENCHMARK(BM_NumberTextDoubleRandomBits);
BENCHMARK(BM_ToCharsDoubleRandomBits);
BENCHMARK(BM_NumberTextInteger);
BENCHMARK(BM_ReadNumberTrackPoints);
BENCHMARK(BM_ReadNumberCoordinates);
BENCHMARK(BM_FromCharsCoordinates);
BENCHMARK(BM_ReadNumberRandomBits);
BENCHMARK(BM_FromCharsRandomBits);

}  // namespace

BENCHMARK_MAIN();
