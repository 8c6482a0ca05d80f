/*
 * Runs one registry search from the command line and prints its hits. The arguments become a
 * TRegCommand, LoadSearchedRegistry picks the source and loads it, and RunRegistrySearch passes
 * hits in batches to a hook that formats each as a text line, a NUL-ended record or a JSON object.
 * Records go to the sink, while notes, the summary and errors go to the error stream, so the two
 * do not mix. Once the registry is loaded, a later failure sets the status to 1 but does not stop
 * the steps that follow.
 */
#include "cli/reg_command.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "cli/json_line.h"
#include "platform/registry/offline_registry.h"
#include "registry/reg_export.h"
#include "registry/registry_walk.h"
#include "registry/value_text.h"

namespace corvid {
namespace {

// A record: "<time>@@<key path>", then "####" and the value name or the key's data for a hit of a
// value.
void AppendRecord(std::string& record, const TRegHit& hit) {
    AppendKeyTime(record, KeyTimeToLocal(hit.Time));
    record += "@@";
    record += hit.KeyPath;
    if (hit.Kind != TRegHitKind::Key) {
        record += "####";
        record += HitExtra(hit);
    }
}

// One line per record: the CR LF inside a data record would break it up.
void WriteOneLine(TOutputSink& out, std::string& record) {
    // A record without line breaks goes out in one piece with the newline added to it, so the
    // caller's string is changed.
    const std::string_view text(record);
    if (text.find('\r') == std::string_view::npos && text.find('\n') == std::string_view::npos) {
        record += '\n';
        out.Write(record);
        return;
    }
    std::size_t from = 0;
    // Writes the runs between breaks as they are and each break as two visible characters; from
    // marks the start of what is not yet written.
    for (std::size_t i = 0; i < record.size(); ++i) {
        if (record[i] != '\r' && record[i] != '\n') continue;
        out.Write(record.substr(from, i - from));
        out.Write(record[i] == '\r' ? "\\r" : "\\n");
        from = i + 1;
    }
    out.Write(std::string_view(record).substr(from));
    out.Write("\n");
}

// A value's data as JSON: a string, a number, a list of strings, or base64.
void AddJsonData(TJsonLine& json, std::uint32_t type, std::string_view data) {
    switch (type) {
        case kRegSz:
        case kRegExpandSz:
            json.Text("data", data, "data_base64");
            return;
        case kRegMultiSz:
            // A list that TextArray refuses is not lost: the raw bytes follow as base64 below.
            if (json.TextArray("data", MultiStrings(data))) return;
            break;
        default:
            if (const std::optional<std::uint64_t> n = ValueNumber(type, data)) {
                json.Number("data", *n);
                return;
            }
            break;
    }
    json.Base64("data_base64", data);
}

// Every text field carries a second name for base64, because registry names and data need not be
// valid UTF-8 while JSON text must be.
std::string JsonRecord(const TRegHit& hit) {
    TJsonLine json;
    json.Text("hive", HiveName(HitHive(hit)), "hive_base64");
    json.Text("key", hit.KeyPath, "key_base64");
    const TFileTime time = RegTimeToFileTime(hit.Time);
    json.Text("time", IsoUtcTime(time.Sec, time.Nsec, 7), "time_base64");
    // A data hit whose text spans two strings names no value.
    if (hit.Kind != TRegHitKind::Key && !(hit.Kind == TRegHitKind::Data && hit.ValueType == kRegNone &&
                                          hit.ValueName.empty() && hit.ValueData.empty())) {
        json.Text("value", hit.ValueName, "value_base64");
        json.Text("type", RegTypeName(hit.ValueType), "type_base64");
        AddJsonData(json, hit.ValueType, hit.ValueData);
    }
    return json.Finish();
}

// The registry the command searches: a Wine prefix's, a Windows installation's or a hive file's.
// Null with the exit status when there is none to search.
std::shared_ptr<const TRegistry> LoadSearchedRegistry(const TRegCommand& command, std::ostream& err,
                                                      int& status) {
    if (!command.WindowsFolder.empty() || !command.HiveFile.empty()) {
        const TOfflineLoad load = command.HiveFile.empty()
                                      ? LoadWindowsRegistry(command.WindowsFolder, command.User)
                                      : LoadHiveFileRegistry(command.HiveFile);
        // Tested before the missing registry because it counts as bad usage: the status comes from
        // ReportUsageError, not the 1 of a failed load.
        if (load.UserMissing) {
            status = ReportUsageError(err, "reg", load.Error + " Choose one with --user.");
            return nullptr;
        }
        if (!load.Registry) {
            err << "corvid-seek reg: " << load.Error << "\n";
            status = 1;
        }
        return load.Registry;
    }
    const std::string prefix = command.Prefix.empty() ? DefaultWinePrefix() : command.Prefix;
    TRegistryLoader loader;
    std::shared_ptr<const TRegistry> registry = loader.Load(prefix);
    // Load hands back an object even for a missing prefix, so this test, not a null pointer, tells
    // a failure.
    if (!registry->PrefixFound()) {
        err << "corvid-seek reg: " << registry->StatusText() << "\n";
        status = 1;
        return nullptr;
    }
    return registry;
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

    // Both times in the summary start here, so the total includes the seconds spent reading the
    // registry.
    auto started = std::chrono::steady_clock::now();
    int loadStatus = 0;
    const std::shared_ptr<const TRegistry> registry = LoadSearchedRegistry(command, err, loadStatus);
    if (!registry) return loadStatus;
    for (const std::string& note : registry->Notes()) err << "corvid-seek reg: " << note << "\n";
    if (!registry->Offline() && WineServerRunning(registry->Prefix()))
        err << "corvid-seek reg: " << kWineServerRunningNote << "\n";
    const double parseSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    // The same list drives the search and the check for unread hives after it.
    const std::vector<THive> hives = command.AllHives ? AllHives() : std::vector<THive>{command.Hive};
    TRegCancel cancel;
    TRegWalkHooks hooks;
    std::string record;
    TRegHits exported;  // the hits whose keys --export writes
    // Called while RunRegistrySearch runs. It refers to the locals of this function, so it must
    // not be used after they are gone.
    hooks.OnHits = [&](TRegHits&& batch) {
        for (std::size_t i = 0; i < batch.Size(); ++i) {
            const TRegHit hit = batch[i];
            // Noted before the format is chosen, so an export works with each output form. Only
            // the time and key path are kept, since the export gets the registry itself and finds
            // the keys by path.
            if (!command.ExportPath.empty()) exported.Add({.Time = hit.Time, .KeyPath = hit.KeyPath});
            if (command.Json) {
                out.Write(JsonRecord(hit));
                continue;
            }
            record.clear();
            AppendRecord(record, hit);
            if (command.NulSeparated) {
                out.Write(record);
                // The length is given because a view built from the bare literal would stop at the
                // NUL and be empty.
                out.Write(std::string_view("\0", 1));
            } else {
                WriteOneLine(out, record);
            }
        }
        // One call covers the whole batch, so the sink checks its clock once per batch rather than
        // per record.
        out.EndRecord();
    };
    TRegWalkResult result = RunRegistrySearch(*registry, hives, command.Request, cancel, hooks);
    // Empties the buffer first, so that on a terminal the summary comes after the last record.
    out.Flush();

    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    char summary[200];
    std::snprintf(summary, sizeof summary,
                  "%zu key(s) examined and %zu record(s) found - %.3f second(s) (%.3f reading the registry)",
                  result.KeysExamined, result.HitCount, seconds, parseSeconds);
    err << summary << "\n";
    if (result.SkippedValueLines > 0)
        err << "corvid-seek reg: " << result.SkippedValueLines
            << " value line(s) could not be read and were skipped.\n";
    int status = 0;
    if (!result.Error.empty()) {
        err << "corvid-seek reg: " << result.Error << "\n";
        status = 1;
    }
    // A hive whose file could not be read answered nothing, which is no answer: the notes above said why.
    for (THive hive : hives) {
        if (registry->HiveRead(hive)) continue;
        err << "corvid-seek reg: " << HiveName(hive)
            << " could not be searched: its file could not be read.\n";
        status = 1;
    }
    // Runs even after an error above: the keys found so far are still written, and the status
    // stays 1.
    if (!command.ExportPath.empty()) {
        if (!WriteRegExport(command.ExportPath, *registry, HitKeyPaths(exported), error)) {
            err << "corvid-seek reg: " << error << "\n";
            status = 1;
        }
    }
    return status;
}

}  // namespace corvid
