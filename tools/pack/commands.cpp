/*
 * The tool's commands: build packs files into an archive, list prints its entries, extract takes
 * one entry out, and verify reports what is wrong with it. Build gathers the entries in memory,
 * encodes them, checks the result and scrambles it unless a plain archive is asked for, writing
 * OUT only as the last step. The other three open the pack through openPack and work on its image
 * in memory. Each command returns its exit code, 0 or 1 here, with failures told on stderr through
 * fail.
 */
#include "commands.h"

#include "demo_check.h"
#include "encoder.h"
#include "pack_file.h"
#include "shell/file_kind.h"
#include "shell/output_rule.h"
#include "verify.h"
#include "writer.h"

#include "archive/archive_format.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unordered_map>
#include <unistd.h>

extern const char* const toolName;

// Returns the exit code of a failed command, so that a caller can print and leave in one
// statement.
static int fail(const std::string& text)
{
    std::fprintf(stderr, "%s: %s\n", toolName, text.c_str());
    return 1;
}

static std::string entryCount(size_t count)
{
    return std::to_string(count) + (count == 1 ? " entry" : " entries");
}

// A path that ends in a slash gives an empty name, which entryNameProblem then refuses.
static std::string baseName(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Every entry must be one the demo can find by name: at most 259 bytes, and none folding to another's name.
// earlier maps the folded names of the entries so far to their names.
static std::string entryNameProblem(std::unordered_map<std::string, std::string>& earlier, const PackEntry& entry,
                                    const std::string& path)
{
    if (entry.name.empty())
        return "'" + path + "' has no file name to name its entry by";
    if (entry.name.size() > longestEntryName)
        return "the name of '" + path + "' is " + std::to_string(entry.name.size()) + " bytes; entry names have " +
               std::to_string(longestEntryName) + " at most";
    // emplace leaves an existing key alone, so on a clash same points at the earlier entry and its
    // name as it was spelt can go into the message.
    auto [same, added] = earlier.emplace(foldedName(entry.name.c_str()), entry.name);
    if (!added)
        return "'" + path + "' and the earlier entry '" + same->second +
               "' have the same name once letters are folded to upper case";
    return "";
}

// Compressing takes a few seconds a megabyte, so a terminal is shown which entry is under way, on one line
// rewritten in place and cleared at the end; a log or a pipe gets only the result.
struct BuildProgress {
    const std::vector<PackEntry>* entries;
    bool solid;
};

// Called back by the encoder; context is the BuildProgress set up in buildCommand. For a solid
// build entry is printed as the number of entries, otherwise it is a zero-based index into them.
// Carriage return and the erase sequence wipe the previous text, so a shorter line leaves no
// remains of a longer one. A total of zero shows as 100% instead of dividing by it.
static void showBuildProgress(size_t entry, uint64_t done, uint64_t total, void* context)
{
    const BuildProgress& p = *static_cast<const BuildProgress*>(context);
    if (p.solid)
        std::fprintf(stderr, "\r\033[K%s: compressing %zu entries as one solid stream (%.1f MB)", toolName,
                     entry, total / 1e6);
    else
        std::fprintf(stderr, "\r\033[K%s: compressing %s (entry %zu of %zu, %d%% of %.1f MB done)", toolName,
                     (*p.entries)[entry].name.c_str(), entry + 1, p.entries->size(),
                     total ? int(100 * done / total) : 100, total / 1e6);
}

// What `verify --demo` would find wrong with the archive, as one line; empty when it would pass. A pack is
// built to be played, so a build says so at once, but writes the pack all the same: it may be meant for
// something else, or be one step of several.
static std::string demoCheckWarning(const std::string& out, const std::vector<uint8_t>& archive)
{
    std::vector<std::string> problems = verifyForDemo(archive, out).problems;
    if (problems.empty())
        return "";
    // The first problem is quoted and the rest only counted: three problems end in "(and 2 more
    // problems)".
    size_t more = problems.size() - 1;
    return "'" + out + "' would fail 'verify --demo': " + problems[0] +
           (more ? " (and " + std::to_string(more) + (more == 1 ? " more problem" : " more problems") + ")" : "") +
           "; '" + toolName + " verify --demo " + out + "' lists every figure";
}

// A build that fails says why, then what became of OUT, so that a log shows the outcome on its own line.
static int buildFailed(const std::string& out, const std::string& why)
{
    fail(why);
    return fail("'" + out + (access(out.c_str(), F_OK) == 0 ? "' is left as it was" : "' is not written"));
}

// Everything that can refuse the build comes before writeWholeFile, so until then a file already
// at OUT stays untouched. Operand 0 is OUT and the others are the input files, stored in the order
// given.
int buildCommand(const Invocation& invocation)
{
    const std::string& out = invocation.operands[0];
    uint32_t seed = uint32_t(bitsValue(invocation, "--seed", defaultPackSeed));
    if (!seedAllowed(seed))
        return usageError(invocation, "the seed " + invocation.value("--seed") +
                                          " is refused: its bytes read \"RE~^\" or \"Rar!\", which mark archives");
    // Asked before any input is read, so that a refused output does not cost the time of a long
    // compression.
    std::string problem = packOutputProblem(out, {invocation.operands.begin() + 1, invocation.operands.end()},
                                            invocation.has("--force"));
    if (!problem.empty())
        return buildFailed(out, problem);
    EncodeOptions options;
    options.store = invocation.has("--store");
    options.solid = invocation.has("--solid");

    std::vector<PackEntry> entries;
    std::unordered_map<std::string, std::string> names;
    uint64_t total = 0;
    for (size_t i = 1; i < invocation.operands.size(); ++i) {
        const std::string& path = invocation.operands[i];
        PackEntry entry{baseName(path), {}};
        std::string error = entryNameProblem(names, entry, path);
        // The file is read only when its name is accepted; either step leaves its reason in error.
        if (!error.empty() || !readWholeFile(path, entry.content, error))
            return buildFailed(out, error);
        // Summed in 64 bits and compared after each file, so the sum cannot wrap and reading stops
        // at the first file that goes over 2,147,483,647 bytes.
        total += entry.content.size();
        if (total > INT32_MAX)
            return buildFailed(out, "the files come to more than 2 GiB, the most an archive can hold");
        entries.push_back(std::move(entry));
    }

    bool terminal = isatty(2);
    // Holds a pointer to entries, so both must stay alive and entries unchanged until writeArchive
    // returns.
    BuildProgress progress{&entries, options.solid};
    if (terminal) {
        options.progress = showBuildProgress;
        options.progressContext = &progress;
    }
    std::vector<uint8_t> archive = writeArchive(entries, options);
    if (terminal && !options.store)
        std::fprintf(stderr, "\r\033[K");
    // The contents passed the limit above, but headers come on top of them, so the finished
    // archive is measured again.
    if (archive.size() > INT32_MAX)
        return buildFailed(out, "the archive would be more than 2 GiB");
    bool plain = invocation.has("--plain");
    // Checked before it is scrambled and written, so that an interrupted build leaves either pack whole.
    std::string warning = demoCheckWarning(out, archive);
    if (!plain)
        scrambleArchive(archive, seed);
    std::string error;
    if (!writeWholeFile(out, archive, error))
        return buildFailed(out, error);
    if (plain)
        std::printf("%s: plain archive, %s, %zu bytes\n", out.c_str(), entryCount(entries.size()).c_str(),
                    archive.size());
    else
        std::printf("%s: data pack, %s, %zu bytes, seed 0x%08" PRIx32 "\n", out.c_str(),
                    entryCount(entries.size()).c_str(), archive.size(), seed);
    // A doubtful pack is still a successful build. Flushing first keeps the result line ahead of
    // the warning when both streams go to one log.
    if (!warning.empty()) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: warning: %s\n", toolName, warning.c_str());
    }
    return 0;
}

static bool openPack(const std::string& path, LoadedPack& pack)
{
    std::string error;
    if (openPackFile(path, pack, error))
        return true;
    fail(error);
    return false;
}

static const char* walkEndText(WalkEnd end)
{
    switch (end) {
    case WalkEnd::subblock:
        return "a subblock";
    case WalkEnd::brokenBlock:
        return "a broken block header";
    case WalkEnd::noArchive:
    case WalkEnd::imageEnd:
        break;
    }
    return "the end";
}

// Prints the table for whatever the walk found, and only then fails if the walk ended badly, so a
// damaged pack still shows its readable entries.
int listCommand(const Invocation& invocation)
{
    const std::string& path = invocation.operands[0];
    LoadedPack pack;
    if (!openPack(path, pack))
        return 1;
    std::vector<ArchiveEntry> entries;
    ArchiveWalk walk = listAllEntries(asArchive(pack.image), entries);

    // The name column starts at 4 and grows to the longest printable name. The row of totals uses
    // the same width, but its count may run past it.
    int width = 4;
    for (const ArchiveEntry& entry : entries)
        width = std::max(width, static_cast<int>(printableName(entry.name).size()));
    // Each size is 32 bits, but the sizes a damaged header claims can add up to more, so the
    // totals are 64 bits wide.
    uint64_t packed = 0, unpacked = 0;
    for (const ArchiveEntry& entry : entries) {
        std::printf("%-*s  %-10s  %10" PRIu32 "  %10" PRIu32 "  %08" PRIx32 "\n", width,
                    printableName(entry.name).c_str(), entry.method == storedMethod ? "stored" : "compressed",
                    entry.packedSize, entry.unpackedSize, entry.fileCrc);
        packed += entry.packedSize;
        unpacked += entry.unpackedSize;
    }
    std::string count = entryCount(entries.size());
    std::printf("%-*s  %-10s  %10" PRIu64 "  %10" PRIu64 "\n", width, count.c_str(), "", packed, unpacked);
    std::fflush(stdout);
    if (entries.empty() && walk.end == WalkEnd::imageEnd)
        return fail(path + ": the archive holds no file entry");
    if (walk.end != WalkEnd::imageEnd)
        return fail(path + ": the walk stops at " + walkEndText(walk.end) + " (offset " +
                    std::to_string(walk.endPosition) + "); nothing after it can be found");
    // The walk steps from header to header by the sizes they give, so it can end beyond the file:
    // an end position of 1050 in an image of 1000 bytes means 50 bytes are lacking.
    if (uint32_t(walk.endPosition) > pack.image.size())
        return fail(path + ": the file is cut short: the last entry's data runs " +
                    std::to_string(int64_t(walk.endPosition) - int64_t(pack.image.size())) + " bytes past its end");
    return 0;
}

// What extract writes: the entry's bytes, told by their format, or as a mesh entry, which has no mark.
static MadeFile entryMade(const std::string& name, const std::vector<uint8_t>& bytes)
{
    FileFormat format = sniffFormat(bytes.data(), bytes.size());
    // The mesh test is a fallback, tried only when no known format is recognised.
    bool mesh = !format.name[0] && holdsMeshEntry(bytes);
    std::string extension = extensionOf(name);
    std::vector<std::string> extensions;
    if (!extension.empty())
        extensions = {extension};
    // Both spellings of the JPEG extension are accepted, with the entry's own first.
    if (extension == "jpg" || extension == "jpeg")
        extensions = {extension, extension == "jpg" ? "jpeg" : "jpg"};
    std::string kind = format.name[0] ? describedFormat(format) : mesh ? "a mesh entry" : "";
    std::string what = "the entry " + printableName(name.c_str()) + (kind.empty() ? "" : " (" + kind + ")");
    // Tells whether an existing file is of the same kind as the entry, from its first bytes and
    // its full size. A known format must match by name; otherwise the file must have no known
    // format either and agree on being a mesh. A mesh can only be told when head holds the whole
    // file. The captures are copies because the function outlives this call.
    return {what, extensions, [format, mesh](const std::vector<uint8_t>& head, uint64_t size) {
                FileFormat found = sniffFormat(head.data(), head.size());
                if (format.name[0])
                    return std::strcmp(found.name, format.name) == 0;
                return !found.name[0] && (size == head.size() && holdsMeshEntry(head)) == mesh;
            }};
}

int extractCommand(const Invocation& invocation)
{
    const std::string& path = invocation.operands[0];
    const std::string& name = invocation.operands[1];
    LoadedPack pack;
    if (!openPack(path, pack))
        return 1;
    // The listing walks as the extraction does, so its first entry of that name is the one extracted.
    std::vector<ArchiveEntry> entries;
    listAllEntries(asArchive(pack.image), entries);
    const ArchiveEntry* found = nullptr;
    // Keeps the first match, as later entries of the same name are never reached; names marked as
    // too long cannot match.
    for (const ArchiveEntry& entry : entries)
        if (!found && !entry.nameTooLong && namesEqual(name.c_str(), entry.name))
            found = &entry;
    if (!found)
        return fail(path + ": no entry named '" + name + "'");

    std::vector<uint8_t> bytes;
    uint32_t extracted = 0;
    OwnDecoder decoder;
    if (!extractListedEntry(asArchive(pack.image), *decoder.state, *found, name.c_str(), bytes, extracted))
        return fail(path + ": the entry '" + name + "' claims " + std::to_string(found->unpackedSize) +
                    " bytes, more than can be extracted");
    // An entry whose header gives zero bytes is complete when it yields none, so only a non-empty
    // one fails here.
    if (extracted == 0 && found->unpackedSize > 0)
        return fail(path + ": the entry '" + name + "' yields nothing");
    bool toFile = invocation.has("--output");
    const std::string& out = invocation.value("--output");
    // Tested before outputAllowed, so --force does not let the entry overwrite the pack it comes
    // from.
    if (toFile && sameFile(out, path))
        return fail("'" + out + "' is the pack itself; it is left as it was");
    if (toFile && !outputAllowed(toolName, "", out, entryMade(found->name, bytes), invocation.has("--force")))
        return 1;

    // What a damaged entry yields is still written, as the best there is, but the command fails; it never
    // takes the place of a file that is there already.
    bool damaged = extracted != found->unpackedSize;
    std::string damage = path + ": the entry '" + name + "' is damaged: it yields " + std::to_string(extracted) +
                         " of the " + std::to_string(found->unpackedSize) + " bytes its header gives";
    struct stat existing;
    // Only a regular file is protected; a device or a pipe has no content to lose and still
    // receives the partial bytes.
    if (damaged && toFile && stat(out.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        return fail(damage + "; '" + out + "' is left as it was (name a new file to have what it yields)");
    std::string error;
    if (toFile && !writeWholeFile(out, bytes, error))
        return fail(error);
    // An empty entry skips fwrite, and the flush brings out errors that buffering would hide until
    // exit, such as a full disk.
    if (!toFile && ((!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) ||
                    std::fflush(stdout) != 0))
        return fail("cannot write to standard output");
    if (damaged)
        return fail(damage + ", and only those are written");
    return 0;
}

// Runs the checks one after another on a single report, so that one run shows the problems of all
// of them instead of stopping at the first. Problems go to stdout one per line and their count to
// stderr with exit code 1.
int verifyCommand(const Invocation& invocation)
{
    const std::string& path = invocation.operands[0];
    LoadedPack pack;
    if (!openPack(path, pack))
        return 1;
    OwnDecoder decoder;
    VerifyReport report{asArchive(pack.image), decoder.state.get()};
    verifyLayout(report);
    verifyEntries(report);
    if (invocation.has("--demo")) {
        // The figures are printed whether or not they are met, ahead of the problems.
        std::vector<DemoFigure> figures;
        verifyDemoNeeds(report, path, figures);
        for (const DemoFigure& figure : figures)
            std::printf("%s: %s\n", path.c_str(), figureLine(figure).c_str());
    }
    for (const std::string& problem : report.problems)
        std::printf("%s: %s\n", path.c_str(), problem.c_str());
    if (!report.problems.empty())
        return fail(path + ": " + std::to_string(report.problems.size()) +
                    (report.problems.size() == 1 ? " problem" : " problems"));
    std::printf("%s: %s, %s, every size and CRC-32 matches%s\n", path.c_str(),
                pack.plain ? "plain archive" : "data pack", entryCount(report.entries.size()).c_str(),
                invocation.has("--demo") ? "; the demo and the game have all they load" : "");
    return 0;
}
