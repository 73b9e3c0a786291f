#include "standin/siblings/engine/Rules.h"

#include <yara.h>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <fstream>
#include <memory>
#include <mutex>
#include <new>
#include <sstream>
#include <system_error>
#include <thread>
#include <tuple>

#include "standin/portable/ThreadExit.h"
#include "standin/siblings/engine/TextStream.h"

namespace oxel::standin {
namespace {

// The hexadecimal strings keep this file, and the programs built from it, from matching their own rules.
constexpr const char* DEFAULT_RULES = R"(
rule Eicar_Test_File {
    strings:
        $eicar = { 58 35 4F 21 50 25 40 41 50 5B 34 5C 50 5A 58 35 34 28 50 5E 29 37 43 43 29 37 7D 24
                   45 49 43 41 52 2D 53 54 41 4E 44 41 52 44 2D 41 4E 54 49 56 49 52 55 53 2D 54 45 53
                   54 2D 46 49 4C 45 21 24 48 2B 48 2A }
    condition:
        $eicar
}

rule Oxel_Test_Marker {
    strings:
        $marker = "OXEL-HARMLESS\x2dTEST-MARKER"
    condition:
        $marker
}
)";

/// A thread's scanner. Making one costs more than scanning a small file, so it is kept for the next scan.
class ThreadScanner {
public:
    YR_SCANNER* For(const std::shared_ptr<YR_RULES>& rules) {
        if (m_rules != rules) {
            YR_SCANNER* scanner = nullptr;
            if (yr_scanner_create(rules.get(), &scanner) != ERROR_SUCCESS) {
                return nullptr;
            }
            // FileContent guards its own mappings, which saves libyara's signal set-up on every scan.
            yr_scanner_set_flags(scanner,
                                 SCAN_FLAGS_FAST_MODE | SCAN_FLAGS_NO_TRYCATCH | SCAN_FLAGS_REPORT_RULES_MATCHING);
            m_scanner.reset(scanner);
            m_rules = rules;
        }
        return m_scanner.get();
    }

private:
    std::shared_ptr<YR_RULES> m_rules;  // outlives the scanner that refers to it
    std::unique_ptr<YR_SCANNER, decltype(&yr_scanner_destroy)> m_scanner{nullptr, yr_scanner_destroy};
};

int KeepFirstMatch(YR_SCAN_CONTEXT* /*scan*/, int message, void* data, void* match) {
    if (message != CALLBACK_MSG_RULE_MATCHING) {
        return CALLBACK_CONTINUE;
    }
    static_cast<Match*>(match)->rule = static_cast<const YR_RULE*>(data)->identifier;
    return CALLBACK_ABORT;
}

/// Made at a thread's first scan, and destroyed as the thread ends: by portable::AtThreadExit, as the module's threads
/// scan here too.
YR_SCANNER* ScannerOfThread(const std::shared_ptr<YR_RULES>& rules) {
    thread_local ThreadScanner* threadScanner = nullptr;
    if (threadScanner == nullptr) {
        threadScanner = std::make_unique<ThreadScanner>().release();
        // Where no cleanup can be arranged, the scanner lives as long as the process.
        std::ignore = portable::AtThreadExit(
            [](void* scanner) { std::default_delete<ThreadScanner>()(static_cast<ThreadScanner*>(scanner)); },
            threadScanner);
    }
    return threadScanner->For(rules);
}

template <typename Scan>
Match RunScan(const std::shared_ptr<YR_RULES>& rules, Scan scan) {
    YR_SCANNER* scanner = rules ? ScannerOfThread(rules) : nullptr;
    if (scanner == nullptr) {
        return {.completed = false, .rule = {}};
    }
    Match match;
    yr_scanner_set_callback(scanner, KeepFirstMatch, &match);
    match.completed = scan(scanner) == ERROR_SUCCESS;
    return match;
}

/// A source of blocks in the form that libyara takes. No exception passes through the library.
class BlockIterator : public YR_MEMORY_BLOCK_ITERATOR {
public:
    explicit BlockIterator(BlockSource& source)
        : YR_MEMORY_BLOCK_ITERATOR{this, First, Next, nullptr, ERROR_SUCCESS}, m_source(source) {}

    [[nodiscard]] bool HasFailed() const { return m_failed; }

private:
    static YR_MEMORY_BLOCK* First(YR_MEMORY_BLOCK_ITERATOR* iterator) {
        static_cast<BlockIterator*>(iterator)->m_source.Rewind();
        return Next(iterator);
    }

    static YR_MEMORY_BLOCK* Next(YR_MEMORY_BLOCK_ITERATOR* iterator) try {
        auto& self = *static_cast<BlockIterator*>(iterator);
        const std::optional<Block> block = self.m_source.Next();
        if (!block) {
            return nullptr;
        }
        self.m_block = {block->bytes.size(), block->address, const_cast<std::uint8_t*>(block->bytes.data()), Fetch};
        return &self.m_block;
    } catch (const std::exception&) {
        static_cast<BlockIterator*>(iterator)->m_failed = true;
        return nullptr;
    }

    static const std::uint8_t* Fetch(YR_MEMORY_BLOCK* block) { return static_cast<std::uint8_t*>(block->context); }

    BlockSource& m_source;
    YR_MEMORY_BLOCK m_block{};
    bool m_failed = false;
};

void KeepFirstError(int level, const char* file, int line, const YR_RULE* /*rule*/, const char* message, void* text) {
    auto& error = *static_cast<std::string*>(text);
    if (level == YARA_ERROR_LEVEL_ERROR && error.empty()) {
        error = std::string(file != nullptr ? file : "rules") + ":" + std::to_string(line) + ": " + message;
    }
}

}  // namespace

// Scans wait on a condition variable, not with std::atomic::wait: the atomic wait of mingw-w64's runtime, which has no
// futex, compares outside the lock that its notify does not take, so a notify that comes between is lost, and a scan
// waited for ever for rules that were long there.
struct Rules::Compilation {
    std::atomic<bool> done = false;   ///< Set under the mutex; read without it on the way of every scan.
    std::shared_ptr<YR_RULES> rules;  ///< Set before done; null when they failed.
    std::exception_ptr failure;
    mutable std::mutex mutex;  // the rules are shared as const, and waiting changes nothing of them
    mutable std::condition_variable finished;
    std::jthread thread;  // last, so that it is joined before the rest goes
};

Rules Rules::Default() {
    return {DEFAULT_RULES, "default rules"};
}

Rules Rules::FromFile(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        throw RulesError(file.string() + ": " + (error ? error.message() : "not a file"));
    }
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream source;
    source << stream.rdbuf();
    if (!stream) {
        throw RulesError(file.string() + ": cannot be read");
    }
    return {source.str(), file.string()};
}

Rules Rules::InBackground(std::function<Rules()> compile) {
    auto compilation = std::make_shared<Compilation>();
    compilation->thread = std::jthread([&state = *compilation, compile = std::move(compile)] {
        try {
            const Rules rules = compile();
            rules.Await();
            state.rules = rules.Compiled();
        } catch (...) {
            state.failure = std::current_exception();
        }
        {
            const std::lock_guard lock(state.mutex);
            state.done.store(true, std::memory_order_release);
        }
        state.finished.notify_all();
    });
    return Rules(std::move(compilation));
}

void Rules::Await() const {
    if (Compiled() == nullptr) {
        std::rethrow_exception(m_compilation->failure);
    }
}

const std::shared_ptr<YR_RULES>& Rules::Compiled() const {
    // Every scan comes here: once the rules are there, it takes no lock.
    const Compilation& compilation = *m_compilation;
    if (!compilation.done.load(std::memory_order_acquire)) {
        std::unique_lock lock(compilation.mutex);
        compilation.finished.wait(lock, [&] { return compilation.done.load(std::memory_order_acquire); });
    }
    return m_compilation->rules;
}

Rules::Rules(const std::string& source, const std::string& name) {
    static const bool ready = yr_initialize() == ERROR_SUCCESS;
    YR_COMPILER* created = nullptr;
    if (!ready || yr_compiler_create(&created) != ERROR_SUCCESS) {
        throw std::bad_alloc();
    }
    const std::unique_ptr<YR_COMPILER, decltype(&yr_compiler_destroy)> compiler(created, yr_compiler_destroy);

    // Only the stream form takes a file name, which error texts and relative includes need.
    std::string text = source + "\n";
    const TextStream stream = OpenTextStream(text);
    if (!stream) {
        throw std::bad_alloc();
    }
    std::string error;
    yr_compiler_set_callback(compiler.get(), KeepFirstError, &error);
    YR_RULES* rules = nullptr;
    if (yr_compiler_add_file(compiler.get(), stream.get(), nullptr, name.c_str()) != 0 ||
        yr_compiler_get_rules(compiler.get(), &rules) != ERROR_SUCCESS) {
        throw RulesError(error.empty() ? name + ": does not compile" : error);
    }
    std::shared_ptr<YR_RULES> owned(rules, yr_rules_destroy);
    if (rules->num_rules == 0) {
        throw RulesError(name + ": holds no rule");
    }
    auto compilation = std::make_shared<Compilation>();
    compilation->rules = std::move(owned);
    compilation->done = true;
    m_compilation = std::move(compilation);
}

std::string Rules::Image() const {
    Await();
    std::ostringstream image;
    YR_STREAM stream{};
    stream.user_data = &image;
    stream.write = [](const void* bytes, std::size_t size, std::size_t count, void* out) -> std::size_t {
        const auto length = static_cast<std::streamsize>(size * count);
        return static_cast<std::ostringstream*>(out)->write(static_cast<const char*>(bytes), length) ? count : 0;
    };
    if (yr_rules_save_stream(Compiled().get(), &stream) != ERROR_SUCCESS) {
        throw std::bad_alloc();
    }
    return image.str();
}

Match Rules::Scan(ByteView bytes) const {
    return RunScan(Compiled(),
                   [&](YR_SCANNER* scanner) { return yr_scanner_scan_mem(scanner, bytes.data(), bytes.size()); });
}

Match Rules::Scan(BlockSource& blocks) const {
    BlockIterator iterator(blocks);
    Match match =
        RunScan(Compiled(), [&](YR_SCANNER* scanner) { return yr_scanner_scan_mem_blocks(scanner, &iterator); });
    match.completed = match.completed && !iterator.HasFailed();
    return match;
}

}  // namespace oxel::standin
