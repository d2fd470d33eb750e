// make_varnoc: builds the prefix table file VARNOC.DAT from a country file in the cty.dat
// format (contest/country_file.h says which prefixes and exact calls it keeps and how the
// points are given), proves the written text against the source before writing it, and
// warns of each continent override that the table cannot carry.
//
// Usage: make_varnoc [SOURCE [OUTPUT]]; by default /usr/share/hamradio-files/cty.dat
// (Debian's hamradio-files) and the data file of the source tree. Exit status 0 when the file was written, 1 on any fault.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "contest/country_file.h"
#include "contest/prefix_table.h"
#include "platform/files.h"
#include "platform/platform.h"

static bool Fail(const std::string& message) {
    std::fprintf(stderr, "make_varnoc: %s\n", message.c_str());
    return false;
}

static bool ReadSource(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail("cannot read " + path);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

static bool WriteOutput(const std::string& path, const std::string& text) {
    std::filesystem::path output(path);
    std::string directory = output.parent_path().string();
    SetFileDirectory(directory.empty() ? "." : directory);
    try {
        ReplaceFile(output.filename().string(), text);
    } catch (const RunTimeError& error) {
        return Fail(error.Report());
    }
    return true;
}

int main(int argc, char** argv) {
    std::string source = argc > 1 ? argv[1] : "/usr/share/hamradio-files/cty.dat";
    std::string output = argc > 2 ? argv[2] : VARNO_SOURCE_DIR "/data/VARNOC.DAT";
    std::string sourceText, error;
    CountryFile file;
    if (!ReadSource(source, sourceText)) return 1;
    if (!ParseCountryFile(sourceText, file, error)) return Fail(error), 1;
    TableBuild build = BuildTable(file);
    for (const std::string& warning : build.warnings)
        std::fprintf(stderr, "make_varnoc: warning: %s\n", warning.c_str());
    std::printf("make_varnoc: %zu entities, %d prefixes, %d exact calls; the table takes %d "
                "prefixes and %d exact calls (%zu entries); %d exact calls the table cannot carry "
                "looks up otherwise\n",
                file.entities.size(), file.prefixCount, file.exactCount, build.keptPrefixes,
                build.keptExactCalls, build.items.size(), build.exactCallsNotExpressible);
    std::string text;
    std::vector<std::string> faults;
    if (!ProvenTableText(file, build, text, faults)) {
        for (const std::string& fault : faults) Fail(fault);
        return 1;
    }
    std::printf("make_varnoc: lookups of all %d prefixes and of every exact call the table "
                "carries agree with the source\n",
                file.prefixCount);
    if (!WriteOutput(output, text)) return 1;
    std::printf("make_varnoc: wrote %s\n", output.c_str());
    return 0;
}
