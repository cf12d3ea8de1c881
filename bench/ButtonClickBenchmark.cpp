// The click-to-file path: a click on "create EE config file" in the real window (offscreen),
// through the Qt controls, the command and the save, until config.eep is in place.
#include "ScratchDirectory.h"
#include "app/Application.h"
#include "ui/Unit1.h"

#include <QApplication>

#include <benchmark/benchmark.h>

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
    return vardel::bench::RunInScratchDirectory("vardel-click-bench", argc, argv, [] {});
}
