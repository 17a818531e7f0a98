// The script runner as a player of the real binary sees it: exit statuses,
// the failing line named on stderr, nothing but dumps on stdout.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Both streams are kept apart, since the tests want standard output empty while messages go to
// standard error. A status of -1 means no normal exit.
struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

RunResult runScript(const std::string& script) {
    // mkdtemp writes the unique name over the six X in place, so this must be a writable array and
    // not a pointer to a literal.
    char dir[] = "/tmp/mirrapel-runner-XXXXXX";
    EXPECT_NE(mkdtemp(dir), nullptr);
    const std::string base = dir;
    // The temporary stream closes at the end of the statement, so the script is on disk before the
    // binary starts.
    std::ofstream(base + "/s.script") << script;
    const std::string cmd = std::string(MIRRAPEL_BINARY) + " --headless --seed 3 --script " + base +
                            "/s.script >" + base + "/out 2>" + base + "/err";
    RunResult r;
    const int raw = std::system(cmd.c_str());
    // std::system returns a wait status, not the exit code: the code has to be taken out with
    // WEXITSTATUS, which is valid only after a normal exit.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    // Through rdbuf: GCC takes a string built from stream iterators for a
    // possible null dereference once inlined.
    auto slurp = [](const std::string& path) {
        std::ifstream in(path);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    // Both outputs are read before the folder that holds them is removed.
    r.out = slurp(base + "/out");
    r.err = slurp(base + "/err");
    std::system(("rm -rf " + base).c_str());
    return r;
}

TEST(ScriptRunner, ExitStatusAndTheFailingLine) {
    struct Case {
        const char* script;
        int status;
        const char* stderrHas; // empty: nothing required
    };
    const Case cases[] = {
        {"frames 3\nexpect frame == 3\n", 0, ""},
        {"frames 3\nquit\nexpect frame == 99\n", 0, ""},
        {"\n# comment\nexpect frame == 1\n", 1, "s.script:3: expect: frame is 0"},
        {"frames 1\njump 3 4\n", 1, "s.script:2: unknown command 'jump'"},
        {"tap 1 two\n", 1, "s.script:1: bad number"},
        {"click no-such-frame\n", 1, "s.script:1: click: no visible, enabled button shows 'no-such-frame'"},
        {"cell 0 0\n", 1, "s.script:1: cell: the play scene is not running"},
        {"until 0.1 scene == \"play\"\n", 1, "s.script:1: until: scene is"},
        {"wait 1\nexpect frame == 60\n", 0, ""},
        // In the background time passes without frames.
        {"background\nwait 2\nframes 5\nforeground\nexpect frame == 0\n", 0, ""},
        // The controller: attached by the first button (a frame of its own),
        // removed and attached again, one frame each.
        {"expect pad == false\npad x\nexpect pad == true\nexpect frame == 2\n", 0, ""},
        {"pad plug\npad unplug\nexpect pad == false\npad plug\nexpect pad == true\nexpect frame == 3\n", 0, ""},
        {"pad unplug\n", 1, "s.script:1: pad unplug: no controller is attached"},
        {"pad a\npad plug\n", 1, "s.script:2: pad plug: the controller is attached already"},
    };
    for (const Case& c : cases) {
        const RunResult r = runScript(c.script);
        EXPECT_EQ(r.status, c.status) << c.script << r.err;
        EXPECT_NE(r.err.find(c.stderrHas), std::string::npos) << c.script << r.err;
        EXPECT_TRUE(r.out.empty()) << c.script << r.out;
    }
}

TEST(ScriptRunner, DumpToStandardOutputIsOneJsonLinePerDump) {
    const RunResult r = runScript("dump -\nframes 2\ndump -\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto nl = r.out.find('\n');
    ASSERT_NE(nl, std::string::npos);
    // rfind from position 0 can match only at the start, so the output must begin with the first
    // dump. The second is looked for from the first newline on.
    EXPECT_EQ(r.out.rfind("{\"frame\":0,", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("{\"frame\":2,", nl), std::string::npos) << r.out;
    EXPECT_EQ(r.out.back(), '\n');
}

TEST(ScriptRunner, TheGameEndingStopsTheScriptWithStatusZero) {
    // The last expect can never hold and would name its text on standard error. Status 0 without
    // that text shows that the click on bt-ok ended the run first.
    const RunResult r = runScript("until 10 scene == \"menu\"\nwait 1\nkey back\nwait 0.6\nclick bt-ok\n"
                                  "expect scene == \"never reached\"\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("never reached"), std::string::npos) << r.err;
}

} // namespace
