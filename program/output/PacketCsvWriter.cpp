/*
 * Builds the packet list as CSV, one row at a time. WritePacket fills in the packet's own columns
 * and leaves the row open, WriteAnswer and WriteAck fill cells for that same packet, and the next
 * WritePacket or WriteSummary completes the row through WriteRow. BeginAnswers has to come before
 * the first text is written, because both the header and the number of cells in a row depend on
 * it. Failures of the file surface as UserError.
 */
#include "output/PacketCsvWriter.h"

#include "output/AnswerText.h"
#include "output/TextFormat.h"
#include "railcom/DatagramText.h"
#include "commands/UserError.h"
#include "hostside/HostError.h"
#include "packets/MeaningText.h"
#include "packets/PacketText.h"

namespace app {

namespace {

constexpr const char* Header =
    "start [s],end [s],preamble bits,bytes,checksum,faults,address,meaning,cutout [µs]";
constexpr const char* AnswerHeader = ",railcom ch1,railcom ch2,railcom faults,ack";

// None of the results holds a comma, a quote or a line break, so WritePacket appends them without
// CsvCell.
std::string ChecksumCell(const packets::Packet& packet) {
    switch (packet.checksum) {
        case packets::ChecksumVerdict::Ok:
            return "ok";
        case packets::ChecksumVerdict::Bad: {
            packets::ShortText expected;
            expected.Hex(packet.expectedChecksum);
            return "bad (expected 0x" + std::string(expected.View()) + ")";
        }
        case packets::ChecksumVerdict::Missing:
            break;
    }
    return "missing";
}

// The cutout's long level, as many digits as it was measured to.
std::string CutoutText(const packets::Packet& packet) {
    char number[32];
    std::snprintf(number, sizeof number, "%.4g", packet.cutoutUs);
    return number;
}

}  // namespace

// Quotes a cell only when it holds a comma, a quote or a line break, and doubles the quotes
// inside: say "a", b becomes "say ""a"", b". Empty text stays an empty cell.
std::string CsvCell(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        return std::string(text);
    }
    std::string cell = "\"";
    for (char c : text) {
        cell += c;
        if (c == '"') cell += '"';
    }
    return cell + "\"";
}

PacketCsvWriter::PacketCsvWriter(const std::string& path, U32 sampleRateHz)
    : path(path), sampleRateHz(sampleRateHz), temporary(path) {
    try {
        file = std::make_unique<capture::OutputFile>(temporary.Path());
    } catch (const hostside::HostError& error) {
        throw UserError(path + ": cannot write the packet list: " + error.what() +
                        "; choose a path in a folder you can write");
    }
}

void PacketCsvWriter::Write(const std::string& text) {
    try {
        // The header waits for the first write because the constructor cannot know yet whether
        // BeginAnswers will be called.
        if (!headerWritten) {
            file->Write(std::string(Header) + (answers ? AnswerHeader : "") + "\n");
            headerWritten = true;
        }
        if (!text.empty()) file->Write(text);
    } catch (const hostside::HostError& error) {
        throw UserError(std::string(error.what()) + "; check the free space, then decode again");
    }
}

void PacketCsvWriter::WriteRow() {
    if (!rowWaiting) return;
    // Cleared before writing, so a write that throws does not leave the row waiting to be
    // completed a second time.
    rowWaiting = false;
    // All four cells are added even when nothing was received, so that each row has the header's
    // 13 columns.
    if (answers) {
        row.append(",").append(CsvCell(ch1)).append(",").append(CsvCell(ch2));
        row.append(",").append(CsvCell(faults)).append(",").append(CsvCell(ack));
    }
    row.append("\n");
    Write(row);
}

namespace {

std::string DatagramCells(const railcom::Channel& channel, const railcom::PacketContext& context) {
    std::string text;
    for (const railcom::Datagram& d : channel.Datagrams()) {
        if (!text.empty()) text += "; ";
        text += railcom::DatagramText(d, context);
    }
    return text;
}

}  // namespace

void PacketCsvWriter::WriteAnswer(const AnswerEvent& event) {
    // An answer to any packet but the one in the open row is dropped, since an earlier row is
    // already written.
    if (!rowWaiting || event.answer.packet != rowPacket) return;
    ch1 = DatagramCells(event.answer.channel1, event.context);
    ch2 = DatagramCells(event.answer.channel2, event.context);
    faults.clear();
    for (const railcom::AnswerFault& f : event.answer.Faults()) {
        if (!faults.empty()) faults += ' ';
        faults += railcom::AnswerFaultWord(f.type);
    }
}

void PacketCsvWriter::WriteAck(const AckEvent& event) {
    // Only pulses marked afterService count. A second one for the same packet replaces the first.
    if (rowWaiting && event.afterService && event.verdict.packet == rowPacket) {
        ack = AckText(event);
    }
}

void PacketCsvWriter::WritePacket(const packets::Packet& packet,
                                  const packets::Reading& reading) {
    // Must come before the cells are cleared: the previous row still takes its answers from them.
    WriteRow();
    rowWaiting = true;
    rowPacket = packet.number;
    ch1.clear();
    ch2.clear();
    faults.clear();
    ack.clear();
    row.assign(TimeText(packet.start, sampleRateHz));
    row.append(",").append(TimeText(packet.end, sampleRateHz));
    row.append(",").append(std::to_string(packet.preambleBits)).append(",");
    packets::ShortText bytes;
    for (std::uint8_t byte : packet.Bytes()) {
        if (!bytes.Empty()) bytes.Add(' ');
        bytes.Hex(byte);
    }
    row.append(bytes.View()).append(",").append(ChecksumCell(packet)).append(",");
    row.append(CsvCell(packets::FaultText(packet).View())).append(",");
    if (reading.meaningful) {
        row.append(CsvCell(packets::WhoText(reading.meaning).View())).append(",");
        row.append(CsvCell(packets::WhatText(reading.meaning, packet.Data()).View()));
    } else {
        // Address and meaning both stay empty. This comma and the one below keep the cutout in the
        // ninth column.
        row.append(",");
    }
    row.append(",");
    if (packet.cutoutUs > 0) row.append(CutoutText(packet));
}

void PacketCsvWriter::WriteSummary(const Summary&) {
    WriteRow();
    // Empty text still brings out the header, so a run without packets leaves a file with its
    // column names.
    Write("");
    try {
        file->Close();
    } catch (const hostside::HostError& error) {
        throw UserError(std::string(error.what()) + "; check the free space, then decode again");
    }
    // Reached only when the last row and the close succeeded; an error before this leaves the
    // temporary file uncommitted.
    temporary.Commit();
}

}  // namespace app
