// Reads the detector's line as a UART at 250 kbaud, 8N1: idle at mark, a
// start bit at space for 4 us, eight data bits least significant first, a
// stop bit at mark. Fed the line's edges in order; each bit boundary is placed
// from the start bit's falling edge, rounded to the nearest whole bit, so an
// edge seen up to half a bit early or late still lands on its boundary, and a
// glitch shorter than half a bit changes no bit.
//
// A byte whose stop bit is at space has a framing error; the line must then
// return to mark before the next start bit counts.
#pragma once

#include <cstdint>

namespace railcom {

inline constexpr std::uint32_t BaudRate = 250'000;
// A bit is read from where its edges are seen: each up to a sample late, so a
// boundary is found within one sample period. While that is under half a bit
// (2 us) every boundary rounds to its own place; at 500 kHz and below it no
// longer does, and the bytes cannot be read.
inline constexpr std::uint32_t MinimumReadableRateHz = 2 * BaudRate + 1;
inline bool AnswersReadable(std::uint32_t sampleRateHz) {
    return sampleRateHz >= MinimumReadableRateHz;
}

struct UartByte {
    std::uint64_t start = 0;  // the start bit's falling edge
    std::uint64_t end = 0;    // the end of the stop bit
    std::uint8_t code = 0;
    bool framingError = false;
};

class UartReader {
public:
    // markHigh: the line idles high (the usual detector); false reads it inverted.
    UartReader(std::uint32_t sampleRateHz, bool markHigh = true);

    // The line changes to level at sample; calls byte(UartByte) for each byte
    // that this edge completes.
    template <typename Sink>
    void Edge(std::uint64_t sample, bool level, Sink&& byte) {
        const bool mark = level == markHigh;
        if (state == State::Byte) {
            if (bitsKnown == 0 && !Reached(sample, 1)) {
                // Back at mark before half the start bit: a glitch, not a start.
                state = State::Idle;
            } else if (Fill(sample)) {
                Done(byte);
                state = lineMark ? State::Idle : State::WaitMark;
            }
        }
        lineMark = mark;
        if (state == State::WaitMark) {
            if (mark) state = State::Idle;
            return;
        }
        if (state == State::Idle && !mark) Begin(sample);
    }
    // The line kept its level up to sample: completes a byte that has had its time.
    template <typename Sink>
    void Flush(std::uint64_t sample, Sink&& byte) {
        if (state == State::Byte && Fill(sample)) {
            Done(byte);
            state = lineMark ? State::Idle : State::WaitMark;
        }
    }
    // Forgets a byte in progress (the line is read afresh from idle).
    void Reset(bool levelNow);
    bool InByte() const { return state == State::Byte; }

private:
    enum class State : std::uint8_t { Idle, Byte, WaitMark };

    void Begin(std::uint64_t sample);
    // Bits up to sample take the line's current level; true once all ten are known.
    bool Fill(std::uint64_t sample);
    // Whether sample lies nearer to bit boundary (in whole bits from the start
    // bit's edge) than to the one before it, or beyond.
    bool Reached(std::uint64_t sample, unsigned boundary) const;
    template <typename Sink>
    void Done(Sink& byte) {
        UartByte b;
        b.start = startSample;
        b.end = startSample + (std::uint64_t{rate} * 10 + BaudRate / 2) / BaudRate;
        b.code = static_cast<std::uint8_t>((bits >> 1) & 0xFF);
        b.framingError = ((bits >> 9) & 1U) == 0;
        byte(b);
    }

    std::uint32_t rate;
    bool markHigh;
    State state = State::Idle;
    bool lineMark = true;
    std::uint64_t startSample = 0;
    unsigned bitsKnown = 0;
    std::uint32_t bits = 0;  // bit k of the frame (0: start, 9: stop), 1 = mark
};

}  // namespace railcom
