#pragma once
// Writes a PNG row by row, so an image need never be whole in memory: a
// screenshot goes from the frame to the file a band at a time.

#include <cstdint>
#include <memory>
#include <string>

namespace eng {

class PngWriter {
public:
    /// Starts `path` (created or truncated) as an 8-bit RGB image of
    /// `width` x `height`; null, with the reason in `error`, when it cannot.
    [[nodiscard]] static std::unique_ptr<PngWriter> open(const std::string& path, int width, int height,
                                                         std::string& error);
    ~PngWriter(); ///< a file left unfinished is removed

    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;

    /// Appends `count` rows, top first, each `width` RGB triples, `pitch`
    /// bytes apart. False once anything failed; the file is then removed.
    [[nodiscard]] bool writeRows(const std::uint8_t* rows, int count, int pitch);
    /// Ends the file; false when rows are missing or a write failed.
    [[nodiscard]] bool finish();
    /// Why the last call failed.
    [[nodiscard]] const std::string& error() const;

private:
    struct Impl;
    explicit PngWriter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace eng
