#include "shell/output_rule.h"

#include "shell/file_io.h"
#include "shell/file_kind.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

bool refuse(const char* tool, const std::string& text)
{
    std::fprintf(stderr, "%s: %s\n", tool, text.c_str());
    return false;
}

std::string folderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// ffmpeg's question: only an answer of yes replaces the file; an empty line, an end of input or anything
// else keeps it.
bool userAgrees(const char* tool, const std::string& out)
{
    std::fprintf(stderr, "%s: '%s' exists; replace it? [y/N] ", tool, out.c_str());
    std::fflush(stderr);
    char line[64];
    if (!std::fgets(line, sizeof line, stdin)) {
        std::fputc('\n', stderr);
        return false;
    }
    std::string answer = line;
    for (char& c : answer)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    answer.erase(std::remove_if(answer.begin(), answer.end(), [](char c) { return std::strchr(" \t\r\n", c); }),
                 answer.end());
    return answer == "y" || answer == "yes";
}

}  // namespace

MadeFile madeOfFormat(const std::string& what, const char* format, std::vector<std::string> extensions)
{
    return {what, std::move(extensions), [format](const std::vector<uint8_t>& head, uint64_t) {
                return std::strcmp(sniffFormat(head.data(), head.size()).name, format) == 0;
            }};
}

std::string outputPlaceProblem(const std::string& out)
{
    struct stat info;
    bool exists = stat(out.c_str(), &info) == 0;
    // A loop of links, a name longer than a folder holds, a path too long to open: no file can be made there.
    // A file where a folder should be is named below.
    if (!exists && errno != ENOENT && errno != ENOTDIR)
        return "cannot write '" + out + "': " + std::strerror(errno);
    if (exists && S_ISDIR(info.st_mode))
        return "'" + out + "' is a folder";
    // A device or a pipe is written in place, whatever its folder allows.
    if (exists && !S_ISREG(info.st_mode))
        return "";
    std::string folder = folderOf(out);
    if (stat(folder.c_str(), &info) != 0)
        return errno == ENOENT ? "there is no folder '" + folder + "' to write '" + out + "' in"
                               : "cannot write '" + out + "': " + std::strerror(errno);
    if (!S_ISDIR(info.st_mode))
        return "cannot write '" + out + "': '" + folder + "' is not a folder";
    // A folder removed while it is still open, as the working folder may be, takes no new file.
    if (info.st_nlink == 0)
        return "cannot write '" + out + "': " + (folder == "." ? "the working folder" : "the folder '" + folder + "'") +
               " has been deleted";
    // The file is written under a temporary name beside its place, so the folder itself must be writable.
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return "cannot write '" + out + "': the folder '" + folder + "' is not writable (" + std::strerror(errno) + ")";
    return "";
}

std::string linkProblem(const std::string& out)
{
    struct stat link, target;
    if (lstat(out.c_str(), &link) != 0)
        return "";
    bool reached = stat(out.c_str(), &target) == 0;
    // A link to a device or a pipe is written through, as the device itself is.
    if (reached && !S_ISREG(target.st_mode))
        return "";
    if (S_ISLNK(link.st_mode)) {
        char to[PATH_MAX];
        ssize_t length = readlink(out.c_str(), to, sizeof to - 1);
        std::string shown = length > 0 ? "'" + std::string(to, size_t(length)) + "'" : "another name";
        return "'" + out + "' is a symbolic link to " + shown + (reached ? "" : ", which does not exist") +
               "; --force (or -y) replaces the link with a file of its own and leaves " + shown + " as it is";
    }
    if (link.st_nlink > 1)
        return "'" + out + "' is one of " + std::to_string(link.st_nlink) +
               " names of one file (hard links); --force (or -y) gives this name a file of its own and leaves the "
               "other names as they are";
    return "";
}

bool outputAllowed(const char* tool, const std::string& in, const std::string& out, const MadeFile& made,
                   bool force)
{
    if (!in.empty() && sameFile(in, out))
        return refuse(tool, out + ": it is the input file itself; it is left as it was");
    std::string extension = extensionOf(out);
    bool listed = std::find(made.extensions.begin(), made.extensions.end(), extension) != made.extensions.end();
    // A mesh entry's own extension promises a format too, though no other program reads it.
    bool namesFormat = kindOfExtension(out) != FileKind::unknown || extension == "hjb";
    if (!listed && namesFormat)
        return refuse(tool, out + ": its extension is another format's, but it would hold " + made.what +
                                (made.extensions.empty() ? "" : "; name it ." + upperCase(made.extensions.front())));
    std::string problem = outputPlaceProblem(out);
    if (!problem.empty())
        return refuse(tool, problem);
    if (std::string link = force ? "" : linkProblem(out); !link.empty())
        return refuse(tool, link);

    struct stat info;
    if (stat(out.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0)
        return true;
    std::vector<uint8_t> head;
    if (!readFileHead(out, outputHeadSize, head))
        return refuse(tool, "'" + out + "' exists and cannot be read to tell what it holds (" + std::strerror(errno) +
                                "); it is left as it was");
    if (!made.holds(head, uint64_t(info.st_size))) {
        FileFormat found = sniffFormat(head.data(), head.size());
        std::string holds = found.name[0] ? "it holds " + describedFormat(found) + ", not " + made.what
                                          : "it does not hold " + made.what;
        return refuse(tool, out + ": " + holds + ", and is never replaced, not even with --force; remove it first "
                                                 "or name another file");
    }
    if (force)
        return true;
    if (isatty(STDIN_FILENO) && isatty(STDERR_FILENO)) {
        if (userAgrees(tool, out))
            return true;
        return refuse(tool, "'" + out + "' is left as it was");
    }
    return refuse(tool, "'" + out + "' exists; --force (or -y) replaces it");
}
