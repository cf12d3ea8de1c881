// The save path against the file system's floors, in a directory of the file system the
// benchmark is started on (printed as "filesystem" in the context):
//   GenerateCommand    entries -> checks -> image -> text -> config.eep, as the button runs it
//   ReplaceFileContents the all-or-nothing save alone
//   PosixWrite         open(O_TRUNC), write 42 bytes, close: fast, but not safe
//   DurableFloor       temporary file, write, fsync, rename: the least a safe save must do
//   DurableFloorDirSync the floor plus the fsync of the directory that makes the rename durable
#include "ScratchDirectory.h"
#include "config/GenerateCommand.h"
#include "platform/FileReplace.h"
#include "support/FakeControls.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

constexpr std::string_view kFile = ":0800000001019001909B9B801F\r\n:00000001FF\r\n";

std::string FileSystemName(const char* path) {
    struct statfs info {};
    if (statfs(path, &info) != 0) {
        return "unknown";
    }
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0xEF53UL:
        return "ext4";
    case 0x01021994UL:
        return "tmpfs";
    case 0x58465342UL:
        return "xfs";
    case 0x9123683EUL:
        return "btrfs";
    case 0x794C7630UL:
        return "overlayfs";
    default:
        return "type 0x" + std::to_string(static_cast<unsigned long>(info.f_type));
    }
}

void WriteOrFail(benchmark::State& state, int fd) {
    if (fd < 0 || ::write(fd, kFile.data(), kFile.size()) != static_cast<ssize_t>(kFile.size())) {
        state.SkipWithError("write failed");
    }
}

void GenerateCommand(benchmark::State& state) {
    vardel::test::FakeWindow window;
    for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
        vardel::RunGenerateCommand(window.Controls());
    }
}
BENCHMARK(GenerateCommand);

void ReplaceFileContents(benchmark::State& state) {
    for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
        vardel::ReplaceFileContents("config.eep", kFile);
    }
}
BENCHMARK(ReplaceFileContents);

void PosixWrite(benchmark::State& state) {
    for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
        const int fd = ::open("config.eep", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        WriteOrFail(state, fd);
        ::close(fd);
    }
}
BENCHMARK(PosixWrite);

void DurableFloor(benchmark::State& state, bool syncDirectory) {
    for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores): the loop idiom
        const int fd = ::open(".config.eep.tmp", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        WriteOrFail(state, fd);
        ::fsync(fd);
        ::close(fd);
        if (::rename(".config.eep.tmp", "config.eep") != 0) {
            state.SkipWithError("rename failed");
        }
        if (syncDirectory) {
            const int dir = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::fsync(dir);
            ::close(dir);
        }
    }
}
BENCHMARK_CAPTURE(DurableFloor, Floor, false);
BENCHMARK_CAPTURE(DurableFloor, FloorDirSync, true);

} // namespace

int main(int argc, char** argv) {
    return vardel::bench::RunInScratchDirectory("vardel-save-bench", argc, argv, [] {
        benchmark::AddCustomContext("filesystem", FileSystemName("."));
    });
}
