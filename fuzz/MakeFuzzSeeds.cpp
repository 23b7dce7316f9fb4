// Writes the seed corpora of the fuzz targets: the plug-in's simulated signal
// and slices of the shared real captures, in each target's input layout.
//
//   MakeFuzzSeeds OUTDIR [EXAMPLE_CAPTURES_DIR]
//
// OUTDIR/<target>/ receives the seeds; a missing captures folder only means
// fewer seeds. Seeds stay small (a few kilobytes) so the fuzzer mutates fast.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "capture/CaptureReader.h"
#include "writers/SrWriter.h"
#include "writers/VcdWriter.h"
#include "hostside/AnalyzerSession.h"
#include "hostside/HostError.h"
#include "hostside/PluginLibrary.h"
#include "hostside/SimulationAccess.h"

namespace {

namespace fs = std::filesystem;

// One digital channel held as its starting level plus the sample numbers where it changes. The
// level flips at each edge, so consumers rebuild it by toggling from initialLevel, and edges must
// stay in ascending order.
struct Signal {
    U32 sampleRateHz = 0;
    BitState initialLevel = BitHigh;
    std::vector<U64> edges;
};

// The stream is a temporary, so the file is flushed and closed when the statement ends. Binary
// mode keeps newline bytes as given, and an existing seed of the same name is replaced.
void WriteSeed(const fs::path& dir, const std::string& name, const std::string& bytes) {
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary) << bytes;
}

// Gives an empty string when the file cannot be opened.
std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the plug-in's own simulation in a session of its own and keeps only the first channel.
// Level and edges are copied into the Signal before the session is destroyed on return.
Signal Simulated(const hostside::PluginLibrary& library, U32 rate, U64 samples) {
    hostside::AnalyzerSession session(library);
    std::vector<SimulationChannelDescriptor*> channels = session.GenerateSimulation(samples, rate);
    Signal signal;
    signal.sampleRateHz = rate;
    signal.initialLevel = SimulationAccess::InitialLevelOf(*channels.at(0));
    SimulationAccess::TakeEdges(*channels.at(0), signal.edges);
    return signal;
}

// Level and edges are copied out only after Stream has run, and the result no longer depends on
// the reader.
Signal ReadCapture(const fs::path& path) {
    auto reader = capture::OpenCaptureReader(path.string(), "sr", 1);
    std::shared_ptr<hostside::Capture> capture = reader->Open(0, reader->SampleRate());
    reader->Stream();
    Signal signal;
    signal.sampleRateHz = capture->SampleRate();
    signal.initialLevel = capture->InitialLevel();
    for (U64 i = 0; i < capture->EdgeCount(); ++i) signal.edges.push_back(capture->Edge(i));
    return signal;
}

// Edges [first, first + count) moved so the first one lands at sample 1.
Signal Slice(const Signal& signal, std::size_t first, std::size_t count) {
    // Copying first carries over the sample rate and starting level; only the edges are rebuilt.
    Signal slice = signal;
    slice.edges.clear();
    // Also covers a signal without edges, and keeps the index on the next line in range.
    if (first >= signal.edges.size()) return slice;
    // Edges 158, 216 and 274 give origin 157 and become 1, 59 and 117. An edge at 0 works too: the
    // unsigned wrap cancels out in the later subtraction and the edge still becomes 1.
    const U64 origin = signal.edges[first] - 1;
    const std::size_t end = std::min(signal.edges.size(), first + count);
    for (std::size_t i = first; i < end; ++i) slice.edges.push_back(signal.edges[i] - origin);
    return slice;
}

// One sample past the last edge, so that edge lies inside the signal: a last edge at 117 gives
// 118. Without edges the length is 1, so raw output has at least one sample.
U64 Length(const Signal& signal) {
    return signal.edges.empty() ? 1 : signal.edges.back() + 1;
}

// The decoder target's layout: a header byte, then one byte a width below
// 0xE0, three bytes for longer ones.
std::string WidthSeed(std::uint8_t header, const Signal& signal) {
    std::string bytes(1, static_cast<char>(header));
    U64 last = 0;
    for (U64 edge : signal.edges) {
        // The long form has room for 21 bits, five in its first byte and sixteen after it, so
        // wider gaps are capped at 2097151. The next gap is still measured from the true edge, so
        // a cap shortens just one width.
        const U64 width = std::min<U64>(edge - last, (U64{1} << 21) - 1);
        last = edge;
        // Widths up to 223 fit in one byte; from 224 on the top three bits mark the long form. A
        // width of 1000 (0x3E8) becomes E0 03 E8, and the cap becomes FF FF FF.
        if (width < 0xE0) {
            bytes += static_cast<char>(width);
        } else {
            bytes += static_cast<char>(0xE0 | width >> 16);
            bytes += static_cast<char>(width >> 8 & 0xFF);
            bytes += static_cast<char>(width & 0xFF);
        }
    }
    return bytes;
}

// Packs strict into bit 0, streamed into bit 1 and the rate's table index from bit 2 up. 1'500'000
// with strict alone gives 1 << 2 | 1 = 5.
std::string RateIndexHeader(U32 rate, bool strict, bool streamed) {
    // Position is what gets encoded, so reordering the entries changes the meaning of the seeds.
    // 1'000'000 is listed twice and the search stops at index 0; a rate not in the table also
    // keeps index 0.
    const U32 rates[] = {1'000'000, 1'500'000, 2'000'000, 1'000'000,
                         500'000,   999'999,   4'000'000, 250'000};
    std::uint8_t index = 0;
    for (std::uint8_t i = 0; i < 8; ++i) {
        if (rates[i] == rate) {
            index = i;
            break;
        }
    }
    return std::string(1, static_cast<char>(index << 2 | (streamed ? 2 : 0) | (strict ? 1 : 0)));
}

// Writes the same widths under all four strict/streamed combinations. The variant number in the
// seed's name equals the low two bits of its header, so "-3" is strict and streamed.
void DecoderSeeds(const fs::path& out, const std::string& name, const Signal& signal) {
    for (int variant = 0; variant < 4; ++variant) {
        const std::string header = RateIndexHeader(signal.sampleRateHz, variant & 1, variant & 2);
        WriteSeed(out / "DecoderFuzz", name + "-" + std::to_string(variant),
                  WidthSeed(static_cast<std::uint8_t>(header[0]), signal));
    }
}

std::string SrBytes(const fs::path& scratch, const Signal& signal, U64 chunkBytes) {
    {
        // The inner block destroys the writer before the file is read back. Finish gets a length
        // beyond the last edge, as Length guarantees.
        capture::SrWriter writer(scratch.string(), signal.sampleRateHz, signal.initialLevel, "data",
                                 chunkBytes);
        writer.AddEdges(signal.edges.data(), signal.edges.size());
        writer.Finish(Length(signal));
    }
    return ReadWhole(scratch);
}

std::string VcdBytes(const fs::path& scratch, const Signal& signal) {
    {
        capture::VcdWriter writer(scratch.string(), signal.sampleRateHz, signal.initialLevel,
                                  "data");
        writer.AddEdges(signal.edges.data(), signal.edges.size());
        writer.Finish(Length(signal));
    }
    return ReadWhole(scratch);
}

// Transitions as a CSV: a header naming the channels, then time in seconds.
std::string CsvBytes(const Signal& signal, bool secondChannel) {
    std::string text = secondChannel ? "Time [s],clock,data\n" : "time,data\n";
    int level = signal.initialLevel == BitHigh ? 1 : 0;
    // Captures level by reference and writes its current value, so the caller must flip it before
    // adding an edge's row.
    auto row = [&](U64 sample) {
        char line[64];
        // Nine decimals keep neighbouring samples apart: at 1.5 MHz sample 1 prints as
        // 0.000000667. The cast makes the division floating-point.
        std::snprintf(line, sizeof line, "%.9f,",
                      static_cast<double>(sample) / signal.sampleRateHz);
        text += line;
        if (secondChannel) text += std::to_string(sample % 2) + ",";
        text += std::to_string(level) + "\n";
    };
    // The row at time zero records the starting level, which the edge rows alone would not show.
    row(0);
    for (U64 edge : signal.edges) {
        level ^= 1;
        row(edge);
    }
    return text;
}

// Raw samples: the unit-size byte of the target's layout, then the samples
// with the signal in bit 0 and a second channel in bit 9 when wide enough.
std::string RawBytes(const Signal& signal, unsigned unitSize) {
    // Stored as size minus one: 0 for one byte, 1 for two.
    std::string bytes(1, static_cast<char>(unitSize - 1));
    U8 level = signal.initialLevel == BitHigh ? 1 : 0;
    std::size_t next = 0;
    // Output grows with the signal's duration times the unit size, not with its number of edges,
    // which is why callers pass short slices.
    for (U64 sample = 0; sample < Length(signal); ++sample) {
        // An edge takes effect in its own sample. The index only moves forward, so the edges are
        // walked once.
        while (next < signal.edges.size() && signal.edges[next] == sample) {
            level ^= 1;
            ++next;
        }
        for (unsigned byte = 0; byte < unitSize; ++byte) {
            U8 value = byte == 0 ? level : 0;
            // Bit 1 of the second byte is bit 9 of the sample. It changes every seven samples: 0
            // for samples 0 to 6, 2 for 7 to 13.
            if (byte == 1) value = static_cast<U8>((sample / 7) % 2 << 1);
            bytes += static_cast<char>(value);
        }
    }
    return bytes;
}

// A session's metadata as sigrok writes it.
std::string MetadataText(U32 rate, unsigned unitSize) {
    std::string text = "[global]\nsigrok version=0.5.2\n\n[device 1]\ncapturefile=logic-1\n";
    // The rate is written in whole kHz, so 1'500'000 becomes "1500 kHz" and any remainder below
    // 1000 Hz is dropped.
    text += "total probes=" + std::to_string(8 * unitSize) +
            "\nsamplerate=" + std::to_string(rate / 1000) + " kHz\ntotal analog=0\n";
    // Probe keys count from 1 but their names from D0, so two-byte samples end with probe16=D15.
    for (unsigned probe = 1; probe <= 8 * unitSize; ++probe) {
        text += "probe" + std::to_string(probe) + "=D" + std::to_string(probe - 1) + "\n";
    }
    return text + "unitsize=" + std::to_string(unitSize) + "\n";
}

// The session target's layout: a flag byte, the metadata, then the chunks.
std::string SessionSeed(std::uint8_t flags, const Signal& signal, unsigned unitSize,
                        std::size_t chunks) {
    // Drops the leading unit-size byte, since here the metadata states the size.
    const std::string samples = RawBytes(signal, unitSize).substr(1);
    std::string bytes(1, static_cast<char>(flags));
    bytes += MetadataText(signal.sampleRateHz, unitSize);
    // Dividing by the unit size first keeps each chunk on a sample boundary. 1000 bytes of
    // two-byte samples in three chunks give pieces of 332, and the last takes the remaining 336.
    // chunks must not be zero.
    const std::size_t piece = (samples.size() / unitSize / chunks) * unitSize;
    for (std::size_t i = 0; i < chunks; ++i) {
        // The marker must equal SessionSeparator, where SessionBytes splits its input. Sample
        // bytes are only 0, 1 or 2 here, so the marker cannot occur inside a chunk.
        bytes +=
            "\xfe\xfd" + samples.substr(i * piece, i + 1 == chunks ? std::string::npos : piece);
    }
    return bytes;
}

// The first three fifths of a file, as a copy that stopped early leaves it.
std::string CutShort(const std::string& bytes) {
    return bytes.substr(0, bytes.size() * 3 / 5);
}

void ReaderSeeds(const fs::path& out, const std::string& name, const Signal& signal) {
    // One scratch file serves every writer in turn. The braced list below is evaluated in order,
    // so each file is read back before the next overwrites it.
    const fs::path scratch = out / ".scratch";
    const std::pair<const char*, std::string> files[] = {
        {"SrReaderFuzz", SrBytes(scratch, signal, capture::SrWriter::DefaultChunkBytes)},
        // Small chunks: several logic-1-N entries in one file.
        {"SrReaderFuzz", SrBytes(scratch, signal, 1000)},
        // Cut short, its central directory gone: read from the entries' own headers.
        {"SrReaderFuzz", CutShort(SrBytes(scratch, signal, 1000))},
        {"VcdReaderFuzz", VcdBytes(scratch, signal)},
        {"CsvReaderFuzz", CsvBytes(signal, false)},
        {"CsvReaderFuzz", CsvBytes(signal, true)},
        {"RawReaderFuzz", RawBytes(Slice(signal, 0, 120), 1)},
        {"RawReaderFuzz", RawBytes(Slice(signal, 0, 120), 2)},
    };
    // Matched to files by index, so both arrays must change together. Entries sharing a target
    // need different suffixes, or the later seed replaces the earlier.
    const std::string variants[] = {"", "-chunks",       "-cut",   "",
                                    "", "-two-channels", "-unit1", "-unit2"};
    for (std::size_t i = 0; i < std::size(files); ++i) {
        const auto& [target, bytes] = files[i];
        WriteSeed(out / target, name + variants[i], bytes);
        // The read-and-decode target: the format in the first byte, then the file.
        const std::string formats[] = {"SrReaderFuzz", "VcdReaderFuzz", "CsvReaderFuzz",
                                       "RawReaderFuzz"};
        // The position in formats is the format number ReadDecodeAndCheck takes from bits 0 and 1.
        // It never exceeds 3, so the strict bit stays clear.
        const char format = static_cast<char>(
            std::find(std::begin(formats), std::end(formats), target) - std::begin(formats));
        // The target is part of the name because all formats share this folder.
        WriteSeed(out / "CaptureDecodeFuzz", name + "-" + target + variants[i], format + bytes);
    }
    // Bit 0 asks for deflated chunks and here also selects two-byte samples; the chunk counts come
    // out as 1, 2, 3, 1 and 3. With 5, SessionBytes takes its cut point from the metadata's first
    // character, '[' (91), and keeps 91/256 of the archive.
    for (std::uint8_t flags : {0, 1, 2, 3, 5}) {
        WriteSeed(out / "SessionFuzz", name + "-flags" + std::to_string(flags),
                  SessionSeed(flags, Slice(signal, 0, 200), flags & 1 ? 2 : 1, 1 + flags % 3));
    }
    WriteSeed(out / "MetadataFuzz", name + "-unit1", MetadataText(signal.sampleRateHz, 1));
    WriteSeed(out / "MetadataFuzz", name + "-unit2", MetadataText(signal.sampleRateHz, 2));
    fs::remove(scratch);
}

// Packet lists as people write them for `simulate --packets`.
void PacketListSeeds(const fs::path& out) {
    // The texts carry no layout byte, as the target reads its whole input as the list. In
    // odd-preambles, 10 is the shortest preamble SendListAndCheck counts as decodable, and the 9
    // makes it skip the frame comparison for that list.
    const std::pair<const char*, const char*> lists[] = {
        {"loco", "# loco 3 forward at step 28 of 126, then F0 on\n03 3F 9D repeat 3\n03 90\n"},
        {"accessory", "A3 FE repeat 2\nA3 F6  # off\n"},
        {"long-address", "E7 FF EC 00 03 repeat 2\n"},
        {"service-mode", "00 00 repeat 3 preamble 20\n7C 00 03 repeat 5 preamble 20\nFF 00\n"},
        {"odd-preambles", "03 3F preamble 10\n03 3F preamble 9\n0x03 0X3f preamble 1000\n"},
        {"refused", "03 3F 9D\nZZ 01\n"},
    };
    for (const auto& [name, text] : lists) WriteSeed(out / "PacketListFuzz", name, text);
}

void SettingsSeeds(const fs::path& out, const hostside::PluginLibrary& library) {
    WriteSeed(out / "SettingsTextFuzz", "empty", "");
    // The last entry sets both numbers to their largest values, giving the longest digits a saved
    // channel can have.
    const Channel channels[] = {Channel(0, 0, DigitalChannel), Channel(7, 3, DigitalChannel),
                                Channel(~U64{0}, ~U32{0}, DigitalChannel)};
    int index = 0;
    for (const Channel& channel : channels) {
        for (bool strict : {false, true}) {
            // A fresh session for each combination keeps earlier choices out of the saved text.
            // Three channels times two profiles give saved-0 to saved-5.
            hostside::AnalyzerSession session(library);
            const std::vector<hostside::ControlInfo> controls = session.Controls();
            for (std::size_t i = 0; i < controls.size(); ++i) {
                // Everything other than a channel chooser is set as a checkbox, so a plug-in
                // setting of another kind needs its own branch here.
                if (controls[i].kind == SettingInterfaceKind::ChannelChooser) {
                    session.SetChannelControl(i, channel);
                } else {
                    session.SetBoolControl(i, strict);
                }
            }
            // Applied before saving, so that the text is taken after the choices above are in
            // force.
            session.ApplySettings();
            WriteSeed(out / "SettingsTextFuzz", "saved-" + std::to_string(index++),
                      session.SaveSettings());
        }
    }
}

void SharedCaptureSeeds(const fs::path& out, const fs::path& shared) {
    if (!fs::is_directory(shared)) {
        std::cerr << "MakeFuzzSeeds: no shared captures in " << shared
                  << ": seeding from the simulated signal only\n";
        return;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(shared)) {
        if (entry.path().extension() != ".sr") continue;
        const std::string stem = entry.path().stem().string();
        // Inside the loop, so a capture that fails with a HostError is reported and the others
        // still give seeds.
        try {
            const Signal signal = ReadCapture(entry.path());
            // Slices from the start (which begins mid-packet), the middle and the end.
            const std::size_t count = signal.edges.size();
            // With 10000 edges the starts are 0, 5000 and 7000. With 3000 or fewer the last start
            // is 0 again, which rewrites the first slice's seeds with the same content.
            const std::size_t starts[] = {0, count / 2, count > 3000 ? count - 3000 : 0};
            for (std::size_t start : starts) {
                const std::string name = stem + "-" + std::to_string(start);
                // Decoder seeds take more edges because an edge costs one to three bytes there,
                // while raw and session seeds spend bytes on every sample.
                DecoderSeeds(out, name, Slice(signal, start, 3000));
                ReaderSeeds(out, name, Slice(signal, start, 600));
            }
        } catch (const hostside::HostError& error) {
            std::cerr << "MakeFuzzSeeds: skipping " << entry.path() << ": " << error.what() << "\n";
        }
    }
}

}  // namespace

// Returns 2 for missing arguments, 1 when a HostError stops the run and 0 once the seeds are
// written.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: MakeFuzzSeeds OUTDIR [EXAMPLE_CAPTURES_DIR]\n";
        return 2;
    }
    const fs::path out = argv[1];
    try {
        const hostside::PluginLibrary library(RAILSNOOP_PLUGIN_PATH);
        // All three rates are in RateIndexHeader's table, so each decoder seed's header names its
        // true rate.
        for (U32 rate : {1'000'000u, 2'000'000u, 1'500'000u}) {
            // One cycle of the simulated pattern is under 100 ms at any rate.
            const Signal signal = Simulated(library, rate, rate / 10);
            const std::string name = "simulated-" + std::to_string(rate);
            // Runs before ReaderSeeds because its first WriteSeed creates OUTDIR, where the
            // scratch file is then placed.
            DecoderSeeds(out, name, Slice(signal, 0, 3000));
            ReaderSeeds(out, name, Slice(signal, 0, 600));
        }
        SettingsSeeds(out, library);
        PacketListSeeds(out);
        if (argc > 2) SharedCaptureSeeds(out, argv[2]);
    } catch (const hostside::HostError& error) {
        std::cerr << "MakeFuzzSeeds: " << error.what() << "\n";
        return 1;
    }
    std::cout << "MakeFuzzSeeds: seeds written to " << out << "\n";
    return 0;
}
