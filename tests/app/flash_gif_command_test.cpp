// The window's GIF command: its lookup, naming, texts and save.
#include "app/flash_gif_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>
#include <set>

#include "child_process.h"
#include "failing_allocation.h"
#include "fake_platform.h"
#include "gif/flash_gif.h"
#include "memory_sink.h"
#include "permission_bits.h"
#include "scratch_folder.h"

namespace blokaro::test {
namespace {

namespace fs = std::filesystem;

// A screen file with random pixels and colours; the first cell flashes if asked.
Bytes screenFile(unsigned seed, bool flashing = false) {
    // The same seed gives the same bytes on each call, so a test can call this again with equal
    // arguments to get the expected content instead of keeping a copy.
    std::mt19937 random(seed);
    Bytes screen(ScreenImageSize);
    for (auto& b : screen) b = static_cast<std::uint8_t>(random());
    // Bit 7 of an attribute byte is the flash bit. It is cleared in all of them, because random
    // bytes would nearly surely make some cell flash and the picture an animation.
    for (std::size_t i = ScreenBitmapSize; i < ScreenImageSize; ++i) screen[i] &= 0x7F;
    if (flashing) screen[ScreenBitmapSize] |= 0x80;
    return screen;
}

// The GIF of the file's first 6912 bytes, as the library encodes it.
Bytes gifOf(const Bytes& file) {
    // Exactly 6912 bytes are copied without a check, so the file passed in must have at least that
    // many; a longer one is cut.
    ScreenImage screen{};
    std::copy_n(file.begin(), screen.size(), screen.begin());
    Bytes bytes;
    MemorySink sink(bytes);
    EXPECT_TRUE(encodeFlashGif(screen, sink));
    return bytes;
}

// A set, so the order in which the folder is read does not matter and tests can compare with a
// plain list. Comparing the whole folder also catches a temporary file left behind.
std::set<std::string> filesIn(const fs::path& dir) {
    const auto names = entriesIn(dir);
    return {names.begin(), names.end()};
}

// The export on a scripted desktop, and the texts of the "Error" boxes it showed.
struct Export {
    // Messages add up over the runs of one Export, so a test that expects the text of a single run
    // needs a new one or earlier runs without a message.
    FakePlatform platform;
    bool run(const std::string& path) { return exportFlashGif(platform, path); }
    std::vector<std::string> texts() const {
        std::vector<std::string> texts;
        for (const auto& [title, text] : platform.messages) {
            EXPECT_EQ(title, "Error");
            texts.push_back(text);
        }
        return texts;
    }
};

// Each case fixes three things: which file is opened, what the GIF is called, and that nothing
// else appears in the folder.
TEST(FlashGifCommand, InputLookupAndOutputName) {
    struct Case {
        std::vector<std::string> present;
        std::string path;
        std::string output;
        std::string readFrom;  // the file whose content the GIF shows
    };
    // A path ending in .scr or .SCR has the ending swapped in the same case, and any other ending,
    // even .Scr, gets .gif added. A path without an ending is tried as it stands, then with .scr,
    // then with .SCR, and the GIF follows the spelling found: "pic" read from pic.SCR gives
    // pic.GIF. The last case needs a file system that tells upper from lower case.
    const std::vector<Case> cases = {
        {{"pic.scr"}, "pic.scr", "pic.gif", "pic.scr"},     {{"PIC.SCR"}, "PIC.SCR", "PIC.GIF", "PIC.SCR"},
        {{"pic.Scr"}, "pic.Scr", "pic.Scr.gif", "pic.Scr"}, {{"pic.bin"}, "pic.bin", "pic.bin.gif", "pic.bin"},
        {{"pic.scr"}, "pic", "pic.gif", "pic.scr"},         {{"pic.SCR"}, "pic", "pic.GIF", "pic.SCR"},
        {{"pic", "pic.scr"}, "pic", "pic.gif", "pic"},      {{"pic.scr", "pic.SCR"}, "pic", "pic.gif", "pic.scr"},
    };
    // Each file gets a seed of its own, so the GIF's content tells which one was read. In the last
    // case pic.scr has seed 18 and pic.SCR seed 19, and only the GIF of 18 passes.
    unsigned seed = 10;
    for (const Case& c : cases) {
        // A new folder for each case, or the lookup could find a file left by the case before.
        ScratchFolder dir;
        std::map<std::string, Bytes> contents;
        for (const std::string& name : c.present) {
            contents[name] = screenFile(seed++);
            writeBytes(dir / name, contents[name]);
        }
        Export gif;
        EXPECT_TRUE(gif.run(dir / c.path)) << c.path;
        EXPECT_TRUE(gif.texts().empty()) << c.path;
        std::set<std::string> expectedFiles(c.present.begin(), c.present.end());
        expectedFiles.insert(c.output);
        EXPECT_EQ(filesIn(dir.path()), expectedFiles) << c.path;
        EXPECT_EQ(readBytes(dir / c.output), gifOf(contents[c.readFrom])) << c.path;
    }
}

TEST(FlashGifCommand, NothingFoundNamesBothSpellings) {
    ScratchFolder dir;
    Export gif;
    const std::string path = dir / "nothing";
    EXPECT_FALSE(gif.run(path));
    EXPECT_EQ(gif.texts(), std::vector<std::string>{"Cannot find any file named\n " + path + ".scr or\n " + path +
                                                    ".SCR\n so there!"});
    EXPECT_TRUE(filesIn(dir.path()).empty());
}

TEST(FlashGifCommand, EmptyPathLooksForDotScrInTheWorkingDirectory) {
    ScratchFolder dir;
    // Declared after the folder and so destroyed before it, which ends the stay in the folder
    // while the folder still exists.
    WorkingDirectory inside(dir.path());
    Export missing;
    EXPECT_FALSE(missing.run(""));
    EXPECT_EQ(missing.texts(), std::vector<std::string>{"Cannot find any file named\n .scr or\n .SCR\n so there!"});
    EXPECT_TRUE(filesIn(dir.path()).empty());

    // With a file named ".scr" there, the empty path finds it.
    writeBytes(dir / ".scr", screenFile(1));
    // A second Export, since the first still holds the message of the failed run.
    Export found;
    EXPECT_TRUE(found.run(""));
    EXPECT_TRUE(found.texts().empty());
    EXPECT_TRUE(fs::exists(dir / ".gif"));
}

TEST(FlashGifCommand, PathsLongerThanAnyFixedBufferWork) {
    ScratchFolder dir;
    fs::path folder = dir.path();
    // Six names of 60 characters make the path long as a whole, while each single name stays below
    // the usual limit of 255. With the separators they add 366 characters, and "/picture" 8 more.
    for (int level = 0; level < 6; ++level) folder /= std::string(60, static_cast<char>('a' + level));
    fs::create_directories(folder);
    const std::string path = (folder / "picture").string();
    // Stops the test if the scratch folder's own path is too short to bring the whole beyond 400
    // characters, as the test would then prove nothing.
    ASSERT_GT(path.size() + 4, 400u);
    writeBytes(path + ".scr", screenFile(2, true));

    Export gif;
    EXPECT_TRUE(gif.run(path));
    EXPECT_TRUE(gif.texts().empty());
    EXPECT_EQ(readBytes(path + ".gif"), gifOf(screenFile(2, true)));

    // The last name grows to 157 characters, 161 with the ending, which is still a legal name. The
    // lookup therefore fails because there is no such file, and the message must carry the path
    // uncut.
    const std::string missing = path + std::string(150, 'z');
    EXPECT_FALSE(gif.run(missing));
    EXPECT_EQ(gif.texts(), std::vector<std::string>{"Cannot find any file named\n " + missing + ".scr or\n " + missing +
                                                    ".SCR\n so there!"});
}

// 6911 is one byte short of a screen, 1536 is the size of a chunk picture and 0 is the empty file.
// All three open, so the complaint is about the content and not about a file that was not found.
TEST(FlashGifCommand, ShortFilesAreNotScreens) {
    // A chunk picture's path reaches the export when a chunk was loaded last.
    for (const auto& [name, size] :
         std::vector<std::pair<std::string, std::size_t>>{{"pic.scr", 6911}, {"pic.chk", 1536}, {"empty.scr", 0}}) {
        ScratchFolder dir;
        writeBytes(dir / name, Bytes(size, 0x80));
        Export gif;
        EXPECT_FALSE(gif.run(dir / name));
        EXPECT_EQ(gif.texts(),
                  std::vector<std::string>{"\nSorry, " + (dir / name) + " doesn't look like a SCR file to me!\n"});
        EXPECT_EQ(filesIn(dir.path()), std::set<std::string>{name}) << name;
    }
}

// The folder "d" has the very name asked for, yet d.scr is read and the GIF is named after it.
TEST(FlashGifCommand, AFolderDoesNotOpenSoTheLookupGoesOn) {
    ScratchFolder dir;
    fs::create_directory(dir / "d");
    writeBytes(dir / "d.scr", screenFile(3));
    Export gif;
    EXPECT_TRUE(gif.run(dir / "d"));
    EXPECT_TRUE(gif.texts().empty());
    EXPECT_EQ(readBytes(dir / "d.gif"), gifOf(screenFile(3)));
}

// Opening a FIFO for reading normally blocks until a writer comes, and none does here, so it is
// part of the test that the run returns at all. The FIFO then gets the same text as an empty file.
TEST(FlashGifCommand, FifoWithoutWriterReadsAsEmptyInsteadOfHanging) {
    ScratchFolder dir;
    const std::string fifo = dir / "pipe.scr";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Export gif;
    EXPECT_FALSE(gif.run(fifo));
    EXPECT_EQ(gif.texts(), std::vector<std::string>{"\nSorry, " + fifo + " doesn't look like a SCR file to me!\n"});
    EXPECT_EQ(filesIn(dir.path()), std::set<std::string>{"pipe.scr"});
}

TEST(FlashGifCommand, OnlyTheFirst6912BytesCountAndAnOldGifIsReplaced) {
    ScratchFolder dir;
    Bytes file = screenFile(4);
    // Adds 88 bytes of 0xFF after the 6912 of the screen.
    file.resize(7000, 0xFF);  // flash bits beyond the screen do not animate it
    writeBytes(dir / "long.scr", file);
    // Bytes of the old file left behind the end of the new GIF would break the comparison below.
    writeBytes(dir / "long.gif", Bytes(100000, 0x55));
    Export gif;
    ASSERT_TRUE(gif.run(dir / "long.scr"));
    const Bytes written = readBytes(dir / "long.gif");
    EXPECT_EQ(written, gifOf(file));
    // The delays of an animation need the extension blocks of GIF89a, so the older signature shows
    // that the picture was taken as a still one.
    EXPECT_EQ(std::string(written.begin(), written.begin() + 6), "GIF87a");
    EXPECT_EQ(filesIn(dir.path()), (std::set<std::string>{"long.gif", "long.scr"}));
}

TEST(FlashGifCommand, AnOutputThatCannotBeMadeGivesTheSystemsReason) {
    struct Case {
        const char* name;
        // Puts something in the way at the output path before the export runs. It returns void
        // because ASSERT_EQ, used in one of the lambdas, leaves its function by a plain return.
        void (*prepare)(const std::string& output);
        std::string reason;
    };
    // The reasons are the system's own texts for a folder opened for writing and for a FIFO opened
    // for writing without waiting while nobody reads it.
    const std::vector<Case> cases = {
        {"a folder", [](const std::string& output) { fs::create_directory(output); }, "Is a directory"},
        {"a FIFO without a reader", [](const std::string& output) { ASSERT_EQ(::mkfifo(output.c_str(), 0600), 0); },
         "No such device or address"},
    };
    for (const Case& c : cases) {
        ScratchFolder dir;
        writeBytes(dir / "pic.scr", screenFile(5));
        c.prepare(dir / "pic.gif");
        Export gif;
        EXPECT_FALSE(gif.run(dir / "pic.scr")) << c.name;
        EXPECT_EQ(gif.texts(), std::vector<std::string>{"Cannot save " + (dir / "pic.gif") + "\n" + c.reason})
            << c.name;
        EXPECT_EQ(filesIn(dir.path()), (std::set<std::string>{"pic.gif", "pic.scr"})) << c.name;
    }
}

// In a child that obeys permission bits even as root, who writes regardless of them.
TEST(FlashGifCommand, AReadOnlyFolderGivesTheSystemsReason) {
    ScratchFolder dir;
    const std::string locked = dir / "locked";
    ASSERT_EQ(::mkdir(locked.c_str(), 0755), 0);
    writeBytes(locked + "/pic.scr", screenFile(6));
    // Without the write bit no file can be made in the folder, but pic.scr can still be read, so
    // the export gets as far as saving.
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    const ChildOutcome outcome = runInChild([&] {
        // This text comes back as the outcome and matches no expected message, so the test fails
        // with the cause named instead of passing or failing for another reason.
        if (!obeyPermissionBits()) return std::string("root's permission overrides are still in force");
        Export gif;
        gif.run(locked + "/pic.scr");
        return gif.texts().empty() ? std::string() : gif.texts().front();
    });
    ::chmod(locked.c_str(), 0755);
    EXPECT_EQ(outcome.text, "Cannot save " + locked + "/pic.gif\nPermission denied");
    EXPECT_EQ(entriesIn(locked), std::vector<std::string>{"pic.scr"});
}

// Where the file-size limit is met depends on stdio's buffer: a GIF smaller
// than it reaches the file only at the close, a larger one while its frames
// are written. Either way the old GIF stays and no temporary file is left.
TEST(FlashGifCommand, ADiskThatFillsUpKeepsTheOldGifWithTheTextOfThePart) {
    struct Case {
        const char* name;
        Bytes screen;
        unsigned long limit;
        std::string text;
    };
    Bytes plain(ScreenImageSize, 0);
    // With an empty bitmap and the same attribute in every cell all pixels are alike, which
    // compresses to a GIF that fits into one buffer.
    std::fill(plain.begin() + ScreenBitmapSize, plain.end(), 0x38);
    const std::vector<Case> cases = {
        {"a small GIF", plain, 200, "\nCannot close GIF file (Error writing to file)\n"},
        {"a large GIF", screenFile(7, true), 4096, "\nCannot compress GIF image (Error writing to file)\n"},
    };
    for (const Case& c : cases) {
        // The limit falls inside the GIF: for the small one, inside one buffer.
        const std::size_t size = gifOf(c.screen).size();
        ASSERT_LT(c.limit, size) << c.name;
        // Keeps each case on its own path. The small GIF and its limit of 200 are both below 4096,
        // so the error waits for the close; the large GIF and its limit are both at or above it,
        // so the error comes while frames are written.
        ASSERT_EQ(size < 4096, c.limit < 4096) << c.name;
        ScratchFolder dir;
        writeBytes(dir / "pic.scr", c.screen);
        writeBytes(dir / "pic.gif", {'o', 'l', 'd'});
        // The export runs in a child under the limit and only its message comes back; the folder
        // is then examined from here.
        const ChildOutcome outcome = runInChild(
            [&] {
                Export gif;
                gif.run(dir / "pic.scr");
                // No message, or more than one, gives a text that matches neither case.
                return gif.texts().size() == 1 ? gif.texts().front() : std::string("not one message");
            },
            {.fileSizeLimit = c.limit});
        EXPECT_EQ(outcome.text, c.text) << c.name;
        EXPECT_EQ(readBytes(dir / "pic.gif"), (Bytes{'o', 'l', 'd'})) << c.name;
        EXPECT_EQ(filesIn(dir.path()), (std::set<std::string>{"pic.gif", "pic.scr"})) << c.name;
    }
}

TEST(FlashGifCommand, MemoryThatRunsOutKeepsTheOldGif) {
    ScratchFolder dir;
    writeBytes(dir / "pic.scr", screenFile(8, true));
    writeBytes(dir / "pic.gif", {'o', 'l', 'd'});
    for (const std::size_t failing : {1u, 2u}) {
        Export gif;
        {
            // The block ends before the texts are read, because building and comparing those
            // strings allocates memory too.
            FailingAllocations noMemory(failing);
            EXPECT_FALSE(gif.run(dir / "pic.scr"));
        }
        // Both values of failing must lead to the same single message.
        EXPECT_EQ(gif.texts(), std::vector<std::string>{"\nCannot compress GIF image (Out of memory!)\n"}) << failing;
        EXPECT_EQ(readBytes(dir / "pic.gif"), (Bytes{'o', 'l', 'd'}));
        EXPECT_EQ(filesIn(dir.path()), (std::set<std::string>{"pic.gif", "pic.scr"}));
    }
}

}  // namespace
}  // namespace blokaro::test
