// Times clean real-time requests on the host's platform, with an engine and a report sink that answer at once: what
// remains is the module's own cost, and the platform's for its messages and its routing. Prints one round's rates as
// JSON, which measure.py judges.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "OpenReadClose.h"
#include "standin/host/Platform.h"
#include "standin/host/Report.h"
#include "standin/portable/Paths.h"

namespace oxel::standin {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t FILE_SIZE = 4096;
constexpr int MANY_THREADS = 8;

/// Finds every file clean without looking at it, and tells the module's callback so, as any engine does.
class InstantEngine final : public Sibling {
public:
    Status CallFunc(CommandId command, void* in, void* out) override {
        switch (command) {
            case CMD_KORA_ENG_INITIALIZE_CONTEXT:
                static_cast<KoraContextReply*>(out)->context = reinterpret_cast<KoraContext>(&t_context);
                return OXEL_SUCCESS;
            case CMD_KORA_ENG_SET_PROCESS_FILE_CALLBACK:
                t_context.processFile = static_cast<KoraCallbackRegistration<KoraProcessFileCallback>*>(in)->function;
                return OXEL_SUCCESS;
            case CMD_KORA_ENG_SCAN_FILE:
                return static_cast<KoraScanResult*>(out)->status = Scan(*static_cast<KoraScanFileRequest*>(in));
            default:
                return OXEL_SUCCESS;
        }
    }

    /// Whether a file has been scanned on this thread since the last time that it asked.
    static bool TakeScanned() { return std::exchange(t_context.scanned, false); }

private:
    /// A blocking request has one context at a time, on the requester's thread.
    struct Context {
        KoraProcessFileCallback processFile;
        bool scanned;
    };

    static Status Scan(const KoraScanFileRequest& request) {
        KoraFileControlBlock block{.m_pwszFileName = request.path};
        block.layerNames[0] = request.path;
        block.callbackData = request.callbackData;
        KoraAction action = KORA_ACTION_PASS;
        t_context.scanned = t_context.processFile(request.context, &block, KoraCallbackId::Scan, &action) == KORA_OK;
        return OXEL_SUCCESS;
    }

    static inline thread_local Context t_context{};
};

/// Repeats both on this thread in turn, a slice of each at a time, for about that long together, so that a change in
/// the machine's speed meets both alike. Gives their repetitions a second.
template <typename First, typename Second>
std::pair<double, double> RatesSideBySide(const First& first, const Second& second, Clock::duration duration) {
    constexpr int sliceSize = 200;
    Clock::duration firstTime{};
    Clock::duration secondTime{};
    std::uint64_t slices = 0;
    const auto timeSlice = [](const auto& work) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < sliceSize; ++i) {
            work();
        }
        return Clock::now() - start;
    };
    do {
        firstTime += timeSlice(first);
        secondTime += timeSlice(second);
        ++slices;
    } while (firstTime + secondTime < duration);
    const auto rate = [&](Clock::duration time) {
        return static_cast<double>(slices * sliceSize) / std::chrono::duration<double>(time).count();
    };
    return {rate(firstTime), rate(secondTime)};
}

/// Takes every report at once and looks at none of it, as the engine above takes every file.
class InstantReports final : public Sibling {
public:
    Status CallFunc(CommandId /*command*/, void* /*in*/, void* /*out*/) override { return OXEL_SUCCESS; }
};

struct Span {
    Clock::time_point start;
    Clock::time_point end;
    std::uint64_t repetitions = 0;
};

/// Repeats `work` on that many threads at once, for about that long. Gives their repetitions a second, all together.
template <typename Work>
double RateOf(const Work& work, int threadCount, Clock::duration duration) {
    constexpr int batchSize = 200;  // Keeps the reading of the clock out of the figure.
    // Not std::latch: the atomic wait under it, in mingw-w64's runtime, can lose its wake-up and hang the bench.
    std::mutex mutex;
    std::condition_variable allReady;
    int waiting = threadCount;
    const auto repeat = [&] {
        {
            std::unique_lock lock(mutex);
            if (--waiting == 0) {
                allReady.notify_all();
            }
            allReady.wait(lock, [&] { return waiting == 0; });
        }
        const Clock::time_point start = Clock::now();
        std::uint64_t done = 0;
        do {
            for (int i = 0; i < batchSize; ++i, ++done) {
                work();
            }
        } while (Clock::now() - start < duration);
        return Span{start, Clock::now(), done};
    };

    std::vector<std::future<Span>> threads;
    threads.reserve(static_cast<std::size_t>(threadCount));
    for (int i = 0; i < threadCount; ++i) {
        threads.push_back(std::async(std::launch::async, repeat));
    }
    Span all{.start = Clock::time_point::max(), .end = Clock::time_point::min()};
    for (std::future<Span>& thread : threads) {
        const Span one = thread.get();
        all = {std::min(all.start, one.start), std::max(all.end, one.end), all.repetitions + one.repetitions};
    }
    return static_cast<double>(all.repetitions) / std::chrono::duration<double>(all.end - all.start).count();
}

void RequestAccess(RealtimeFlow& flow, const WString& path) {
    const RealtimeFlow::Answer answer = flow.Access(path);
    if (answer.status != OXEL_SUCCESS || answer.blocked || !InstantEngine::TakeScanned()) {
        throw std::runtime_error("a request did not end as scanned and clean");
    }
}

void Measure(const fs::path& folder, Clock::duration duration) {
    Report report(false);
    InstantEngine engine;
    InstantReports reports;
    Platform platform({.stateFolder = folder / "state"}, report);
    platform.Organizer().Register(ID_INTERFACE_KORA_ENGINE, engine);
    platform.Organizer().Register(ID_INTERFACE_REPORT, reports);

    std::ofstream(folder / "sample.bin") << std::string(FILE_SIZE, 'x');
    const Target file = ResolveTarget(portable::NarrowText(folder / "sample.bin"));

    const auto request = [&] { RequestAccess(platform.Realtime(), file.windowsPath); };
    const auto [reads, alone] = RatesSideBySide([&] { OpenReadClose(file.path, FILE_SIZE); }, request, 2 * duration);
    const double together = RateOf(request, MANY_THREADS, duration);
    std::printf("{\"reads\": %.0f, \"requests\": %.0f, \"requests_of_8_threads\": %.0f}\n", reads, alone, together);
}

}  // namespace
}  // namespace oxel::standin

int main(int argc, char** argv) try {
    if (argc != 3) {
        throw std::invalid_argument("usage: realtime_bench SCRATCH_FOLDER MILLISECONDS_FOR_EACH_RATE");
    }
    oxel::standin::Measure(argv[1], std::chrono::milliseconds(std::stoi(argv[2])));
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "realtime_bench: %s\n", error.what());
    return 2;
}
