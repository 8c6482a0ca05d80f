// Any bytes as a registry file: parsed, mapped into the five hives (the same file as every hive
// file, so links may point anywhere), walked with each kind of search, the hits sorted and turned
// into their texts and exported as a .reg file. Nothing may crash, hang or grow without bound.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/registry/registry.h"
#include "registry/hit_sort.h"
#include "registry/reg_export.h"
#include "registry/registry_walk.h"

using namespace corvid;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto file = std::make_shared<const TRegFile>(ParseRegFile(bytes));

    // Every key and value is reachable and readable.
    std::size_t seen = 0;
    TRegValues values;
    for (TKeyId k = 0; k < file->KeyCount(); ++k) {
        seen += file->Name(k).size();
        file->ReadValues(k, values);
        for (const TRegValue& v : values) seen += v.Name.size() + v.Data.size();
        seen += file->LinkTarget(k).size();
        if (file->Parent(k) != kNoKey && file->FindChild(file->Parent(k), file->Name(k)) == kNoKey)
            __builtin_trap();
    }

    TRegistry registry("/fuzz", true, file, file, file, {});
    for (const char* path : {"HKLM\\System\\CurrentControlSet\\Services", "HKCU\\Software", "HKCC\\x",
                             "HKCR\\.txt", "HKU\\.Default\\a"})
        seen += static_cast<bool>(registry.OpenKey(path));

    // The search text comes from the input's first bytes.
    std::string text(bytes.substr(0, std::min<std::size_t>(size, 8)));
    TRegSearchRequest requests[4];
    requests[0].Text = "";
    requests[1].Text = text;
    requests[1].UseDelimiter = true;
    requests[2].Mode = TRegSearchMode::ValueName;
    requests[2].Text = text.empty() ? "a" : text;
    requests[3].Mode = TRegSearchMode::StringData;
    requests[3].Text = text.empty() ? "a" : text;
    requests[3].MatchWholeString = size % 2 == 0;
    TRegSearchRequest everyKey;
    // Every search on the whole file; the other hives' mappings with a plain listing.
    auto check = [&](THive hive, const TRegSearchRequest& r) {
        TRegCancel cancel;
        TRegWalkResult result = RunRegistrySearch(registry, hive, r, cancel, {});
        if (result.Hits.Size() != result.HitCount) __builtin_trap();
        if (result.Hits.Size() > 1 && result.Hits.Size() < 5000) {
            SortHits(result.Hits, 0, false);
            SortHits(result.Hits, 1, true);
            SortHits(result.Hits, 2, false);
        }
        for (std::size_t i = 0; i < result.Hits.Size(); ++i) {
            const TRegHit hit = result.Hits[i];
            if (!ParseKeyTime(HitTimeText(hit))) __builtin_trap();
            seen += HitSaveLine(hit).size();
        }
    };
    for (const TRegSearchRequest& r : requests) check(THive::LocalMachine, r);
    for (THive hive : {THive::ClassesRoot, THive::Users, THive::CurrentConfig}) check(hive, requests[0]);

    // The export of the first keys of all hives.
    TRegCancel cancel;
    TRegWalkResult all = RunRegistrySearch(registry, AllHives(), everyKey, cancel, {});
    std::vector<std::string> paths = HitKeyPaths(all.Hits);
    if (paths.size() > 200) paths.resize(200);
    seen += RegExportBytes(registry, paths).size();
    return seen == 0xFFFFFFFF ? 1 : 0;
}
