// `make install` and `make uninstall` under a scratch prefix: the program, its manual page
// and the prefix table, the installed program finding its prefix table and rebuilding a
// contest directory's one from the country file, and nothing left.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "e2e/shell.h"
#include "platform/headless.h"

namespace {

TEST(Install, ProgramManualPageAndPrefixTableGoInAndOut) {
    const std::string prefix = MakeScratchDirectory("install") + "/usr";
    // What `make install` runs once the build is done.
    ASSERT_EQ(std::system(("cmake --install '" VARNO_BUILD_DIR "' --prefix '" + prefix + "' > /dev/null").c_str()), 0);
    for (const char* file : {"/bin/varno", "/share/man/man1/varno.1", "/share/varno/VARNOC.DAT"})
        EXPECT_EQ(access((prefix + file).c_str(), F_OK), 0) << file;
    std::string help = Output("'" + prefix + "/bin/varno' --help");
    EXPECT_NE(help.find("here: " + prefix + "/share/varno/VARNOC.DAT"), std::string::npos) << help;
    // The installed program refreshes a contest directory's table without a compiler.
    const std::string contest = MakeScratchDirectory("install-contest");
    std::string said = Output("cd '" + contest + "' && '" + prefix +
                              "/bin/varno' --import-cty /usr/share/hamradio-files/cty.dat 2>&1; echo status $?");
    EXPECT_NE(said.find("varno: VARNOC.DAT written from /usr/share/hamradio-files/cty.dat (2023-05-02): 346 entities"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("status 0"), std::string::npos) << said;
    EXPECT_EQ(Output("cmp '" + contest + "/VARNOC.DAT' '" + prefix + "/share/varno/VARNOC.DAT' && echo same"), "same\n");
    ASSERT_EQ(std::system(("make -s -C '" VARNO_SOURCE_DIR "' uninstall PREFIX='" + prefix + "'").c_str()), 0);
    for (const char* file : {"/bin/varno", "/share/man/man1/varno.1", "/share/varno/VARNOC.DAT", "/share/varno"})
        EXPECT_NE(access((prefix + file).c_str(), F_OK), 0) << file << " is left";
}

}  // namespace
