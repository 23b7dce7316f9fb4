/*
 * Gathers the summaries of several runs into one set of totals and prints them as text or as a
 * JSON line. TotalsOf gives a run an output that passes its summary to CaptureTotals::Add, AddTo
 * merges one set into another, and the two print functions only read the result. Nothing here
 * locks, so two threads must not add to the same totals at once.
 */
#include "output/CaptureTotals.h"

#include <utility>

#include "output/JsonLinesWriter.h"

namespace app {

namespace {

// Records the run's summary; asks the pass for nothing, so it costs nothing.
class TotalsOutput : public Output {
public:
    // Keeps a reference to the totals, which must therefore outlive this output; the name is its
    // own copy.
    TotalsOutput(CaptureTotals& totals, std::string name) : totals(totals), name(std::move(name)) {}
    FrameTexts TextsNeeded() const override { return {false, false, false}; }
    EventsTaken Takes() const override { return {false, false, false}; }
    WriterPlace Place() const override { return WriterPlace::AnyThread; }
    void WriteSummary(const Summary& summary) override { totals.Add(name, summary); }

private:
    CaptureTotals& totals;
    std::string name;
};

void PrintNames(const char* label, const std::vector<std::string>& names, std::ostream& out) {
    if (names.empty()) return;
    out << label;
    const char* separator = "";
    for (const std::string& name : names) {
        out << separator << name;
        separator = ", ";
    }
    out << "\n";
}

// Starts with a comma, so the object must already hold a member. An empty list writes no key at
// all, and a consumer has to take a missing key as no names.
void AppendNames(const char* key, const std::vector<std::string>& names, std::string& out) {
    if (names.empty()) return;
    out.append(",\"").append(key).append("\":[");
    const char* separator = "";
    for (const std::string& name : names) {
        out.append(separator);
        AppendJsonString(name, out);
        separator = ",";
    }
    out.append("]");
}

}  // namespace

// Counts the capture as decoded even when it was damaged or interrupted, and such a capture can
// stand in both lists.
void CaptureTotals::Add(const std::string& name, const Summary& summary) {
    ++decoded;
    packets += summary.Packets();
    frames += summary.Frames();
    flaggedFrames += summary.flaggedFrames;
    // The marker types are summed into one number: 2 of one type and 3 of another add 5.
    for (const auto& [type, count] : summary.markersByType) markers += count;
    samples += summary.samples;
    edges += summary.edges;
    if (!summary.damage.empty()) damaged.push_back(name);
    if (summary.interrupted) interrupted.push_back(name);
}

// Adds to what all already holds, so call it once per set or the counts double. It leaves captures
// and notStarted alone, as Add does; they have to be set elsewhere.
void CaptureTotals::AddTo(CaptureTotals& all) const {
    all.decoded += decoded;
    all.packets += packets;
    all.frames += frames;
    all.flaggedFrames += flaggedFrames;
    all.markers += markers;
    all.samples += samples;
    all.edges += edges;
    all.damaged.insert(all.damaged.end(), damaged.begin(), damaged.end());
    all.failed.insert(all.failed.end(), failed.begin(), failed.end());
    all.interrupted.insert(all.interrupted.end(), interrupted.begin(), interrupted.end());
}

void PrintCaptureTotals(const CaptureTotals& totals, std::ostream& out) {
    out << "all captures:   " << totals.captures << " named, " << totals.decoded << " decoded";
    // With 3 named, 2 decoded and 1 failed the line ends "3 named, 2 decoded, 1 not".
    if (!totals.failed.empty()) out << ", " << totals.failed.size() << " not";
    out << "\n";
    out << "packets:        " << totals.packets << "\n";
    out << "frames:         " << totals.frames << "\n";
    out << "flagged frames: " << totals.flaggedFrames << "\n";
    out << "markers:        " << totals.markers << "\n";
    out << "edges:          " << totals.edges << " in " << totals.samples << " samples\n";
    PrintNames("damaged:        ", totals.damaged, out);
    PrintNames("not decoded:    ", totals.failed, out);
    PrintNames("interrupted:    ", totals.interrupted, out);
    PrintNames("not started:    ", totals.notStarted, out);
}

void PrintCaptureTotalsJson(const CaptureTotals& totals, std::ostream& out) {
    // Built as one string and written in a single call once it is complete.
    std::string json = "{\"captures\":{\"named\":" + std::to_string(totals.captures) +
                       ",\"decoded\":" + std::to_string(totals.decoded) +
                       ",\"packets\":" + std::to_string(totals.packets) +
                       ",\"frames\":" + std::to_string(totals.frames) +
                       ",\"flagged\":" + std::to_string(totals.flaggedFrames) +
                       ",\"markers\":" + std::to_string(totals.markers) +
                       ",\"samples\":" + std::to_string(totals.samples) +
                       ",\"edges\":" + std::to_string(totals.edges);
    AppendNames("damaged", totals.damaged, json);
    AppendNames("failed", totals.failed, json);
    AppendNames("interrupted", totals.interrupted, json);
    AppendNames("notStarted", totals.notStarted, json);
    json += "}}\n";
    out << json;
}

std::unique_ptr<Output> TotalsOf(CaptureTotals& totals, std::string name) {
    return std::make_unique<TotalsOutput>(totals, std::move(name));
}

}  // namespace app
