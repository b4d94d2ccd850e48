// The inner paths of a listing, one by one: the command-word match, the chain
// reader over a tree in the page cache, and TWRITE to each OUT kind that this
// host can make. Run with standard output redirected (> /dev/null), which is
// then the OUT kind "standard output".
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "chain/chain.h"
#include "output/out.h"
#include "platform/guardian.h"
#include "support/sandbox.h"
#include "text/scan.h"

namespace {

namespace fs = std::filesystem;
using namespace std::literals;

constexpr std::string_view kLine = "SCF START LINE $LEAST, CPU 1, NOWAIT  == lines to the neighbours"sv;
constexpr int kParts = 20; // files named by the top file
constexpr int kPartLines = 5000;
constexpr int kTopLines = 1000;
constexpr int64_t kTreeLines = kTopLines + int64_t{kParts} * kPartLines;
constexpr int64_t kWrites = 1'000'000;              // lines per TWRITE run: 65 MB, not more
const std::string kSubvolume = "G/system/startup/"; // $SYSTEM.STARTUP, the sandbox's default

// The tree in the default subvolume of a sandbox.
void write_tree(const test_support::Sandbox& box) {
    std::string top;
    for (int i = 0; i < kTopLines; ++i) {
        top.append(kLine) += '\n';
        if (i % (kTopLines / kParts) == 0)
            top.append("  obey Part").append(std::to_string(i / (kTopLines / kParts))) += '\n';
    }
    box.write(kSubvolume + "top", top);
    std::string part;
    for (int i = 0; i < kPartLines; ++i) part.append(kLine) += '\n';
    for (int p = 0; p < kParts; ++p) box.write(kSubvolume + "part" + std::to_string(p), part);
}

const test_support::Sandbox* sandbox = nullptr;

// The command word with the byte that ends it, as the chain reader matches it.
struct MatchCase {
    std::string_view word;
    std::string_view pattern;
};
constexpr std::array kMatches = {
    MatchCase{"O "sv, "O "sv},        MatchCase{"O "sv, "OBEY "sv},      MatchCase{"obey "sv, "O "sv},
    MatchCase{"obey "sv, "OBEY "sv},  MatchCase{"SCF "sv, "O "sv},       MatchCase{"SCF "sv, "OBEY "sv},
    MatchCase{"ASSIGN "sv, "O "sv},   MatchCase{"ASSIGN "sv, "OBEY "sv}, MatchCase{"OBEYX "sv, "O "sv},
    MatchCase{"OBEYX "sv, "OBEY "sv},
};

void BM_STRINGMATCH(benchmark::State& state) {
    const MatchCase& c = kMatches[static_cast<size_t>(state.range(0))];
    for (auto _ : state) {
        benchmark::DoNotOptimize(STRINGMATCH(c.word.data(), static_cast<int16_t>(c.word.size()), c.pattern.data(),
                                             static_cast<int16_t>(c.pattern.size()), nullptr));
    }
    state.SetLabel(std::string(c.word) + "against " + std::string(c.pattern));
}
BENCHMARK(BM_STRINGMATCH)->DenseRange(0, kMatches.size() - 1);

// The whole tree through the chain reader, as the listing loop calls it.
void BM_READOBEYFILE(benchmark::State& state) {
    char line[124];
    int16_t line_length = 0;
    char error_name[kNameBytes];
    int16_t error_name_max = kNameBytes;
    int16_t error_name_length = 0;
    FILESTACK stack;
    for (auto _ : state) {
        stack.LEVEL = -1;
        stack.CAPACITY = kMaxChainedFiles;
        int64_t lines = 0;
        int16_t result;
        while ((result = READOBEYFILE("TOP", 3, line, sizeof line, &line_length, &stack, error_name, &error_name_max,
                                      &error_name_length)) == 0)
            ++lines;
        if (result != kChainEnd || lines != kTreeLines) state.SkipWithError("the tree was not read whole");
    }
    state.SetItemsProcessed(state.iterations() * kTreeLines);
}
BENCHMARK(BM_READOBEYFILE)->Unit(benchmark::kMillisecond);

struct OutKind {
    const char* label;
    std::string_view name;
};
constexpr std::array kOutKinds = {
    OutKind{"a new EDIT file", "$SYSTEM.OUT.MICRO"sv},
    OutKind{"standard output", "$TERM"sv},
    OutKind{"the spooler", "$S.#MICRO"sv},
};

void BM_TWRITE(benchmark::State& state) {
    const OutKind& kind = kOutKinds[static_cast<size_t>(state.range(0))];
    state.SetLabel(kind.label);
    if (kind.name == "$TERM"sv && isatty(STDOUT_FILENO)) {
        state.SkipWithError("standard output is a terminal: redirect it");
        return;
    }
    int16_t file_number = -1;
    if (OPENOUTFILE(kind.name.data(), static_cast<int16_t>(kind.name.size()), &file_number) != 0) {
        state.SkipWithError("the OUT file cannot be opened");
        return;
    }
    const auto length = static_cast<int16_t>(kLine.size());
    for (auto _ : state) benchmark::DoNotOptimize(TWRITE(file_number, kLine.data(), length));
    state.SetItemsProcessed(state.iterations());
    // Only an EDIT file can be closed; the others stay open until the end.
    CLOSEEDIT(file_number);
    fs::remove_all(sandbox->path("G/system/out"));
    fs::remove_all(sandbox->path("spool"));
}
BENCHMARK(BM_TWRITE)->DenseRange(0, kOutKinds.size() - 1)->Iterations(kWrites);

} // namespace

int main(int argc, char** argv) {
    const test_support::Sandbox box;
    write_tree(box);
    sandbox = &box;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
