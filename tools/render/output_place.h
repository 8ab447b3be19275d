// Where afterglow-render writes, told before any work: the video's name and place, and the folders the
// stills go in.
#pragma once

#include <string>
#include <vector>

// The containers ffmpeg makes of a name's extension that hold H.264 video with AAC sound, the usual first.
extern const std::vector<std::string> videoExtensions;

// path against the working folder, links left as they are; false with the reason, naming path, when the
// working folder cannot be told (it was removed, say).
bool absolutePath(const std::string& path, std::string& absolute, std::string& error);
// "" when a video may be made under the name out, else the reason, naming out: its extension must give a
// container of videoExtensions (one of another kind of file is left to the output rule), and out, where
// it exists, a regular file or a folder (the output rule refuses a folder), since the video is made beside
// it and renamed to it; a path the system cannot look up is refused with the system's reason.
std::string videoNameProblem(const std::string& out);
// Makes folder and the folders missing above it, appending those it made to made, outermost first; false
// with the reason, naming the path.
bool makeFolders(const std::string& folder, std::vector<std::string>& made, std::string& error);
