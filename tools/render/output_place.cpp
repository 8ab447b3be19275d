/*
 * Settles where the output goes before anything is drawn: it makes a path absolute, judges a
 * video's name by its extension and by what already stands there, and makes missing folders.
 * Problems come back as text for the user.
 */
#include "output_place.h"

#include "shell/file_kind.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

const std::vector<std::string> videoExtensions = {"mp4", "m4v", "mkv", "mov", "avi"};

bool absolutePath(const std::string& path, std::string& absolute, std::string& error)
{
    if (!path.empty() && path[0] == '/') {
        absolute = path;
        return true;
    }
    // Given no buffer, getcwd allocates one that fits the path, which is why it is freed below.
    char* here = getcwd(nullptr, 0);
    if (!here) {
        error = "cannot tell where '" + path + "' is: the working folder cannot be found (" + std::strerror(errno) + ")";
        return false;
    }
    absolute = std::string(here) + "/" + path;
    std::free(here);
    return true;
}

static std::string extensionList()
{
    std::string list;
    // Gives ".MP4, .M4V, .MKV, .MOV or .AVI": the last name is joined by "or", the others by
    // commas.
    for (size_t i = 0; i < videoExtensions.size(); ++i)
        list += (i == 0 ? "." : i + 1 == videoExtensions.size() ? " or ." : ", .") + upperCase(videoExtensions[i]);
    return list;
}

static const char* kindOfNode(mode_t mode)
{
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISFIFO(mode))
        return "a pipe";
    if (S_ISSOCK(mode))
        return "a socket";
    return "no regular file";
}

std::string videoNameProblem(const std::string& out)
{
    struct stat info;
    bool exists = stat(out.c_str(), &info) == 0;
    // A missing file is the normal case for a new video; any other failure, such as a folder that
    // may not be searched, is refused. After a failed stat info holds nothing, so each later use
    // of it first tests exists.
    if (!exists && errno != ENOENT)
        return "cannot write '" + out + "': " + std::strerror(errno);
    if (exists && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
        return "cannot write a video to '" + out + "': it is " + kindOfNode(info.st_mode) +
               "; the video is made in a file beside it that takes its name once complete";
    std::string extension = extensionOf(out);
    FileKind kind = kindOfExtension(out);
    bool known = std::find(videoExtensions.begin(), videoExtensions.end(), extension) != videoExtensions.end();
    if (known || (kind != FileKind::unknown && kind != FileKind::video) || (exists && S_ISDIR(info.st_mode)))
        return "";
    if (extension.empty())
        return out + ": ffmpeg tells the video's container from the name's extension, and it has none; name it " +
               extensionList();
    return out + ": ffmpeg cannot put H.264 video with AAC sound in ." + upperCase(extension) + "; name it " +
           extensionList();
}

bool makeFolders(const std::string& folder, std::vector<std::string>& made, std::string& error)
{
    // PATH_MAX counts the terminating null, so a path of that length is already too long. Testing
    // first avoids making some of the folders before failing.
    if (folder.size() >= PATH_MAX) {
        error = "cannot make the folder '" + folder + "': " + std::strerror(ENAMETOOLONG);
        return false;
    }
    // Each folder from the outermost down, so that those made here are known and a refused run can take
    // them back.
    for (size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        // For "/a/b" this gives "/a" and then "/a/b", as the search starts past the leading slash.
        // Pieces that end in a slash, from "a//b" or "a/", name a folder already handled and are
        // skipped.
        std::string path = folder.substr(0, end);
        bool last = end == std::string::npos;
        if (!path.empty() && path.back() != '/') {
            if (mkdir(path.c_str(), 0777) == 0) {
                made.push_back(path);
            } else {
                struct stat info;
                // EEXIST also comes for a plain file, so stat decides; it follows links, so a link
                // to a folder will do. The message's errno is mkdir's, or stat's when the name
                // exists but leads nowhere.
                if (errno != EEXIST || stat(path.c_str(), &info) != 0) {
                    error = "cannot make the folder '" + path + "': " + std::strerror(errno);
                    return false;
                }
                if (!S_ISDIR(info.st_mode)) {
                    error = "cannot make the folder '" + folder + "': '" + path + "' is not a folder";
                    return false;
                }
            }
        }
        if (last)
            return true;
    }
}
