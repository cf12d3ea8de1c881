// The click-to-file path: a click on "create EE config file" in the real window (offscreen),
// through the Qt controls, the command and the save, until config.eep is in place.
#include "app/Application.h"
#include "ui/Unit1.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

void ButtonClick(benchmark::State& state) {
    vardel::TApplication application("/usr/bin/Vardel");
    application.Initialize();
    vardel::TForm1 form(application);
    for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
        form.Button1->click();
    }
}
BENCHMARK(ButtonClick);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QApplication qt(argc, argv);
    const auto dir = std::filesystem::current_path() / "vardel-click-bench";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    std::filesystem::current_path(dir);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::current_path(dir.parent_path());
    std::filesystem::remove_all(dir);
    return 0;
}
