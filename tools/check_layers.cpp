// The layer check that `make test` runs: every quoted include of src/ is read, and the run
// fails on an include that points to a higher layer, on a cycle between folders, and on a
// file outside keyer/ that includes the keyer's private state.
//
// Layers, lowest first (a folder may include its own layer's other folders only where that
// makes no cycle):
//   platform < screen < log < {contest, keyer, config} < {panels, commands, export, cluster}
//   < app < main.cpp
// (panels/ draws what the rules and the tallies of contest/ found.)
//
// Usage: check_layers SRC_DIR    (exit 0 when clean, 1 with one line per fault)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::map<std::string, int> layerOf = {
    {"platform", 0}, {"screen", 1}, {"log", 2},      {"contest", 3}, {"keyer", 3},
    {"config", 3},   {"panels", 4},   {"commands", 4}, {"export", 4}, {"cluster", 4},
    {"app", 5},      {"", 6},
};

// The header that only keyer/ may include: it holds the fields the tick shares.
const std::string privateKeyerHeader = "keyer/keyer_state.h";

struct Include {
    std::string file;    // relative to src/
    int line = 0;
    std::string target;  // as written between the quotes
};

std::string FolderOf(const std::string& relative) {
    size_t slash = relative.find('/');
    return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

std::vector<Include> ReadIncludes(const fs::path& root) {
    std::vector<Include> includes;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        std::string extension = entry.path().extension().string();
        if (extension != ".h" && extension != ".cpp") continue;
        std::string relative = fs::relative(entry.path(), root).generic_string();
        std::ifstream in(entry.path());
        std::string text;
        for (int line = 1; std::getline(in, text); ++line) {
            size_t start = text.find_first_not_of(" \t");
            if (start == std::string::npos || text.compare(start, 8, "#include") != 0) continue;
            size_t open = text.find('"', start);
            size_t close = open == std::string::npos ? open : text.find('"', open + 1);
            if (close == std::string::npos) continue;
            includes.push_back({relative, line, text.substr(open + 1, close - open - 1)});
        }
    }
    return includes;
}

// Folders that include each other round a circle, as "a -> b -> a"; empty when none.
std::vector<std::string> FolderCycles(const std::map<std::string, std::set<std::string>>& edges) {
    std::vector<std::string> cycles;
    std::map<std::string, int> state;  // 0 new, 1 on the path, 2 done
    std::vector<std::string> path;
    std::function<void(const std::string&)> visit = [&](const std::string& folder) {
        state[folder] = 1;
        path.push_back(folder);
        auto found = edges.find(folder);
        if (found != edges.end()) {
            for (const std::string& next : found->second) {
                if (state[next] == 1) {
                    std::string cycle;
                    bool on = false;
                    for (const std::string& step : path) {
                        on = on || step == next;
                        if (on) cycle += step + " -> ";
                    }
                    cycles.push_back(cycle + next);
                } else if (state[next] == 0) {
                    visit(next);
                }
            }
        }
        path.pop_back();
        state[folder] = 2;
    };
    for (const auto& [folder, targets] : edges)
        if (state[folder] == 0) visit(folder);
    return cycles;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: check_layers SRC_DIR\n");
        return 2;
    }
    fs::path root = argv[1];
    int faults = 0;
    std::map<std::string, std::set<std::string>> edges;
    std::vector<Include> includes = ReadIncludes(root);
    for (const Include& include : includes) {
        std::string from = FolderOf(include.file);
        std::string to = FolderOf(include.target);
        if (!fs::exists(root / include.target)) continue;  // not one of ours
        auto fromLayer = layerOf.find(from), toLayer = layerOf.find(to);
        if (fromLayer == layerOf.end() || toLayer == layerOf.end()) {
            std::printf("%s:%d: folder without a layer: %s\n", include.file.c_str(), include.line,
                        (fromLayer == layerOf.end() ? from : to).c_str());
            ++faults;
            continue;
        }
        if (toLayer->second > fromLayer->second) {
            std::printf("%s:%d: includes %s from a higher layer\n", include.file.c_str(),
                        include.line, include.target.c_str());
            ++faults;
        }
        if (include.target == privateKeyerHeader && from != "keyer") {
            std::printf("%s:%d: the keyer's state is reached only through keyer/keyer.h\n",
                        include.file.c_str(), include.line);
            ++faults;
        }
        if (from != to) edges[from].insert(to);
    }
    for (const std::string& cycle : FolderCycles(edges)) {
        std::printf("folder cycle: %s\n", cycle.c_str());
        ++faults;
    }
    std::printf("%zu includes read, %d faults\n", includes.size(), faults);
    return faults == 0 ? 0 : 1;
}
