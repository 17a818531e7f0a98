/*
 * Turns the text of a .fnt file into a BMFontInfo, or into a refusal with a line number. run cuts
 * the text into lines, splitLine cuts a line into a tag and views of its key=value pairs, and
 * handle stores them in info_ according to the tag. A failure in handle comes back as false with
 * the words in reason_, and run passes them to fail. Checks that need the whole file, such as
 * glyphs against the page size, wait until the last line is read.
 */
#include "engine/render/BMFont.h"

#include <charconv>
#include <utility>

namespace eng {

namespace {

// Bounds the pages vector, whose length is taken from the file.
constexpr int kMaxPages = 64;
// The limit also keeps x + width in run far inside an int: two accepted values add up to at most
// 65536.
constexpr int kMaxPixels = 1 << 15; // no page or glyph is anywhere near this

// Both views point into the text given to parseBMFont, so whatever must outlast the parse is
// copied into a std::string.
struct Pair {
    std::string_view key, value;
};

// Lines are cut at '\n' alone; counting '\r' as space lets files with CRLF endings parse the same
// way.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Splits one line into its tag and key=value pairs; a quoted value keeps
// its spaces. False when a quote is not closed.
bool splitLine(std::string_view line, std::string_view& tag, std::vector<Pair>& pairs) {
    pairs.clear();
    std::size_t i = 0;
    const auto skip = [&] {
        while (i < line.size() && isSpace(line[i])) ++i;
    };
    skip();
    const std::size_t tagStart = i;
    while (i < line.size() && !isSpace(line[i])) ++i;
    tag = line.substr(tagStart, i - tagStart);
    // Each pass consumes at least one character, part of a key or its '=', so the loop ends. From
    // page id=0 file="a b.png" it collects id with 0 and file with a b.png.
    while (true) {
        skip();
        if (i >= line.size()) return true;
        const std::size_t keyStart = i;
        while (i < line.size() && line[i] != '=' && !isSpace(line[i])) ++i;
        const std::string_view key = line.substr(keyStart, i - keyStart);
        if (i >= line.size() || line[i] != '=') {
            // A bare word gets an empty value, which toInt refuses, so a numeric key without a
            // value is an error and not a zero.
            pairs.push_back({key, {}});
            continue;
        }
        ++i; // '='
        std::string_view value;
        if (i < line.size() && line[i] == '"') {
            // There are no escapes: the next quote ends the value, and another key may follow it
            // directly.
            const std::size_t close = line.find('"', i + 1);
            if (close == std::string_view::npos) return false;
            value = line.substr(i + 1, close - i - 1);
            i = close + 1;
        } else {
            const std::size_t valueStart = i;
            while (i < line.size() && !isSpace(line[i])) ++i;
            value = line.substr(valueStart, i - valueStart);
        }
        pairs.push_back({key, value});
    }
}

// The first of several equal keys wins. The pointer leads into `pairs` and holds until splitLine
// clears it for the next line.
const std::string_view* find(const std::vector<Pair>& pairs, std::string_view key) {
    for (const Pair& p : pairs)
        if (p.key == key) return &p.value;
    return nullptr;
}

// A whole decimal integer within +-kMaxPixels. Lists such as "1,1" are not.
bool toInt(std::string_view s, int& out) {
    if (s.empty()) return false;
    const char* end = s.data() + s.size();
    // from_chars takes a minus sign but no plus sign and no leading space: "-3" is read, "+3" is
    // refused.
    auto [ptr, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc{} && ptr == end && out >= -kMaxPixels && out <= kMaxPixels;
}

class Parser {
public:
    // Moves the result out of info_ at the end, so one Parser serves one text.
    std::optional<BMFontInfo> run(std::string_view text, std::string* error) {
        std::size_t start = 0;
        int lineNo = 0;
        std::string_view tag;
        std::vector<Pair> pairs;
        // With <=, empty text still gets one pass, and a final newline yields one more empty line.
        // Such a line has an empty tag, which handle accepts.
        while (start <= text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            const std::string_view line = text.substr(start, end - start);
            start = end + 1;
            ++lineNo;
            line_ = lineNo;
            // Comes before the tag is looked at, so an unclosed quote fails the parse even on a
            // line whose tag would be ignored.
            if (!splitLine(line, tag, pairs)) return fail(error, "unclosed quote");
            if (!handle(tag, pairs)) return fail(error, reason_);
        }
        // The failures below concern the file as a whole and are reported at its last line.
        line_ = lineNo;
        if (!sawCommon_) return fail(error, "no common line");
        for (std::size_t id = 0; id < info_.pages.size(); ++id)
            if (info_.pages[id].empty()) return fail(error, "page " + std::to_string(id) + " has no file");
        if (info_.glyphs.empty()) return fail(error, "no characters");
        // Waits for the end because char lines may come before the common line that gives the page
        // size and count. A glyph may touch the edge: on a page 256 wide, x 250 with width 6 fits
        // and width 7 does not.
        for (const auto& [id, glyph] : info_.glyphs) {
            if (glyph.page >= static_cast<int>(info_.pages.size()))
                return fail(error, "character " + std::to_string(id) + " on a missing page");
            // Past the page's edge a glyph would sample what lies beyond it.
            if (glyph.x + glyph.width > info_.scaleW || glyph.y + glyph.height > info_.scaleH)
                return fail(error, "character " + std::to_string(id) + " lies outside its page");
        }
        return std::move(info_);
    }

private:
    std::optional<BMFontInfo> fail(std::string* error, const std::string& why) const {
        if (error) *error = "line " + std::to_string(line_) + ": " + why;
        return std::nullopt;
    }

    // Returns false so that a failed check can record its reason and leave in one statement.
    bool bad(std::string why) {
        reason_ = std::move(why);
        return false;
    }

    // Reads the integer `key` into `out`; absent keys keep `out` when optional.
    bool field(const std::vector<Pair>& pairs, std::string_view key, int& out, bool required) {
        const std::string_view* v = find(pairs, key);
        if (!v) return required ? bad("missing " + std::string(key)) : true;
        if (!toInt(*v, out)) return bad("bad number for " + std::string(key));
        return true;
    }

    bool handle(std::string_view tag, const std::vector<Pair>& pairs) {
        if (tag == "info") {
            if (const auto* face = find(pairs, "face")) info_.face = std::string(*face);
            return field(pairs, "size", info_.size, false);
        }
        if (tag == "common") {
            int pages = 1;
            // The chain stops at the first failure, so reason_ names the first bad key in this
            // order.
            if (!field(pairs, "lineHeight", info_.lineHeight, true) || !field(pairs, "base", info_.base, true) ||
                !field(pairs, "scaleW", info_.scaleW, true) || !field(pairs, "scaleH", info_.scaleH, true) ||
                !field(pairs, "pages", pages, false))
                return false;
            if (info_.lineHeight <= 0) return bad("lineHeight must be positive");
            if (info_.scaleW <= 0 || info_.scaleH <= 0) return bad("page size must be positive");
            if (pages < 1 || pages > kMaxPages) return bad("bad page count");
            // New slots hold empty names; run later takes a name that is still empty as a page
            // line that never came.
            info_.pages.resize(static_cast<std::size_t>(pages));
            sawCommon_ = true;
            return true;
        }
        if (tag == "page") {
            // The id is checked against the length of pages, which the common line sets.
            if (!sawCommon_) return bad("page before common");
            int id = 0;
            if (!field(pairs, "id", id, true)) return false;
            if (id < 0 || id >= static_cast<int>(info_.pages.size())) return bad("page id out of range");
            const auto* file = find(pairs, "file");
            if (!file || file->empty()) return bad("page without file");
            info_.pages[static_cast<std::size_t>(id)] = std::string(*file);
            return true;
        }
        if (tag == "char") {
            int id = 0;
            BMFontGlyph g;
            if (!field(pairs, "id", id, true) || !field(pairs, "x", g.x, true) || !field(pairs, "y", g.y, true) ||
                !field(pairs, "width", g.width, true) || !field(pairs, "height", g.height, true) ||
                !field(pairs, "xoffset", g.xoffset, false) || !field(pairs, "yoffset", g.yoffset, false) ||
                !field(pairs, "xadvance", g.xadvance, true) || !field(pairs, "page", g.page, false))
                return false;
            if (id < 0 || id > 0x10FFFF) return bad("character id out of range");
            if (g.x < 0 || g.y < 0 || g.width < 0 || g.height < 0) return bad("negative glyph rectangle");
            if (g.page < 0) return bad("negative page");
            // A repeated id replaces the earlier glyph.
            info_.glyphs[static_cast<char32_t>(id)] = g;
            return true;
        }
        if (tag == "kerning") {
            int first = 0, second = 0, amount = 0;
            if (!field(pairs, "first", first, true) || !field(pairs, "second", second, true) ||
                !field(pairs, "amount", amount, true))
                return false;
            // The cast to char32_t below would turn a negative number into a huge code.
            if (first < 0 || second < 0) return bad("negative kerning character");
            // Order matters: `first` fills the high 32 bits of the key, so A before V and V before
            // A are separate entries. A repeated pair keeps its last amount.
            info_.kerning[BMFontInfo::kerningKey(static_cast<char32_t>(first), static_cast<char32_t>(second))] =
                amount;
            return true;
        }
        // "chars count=N" is only a hint, and unknown tags come from newer
        // tools; neither changes how the font is drawn.
        return true;
    }

    BMFontInfo info_;
    bool sawCommon_ = false;
    int line_ = 0;
    std::string reason_;
};

} // namespace

// A pair without an entry means no adjustment, hence 0; looking it up adds nothing to the table.
int BMFontInfo::kerningAmount(char32_t first, char32_t second) const {
    const auto it = kerning.find(kerningKey(first, second));
    return it == kerning.end() ? 0 : it->second;
}

std::optional<BMFontInfo> parseBMFont(std::string_view text, std::string* error) {
    return Parser{}.run(text, error);
}

} // namespace eng
