/*
 * Feeds a stream from a file descriptor and reports end of input once a quit signal is pending, by
 * waiting in short polls instead of one blocking read.
 */
#include "app/InterruptibleInput.h"

#include "engine/platform/QuitSignals.h"

#include <cerrno>

#include <poll.h>
#include <unistd.h>

namespace {
// How long one wait lasts before the signal is looked at again.
constexpr int kPollMilliseconds = 50;
} // namespace

InterruptibleInput::int_type InterruptibleInput::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    for (;;) {
        if (eng::quitsignals::pending()) return traits_type::eof();
        pollfd waiting{fd_, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, kPollMilliseconds);
        if (ready < 0 && errno != EINTR) return traits_type::eof();
        // A timeout or an interrupted poll goes round again, so the signal is checked about every
        // 50 ms while no input comes.
        if (ready <= 0) continue;
        const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return traits_type::eof();
        setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
        return traits_type::to_int_type(*gptr());
    }
}
