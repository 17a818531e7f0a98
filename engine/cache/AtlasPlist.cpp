/*
 * Copies the frames of an atlas plist's XML tree into plain structs and gives up on the first
 * malformed entry instead of skipping it. parse loads the document, checks the metadata, then
 * passes the value of each key in the frames dict to readFrame, which looks its fields up through
 * dictValue. Rectangles and points are text within the XML, so parseRect and parsePoint scan them
 * with a Cursor. A failure leaves its reason in the optional error string and comes back as false
 * or an empty optional.
 */
#include "engine/cache/AtlasPlist.h"

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <cstring>

namespace eng::atlas {
namespace {

// Scans borrowed text, which must outlive it; `i` stays within 0 and s.size(). A failed expect or
// number may already have skipped blanks, so the callers give up instead of retrying.
struct Cursor {
    std::string_view s;
    std::size_t i = 0;

    void skipSpace() {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    }
    bool expect(char c) {
        skipSpace();
        if (i >= s.size() || s[i] != c) return false;
        ++i;
        return true;
    }
    // Reads the longest number at the cursor and stops behind it: on "12,5}" it gives 12 and
    // leaves the comma for expect.
    std::optional<float> number() {
        skipSpace();
        float v = 0;
        const char* begin = s.data() + i;
        const char* end = s.data() + s.size();
        if (begin < end && *begin == '+') ++begin; // from_chars refuses a leading '+'
        const auto [ptr, ec] = std::from_chars(begin, end, v);
        // from_chars also accepts "inf" and "nan"; refusing them here keeps later sign and zero
        // checks meaningful.
        if (ec != std::errc() || !std::isfinite(v)) return std::nullopt;
        i = static_cast<std::size_t>(ptr - s.data());
        return v;
    }
    bool atEnd() {
        skipSpace();
        return i == s.size();
    }
};

// Leaves the cursor just behind the closing brace, so parseRect can read two in a row; text after
// it is the caller's to refuse.
std::optional<Vec2> pair(Cursor& c) {
    if (!c.expect('{')) return std::nullopt;
    const auto x = c.number();
    if (!x || !c.expect(',')) return std::nullopt;
    const auto y = c.number();
    if (!y || !c.expect('}')) return std::nullopt;
    return Vec2{*x, *y};
}

/// The value element that follows <key>name</key> in a <dict>, or null.
pugi::xml_node dictValue(pugi::xml_node dict, const char* name) {
    // Only direct children are searched, so a key inside a nested dict never matches; of duplicate
    // keys the first wins.
    for (pugi::xml_node k = dict.child("key"); k; k = k.next_sibling("key")) {
        if (std::strcmp(k.child_value(), name) == 0) {
            pugi::xml_node v = k.next_sibling();
            while (v && v.type() != pugi::node_element) v = v.next_sibling();
            return v;
        }
    }
    return {};
}

// Returns false so that readFrame can report and leave in one statement.
bool fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

// Expects out.name to be set, since each message quotes it. Only the frame rectangle is required.
// On failure `out` may be half filled, and parse drops it.
bool readFrame(pugi::xml_node dict, FrameDesc& out, std::string* error) {
    const std::string& n = out.name;
    if (std::strcmp(dict.name(), "dict") != 0) return fail(error, "frame " + n + " is not a dict");

    pugi::xml_node frame = dictValue(dict, "frame");
    if (!frame || std::strcmp(frame.name(), "string") != 0)
        return fail(error, "frame " + n + " has no frame rectangle");
    const auto rect = parseRect(frame.child_value());
    if (!rect || rect->size.width < 0 || rect->size.height < 0) {
        return fail(error, "frame " + n + " has a malformed frame rectangle");
    }
    // The packer never writes an empty frame: a sprite of one draws nothing.
    if (rect->size.width == 0 || rect->size.height == 0) return fail(error, "frame " + n + " is empty");
    out.frame = *rect;

    out.rotated = false;
    // A plist boolean is the element itself, <true/> or <false/>, so its name is compared, not its
    // text.
    if (pugi::xml_node rotated = dictValue(dict, "rotated")) {
        if (std::strcmp(rotated.name(), "true") == 0) out.rotated = true;
        else if (std::strcmp(rotated.name(), "false") != 0)
            return fail(error, "frame " + n + " has a malformed rotated flag");
    }

    out.offset = {};
    if (pugi::xml_node offset = dictValue(dict, "offset")) {
        const auto p = parsePoint(offset.child_value());
        if (!p || std::strcmp(offset.name(), "string") != 0)
            return fail(error, "frame " + n + " has a malformed offset");
        out.offset = *p;
    }

    // Without a sourceSize the image counts as untrimmed: a 30 by 40 frame gets a 30 by 40 source.
    out.sourceSize = rect->size;
    if (pugi::xml_node source = dictValue(dict, "sourceSize")) {
        const auto p = parsePoint(source.child_value());
        if (!p || p->x < 0 || p->y < 0 || std::strcmp(source.name(), "string") != 0) {
            return fail(error, "frame " + n + " has a malformed source size");
        }
        out.sourceSize = {p->x, p->y};
    }
    if (pugi::xml_node colorRect = dictValue(dict, "sourceColorRect")) {
        // Not needed for drawing (offset and source size say the same), but
        // a broken one means a broken file.
        if (!parseRect(colorRect.child_value()))
            return fail(error, "frame " + n + " has a malformed sourceColorRect");
    }
    return true;
}

} // namespace

// "{{2,4},{30,40}}" gives origin 2,4 and size 30 by 40. Negative sizes pass here; readFrame
// refuses them.
std::optional<Rect> parseRect(std::string_view text) {
    Cursor c{text};
    if (!c.expect('{')) return std::nullopt;
    const auto origin = pair(c);
    if (!origin || !c.expect(',')) return std::nullopt;
    const auto size = pair(c);
    if (!size || !c.expect('}') || !c.atEnd()) return std::nullopt;
    return Rect{*origin, Size{size->x, size->y}};
}

std::optional<Vec2> parsePoint(std::string_view text) {
    Cursor c{text};
    const auto p = pair(c);
    if (!p || !c.atEnd()) return std::nullopt;
    return p;
}

std::optional<AtlasDesc> parse(std::string_view xml, std::string* error) {
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
    if (!parsed) {
        fail(error, std::string("not well-formed XML: ") + parsed.description());
        return std::nullopt;
    }
    // pugixml returns a null node for a child of a null node, so one test covers a missing plist
    // and a missing dict.
    pugi::xml_node root = doc.child("plist").child("dict");
    if (!root) {
        fail(error, "no <plist><dict> at the top");
        return std::nullopt;
    }

    AtlasDesc atlas;
    if (pugi::xml_node meta = dictValue(root, "metadata")) {
        if (pugi::xml_node format = dictValue(meta, "format")) {
            const std::string_view f = format.child_value();
            if (f != "1" && f != "2") {
                fail(error, "unsupported atlas format " + std::string(f));
                return std::nullopt;
            }
        }
        if (pugi::xml_node file = dictValue(meta, "textureFileName")) atlas.textureFileName = file.child_value();
    }

    pugi::xml_node frames = dictValue(root, "frames");
    if (!frames || std::strcmp(frames.name(), "dict") != 0) {
        fail(error, "no frames dict");
        return std::nullopt;
    }
    // Keys and values are siblings, so the loop steps from key to key. An empty dict gives an
    // atlas without frames, and repeated names stay separate entries.
    for (pugi::xml_node k = frames.child("key"); k; k = k.next_sibling("key")) {
        FrameDesc frame;
        frame.name = k.child_value();
        if (frame.name.empty()) {
            fail(error, "a frame without a name");
            return std::nullopt;
        }
        pugi::xml_node value = k.next_sibling();
        while (value && value.type() != pugi::node_element) value = value.next_sibling();
        if (!value || !readFrame(value, frame, error)) {
            // readFrame has already reported its own failures; only the missing value still needs
            // a message.
            if (!value) fail(error, "frame " + frame.name + " has no value");
            return std::nullopt;
        }
        atlas.frames.push_back(std::move(frame));
    }
    return atlas;
}

} // namespace eng::atlas
