// The plug-in's bubble and table texts of the frames ahead of the one reader
// that passes them on, built on a few worker threads: while the reader passes
// on one stretch of frames with its texts, the workers build the next one's.
// The plug-in's text requests for different frames are independent (each
// reads its frame and fills a string list), so each worker fills a list of
// its own. A stretch not built ahead (the first of a batch, when the reader
// keeps up with the run) is built by the workers and the reader together;
// with no workers, by the reader alone.
#pragma once

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "analyzer/AnalyzerExport.h"
#include "analyzer/AnalyzerTypes.h"
#include "hostside/ResultsBatch.h"

namespace hostside {

class ANALYZER_API BatchTexts {
public:
    // The workers a machine gets for this: its spare processors, at most a few.
    static unsigned WorkersFor();

    // bubble, table: which texts to build; stretch: frames a stretch at most.
    BatchTexts(DisplayBase base, bool bubble, bool table, U64 stretch, unsigned workers);
    ~BatchTexts();  // stops the workers and waits for them
    BatchTexts(const BatchTexts&) = delete;
    BatchTexts& operator=(const BatchTexts&) = delete;

    // Makes the texts of frame index ready (index below the batch's frame
    // count), and sets the workers on the stretch after it. Inside the
    // batch's ReadResults only. Rethrows what a text request threw.
    void Reach(ResultsBatch& batch, U64 index);
    // Waits for the stretch being built: before the batch ends. Its texts
    // stay ready for the next batch (a frame's texts never change).
    void Settle();
    // The same when the batch ends by an exception: what was being built is dropped.
    void Abandon() noexcept;

    bool Holds(U64 index) const { return index >= ready.first && index < ready.end; }
    // The longest bubble string and the table text of a frame Holds.
    const std::string& Bubble(U64 index) const { return ready.bubbles[index - ready.first]; }
    const std::string& Table(U64 index) const { return ready.tables[index - ready.first]; }

private:
    struct Stretch {
        U64 first = 0;
        U64 end = 0;
        std::vector<std::string> bubbles;  // kept from stretch to stretch: their room is reused
        std::vector<std::string> tables;
    };
    struct Worker;

    // Sizes target for frames [first, end) of batch (end clipped to its count).
    void Prepare(Stretch& target, ResultsBatch& batch, U64 first, U64 end) const;
    // Builds the share-th of count shares of target into worker's list.
    void BuildShare(Stretch& target, unsigned share, unsigned count, Worker& worker);
    void Work(unsigned index);  // a worker's thread: its share of each stretch
    void StartNext(ResultsBatch& batch);
    // Sets the workers on ahead, the first shares of it one each.
    void Hand(ResultsBatch& batch, unsigned shares);

    const DisplayBase base;
    const bool wantBubble;
    const bool wantTable;
    const U64 stretchFrames;
    Stretch ready;          // the reader's
    Stretch ahead;          // the workers' while building is set
    bool building = false;  // reader only: ahead is being built

    std::unique_ptr<Worker> own;  // the reader's list, when it builds a stretch itself
    std::vector<std::unique_ptr<Worker>> workers;
    std::mutex mutex;
    std::condition_variable changed;
    ResultsBatch* batch = nullptr;  // ahead's batch, while it is built
    U64 round = 0;                  // counts the stretches handed to the workers
    unsigned roundShares = 0;       // the shares this round's stretch is cut in
    unsigned pending = 0;           // workers still building this round's share
    bool stopping = false;
    std::exception_ptr failure;  // the first a worker met this round
};

}  // namespace hostside
