// `make install` and `make uninstall` under a scratch prefix: the program, its manual page
// and the prefix table, the installed program finding its prefix table, and nothing left.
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
    ASSERT_EQ(std::system(("make -s -C '" VARNO_SOURCE_DIR "' uninstall PREFIX='" + prefix + "'").c_str()), 0);
    for (const char* file : {"/bin/varno", "/share/man/man1/varno.1", "/share/varno/VARNOC.DAT", "/share/varno"})
        EXPECT_NE(access((prefix + file).c_str(), F_OK), 0) << file << " is left";
}

}  // namespace
