#include "cli/reg_command.h"

#include <chrono>
#include <cstdio>

#include "registry/registry_walk.h"

namespace corvid {
namespace {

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

int RunRegCommand(const std::vector<std::string>& args, TOutputSink& out, std::ostream& err) {
    TRegCommand command;
    std::string error;
    if (!ParseRegArguments(args, command, error)) return ReportUsageError(err, "reg", error);
    if (command.Help) {
        out.Write(HelpText(RegSyntax()));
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
