// Checks the shipped asset files as the game will read them: every atlas
// frame the game names exists inside its page, padded so filtering cannot
// bleed; the pictures, fonts and sounds decode; and the frames are sized so
// that the layouts of the screens hold them without overlaps.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::filesystem::path kAssets = MIRRAPEL_ASSET_DIR;

// Serves two coordinate systems. Read from an atlas or a font it is in pixels with y counted down
// from the top; from placedRect it is in game units with y as the bottom edge, growing upwards.
// The two must not be mixed in one comparison.
struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// The atlas is kept as its bare name, such as "objs0", so that it works both as the key into
// pageSizes() and as the stem of the picture's path.
struct Frame {
    std::string atlas;
    Rect rect;
};

// The 100 frame names the game fetches.
std::vector<std::string> catalogueFrames() {
    std::vector<std::string> names = {
        "logo",
        "black-area",
        "menu-animals",
        "menu-bee",
        "menu-cloud-1",
        "menu-cloud-2",
        "rank-text",
        "rank-1",
        "rank-2",
        "rank-3",
        "bt-play",
        "bt-highscore",
        "bt-rate",
        "bt-setting",
        "item",
        "text-combo",
        "text-cool",
        "text-good",
        "text-excellent",
        "text-incredible",
        "lb-level",
        "lb-point",
        "bt-pause",
        "bt-change",
        "bt-change-red",
        "border",
        "key-cursor",
        "ic-connect",
        "loading-bar-ground",
        "dg-setting",
        "dg-final",
        "lb-exit",
        "bt-ok",
        "lb-rate",
        "bt-exit",
        "bt-share",
        "lb-sound",
        "lb-music",
        "bt-sound-o",
        "bt-sound-f",
        "bt-music-o",
        "bt-music-f",
        "text-pause",
        "lb-best",
        "lb-score",
        "bt-back",
        "bt-replay",
        "bt-conti",
        "bt-submit",
        "bt-next",
        "text-win",
        "text-lose",
        "focus-frame",
        "pad-a",
        "pad-b",
        "pad-x",
        "pad-y",
        "pad-start",
        "pad-back",
        "pad-dpad",
        "pad-stick",
    };
    // The 48 numbered tiles join the 61 names above, which makes the 109 that the catalogue test
    // asserts. A name added to the list has to raise that number too.
    for (int i = 1; i <= 48; ++i) names.push_back("item-" + std::to_string(i));
    return names;
}

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

// True when the PNG at `path` is stored as 8-bit RGBA (colour type 6).
bool isRgba8Png(const std::filesystem::path& path) {
    // Reads the file itself because a decoded surface does not tell how the PNG was stored. The 26
    // bytes are the 8 of the signature, 4 of chunk length, 4 of chunk type, 4 each of width and
    // height, then the bit depth at 24 and the colour type at 25.
    std::ifstream in(path, std::ios::binary);
    unsigned char header[26] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The stream is tested first: a missing file or one shorter than 26 bytes leaves it failed,
    // and the answer is then false.
    return in && std::equal(signature, signature + 8, header) &&
           std::string(reinterpret_cast<char*>(header + 12), 4) == "IHDR" && header[24] == 8 && header[25] == 6;
}

SurfacePtr loadImage(const std::filesystem::path& path) {
    // A picture that cannot be read gives a null pointer, so callers assert on the result before
    // they use it and take the reason from IMG_GetError.
    return SurfacePtr(IMG_Load(path.c_str()), &SDL_FreeSurface);
}

// "{{x,y},{w,h}}" or "{w,h}" into numbers; nullopt when malformed.
std::optional<std::vector<int>> numbers(const std::string& text) {
    std::vector<int> out;
    std::string digits;
    for (char c : text) {
        // Digits gather until a separator ends them, so "{{2,4},{10,20}}" becomes 2, 4, 10, 20.
        // The nesting is dropped, which is why callers check how many numbers they got.
        if ((c >= '0' && c <= '9') || c == '-') {
            digits += c;
        } else if (!digits.empty()) {
            out.push_back(std::stoi(digits));
            digits.clear();
        } else if (c != '{' && c != '}' && c != ',' && c != ' ') {
            return std::nullopt;
        }
    }
    // Digits left over mean that the text stopped without a closing brace, as in "{12,34", and the
    // whole text counts as malformed. An empty text passes and gives an empty list, which the
    // callers' size checks refuse.
    if (!digits.empty()) return std::nullopt;
    return out;
}

// Property lists store a value as the sibling after its key. A string element gives its text,
// while any other gives its element name, so <true/> and <false/> read as "true" and "false". An
// absent key gives an empty string.
std::string valueAfterKey(const pugi::xml_node& dict, const char* key) {
    for (pugi::xml_node k = dict.child("key"); k; k = k.next_sibling("key")) {
        if (std::string(k.child_value()) == key)
            return k.next_sibling().name() == std::string("string") ? k.next_sibling().child_value()
                                                                    : k.next_sibling().name();
    }
    return {};
}

// Finds the key, then the next dict among its later siblings. An absent key gives a null node, on
// which pugixml lookups yield further null nodes, so a caller can test the result once.
pugi::xml_node dictAfterKey(const pugi::xml_node& dict, const char* key) {
    for (pugi::xml_node k = dict.child("key"); k; k = k.next_sibling("key")) {
        if (std::string(k.child_value()) == key) return k.next_sibling("dict");
    }
    return {};
}

// The libraries are started and the atlases parsed once for the whole suite, not per test. The
// tests share frames() and pageSizes() and must treat them as read-only, since a change in one
// would reach those that run later.
class AssetsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Decoding needs no window and no sound card.
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        // SDL picks its audio driver during this call, so the environment variable has to be set
        // before it.
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
        ASSERT_NE(IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG) & (IMG_INIT_PNG | IMG_INIT_JPG), 0);
        ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
        Mix_Init(MIX_INIT_MP3);
        // Mix_LoadWAV converts each sound to the format opened here. Pcm and decode() count on
        // 16-bit stereo at 44100 Hz, so a change here must be matched there.
        ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024), 0) << Mix_GetError();
        loadAtlases();
    }

    static void TearDownTestSuite() {
        // Shut down in the reverse order of the start: the mixer plays through SDL's audio device
        // and has to let go of it before SDL_Quit.
        Mix_CloseAudio();
        Mix_Quit();
        TTF_Quit();
        IMG_Quit();
        SDL_Quit();
    }

    // Reads every atlas property list into `frames`, checking each as it goes.
    static void loadAtlases() {
        // A failed ASSERT leaves this function at once, so the atlases after it stay unread and
        // later tests then report their frames as missing. The EXPECT checks let the reading go
        // on.
        for (const std::string atlas : {"objs0", "objs1", "objs2"}) {
            const auto plistPath = kAssets / "drawable/objs" / (atlas + ".plist");
            pugi::xml_document doc;
            const auto parsed = doc.load_file(plistPath.c_str());
            ASSERT_TRUE(parsed) << plistPath << ": " << parsed.description();
            const pugi::xml_node root = doc.child("plist").child("dict");
            const pugi::xml_node meta = dictAfterKey(root, "metadata");
            ASSERT_TRUE(meta) << plistPath;
            EXPECT_EQ(valueAfterKey(meta, "textureFileName"), atlas + ".png");
            // Walks the keys by hand because valueAfterKey gives the text of string elements only;
            // for a number element it would return the element's name instead of the 2 compared
            // here.
            for (pugi::xml_node k = meta.child("key"); k; k = k.next_sibling("key")) {
                if (std::string(k.child_value()) == "format") {
                    EXPECT_STREQ(k.next_sibling().child_value(), "2") << atlas;
                }
            }

            const auto page = loadImage(kAssets / "drawable/objs" / (atlas + ".png"));
            ASSERT_TRUE(page) << atlas << ": " << IMG_GetError();
            EXPECT_TRUE(isRgba8Png(kAssets / "drawable/objs" / (atlas + ".png"))) << atlas << " is not 8-bit RGBA";
            EXPECT_LE(page->w, 2048);
            EXPECT_LE(page->h, 2048);
            // The size written in the list must agree with the decoded picture. Otherwise frame
            // rectangles could be right for the list and still cut the wrong part of the page.
            const auto size = numbers(valueAfterKey(meta, "size"));
            ASSERT_TRUE(size && size->size() == 2) << atlas;
            EXPECT_EQ((*size)[0], page->w) << atlas;
            EXPECT_EQ((*size)[1], page->h) << atlas;
            // Kept for the catalogue test, which holds each frame against its page without
            // decoding the picture again.
            pageSizes()[atlas] = {0, 0, page->w, page->h};

            const pugi::xml_node list = dictAfterKey(root, "frames");
            ASSERT_TRUE(list) << plistPath;
            for (pugi::xml_node k = list.child("key"); k; k = k.next_sibling("key")) {
                const std::string key = k.child_value();
                const pugi::xml_node f = k.next_sibling("dict");
                // Four numbers in the order x, y, width, height. Anything else stops the load,
                // since the indexing below needs all four.
                const auto r = numbers(valueAfterKey(f, "frame"));
                ASSERT_TRUE(r && r->size() == 4) << key;
                const Rect rect{(*r)[0], (*r)[1], (*r)[2], (*r)[3]};
                // No trimming and no rotation: the reader may rely on both.
                EXPECT_EQ(valueAfterKey(f, "offset"), "{0,0}") << key;
                // The flag is an empty element and not a string, so what is compared is the
                // element name that valueAfterKey returns.
                EXPECT_EQ(valueAfterKey(f, "rotated"), "false") << key;
                // Untrimmed means that the source is as large as the frame: one at
                // {{2,2},{152,152}} needs sourceSize {152,152} and sourceColorRect
                // {{0,0},{152,152}}. A malformed text gives nullopt, which equals no vector and so
                // fails as well.
                EXPECT_EQ(numbers(valueAfterKey(f, "sourceSize")), (std::vector<int>{rect.w, rect.h})) << key;
                EXPECT_EQ(numbers(valueAfterKey(f, "sourceColorRect")), (std::vector<int>{0, 0, rect.w, rect.h}))
                    << key;
                // emplace does not overwrite, so a name met a second time gives false and the
                // first atlas keeps it. A repeat within one atlas is caught by the same test.
                EXPECT_TRUE(frames().emplace(key, Frame{atlas, rect}).second) << key << " is in two atlases";
            }
        }
    }

    // A function-local static is built on first use, so the map exists whenever the suite's setup
    // or a test asks for it. The keys keep the ".png" ending of the property list.
    static std::map<std::string, Frame>& frames() {
        static std::map<std::string, Frame> all;
        return all;
    }
    static std::map<std::string, Rect>& pageSizes() {
        static std::map<std::string, Rect> all;
        return all;
    }

    // Size of a frame in game units (the art is drawn at two pixels a unit).
    static std::pair<double, double> units(const std::string& name) {
        // Callers pass names without the ending. An unknown name gives {0, 0}, which fails any
        // check with a positive minimum but passes one that sets only an upper bound. Halving
        // keeps odd pixels: 153 px are 76.5 units.
        const auto it = frames().find(name + ".png");
        if (it == frames().end()) return {0, 0};
        return {it->second.rect.w / 2.0, it->second.rect.h / 2.0};
    }
};

TEST_F(AssetsTest, EveryCatalogueFrameIsInsideItsPageAndNothingElseIsListed) {
    const auto names = catalogueFrames();
    ASSERT_EQ(names.size(), 109u);
    for (const auto& name : names) {
        const auto it = frames().find(name + ".png");
        // Fatal, because the iterator is dereferenced on the next line.
        ASSERT_NE(it, frames().end()) << name << " is in no atlas";
        const Rect& r = it->second.rect;
        const Rect& page = pageSizes()[it->second.atlas];
        EXPECT_GT(r.w, 0) << name;
        EXPECT_GT(r.h, 0) << name;
        EXPECT_GE(r.x, 0) << name;
        EXPECT_GE(r.y, 0) << name;
        // The right and bottom edges are exclusive, so a frame may end exactly at the page border:
        // x 1900 with width 148 just fits a page 2048 wide.
        EXPECT_LE(r.x + r.w, page.w) << name;
        EXPECT_LE(r.y + r.h, page.h) << name;
    }
    // The loop proved that each wanted name is present. Equal counts then prove that the atlases
    // hold nothing more, provided the catalogue names no frame twice.
    EXPECT_EQ(frames().size(), names.size());
}

TEST_F(AssetsTest, FramesOfOnePageKeepTwoPixelsApart) {
    std::vector<std::pair<std::string, Frame>> all(frames().begin(), frames().end());
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Starting at i + 1 takes each pair once and never sets a frame against itself.
        for (std::size_t j = i + 1; j < all.size(); ++j) {
            if (all[i].second.atlas != all[j].second.atlas) continue;
            const Rect a = all[i].second.rect, b = all[j].second.rect;
            // A gap along one axis is enough. A frame at x 0 with width 10 allows its right
            // neighbour from x 12 on; at x 11 only one pixel lies between them, and filtering
            // could mix in the neighbour's edge.
            const bool apart =
                a.x + a.w + 2 <= b.x || b.x + b.w + 2 <= a.x || a.y + a.h + 2 <= b.y || b.y + b.h + 2 <= a.y;
            EXPECT_TRUE(apart) << all[i].first << " and " << all[j].first << " are closer than 2 px";
        }
    }
}

// A frame is sized in units by the layouts that draw it.
struct SizeCase {
    // The name goes to units() without ".png", and the bounds after it are game units with both
    // ends allowed. A picture's pixel size has to be halved before it is entered here.
    const char* name;
    double minW, maxW, minH, maxH;
};

TEST_F(AssetsTest, FrameSizesFitTheirPlaces) {
    // Equal bounds demand one exact size: "item" at 76 units must be 152 px each way. A range
    // leaves the art some freedom where the layout stretches the frame or has room around it.
    const SizeCase cases[] = {
        {"item", 76, 76, 76, 76}, // the board's cell pitch
        {"border", 76, 96, 76, 96},
        {"key-cursor", 76, 96, 76, 96},           // around one cell, like the marker
        {"ic-connect", 3, 12, 3, 24},             // stretched to 5 wide, sliced in thirds
        {"loading-bar-ground", 448, 456, 39, 46}, // holds the 448 x 39 fill from its corner
        {"black-area", 12, 60, 12, 60},           // sliced in thirds to W x 100 and W x 200
        {"bt-change-red", 24, 48, 24, 48},
        {"logo", 600, 760, 300, 420}, // at scale 0.8 from (31, 350) below the top strip
        {"rank-text", 200, 260, 60, 130},
        {"dg-final", 600, 700, 400, 480},
        {"dg-setting", 560, 680, 330, 420},
        {"focus-frame", 36, 72, 36, 72}, // sliced in thirds around buttons from 80 units up
        {"pad-a", 40, 64, 40, 64},       // one line of the key help
    };
    for (const auto& c : cases) {
        const auto [w, h] = units(c.name);
        EXPECT_GE(w, c.minW) << c.name;
        EXPECT_LE(w, c.maxW) << c.name;
        EXPECT_GE(h, c.minH) << c.name;
        EXPECT_LE(h, c.maxH) << c.name;
    }
    for (int i = 1; i <= 48; ++i) {
        // Exact comparison of doubles is sound here, as halves of whole pixel counts have no
        // rounding error. The tiles must all match "item", whose size the table above pins to the
        // cell pitch.
        EXPECT_EQ(units("item-" + std::to_string(i)), units("item")) << "item-" << i;
    }
    for (const char* name : {"rank-1", "rank-2", "rank-3"}) EXPECT_EQ(units(name), units("rank-text")) << name;
    EXPECT_EQ(units("bt-sound-o"), units("bt-sound-f"));
    EXPECT_EQ(units("bt-music-o"), units("bt-music-f"));
    for (const char* name : {"pad-b", "pad-x", "pad-y", "pad-dpad", "pad-stick"})
        EXPECT_EQ(units(name), units("pad-a")) << name;
}

// A placed frame: centre or anchor position in units on a 1280 x 768 screen.
struct Placed {
    // The anchor is a fraction of the frame's own size: 0.5, 0.5 puts its centre at x, y, while 0,
    // 0 puts its lower left corner there and 1, 0 its lower right.
    const char* name;
    double x, y, ax, ay;
};

Rect placedRect(const Placed& p, std::pair<double, double> size) {
    // A frame 180 x 80 at (920, 220) with anchor (0.5, 0) gets left 920 - 90 = 830 and bottom 220
    // - 0 = 220. The casts drop fractions, so edges are only good to about one unit.
    const double left = p.x - p.ax * size.first, bottom = p.y - p.ay * size.second;
    return {static_cast<int>(left), static_cast<int>(bottom), static_cast<int>(size.first),
            static_cast<int>(size.second)};
}

bool overlap(const Rect& a, const Rect& b) {
    // Strict comparisons let frames touch: one that ends at x 100 and one that starts at x 100 do
    // not overlap. They must cross on both axes to count.
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

TEST_F(AssetsTest, NeighboursInTheHeaderAndOnTheMenuDoNotOverlap) {
    // Rows of neighbours, each placed as the screens place them.
    const std::vector<std::vector<Placed>> rows = {
        {{"lb-level", 150, 705, 0.5, 0.5},
         {"lb-point", 430, 705, 0.5, 0.5},
         {"loading-bar-ground", 600, 690, 0, 0},
         {"bt-change", 1110, 710, 0.5, 0.5},
         {"bt-pause", 1220, 710, 0.5, 0.5}},
        {{"bt-highscore", 790, 220, 1, 0}, {"bt-rate", 920, 220, 0.5, 0}, {"bt-setting", 1050, 220, 0, 0}},
        {{"bt-play", 830, 370, 0, 0}, {"bt-rate", 920, 220, 0.5, 0}},
    };
    for (const auto& row : rows) {
        // Only direct neighbours are compared, so the order within a row matters and a new entry
        // belongs at its place from left to right. Writing i + 1 < size avoids subtracting from an
        // unsigned size.
        for (std::size_t i = 0; i + 1 < row.size(); ++i) {
            const Rect a = placedRect(row[i], units(row[i].name)),
                       b = placedRect(row[i + 1], units(row[i + 1].name));
            EXPECT_FALSE(overlap(a, b)) << row[i].name << " overlaps " << row[i + 1].name;
        }
    }
    // The header stays above the board's top row, whose tiles end at y 654,
    // and inside the screen.
    for (const auto& p : rows[0]) {
        const Rect r = placedRect(p, units(p.name));
        EXPECT_GE(r.y, 654) << p.name;
        EXPECT_LE(r.y + r.h, 768) << p.name;
    }
    // The play button grows to the right from x 830, so its width may be at most 450 units before
    // it leaves the 1280-unit screen.
    const Rect play = placedRect({"bt-play", 830, 370, 0, 0}, units("bt-play"));
    EXPECT_LE(play.x + play.w, 1280);
}

TEST_F(AssetsTest, DialogsHoldTheirContentAtItsPlaces) {
    struct DialogCase {
        const char* frame;
        std::vector<Placed> content; // positions in the dialog's own units; x from 0 to w
    };
    // The content's placement in terms of the dialog size is resolved below.
    const auto [fw, fh] = units("dg-final");
    const auto [sw, sh] = units("dg-setting");
    const DialogCase dialogs[] = {
        {"dg-final",
         {{"text-pause", fw / 2, fh - 40, 0.5, 0.5},
          {"bt-sound-o", 140, 260, 0, 0},
          {"bt-music-o", 455, 260, 0, 0},
          {"lb-score", fw / 2, fh / 2 + 50, 0.5, 0.5},
          {"lb-best", fw / 2, fh / 2 - 50, 0.5, 0.5}}},
        {"dg-setting",
         {{"lb-sound", 140, 260, 0.5, 0},
          {"bt-sound-o", 95, 140, 0, 0},
          {"lb-music", 455, 260, 0.5, 0},
          {"bt-music-o", 405, 140, 0, 0},
          {"lb-exit", sw / 2, sh / 2, 0.5, 0.5},
          {"lb-rate", sw / 2, sh / 2 + 20, 0.5, 0.5}}},
    };
    for (const auto& d : dialogs) {
        const auto [w, h] = units(d.frame);
        for (const auto& p : d.content) {
            // Content and dialog share an origin at the dialog's lower left corner, so the checks
            // below are simply 0 to w and 0 to h.
            const Rect r = placedRect(p, units(p.name));
            EXPECT_GE(r.x, 0) << p.name << " in " << d.frame;
            EXPECT_GE(r.y, 0) << p.name << " in " << d.frame;
            EXPECT_LE(r.x + r.w, w) << p.name << " in " << d.frame;
            EXPECT_LE(r.y + r.h, h) << p.name << " in " << d.frame;
        }
    }
    // Pause and finish layouts: the title clears the switches, the plates
    // clear each other, and the three bottom buttons stand apart.
    const auto titleBottom = fh - 40 - units("text-pause").second / 2;
    // The title is centred 40 units under the top edge and the switches stand on y 260. With a
    // dialog 440 high and a title 60 high, the title ends at 440 - 40 - 30 = 370, which leaves the
    // switches 110 units.
    EXPECT_GE(titleBottom, 260 + units("bt-sound-o").second);
    EXPECT_GE(fh / 2 - 50 + units("lb-best").second / 2, 0);
    // The dialog height cancels out: the plates' centres are 100 units apart, so half of one
    // height plus half of the other may come to 100 at most.
    EXPECT_LE(fh / 2 - 50 + units("lb-best").second / 2, fh / 2 + 50 - units("lb-score").second / 2);
    // The middle and right buttons follow the dialog's width: at 650 units they stand at x 325 and
    // 540, while the left one stays at 90. A narrower dialog pushes them together.
    const std::vector<Placed> buttons = {
        {"bt-back", 90, 40, 0.5, 0.5}, {"bt-replay", fw / 2, 40, 0.5, 0.5}, {"bt-conti", fw - 110, 40, 0.5, 0.5}};
    for (std::size_t i = 0; i + 1 < buttons.size(); ++i) {
        EXPECT_FALSE(overlap(placedRect(buttons[i], units(buttons[i].name)),
                             placedRect(buttons[i + 1], units(buttons[i + 1].name))))
            << buttons[i].name << " overlaps " << buttons[i + 1].name;
    }
    // The rate prompt's buttons sit 200 units apart.
    for (const char* name : {"bt-exit", "bt-rate", "bt-share"}) EXPECT_LT(units(name).first, 200) << name;
}

TEST_F(AssetsTest, TexturesDecodeAtTheirSizes) {
    struct TextureCase {
        const char* path;
        int minW, maxW, minH, maxH;
    };
    // Bounds are in pixels, two to a unit, so the 448 x 39 fill has to be exactly 896 x 78, and a
    // background for 1280 x 768 units needs at least 2560 x 1536.
    const TextureCase cases[] = {
        {"drawable/textures/background.jpg", 2560, 4096, 1536, 4096}, // covers 1280 x 768 units
        {"drawable/textures/loading-bar.png", 896, 896, 78, 78},      // the timer's 448 x 39 fill
        {"drawable/textures/ic-splash.jpg", 200, 2560, 200, 1536},    // centred on the screen
    };
    for (const auto& c : cases) {
        const auto image = loadImage(kAssets / c.path);
        ASSERT_TRUE(image) << c.path << ": " << IMG_GetError();
        EXPECT_GE(image->w, c.minW) << c.path;
        EXPECT_LE(image->w, c.maxW) << c.path;
        EXPECT_GE(image->h, c.minH) << c.path;
        EXPECT_LE(image->h, c.maxH) << c.path;
    }
}

// A parsed text .fnt: the "common" values, page names and glyph rectangles.
struct BitmapFont {
    std::map<std::string, int> common;
    std::vector<std::string> pages;
    std::map<int, Rect> chars;
    std::vector<std::pair<int, int>> kernings;
};

// Splits a line such as page id=0 file="a b.png" into id -> 0 and file -> a b.png. The tag before
// the first blank is left to readFnt, and a line without a blank gives an empty map.
std::map<std::string, std::string> fields(const std::string& line) {
    std::map<std::string, std::string> out;
    std::size_t i = line.find(' ');
    while (i != std::string::npos && i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        const auto eq = line.find('=', i);
        // No further equals sign means that only trailing blanks or loose text remain.
        if (eq == std::string::npos) break;
        const std::string key = line.substr(i, eq - i);
        std::size_t end;
        std::string value;
        // A quoted value runs to its closing quote and may hold blanks; a bare one ends at the
        // next blank or at the end of the line, where the npos in `end` also ends the loop.
        if (eq + 1 < line.size() && line[eq + 1] == '"') {
            end = line.find('"', eq + 2);
            value = line.substr(eq + 2, end - eq - 2);
            ++end;
        } else {
            end = line.find(' ', eq);
            value = line.substr(eq + 1, end == std::string::npos ? std::string::npos : end - eq - 1);
        }
        out[key] = value;
        i = end;
    }
    return out;
}

// nullopt means only that the file could not be opened. A field missing from a line makes at()
// throw, and so does a value that is no number in std::stoi, which fails the calling test.
std::optional<BitmapFont> readFnt(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    BitmapFont font;
    std::string line;
    while (std::getline(in, line)) {
        // The whole first word is compared, so the count lines "chars" and "kernings" are not
        // taken for a "char" or "kerning" entry. Lines with other tags are passed over.
        const std::string tag = line.substr(0, line.find(' '));
        auto f = fields(line);
        if (tag == "common") {
            for (const char* k : {"lineHeight", "base", "scaleW", "scaleH", "pages"})
                font.common[k] = std::stoi(f.at(k));
        } else if (tag == "page") {
            font.pages.push_back(f.at("file"));
        } else if (tag == "char") {
            font.chars[std::stoi(f.at("id"))] = {std::stoi(f.at("x")), std::stoi(f.at("y")),
                                                 std::stoi(f.at("width")), std::stoi(f.at("height"))};
        } else if (tag == "kerning") {
            // Just the two character codes are kept; the kerning distance is not needed to check
            // that both glyphs exist.
            font.kernings.emplace_back(std::stoi(f.at("first")), std::stoi(f.at("second")));
        }
    }
    return font;
}

TEST_F(AssetsTest, BitmapFontsHaveTheirPageAndGlyphs) {
    struct FontCase {
        const char* file;
        int lineHeightMin, lineHeightMax; // pixels, two a unit
        bool latin1;
    };
    const FontCase cases[] = {
        {"font-1.fnt", 50, 72, true},    // the ticker, about 30 units a line
        {"font-3.fnt", 110, 150, false}, // the level number, about 64 units a line
    };
    for (const auto& c : cases) {
        const auto path = kAssets / "fonts" / c.file;
        const auto font = readFnt(path);
        ASSERT_TRUE(font) << path;
        EXPECT_EQ(font->common.at("pages"), 1) << c.file;
        ASSERT_EQ(font->pages.size(), 1u) << c.file;
        // The page name in the font file is relative to the font file's own folder.
        const auto page = loadImage(path.parent_path() / font->pages[0]);
        ASSERT_TRUE(page) << font->pages[0] << ": " << IMG_GetError();
        EXPECT_TRUE(isRgba8Png(path.parent_path() / font->pages[0])) << font->pages[0] << " is not 8-bit RGBA";
        EXPECT_EQ(page->w, font->common.at("scaleW")) << c.file;
        EXPECT_EQ(page->h, font->common.at("scaleH")) << c.file;
        EXPECT_GE(font->common.at("lineHeight"), c.lineHeightMin) << c.file;
        EXPECT_LE(font->common.at("lineHeight"), c.lineHeightMax) << c.file;
        EXPECT_LE(font->common.at("base"), font->common.at("lineHeight")) << c.file;

        std::vector<int> wanted;
        // Printable ASCII gives 95 codes from space to tilde. The Latin-1 block adds the 96 from
        // A0 to FF, without the control codes that lie between the two ranges.
        for (int cp = 32; cp <= 126; ++cp) wanted.push_back(cp);
        if (c.latin1) {
            for (int cp = 0xA0; cp <= 0xFF; ++cp) wanted.push_back(cp);
        }
        for (int cp : wanted) EXPECT_TRUE(font->chars.count(cp)) << c.file << " lacks U+" << std::hex << cp;
        for (const auto& [cp, r] : font->chars) {
            EXPECT_LE(r.x + r.w, page->w) << c.file << " glyph " << cp;
            EXPECT_LE(r.y + r.h, page->h) << c.file << " glyph " << cp;
            // Space is allowed to be empty, and so are codes above 126, where the no-break space
            // has no ink either.
            if (cp > 32 && cp <= 126) {
                EXPECT_GT(r.w * r.h, 0) << c.file << " glyph " << cp << " is blank";
            }
        }
        for (const auto& [first, second] : font->kernings) {
            EXPECT_TRUE(font->chars.count(first) && font->chars.count(second)) << c.file << " kerns a missing glyph";
        }
    }
}

TEST_F(AssetsTest, TrueTypeFontDrawsScoresAndToastsAtEverySize) {
    const auto path = kAssets / "fonts/font-4.ttf";
    std::ifstream in(path, std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    // The length is passed because the magic starts with a zero byte, at which a plain C string
    // would end. This number marks TrueType outlines; an OpenType font with CFF outlines starts
    // with "OTTO" instead.
    EXPECT_EQ(std::string(magic, 4), std::string("\0\1\0\0", 4)) << "not TrueType outlines";
    for (int size : {45, 50, 52, 90}) {
        // A font is opened for one fixed point size, so each size needs its own. The smart pointer
        // closes it before the next round opens another.
        std::unique_ptr<TTF_Font, decltype(&TTF_CloseFont)> font(TTF_OpenFont(path.c_str(), size), &TTF_CloseFont);
        ASSERT_TRUE(font) << TTF_GetError();
        for (char c : std::string("0123456789LEVNOTM :?"))
            EXPECT_TRUE(TTF_GlyphIsProvided(font.get(), static_cast<Uint16>(c))) << c;
        for (const char* text : {"LEVEL : 12", "NOT MOVE", "???", "987654"}) {
            // Each text is at least three characters long, so its picture must come out wider than
            // the point size. Missing or collapsed glyphs would make it narrower.
            SurfacePtr surface(TTF_RenderUTF8_Blended(font.get(), text, SDL_Color{255, 255, 255, 255}),
                               &SDL_FreeSurface);
            ASSERT_TRUE(surface) << text << ": " << TTF_GetError();
            EXPECT_GT(surface->w, size) << text;
            EXPECT_GE(surface->h, size) << text;
        }
    }
}

// The 1x set: every picture of the root set again under 1x/, rendered at half
// the size. Atlas pages and font pages keep the root's layout at half its
// places, since the game reads the root's property lists and font files for
// both.
const std::filesystem::path kSmall = kAssets / "1x";

using Rgba = std::array<int, 4>;

// Straight RGBA of a decoded image, premultiplied so transparent pixels of
// any colour compare equal.
Rgba pixelAt(const SDL_Surface* s, int x, int y) {
    // Rows are pitch bytes apart, which can be more than width times 4. The surface must come from
    // loadRgba so that a pixel is four bytes in R, G, B, A order, and the caller keeps x and y
    // inside it, as nothing is checked here.
    const auto* p = static_cast<const Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch +
                    static_cast<std::ptrdiff_t>(x) * 4;
    // Whole-number arithmetic: a red of 200 at alpha 128 becomes 200 * 128 / 255 = 100, and at
    // alpha 0 it becomes 0 whatever it was.
    return {p[0] * p[3] / 255, p[1] * p[3] / 255, p[2] * p[3] / 255, p[3]};
}

SurfacePtr loadRgba(const std::filesystem::path& path) {
    SurfacePtr raw = loadImage(path);
    if (!raw) return SurfacePtr(nullptr, &SDL_FreeSurface);
    // RGBA32 names the byte order in memory on any processor, which is what pixelAt indexes by.
    // The result is a new surface, so the one loaded first can be freed on return.
    return SurfacePtr(SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_RGBA32, 0), &SDL_FreeSurface);
}

// Mean difference per channel (0 to 255) between `small`'s rectangle r/2 and
// `big`'s rectangle r averaged over 2 x 2 blocks. The two are drawn
// separately from one source, so they differ a little at every edge; a frame
// put anywhere else, or another picture, differs a lot.
double halfDifference(const SDL_Surface* big, const SDL_Surface* small, const Rect& r) {
    double sum = 0;
    long n = 0;
    // The rectangle is given in pixels of the big picture and has to lie on even numbers. For {4,
    // 0, 2, 2} the loops visit the single small pixel (2, 0) and set it against big pixels 4 to 5
    // by 0 to 1.
    for (int y = r.y / 2; y < (r.y + r.h) / 2; ++y) {
        for (int x = r.x / 2; x < (r.x + r.w) / 2; ++x) {
            const Rgba s = pixelAt(small, x, y);
            Rgba b{};
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const Rgba p = pixelAt(big, 2 * x + dx, 2 * y + dy);
                    for (int c = 0; c < 4; ++c) b[c] += p[c];
                }
            // b holds the sum of four pixels, so sums of 164 average to 41, and against a small
            // pixel of 40 that adds 1. Dividing by 4.0 keeps the quarters.
            for (int c = 0; c < 4; ++c) sum += std::abs(b[c] / 4.0 - s[c]);
            n += 4;
        }
    }
    // n counts channels and not pixels, which makes the result a mean per channel. A rectangle too
    // small to hold one small pixel gives 0 instead of a division by zero.
    return n ? sum / static_cast<double>(n) : 0;
}

TEST_F(AssetsTest, TheOneXSetHoldsEveryPictureAtHalfTheSize) {
    const char* pictures[] = {
        "drawable/objs/objs0.png",
        "drawable/objs/objs1.png",
        "drawable/objs/objs2.png",
        "drawable/textures/background.jpg",
        "drawable/textures/loading-bar.png",
        "drawable/textures/ic-splash.jpg",
        "fonts/font-1_0.png",
        "fonts/font-3_0.png",
    };
    for (const char* picture : pictures) {
        const auto big = loadImage(kAssets / picture);
        const auto small = loadImage(kSmall / picture);
        ASSERT_TRUE(big) << picture << ": " << IMG_GetError();
        ASSERT_TRUE(small) << "1x/" << picture << ": " << IMG_GetError();
        // Doubling the small side, rather than halving the big one, also refuses an odd big size:
        // 151 / 2 would round to 75 and hide the lost pixel.
        EXPECT_EQ(small->w * 2, big->w) << picture;
        EXPECT_EQ(small->h * 2, big->h) << picture;
        // The JPEG pictures are left out, as that format has no alpha channel.
        if (std::filesystem::path(picture).extension() == ".png") {
            EXPECT_TRUE(isRgba8Png(kSmall / picture)) << "1x/" << picture << " is not 8-bit RGBA";
        }
    }
    // Only pictures: the layouts at the root serve both sets.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kSmall)) {
        // The walk also yields the folders themselves, which have no extension to check.
        if (!entry.is_regular_file()) continue;
        const auto ext = entry.path().extension();
        EXPECT_TRUE(ext == ".png" || ext == ".jpg") << entry.path() << " is not a picture";
        const auto relative = std::filesystem::relative(entry.path(), kSmall);
        // The opposite direction of the list above: a small picture whose root counterpart was
        // renamed or removed is found here, even if nobody listed it.
        EXPECT_TRUE(std::filesystem::exists(kAssets / relative)) << relative << " has no 2x picture";
    }
}

TEST_F(AssetsTest, OneXFramesAndGlyphsSitAtHalfTheirPlaces) {
    // Keeps each decoded pair of pages, since many frames share one page and decoding it per frame
    // would be slow. Map entries stay in place when others are added, so the references handed out
    // remain valid.
    std::map<std::string, std::pair<SurfacePtr, SurfacePtr>> pages;
    auto pair = [&](const std::string& picture) -> std::pair<SurfacePtr, SurfacePtr>& {
        auto it = pages.find(picture);
        if (it == pages.end())
            it = pages.emplace(picture, std::make_pair(loadRgba(kAssets / picture), loadRgba(kSmall / picture))).first;
        return it->second;
    };
    // Small glyphs are mostly edge, where two renderings differ most.
    constexpr double kFrameLimit = 6, kGlyphLimit = 14;
    double worst = 0;
    std::string worstName;
    auto check = [&](const std::string& picture, const std::string& name, const Rect& r, double limit) {
        auto& [big, small] = pair(picture);
        // ASSERT inside the lambda leaves only the lambda, so one unreadable page does not stop
        // the checks of the others. A failed load is cached as null and reported for each of its
        // frames.
        ASSERT_TRUE(big && small) << picture;
        // An odd edge would fall in the middle of a 1x pixel: x 5 has no whole place at half the
        // size, and halfDifference would round it to 2.
        EXPECT_TRUE(r.x % 2 == 0 && r.y % 2 == 0 && r.w % 2 == 0 && r.h % 2 == 0)
            << name << " is not on even pixels";
        const double d = halfDifference(big.get(), small.get(), r);
        // The limit also tells the kind of picture: only atlas frames count towards the worst
        // value, because the comparison at the end is between tiles. Both constants must stay
        // different for this to hold.
        if (limit == kFrameLimit && d > worst) {
            worst = d;
            worstName = name;
        }
        EXPECT_LT(d, limit) << name << " in 1x/" << picture << " is not its 2x picture at half the size";
    };
    for (const auto& [name, frame] : frames())
        check("drawable/objs/" + frame.atlas + ".png", name, frame.rect, kFrameLimit);
    for (const char* file : {"font-1", "font-3"}) {
        const auto font = readFnt(kAssets / "fonts" / (std::string(file) + ".fnt"));
        ASSERT_TRUE(font) << file;
        // Glyphs without width, as a space may be, have no pixels to compare.
        for (const auto& [cp, r] : font->chars) {
            if (r.w > 0)
                check("fonts/" + font->pages.at(0), std::string(file) + " glyph " + std::to_string(cp), r,
                      kGlyphLimit);
        }
    }
    // Two different tiles of the 1x page lie far further apart than the
    // worst frame from its 2x picture: the measure tells a misplaced frame.
    auto& [big, small] = pair("drawable/objs/objs0.png");
    (void)big;
    // Both tiles are read from the objs0 page fetched above and over the size of the first, so
    // they must lie on that page and be equally large. FrameSizesFitTheirPlaces checks the sizes.
    const Rect a = frames().at("item-1.png").rect, b = frames().at("item-2.png").rect;
    double across = 0;
    long n = 0;
    for (int y = 0; y < a.h / 2; ++y)
        for (int x = 0; x < a.w / 2; ++x) {
            const Rgba p = pixelAt(small.get(), a.x / 2 + x, a.y / 2 + y),
                       q = pixelAt(small.get(), b.x / 2 + x, b.y / 2 + y);
            for (int c = 0; c < 4; ++c) across += std::abs(p[c] - q[c]);
            n += 4;
        }
    // The control for the whole measure: if the worst frame differs from its 2x picture by 4, the
    // two tiles must differ by more than 12. Without that distance, passing the limits would prove
    // little.
    EXPECT_GT(across / static_cast<double>(n), 3 * worst)
        << "two tiles differ less than a tile and its 1x picture (" << worstName << ")";
}

struct Pcm {
    std::vector<Sint16> samples; // interleaved stereo at 44.1 kHz
    // A frame is one sample for the left and one for the right channel, so 88200 samples are 44100
    // frames and last one second.
    std::size_t frames() const { return samples.size() / 2; }
    double seconds() const { return static_cast<double>(frames()) / 44100.0; }
};

std::optional<Pcm> decode(const std::filesystem::path& path) {
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (!chunk) return std::nullopt;
    Pcm pcm;
    const auto* begin = reinterpret_cast<const Sint16*>(chunk->abuf);
    // alen counts bytes, and two make a sample. The data is copied because it belongs to the
    // chunk, which is freed on the next line.
    pcm.samples.assign(begin, begin + chunk->alen / sizeof(Sint16));
    Mix_FreeChunk(chunk);
    return pcm;
}

int peak(const Pcm& pcm) {
    int p = 0;
    // Widened to int before abs, as the lowest sample, -32768, has no positive counterpart in 16
    // bits. No samples at all give a peak of 0, which the loudness checks refuse.
    for (Sint16 s : pcm.samples) p = std::max(p, std::abs(static_cast<int>(s)));
    return p;
}

TEST_F(AssetsTest, EffectsDecodeShortAndAudible) {
    for (const char* name : {"so-button", "so-combo-1", "so-combo-2", "so-combo-3", "so-combo-4", "so-fail",
                             "so-touch", "so-link-false", "so-link-true", "so-timing", "so-win"}) {
        // The decoder can complain on stderr and still return a sound, so its words are checked
        // apart from the result. Each capture has to be fetched before the next begins, which is
        // why the assertion on pcm comes after it.
        testing::internal::CaptureStderr();
        const auto pcm = decode(kAssets / "raw" / (std::string(name) + ".mp3"));
        const std::string decoderSaid = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(pcm) << name << ": " << Mix_GetError();
        EXPECT_EQ(decoderSaid, "") << name << ": the decoder met frames it cannot read";
        EXPECT_GT(pcm->seconds(), 0.02) << name;
        EXPECT_LT(pcm->seconds(), 3.0) << name;
        // An eighth of full scale, 4096. One loud sample is enough, so this finds silent files and
        // does not measure loudness.
        EXPECT_GT(peak(*pcm), 32768 / 8) << name << " is nearly silent";
    }
    // The clock ticks once a second, so its sound must end well within one.
    EXPECT_LT(decode(kAssets / "raw/so-timing.mp3")->seconds(), 0.5);
}

TEST_F(AssetsTest, MusicLoopsForHalfAMinuteWithoutASeam) {
    testing::internal::CaptureStderr();
    const auto pcm = decode(kAssets / "raw/mu-common.mp3");
    const std::string decoderSaid = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(pcm) << Mix_GetError();
    // The decoder names every frame it cannot read, and the music stops
    // there when it plays.
    EXPECT_EQ(decoderSaid, "");
    // 16 bars of 4 beats at 120 a minute, to the sample: shorter when the
    // decoder gave up on the way, longer when the encoder's padding is kept.
    EXPECT_EQ(pcm->frames(), 32u * 44100u);
    EXPECT_GT(peak(*pcm), 32768 / 4);
    // A loop point with silence around it, or a step bigger than any within
    // the piece, is heard as a gap or a click every time the music restarts.
    auto quiet = [&](std::size_t frame) {
        // Takes a frame number and looks at both channels; a sound on either side ends the
        // silence. The limit of 64 in 32768 lets faint coding noise count as silence.
        return std::abs(pcm->samples[frame * 2]) < 64 && std::abs(pcm->samples[frame * 2 + 1]) < 64;
    };
    std::size_t lead = 0, trail = 0;
    while (lead < pcm->frames() && quiet(lead)) ++lead;
    while (trail < pcm->frames() && quiet(pcm->frames() - 1 - trail)) ++trail;
    // The end runs straight into the beginning, so the two silences are heard as one and are
    // added. 220 frames at 44100 a second are just under 5 ms.
    EXPECT_LT(lead + trail, 220u) << "more than 5 ms of silence at the loop point";
    int largestStep = 0;
    // Samples alternate between left and right, so the previous one of the same channel is two
    // back, and the loop starts at 2.
    for (std::size_t i = 2; i < pcm->samples.size(); ++i) {
        largestStep = std::max(largestStep, std::abs(pcm->samples[i] - pcm->samples[i - 2]));
    }
    for (int channel = 0; channel < 2; ++channel) {
        // The jump from the last sample of a channel to its first, as heard on a restart. The last
        // frame begins at size - 2, and the channel number picks its side.
        const int seam = std::abs(pcm->samples[static_cast<std::size_t>(channel)] -
                                  pcm->samples[pcm->samples.size() - 2 + static_cast<std::size_t>(channel)]);
        // The jump may be less than half the largest step inside the music: with a largest step of
        // 3000 it must stay under 1500. The largest step is taken over both channels.
        EXPECT_LT(seam, largestStep / 2) << "channel " << channel;
    }
}

TEST_F(AssetsTest, CreditsNameEverySourceAndItsLicenceShips) {
    std::ifstream in(kAssets / "CREDITS.md");
    ASSERT_TRUE(in);
    std::stringstream text;
    text << in.rdbuf();
    for (const char* source : {"Noto Emoji", "Cherry Bomb", "Quicksand", "SoX"})
        EXPECT_NE(text.str().find(source), std::string::npos) << source;
    for (const char* licence :
         {"LICENSE-Apache-2.0.txt", "LICENSE-OFL-CherryBomb.txt", "LICENSE-OFL-Quicksand.txt"}) {
        // The credits have to mention the licence by its exact file name, so renaming a licence
        // file means editing the credits too.
        EXPECT_NE(text.str().find(licence), std::string::npos) << licence;
        // A size above 1000 bytes tells a full licence text from an empty file or a stub. For a
        // missing file file_size throws, which fails the test as well.
        EXPECT_GT(std::filesystem::file_size(kAssets / licence), 1000u) << licence;
    }
}

} // namespace
