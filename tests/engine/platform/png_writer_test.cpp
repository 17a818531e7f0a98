/*
 * Checks that an image written band by band reads back pixel for pixel through SDL_image, and that
 * a wrong row count, an unwritable place or an empty size is refused with a reason. A writer is
 * opened with the final size, fed rows from the top down, then finished. When finish() refuses, no
 * file may be left once the writer is gone.
 */
#include "engine/platform/PngWriter.h"

#include "platform_test_support.h"

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <vector>

namespace {

// A pattern in which every pixel differs from its neighbours and rows from
// each other, so a row out of place or a channel swapped shows.
std::uint8_t channel(int x, int y, int c) { return static_cast<std::uint8_t>(x * 37 + y * 11 + c * 83); }

TEST(PngWriter, RowsWrittenInUnevenBandsReadBackAsTheImage) {
    TempDir dir;
    const std::string path = dir.file("bands.png");
    constexpr int kW = 13, kH = 13, kPitch = kW * 3 + 5; // padded rows, as a band buffer may have
    // Each row takes 13 * 3 + 5 = 44 bytes and its last 5 keep 0xEE, so a writer that ignored the
    // pitch would show up as wrong pixels.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kPitch) * kH, 0xEE);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int c = 0; c < 3; ++c)
                pixels[static_cast<std::size_t>(y * kPitch + x * 3 + c)] = channel(x, y, c);

    std::string error;
    auto png = eng::PngWriter::open(path, kW, kH, error);
    ASSERT_NE(png, nullptr) << error;
    int y = 0;
    // The bands start at rows 0, 5 and 6 and add up to 13, exactly kH; a shortfall would make
    // finish() refuse.
    for (const int band : {5, 1, 7}) {
        ASSERT_TRUE(png->writeRows(pixels.data() + static_cast<std::ptrdiff_t>(y) * kPitch, band, kPitch));
        y += band;
    }
    ASSERT_TRUE(png->finish()) << png->error();

    SDL_Surface* loaded = IMG_Load(path.c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    // Fixes the layout to three bytes per pixel in R, G, B order, whatever format the loader
    // chose; rows may still be padded, hence rgb->pitch below.
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(rgb, nullptr);
    ASSERT_EQ(rgb->w, kW);
    ASSERT_EQ(rgb->h, kH);
    int wrong = 0;
    for (int row = 0; row < kH; ++row)
        for (int x = 0; x < kW; ++x)
            for (int c = 0; c < 3; ++c)
                wrong += static_cast<const std::uint8_t*>(rgb->pixels)[row * rgb->pitch + x * 3 + c] !=
                         channel(x, row, c);
    SDL_FreeSurface(rgb);
    EXPECT_EQ(wrong, 0);
}

TEST(PngWriter, AnImageLeftShortOrOverfullIsRefusedAndLeavesNoFile) {
    TempDir dir;
    const std::vector<std::uint8_t> rows(4 * 3 * 4, 0x80);
    struct Case {
        const char* what;
        int rows;          // written in one call
        bool writeOk;      // what that call answers
        const char* error; // part of the reason finish() gives
    };
    const Case cases[] = {
        {"one row short", 3, true, "1 of 4 rows missing"},
        {"nothing written", 0, true, "4 of 4 rows missing"},
        {"one row too many", 5, false, "more rows than the image has"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("short.png");
        std::string error;
        auto png = eng::PngWriter::open(path, 4, 4, error);
        ASSERT_NE(png, nullptr) << error;
        std::vector<std::uint8_t> many(static_cast<std::size_t>(c.rows) * 12 + 1, 0x80);
        // Five rows need 60 bytes and rows holds 48, so that case reads from the larger buffer.
        EXPECT_EQ(png->writeRows(c.rows > 4 ? many.data() : rows.data(), c.rows, 12), c.writeOk);
        EXPECT_FALSE(png->finish());
        EXPECT_NE(png->error().find(c.error), std::string::npos) << png->error();
        // The writer is destroyed first, so the check sees what it leaves behind for good.
        png.reset();
        EXPECT_FALSE(std::filesystem::exists(path)) << "an unfinished image stays behind";
    }
}

TEST(PngWriter, APlaceThatCannotBeWrittenOrNoSizeIsRefusedWithTheReason) {
    TempDir dir;
    std::string error;
    EXPECT_EQ(eng::PngWriter::open(dir.file("no/such/folder/shot.png"), 4, 4, error), nullptr);
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    // Emptied so that the next search cannot match text left from the first refusal.
    error.clear();
    EXPECT_EQ(eng::PngWriter::open(dir.file("empty.png"), 0, 4, error), nullptr);
    EXPECT_NE(error.find("0 x 4"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(dir.file("empty.png")));
}

} // namespace
