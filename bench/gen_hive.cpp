// Writes a Windows installation's folder for the offline-registry benchmark, its hives made with
// hivex's writer: Windows/System32/config/SOFTWARE with about KEYS keys (vendors' settings, file
// types, COM classes, a profile list naming the user "alice"), SYSTEM (two control sets, Select),
// SAM, SECURITY, DEFAULT, and Users/alice/NTUSER.DAT and UsrClass.dat with a tenth as many keys (and at most
// a few hundred file types, each one subkey of the same key). Deterministic for a given seed.
//
//   bench_gen_hive OUT_FOLDER [KEYS=20000] [SEED=1]
//
// Values come in every common type (strings with backslashes, expandable strings, multi-strings,
// dwords, qwords, binary data); some names and strings hold non-ASCII letters and the texts the
// benchmark searches for ("system32", the number 300) turn up in strings, numbers and names alike.

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "bench_rng.h"
#include "tests/support/hive_builder.h"

namespace {

using corvid::test::DwordValue;
using corvid::test::HiveBuilder;
using corvid::test::HiveValue;
using corvid::test::SzValue;

constexpr std::uint32_t kExpandSz = 2;
constexpr std::uint32_t kBinary = 3;
constexpr std::uint32_t kMultiSz = 7;
constexpr std::uint32_t kQword = 11;

const char* const kWords[] = {"Adobe",   "Audio",   "Cache",   "Client",  "Config",   "Control", "Data",
                              "Device",  "Display", "Driver",  "Engine",  "Explorer", "Filter",  "Font",
                              "Handler", "Input",   "Install", "Manager", "Media",    "Network", "Office",
                              "Player",  "Plugin",  "Policy",  "Print",   "Profile",  "Runtime", "Security",
                              "Service", "Shell",   "Speech",  "Storage", "System",   "Update",  "Viewer",
                              "Video",   "Web",     "Wizard",  "Café",    "Ünïcode",  "Größe",   "Señal"};
constexpr unsigned kWordCount = sizeof kWords / sizeof kWords[0];

std::string Word(Rng& rng) {
    return kWords[rng.Below(kWordCount)];
}

HiveValue MultiSzValue(std::string name, const std::vector<std::string>& strings) {
    HiveValue joined = SzValue(std::move(name), "", kMultiSz);
    joined.Data.clear();
    for (const std::string& s : strings) joined.Data += SzValue("", s).Data;
    joined.Data.append(2, '\0');
    return joined;
}

HiveValue LittleEndianValue(std::string name, std::uint32_t type, std::uint64_t number, int bytes) {
    std::string data;
    for (int i = 0; i < bytes; ++i) data.push_back(static_cast<char>((number >> (8 * i)) & 0xFF));
    return {.Name = std::move(name), .Type = type, .Data = std::move(data)};
}

// A few values of mixed types, as a program's settings key holds them.
std::vector<HiveValue> SettingsValues(Rng& rng) {
    std::vector<HiveValue> values;
    const unsigned count = rng.Below(6);
    for (unsigned i = 0; i < count; ++i) {
        std::string name = Word(rng) + std::to_string(i);
        switch (rng.Below(7)) {
            case 0:
                values.push_back(
                    SzValue(name, "C:\\Program Files\\" + Word(rng) + "\\" + Word(rng) + ".exe"));
                break;
            case 1:
                values.push_back(
                    SzValue(name + "Path", "%SystemRoot%\\System32\\" + Word(rng) + ".dll", kExpandSz));
                break;
            case 2:
                values.push_back(
                    MultiSzValue(name, {Word(rng), "c:\\windows\\system32", Word(rng) + " 300"}));
                break;
            case 3:
                values.push_back(DwordValue(name, rng.Below(4) == 0 ? 300 : rng.Below(100000)));
                break;
            case 4:
                values.push_back(
                    LittleEndianValue(name, kQword, rng.Below(3) == 0 ? 300 : rng.Next() >> 20, 8));
                break;
            case 5: {
                std::string bytes;
                const unsigned length = 4 + rng.Below(60);
                for (unsigned b = 0; b < length; ++b) bytes.push_back(static_cast<char>(rng.Below(256)));
                values.push_back({.Name = name, .Type = kBinary, .Data = bytes});
                break;
            }
            default:
                values.push_back(SzValue(name, Word(rng) + " " + std::to_string(rng.Below(1000))));
                break;
        }
    }
    if (rng.Below(8) == 0) values.push_back(SzValue("", Word(rng) + " default"));
    return values;
}

// About `keys` keys in vendors' trees under `root`, no more than about 60 subkeys under one key:
// hivex's writer copies a key's subkey list for every child it adds and never reuses the old one,
// so a wide key would fill the file with dead lists.
void AddVendorKeys(HiveBuilder& hive, const std::string& root, unsigned keys, Rng& rng) {
    constexpr unsigned kFanOut = 60;
    for (unsigned k = 0; k < keys; ++k) {
        const unsigned vendor = k % kFanOut;
        const unsigned product = k / kFanOut % kFanOut;
        std::string path = root + "Vendor" + kWords[vendor % kWordCount] + std::to_string(vendor) + "\\" +
                           kWords[product % kWordCount] + std::to_string(product) + "\\" + Word(rng) +
                           std::to_string(k / (kFanOut * kFanOut));
        const unsigned depth = rng.Below(3);
        for (unsigned d = 0; d < depth; ++d) path += "\\" + Word(rng) + std::to_string(rng.Below(20));
        hive.Key(path, SettingsValues(rng));
    }
}

void AddClassKeys(HiveBuilder& hive, const std::string& root, unsigned keys, Rng& rng) {
    for (unsigned k = 0; k < keys; ++k) {
        std::string stem = Word(rng).substr(0, 3);
        // Three bytes of a non-ASCII word could cut a letter in two.
        if (std::any_of(stem.begin(), stem.end(),
                        [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            stem = "ext";
        const std::string ext = "." + stem + std::to_string(k);
        hive.Key(root + ext, {SzValue("", ext.substr(1) + "file"),
                              SzValue("Content Type", "application/x-" + Word(rng))});
        hive.Key(root + ext.substr(1) + "file\\shell\\open\\command",
                 {SzValue("", "\"C:\\Windows\\System32\\" + Word(rng) + ".exe\" \"%1\"", kExpandSz)});
    }
}

void Write(HiveBuilder& hive, const std::string& file) {
    hive.Write(file);
    std::printf("%s\n", file.c_str());
}

void MakeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) try {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_gen_hive OUT_FOLDER [KEYS=20000] [SEED=1]\n");
        return 2;
    }
    const std::string out = argv[1];
    const unsigned keys = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 20000;
    Rng rng{argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1};

    std::string folder = out;
    for (const char* part : {"", "/Windows", "/Windows/System32", "/Windows/System32/config"}) {
        folder = out + part;
        MakeFolder(folder);
    }
    const std::string config = folder + "/";
    const std::string aliceSid = "S-1-5-21-1-2-3-1001";

    HiveBuilder software;
    software.Key("Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\" + aliceSid,
                 {SzValue("ProfileImagePath", "C:\\Users\\alice", kExpandSz)});
    AddClassKeys(software, "Classes\\", std::min(keys / 10, 500u), rng);
    AddVendorKeys(software, "", keys - keys / 5, rng);
    Write(software, config + "SOFTWARE");

    HiveBuilder system;
    system.Key("Select", {DwordValue("Current", 1)});
    for (const char* set : {"ControlSet001", "ControlSet002"})
        for (unsigned s = 0; s < keys / 40; ++s)
            system.Key(
                std::string(set) + "\\Services\\" + Word(rng) + std::to_string(s),
                {SzValue("ImagePath", "\\SystemRoot\\System32\\drivers\\" + Word(rng) + ".sys", kExpandSz),
                 DwordValue("Start", rng.Below(5)), DwordValue("Type", rng.Below(3) == 0 ? 300 : 1)});
    Write(system, config + "SYSTEM");
    HiveBuilder sam;
    sam.Key("SAM\\Domains\\Account\\Users\\000003E9");
    Write(sam, config + "SAM");
    HiveBuilder security;
    security.Key("Policy\\Secrets");
    Write(security, config + "SECURITY");
    HiveBuilder defaults;
    defaults.Key("Control Panel\\Desktop", {SzValue("Wallpaper", "C:\\Windows\\Web\\default.jpg")});
    Write(defaults, config + "DEFAULT");

    const std::string alice = out + "/Users/alice";
    MakeFolder(out + "/Users");
    MakeFolder(alice);
    HiveBuilder user;
    AddVendorKeys(user, "Software\\", keys / 10, rng);
    Write(user, alice + "/NTUSER.DAT");
    std::string classes = alice;
    for (const char* part : {"/AppData", "/Local", "/Microsoft", "/Windows"}) {
        classes += part;
        MakeFolder(classes);
    }
    HiveBuilder userClasses;
    AddClassKeys(userClasses, "", std::min(keys / 20, 250u), rng);
    Write(userClasses, classes + "/UsrClass.dat");
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "bench_gen_hive: %s\n", e.what());
    return 1;
}
