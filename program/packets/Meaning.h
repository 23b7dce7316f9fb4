// What a packet's bytes mean to the decoders on the track: the address space,
// the address, the instruction and its fields. Interpret is a pure function of
// the bytes (without the error-detection byte) and three reading choices; it
// allocates nothing and touches no state, so it can run for every packet of a
// long capture at no cost beside the decoding.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace packets {

enum class Space : std::uint8_t {
    Broadcast,          // address 0: every multi-function decoder
    Loco,               // a multi-function decoder, short or long address
    Accessory,          // a basic accessory decoder
    ExtendedAccessory,  // an extended accessory decoder
    Service,            // a service-mode instruction (programming track)
    Idle,               // the idle packet
    Reserved,           // an address the standards keep for later
    Advanced,           // advanced extended packets and automatic logon
};

enum class Kind : std::uint8_t {
    Idle,
    Reset,
    HardReset,
    DecoderControl,
    Consist,
    Speed,
    Advanced,
    Functions,
    BinaryState,
    FeatureExpansion,
    Cv,
    Xpom,
    CvShort,
    Accessory,
    ExtendedAccessory,
    AccessoryCv,
    AccessoryNop,
    Service,
    Logon,
    Unknown,
};

// A finer name for instructions that share a kind; the text says which.
enum class Detail : std::uint8_t {
    None,
    FactoryTest,
    AdvancedAddressing,  // value: 1 set, 0 clear
    AckRequest,
    RestrictedSpeed,  // value: the byte that follows 3E
    AnalogFunction,   // value: output, value2: data
    ModelTime,
    SystemTime,
    DecoderLock,    // value: the address byte
    NoDecoderLock,  // 1111 1001 with a data byte that has bit 7 set: value is that byte
    LegacyCv,       // accessory CV access in the old 4-byte form
    EmergencyStop,  // accessory broadcast emergency stop
    FactoryReset,   // service mode 7F 08
    DataTransfer,   // address 253
    LogonEnable,
    LogonAssign,
    LogonSelect,
    SystemCommand,  // FF with a second byte other than 00
};

enum class Direction : std::uint8_t { Reverse, Forward };

struct SpeedField {
    std::uint8_t steps = 28;  // 14, 28 or 128
    Direction direction = Direction::Forward;
    std::uint8_t step = 0;  // 0 when stopped
    bool stop = false;
    bool emergency = false;
};

// The functions a packet carries: F(first) .. F(first + count - 1); bit i of
// on is F(first + i).
struct FunctionsField {
    std::uint8_t first = 0;
    std::uint8_t count = 0;
    std::uint32_t on = 0;

    bool Carries(unsigned number) const { return number >= first && number < first + count; }
    bool IsOn(unsigned number) const { return (on >> (number - first)) & 1U; }
};

enum class CvOp : std::uint8_t { Verify, Write, BitVerify, BitWrite, Read };

struct CvField {
    CvOp op = CvOp::Write;
    bool hasNumber = false;  // register-mode packets name a register instead
    std::uint32_t number = 0;
    std::uint8_t valueCount = 0;  // 0 for a read; XPOM and short forms carry up to 4
    std::array<std::uint8_t, 4> values{};
    std::uint8_t bit = 0;       // the bit's position, for bit operations (values[0] is its value)
    std::uint8_t reg = 0;       // register-mode service packets: 1-8, else 0
    std::uint8_t page = 0;      // paged: the page registers 1-4 were read through, else 0
    std::uint8_t sequence = 0;  // XPOM sequence number

    bool IsBitOp() const { return op == CvOp::BitVerify || op == CvOp::BitWrite; }
};

struct AccessoryField {
    std::uint16_t decoder = 0;  // 9 bits; 511 is every accessory decoder
    std::uint8_t pair = 0;
    bool hasPair = true;           // the legacy CV form names the decoder only
    std::int32_t userAddress = 0;  // decoder * 4 + pair - 3 + the chosen offset
    // The user address of the decoder's first output: a packet to the whole
    // decoder (no pair) concerns this one and the three after it.
    std::int32_t firstUserAddress = 0;
    std::uint8_t output = 0;       // basic: which output of the pair
    bool active = false;           // basic: activate or deactivate
    std::uint8_t aspect = 0;       // extended: the aspect byte

    bool Broadcast() const { return decoder == 511; }
};

enum class ServiceMode : std::uint8_t { Direct, Register };

// Automatic logon (address 254) and data transfer (253).
enum class LogonCommand : std::uint8_t {
    GetDataStart,
    GetDataCont,
    SetData,
    SetDataEnd,
    Select,
    Assign,
    Enable,
    Reserved,
};

// What a select's sub-command (and a data transfer's) asks.
enum class SelectCommand : std::uint8_t {
    None,
    ShortInfo,
    ReadBlock,
    WriteBlock,
    SetStatus,
    Other
};

enum class AssignMode : std::uint8_t { Temporary, Permanent, Ignore };
// The kind of address an assign gives, from its bits 13-8.
enum class AssignKind : std::uint8_t {
    LongLoco,
    ShortLoco,
    ExtendedAccessory,
    BasicAccessory,
    FirmwareUpdate,
    Reserved
};

enum class CrcVerdict : std::uint8_t {
    None,       // the packet is too short to carry one
    Ok,         // the CRC-8 over the fields matches
    Bad,        // it does not; expectedCrc is what it should be
    BadLength,  // a length no packet of this kind has (neither with nor without a CRC)
};

struct LogonField {
    static constexpr std::size_t MaxData = 11;

    LogonCommand command = LogonCommand::Reserved;
    std::uint8_t commandByte = 0;
    std::uint8_t group = 0;  // enable: 0 all, 1 locos, 2 accessories, 3 now
    std::uint16_t zid = 0;   // enable: the command station's ID
    std::uint8_t session = 0;
    bool hasDecoder = false;         // select and assign name one decoder
    std::uint16_t manufacturer = 0;  // 12 bits
    std::uint32_t uid = 0;
    SelectCommand select = SelectCommand::None;
    std::uint8_t selectByte = 0;  // the sub-command byte as sent
    AssignMode assignMode = AssignMode::Ignore;
    AssignKind assignKind = AssignKind::Reserved;
    std::uint16_t assignAddress = 0;  // the address of its kind (0 a parked short loco)
    // SET_DATA's bytes, or a sub-command's parameters after its byte.
    std::array<std::uint8_t, MaxData> data{};
    std::uint8_t dataCount = 0;
    std::uint8_t dataMore = 0;  // bytes beyond MaxData, counted only
    CrcVerdict crc = CrcVerdict::None;
    std::uint8_t crcByte = 0;
    std::uint8_t expectedCrc = 0;
};

// Which of Meaning's fields a packet fills.
enum Field : std::uint16_t {
    HasAddress = 1 << 0,
    HasSpeed = 1 << 1,
    HasFunctions = 1 << 2,
    HasCv = 1 << 3,
    HasAccessory = 1 << 4,
    HasBinaryState = 1 << 5,
    HasConsist = 1 << 6,
    HasServiceMode = 1 << 7,
    HasLogon = 1 << 8,
};

struct Meaning {
    Space space = Space::Reserved;
    Kind kind = Kind::Unknown;
    Detail detail = Detail::None;
    std::uint16_t fields = 0;

    std::uint32_t address = 0;  // loco address (0 for broadcast); accessories: in accessory
    bool longAddress = false;
    SpeedField speed;
    FunctionsField functions;
    CvField cv;
    AccessoryField accessory;
    std::uint16_t binaryStateNumber = 0;  // 0 = every binary state
    bool binaryStateOn = false;
    std::uint8_t consistAddress = 0;  // 0 removes the decoder from its consist
    bool consistReversed = false;
    ServiceMode serviceMode = ServiceMode::Direct;
    LogonField logon;
    std::uint8_t value = 0;  // see Detail
    std::uint8_t value2 = 0;

    bool Has(Field field) const { return (fields & field) != 0; }
};

// How to read what the bytes alone do not settle.
struct ReadingChoices {
    unsigned speedSteps = 28;          // 14 or 28: how 01DCSSSS and function group one read
    bool serviceMode = false;          // 0111xxxx packets are service-mode instructions
    std::int32_t accessoryOffset = 0;  // added to every accessory user address
    // The page register's value in this service-mode session, 0 when none was
    // written: registers 1-4 then reach CV (page - 1) * 4 + register.
    std::uint8_t page = 0;
};

Meaning Interpret(std::span<const std::uint8_t> data, const ReadingChoices& choices);
// 0111xxxx with two or three data bytes: what reads as a service-mode
// instruction while a decoder is in service mode.
bool HasServiceModeForm(std::span<const std::uint8_t> data);
// The CRC-8 automatic logon packets carry (polynomial x^8+x^5+x^4+1, reflected,
// initial value 0): over the bytes and their CRC it gives 0.
std::uint8_t LogonCrc(std::span<const std::uint8_t> bytes);

// The words of the JSON output: "loco", "extended-accessory", "speed", ...
std::string_view SpaceWord(Space space);
std::string_view KindWord(Kind kind);
std::string_view CvOpWord(CvOp op);
// A kind named by its word; false when there is none of that name.
bool KindOfWord(std::string_view word, Kind& kind);
inline constexpr std::size_t KindCount = static_cast<std::size_t>(Kind::Unknown) + 1;

}  // namespace packets
