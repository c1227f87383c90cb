/*
 * Collects response bytes in one string and hands them to a sink once at least 64 KiB are waiting,
 * or on an explicit flush. Stream output arrives through overflow and xsputn and direct writes
 * through append, so both keep their order in the same string.
 */
#include "render/Response.h"

#include <unistd.h>

#include <cerrno>

Response::Buffer::Buffer(Sink sink) : sink(std::move(sink)) { pending.reserve(kCapacity + kOverflowRoom); }

void Response::Buffer::deliver()
{
    if (sinkOpen && !pending.empty()) {
        sinkOpen = sink(pending.data(), pending.size());
    }
    // Cleared with a closed sink too, so output written after the client has gone does not pile
    // up.
    pending.clear();
}

void Response::Buffer::drop() { pending.clear(); }

Response::Buffer::int_type Response::Buffer::overflow(int_type c)
{
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        pending += traits_type::to_char_type(c);
        deliverWhenFull();
    }
    return traits_type::not_eof(c);
}

void Response::Buffer::append(const char* data, std::size_t size)
{
    pending.append(data, size);
    deliverWhenFull();
}

void Response::Buffer::deliverWhenFull()
{
    if (pending.size() >= kCapacity) {
        deliver();
    }
}

std::streamsize Response::Buffer::xsputn(const char* data, std::streamsize size)
{
    append(data, static_cast<std::size_t>(size));
    return size;
}

Response::Response(Sink sink) : buffer(std::move(sink)), out(&buffer) {}

void Response::flush() { buffer.deliver(); }

void Response::discard() { buffer.drop(); }

bool writeToStandardOutput(const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false; // the web server or the client went away
        }
        // One write may take only part of the data, so the loop moves on by what was taken.
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}
