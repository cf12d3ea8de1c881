#include "DialogRun.h"

#include "platform/ClockTime.h"

#include <QLabel>
#include <QProgressBar>

#include <cmath>

namespace vardel {

std::chrono::milliseconds SteadyNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

std::tm LocalNow() {
    return LocalTimeOf(TimeNow());
}

void DrawRunProgress(const std::optional<TRunProgress>& progress, const std::string& idle,
                     QLabel& step, QProgressBar& bar) {
    constexpr int kSteps = 1000;
    // The bar keeps its place, empty and greyed while no run goes on: the dialog does not jump
    // when a run starts, nor leave a blank band before it.
    bar.setEnabled(progress.has_value());
    if (!progress) {
        step.setText(QString::fromStdString(idle));
        bar.setRange(0, kSteps);
        bar.setValue(0);
        bar.setAccessibleDescription({});
        return;
    }
    step.setText(QString::fromStdString(progress->Step + " (" + progress->Count + ")"));
    if (progress->Done) {
        bar.setRange(0, kSteps);
        bar.setValue(static_cast<int>(std::lround(*progress->Done * kSteps)));
    } else {
        bar.setRange(0, 0); // moving, with no fraction to show
    }
    bar.setAccessibleDescription(step.text());
}

} // namespace vardel
