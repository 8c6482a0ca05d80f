// Any bytes as a Windows registry hive: opened by hivex (read-only) as a single hive file and as every
// hive of a Windows installation's folder (so Select, ProfileList and the classes merge read it too),
// then walked with each kind of search and exported as a .reg file. Nothing may crash, hang or grow
// without bound.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/registry/offline_registry.h"
#include "registry/reg_export.h"
#include "registry/registry_walk.h"

using namespace corvid;

namespace {

std::string g_root;

void RemoveWindowsFolder() {
    for (const char* link : {"/Windows/System32/config/SOFTWARE", "/Windows/System32/config/SYSTEM",
                             "/Windows/System32/config/SAM", "/Windows/System32/config/SECURITY",
                             "/Windows/System32/config/DEFAULT", "/Users/fuzz/NTUSER.DAT"})
        ::unlink((g_root + link).c_str());
    for (const char* dir :
         {"/Users/fuzz", "/Users", "/Windows/System32/config", "/Windows/System32", "/Windows", ""})
        ::rmdir((g_root + dir).c_str());
}

// A Windows folder whose hive files are all links to the input file, made once per process.
std::string WindowsFolderOver(const std::string& input) {
    static const std::string root = [&] {
        std::string base = "/tmp/corvid-hive-fuzz-XXXXXX";
        if (!::mkdtemp(base.data())) std::abort();
        const std::string config = base + "/Windows/System32/config";
        for (const std::string& dir :
             {base + "/Windows", base + "/Windows/System32", config, base + "/Users", base + "/Users/fuzz"})
            ::mkdir(dir.c_str(), 0700);
        for (const char* name : {"SOFTWARE", "SYSTEM", "SAM", "SECURITY", "DEFAULT"})
            if (::symlink(input.c_str(), (config + "/" + name).c_str()) != 0) std::abort();
        if (::symlink(input.c_str(), (base + "/Users/fuzz/NTUSER.DAT").c_str()) != 0) std::abort();
        g_root = base;
        std::atexit(RemoveWindowsFolder);
        return base;
    }();
    return root;
}

std::size_t SearchAll(const TRegistry& registry, std::string_view text) {
    std::size_t seen = 0;
    TRegSearchRequest requests[3];
    requests[0].Text = "";
    requests[1].Mode = TRegSearchMode::ValueName;
    requests[1].Text = text.empty() ? "a" : std::string(text);
    requests[2].Mode = TRegSearchMode::StringData;
    requests[2].Text = text.empty() ? "a" : std::string(text);
    for (const TRegSearchRequest& r : requests) {
        TRegCancel cancel;
        TRegWalkResult result = RunRegistrySearch(registry, AllHives(), r, cancel, {});
        fuzz::Require(result.Hits.Size() == result.HitCount, "every hit kept");
        seen += result.Hits.Size();
        if (&r == &requests[0]) {
            std::vector<std::string> paths = HitKeyPaths(result.Hits);
            if (paths.size() > 200) paths.resize(200);
            seen += RegExportBytes(registry, paths).size();
        }
    }
    return seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string path = fuzz::WriteInputFile(bytes, ".hive");
    const std::string_view text = bytes.substr(0, std::min<std::size_t>(size, 4));
    std::size_t seen = 0;

    const TOfflineLoad single = LoadHiveFileRegistry(path);
    fuzz::Require(static_cast<bool>(single.Registry) != !single.Error.empty(), "a registry or an error");
    if (single.Registry) seen += SearchAll(*single.Registry, text);

    const TOfflineLoad windows = LoadWindowsRegistry(WindowsFolderOver(path), "");
    if (windows.Registry) seen += SearchAll(*windows.Registry, text);
    return seen == 0xFFFFFFFF ? 1 : 0;
}
