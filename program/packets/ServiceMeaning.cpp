// Service-mode instructions on the programming track: direct, register and
// paged mode.
#include "packets/MeaningParts.h"

namespace packets::meaning {

namespace {

// Paged mode: with a page written, registers 1-4 are a window of four CVs.
void SetPagedCv(CvField& cv, std::uint8_t page) {
    if (page == 0 || cv.reg > 4) return;
    cv.page = page;
    cv.hasNumber = true;
    cv.number = (std::uint32_t{page} - 1) * 4 + cv.reg;
}

}  // namespace

// 0111CCAA AAAAAAAA DDDDDDDD (direct) or 0111CRRR DDDDDDDD (register).
void Service(Meaning& m, Bytes b, std::uint8_t page) {
    m.space = Space::Service;
    m.fields |= HasServiceMode;
    if (b.size() == 3) {
        m.serviceMode = ServiceMode::Direct;
        if (SetLongFormCv(m, b)) SetKind(m, Kind::Service);
        return;
    }
    m.serviceMode = ServiceMode::Register;
    const bool write = Bit(b[0], 3) != 0;
    SetCv(m, write ? CvOp::Write : CvOp::Verify, 0, b.subspan(1, 1));
    m.cv.hasNumber = false;
    m.cv.reg = static_cast<std::uint8_t>((b[0] & 7U) + 1);
    SetPagedCv(m.cv, page);
    SetKind(m, Kind::Service, b[0] == 0x7F && b[1] == 0x08 ? Detail::FactoryReset : Detail::None);
}

}  // namespace packets::meaning
