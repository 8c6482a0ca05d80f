#include "cli/reg_command.h"

#include <chrono>
#include <cstdio>

#include "cli/search_options.h"
#include "registry/registry_walk.h"

namespace corvid {
namespace {

const char* const kRegHelp = R"(Usage: corvid-seek reg [OPTIONS] --hive NAME [TEXT]

Searches one hive of a Wine prefix's registry (read from its system.reg, user.reg and userdef.reg)
and prints each result record as it is found, in walk order:
  <dd MMM yyyy HH:mm:ss>@@<key path>[####<value name or the key's string data>]
The time is the key's last-write time in local time. The summary line goes to standard error.

Where:
  --prefix DIR          the Wine prefix (default: $WINEPREFIX, else ~/.wine)
  --hive NAME           HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS,
                        HKEY_CURRENT_CONFIG, or HKCR, HKCU, HKLM, HKU, HKCC (any case)

What (default: key names; an empty TEXT then lists every key):
  --value               value names containing TEXT (one record per matching value)
  --data                string data (REG_SZ, REG_EXPAND_SZ) containing TEXT; the extra is all of
                        the key's string data, each string followed by CR LF
  --delimiter           key names: TEXT is several terms separated by ";", each tested by itself
  --whole               the whole name (or string) must equal TEXT; a TEXT beginning with a hive's
                        name stands for its last part ("HKCU\Software\Classes" finds every key
                        named Classes)
  --case                letter case must match
  --from DATETIME       key names: only keys last written at or after DATETIME
  --to DATETIME         key names: only keys last written at or before DATETIME
                        DATETIME is YYYY-MM-DD [HH:MM[:SS]] in local time; a date alone is the
                        start of the day for --from and its last second for --to

Output:
  -0                    end each record with a NUL byte and print it exactly; otherwise each record
                        is one line, with CR and LF inside it written as \r and \n
  -h, --help            show this help

Exit status: 0 when the search completed (also when nothing was found), 1 on failure (no prefix,
an unreadable registry), 2 on bad usage.
)";

bool TakeValue(const std::vector<std::string>& args, std::size_t& i, const std::string& name, bool hasInline,
               const std::string& inlineValue, std::string& value, std::string& error) {
    if (hasInline) {
        value = inlineValue;
        return true;
    }
    if (i + 1 >= args.size()) {
        error = name + " wants a value";
        return false;
    }
    value = args[++i];
    return true;
}

bool ParseBound(const std::string& text, bool end, double& value) {
    if (!ParseDateBound(text, value) || value < 1) return false;  // a time alone has no day
    if (end && text.find(':') == std::string::npos) value += EncodeTime(23, 59, 59);
    return true;
}

// A record: "<time>@@<key path>", then "####" and the value name or the key's string data for a
// hit of a value.
void AppendRecord(std::string& record, const TRegHit& hit) {
    record += HitTimeText(hit);
    record += "@@";
    record += hit.KeyPath;
    if (hit.Kind != TRegHitKind::Key) {
        record += "####";
        record += HitExtra(hit);
    }
}

// One line per record: the CR LF inside a data record would break it up.
void WriteOneLine(TOutputSink& out, std::string_view record) {
    std::size_t from = 0;
    for (std::size_t i = 0; i < record.size(); ++i) {
        if (record[i] != '\r' && record[i] != '\n') continue;
        out.Write(record.substr(from, i - from));
        out.Write(record[i] == '\r' ? "\\r" : "\\n");
        from = i + 1;
    }
    out.Write(record.substr(from));
    out.Write("\n");
}

}  // namespace

bool ParseRegArguments(const std::vector<std::string>& args, TRegCommand& c, std::string& error) {
    bool haveText = false, haveFrom = false, haveTo = false, optionsEnded = false;
    bool value = false, data = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            if (haveText) {
                error = "one search text only ('" + c.Request.Text + "' and '" + arg +
                        "'); quote a text with spaces";
                return false;
            }
            c.Request.Text = arg;
            haveText = true;
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string inlineValue;
        bool hasInline = false;
        if (arg.rfind("--", 0) == 0) {
            if (std::size_t eq = arg.find('='); eq != std::string::npos) {
                inlineValue = arg.substr(eq + 1);
                arg.resize(eq);
                hasInline = true;
            }
        }
        auto noValue = [&]() {
            if (hasInline) error = arg + " takes no value";
            return !hasInline;
        };
        std::string v;
        if (arg == "-h" || arg == "--help") {
            c.Help = true;
            return true;
        } else if (arg == "--prefix") {
            if (!TakeValue(args, i, arg, hasInline, inlineValue, v, error)) return false;
            if (v.empty()) {
                error = "--prefix wants a folder";
                return false;
            }
            c.Prefix = v;
        } else if (arg == "--hive") {
            if (!TakeValue(args, i, arg, hasInline, inlineValue, v, error)) return false;
            std::optional<THive> hive = ParseHiveName(v);
            if (!hive) {
                error =
                    "--hive wants HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, "
                    "HKEY_CURRENT_CONFIG or HKCR, HKCU, HKLM, HKU, HKCC, not '" +
                    v + "'";
                return false;
            }
            c.Hive = *hive;
            c.HiveGiven = true;
        } else if (arg == "--value" || arg == "--data") {
            if (!noValue()) return false;
            (arg == "--value" ? value : data) = true;
        } else if (arg == "--delimiter") {
            if (!noValue()) return false;
            c.Request.UseDelimiter = true;
        } else if (arg == "--whole") {
            if (!noValue()) return false;
            c.Request.MatchWholeString = true;
        } else if (arg == "--case") {
            if (!noValue()) return false;
            c.Request.CaseSensitive = true;
        } else if (arg == "--from" || arg == "--to") {
            if (!TakeValue(args, i, arg, hasInline, inlineValue, v, error)) return false;
            double bound = 0;
            if (!ParseBound(v, arg == "--to", bound)) {
                error = arg + " wants YYYY-MM-DD or YYYY-MM-DD HH:MM[:SS], not '" + v + "'";
                return false;
            }
            (arg == "--from" ? c.Request.PeriodStart : c.Request.PeriodEnd) = bound;
            (arg == "--from" ? haveFrom : haveTo) = true;
        } else if (arg == "-0") {
            c.NulSeparated = true;
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    if (!c.HiveGiven) {
        error = "--hive is missing (HKCR, HKCU, HKLM, HKU or HKCC)";
        return false;
    }
    if (value && data) {
        error = "--value and --data exclude each other";
        return false;
    }
    c.Request.Mode = value  ? TRegSearchMode::ValueName
                     : data ? TRegSearchMode::StringData
                            : TRegSearchMode::KeyName;
    if (c.Request.Mode != TRegSearchMode::KeyName && (c.Request.UseDelimiter || haveFrom || haveTo)) {
        error = "--delimiter, --from and --to apply to key-name searches only";
        return false;
    }
    if (haveFrom || haveTo) {
        // The window always has both bounds; here a missing one leaves that side open.
        c.Request.UsePeriod = true;
        if (!haveFrom) c.Request.PeriodStart = -1e9;
        if (!haveTo) c.Request.PeriodEnd = 1e9;
    }
    if (std::optional<std::string> refusal = RefusalMessage(c.Request)) {
        error = *refusal;
        return false;
    }
    return true;
}

int RunRegCommand(const std::vector<std::string>& args, TOutputSink& out, std::ostream& err) {
    TRegCommand command;
    std::string error;
    if (!ParseRegArguments(args, command, error)) {
        err << "corvid-seek reg: " << error << " (see 'corvid-seek reg --help')\n";
        return 2;
    }
    if (command.Help) {
        out.Write(kRegHelp);
        out.Flush();
        return 0;
    }

    auto started = std::chrono::steady_clock::now();
    const std::string prefix = command.Prefix.empty() ? DefaultWinePrefix() : command.Prefix;
    TRegistryLoader loader;
    std::shared_ptr<const TRegistry> registry = loader.Load(prefix);
    if (!registry->PrefixFound()) {
        err << "corvid-seek reg: " << registry->StatusText() << "\n";
        return 1;
    }
    for (const std::string& note : registry->Notes()) err << "corvid-seek reg: " << note << "\n";
    if (WineServerRunning(prefix)) err << "corvid-seek reg: " << kWineServerRunningNote << "\n";
    const double parseSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    TRegCancel cancel;
    TRegWalkHooks hooks;
    std::string record;
    hooks.OnHits = [&](TRegHits&& batch) {
        for (std::size_t i = 0; i < batch.Size(); ++i) {
            record.clear();
            AppendRecord(record, batch[i]);
            if (command.NulSeparated) {
                out.Write(record);
                out.Write(std::string_view("\0", 1));
            } else {
                WriteOneLine(out, record);
            }
        }
        out.EndRecord();
    };
    TRegWalkResult result = RunRegistrySearch(*registry, command.Hive, command.Request, cancel, hooks);
    out.Flush();

    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    char summary[200];
    std::snprintf(summary, sizeof summary,
                  "%zu key(s) examined and %zu record(s) found - %.3f second(s) (%.3f reading the registry)",
                  result.KeysExamined, result.HitCount, seconds, parseSeconds);
    err << summary << "\n";
    if (!result.Error.empty()) {
        err << "corvid-seek reg: " << result.Error << "\n";
        return 1;
    }
    // A prefix whose files could not be read at all is a failure, not an empty result.
    if (!registry->System() && !registry->User() && !registry->UserDefault()) return 1;
    return 0;
}

}  // namespace corvid
