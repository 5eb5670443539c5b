// The screens of tapes, snapshots and +3DOS files written by libspectrum
// (or by the format's rules), their recognition by content, and damaged files.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "model/chunk.h"
#include "scratch_folder.h"
#include "spectrum_fixtures.h"
#include "spectrum_readers/screen_choice.h"
#include "spectrum_readers/spectrum_formats.h"
#include "spectrum_readers/spectrum_input.h"
#include "spectrum_readers/spectrum_refusal.h"
#include "spectrum_readers/spectrum_screens.h"
#include "spectrum_readers/tape_blocks.h"

namespace blokaro::test {
namespace {

struct Expected {
    ScreenImage screen;
    std::string place;
    std::string name;
};

Result<FileScreens> readRecognised(const SpectrumBytes& bytes) {
    const auto format = recogniseSpectrumFile(bytes.data(), bytes.size());
    if (!format) return Failure{Failed::Input, 0, "not recognised"};
    return readSpectrumScreens(bytes.data(), bytes.size(), *format);
}

// The refusal an Input failure of the readers carries; a default one, after
// a failed expectation, for a failure that carries none.
SpectrumRefusal refusalOf(const Failure& failure) {
    EXPECT_EQ(failure.what, Failed::Input);
    const SpectrumRefusal* refusal = spectrumRefusalOf(failure);
    EXPECT_NE(refusal, nullptr) << "no refusal in the failure: " << failure.detail;
    return refusal != nullptr ? *refusal : SpectrumRefusal{};
}

void expectRefusal(const Failure& failure, const SpectrumRefusal& expected) {
    const SpectrumRefusal refusal = refusalOf(failure);
    EXPECT_EQ(refusal.problem, expected.problem);
    EXPECT_EQ(refusal.format, expected.format);
    EXPECT_EQ(refusal.number, expected.number);
    EXPECT_EQ(refusal.count, expected.count);
}

// The problems that say a file is damaged: libspectrum's refusal or a
// structure the readers check before it.
bool isDamage(SpectrumProblem problem) {
    switch (problem) {
    case SpectrumProblem::Refused:
    case SpectrumProblem::BlockChecksum:
    case SpectrumProblem::PageBlockCutShort:
    case SpectrumProblem::PageCutShort:
    case SpectrumProblem::PageEndsInsideRun:
    case SpectrumProblem::PageSize:
    case SpectrumProblem::NoPage5:
        return true;
    default:
        return false;
    }
}

void expectScreens(const SpectrumBytes& bytes, SpectrumFormat format, const std::vector<Expected>& expected) {
    ASSERT_EQ(recogniseSpectrumFile(bytes.data(), bytes.size()), format);
    const Result<FileScreens> read = readSpectrumScreens(bytes.data(), bytes.size(), format);
    ASSERT_TRUE(read) << read.failure().detail;
    const FileScreens& screens = read.value();
    ASSERT_EQ(screens.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(screens[i].place, expected[i].place) << i;
        EXPECT_EQ(screens[i].name, expected[i].name) << i;
        EXPECT_TRUE(screens[i].screen == expected[i].screen) << "screen " << i + 1 << " differs";
    }
}

// A header, its screen, a short block, a headerless screen; a header for a
// length other than 6912 names nothing.
std::vector<SpectrumBytes> twoScreenBlocks() {
    return {codeHeader("SCREEN$", 6912), romBlock(0xFF, seededScreen(1)), romBlock(0xFF, SpectrumBytes(300, 9)),
            codeHeader("notscreen", 7000), romBlock(0xFF, seededScreen(2))};
}

TEST(SpectrumTapes, EveryDataBlockOfAScreenIsOneInFileOrderNamedByItsCodeHeader) {
    for (const TapeKind kind : {TapeKind::Tap, TapeKind::Tzx}) {
        SCOPED_TRACE(kind == TapeKind::Tap ? "tap" : "tzx");
        const SpectrumBytes tape = tapeOf(twoScreenBlocks(), kind);
        expectScreens(tape, kind == TapeKind::Tap ? SpectrumFormat::Tap : SpectrumFormat::Tzx,
                      {{seededScreen(1), "block 1", "SCREEN$"}, {seededScreen(2), "block 4", ""}});
    }
}

TEST(SpectrumTapes, BlockNumbersAreTzxlistsOnesAndAHeaderWithoutItsScreenNamesNothing) {
    // A header whose screen is missing, then a screen after other blocks.
    const SpectrumBytes tape =
        tapeOf({codeHeader("lost", 6912), romBlock(0xFF, SpectrumBytes(10, 1)), romBlock(0xFF, seededScreen(3))},
               TapeKind::Tzx);
    expectScreens(tape, SpectrumFormat::Tzx, {{seededScreen(3), "block 2", ""}});
    ScratchFolder folder;
    writeBytes(folder / "t.tzx", tape);
    const std::string command = "tzxlist " + (folder / "t.tzx") + " > " + (folder / "list.txt");
    ASSERT_EQ(std::system(command.c_str()), 0);
    const Bytes listing = readBytes(folder / "list.txt");
    const std::string text(listing.begin(), listing.end());
    const auto block2 = text.find("Block #2");
    ASSERT_NE(block2, std::string::npos) << text;
    EXPECT_NE(text.find("Block length: 6914 bytes", block2), std::string::npos) << text;
}

TEST(SpectrumSnapshots, The48KScreenIsPage5InEveryFormat) {
    SnapshotFixture fixture;
    fixture.page5 = seededScreen(4);
    const struct {
        SnapshotKind kind;
        bool compressed;
        SpectrumFormat format;
    } cases[] = {
        {SnapshotKind::Sna, false, SpectrumFormat::Sna}, {SnapshotKind::Z80, true, SpectrumFormat::Z80},
        {SnapshotKind::Z80, false, SpectrumFormat::Z80}, {SnapshotKind::Szx, true, SpectrumFormat::Szx},
        {SnapshotKind::Szx, false, SpectrumFormat::Szx},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(spectrumFormatName(c.format) + std::string(c.compressed ? " compressed" : ""));
        fixture.compressed = c.compressed;
        expectScreens(snapshotOf(fixture, c.kind), c.format, {{seededScreen(4), "page 5", ""}});
    }
}

TEST(SpectrumSnapshots, Version1Z80SnapshotsStoredAndCompressed) {
    for (const bool compressed : {false, true}) {
        SCOPED_TRACE(compressed);
        const SpectrumBytes bytes = z80Version1(seededScreen(5), compressed);
        if (compressed) {
            EXPECT_LT(bytes.size(), 20000u);
        }
        expectScreens(bytes, SpectrumFormat::Z80, {{seededScreen(5), "page 5", ""}});
    }
}

TEST(SpectrumSnapshots, A128KSnapshotShowingTheShadowScreenGivesPage7ThenPage5) {
    SnapshotFixture fixture;
    fixture.is128 = true;
    fixture.page5 = seededScreen(6);
    fixture.page7 = seededScreen(7);
    fixture.shadowScreen = true;
    for (const SnapshotKind kind : {SnapshotKind::Z80, SnapshotKind::Szx, SnapshotKind::Sna}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const SpectrumBytes bytes = snapshotOf(fixture, kind);
        expectScreens(bytes, *recogniseSpectrumFile(bytes.data(), bytes.size()),
                      {{seededScreen(7), "page 7", ""}, {seededScreen(6), "page 5", ""}});
    }
    fixture.shadowScreen = false;
    const SpectrumBytes normal = snapshotOf(fixture, SnapshotKind::Z80);
    expectScreens(normal, SpectrumFormat::Z80, {{seededScreen(6), "page 5", ""}});

    // Cut without page 7, the snapshot no longer holds the screen it shows;
    // without the shadow screen on show, page 7 is not missed.
    fixture.shadowScreen = true;
    const SpectrumBytes cut = z80WithoutPage(snapshotOf(fixture, SnapshotKind::Z80), 7);
    const Result<FileScreens> read = readRecognised(cut);
    ASSERT_FALSE(read);
    expectRefusal(read.failure(), {SpectrumProblem::ShownPageMissing, SpectrumFormat::Z80});
    expectScreens(z80WithoutPage(normal, 7), SpectrumFormat::Z80, {{seededScreen(6), "page 5", ""}});
}

// snapconv (libspectrum's converter) reads the version 1 snapshot made here
// by the format's rules and writes it as an SNA with the same screen.
TEST(SpectrumSnapshots, SnapconvAgreesWithTheVersion1Snapshot) {
    ScratchFolder folder;
    writeBytes(folder / "v1.z80", z80Version1(seededScreen(8), true));
    const std::string command = "snapconv " + (folder / "v1.z80") + " " + (folder / "v1.sna") + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    expectScreens(readBytes(folder / "v1.sna"), SpectrumFormat::Sna, {{seededScreen(8), "page 5", ""}});
}

TEST(Plus3DosFiles, TheScreenAfterAHeaderWhoseChecksumAndLengthsAgree) {
    expectScreens(plus3DosFile(seededScreen(9)), SpectrumFormat::Plus3Dos, {{seededScreen(9), "data", ""}});
}

// Each damage is refused with what failed and its numbers; libspectrum's own
// words for tapes and snapshots it refuses.
TEST(DamagedSpectrumFiles, AreRefusedWithTheReason) {
    SpectrumBytes badChecksum = plus3DosFile(seededScreen(1));
    badChecksum[127] ^= 1;
    SpectrumBytes wrongLength = plus3DosFile(seededScreen(1));
    wrongLength[127] = static_cast<std::uint8_t>(wrongLength[127] - 0x1B + 0x1A);  // its checksum mended
    wrongLength[17] = 0x1A;
    SpectrumBytes wrongTotal = plus3DosFile(seededScreen(1));
    wrongTotal[11] = static_cast<std::uint8_t>(wrongTotal[11] + 1);
    wrongTotal[127] = static_cast<std::uint8_t>(wrongTotal[127] + 1);
    SpectrumBytes shortPlus3 = plus3DosFile(seededScreen(1));
    shortPlus3.resize(128 + 5000);
    SpectrumBytes shortTape = tapeOf(twoScreenBlocks(), TapeKind::Tap);
    shortTape.resize(3000);
    SpectrumBytes shortTzx = tapeOf(twoScreenBlocks(), TapeKind::Tzx);
    shortTzx.resize(4000);
    SnapshotFixture fixture;
    fixture.page5 = seededScreen(2);
    SpectrumBytes shortZ80 = snapshotOf(fixture, SnapshotKind::Z80);
    shortZ80.resize(shortZ80.size() / 2);
    SpectrumBytes shortSzx = snapshotOf(fixture, SnapshotKind::Szx);
    shortSzx.resize(shortSzx.size() - 100);
    // A tape's only block with a bad checksum is still a tape: the blocks fill the file.
    SpectrumBytes badFirstBlock = tapeOf({romBlock(0xFF, seededScreen(3))}, TapeKind::Tap);
    badFirstBlock[100] ^= 1;
    SpectrumBytes badScreenBlock = tapeOf(twoScreenBlocks(), TapeKind::Tap);
    badScreenBlock[badScreenBlock.size() - 10] ^= 1;
    SpectrumBytes wav = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    const std::string cswSignature = "Compressed Square Wave\x1a\x02\x00";
    SpectrumBytes csw(cswSignature.begin(), cswSignature.end());
    csw.resize(64, 0x10);
    const std::uint8_t checksum = plus3DosFile(seededScreen(1))[127];
    constexpr auto AnyDamage = std::nullopt;
    const struct {
        const char* what;
        SpectrumBytes bytes;
        SpectrumFormat format;
        std::optional<SpectrumProblem> problem;  // none: any damage, the numbers unchecked
        std::uint64_t number = 0, count = 0;
        const char* libspectrumWords = "";  // how they start, for a refusal of libspectrum's
    } cases[] = {
        {"bad +3DOS checksum", badChecksum, SpectrumFormat::Plus3Dos, SpectrumProblem::Plus3DosChecksum, checksum ^ 1u,
         checksum},
        {"+3DOS data length", wrongLength, SpectrumFormat::Plus3Dos, SpectrumProblem::Plus3DosNoScreen, 3, 6656},
        {"+3DOS file length", wrongTotal, SpectrumFormat::Plus3Dos, SpectrumProblem::Plus3DosFileLength, 7041},
        {"+3DOS cut short", shortPlus3, SpectrumFormat::Plus3Dos, SpectrumProblem::Plus3DosCutShort, 5000},
        {"TAP cut short", shortTape, SpectrumFormat::Tap, SpectrumProblem::Refused, 0, 0, "libspectrum_tap_read: "},
        {"TZX cut short", shortTzx, SpectrumFormat::Tzx, AnyDamage},
        {"TAP first block checksum", badFirstBlock, SpectrumFormat::Tap, SpectrumProblem::BlockChecksum, 0},
        {"TAP screen block checksum", badScreenBlock, SpectrumFormat::Tap, AnyDamage},
        {"Z80 cut short", shortZ80, SpectrumFormat::Z80, AnyDamage},
        {"SZX cut short", shortSzx, SpectrumFormat::Szx, AnyDamage},
        {"WAV", wav, SpectrumFormat::Wav, SpectrumProblem::Sampled},
        {"CSW", csw, SpectrumFormat::Csw, SpectrumProblem::Sampled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Result<FileScreens> read = readRecognised(c.bytes);
        ASSERT_FALSE(read);
        const SpectrumRefusal refusal = refusalOf(read.failure());
        EXPECT_EQ(refusal.format, c.format);
        if (c.problem) {
            expectRefusal(read.failure(), {*c.problem, c.format, c.number, c.count});
        } else {
            EXPECT_TRUE(isDamage(refusal.problem)) << static_cast<int>(refusal.problem);
        }
        EXPECT_EQ(read.failure().detail.rfind(c.libspectrumWords, 0), 0u) << read.failure().detail;
        EXPECT_EQ(read.failure().detail.find('\n'), std::string::npos);
    }
}

// libspectrum keeps a page block that unpacks to more or less than 16K as the
// page, and reads past a block whose last run is cut short; such a snapshot
// is refused before it is read.
TEST(DamagedSpectrumFiles, AZ80PageBlockThatIsNotOnePageIsRefusedBeforeItIsRead) {
    SnapshotFixture fixture;
    fixture.page5 = seededScreen(4);
    fixture.compressed = false;
    const SpectrumBytes whole = snapshotOf(fixture, SnapshotKind::Z80);
    constexpr std::size_t StoredPage = 3 + 16384;
    ASSERT_TRUE(readRecognised(whole));
    ASSERT_GT(whole.size(), 3 * StoredPage);
    const std::size_t lastPage = whole.size() - StoredPage;  // page 8 comes last: 4000-7FFF, the screen
    ASSERT_EQ(whole[lastPage + 2], 8);
    const struct {
        const char* what;
        SpectrumBytes lastBlock;
        SpectrumProblem problem;
        std::uint64_t unpacked = 0;
    } cases[] = {
        {"one byte", {1, 0, 8, 0x00}, SpectrumProblem::PageSize, 1},
        {"a run of 255", {4, 0, 8, 0xED, 0xED, 0xFF, 0x01}, SpectrumProblem::PageSize, 255},
        {"a run without its byte", {3, 0, 8, 0xED, 0xED, 0x40}, SpectrumProblem::PageEndsInsideRun},
        {"a block longer than the file", {0x00, 0x40, 8, 0x00}, SpectrumProblem::PageCutShort},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SpectrumBytes bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(lastPage));
        bytes.insert(bytes.end(), c.lastBlock.begin(), c.lastBlock.end());
        const Result<FileScreens> screens = readRecognised(bytes);
        ASSERT_FALSE(screens);
        expectRefusal(screens.failure(), {c.problem, SpectrumFormat::Z80, 8, c.unpacked});
    }
    // A page block whose three header bytes are cut names the byte it starts at.
    SpectrumBytes cutHeader(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(lastPage + 2));
    const Result<FileScreens> cut = readRecognised(cutHeader);
    ASSERT_FALSE(cut);
    expectRefusal(cut.failure(), {SpectrumProblem::PageBlockCutShort, SpectrumFormat::Z80, lastPage});
}

TEST(SpectrumRecognition, OtherFilesAreNotTakenForTapesOrSnapshots) {
    const SpectrumBytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I',  'H',  'D',  'R',
                               0,    0,   1,   0,   0,    0,    0xC0, 8,    2, 0, 0, 0,  0x4A, 0x12, 0x77, 0x01};
    std::string text(8000, 'x');
    text.replace(0, 20, "just some text here\n");
    SpectrumBytes ramp(49179);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::uint8_t>(i * 13);
    const ScreenImage screen = seededScreen(1);
    SpectrumBytes almostTap = romBlock(0xFF, screen);
    almostTap.insert(almostTap.begin(), 2, 0x1B);
    almostTap[0] = 0x03;  // one byte more than the block holds
    SpectrumBytes withoutEndMarker = z80Version1(screen, true);
    withoutEndMarker.resize(withoutEndMarker.size() - 4);
    SpectrumBytes shortBody = z80Version1(screen, true);
    shortBody.erase(shortBody.begin() + 30, shortBody.begin() + 40);
    const struct {
        const char* what;
        SpectrumBytes bytes;
    } cases[] = {
        {"png", png},
        {"text", SpectrumBytes(text.begin(), text.end())},
        {"sna-sized ramp", ramp},
        {"tap block longer than the file", almostTap},
        {"empty", {}},
        {"screen", SpectrumBytes(screen.begin(), screen.end())},
        // Pictures whose header bytes fit a compressed version 1 Z80: the body does not decode to 48K.
        {"chunk picture fitting a Z80 header", pictureFittingZ80Header(ChunkImageSize)},
        {"screen fitting a Z80 header", pictureFittingZ80Header(ScreenImageSize)},
        {"Z80 without its end marker", withoutEndMarker},
        {"Z80 whose memory ends before its end marker", shortBody},
    };
    for (const auto& c : cases)
        EXPECT_EQ(recogniseSpectrumFile(c.bytes.data(), c.bytes.size()), std::nullopt) << c.what;
}

// The formats without a signature are tried strictest first: bytes that fit
// both a version 2 Z80 header and an SNA's size are a Z80 snapshot.
TEST(SpectrumRecognition, AZ80HeaderGoesBeforeAnSnaSize) {
    SpectrumBytes both(27 + 49152);
    both[29] = 1;   // interrupt mode 1; flip-flops 0 at 27 and 28, PC 0 at 6
    both[30] = 23;  // the second header's length of version 2
    ASSERT_EQ(both.size(), 49179U);
    EXPECT_EQ(recogniseSpectrumFile(both.data(), both.size()), SpectrumFormat::Z80);
    both[30] = 0;  // no second header: only the SNA's size is left
    EXPECT_EQ(recogniseSpectrumFile(both.data(), both.size()), SpectrumFormat::Sna);
}

// The table's extensions: every format's for the refusal of an OUTPUT named
// like one, those whose screens are read for the texts and the completion.
TEST(SpectrumFormatTable, ExtensionsOfEveryFormatAndOfThoseRead) {
    for (const char* extension : {"tap", "tzx", "pzx", "csw", "wav", "sna", "z80", "szx"})
        EXPECT_TRUE(isSpectrumExtension(extension)) << extension;
    for (const char* extension : {"", "scr", "chk", "TAP", "ta", "tapx"})
        EXPECT_FALSE(isSpectrumExtension(extension)) << extension;
    EXPECT_EQ(readSpectrumExtensions(SpectrumFileClass::Tape, ".", ", "), ".tap, .tzx, .pzx");
    EXPECT_EQ(readSpectrumExtensions(SpectrumFileClass::Snapshot, ".", ", "), ".sna, .z80, .szx");
    EXPECT_EQ(readSpectrumExtensions(SpectrumFileClass::Plus3Dos, ".", ", "), "");
    EXPECT_EQ(readSpectrumExtensions(std::nullopt, "", "|"), "tap|tzx|pzx|sna|z80|szx");
    for (const SpectrumFileFormat& row : spectrumFileFormats())
        EXPECT_EQ(&spectrumFileFormat(row.format), &row) << row.name;
}

// libspectrum ends the process when memory runs out: a tape is walked before
// it reads it, and one of more blocks than the budget allows is refused.
TEST(SpectrumTapeBlocks, ATapeOfMoreBlocksThanTheBudgetIsRefusedBeforeLibspectrumReadsIt) {
    SpectrumBytes tap;  // two-byte blocks: a length word of 0
    tap.resize(2 * MaxTapeBlocks, 0);
    SpectrumBytes pzx{'P', 'Z', 'X', 'T', 2, 0, 0, 0, 1, 0};  // then blocks of a tag and a length of 0
    for (std::size_t i = 1; i < MaxTapeBlocks; ++i) pzx.insert(pzx.end(), {'P', 'A', 'U', 'S', 0, 0, 0, 0});
    const struct {
        SpectrumFormat format;
        SpectrumBytes atTheLimit;
        SpectrumBytes oneMore;
    } cases[] = {
        {SpectrumFormat::Tzx, tzxOfTinyBlocks(MaxTapeBlocks), tzxOfTinyBlocks(MaxTapeBlocks + 1)},
        {SpectrumFormat::Tap, tap,
         [&] {
             SpectrumBytes more = tap;
             more.insert(more.end(), {0, 0});
             return more;
         }()},
        {SpectrumFormat::Pzx, pzx,
         [&] {
             SpectrumBytes more = pzx;
             more.insert(more.end(), {'P', 'A', 'U', 'S', 0, 0, 0, 0});
             return more;
         }()},
    };
    EXPECT_EQ(MaxTapeBlocks, 917504u);
    for (const auto& c : cases) {
        SCOPED_TRACE(spectrumFormatName(c.format));
        EXPECT_TRUE(checkTapeBlocks(c.atTheLimit.data(), c.atTheLimit.size(), c.format));
        const Result<void> refused = checkTapeBlocks(c.oneMore.data(), c.oneMore.size(), c.format);
        ASSERT_FALSE(refused);
        expectRefusal(refused.failure(), {SpectrumProblem::TooManyBlocks, c.format});
    }
    // The reader refuses it the same way, and reads a tape at the limit.
    const SpectrumBytes tiny = tzxOfTinyBlocks(MaxTapeBlocks + 1);
    const Result<FileScreens> refused = readRecognised(tiny);
    ASSERT_FALSE(refused);
    expectRefusal(refused.failure(), {SpectrumProblem::TooManyBlocks, SpectrumFormat::Tzx});
    const SpectrumBytes atLimit = tzxOfTinyBlocks(MaxTapeBlocks);
    const Result<FileScreens> read = readRecognised(atLimit);
    ASSERT_TRUE(read) << read.failure().detail;
    EXPECT_TRUE(read.value().empty());
}

// A block the format defines and libspectrum does not read is named as not
// supported; the tape is not called damaged.
TEST(SpectrumTapeBlocks, ABlockKindLibspectrumDoesNotReadIsNamedAsNotSupported) {
    const SpectrumBytes screenBlocks =
        tapeOf({codeHeader("SCREEN$", 6912), romBlock(0xFF, seededScreen(1))}, TapeKind::Tzx);
    const struct {
        SpectrumBytes block;
        const char* name;
    } cases[] = {
        {{0x18, 10, 0, 0, 0, 0, 0, 0x44, 0xAC, 0, 1, 2, 0, 0, 0}, "a CSW recording block"},
        {{0x40, 0, 2, 0, 0, 1, 2}, "a snapshot block"},
        {{0x26, 1, 0, 0, 0}, "a call sequence block"},
        {{0x34, 0, 0, 0, 0, 0, 0, 0, 0}, "an emulation info block"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpectrumBytes tape = screenBlocks;
        tape.insert(tape.end(), c.block.begin(), c.block.end());
        const Result<FileScreens> read = readRecognised(tape);
        ASSERT_FALSE(read);
        expectRefusal(read.failure(), {SpectrumProblem::UnreadBlock, SpectrumFormat::Tzx, 2, c.block.front()});
        EXPECT_STREQ(unreadTzxBlockName(c.block.front()), c.name);
    }
    EXPECT_EQ(unreadTzxBlockName(0x10), nullptr);
    // The blocks it does read, of every length rule, walk to the end as before.
    SpectrumBytes known = screenBlocks;
    known.insert(known.end(), {0x20, 0x10, 0x00, 0x21, 2, 'h', 'i', 0x22, 0x30, 3,    'a', 'b', 'c', 0x12, 1,
                               2,    3,    4,    0x13, 2, 1,   0,   1,    0,    0x32, 3,   0,   1,   0,    0});
    expectScreens(known, SpectrumFormat::Tzx, {{seededScreen(1), "block 1", "SCREEN$"}});
}

TEST(SpectrumInputs, AFileIsReadWholeAndAnyOtherKeepsItsFirstBytes) {
    ScratchFolder folder;
    writeBytes(folder / "game", tapeOf(twoScreenBlocks(), TapeKind::Tzx));
    const Result<SpectrumInput> tape = readSpectrumInput(folder / "game", SlowFileReads::TakeWhatIsThere);
    ASSERT_TRUE(tape);
    ASSERT_TRUE(tape.value().spectrum);
    EXPECT_EQ(tape.value().spectrum->format, SpectrumFormat::Tzx);
    ASSERT_TRUE(tape.value().spectrum->screens);
    EXPECT_EQ(tape.value().spectrum->screens.value().size(), 2u);

    const SpectrumBytes other(10000, 0x41);
    writeBytes(folder / "other", other);
    const Result<SpectrumInput> plain = readSpectrumInput(folder / "other", SlowFileReads::TakeWhatIsThere);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain.value().spectrum);
    EXPECT_EQ(plain.value().start, other);

    const Result<SpectrumInput> missing = readSpectrumInput(folder / "missing", SlowFileReads::TakeWhatIsThere);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.failure().what, Failed::Opening);
    EXPECT_EQ(missing.failure().error, ENOENT);
}

TEST(ScreenChoices, NumbersFromOneOrAll) {
    EXPECT_EQ(parseScreenChoice("2")->number, 2);
    EXPECT_TRUE(parseScreenChoice("all")->all);
    for (const char* bad : {"0", "", "-1", "x", "1x", "9999999", "ALL"}) EXPECT_FALSE(parseScreenChoice(bad)) << bad;
    const FileScreens screens{{seededScreen(1), "block 1", ""}, {seededScreen(2), "block 3", ""}};
    const auto second = chooseScreens(screens, {2, false}, SpectrumFormat::Tap);
    ASSERT_TRUE(second);
    ASSERT_EQ(second.value().size(), 1u);
    EXPECT_TRUE(second.value().front() == seededScreen(2));
    const auto all = chooseScreens(screens, {1, true}, SpectrumFormat::Tap);
    ASSERT_TRUE(all);
    EXPECT_EQ(all.value().size(), 2u);
    const auto past = chooseScreens(screens, {3, false}, SpectrumFormat::Tap);
    ASSERT_FALSE(past);
    expectRefusal(past.failure(), {SpectrumProblem::NoSuchScreen, SpectrumFormat::Tap, 3, 2});
    const auto one = chooseScreens({screens.front()}, {2, false}, SpectrumFormat::Z80);
    ASSERT_FALSE(one);
    expectRefusal(one.failure(), {SpectrumProblem::NoSuchScreen, SpectrumFormat::Z80, 2, 1});
}

}  // namespace
}  // namespace blokaro::test
