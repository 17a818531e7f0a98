/*
 * Streams an 8-bit RGB image through libpng into a file, one row at a time. The calls run in a
 * fixed order: open writes the header, writeRows adds bands until the declared height is reached,
 * and finish writes the trailer and closes the file. The first failure latches, so later calls
 * return false with the original reason. The file itself is deleted only when the writer is
 * destroyed without having finished.
 */
#include "engine/platform/PngWriter.h"

#include <png.h>

#include <cerrno>
#include <cstddef>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace eng {

namespace {
// libpng reports errors by longjmp; the message is kept for error(). No
// object with a destructor lives in a frame that a longjmp crosses: every
// call into libpng sits in a function of plain locals below.
void onError(png_structp png, png_const_charp message) {
    auto* text = static_cast<std::string*>(png_get_error_ptr(png));
    if (text) *text = message;
    png_longjmp(png, 1);
}
void onWarning(png_structp, png_const_charp) {}

bool writeHeader(png_structp png, png_infop info, std::FILE* file, int width, int height) {
    // The jump target is valid only while the function that set it is running, so each wrapper
    // sets its own before calling libpng.
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    return true;
}

bool writeRow(png_structp png, const std::uint8_t* row) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_write_row(png, row);
    return true;
}

bool writeEnd(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_write_end(png, info);
    return true;
}
} // namespace

struct PngWriter::Impl {
    std::string path;
    std::string error;
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    int height = 0;
    int written = 0;
    bool failed = false;
    bool done = false;

    // The file is closed before it is removed, and `done` is what spares it.
    ~Impl() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
        if (file) std::fclose(file);
        if (!done) std::remove(path.c_str());
    }

    bool fail(const std::string& why) {
        // Keeps the first reason; later failures are mostly consequences of it.
        if (!failed) error = why;
        failed = true;
        return false;
    }
};

std::unique_ptr<PngWriter> PngWriter::open(const std::string& path, int width, int height, std::string& error) {
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->height = height;
    if (width <= 0 || height <= 0) {
        // Without this the destructor would delete a file that already stood at `path`.
        impl->done = true; // nothing was created
        error = "an image needs a size, not " + std::to_string(width) + " x " + std::to_string(height);
        return nullptr;
    }
    impl->file = std::fopen(path.c_str(), "wb");
    if (!impl->file) {
        impl->done = true;
        error = std::strerror(errno);
        return nullptr;
    }
    // libpng keeps this address; it stays valid when the unique_ptr moves, because the Impl itself
    // does not.
    impl->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &impl->error, onError, onWarning);
    if (impl->png) impl->info = png_create_info_struct(impl->png);
    if (!impl->png || !impl->info || !writeHeader(impl->png, impl->info, impl->file, width, height)) {
        error = impl->error.empty() ? "libpng cannot start the image" : impl->error;
        return nullptr;
    }
    return std::unique_ptr<PngWriter>(new PngWriter(std::move(impl)));
}

PngWriter::PngWriter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PngWriter::~PngWriter() = default;

bool PngWriter::writeRows(const std::uint8_t* rows, int count, int pitch) {
    Impl& m = *impl_;
    if (m.failed) return false;
    // Checked before any row goes out: with height 100 and 96 written, a band of 8 is refused
    // whole.
    if (m.done || count < 0 || m.written + count > m.height) return m.fail("more rows than the image has");
    for (int i = 0; i < count; ++i) {
        if (!writeRow(m.png, rows + static_cast<std::ptrdiff_t>(i) * pitch)) return m.fail(m.error);
    }
    m.written += count;
    return true;
}

bool PngWriter::finish() {
    Impl& m = *impl_;
    if (m.failed) return false;
    if (m.written != m.height) {
        return m.fail(std::to_string(m.height - m.written) + " of " + std::to_string(m.height) + " rows missing");
    }
    if (!writeEnd(m.png, m.info)) return m.fail(m.error);
    // Nulls both pointers, so the destructor does not free them again.
    png_destroy_write_struct(&m.png, &m.info);
    // Closing flushes buffered bytes, so a full disk may show only here. The stream is gone even
    // when this fails, hence the null before the check.
    const bool closed = std::fclose(m.file) == 0;
    m.file = nullptr;
    if (!closed) return m.fail(std::strerror(errno));
    m.done = true;
    return true;
}

const std::string& PngWriter::error() const { return impl_->error; }

} // namespace eng
