#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>

namespace vardel::bench {

// Runs the registered benchmarks in a fresh directory `name` beside the working directory, so on
// that file system, and removes it afterwards. `prepare` runs inside it before the benchmarks.
template <class Prepare>
int RunInScratchDirectory(const char* name, int argc, char** argv, Prepare prepare) {
    const auto dir = std::filesystem::current_path() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    std::filesystem::current_path(dir);
    prepare();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::current_path(dir.parent_path());
    std::filesystem::remove_all(dir);
    return 0;
}

} // namespace vardel::bench
