// The layer check run on small source trees: it must pass a clean tree and name each kind
// of fault it exists to catch.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/shell.h"

namespace fs = std::filesystem;

namespace {

struct TreeCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // path under src/, contents
    int status;
    const char* said;  // a part of the report, empty for a clean tree
};

// Writes the files into a fresh tree and runs the check on it.
std::pair<int, std::string> CheckTree(const TreeCase& tree) {
    fs::path root = fs::temp_directory_path() / ("varno-layers-" + std::to_string(getpid()));
    fs::remove_all(root);
    for (const auto& [path, contents] : tree.files) {
        fs::create_directories((root / path).parent_path());
        std::ofstream(root / path) << contents;
    }
    std::string report = Output(std::string(VARNO_BUILD_DIR) + "/check_layers " + root.string() +
                                "; echo status=$?");
    fs::remove_all(root);
    size_t at = report.rfind("status=");
    int status = at == std::string::npos ? -1 : std::stoi(report.substr(at + 7));
    return {status, report};
}

}  // namespace

TEST(CheckLayers, CleanTreesPassAndEachFaultIsNamed) {
    const TreeCase cases[] = {
        {"downward includes and a same-layer include",
         {{"platform/a.h", ""},
          {"log/b.h", "#include \"platform/a.h\"\n#include <vector>\n"},
          {"contest/c.cpp", "#include \"log/b.h\"\n#include \"keyer/k.h\"\n"},
          {"keyer/k.h", "#include \"keyer/keyer_state.h\"\n"},
          {"keyer/keyer_state.h", ""},
          {"main.cpp", "#include \"contest/c.h\"\n"}},
         0, ""},
        {"an upward include",
         {{"platform/a.h", "#include \"log/b.h\"\n"}, {"log/b.h", ""}},
         1, "platform/a.h:1: includes log/b.h from a higher layer"},
        {"a cycle within one layer",
         {{"contest/c.h", "#include \"keyer/k.h\"\n"}, {"keyer/k.h", "#include \"contest/c.h\"\n"}},
         1, "folder cycle: contest -> keyer -> contest"},
        {"the keyer's state from outside keyer/",
         {{"keyer/keyer_state.h", ""}, {"app/x.cpp", "\n#include \"keyer/keyer_state.h\"\n"}},
         1, "app/x.cpp:2: the keyer's state is reached only through keyer/keyer.h"},
        {"a folder with no layer",
         {{"gadgets/g.h", "#include \"platform/a.h\"\n"}, {"platform/a.h", ""}},
         1, "folder without a layer: gadgets"},
    };
    for (const TreeCase& tree : cases) {
        SCOPED_TRACE(tree.name);
        auto [status, report] = CheckTree(tree);
        EXPECT_EQ(status, tree.status) << report;
        if (*tree.said) {
            EXPECT_NE(report.find(tree.said), std::string::npos) << report;
        }
    }
}
