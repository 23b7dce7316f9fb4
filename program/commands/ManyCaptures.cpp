#include "commands/ManyCaptures.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

#include "capture/QuotedText.h"
#include "capture/ReadStop.h"
#include "commands/UserError.h"
#include "hostside/HostError.h"
#include "hostside/Processors.h"
#include "output/CaptureTotals.h"
#include "output/JsonLinesWriter.h"
#include "terminal/InterruptWatch.h"
#include "terminal/StandardOutput.h"

namespace app {

namespace {

using namespace std::chrono_literals;

// Each run keeps about four threads busy (three inflating, the decoder; the
// output and the edge reader share what is left), so a quarter of the
// processors in runs fills the machine without more runs' memory.
unsigned CapturesAtOnce(std::size_t captures) {
    const unsigned processors = hostside::UsableProcessors();
    return static_cast<unsigned>(std::clamp<std::size_t>(processors / 4, 1, captures));
}

// Captures finished ahead of the one being printed, at most: bounds the
// temporary files kept open while one long capture holds the rest back.
std::size_t Lookahead(unsigned atOnce) {
    return 4 * std::size_t{atOnce};
}

// A run's output on its way: a file in the temporary folder that loses its
// name as soon as it is open, so nothing is left behind whatever happens.
class SpoolFile {
public:
    SpoolFile() {
        const std::filesystem::path folder = std::filesystem::temp_directory_path();
        std::string name = (folder / "railsnoop-XXXXXX").string();
        readFd = ::mkstemp(name.data());
        if (readFd < 0) {
            throw UserError("cannot make a temporary file in " + folder.string() + ": " +
                            std::strerror(errno) + "; set TMPDIR to a folder you can write");
        }
        writer.open(name, std::ios::binary | std::ios::trunc);
        ::unlink(name.c_str());
        if (!writer) {
            throw UserError("cannot write a temporary file in " + folder.string() +
                            "; set TMPDIR to a folder you can write");
        }
    }
    SpoolFile(const SpoolFile&) = delete;
    SpoolFile& operator=(const SpoolFile&) = delete;
    ~SpoolFile() { ::close(readFd); }

    std::ostream& Out() { return writer; }
    // Ends the writing; throws UserError when the temporary folder is full.
    void Finish() {
        writer.flush();
        if (!writer) {
            throw UserError(
                "cannot write the output to the temporary folder (is it full?); set TMPDIR "
                "to a folder with room");
        }
        writer.close();
    }
    int ReadFd() const { return readFd; }

private:
    std::ofstream writer;
    int readFd = -1;
};

// Standard output written directly: runs on other threads flush std::cout
// after their batches, so the merged output does not go through it. A
// failure ends the program as StandardOutput does.
void WriteOut(std::string_view text) {
    while (!text.empty()) {
        const ssize_t wrote = ::write(STDOUT_FILENO, text.data(), text.size());
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) {
            if (errno == EPIPE) std::_Exit(ClosedPipeStatus);
            std::cerr << "railsnoop: cannot write standard output: " << std::strerror(errno)
                      << "\n";
            std::_Exit(BadInputStatus);
        }
        text.remove_prefix(static_cast<std::size_t>(wrote));
    }
}

// Copies a run's JSON Lines with its file as the first member of each object.
class FileTagger {
public:
    explicit FileTagger(const std::string& file) {
        tag = "{\"file\":";
        AppendJsonString(file, tag);
        tag += ',';
    }
    // A line at a time: the tag in place of a line's opening brace, the rest
    // copied whole up to its newline (pieces may end inside a line).
    void Copy(std::string_view text, std::string& out) {
        while (!text.empty()) {
            if (lineStart && text.front() == '{') {
                out += tag;
                text.remove_prefix(1);
            }
            const std::size_t newline = text.find('\n');
            const std::size_t taken = newline == std::string_view::npos ? text.size() : newline + 1;
            out.append(text.data(), taken);
            text.remove_prefix(taken);
            lineStart = newline != std::string_view::npos;
        }
    }

private:
    std::string tag;
    bool lineStart = true;
};

struct CaptureSlot {
    std::unique_ptr<SpoolFile> spool;
    CaptureTotals totals;
    std::string error;  // why the capture was not decoded (or not to its end)
    int status = 0;
    bool started = false;
    bool done = false;
};

class CaptureQueue {
public:
    CaptureQueue(const ManyCaptures& many, const CaptureRun& run)
        : many(many), run(run), slots(many.files.size()) {}

    void Work() {
        for (;;) {
            std::size_t index = 0;
            {
                std::unique_lock<std::mutex> lock(mutex);
                while (next < slots.size() && next >= printed + Lookahead(atOnce) &&
                       !InterruptWatch::Requested()) {
                    changed.wait_for(lock, 100ms);
                }
                if (next >= slots.size()) return;
                if (InterruptWatch::Requested()) {
                    SkipTheRest();
                    return;
                }
                index = next++;
                slots[index].started = true;
            }
            CaptureSlot& slot = slots[index];
            RunOne(many.files[index], slot);
            std::lock_guard<std::mutex> lock(mutex);
            slot.done = true;
            changed.notify_all();
        }
    }

    // Prints the captures in order as each is done; returns the worst status.
    int PrintInOrder() {
        CaptureTotals all;
        all.captures = slots.size();
        bool interrupted = false;
        int status = 0;
        for (std::size_t i = 0; i < slots.size(); ++i) {
            CaptureSlot& slot = WaitFor(i);
            if (slot.started) {
                Print(i, slot);
            } else {
                all.notStarted.push_back(many.files[i]);
            }
            slot.totals.AddTo(all);
            if (slot.status == InterruptedStatus || !slot.started) interrupted = true;
            if (slot.status != 0 && status == 0) status = slot.status;
            std::lock_guard<std::mutex> lock(mutex);
            slot.spool.reset();
            printed = i + 1;
            changed.notify_all();
        }
        std::ostringstream text;
        if (many.json) {
            PrintCaptureTotalsJson(all, text);
        } else {
            text << "\n";
            PrintCaptureTotals(all, text);
        }
        WriteOut(text.str());
        return interrupted ? InterruptedStatus : status;
    }

    unsigned atOnce = 1;

private:
    void RunOne(const std::string& file, CaptureSlot& slot) {
        DecodeOptions input = many.input;
        input.input = file;
        input.inputs.clear();
        input.progress = false;  // several runs share the terminal
        try {
            slot.spool = std::make_unique<SpoolFile>();
            PluginHost host(many.plugin);
            slot.status = run(host, input, slot.spool->Out(), TotalsOf(slot.totals, file));
            slot.spool->Finish();
        } catch (const UserError& error) {
            slot.error = error.what();
            slot.status = BadInputStatus;
        } catch (const hostside::HostError& error) {
            slot.error = error.what();
            slot.status = BadInputStatus;
        } catch (const capture::ReadStopped& error) {
            slot.error = std::string(error.what()) + " before the decoding began";
            slot.status = InterruptedStatus;
        } catch (const std::exception& error) {
            slot.error = std::string("unexpected failure: ") + error.what();
            slot.status = 1;
        }
        if (!slot.error.empty() && slot.totals.decoded == 0) slot.totals.AddFailure(file);
    }

    // Called with the lock held, once a signal came: what was not started
    // never will be.
    void SkipTheRest() {
        for (; next < slots.size(); ++next) slots[next].done = true;
        changed.notify_all();
    }

    CaptureSlot& WaitFor(std::size_t index) {
        std::unique_lock<std::mutex> lock(mutex);
        while (!slots[index].done) changed.wait_for(lock, 100ms);
        return slots[index];
    }

    void Print(std::size_t index, CaptureSlot& slot) {
        const std::string& file = many.files[index];
        FileTagger tagger(file);
        std::string text;
        if (!many.json) text = (index == 0 ? "==> " : "\n==> ") + file + " <==\n";
        if (slot.spool) {
            char piece[64 * 1024];
            for (;;) {
                const ssize_t got =
                    ::pread(slot.spool->ReadFd(), piece, sizeof piece, static_cast<off_t>(offset));
                if (got <= 0) break;
                offset += static_cast<std::size_t>(got);
                if (many.json) {
                    tagger.Copy(std::string_view(piece, static_cast<std::size_t>(got)), text);
                } else {
                    text.append(piece, static_cast<std::size_t>(got));
                }
                WriteOut(text);
                text.clear();
            }
            offset = 0;
        }
        if (!slot.error.empty() && many.json) {
            text += "{\"file\":";
            AppendJsonString(file, text);
            text += ",\"error\":";
            AppendJsonString(slot.error, text);
            text += "}\n";
        }
        WriteOut(text);
        if (!slot.error.empty()) {
            std::cerr << "railsnoop: " << capture::EscapedMessage(slot.error) << "\n";
        }
    }

    const ManyCaptures& many;
    const CaptureRun& run;
    std::vector<CaptureSlot> slots;
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t next = 0;     // the next capture to start
    std::size_t printed = 0;  // captures printed so far
    std::size_t offset = 0;   // read so far of the spool being printed
};

}  // namespace

void CheckManyCaptures(const ManyCaptures& many, const std::vector<std::string>& given) {
    if (std::find(many.files.begin(), many.files.end(), "-") != many.files.end()) {
        throw UserError(
            "standard input ('-') is read by one run alone; name it as the only capture, or "
            "save it to a file first");
    }
    if (!given.empty()) {
        throw UserError(given.front() +
                        " names one file, and several captures would each write it; run one "
                        "command a capture for it (the README shows a loop)");
    }
}

int RunManyCaptures(const ManyCaptures& many, const CaptureRun& run) {
    InterruptWatch interrupts;  // the runs' own watches share this one
    // Nothing goes through std::cout meanwhile (see WriteOut): a message on
    // std::cerr, from a run or from here, must not flush it on the way.
    // Untied here, before the runs start: theirs then leave the tie as it is.
    const StandardErrorUntied untied(true);
    CaptureQueue queue(many, run);
    queue.atOnce = CapturesAtOnce(many.files.size());
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < queue.atOnce; ++i) workers.emplace_back([&queue] { queue.Work(); });
    const int status = queue.PrintInOrder();
    for (std::thread& worker : workers) worker.join();
    return status;
}

}  // namespace app
