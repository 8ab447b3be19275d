#include "model_counts.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

// Counts beyond this are damage whatever the file's size. With the bytes an instance takes held to
// largestInstance and the sum to largestSum, no product or sum passes 2^64.
constexpr uint64_t largestCount = uint64_t(1) << 40;
constexpr uint64_t largestInstance = uint64_t(1) << 20;
constexpr uint64_t largestSum = uint64_t(1) << 62;

// The bytes as text, read line by line (ended by \n, with any \r before it dropped) or word by word.
struct TextReader {
    std::string_view text;
    size_t at = 0;

    bool nextLine(std::string_view& line)
    {
        if (at >= text.size())
            return false;
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            return false;  // a header line always ends; the file ends inside the header otherwise
        line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        at = end + 1;
        return true;
    }

    // The next word, passing over blanks and, where the format has them, comments from '#' to the line's end.
    std::string_view nextWord(bool comments)
    {
        while (at < text.size()) {
            unsigned char c = static_cast<unsigned char>(text[at]);
            if (std::isspace(c))
                ++at;
            else if (comments && c == '#')
                at = std::min(text.size(), text.find('\n', at));
            else
                break;
        }
        size_t start = at;
        while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
        return text.substr(start, at - start);
    }
};

std::vector<std::string_view> wordsOf(std::string_view line)
{
    TextReader reader{line};
    std::vector<std::string_view> words;
    for (std::string_view word = reader.nextWord(false); !word.empty(); word = reader.nextWord(false))
        words.push_back(word);
    return words;
}

bool countOf(std::string_view word, uint64_t& count)
{
    if (word.empty() || word.size() > 13 || !std::all_of(word.begin(), word.end(), [](char c) {
            return c >= '0' && c <= '9';
        }))
        return false;
    count = 0;
    for (char c : word)
        count = count * 10 + uint64_t(c - '0');
    return count <= largestCount;
}

// The bytes a value of a PLY property type takes in a binary file; 1 for a type the check does not know,
// which leaves it to the reader.
uint64_t plyTypeSize(std::string_view type)
{
    static const struct {
        std::string_view name;
        uint64_t size;
    } types[] = {{"char", 1},   {"uchar", 1},   {"int8", 1},    {"uint8", 1},   {"short", 2},  {"ushort", 2},
                 {"int16", 2},  {"uint16", 2},  {"int", 4},     {"uint", 4},    {"int32", 4},  {"uint32", 4},
                 {"float", 4},  {"float32", 4}, {"double", 8},  {"float64", 8}};
    for (const auto& known : types)
        if (known.name == type)
            return known.size;
    return 1;
}

struct PlyElement {
    std::string name;
    uint64_t count = 0;
    uint64_t binaryBytes = 0;   // the least one instance takes in a binary file: a list may be empty
    uint64_t properties = 0;
};

bool plyCountsFit(std::string_view text, std::string& error)
{
    TextReader reader{text};
    std::string_view line;
    reader.nextLine(line);  // "ply"
    bool ascii = false, ended = false;
    std::vector<PlyElement> elements;
    while (!ended && reader.nextLine(line)) {
        std::vector<std::string_view> words = wordsOf(line);
        if (words.empty())
            continue;
        if (words[0] == "format" && words.size() > 1) {
            ascii = words[1] == "ascii";
        } else if (words[0] == "element") {
            PlyElement element;
            if (words.size() < 3 || !countOf(words[2], element.count)) {
                error = "its header's line \"" + std::string(line) + "\" gives no count the file could hold";
                return false;
            }
            element.name = words[1];
            elements.push_back(element);
        } else if (words[0] == "property" && !elements.empty() && words.size() > 1) {
            elements.back().binaryBytes += plyTypeSize(words[1] == "list" && words.size() > 2 ? words[2] : words[1]);
            elements.back().properties += 1;
        } else if (words[0] == "end_header") {
            ended = true;
        }
    }
    if (!ended) {
        error = "its header has no end_header line: the file ends inside it";
        return false;
    }
    // In text, every value is at least a digit and a blank after it, and an instance of no values a line.
    const uint64_t body = text.size() - reader.at;
    uint64_t needed = 0;
    const PlyElement* largest = nullptr;
    uint64_t largestNeed = 0;
    for (const PlyElement& element : elements) {
        uint64_t each = std::max<uint64_t>(1, ascii ? 2 * element.properties : element.binaryBytes);
        uint64_t need = element.count * std::min(each, largestInstance);
        needed = std::min(needed + need, largestSum);
        if (need >= largestNeed)
            largest = &element, largestNeed = need;
    }
    // The last value of a text file needs no blank after it.
    if (needed <= body + (ascii ? 1 : 0))
        return true;
    uint64_t each = largestNeed / std::max<uint64_t>(1, largest->count);
    error = "its header announces " + std::to_string(largest->count) + " " + largest->name + " elements of at least " +
            std::to_string(each) + (each == 1 ? " byte" : " bytes") + " each, more than the " + std::to_string(body) +
            " bytes after the header hold";
    return false;
}

// OFF: a keyword such as OFF, COFF, NOFF, STOFF, 4OFF or nOFF (the dimension follows), then the numbers of
// vertices, faces and edges, then a line per vertex and per face. Comments run from '#' to the line's end.
bool offCountsFit(std::string_view text, std::string& error)
{
    TextReader reader{text};
    std::string_view keyword = reader.nextWord(true);
    uint64_t dimension = keyword.find('4') != std::string_view::npos ? 4 : 3;
    size_t afterKeyword = reader.at;
    if (reader.nextWord(true) == "BINARY")
        return true;  // read by no reader here; the library refuses it
    reader.at = afterKeyword;
    uint64_t vertices = 0, faces = 0;
    if (keyword.find('n') != std::string_view::npos && !countOf(reader.nextWord(true), dimension))
        return true;
    if (!countOf(reader.nextWord(true), vertices) || !countOf(reader.nextWord(true), faces))
        return true;  // not counts: the reader says what is wrong
    // The rest of the counts' line is the number of edges, which no reader uses.
    size_t lineEnd = text.find('\n', reader.at);
    reader.at = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
    // A vertex line is at least its coordinates, a digit and a blank each; a face line a corner count and
    // one corner.
    const uint64_t body = text.size() - reader.at;
    uint64_t needed = vertices * 2 * std::min(dimension, largestInstance) + faces * 4;
    if (needed <= body + 1)
        return true;
    error = "its header announces " + std::to_string(vertices) + (vertices == 1 ? " vertex and " : " vertices and ") +
            std::to_string(faces) + (faces == 1 ? " face" : " faces") + ", which take at least " + std::to_string(needed) + " bytes, more than the " +
            std::to_string(body) + " bytes after the counts hold";
    return false;
}

bool isOffKeyword(std::string_view word)
{
    return word.size() >= 3 && word.size() <= 8 && word.substr(word.size() - 3) == "OFF" &&
           std::all_of(word.begin(), word.end() - 3, [](char c) { return std::string_view("STCN4n").find(c) !=
                                                                             std::string_view::npos; });
}

}  // namespace

bool modelCountsFit(const std::vector<uint8_t>& bytes, std::string& error)
{
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (text.starts_with("ply\n") || text.starts_with("ply\r\n"))
        return plyCountsFit(text, error);
    TextReader reader{text};
    if (isOffKeyword(reader.nextWord(true)))
        return offCountsFit(text, error);
    return true;
}
