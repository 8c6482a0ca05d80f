// Writes a large Wine prefix registry for the registry benchmark: system.reg with about KEYS keys
// shaped like a well-used machine (COM classes, file types, vendors' settings, services, device
// enumeration), and small user.reg and userdef.reg. Deterministic for a given seed.
//
//   bench_gen_reg OUT_FOLDER [KEYS=500000] [SEED=1] [unordered]
//
// Every key gets a "#time=" line and most get values of the common types (strings with
// backslashes, expandable strings, dwords, binary data spread over continuation lines, multi-
// strings, a few escaped non-ASCII letters), as the Wine server writes them.

#include <sys/stat.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>
#include "bench_rng.h"

namespace {

// Generates registry files in Wine's text format from seeded random words and numbers. WriteSystem
// and WriteUser each drive one Writer: a call to Key opens a key, and the value calls after it add
// lines to that key. Everything stays in memory until the Writer is destroyed, which sorts the
// keys if g_serverOrder is set and writes the file. Contents and key times draw from the same
// generator, so one more draw anywhere changes everything generated after it in that file.
const char* const kWords[] = {"Adobe",    "Audio",   "Cache",  "Client",  "Config",   "Control", "Data",
                              "Device",   "Display", "Driver", "Engine",  "Explorer", "Filter",  "Font",
                              "Graphics", "Handler", "Input",  "Install", "Manager",  "Media",   "Network",
                              "Office",   "Player",  "Plugin", "Policy",  "Print",    "Profile", "Runtime",
                              "Security", "Service", "Shell",  "Speech",  "Storage",  "System",  "Update",
                              "Viewer",   "Video",   "Web",    "Windows", "Wizard"};
constexpr unsigned kWordCount = sizeof kWords / sizeof kWords[0];

// Keys are written in the server's order (names compared with ASCII letters in lower case), as
// Wine writes them, unless the order is switched off: then in the order they were made.
bool g_serverOrder = true;

// Holds each key as a pair of sort key and finished text, so sorting moves a key together with its
// values. Text added before the first key is kept apart and stays at the top of the file.
class Writer {
  public:
    Writer(const std::string& path, std::uint64_t seed) : m_rng{seed} {
        // Opened before anything is generated, so a path that cannot be written ends the program
        // at once.
        m_file = std::fopen(path.c_str(), "wb");
        if (!m_file) {
            std::perror(path.c_str());
            std::exit(1);
        }
        m_time = 0x1d8c6ac1b000000ull;
    }
    ~Writer() {
        if (g_serverOrder) {
            // Only the sort keys are compared. Random names can give the same path twice, and the
            // stable sort keeps such keys in the order they were made.
            std::stable_sort(m_entries.begin(), m_entries.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        }
        std::fwrite(m_head.data(), 1, m_head.size(), m_file);
        for (const auto& e : m_entries) std::fwrite(e.second.data(), 1, e.second.size(), m_file);
        std::fclose(m_file);
    }
    // Appends to the latest key, or to the file's head while there is none. The header therefore
    // has to be added before the first Key call, and a value right after the key it belongs to.
    void Raw(const std::string& s) { (m_entries.empty() ? m_head : m_entries.back().second) += s; }
    // The path comes with its backslashes already doubled, as it stands in the file.
    void Key(const std::string& escapedPath) {
        // The added 1 makes every time later than the one before, in the order of creation; once
        // sorted, the times in the file no longer rise steadily.
        m_time += 1 + m_rng.Below(50000000);  // a few seconds apart
        ++Keys;
        char line[64];
        // m_time counts 100 ns steps since 1601. The bracket line takes Unix seconds:
        // 116444736010000000 becomes 11644473601, less the 11644473600 seconds between 1601 and
        // 1970, which is 1. The "#time=" line takes the full count in hex.
        std::snprintf(line, sizeof line, "] %" PRIu64 "\n#time=%" PRIx64 "\n",
                      static_cast<std::uint64_t>(m_time / 10000000 - 11644473600ull), m_time);
        // The sort key: lower case, the separator below every character, so a key's subkeys
        // follow it directly.
        std::string order;
        // A doubled backslash becomes one \x01 and the extra step skips its second half.
        // "Foo\\Bar" thus sorts before "Foo Baz", although a space is lower than a backslash;
        // otherwise "Foo Baz" would come between Foo and its subkey.
        for (std::size_t i = 0; i < escapedPath.size(); ++i) {
            if (escapedPath.compare(i, 2, "\\\\") == 0) {
                order += '\x01';
                ++i;
            } else {
                char c = escapedPath[i];
                order += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
            }
        }
        m_entries.emplace_back(std::move(order), "\n[" + escapedPath + line);
    }
    // "@" stands for the key's default value and is written without quotes. Name and text must
    // already be escaped, since nothing is escaped here.
    void Str(const std::string& name, const std::string& escapedText) {
        Raw((name == "@" ? std::string("@") : "\"" + name + "\"") + "=\"" + escapedText + "\"\n");
    }
    void Expand(const std::string& name, const std::string& escapedText) {
        Raw("\"" + name + "\"=str(2):\"" + escapedText + "\"\n");
    }
    // Always eight lower-case digits: 96 is written as dword:00000060.
    void Dword(const std::string& name, std::uint32_t v) {
        char b[16];
        std::snprintf(b, sizeof b, "%08x", v);
        Raw("\"" + name + "\"=dword:" + b + "\n");
    }
    // Hex data wrapped like the server wraps it: 80 columns, continuation lines indented by two.
    void Hex(const std::string& name, const std::string& type, const std::string& bytes) {
        std::string line = "\"" + name + "\"=" + type + ":";
        std::string out;
        char b[4];
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // The cast matters for bytes from 0x80 up: as a negative char they would print as
            // ffffff80 and be cut short by the buffer.
            std::snprintf(b, sizeof b, "%02x", static_cast<unsigned char>(bytes[i]));
            std::string piece = std::string(b) + (i + 1 < bytes.size() ? "," : "");
            // A byte takes three characters with its comma, the last one two. Stopping at 77
            // leaves room for the backslash, so a full continuation line holds two spaces and 25
            // bytes.
            if (line.size() + piece.size() > 77) {
                out += line + "\\\n";
                line = "  ";
            }
            line += piece;
        }
        Raw(out + line + "\n");
    }
    // Writes each character as its byte and a zero, which is little-endian UTF-16 for ASCII text
    // only. With `multi`, '|' becomes a NUL between strings: "A|" gives 41 00 00 00 and then four
    // more zero bytes. Without it, only one two-byte NUL is added.
    static std::string Utf16(const std::string& ascii, bool multi) {
        std::string s;
        for (char c : ascii) {
            s += c == '|' && multi ? '\0' : c;
            s += '\0';
        }
        s += std::string(multi ? 4 : 2, '\0');
        return s;
    }
    // A reference, so that callers advance the Writer's own generator; a copy would repeat the
    // numbers that Key draws for its times.
    Rng& R() { return m_rng; }
    std::size_t Keys = 0;

  private:
    std::FILE* m_file;
    std::string m_head;
    std::vector<std::pair<std::string, std::string>> m_entries;
    Rng m_rng;
    std::uint64_t m_time;
};

std::string Word(Rng& r) {
    return kWords[r.Below(kWordCount)];
}

// Two draws fill the 32 digits: the first gives the groups of 8, 4 and 4, the second those of 4
// and 12. With braces and dashes that is 38 characters.
std::string Guid(Rng& r) {
    char g[48];
    std::uint64_t a = r.Next(), b = r.Next();
    std::snprintf(g, sizeof g, "{%08X-%04X-%04X-%04X-%012" PRIX64 "}", static_cast<unsigned>(a >> 32),
                  static_cast<unsigned>(a >> 16) & 0xFFFF, static_cast<unsigned>(a) & 0xFFFF,
                  static_cast<unsigned>(b >> 48), static_cast<std::uint64_t>(b & 0xFFFFFFFFFFFFull));
    return g;
}

// The limits are running totals of w.Keys: for 500000 keys the groups end near 20000, 220000,
// 370000, 410000 and 500000. A group that has been started is finished, so a limit can be passed
// by a few keys, and two fixed keys follow at the end.
void WriteSystem(const std::string& path, std::size_t target, std::uint64_t seed) {
    Writer w(path, seed);
    Rng& r = w.R();
    w.Raw("WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n#arch=win64\n");

    // File types: 4 % of the keys.
    for (std::size_t i = 0; w.Keys < target * 4 / 100; ++i) {
        std::string ext = "x" + std::to_string(i);
        w.Key("Software\\\\Classes\\\\." + ext);
        w.Str("@", ext + "file");
        w.Str("Content Type", "application/x-" + ext);
        // About one type in four gets a second key, which is why the loop watches w.Keys and not
        // i: 20000 keys come from roughly 16000 types.
        if (r.Below(4) == 0) {
            w.Key("Software\\\\Classes\\\\." + ext + "\\\\OpenWithProgids");
            w.Str(Word(r) + "." + ext, "");
        }
    }
    // COM classes: 40 %, three keys each.
    while (w.Keys < target * 44 / 100) {
        std::string clsid = "Software\\\\Classes\\\\CLSID\\\\" + Guid(r);
        std::string name = Word(r) + " " + Word(r);
        w.Key(clsid);
        w.Str("@", name + " Class");
        w.Key(clsid + "\\\\InprocServer32");
        w.Str("@", "C:\\\\windows\\\\system32\\\\" + Word(r) + std::to_string(r.Below(100)) + ".dll");
        w.Str("ThreadingModel", r.Below(2) ? "Both" : "Apartment");
        w.Key(clsid + "\\\\ProgID");
        w.Str("@", Word(r) + "." + Word(r) + "." + std::to_string(1 + r.Below(3)));
    }
    // Vendors' settings: 30 %.
    for (unsigned vendor = 0; w.Keys < target * 74 / 100; ++vendor) {
        // The vendor number keeps the trees apart when the same word is drawn again.
        std::string base = "Software\\\\" + Word(r) + std::to_string(vendor) + " Corp";
        for (unsigned product = 0; product < 20 && w.Keys < target * 74 / 100; ++product) {
            std::string p =
                base + "\\\\" + Word(r) + " " + Word(r) + "\\\\" + std::to_string(1 + r.Below(12)) + ".0";
            for (unsigned k = 0; k < 10; ++k) {
                // Only these innermost keys are written; the vendor and product levels above them
                // get no entry of their own.
                w.Key(p + "\\\\" + Word(r) + "\\\\" + Word(r) + std::to_string(k));
                w.Str("InstallDir", "C:\\\\Program Files\\\\" + Word(r) + "\\\\" + Word(r));
                w.Expand("DataPath", "%APPDATA%\\\\" + Word(r) + "\\\\" + Word(r));
                w.Dword("Enabled", r.Below(2));
                // One random byte repeated 12 to 51 times. Up to 21 bytes fit on the first line,
                // so longer values exercise the continuation lines.
                if (k % 3 == 0)
                    w.Hex("Window", "hex", std::string(12 + r.Below(40), static_cast<char>(r.Below(256))));
                if (k % 5 == 0) w.Str("Caf\\x00e9 " + Word(r), "R\\x00e9sum\\x00e9 \\\"" + Word(r) + "\\\"");
            }
        }
    }
    // Services: 8 %, two keys each.
    for (unsigned i = 0; w.Keys < target * 82 / 100; ++i) {
        std::string s = "System\\\\ControlSet001\\\\Services\\\\" + Word(r) + "Svc" + std::to_string(i);
        w.Key(s);
        w.Str("DisplayName", Word(r) + " " + Word(r) + " Service");
        w.Expand("ImagePath", "%SystemRoot%\\\\system32\\\\" + Word(r) + ".exe -k " + Word(r));
        w.Dword("Start", 2 + r.Below(3));
        w.Dword("Type", 16);
        w.Str("ObjectName", "LocalSystem");
        w.Key(s + "\\\\Parameters");
        w.Expand("ServiceDll", "%SystemRoot%\\\\system32\\\\" + Word(r) + ".dll");
    }
    // Devices: the rest, three keys each.
    for (unsigned i = 0; w.Keys < target; ++i) {
        char id[64];
        std::snprintf(id, sizeof id, "VEN_%04X&DEV_%04X", r.Below(65536), r.Below(65536));
        // The random IDs may repeat; the running number at the end keeps the paths distinct.
        std::string d =
            "System\\\\ControlSet001\\\\Enum\\\\PCI\\\\" + std::string(id) + "\\\\" + std::to_string(i);
        w.Key(d);
        // Single backslashes here, unlike in the Str calls: the text is stored as hex bytes, where
        // no escaping applies.
        w.Hex("HardwareID", "hex(7)", Writer::Utf16(std::string("PCI\\") + id + "|PCI\\CC_0300|", true));
        w.Str("Driver", Guid(r) + "\\\\" + std::to_string(r.Below(10000)));
        w.Str("DeviceDesc", Word(r) + " " + Word(r) + " Adapter");
        w.Key(d + "\\\\Device Parameters");
        w.Dword("InterruptPolicy", r.Below(4));
        w.Key(d + "\\\\Control");
    }
    // Makes CurrentControlSet a link to the ControlSet001 filled above. The "#link" line has to be
    // added straight after Key, so that it stands before the key's values.
    w.Key("System\\\\CurrentControlSet");
    w.Raw("#link\n");
    std::string link = Writer::Utf16("\\REGISTRY\\Machine\\System\\ControlSet001", false);
    link.resize(link.size() - 2);  // a link's value has no terminating NUL
    w.Hex("SymbolicLinkValue", "hex(6)", link);
    w.Key("System\\\\ControlSet001\\\\Hardware Profiles\\\\Current\\\\Software\\\\Fonts");
    w.Dword("LogPixels", 96);
    // Printed before the file is complete: the keys are written when `w` is destroyed at the end
    // of the function.
    std::fprintf(stderr, "%s: %zu keys\n", path.c_str(), w.Keys);
}

// Each turn adds one key, so the file gets exactly `keys` of them. `relative` goes into the header
// unchanged and must already have doubled backslashes.
void WriteUser(const std::string& path, std::size_t keys, std::uint64_t seed, const char* relative) {
    Writer w(path, seed);
    Rng& r = w.R();
    w.Raw(std::string("WINE REGISTRY Version 2\n;; All keys relative to ") + relative + "\n\n#arch=win64\n");
    for (unsigned i = 0; w.Keys < keys; ++i) {
        w.Key("Software\\\\" + Word(r) + "\\\\" + Word(r) + std::to_string(i));
        w.Str("Recent", "C:\\\\users\\\\me\\\\Documents\\\\" + Word(r) + ".txt");
        w.Dword("Count", r.Below(100));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT_FOLDER [KEYS=500000] [SEED=1] [unordered]\n", argv[0]);
        return 2;
    }
    std::string out = argv[1];
    std::size_t keys = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 500000;
    std::uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
    // Counts only as the fourth argument, so KEYS and SEED must be given with it. It is set before
    // the first Writer is made, because the Writer reads it when it is destroyed.
    g_serverOrder = !(argc > 4 && std::string(argv[4]) == "unordered");
    ::mkdir(out.c_str(), 0755);
    // The result of mkdir is not looked at: an existing folder is fine, and without a folder the
    // first Writer fails to open its file and ends the program.
    WriteSystem(out + "/system.reg", keys, seed);
    // 5010 keys for the default 500000. The shifted seeds give each of the three files its own
    // sequence of random numbers.
    WriteUser(out + "/user.reg", keys / 100 + 10, seed + 1, "REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000");
    WriteUser(out + "/userdef.reg", 50, seed + 2, "REGISTRY\\\\User\\\\.Default");
    return 0;
}
