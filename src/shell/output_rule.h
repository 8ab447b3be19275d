// The one rule of every command that turns one file into another (a picture, a track, a sound, a mesh, an
// extracted entry, a video), told before any work: an existing OUT is never replaced unawares. As with
// ffmpeg, OUT is replaced only with --force (or -y), or when the user, asked on a terminal, says so; and a
// file that holds something else than what the command writes is never replaced, whatever the flags, so
// that swapped arguments cannot destroy the user's photo or song. Pack builders keep their own rule
// (packOutputProblem).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The most of an existing OUT that is read to tell what it holds: more than the largest mesh entry.
constexpr size_t outputHeadSize = 256 * 1024;

// What a command writes.
struct MadeFile {
    std::string what;                     // as messages name it: "a JPEG picture"
    std::vector<std::string> extensions;  // the ones OUT may have, lower case, the usual one first; with
                                          // none, OUT may only have none of a known format
    // Whether an existing file holds what the command writes, told from its first bytes (at most
    // outputHeadSize of them) and its whole size.
    std::function<bool(const std::vector<uint8_t>& head, uint64_t size)> holds;
};

// What is made, told by the name sniffFormat gives its format ("JPEG picture").
MadeFile madeOfFormat(const std::string& what, const char* format, std::vector<std::string> extensions);

// Whether the command may write out, reading in: out is not in itself, its extension is none of another
// format's, its folder exists and it is no folder; an existing regular file is replaced only when it holds
// what is made and force is given or a user on a terminal (standard input and error) agrees. An empty file,
// a device or a pipe holds nothing to lose. A refusal or the question goes to standard error, one line
// that names out, under the tool's name; false when the command must not go on (exit status 1).
bool outputAllowed(const char* tool, const std::string& in, const std::string& out, const MadeFile& made,
                   bool force);

// The place of out alone: its folder exists and it is no folder. "" when it may be written there, else
// the reason, naming out; for the pack builders too.
std::string outputPlaceProblem(const std::string& out);

// An OUT that is a symbolic link, or a file of more names than one (hard links): "" when it is neither, else
// the refusal, which --force overrides. Replacing it gives OUT a file of its own and leaves what the link
// points to, or the file's other names, as they were.
std::string linkProblem(const std::string& out);
