// Writes a large, seeded folder tree for the search benchmarks: many small files and a few large
// ones, mixed-case names and extensions, hidden entries, and text that sometimes holds a chosen
// phrase in some letter case. The same options and seed give the same names, sizes, contents and
// modification times on every machine (our own generator and distributions: the standard
// library's distributions differ between implementations).
//
// Usage: bench_gen_tree --root DIR [--files N] [--folders N] [--bytes TOTAL] [--seed S] [--phrase P]
//                       [--dup-groups N] [--same-size-sets N]
// Prints a summary of "key: value" lines on stdout; the benchmark script reads some of them.

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kExitUsage = 2;

// xoshiro256** seeded through splitmix64: fast, and its output is fixed by its definition.
class Rng {
  public:
    explicit Rng(std::uint64_t seed) {
        for (auto& s : m_s) s = SplitMix(seed);
    }

    std::uint64_t Next() {
        const std::uint64_t result = Rotl(m_s[1] * 5, 7) * 9;
        const std::uint64_t t = m_s[1] << 17;
        m_s[2] ^= m_s[0];
        m_s[3] ^= m_s[1];
        m_s[1] ^= m_s[2];
        m_s[0] ^= m_s[3];
        m_s[2] ^= t;
        m_s[3] = Rotl(m_s[3], 45);
        return result;
    }

    // Uniform in [0, n); the modulo bias is far below anything a benchmark tree cares about.
    std::uint64_t Below(std::uint64_t n) { return n == 0 ? 0 : Next() % n; }
    std::size_t Index(std::size_t n) { return static_cast<std::size_t>(Below(n)); }
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    bool Chance(double p) { return Unit() < p; }
    // Log-uniform in [lo, hi]: as many files of 10-100 bytes as of 1-10 KB, like real trees.
    double LogUniform(double lo, double hi) { return lo * std::exp(Unit() * std::log(hi / lo)); }

    static std::uint64_t SplitMix(std::uint64_t& x) {
        std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

  private:
    static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    std::array<std::uint64_t, 4> m_s{};
};

struct Options {
    std::string root;
    std::uint64_t files = 100000;
    std::uint64_t folders = 10000;
    std::uint64_t bytes = 1ull << 30;
    std::uint64_t seed = 1;
    std::string phrase = "corvid phrase marker";
    std::uint64_t dupGroups = 0;     // groups of 2 to 4 identical files, added to the tree
    std::uint64_t sameSizeSets = 0;  // sets of 2 to 5 files of one size, each differing in one byte
};

[[noreturn]] void UsageError(const std::string& message) {
    std::cerr
        << "bench_gen_tree: " << message << "\n"
        << "usage: bench_gen_tree --root DIR [--files N] [--folders N] [--bytes TOTAL[K|M|G]] [--seed S]"
           " [--phrase P] [--dup-groups N] [--same-size-sets N]\n";
    std::exit(kExitUsage);
}

// "1073741824", "1024M", "1G", "1GiB": binary multiples, because the tree is sized against RAM.
std::uint64_t ParseCount(const std::string& option, const std::string& text, bool allowSuffix) {
    std::size_t used = 0;
    unsigned long long value = 0;
    try {
        if (text.empty() || text[0] == '-') throw std::invalid_argument(text);
        value = std::stoull(text, &used, 10);
    } catch (const std::exception&) {
        UsageError(option + " needs a whole number, not \"" + text + "\"");
    }
    std::string suffix = text.substr(used);
    for (auto& c : suffix) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (suffix == "B" || suffix.empty()) return value;
    if (!allowSuffix) UsageError(option + " needs a whole number, not \"" + text + "\"");
    const std::string_view units = "KMGT";
    const auto unit = units.find(suffix[0]);
    if (unit == std::string_view::npos ||
        (suffix.size() > 1 && suffix.substr(1) != "B" && suffix.substr(1) != "IB"))
        UsageError("unknown size suffix in \"" + text + "\"");
    return value << (10 * (unit + 1));
}

Options ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout
                << "usage: bench_gen_tree --root DIR [--files N] [--folders N] [--bytes TOTAL[K|M|G]]"
                   " [--seed S] [--phrase P] [--dup-groups N] [--same-size-sets N]\n"
                   "Writes a seeded tree of N files (default 100000) in N folders (default 10000) totalling"
                   " TOTAL bytes (default 1G).\n"
                   "--dup-groups N adds N groups of 2 to 4 identical files (copies of files of the tree);\n"
                   "--same-size-sets N adds N sets of 2 to 5 files of one size that differ in one byte\n"
                   "(the first, a middle or the last). Both default to 0: the tree is then the same as\n"
                   "without them.\nDIR must be missing or empty.\n";
            std::exit(0);
        }
        if (!arg.starts_with("--")) UsageError("unknown argument " + arg);
        if (i + 1 >= argc) UsageError(arg + " needs a value");
        const std::string value = argv[++i];
        if (arg == "--root")
            o.root = value;
        else if (arg == "--files")
            o.files = ParseCount(arg, value, false);
        else if (arg == "--folders")
            o.folders = ParseCount(arg, value, false);
        else if (arg == "--bytes")
            o.bytes = ParseCount(arg, value, true);
        else if (arg == "--seed")
            o.seed = ParseCount(arg, value, false);
        else if (arg == "--phrase")
            o.phrase = value;
        else if (arg == "--dup-groups")
            o.dupGroups = ParseCount(arg, value, false);
        else if (arg == "--same-size-sets")
            o.sameSizeSets = ParseCount(arg, value, false);
        else
            UsageError("unknown option " + arg);
    }
    if (o.root.empty()) UsageError("--root is required");
    if (o.phrase.empty()) UsageError("--phrase must not be empty");
    return o;
}

constexpr std::array kWords{
    "alpha",   "archive", "backup",  "beta",    "build",   "cache",   "config", "data",     "delta",
    "docs",    "draft",   "export",  "final",   "gamma",   "images",  "import", "index",    "invoice",
    "journal", "kernel",  "letter",  "library", "lists",   "meeting", "misc",   "module",   "notes",
    "old",     "output",  "photos",  "plan",    "project", "queue",   "readme", "release",  "report",
    "review",  "sample",  "scratch", "server",  "source",  "summary", "temp",   "test",     "tools",
    "travel",  "update",  "vendor",  "version", "work",    "year",    "zone",   "river",    "stone",
    "window",  "market",  "garden",  "ledger",  "quarter", "budget",  "client", "contract", "design",
};
// A few names and words outside ASCII, so paths and text are not all 7-bit.
constexpr std::array kWideWords{"résumé", "Übersicht", "größe",    "naïve",
                                "café",   "日本語",    "Ångström", "smörgåsbord"};

enum class Kind { Text, Binary };
struct Extension {
    std::string_view text;
    Kind kind;
    int weight;
};
// Upper- and mixed-case ".txt" and near misses (".txt.bak", ".txtx", ".tx") test the name masks.
constexpr std::array kExtensions{
    Extension{".txt", Kind::Text, 14},    Extension{".TXT", Kind::Text, 3},
    Extension{".Txt", Kind::Text, 1},     Extension{".log", Kind::Text, 8},
    Extension{".LOG", Kind::Text, 1},     Extension{".c", Kind::Text, 8},
    Extension{".h", Kind::Text, 5},       Extension{".cpp", Kind::Text, 4},
    Extension{".md", Kind::Text, 5},      Extension{".json", Kind::Text, 4},
    Extension{".csv", Kind::Text, 4},     Extension{".xml", Kind::Text, 3},
    Extension{".html", Kind::Text, 3},    Extension{"", Kind::Text, 3},
    Extension{".txt.bak", Kind::Text, 1}, Extension{".txtx", Kind::Text, 1},
    Extension{".tx", Kind::Text, 1},      Extension{".dat", Kind::Binary, 8},
    Extension{".bin", Kind::Binary, 3},   Extension{".gz", Kind::Binary, 2},
    Extension{".png", Kind::Binary, 3},   Extension{".jpg", Kind::Binary, 3},
    Extension{".DAT", Kind::Binary, 1},
};

const Extension& PickExtension(Rng& rng) {
    static const int total = [] {
        int t = 0;
        for (const auto& e : kExtensions) t += e.weight;
        return t;
    }();
    auto r = static_cast<int>(rng.Below(static_cast<std::uint64_t>(total)));
    for (const auto& e : kExtensions) {
        if (r < e.weight) return e;
        r -= e.weight;
    }
    return kExtensions[0];
}

std::string ApplyCase(std::string word, Rng& rng) {
    const auto style = rng.Below(10);
    if (style < 5) return word;  // lower
    if (style < 8) {             // Title
        if (!word.empty()) word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
        return word;
    }
    if (style < 9) {  // UPPER
        for (auto& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return word;
    }
    for (auto& c : word)  // rAnDoM
        if (rng.Chance(0.5)) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return word;
}

std::string RandomStem(Rng& rng) {
    std::string stem = rng.Chance(0.02) ? std::string(kWideWords[rng.Index(kWideWords.size())])
                                        : ApplyCase(kWords[rng.Index(kWords.size())], rng);
    if (rng.Chance(0.4)) {
        static constexpr std::array kJoins{"_", "-", " ", ""};
        stem += kJoins[rng.Index(kJoins.size())];
        stem += ApplyCase(kWords[rng.Index(kWords.size())], rng);
    }
    if (rng.Chance(0.7)) stem += std::to_string(rng.Below(1000));
    return stem;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// ASCII-only folding is what both a byte search and the peers' "-i" agree on for an ASCII phrase.
unsigned char FoldAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

class PhraseFinder {
  public:
    explicit PhraseFinder(std::string phrase)
        : m_phrase(std::move(phrase)), m_searcher(m_phrase.begin(), m_phrase.end(), Hash{}, Equal{}) {}

    bool In(std::string_view text) const {
        return std::search(text.begin(), text.end(), m_searcher) != text.end();
    }
    bool InExactCase(std::string_view text) const { return text.find(m_phrase) != std::string_view::npos; }

  private:
    struct Hash {
        std::size_t operator()(char c) const { return FoldAscii(static_cast<unsigned char>(c)); }
    };
    struct Equal {
        bool operator()(char a, char b) const {
            return FoldAscii(static_cast<unsigned char>(a)) == FoldAscii(static_cast<unsigned char>(b));
        }
    };
    std::string m_phrase;
    std::boyer_moore_horspool_searcher<std::string::const_iterator, Hash, Equal> m_searcher;
};

// Several MB of word lines, cut into files at random offsets: far faster than composing every
// file word by word, and still text that a line-oriented search treats as text.
std::string MakeTextPool(Rng& rng, const std::string& phrase) {
    constexpr std::size_t kPoolSize = 8u << 20;
    std::string pool;
    pool.reserve(kPoolSize + 256);
    while (pool.size() < kPoolSize) {
        const auto words = 3 + rng.Below(13);
        for (std::uint64_t w = 0; w < words; ++w) {
            if (w) pool += rng.Chance(0.05) ? ", " : " ";
            if (rng.Chance(0.01))
                pool += kWideWords[rng.Index(kWideWords.size())];
            else if (rng.Chance(0.1))
                pool += std::to_string(rng.Below(100000));
            else
                pool += ApplyCase(kWords[rng.Index(kWords.size())], rng);
        }
        pool += rng.Chance(0.03) ? ".\r\n" : ".\n";
    }
    // The pool itself must never hold the phrase: only the planted copies count.
    const std::string needle = Lower(phrase);
    std::string folded(pool.size(), '\0');
    std::transform(pool.begin(), pool.end(), folded.begin(),
                   [](char c) { return static_cast<char>(FoldAscii(static_cast<unsigned char>(c))); });
    for (auto at = folded.find(needle); at != std::string::npos; at = folded.find(needle, at + 1))
        pool[at] = folded[at] = '#';
    return pool;
}

std::string CaseVariant(const std::string& phrase, Rng& rng) {
    std::string out = phrase;
    switch (rng.Below(4)) {
        case 0:
            break;
        case 1:
            for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            break;
        case 2: {
            bool start = true;
            for (auto& c : out) {
                if (start) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                start = c == ' ';
            }
            break;
        }
        default:
            for (auto& c : out)
                if (rng.Chance(0.5)) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

// Where to plant a copy: anywhere, at the very start or end, or across a multiple of 4 KiB or
// 60 KiB, the sizes read loops use, so a search that loses matches split between two reads shows.
std::size_t PlantOffset(std::size_t size, std::size_t len, Rng& rng) {
    if (size <= len) return 0;
    const std::size_t last = size - len;
    switch (rng.Below(6)) {
        case 0:
            return 0;
        case 1:
            return last;
        case 2:
        case 3: {
            const std::size_t block = rng.Chance(0.5) ? 4096 : 61440;
            if (size < block + len) break;
            const std::size_t boundary = block * (1 + rng.Index(size / block));
            const std::size_t at = boundary - 1 - rng.Index(len - 1 > 0 ? len - 1 : 1);
            return std::min(at, last);
        }
        default:
            break;
    }
    return rng.Index(last + 1);
}

void FillText(std::string& buf, std::size_t size, const std::string& pool, Rng& rng) {
    buf.clear();
    if (size > 0 && rng.Chance(0.01)) buf = "\xEF\xBB\xBF";  // a few UTF-8 files carry a byte-order mark
    while (buf.size() < size) {
        const std::size_t from = rng.Index(pool.size());
        const std::size_t take = std::min(size - buf.size(), pool.size() - from);
        buf.append(pool, from, take);
    }
    buf.resize(size);
}

void FillBinary(std::string& buf, std::size_t size, std::string_view ext, Rng& rng) {
    buf.resize(size);
    for (std::size_t i = 0; i < size; i += 8) {
        const std::uint64_t v = rng.Next();
        std::memcpy(buf.data() + i, &v, std::min<std::size_t>(8, size - i));
    }
    std::string_view magic;
    const std::string e = Lower(ext);
    if (e == ".png")
        magic = "\x89PNG\r\n\x1a\n";
    else if (e == ".gz")
        magic = "\x1f\x8b\x08";
    else if (e == ".jpg")
        magic = "\xFF\xD8\xFF\xE0";
    std::memcpy(buf.data(), magic.data(), std::min(size, magic.size()));
    // A byte-order mark at the start would make a searcher read the file as UTF-16 or UTF-8,
    // which the line-oriented peers never do: keep random data from looking like one.
    if (magic.empty() && size > 0) {
        const auto b = static_cast<unsigned char>(buf[0]);
        if (b == 0xEF || b == 0xFE || b == 0xFF) buf[0] = '\x7F';
    }
}

bool IsUtf8Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Overwrites bytes of `buf` from `at` with `text`, keeping the size. In a text file the copy
// starts and ends on character boundaries: a cut UTF-8 sequence next to the phrase would make
// "is it a whole word" depend on how each program treats malformed bytes.
void Plant(std::string& buf, std::size_t at, std::string_view text, Kind kind) {
    if (kind == Kind::Text)
        while (at > 0 && IsUtf8Continuation(buf[at])) --at;
    const std::size_t n = std::min(text.size(), buf.size() - at);
    buf.replace(at, n, text.substr(0, n));
    if (kind == Kind::Text)
        for (std::size_t e = at + n; e < buf.size() && IsUtf8Continuation(buf[e]); ++e) buf[e] = ' ';
}

struct Folder {
    std::size_t parent;
    int depth;
    std::string rel;  // relative to the root, "" for the root, no trailing "/"
};

std::string Join(const std::string& rel, const std::string& name) {
    return rel.empty() ? name : rel + "/" + name;
}

bool MatchesTxtMask(std::string_view name) {
    return name.size() >= 4 && Lower(name.substr(name.size() - 4)) == ".txt";
}

void WriteFile(const fs::path& path, std::string_view bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot create " + path.string() + ": " + std::strerror(errno));
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !ok) throw std::runtime_error("cannot write " + path.string());
}

int Run(const Options& o) {
    const fs::path root = fs::absolute(o.root).lexically_normal();
    if (fs::exists(root) && !fs::is_empty(root)) {
        std::cerr << "bench_gen_tree: " << root.string() << " is not empty; remove it first\n";
        return 1;
    }
    fs::create_directories(root);

    Rng rng(o.seed);
    constexpr int kMaxDepth = 12;

    // Folders: a random recursive tree (each folder hangs below an earlier one), cut at a depth
    // limit: a few levels near the root fan out, and chains run several levels deep.
    std::vector<Folder> folders;
    folders.reserve(o.folders + 1);
    folders.push_back({0, 0, ""});
    std::unordered_set<std::string> taken;  // "parent/lower-case name": unique even ignoring case
    std::uint64_t hiddenFolders = 0, txtFolders = 0;
    for (std::uint64_t i = 1; i <= o.folders; ++i) {
        std::size_t parent = rng.Index(folders.size());
        while (folders[parent].depth >= kMaxDepth) parent = folders[parent].parent;
        std::string name = RandomStem(rng);
        if (rng.Chance(0.003)) name += rng.Chance(0.5) ? ".txt" : ".TXT";  // folders the mask also matches
        if (rng.Chance(0.005)) name = "." + name;
        while (!taken.insert(std::to_string(parent) + "/" + Lower(name)).second)
            name += "_" + std::to_string(i);
        hiddenFolders += name[0] == '.';
        txtFolders += MatchesTxtMask(name);
        folders.push_back({parent, folders[parent].depth + 1, Join(folders[parent].rel, name)});
        fs::create_directory(root / folders.back().rel);
    }

    // Files: names and sizes first, so the sizes can be scaled to the requested total.
    struct File {
        std::size_t folder;
        std::string name;
        const Extension* ext;
        double raw;
        bool large;
        std::uint64_t size = 0;
    };
    std::vector<File> files;
    files.reserve(o.files);
    // A few folders hold many files and most hold a few: pick through a shuffled order, skewed.
    std::vector<std::size_t> order(folders.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[rng.Index(i)]);
    double rawSmall = 0, rawLarge = 0;
    for (std::uint64_t j = 0; j < o.files; ++j) {
        const double u = rng.Unit();
        const std::size_t folder =
            order[std::min(order.size() - 1, static_cast<std::size_t>(u * u * double(order.size())))];
        const Extension& ext = PickExtension(rng);
        std::string name = RandomStem(rng) + std::string(ext.text);
        if (rng.Chance(0.005)) name = "." + name;
        while (!taken.insert(std::to_string(folder) + "/" + Lower(name)).second)
            name = RandomStem(rng) + "_" + std::to_string(j) + std::string(ext.text);
        // Sizes as seen on real disks: most files a few hundred bytes to a few KB, a few percent up to
        // half a MB, one in a thousand large; the large ones take whatever the total leaves.
        double raw = 0;
        bool large = false;
        const double r = rng.Unit();
        if (r < 0.03)
            raw = 0;
        else if (r < 0.979)
            raw = rng.LogUniform(64, 32 << 10);
        else if (r < 0.999)
            raw = rng.LogUniform(32 << 10, 512 << 10);
        else {
            raw = rng.LogUniform(1 << 20, 64 << 20);
            large = true;
        }
        (large ? rawLarge : rawSmall) += raw;
        files.push_back({folder, std::move(name), &ext, raw, large});
    }
    // The small files keep their sizes and the large ones are scaled to reach the total; when the
    // small ones alone exceed it (a small --bytes), every file is scaled down alike.
    const double total = double(o.bytes);
    const bool scaleLargeOnly = rawLarge > 0 && total > rawSmall;
    const double scale = scaleLargeOnly            ? (total - rawSmall) / rawLarge
                         : rawSmall + rawLarge > 0 ? total / (rawSmall + rawLarge)
                                                   : 0;
    std::uint64_t assigned = 0;
    std::size_t largest = 0;
    for (std::size_t j = 0; j < files.size(); ++j) {
        const double k = (files[j].large || !scaleLargeOnly) ? scale : 1.0;
        files[j].size = static_cast<std::uint64_t>(std::llround(files[j].raw * k));
        assigned += files[j].size;
        if (files[j].size > files[largest].size) largest = j;
    }
    // Rounding leaves a few bytes over or under: the largest file absorbs them.
    if (!files.empty() && scale > 0) {
        const auto diff = static_cast<std::int64_t>(o.bytes) - static_cast<std::int64_t>(assigned);
        files[largest].size =
            static_cast<std::uint64_t>(std::max<std::int64_t>(0, std::int64_t(files[largest].size) + diff));
    }

    const std::string pool = MakeTextPool(rng, o.phrase);
    const PhraseFinder finder(o.phrase);
    std::string nearMiss = o.phrase.size() > 1 ? o.phrase.substr(0, o.phrase.size() - 1) : "";
    // Fixed dates relative to a fixed day, so the tree is the same whenever it is written.
    const auto epoch = std::chrono::sys_days{std::chrono::year{2024} / 1 / 1};

    std::uint64_t bytes = 0, withPhrase = 0, withExactCase = 0, hiddenFiles = 0, emptyFiles = 0, txtFiles = 0;
    std::uint64_t binaryWithPhrase = 0;
    std::string buf;
    for (std::size_t j = 0; j < files.size(); ++j) {
        const File& f = files[j];
        std::uint64_t s = o.seed ^ (0xC0FFEEull << 20);
        s += j;
        Rng frng(Rng::SplitMix(s));  // per file, so contents do not depend on what came before
        const auto size = static_cast<std::size_t>(f.size);
        if (f.ext->kind == Kind::Text)
            FillText(buf, size, pool, frng);
        else
            FillBinary(buf, size, f.ext->text, frng);
        const double plant = f.ext->kind == Kind::Text ? 0.03 : 0.005;
        if (size > 0 && frng.Chance(plant)) {
            const auto copies = 1 + frng.Below(size > (1u << 20) ? 4 : 2);
            for (std::uint64_t c = 0; c < copies; ++c) {
                const std::string v = CaseVariant(o.phrase, frng);
                Plant(buf, PlantOffset(size, v.size(), frng), v, f.ext->kind);
            }
        } else if (size > 0 && !nearMiss.empty() && frng.Chance(0.02)) {
            // Nearly the phrase: a search that stops comparing early would report these.
            const std::string v = CaseVariant(nearMiss, frng) + "\n";
            Plant(buf, PlantOffset(size, v.size(), frng), v, f.ext->kind);
        }
        buf.resize(size);
        const fs::path path = root / Join(folders[f.folder].rel, f.name);
        WriteFile(path, buf);
        const auto when = epoch - std::chrono::seconds(frng.Below(6ull * 365 * 24 * 3600));
        fs::last_write_time(path, std::chrono::file_clock::from_sys(when));

        bytes += size;
        if (finder.In(buf)) {
            ++withPhrase;
            binaryWithPhrase += f.ext->kind == Kind::Binary;
            withExactCase += finder.InExactCase(buf);
        }
        hiddenFiles += f.name[0] == '.';
        emptyFiles += size == 0;
        txtFiles += MatchesTxtMask(f.name);
        if ((j + 1) % 10000 == 0)
            std::cerr << "bench_gen_tree: " << (j + 1) << " files written\r" << std::flush;
    }
    std::cerr << "\n";

    // Known duplicates and near misses, from a generator of their own, so that without them the
    // tree is byte for byte what it always was. Copies land in random folders under new names.
    std::uint64_t dupFiles = 0, dupBytes = 0, sameSizeFiles = 0;
    if (o.dupGroups > 0 || o.sameSizeSets > 0) {
        Rng drng(o.seed ^ 0xD0B1E5C0FFEEull);
        auto freshPath = [&](std::string_view ext) {
            const std::size_t folder = drng.Index(folders.size());
            std::string name = RandomStem(drng) + std::string(ext);
            while (!taken.insert(std::to_string(folder) + "/" + Lower(name)).second)
                name = RandomStem(drng) + "_" + std::to_string(drng.Below(1000000)) + std::string(ext);
            return root / Join(folders[folder].rel, name);
        };
        auto stamp = [&](const fs::path& path) {
            const auto when = epoch - std::chrono::seconds(drng.Below(6ull * 365 * 24 * 3600));
            fs::last_write_time(path, std::chrono::file_clock::from_sys(when));
        };
        std::vector<std::size_t> sources;
        for (std::size_t j = 0; j < files.size(); ++j)
            if (files[j].size > 0) sources.push_back(j);
        std::vector<bool> used(files.size(), false);
        for (std::uint64_t g = 0; g < o.dupGroups && !sources.empty(); ++g) {
            // Each group copies a file nobody copied yet, so groups never merge.
            std::size_t j = sources[drng.Index(sources.size())];
            for (int tries = 0; used[j] && tries < 1000; ++tries) j = sources[drng.Index(sources.size())];
            if (used[j]) break;
            used[j] = true;
            const File& f = files[j];
            const fs::path source = root / Join(folders[f.folder].rel, f.name);
            const auto copies = 1 + drng.Below(3);
            for (std::uint64_t c = 0; c < copies; ++c) {
                const fs::path copy = freshPath(f.ext->text);
                fs::copy_file(source, copy);
                stamp(copy);
                ++dupFiles;
                dupBytes += f.size;
            }
        }
        for (std::uint64_t set = 0; set < o.sameSizeSets; ++set) {
            const auto size = static_cast<std::size_t>(std::llround(drng.LogUniform(64, 32 << 10)));
            std::string base;
            FillBinary(base, size, ".dat", drng);
            const auto members = 2 + drng.Below(4);
            const std::size_t at = std::array<std::size_t, 3>{0, size / 2, size - 1}[drng.Index(3)];
            for (std::uint64_t m = 0; m < members; ++m) {
                std::string variant = base;
                variant[at] = static_cast<char>(variant[at] ^ static_cast<char>(m + 1));
                const fs::path path = freshPath(".dat");
                WriteFile(path, variant);
                stamp(path);
                ++sameSizeFiles;
            }
        }
    }

    int maxDepth = 0;
    for (const auto& d : folders) maxDepth = std::max(maxDepth, d.depth);
    std::cout << "root: " << root.string() << "\n"
              << "seed: " << o.seed << "\n"
              << "folders: " << o.folders << " (below the root; hidden " << hiddenFolders
              << ", deepest level " << maxDepth << ")\n"
              << "files: " << files.size() << " (hidden " << hiddenFiles << ", empty " << emptyFiles << ")\n"
              << "bytes: " << bytes << " (" << (double(bytes) / double(1 << 20)) << " MiB, largest file "
              << (files.empty() ? 0 : files[largest].size) << ")\n"
              << "phrase: " << o.phrase << "\n"
              << "files with the phrase: " << withPhrase << " (any letter case; exact case " << withExactCase
              << ", binary files " << binaryWithPhrase << ")\n"
              << "names matching *.txt: " << (txtFiles + txtFolders) << " (files " << txtFiles << ", folders "
              << txtFolders << ")\n";
    if (o.dupGroups > 0 || o.sameSizeSets > 0)
        std::cout << "duplicate groups planted: " << o.dupGroups << " (copies " << dupFiles << ", bytes "
                  << dupBytes << "; the empty files are one more group)\n"
                  << "same-size sets: " << o.sameSizeSets << " (files " << sameSizeFiles << ")\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    try {
        return Run(options);
    } catch (const std::exception& e) {
        std::cerr << "bench_gen_tree: " << e.what() << "\n";
        return 1;
    }
}
