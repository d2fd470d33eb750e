// The program's command line, the ways out of a run and what the operator is shown
// after the terminal is restored.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include "app/program.h"
#include "contest/rules2024.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/http_post.h"
#include "platform/platform.h"
#include "platform/video.h"

namespace {

using Args = std::vector<std::string>;

// One accepted command line and the options it must give. The arguments leave out the program
// name. Since every wanted value starts from a default ProgramOptions, a case also checks that the
// options it doesn't mention keep their defaults.
struct GoodCase {
    Args args;
    ProgramOptions wanted;
};

// The parameter is a plain function pointer, so the lambdas passed in must capture nothing. Each
// call changes a fresh default object, and no setting leaks from one case to the next.
ProgramOptions With(void (*change)(ProgramOptions&)) {
    ProgramOptions options;
    change(options);
    return options;
}

TEST(ProgramOptionsParse, AcceptedCommandLines) {
    const GoodCase cases[] = {
        {{}, ProgramOptions{}},
        {{"contest1", "upd"}, With([](ProgramOptions& o) {
             o.parameters = {"contest1", "upd"};
         })},
        {{"--help"}, With([](ProgramOptions& o) { o.help = true; })},
        {{"-h"}, With([](ProgramOptions& o) { o.help = true; })},
        {{"--version"}, With([](ProgramOptions& o) { o.version = true; })},
        {{"--list-ports", "--com", "2=/dev/ttyUSB0"}, With([](ProgramOptions& o) {
             o.listPorts = true;
             o.pins = {{true, 2, "/dev/ttyUSB0"}};
         })},
        {{"--list-districts"}, With([](ProgramOptions& o) { o.listDistricts = true; })},
        {{"TEST", "--com=1=/dev/ttyS0", "--lpt", "1=/dev/parport0"}, With([](ProgramOptions& o) {
             o.parameters = {"TEST"};
             o.pins = {{true, 1, "/dev/ttyS0"}, {false, 1, "/dev/parport0"}};
         })},
        {{"--tone", "none", "TEST"}, With([](ProgramOptions& o) {
             o.tone = "none";
             o.parameters = {"TEST"};
         })},
        {{"--tone=pcspkr"}, With([](ProgramOptions& o) { o.tone = "pcspkr"; })},
        {{"--keylog", "key.txt", "TEST", "UPD"}, With([](ProgramOptions& o) {
             o.keylog = "key.txt";
             o.parameters = {"TEST", "UPD"};
         })},
        {{"--", "-NAME"}, With([](ProgramOptions& o) { o.parameters = {"-NAME"}; })},
    };
    for (const GoodCase& c : cases) {
        ProgramOptions options;
        std::string error;
        std::string line = testing::PrintToString(c.args);
        ASSERT_TRUE(ParseProgramOptions(c.args, options, error)) << line << ": " << error;
        EXPECT_EQ(options.help, c.wanted.help) << line;
        EXPECT_EQ(options.version, c.wanted.version) << line;
        EXPECT_EQ(options.listPorts, c.wanted.listPorts) << line;
        EXPECT_EQ(options.listDistricts, c.wanted.listDistricts) << line;
        EXPECT_EQ(options.parameters, c.wanted.parameters) << line;
        EXPECT_EQ(options.tone, c.wanted.tone) << line;
        EXPECT_EQ(options.keylog, c.wanted.keylog) << line;
        ASSERT_EQ(options.pins.size(), c.wanted.pins.size()) << line;
        for (size_t i = 0; i < options.pins.size(); ++i) {
            EXPECT_EQ(options.pins[i].serial, c.wanted.pins[i].serial) << line;
            EXPECT_EQ(options.pins[i].number, c.wanted.pins[i].number) << line;
            EXPECT_EQ(options.pins[i].device, c.wanted.pins[i].device) << line;
        }
    }
}

TEST(ProgramOptionsParse, RefusedCommandLinesSayWhy) {
    const struct {
        Args args;
        const char* says;
    } cases[] = {
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--compact"}, "unknown option '--compact'"},
        {{"--tone", "loud"}, "--tone wants auto, alsa, pcspkr, bell or none"},
        {{"--tone"}, "'--tone' needs a value"},
        {{"--keylog="}, "'--keylog' needs a value"},
        {{"--com", "5=/dev/ttyS4"}, "--com wants N=DEVICE"},
        {{"--lpt", "1"}, "--lpt wants N=DEVICE"},
        {{"--com", "1=/dev/a", "--com", "1=/dev/b"}, "COM1 is given twice"},
        {{"ONE", "UPD", "THREE"}, "too many parameters ('THREE')"},
    };
    for (const auto& c : cases) {
        ProgramOptions options;
        std::string error;
        EXPECT_FALSE(ParseProgramOptions(c.args, options, error)) << testing::PrintToString(c.args);
        // Only a part of the message is compared, so text around it may change, but the offending
        // option or value has to stay in it. What the options hold after a refusal is not checked.
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

// The cluster's options gather: several nodes, the commands in order, the ages.
TEST(ProgramOptionsParse, ClusterOptionsGather) {
    ProgramOptions options;
    std::string error;
    ASSERT_TRUE(ParseProgramOptions({"--cluster", "dxc.example.net:7300", "--cluster=127.0.0.1",
                                     "--cluster-send", "set/skimmer cw", "--cluster-send=sh/dx",
                                     "--cluster-password", "node.pwd", "--spot-ages", "10:30", "TEST"},
                                    options, error))
        << error;
    ASSERT_EQ(options.cluster.nodes.size(), 2u);
    EXPECT_EQ(options.cluster.nodes[0].host, "dxc.example.net");
    EXPECT_EQ(options.cluster.nodes[0].port, 7300);
    EXPECT_EQ(options.cluster.nodes[1].port, 7373);
    EXPECT_EQ(options.cluster.commands, (std::vector<std::string>{"set/skimmer cw", "sh/dx"}));
    EXPECT_EQ(options.clusterPasswordFile, "node.pwd");
    EXPECT_EQ(options.cluster.password, "") << "the password is read from the file, never taken from the line";
    EXPECT_EQ(options.cluster.skimmerMaxAgeMinutes, 10);
    EXPECT_EQ(options.cluster.humanMaxAgeMinutes, 30);
    EXPECT_EQ(options.parameters, Args{"TEST"});
    ASSERT_TRUE(ParseProgramOptions({"--spot-ages", "5"}, options, error)) << error;
    EXPECT_EQ(options.cluster.skimmerMaxAgeMinutes, 5);
    EXPECT_EQ(options.cluster.humanMaxAgeMinutes, 60);
    for (const Args& refused : {Args{"--spot-ages", "0"}, Args{"--spot-ages", "20:"}, Args{"--spot-ages", "x:60"},
                                Args{"--spot-ages", "1441"}, Args{"--cluster", "host:99999"}}) {
        EXPECT_FALSE(ParseProgramOptions(refused, options, error)) << testing::PrintToString(refused);
        EXPECT_FALSE(error.empty());
    }
}

// The outputs to other programs: --broadcast as often as given, --score-post once with an
// http or https address.
TEST(ProgramOptionsParse, OutputDestinations) {
    ProgramOptions options;
    std::string error;
    ASSERT_TRUE(ParseProgramOptions({"--broadcast", "127.0.0.1", "--broadcast=192.168.1.255:2237", "TEST",
                                     "--score-post", "https://contestonlinescore.com/post/?by=@shack"},
                                    options, error))
        << error;
    ASSERT_EQ(options.broadcasts.size(), 2u);
    EXPECT_EQ(options.broadcasts[0].host, "127.0.0.1");
    EXPECT_EQ(options.broadcasts[0].port, 12060);
    EXPECT_EQ(options.broadcasts[1].host, "192.168.1.255");
    EXPECT_EQ(options.broadcasts[1].port, 2237);
    EXPECT_EQ(options.scorePostUrl, "https://contestonlinescore.com/post/?by=@shack") << "an @ past the host";
    EXPECT_EQ(options.parameters, Args{"TEST"});
    const struct {
        Args args;
        const char* says;
    } refused[] = {
        {{"--broadcast", ":12060"}, "--broadcast ':12060': a host or an address is needed"},
        {{"--broadcast", "host:99999"}, "the port must be a number from 1 to 65535"},
        {{"--score-post", "ftp://board/"}, "--score-post wants an http:// or https:// address"},
        {{"--score-post", "https://OK1XYZ:secret@board/post/"}, "no user or password in the address"},
        {{"--score-post", "http://OK1XYZ@board"}, "they belong in SCORE.PWD"},
        {{"--score-post"}, "'--score-post' needs a value"},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(ParseProgramOptions(c.args, options, error)) << testing::PrintToString(c.args);
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

// A score board account that others may read ends the run before the terminal is taken.
TEST(ProgramCommandLine, AScoreAccountOthersMayReadIsRefusedAtOnce) {
    std::string directory = MakeScratchDirectory("account");
    StartHeadless(directory);
    std::ofstream(directory + "/SCORE.PWD") << "user=OK1XYZ\npassword=pw\n";
    ASSERT_EQ(chmod((directory + "/SCORE.PWD").c_str(), 0644), 0);
    std::string program = "varno", option = "--score-post", url = "http://127.0.0.1:9/", name = "TEST";
    char* argv[] = {program.data(), option.data(), url.data(), name.data(), nullptr};
    testing::internal::CaptureStderr();
    int status = RunProgram(4, argv);
    std::string said = testing::internal::GetCapturedStderr();
    if (!HttpPostBuilt()) GTEST_SKIP() << "built without libcurl";
    EXPECT_EQ(status, usageErrorStatus);
    EXPECT_NE(said.find("SCORE.PWD may be read by others (mode 0644)"), std::string::npos) << said;
    EXPECT_NE(said.find("chmod 600 SCORE.PWD"), std::string::npos) << said;
}

// A file that holds a secret is read only when its owner alone may read it.
TEST(PrivateFile, OnlyAFileOfItsOwnerAloneIsRead) {
    std::string directory = MakeScratchDirectory("private");
    mkdir((directory + "/folder").c_str(), 0700);
    struct Case {
        const char* name;
        int mode;          // -1: not made as a file
        bool read;
        int modeSaid;      // what ReadPrivateFile says of a refused file
    } cases[] = {
        {"owner.pwd", 0600, true, -1},
        {"stricter.pwd", 0400, true, -1},
        {"group.pwd", 0640, false, 0640},
        {"world.pwd", 0604, false, 0604},
        {"missing.pwd", -1, false, -1},
        {"folder", -1, false, -1},
    };
    for (const Case& c : cases) {
        std::string path = directory + "/" + c.name;
        if (c.mode >= 0) {
            std::ofstream(path) << "secret\n";
            ASSERT_EQ(chmod(path.c_str(), static_cast<mode_t>(c.mode)), 0);
        }
        int mode = 12345;
        std::optional<std::string> contents = ReadPrivateFile(path, mode);
        EXPECT_EQ(contents.has_value(), c.read) << c.name;
        if (contents) {
            EXPECT_EQ(*contents, "secret\n") << c.name;
        }
        EXPECT_EQ(mode, c.modeSaid) << c.name;
    }
}

// The cluster node's password comes from a private file; a file others may read, one that
// is missing or one without a password ends the run before the terminal is taken.
TEST(ProgramCommandLine, AClusterPasswordFileOthersMayReadIsRefused) {
    std::string directory = MakeScratchDirectory("clusterpw");
    StartHeadless(directory);
    struct Case {
        const char* contents;  // nullptr: no file
        mode_t mode;
        const char* says;
    } cases[] = {
        {"secret\n", 0644, "may be read by others (mode 0644)"},
        {nullptr, 0600, "cannot read"},
        {"  \nsecret\n", 0600, "holds no password on its first line"},
    };
    for (const Case& c : cases) {
        std::string file = directory + "/node.pwd";
        std::remove(file.c_str());
        if (c.contents) {
            std::ofstream(file) << c.contents;
            ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
        }
        std::string program = "varno", option = "--cluster-password", name = "TEST";
        char* argv[] = {program.data(), option.data(), file.data(), name.data(), nullptr};
        testing::internal::CaptureStderr();
        int status = RunProgram(4, argv);
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, usageErrorStatus) << c.says;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        EXPECT_EQ(said.find("secret"), std::string::npos) << "the password is never said: " << said;
    }
}

TEST(ProgramCommandLine, HelpVersionAndRefusals) {
    std::string program = "varno";
    auto run = [&](Args args) {
        std::vector<char*> argv = {program.data()};
        for (std::string& arg : args) argv.push_back(arg.data());
        return RunProgram(static_cast<int>(argv.size()), argv.data());
    };
    testing::internal::CaptureStdout();
    EXPECT_EQ(run({"--version"}), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "varno 2.2\n");

    testing::internal::CaptureStdout();
    EXPECT_EQ(run({"--help"}), 0);
    std::string help = testing::internal::GetCapturedStdout();
    for (const char* mention : {"varno [NAME [UPD]]", "--list-ports", "--com N=DEVICE",
                                "--lpt N=DEVICE", "--tone", "--keylog FILE", "VARNOC.DAT",
                                "share/varno", "NAME.LOG", "NAME.PAR", "NAME.NOT", "*.SET"})
        EXPECT_NE(help.find(mention), std::string::npos) << mention;

    // The districts the setup form asks for, before any contest exists: every code of both
    // lists, each once, under its list's count.
    testing::internal::CaptureStdout();
    EXPECT_EQ(run({"--list-districts"}), 0);
    const std::string districts = testing::internal::GetCapturedStdout();
    const size_t okAt = districts.find("OK districts (86):\n"), omAt = districts.find("OM districts (79):\n");
    ASSERT_NE(okAt, std::string::npos) << districts;
    ASSERT_NE(omAt, std::string::npos) << districts;
    EXPECT_EQ(districts.find(" \n"), std::string::npos) << "no line ends in a blank";
    std::string words = " " + districts;  // every code a word between blanks, at its place
    std::replace(words.begin(), words.end(), '\n', ' ');
    for (DistrictList list : {DistrictList::ok, DistrictList::om}) {
        for (std::string_view code : DistrictsOf(list)) {
            SCOPED_TRACE(code);
            const size_t at = words.find(" " + std::string(code) + " ");
            ASSERT_NE(at, std::string::npos);
            EXPECT_EQ(words.find(" " + std::string(code) + " ", at + 1), std::string::npos) << "listed once";
            EXPECT_EQ(at > omAt, list == DistrictList::om) << "under its own list";
        }
    }

    testing::internal::CaptureStderr();
    EXPECT_EQ(run({"--frobnicate"}), usageErrorStatus);
    std::string refusal = testing::internal::GetCapturedStderr();
    EXPECT_NE(refusal.find("unknown option '--frobnicate'"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("varno --help"), std::string::npos) << refusal;
}

TEST(ProgramCommandLine, AMissingPrefixTableSaysWhereTheCopyIs) {
    std::string installed = MissingPrefixTableNote("/usr/local/share/varno/VARNOC.DAT");
    EXPECT_NE(installed.find("copy it here from /usr/local/share/varno/VARNOC.DAT"), std::string::npos)
        << installed;
    // An empty path means that no installed copy was found; the note then has to name both make
    // install and the copy in the source tree.
    std::string none = MissingPrefixTableNote("");
    EXPECT_NE(none.find("make install"), std::string::npos) << none;
    EXPECT_NE(none.find("data/VARNOC.DAT"), std::string::npos) << none;
}

// Reads the whole page from the source tree. If the file can't be opened the result is an empty
// string, which the caller has to check.
std::string ManualPage() {
    std::ifstream in(VARNO_SOURCE_DIR "/varno.1");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// An option's name as the manual page's roff writes it: every - as \-.
std::string Roff(std::string_view text) {
    std::string roff;
    for (char c : text) roff += c == '-' ? std::string("\\-") : std::string(1, c);
    return roff;
}

// The manual page and --help come from the same options: each option, its short name and
// the name of its value are in both, the page names no option the program lacks, and both
// give the same exit statuses.
TEST(ManualPage, AgreesWithTheHelp) {
    const std::string page = ManualPage();
    ASSERT_FALSE(page.empty()) << VARNO_SOURCE_DIR "/varno.1";
    const std::string help = UsageText();
    // The bare -- that ends the options is in no table row, yet the pattern below also matches it
    // with nothing behind it, so it is listed by hand.
    std::vector<std::string> names = {"--"};
    for (size_t i = 0; i < programOptionCount; ++i) {
        const ProgramOption& row = programOptions[i];
        names.push_back(row.name);
        SCOPED_TRACE(row.name);
        EXPECT_NE(page.find(Roff(row.name)), std::string::npos);
        if (row.shortName) {
            // The page sets the comma as a separate quoted macro argument. For -h and --help it
            // must contain \-h ", " \-\-help, while the help text has plain -h, --help.
            EXPECT_NE(page.find(Roff(row.shortName) + " \", \" " + Roff(row.name)), std::string::npos);
            EXPECT_NE(help.find(std::string(row.shortName) + ", " + row.name), std::string::npos);
        }
        if (row.valueName) {
            // A value that may be left out follows the name without a blank: --rigctld[=HOST].
            const std::string gap = row.valueOptional ? "" : " ";
            // In the page the blank stands inside the quotes, since roff would otherwise take it
            // as a mere separator between arguments: \-\-keylog " FILE" against --keylog FILE in
            // the help.
            EXPECT_NE(page.find(Roff(row.name) + " \"" + gap + row.valueName + "\""), std::string::npos);
            EXPECT_NE(help.find(std::string(row.name) + gap + row.valueName), std::string::npos);
        }
    }
    // Matches two escaped hyphens and then takes lower-case letters and further escaped hyphens as
    // the name. From \-\-list\-ports the group holds list\-ports, which the loop turns back into
    // --list-ports. An option with a digit or capital in its name would be cut short here.
    const std::regex named(R"(\\-\\-((\\-|[a-z])*))");
    for (auto match = std::sregex_iterator(page.begin(), page.end(), named);
         match != std::sregex_iterator(); ++match) {
        std::string name = "--" + std::regex_replace((*match)[1].str(), std::regex(R"(\\-)"), "-");
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name << " is no option";
    }
    for (const char* status : {"0", "1", "2", "3"}) {
        EXPECT_NE(page.find(std::string(".B ") + status + "\n"), std::string::npos) << status;
        EXPECT_NE(help.find(std::string(status) + " "), std::string::npos) << status;
    }
}

// The README's command lines name only options the program has (a renamed or dropped
// option would send a new user to an error).
TEST(Readme, NamesOnlyOptionsTheProgramHas) {
    std::ifstream in(VARNO_SOURCE_DIR "/README.md");
    std::ostringstream text;
    text << in.rdbuf();
    const std::string readme = text.str();
    ASSERT_FALSE(readme.empty()) << VARNO_SOURCE_DIR "/README.md";
    const std::regex named(R"(varno (--[a-z-]+))");
    int count = 0;
    for (auto match = std::sregex_iterator(readme.begin(), readme.end(), named); match != std::sregex_iterator();
         ++match, ++count) {
        const std::string name = (*match)[1].str();
        EXPECT_TRUE(std::any_of(programOptions, programOptions + programOptionCount,
                                [&](const ProgramOption& row) { return name == row.name; }))
            << name << " is no option";
    }
    EXPECT_GE(count, 4) << "--help, --list-districts, --list-ports and --list-rigs are named";
}

// `man ./varno.1` shows it: groff formats it without a warning.
TEST(ManualPage, Renders) {
    // With -z groff prints no formatted page, -ww turns on all warnings, and 2>&1 sends them into
    // the pipe, so whatever is read is a complaint.
    FILE* pipe = popen("groff -man -Tutf8 -ww -z " VARNO_SOURCE_DIR "/varno.1 2>&1", "r");
    ASSERT_NE(pipe, nullptr);
    std::string warnings;
    char buffer[512];
    for (size_t count; (count = fread(buffer, 1, sizeof buffer, pipe)) > 0;) warnings.append(buffer, count);
    // The pipe is read to its end before this, so groff can't block on a full pipe. The status is
    // also nonzero when the shell finds no groff, hence the hint.
    EXPECT_EQ(pclose(pipe), 0) << "groff (package groff-base) is needed";
    EXPECT_EQ(warnings, "");
}

// Every way out of a run gives its status and releases the hardware (the tone silenced).
class RunWaysOut : public ::testing::Test {
protected:
    void SetUp() override { StartHeadless(MakeScratchDirectory("ways-out")); }
    // Looks only at the last recorded tone, where 0 Hz is silence. An empty record counts as a
    // failure, so a test must sound a tone before the run.
    bool ToneSilencedLast() const {
        return !headless.tones.empty() && headless.tones.back().hz == 0;
    }
};

TEST_F(RunWaysOut, StatusAndReleaseOnEveryWay) {
    const struct {
        const char* way;
        std::function<void()> body;
        int status;
        const char* report;
    } cases[] = {
        {"returns", [] {}, 0, ""},
        {"ProgramEnd", [] { throw ProgramEnd{3}; }, 3, ""},
        {"KeyScriptEnded", [] { throw KeyScriptEnded{}; }, scriptEndedStatus, ""},
        {"RunTimeError",
         [] {
             // 28 is ENOSPC on Linux, and the wanted report ends in the system's text for it.
             throw RunTimeError{"write", "TEST.LOG", 28, {}};
         },
         1, "Run-time error: write TEST.LOG: No space left on device"},
    };
    for (const auto& c : cases) {
        // The case before ends with a silenced tone. Clearing the record and sounding 700 Hz makes
        // sure the final 0 comes from this run.
        headless.tones.clear();
        SetPlatformTone(700);
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunGuarded(c.body), c.status) << c.way;
        std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(LastEndReport(), c.report) << c.way;
        // An empty report would be found in any output, so the printed text is checked only where
        // one is wanted.
        if (*c.report) {
            EXPECT_NE(printed.find(c.report), std::string::npos) << c.way;
        }
        EXPECT_TRUE(ToneSilencedLast()) << c.way;
    }
}

TEST_F(RunWaysOut, EndRequestRunsTheOrderlyEnd) {
    // Puts text on the first row, so that the blank row wanted afterwards shows that the end
    // really cleared it.
    WriteText("CQ CQ TEST");
    SetPlatformTone(700);
    EXPECT_EQ(RunGuarded([] { throw EndRequested{}; }), 0);
    EXPECT_EQ(LastEndReport(), "");
    EXPECT_EQ(ScreenRow(1), std::string(80, ' ')) << "the orderly end clears the screen";
    EXPECT_TRUE(ToneSilencedLast());
}

TEST_F(RunWaysOut, LastScreenLineIsTheMessageLeftOnScreen) {
    // A message ended with a line end: the cursor stands on the empty line below it.
    WriteText("File VARNOC.DAT missing - proram aborted...");
    EndLine();
    EXPECT_EQ(LastScreenLine(), "File VARNOC.DAT missing - proram aborted...");

    // Written in a framed window without a line end: only the window's own cells count.
    ResetCells();
    // These cells count from 0 while the window below counts from 1. The frame thus stands in
    // columns 10 and 42, just outside the window's columns 11 to 41, and ClearWindow leaves it
    // alone.
    for (int row = 4; row <= 10; ++row) {
        WriteCell(9, row, Cell{0xBA, 0x0B});
        WriteCell(41, row, Cell{0xBA, 0x0B});
    }
    SetWindow(11, 5, 41, 11);
    ClearWindow();
    MoveCursor(1, 3);
    // The 26 characters fit the 31 columns of the window, so the cursor stays on the message's own
    // row, unlike in the first case.
    WriteText("Program aborted by user...");
    EXPECT_EQ(LastScreenLine(), "Program aborted by user...");

    // The orderly end clears the screen: nothing to show.
    ResetConsole();
    ClearWindow();
    EXPECT_EQ(LastScreenLine(), "");
}

}  // namespace

namespace {

TEST(ProgramOptionsParse, KeyerChoicesAndEnterSendsMessage) {
    using Kind = KeyerChoice::Kind;
    const struct {
        Args args;
        Kind kind;
        const char* device;
        const char* host;
        int port;
        bool esm;
    } cases[] = {
        {{"TEST"}, Kind::line, "", "localhost", 6789, false},
        {{"--winkeyer", "/dev/ttyUSB0", "TEST"}, Kind::winkeyer, "/dev/ttyUSB0", "localhost", 6789, false},
        {{"--cwdaemon", "TEST"}, Kind::cwdaemon, "", "localhost", 6789, false},
        {{"--cwdaemon", "shack:7000", "TEST"}, Kind::cwdaemon, "", "shack", 7000, false},
        {{"--cwdaemon=:6790"}, Kind::cwdaemon, "", "localhost", 6790, false},
        {{"--cwdaemon=pi"}, Kind::cwdaemon, "", "pi", 6789, false},
        {{"--cwdaemon=[::1]"}, Kind::cwdaemon, "", "[::1]", 6789, false},
        {{"--rigctld", "--rig-keyer", "--esm"}, Kind::rig, "", "localhost", 6789, true},
        {{"--esm", "TEST"}, Kind::line, "", "localhost", 6789, true},
    };
    for (const auto& c : cases) {
        ProgramOptions options;
        std::string error;
        std::string line = testing::PrintToString(c.args);
        if (c.kind == Kind::rig && !RigSupportBuilt()) continue;
        ASSERT_TRUE(ParseProgramOptions(c.args, options, error)) << line << ": " << error;
        EXPECT_EQ(options.keyer.kind, c.kind) << line;
        EXPECT_EQ(options.keyer.device, c.device) << line;
        EXPECT_EQ(options.keyer.host, c.host) << line;
        EXPECT_EQ(options.keyer.port, c.port) << line;
        EXPECT_EQ(options.esm, c.esm) << line;
    }
}

TEST(ProgramOptionsParse, KeyerRefusalsSayWhy) {
    const struct {
        Args args;
        const char* says;
    } cases[] = {
        {{"--winkeyer", "/dev/ttyUSB0", "--cwdaemon"}, "one keyer at a time"},
        {{"--rig-keyer", "TEST"}, "--rig-keyer keys through the radio: name it with --rig or --rigctld"},
        {{"--cwdaemon=host:port"}, "--cwdaemon wants [HOST][:PORT], not 'host:port'"},
        {{"--winkeyer"}, "'--winkeyer' needs a value"},
    };
    for (const auto& c : cases) {
        ProgramOptions options;
        std::string error;
        EXPECT_FALSE(ParseProgramOptions(c.args, options, error)) << testing::PrintToString(c.args);
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

}  // namespace
