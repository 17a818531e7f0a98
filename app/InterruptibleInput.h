#pragma once
// Standard input for a script read as it arrives (`--script -`), which gives
// up as soon as SIGTERM or SIGINT is pending. A plain blocking read would
// miss a signal that lands between the check and the read and wait for ever.

#include <array>
#include <streambuf>

class InterruptibleInput : public std::streambuf {
public:
    /// Reads the file descriptor `fd` (0: standard input).
    explicit InterruptibleInput(int fd = 0) : fd_(fd) {}

protected:
    int_type underflow() override;

private:
    int fd_;
    std::array<char, 4096> buffer_{};
};
