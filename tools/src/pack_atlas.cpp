// Packs frame pictures into one atlas page and writes its property list (XML,
// format 2, pixel rectangles, no rotation, no trimming).
//
//   pack_atlas LIST OUT_BASE [max=2048] [gap=2] [extrude=2] [half=PAGE_1X.png]
//
// LIST has one frame per line: "NAME PATH [PATH_1X]" (NAME without ".png").
// Writes OUT_BASE.png and OUT_BASE.plist. Every frame's border pixels are
// repeated `extrude` pixels outward and frames stay `gap` pixels apart beyond
// that, so linear filtering at a frame's edge never reads a neighbour.
//
// With `half=`, every frame also has a picture drawn at half the size
// (PATH_1X, rendered from the same source, not scaled down), and those go to
// a second page of half the size in exactly the same layout: each frame at
// half its place. The property list then describes both pages (in the big
// page's pixels), so a game can swap one page for the other without any
// frame changing its place or size in game units. For that every size and
// place on the big page is even.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_RECT_PACK_IMPLEMENTATION
#include "raster.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#include <stb/stb_rect_pack.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Frame {
    std::string name;
    Image image;
    Image half; // the picture at half size, when a half page is made
    int x = 0, y = 0;
};

bool loadPng(const std::string& path, Image& out) {
    int w = 0, h = 0, channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!data) {
        std::fprintf(stderr, "pack_atlas: cannot read %s\n", path.c_str());
        return false;
    }
    out = Image(w, h);
    std::copy(data, data + static_cast<std::ptrdiff_t>(w) * h * 4, out.bytes());
    stbi_image_free(data);
    return true;
}

bool tryPack(std::vector<Frame>& frames, int width, int height, int border) {
    std::vector<stbrp_rect> rects(frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        rects[i].id = static_cast<int>(i);
        rects[i].w = frames[i].image.width + border;
        rects[i].h = frames[i].image.height + border;
    }
    std::vector<stbrp_node> nodes(static_cast<std::size_t>(width));
    stbrp_context context;
    stbrp_init_target(&context, width, height, nodes.data(), static_cast<int>(nodes.size()));
    stbrp_setup_heuristic(&context, STBRP_HEURISTIC_Skyline_BF_sortHeight);
    if (!stbrp_pack_rects(&context, rects.data(), static_cast<int>(rects.size()))) return false;
    for (const auto& r : rects) {
        frames[static_cast<std::size_t>(r.id)].x = r.x;
        frames[static_cast<std::size_t>(r.id)].y = r.y;
    }
    return true;
}

// Copies a picture to the page at (left, top) with its edge pixels repeated
// `extrude` times.
void blit(Image& page, const Image& img, int left, int top, int extrude) {
    for (int y = -extrude; y < img.height + extrude; ++y) {
        for (int x = -extrude; x < img.width + extrude; ++x) {
            const int sx = std::clamp(x, 0, img.width - 1);
            const int sy = std::clamp(y, 0, img.height - 1);
            page.at(left + x, top + y) = img.at(sx, sy);
        }
    }
}

bool writePng(const std::string& path, const Image& page) {
    if (stbi_write_png(path.c_str(), page.width, page.height, 4, page.bytes(), page.width * 4)) return true;
    std::fprintf(stderr, "pack_atlas: cannot write %s\n", path.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: pack_atlas LIST OUT_BASE [max=2048] [gap=2] [extrude=2] [half=PAGE_1X.png]\n");
        return 2;
    }
    const std::string listPath = argv[1], outBase = argv[2];
    int maxSize = 2048, gap = 2, extrude = 2;
    std::string halfPage;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto eq = arg.find('=');
        const std::string key = arg.substr(0, eq);
        if (key == "half") {
            halfPage = arg.substr(eq + 1);
            continue;
        }
        const int value = std::stoi(arg.substr(eq + 1));
        if (key == "max") maxSize = value;
        else if (key == "gap") gap = value;
        else if (key == "extrude") extrude = value;
        else {
            std::fprintf(stderr, "pack_atlas: unknown option %s\n", arg.c_str());
            return 2;
        }
    }

    std::ifstream list(listPath);
    if (!list) {
        std::fprintf(stderr, "pack_atlas: cannot open %s\n", listPath.c_str());
        return 1;
    }
    std::vector<Frame> frames;
    std::string line;
    while (std::getline(list, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Frame f;
        std::string path, halfPath;
        fields >> f.name >> path >> halfPath;
        if (!loadPng(path, f.image)) return 1;
        // Each frame keeps its own colour under its transparent pixels.
        bleedColour(f.image, 4);
        if (!halfPage.empty()) {
            if (halfPath.empty()) {
                std::fprintf(stderr, "pack_atlas: %s has no half-size picture\n", f.name.c_str());
                return 1;
            }
            if (!loadPng(halfPath, f.half)) return 1;
            if (f.image.width % 2 || f.image.height % 2 || f.half.width * 2 != f.image.width ||
                f.half.height * 2 != f.image.height) {
                std::fprintf(stderr,
                             "pack_atlas: %s is %dx%d, its half-size picture %dx%d (need even sizes, exactly half)\n",
                             f.name.c_str(), f.image.width, f.image.height, f.half.width, f.half.height);
                return 1;
            }
            bleedColour(f.half, 2);
        }
        frames.push_back(std::move(f));
    }
    if (!halfPage.empty() && (gap % 2 || extrude % 2)) {
        std::fprintf(stderr, "pack_atlas: a half page needs an even gap and extrude\n");
        return 1;
    }
    std::sort(frames.begin(), frames.end(), [](const Frame& a, const Frame& b) { return a.name < b.name; });

    // The smallest page, in steps of 64 pixels, that holds every frame. The
    // packing area starts `gap` pixels in, so no frame touches the page edge.
    const int border = 2 * extrude + gap;
    auto fits = [&](int w, int h) { return tryPack(frames, w - gap, h - gap, border); };
    const int steps = maxSize / 64;
    int bestW = 0, bestH = 0;
    for (int wi = 1; wi <= steps; ++wi) {
        const int w = wi * 64;
        if (!fits(w, maxSize)) continue;
        int lo = 1, hi = steps; // smallest height step that fits
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (fits(w, mid * 64)) hi = mid;
            else lo = mid + 1;
        }
        const int h = lo * 64;
        const long area = static_cast<long>(w) * h, bestArea = static_cast<long>(bestW) * bestH;
        if (bestW == 0 || area < bestArea || (area == bestArea && std::abs(w - h) < std::abs(bestW - bestH))) {
            bestW = w;
            bestH = h;
        }
    }
    if (bestW == 0 || !fits(bestW, bestH)) {
        std::fprintf(stderr, "pack_atlas: the frames of %s do not fit %dx%d\n", listPath.c_str(), maxSize, maxSize);
        return 1;
    }
    Image page(bestW, bestH);
    for (auto& f : frames) {
        f.x += gap + extrude;
        f.y += gap + extrude;
        blit(page, f.image, f.x, f.y, extrude);
    }
    const std::string pngPath = outBase + ".png";
    if (!writePng(pngPath, page)) return 1;
    if (!halfPage.empty()) {
        // Even sizes, gaps and page steps keep every place even: the skyline
        // packer only ever puts a frame at sums of the sizes before it.
        Image small(bestW / 2, bestH / 2);
        for (const auto& f : frames) {
            if (f.x % 2 || f.y % 2) {
                std::fprintf(stderr, "pack_atlas: %s landed on an odd place (%d, %d)\n", f.name.c_str(), f.x, f.y);
                return 1;
            }
            blit(small, f.half, f.x / 2, f.y / 2, extrude / 2);
        }
        if (!writePng(halfPage, small)) return 1;
    }
    const auto slash = pngPath.find_last_of('/');
    const std::string textureName = slash == std::string::npos ? pngPath : pngPath.substr(slash + 1);

    std::ofstream plist(outBase + ".plist");
    plist << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<plist version=\"1.0\">\n<dict>\n  <key>frames</key>\n  <dict>\n";
    for (const auto& f : frames) {
        const std::string size = "{" + std::to_string(f.image.width) + "," + std::to_string(f.image.height) + "}";
        plist << "    <key>" << f.name << ".png</key>\n    <dict>\n"
              << "      <key>frame</key>\n      <string>{{" << f.x << ',' << f.y << "}," << size << "}</string>\n"
              << "      <key>offset</key>\n      <string>{0,0}</string>\n"
              << "      <key>rotated</key>\n      <false/>\n"
              << "      <key>sourceColorRect</key>\n      <string>{{0,0}," << size << "}</string>\n"
              << "      <key>sourceSize</key>\n      <string>" << size << "</string>\n"
              << "    </dict>\n";
    }
    plist << "  </dict>\n  <key>metadata</key>\n  <dict>\n"
          << "    <key>format</key>\n    <integer>2</integer>\n"
          << "    <key>textureFileName</key>\n    <string>" << textureName << "</string>\n"
          << "    <key>size</key>\n    <string>{" << bestW << ',' << bestH << "}</string>\n"
          << "  </dict>\n</dict>\n</plist>\n";
    if (!plist) {
        std::fprintf(stderr, "pack_atlas: cannot write %s.plist\n", outBase.c_str());
        return 1;
    }
    std::printf("%s: %d frames on %dx%d\n", textureName.c_str(), static_cast<int>(frames.size()), bestW, bestH);
    return 0;
}
