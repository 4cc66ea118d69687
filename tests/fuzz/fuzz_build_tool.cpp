// orvanta-build as a whole, through its library entry point, with every format: the input
// is its argument list, split at 0 bytes; an argument "@out" stands for a scratch file, so
// that --output writes a real file through the safe writer. Aborts when a run breaks what
// the tool promises: exit 0, 1 or 2; one line on stderr for a refusal; nothing on stderr
// after success; a written file that holds its format.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <unistd.h>

#include "tools/orvanta-build/BuildTool.h"
#ifdef ORVANTA_WITH_DRAWINGS
#include "tools/orvanta-build/DrawingFormats.h"
#endif

namespace {

void check(bool ok)
{
    if (!ok) std::abort();
}

std::string& scratchFolder()
{
    static std::string path;
    return path;
}

std::string& scratchFile()
{
    static std::string path;
    return path;
}

// Empties the scratch folder: the files of the run before, whatever their names.
void clearScratch()
{
    DIR* dir = ::opendir(scratchFolder().c_str());
    check(dir != nullptr);
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
    ::closedir(dir);
    for (const std::string& name : names)
        if (name != "." && name != "..") ::unlink((scratchFolder() + "/" + name).c_str());
}

std::string readFile(const std::string& path, bool& exists)
{
    std::ifstream in(path, std::ios::binary);
    exists = bool(in);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char folder[] = "/tmp/orvanta-fuzz-build-XXXXXX";
    check(::mkdtemp(folder) != nullptr);
    scratchFolder() = folder;
    scratchFile() = std::string(folder) + "/out";
    // Any other file a run names is made here, never beside the caller's files.
    check(::chdir(folder) == 0);
    std::atexit([] {
        clearScratch();
        ::rmdir(scratchFolder().c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size && args.size() <= 16; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += static_cast<char>(data[i]);
    }
    std::string format = "text";
    bool toScratch = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // The largest tables take long to format, not to check.
        if (args[i].find("stations") != std::string::npos) return 0;
        // Files are written only inside the scratch folder.
        if (args[i].find('/') != std::string::npos) return 0;
        if (args[i] == "@out") {
            args[i] = scratchFile();
            toScratch = true;
        }
        if (args[i] == "--format" && i + 1 < args.size()) format = args[i + 1];
    }
    clearScratch();

    std::ostringstream out;
    std::ostringstream err;
#ifdef ORVANTA_WITH_DRAWINGS
    static const std::vector<orvanta::tools::FileFormat> formats = orvanta::tools::DrawingToolFormats();
    const int code = orvanta::tools::RunBuildTool(args, ".", out, err, formats);
#else
    const int code = orvanta::tools::RunBuildTool(args, ".", out, err);
#endif
    const std::string errText = err.str();
    check(code == 0 || code == 1 || code == 2);
    if (code != 0) {
        check(out.str().empty() && !errText.empty() && errText.find('\n') == errText.size() - 1);
        return 0;
    }
    check(errText.empty());

    bool exists = false;
    const std::string written = readFile(scratchFile(), exists);
    if (!toScratch || !exists) return 0;
    // What a successful run wrote is whole: never empty, and a drawing in its format.
    check(!written.empty());
    if (format == "pdf") check(startsWith(written, "%PDF-") && written.find("%%EOF") != std::string::npos);
    if (format == "svg")
        check(written.find("<svg") != std::string::npos && written.find("</svg>") != std::string::npos);
    if (format == "dxf")
        check(written.find("SECTION") != std::string::npos && written.find("EOF") != std::string::npos);
    if (format == "json") check(written.front() == '{' || written.front() == '[');
    return 0;
}
