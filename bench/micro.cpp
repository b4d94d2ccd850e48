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

constexpr std::string_view LINE =
    "SCF START LINE $LEAST, CPU 1, NOWAIT  == lines to the neighbours"sv;
constexpr int PARTS = 20;            // files named by the top file
constexpr int PART_LINES = 5000;
constexpr int TOP_LINES = 1000;
constexpr int64_t TREE_LINES = TOP_LINES + int64_t{PARTS} * PART_LINES;
constexpr int64_t WRITES = 1'000'000; // lines per TWRITE run: 65 MB, not more
const std::string SUBVOLUME = "G/system/startup/"; // $SYSTEM.STARTUP, the sandbox's default

// The tree in the default subvolume of a sandbox.
void write_tree(const testsupport::Sandbox& box) {
    std::string top;
    for (int i = 0; i < TOP_LINES; ++i) {
        top.append(LINE) += '\n';
        if (i % (TOP_LINES / PARTS) == 0) top.append("  obey Part").append(std::to_string(i / (TOP_LINES / PARTS))) += '\n';
    }
    box.write(SUBVOLUME + "top", top);
    std::string part;
    for (int i = 0; i < PART_LINES; ++i) part.append(LINE) += '\n';
    for (int p = 0; p < PARTS; ++p) box.write(SUBVOLUME + "part" + std::to_string(p), part);
}

const testsupport::Sandbox* sandbox = nullptr;

// The command word with the byte that ends it, as the chain reader matches it.
struct MatchCase {
    std::string_view word;
    std::string_view pattern;
};
constexpr std::array MATCHES = {
    MatchCase{"O "sv, "O "sv},        MatchCase{"O "sv, "OBEY "sv},
    MatchCase{"obey "sv, "O "sv},     MatchCase{"obey "sv, "OBEY "sv},
    MatchCase{"SCF "sv, "O "sv},      MatchCase{"SCF "sv, "OBEY "sv},
    MatchCase{"ASSIGN "sv, "O "sv},   MatchCase{"ASSIGN "sv, "OBEY "sv},
    MatchCase{"OBEYX "sv, "O "sv},    MatchCase{"OBEYX "sv, "OBEY "sv},
};

void BM_STRINGMATCH(benchmark::State& state) {
    const MatchCase& c = MATCHES[static_cast<size_t>(state.range(0))];
    for (auto _ : state) {
        benchmark::DoNotOptimize(STRINGMATCH(c.word.data(), static_cast<int16_t>(c.word.size()),
                                             c.pattern.data(),
                                             static_cast<int16_t>(c.pattern.size()), nullptr));
    }
    state.SetLabel(std::string(c.word) + "against " + std::string(c.pattern));
}
BENCHMARK(BM_STRINGMATCH)->DenseRange(0, MATCHES.size() - 1);

// The whole tree through the chain reader, as the listing loop calls it.
void BM_READOBEYFILE(benchmark::State& state) {
    char line[124];
    int16_t linelen = 0;
    char errname[NAME_BYTES];
    int16_t errmax = NAME_BYTES;
    int16_t errlen = 0;
    FILESTACK stack;
    for (auto _ : state) {
        stack.LEVEL = -1;
        stack.CAPACITY = MAX_CHAINED_FILES;
        int64_t lines = 0;
        int16_t result;
        while ((result = READOBEYFILE("TOP", 3, line, sizeof line, &linelen, &stack, errname,
                                      &errmax, &errlen)) == 0)
            ++lines;
        if (result != CHAIN_END || lines != TREE_LINES) state.SkipWithError("the tree was not read whole");
    }
    state.SetItemsProcessed(state.iterations() * TREE_LINES);
}
BENCHMARK(BM_READOBEYFILE)->Unit(benchmark::kMillisecond);

struct OutKind {
    const char* label;
    std::string_view name;
};
constexpr std::array OUT_KINDS = {
    OutKind{"a new EDIT file", "$SYSTEM.OUT.MICRO"sv},
    OutKind{"standard output", "$TERM"sv},
    OutKind{"the spooler", "$S.#MICRO"sv},
};

void BM_TWRITE(benchmark::State& state) {
    const OutKind& kind = OUT_KINDS[static_cast<size_t>(state.range(0))];
    state.SetLabel(kind.label);
    if (kind.name == "$TERM"sv && isatty(STDOUT_FILENO)) {
        state.SkipWithError("standard output is a terminal: redirect it");
        return;
    }
    int16_t fnum = -1;
    if (OPENOUTFILE(kind.name.data(), static_cast<int16_t>(kind.name.size()), &fnum) != 0) {
        state.SkipWithError("the OUT file cannot be opened");
        return;
    }
    const auto length = static_cast<int16_t>(LINE.size());
    for (auto _ : state) benchmark::DoNotOptimize(TWRITE(fnum, LINE.data(), length));
    state.SetItemsProcessed(state.iterations());
    // Only an EDIT file can be closed; the others stay open until the end.
    CLOSEEDIT(fnum);
    fs::remove_all(sandbox->path("G/system/out"));
    fs::remove_all(sandbox->path("spool"));
}
BENCHMARK(BM_TWRITE)->DenseRange(0, OUT_KINDS.size() - 1)->Iterations(WRITES);

} // namespace

int main(int argc, char** argv) {
    const testsupport::Sandbox box;
    write_tree(box);
    sandbox = &box;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
