// No command destroys what it reads: an OUTPUT that is an INPUT (also
// through a link), a batch output that leads to an input or to another
// output, an OUTPUT named for another kind of file, a split NAME that names
// no file, and an import over the last frame of a shell's glob.
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "cli_runner.h"
#include "fixtures.h"

namespace blokaro::test {
namespace {

// The first newline must also be the last character: "a\n" gives 1 == 1, "a\nb\n" gives 1 against
// 3. The test for empty text is needed because size() - 1 would wrap round to npos, which is also
// what find returns there.
bool isOneLine(const std::string& text) { return !text.empty() && text.find('\n') == text.size() - 1; }

class CliProtection : public ::testing::Test {
protected:
    // Runs before each test, in a folder of its own, so a test may overwrite these files without
    // affecting the next one.
    void SetUp() override {
        writeBytes(screen, bytesOf(patternScreen()));
        writeBytes(chunk, bytesOf(patternChunk()));
        writeBytes(data, bytesOf(patternScreen()));  // a screen by its size
    }
    // Must stay above the three paths: members are initialised in the order of declaration, and
    // the paths are built from the folder.
    ScratchFolder folder;
    const std::string screen = folder / "s.scr";
    const std::string chunk = folder / "c.chk";
    const std::string data = folder / "sp.dat";
};

TEST_F(CliProtection, AnOutputThatIsAnInputIsRefusedAndKept) {
    // The link's target is relative to the folder that holds the link, so it leads to the fixture
    // whatever the working directory is.
    ASSERT_EQ(::symlink("s.scr", (folder / "link.chk").c_str()), 0);
    ASSERT_EQ(::symlink("s.scr", (folder / "link.png").c_str()), 0);
    // A hard link is a second name for the same file, with no link to follow. Comparing path
    // texts, even resolved ones, would not show that hard.scr is c.chk.
    ASSERT_EQ(::link(chunk.c_str(), (folder / "hard.scr").c_str()), 0);
    ASSERT_EQ(::link(chunk.c_str(), (folder / "hard.bin").c_str()), 0);
    // The cases reach an input by its own name, by a symbolic link, by a hard link, through
    // --colours-from, and by the name that split builds: NAME "sp" gives sp.dat, which is the
    // picture being split. The import row shows that --force does not lift the refusal.
    const struct {
        std::vector<std::string> arguments;
        std::string output;  // as the message names it
        std::string input;
    } cases[] = {
        {{"to-screen", screen, screen}, screen, screen},
        {{"to-chunk", chunk, chunk}, chunk, chunk},
        {{"to-chunk", screen, folder / "link.chk"}, folder / "link.chk", screen},
        {{"to-screen", chunk, folder / "hard.scr"}, folder / "hard.scr", chunk},
        {{"to-screen", "--colours-from=" + screen, chunk, screen}, screen, screen},
        {{"preview", screen, folder / "link.png"}, folder / "link.png", screen},
        {{"split", data, folder / "sp"}, folder / "sp.dat", data},
        {{"export", chunk, folder / "hard.bin"}, folder / "hard.bin", chunk},
        {{"import", "--force", screen, folder / "link.chk"}, folder / "link.chk", screen},
    };
    for (const auto& c : cases) {
        const CliRun run = runCli(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.arguments[0];
        EXPECT_EQ(run.err, "blokaro-cli " + c.arguments[0] + ": OUTPUT '" + c.output + "' is the input '" + c.input +
                               "'; it would be destroyed\n");
        // All three fixtures are read after each command and are not written again between cases,
        // so damage to a file the message does not mention is noticed too.
        EXPECT_EQ(readBytes(screen), bytesOf(patternScreen())) << c.arguments[0];
        EXPECT_EQ(readBytes(chunk), bytesOf(patternChunk())) << c.arguments[0];
        EXPECT_EQ(readBytes(data), bytesOf(patternScreen())) << c.arguments[0];
    }
    // The list holds the fixtures and the links made above and nothing else, so a refused command
    // may not leave a partial or temporary output behind.
    EXPECT_EQ(folder.entries(),
              (std::vector<std::string>{"c.chk", "hard.bin", "hard.scr", "link.chk", "link.png", "s.scr", "sp.dat"}));
}

// An edit keeps the kind of picture, so it may write over its input.
TEST_F(CliProtection, AnEditMayReplaceItsOwnInput) {
    ScreenImage edited = patternScreen();
    // Only the bitmap bytes are inverted; the attributes after ScreenBitmapSize stay as they were.
    // The operator ~ works on int, so the cast brings the result back to one byte: 0x0F becomes
    // 0xF0.
    for (std::size_t i = 0; i < ScreenBitmapSize; ++i) edited[i] = static_cast<std::uint8_t>(~edited[i]);
    const CliRun run = runCli({"edit", "--invert-data", screen, screen});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(readBytes(screen), bytesOf(edited));
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"c.chk", "s.scr", "sp.dat"}));

    // So may each file of a batch, but not another input's.
    const CliRun batch = runCli({"edit", "--invert-data", "--output-dir=" + folder.path().string(), screen});
    EXPECT_EQ(batch.exitCode, 0) << batch.err;
    // The file was already inverted by the first edit, so a second inversion gives the original
    // again. A batch that wrote nothing would leave the inverted data and fail here.
    EXPECT_EQ(readBytes(screen), bytesOf(patternScreen()));
    // In a batch, t.dat is written as t.scr. That name now leads to s.scr, which is the other
    // input, so this edit would write over a file that is not its own.
    ASSERT_EQ(::symlink("s.scr", (folder / "t.scr").c_str()), 0);
    writeBytes(folder / "t.dat", bytesOf(patternScreen()));
    const CliRun other =
        runCli({"edit", "--invert-data", "--output-dir=" + folder.path().string(), screen, folder / "t.dat"});
    EXPECT_EQ(other.exitCode, 2);
    // Only the first line of stderr is compared, so text may follow the message.
    EXPECT_EQ(other.err.substr(0, other.err.find('\n')), "blokaro-cli edit: OUTPUT '" + folder / "t.scr" +
                                                             "' is the input '" + screen + "'; it would be destroyed");
    // The output of s.scr itself would have been allowed, yet the file is unchanged: one bad
    // output stops the whole batch before anything is written.
    EXPECT_EQ(readBytes(screen), bytesOf(patternScreen()));
}

TEST_F(CliProtection, BatchOutputsAreComparedByTheFilesTheyLeadTo) {
    const std::string out = folder / "o";
    std::filesystem::create_directory(out);
    writeBytes(folder / "b.chk", bytesOf(patternChunk()));
    // Three bytes cannot be mistaken for a screen, so any write that goes through a link to this
    // file shows in its content.
    writeBytes(folder / "old.scr", {1, 2, 3});
    // The link is made inside the output folder and leadsTo is relative to that folder. An empty
    // problem marks the case whose exact message is left open; for it, only the word "would" is
    // looked for.
    const struct {
        const char* link;
        const char* leadsTo;
        std::vector<std::string> inputs;
        std::string problem;
    } cases[] = {
        // The output of c.chk would be o/c.scr, a link to the input itself.
        {"c.scr",
         "../c.chk",
         {chunk},
         "OUTPUT '" + out + "/c.scr' is the input '" + chunk + "'; it would be destroyed"},
        // a's output o/a.scr is a link to o/b.scr, b's output: one would lose the other.
        {"c.scr",
         "b.scr",
         {chunk, folder / "b.chk"},
         "'" + chunk + "' and '" + folder / "b.chk" + "' would both write '" + out + "/b.scr' (as '" + out +
             "/c.scr', the same file)"},
        // Both lead to one existing file outside the folder.
        {"c.scr", "../old.scr", {chunk, folder / "old.chk"}, ""},
    };
    for (const auto& c : cases) {
        // Removing the folder also removes the link of the previous case. remove_all deletes a
        // symbolic link itself and does not follow it, so c.chk and old.scr outside the folder
        // survive.
        std::filesystem::remove_all(out);
        std::filesystem::create_directory(out);
        // symlink does not need its target to exist. In the second case o/b.scr is not there yet,
        // so the clash has to be found from where the link leads, not from an existing file.
        ASSERT_EQ(::symlink(c.leadsTo, (out + "/" + c.link).c_str()), 0);
        // The third case needs a second link, so that the outputs of c.chk and old.chk both end at
        // ../old.scr. That file is no input, so the refusal can only come from the two outputs
        // meeting.
        if (c.problem.empty()) {
            ASSERT_EQ(::symlink("../old.scr", (out + "/old.scr").c_str()), 0);
            writeBytes(folder / "old.chk", bytesOf(patternChunk()));
        }
        std::vector<std::string> arguments{"to-screen", "--output-dir=" + out};
        arguments.insert(arguments.end(), c.inputs.begin(), c.inputs.end());
        const CliRun run = runCli(arguments);
        EXPECT_EQ(run.exitCode, 2) << c.leadsTo;
        if (!c.problem.empty()) {
            EXPECT_EQ(run.err.substr(0, run.err.find('\n')), "blokaro-cli to-screen: " + c.problem);
        }
        EXPECT_NE(run.err.find("would"), std::string::npos) << run.err;
        EXPECT_EQ(readBytes(chunk), bytesOf(patternChunk()));
        // In the third case this file is the shared target, so it also proves that neither of the
        // two outputs was written before the refusal.
        EXPECT_EQ(readBytes(folder / "old.scr"), (Bytes{1, 2, 3}));
        EXPECT_FALSE(std::filesystem::exists(folder / "b.scr"));
    }
    // A link to a file no input is stays the save's way to its target, as a shell's '>' treats it.
    std::filesystem::remove_all(out);
    std::filesystem::create_directory(out);
    ASSERT_EQ(::symlink("../old.scr", (out + "/c.scr").c_str()), 0);
    const CliRun run = runCli({"to-screen", "--output-dir=" + out, chunk});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The three bytes have grown to a full screen, which shows that the save went through the link
    // to its target.
    EXPECT_EQ(readBytes(folder / "old.scr").size(), ScreenImageSize);
    // A save that renamed a new file over the output path would have put a regular file in place
    // of the link.
    EXPECT_TRUE(std::filesystem::is_symlink(out + "/c.scr"));
}

TEST_F(CliProtection, AnOutputNamedForAnotherKindIsAUsageError) {
    // This output exists beforehand, unlike the other refused ones, so the case also shows that a
    // refusal leaves an existing file alone.
    writeBytes(folder / "pic.png", {0x89, 'P', 'N', 'G'});
    // A refused row names the output for a raster picture or for the other kind of Spectrum data,
    // in mixed case too. An extension that stands for no other kind, such as .dat, or no extension
    // at all is accepted.
    const struct {
        std::vector<std::string> arguments;
        bool refused;
    } cases[] = {
        {{"to-chunk", screen, folder / "pic.png"}, true},
        {{"to-chunk", screen, folder / "x.JPG"}, true},
        {{"to-chunk", screen, folder / "x.jpeg"}, true},
        {{"to-chunk", screen, folder / "x.gif"}, true},
        {{"to-chunk", screen, folder / "x.Bmp"}, true},
        {{"to-chunk", screen, folder / "x.scr"}, true},
        {{"to-screen", chunk, folder / "x.CHK"}, true},
        {{"to-screen", chunk, folder / "x.png"}, true},
        {{"edit", "--invert", chunk, folder / "x.scr"}, true},
        {{"edit", "--optimize", screen, folder / "x.chk"}, true},
        {{"edit", "--optimize", screen, folder / "x.bmp"}, true},
        {{"to-chunk", screen, folder / "plain"}, false},
        {{"to-chunk", screen, folder / "x.dat"}, false},
        {{"to-screen", chunk, folder / "x.scr"}, false},
        {{"edit", "--invert", chunk, folder / "x.chk"}, false},
        {{"to-chunk", screen, "/dev/stdout"}, false},
    };
    for (const auto& c : cases) {
        const CliRun run = runCli(c.arguments);
        const std::string& output = c.arguments.back();
        if (c.refused) {
            EXPECT_EQ(run.exitCode, 2) << output;
            // rfind with position 0 can match only at the start of the text, so this tests for a
            // prefix and leaves the rest of the message open.
            EXPECT_EQ(
                run.err.rfind(
                    "blokaro-cli " + c.arguments[0] + ": OUTPUT '" + output + "' is named for another kind of file", 0),
                0u)
                << run.err;
            // pic.png is excepted because the test made it; the other refused outputs must not
            // have been created. Its content is checked after the loop.
            EXPECT_FALSE(std::filesystem::exists(output) && output != folder / "pic.png") << output;
        } else {
            EXPECT_EQ(run.exitCode, 0) << output << ": " << run.err;
        }
    }
    EXPECT_EQ(readBytes(folder / "pic.png"), (Bytes{0x89, 'P', 'N', 'G'}));
}

TEST_F(CliProtection, SplitNeedsANameToAddItsExtensionsTo) {
    std::filesystem::create_directory(folder / "d");
    // None of these ends in a file name: they are empty, end in a slash, or end in a dot name.
    // Adding an extension to "d/" would give a hidden file such as "d/.scr".
    for (const std::string& name :
         {std::string(), folder / "d/", std::string("."), std::string(".."), folder / "d/.", folder / "d/.."}) {
        // The command runs inside d, so the relative names "", "." and ".." stay within the
        // scratch folder, and a file written by mistake shows in one of the two listings below.
        const CliRun run = runCli({"split", screen, name}, inFolder(folder / "d"));
        EXPECT_EQ(run.exitCode, 2) << name;
        EXPECT_EQ(run.err.rfind("blokaro-cli split: NAME must end in a file name", 0), 0u) << run.err;
        EXPECT_TRUE(entriesIn(folder / "d").empty()) << name;
        // The parent is listed as well because ".." and "d/.." lead to it.
        EXPECT_EQ(folder.entries(), (std::vector<std::string>{"c.chk", "d", "s.scr", "sp.dat"})) << name;
    }
}

// blokaro-cli import f*.png: the shell makes the last frame OUTPUT.
TEST_F(CliProtection, ImportKeepsAnExistingPictureUnlessForced) {
    std::vector<std::string> frames;
    for (int i = 0; i < 5; ++i) {
        PreviewImage frame;
        // Each frame sets a different element, at 0, 3000, 6000, 9000 and 12000, so the five
        // pictures differ and an overwritten last frame can be told from its old content.
        frame.pixels[static_cast<std::size_t>(i * 3000)] = 0xFF;
        frames.push_back(folder / ("f0" + std::to_string(i) + ".png"));
        writeBytes(frames.back(), exportedBytes(frame, RasterFormat::Png));
    }
    const Bytes lastFrame = readBytes(frames.back());
    // These are the words the command gets once the shell has expanded the glob: f00 to f03 become
    // the inputs and f04.png the output.
    std::vector<std::string> glob{"import"};
    glob.insert(glob.end(), frames.begin(), frames.end());

    CliRun run = runCli(glob);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(isOneLine(run.err)) << run.err;
    EXPECT_EQ(run.err, "blokaro-cli import: OUTPUT '" + frames.back() +
                           "' is a PNG picture that import reads; give --force to replace it\n");
    EXPECT_EQ(readBytes(frames.back()), lastFrame);

    // Known by its content, not its name: a BMP named .chk is kept too; chunk data there is not a picture.
    writeBytes(folder / "frames.chk", exportedBytes(PreviewImage{}, RasterFormat::Bmp));
    // The extension is right for an import, so the refusal rests on the BMP data found in the
    // file. Chunk data under the same name is then replaced without --force.
    run = runCli({"import", frames[0], folder / "frames.chk"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("is a BMP picture"), std::string::npos) << run.err;
    writeBytes(folder / "frames.chk", bytesOf(patternChunk()));
    run = runCli({"import", frames[0], folder / "frames.chk"});
    EXPECT_EQ(run.exitCode, 0) << run.err;

    // An OUTPUT that is one of the INPUTs is refused even with --force.
    run = runCli({"import", "--force", frames[0], frames.back(), frames.back()});
    // The last frame is given both as input and as output here. --force covers the replacing of a
    // picture, not the destruction of an input.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "blokaro-cli import: OUTPUT '" + frames.back() + "' is the input '" + frames.back() +
                           "'; it would be destroyed\n");
    EXPECT_EQ(readBytes(frames.back()), lastFrame);
    // The option goes right after the command word. The last word is then changed to out.png, a
    // copy of the last frame that is not among the inputs, so this time --force is enough.
    glob.insert(glob.begin() + 1, "--force");
    glob.back() = folder / "out.png";
    writeBytes(folder / "out.png", lastFrame);
    run = runCli(glob);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Differing from the old content proves that the file was replaced; an exit code of 0 alone
    // would not.
    EXPECT_NE(readBytes(folder / "out.png"), lastFrame);
}

}  // namespace
}  // namespace blokaro::test
