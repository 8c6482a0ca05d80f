// The registry search without a window, timed in one process: parsing each file of a prefix (from
// memory, so the disk does not count), the loader's first and second load (the second finds
// nothing changed and parses nothing), and a key-name, a value-name and a data search over
// HKEY_LOCAL_MACHINE, as the Search Registry page runs them.
//
//   bench_reg PREFIX [REPEATS=5]
//   bench_reg --keep PREFIX [TEXT]
//
// With --keep, one key-name search for TEXT (default: every key) over HKEY_LOCAL_MACHINE whose
// hits are kept in a result list as the page keeps them; it prints the resident memory after the
// load, the peak after the search and the search's time. Run it in a process of its own: the peak
// is the process's.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "registry/registry_walk.h"
#include "registry/results_model.h"

using namespace corvid;

namespace {

double Seconds(const std::function<void()>& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// A line of /proc/self/status in MB ("VmRSS", "VmHWM").
double StatusMegabytes(const std::string& field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::atof(line.c_str() + field.size() + 1) / 1024.0;
    }
    return 0;
}

int KeepHits(const std::string& prefix, const std::string& text) {
    TRegistryLoader loader;
    std::shared_ptr<const TRegistry> registry = loader.Load(prefix);
    const double loaded = StatusMegabytes("VmRSS");
    // The parse's own peak is not the search's: the kernel starts the peak again from here.
    std::ofstream("/proc/self/clear_refs") << "5";
    TRegResultsModel model;
    TRegSearchRequest request;
    request.Text = text;
    const double seconds = Seconds([&] {
        TRegCancel cancel;
        TRegWalkHooks hooks;
        hooks.OnHits = [&](TRegHits&& batch) { model.AppendHits(batch); };
        RunRegistrySearch(*registry, THive::LocalMachine, request, cancel, hooks);
    });
    const double held = StatusMegabytes("VmRSS"), peak = StatusMegabytes("VmHWM");
    const auto hits = static_cast<std::size_t>(model.rowCount());
    std::printf(
        "kept key search '%s': %zu hits in %.3f s; resident after the load %.1f MB, after the search "
        "%.1f MB (%.0f bytes a hit), peak during the search %.1f MB\n",
        text.c_str(), hits, seconds, loaded, held,
        hits ? (held - loaded) * 1048576.0 / static_cast<double>(hits) : 0.0, peak);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "--keep") return KeepHits(argv[2], argc > 3 ? argv[3] : "");
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PREFIX [REPEATS=5]\n       %s --keep PREFIX [TEXT]\n", argv[0],
                     argv[0]);
        return 2;
    }
    const std::string prefix = argv[1];
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    std::printf("parsing (from memory, median of %d):\n", repeats);
    for (const char* name : {"system.reg", "user.reg", "userdef.reg"}) {
        std::ifstream in(prefix + "/" + name, std::ios::binary);
        if (!in) continue;
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string bytes = ss.str();
        std::vector<double> times;
        TRegFile file;
        for (int i = 0; i < repeats; ++i) times.push_back(Seconds([&] { file = ParseRegFile(bytes); }));
        const double t = Median(times);
        const double mb = static_cast<double>(bytes.size()) / 1e6;
        std::printf("  %-12s %8.1f MB  %9zu keys  %7.3f s  %7.1f MB/s  %6.1f MB held (keys)\n", name, mb,
                    file.KeyCount(), t, mb / t, static_cast<double>(file.MemoryBytes()) / 1e6);
    }

    TRegistryLoader loader;
    std::shared_ptr<const TRegistry> registry;
    const double firstLoad = Seconds([&] { registry = loader.Load(prefix); });
    const double secondLoad = Seconds([&] { registry = loader.Load(prefix); });
    std::printf("loader: first load %.3f s (files parsed: 3), second load %.6f s (files parsed: %d in all)\n",
                firstLoad, secondLoad, loader.FilesParsed());
    if (!registry->Notes().empty()) std::printf("  notes: %s\n", registry->StatusText().c_str());

    struct Search {
        const char* Name;
        TRegSearchRequest Request;
    };
    std::vector<Search> searches(4);
    searches[0] = {"key names, 'service'", {}};
    searches[0].Request.Text = "service";
    searches[1] = {"key names, all keys", {}};
    searches[2] = {"value names, 'path'", {}};
    searches[2].Request.Mode = TRegSearchMode::ValueName;
    searches[2].Request.Text = "path";
    searches[3] = {"string data, 'system32'", {}};
    searches[3].Request.Mode = TRegSearchMode::StringData;
    searches[3].Request.Text = "system32";
    std::printf("searches of HKEY_LOCAL_MACHINE once loaded (median of %d):\n", repeats);
    for (const Search& s : searches) {
        std::vector<double> times;
        TRegWalkResult result;
        for (int i = 0; i < repeats; ++i) {
            times.push_back(Seconds([&] {
                TRegCancel cancel;
                std::size_t delivered = 0;
                TRegWalkHooks hooks;
                hooks.OnHits = [&](TRegHits&& batch) { delivered += batch.Size(); };
                result = RunRegistrySearch(*registry, THive::LocalMachine, s.Request, cancel, hooks);
            }));
        }
        std::printf("  %-26s %9zu keys %9zu hits  %7.3f s\n", s.Name, result.KeysExamined, result.HitCount,
                    Median(times));
    }
    // What the page pays for a search: the load (parse, or the cache's check) and the walk.
    TRegistryLoader fresh;
    const double first = Seconds([&] {
        auto r = fresh.Load(prefix);
        TRegCancel cancel;
        RunRegistrySearch(*r, THive::LocalMachine, searches[3].Request, cancel, {});
    });
    const double second = Seconds([&] {
        auto r = fresh.Load(prefix);
        TRegCancel cancel;
        RunRegistrySearch(*r, THive::LocalMachine, searches[3].Request, cancel, {});
    });
    std::printf("page-style data search: first %.3f s (reads the files), second %.3f s (cached)\n", first,
                second);
    return 0;
}
