// The response of one request: everything a handler writes goes into one
// buffer, which reaches the client in large pieces, when it fills, when the
// request ends and before a child process runs, instead of at every line.
#pragma once

#include <cstddef>
#include <functional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

class Response {
public:
    // Takes a piece of the response; false when the client is gone, after
    // which the rest of the response is dropped.
    using Sink = std::function<bool(const char* data, std::size_t size)>;

    explicit Response(Sink sink);
    Response(const Response&) = delete;
    Response& operator=(const Response&) = delete;

    // The stream handlers write to. Its flush (std::endl) hands nothing on:
    // the buffer decides when the sink is called.
    std::ostream& stream() { return out; }

    // Appends bytes as they are, past the stream: a long list writes each
    // row in one piece.
    void write(std::string_view bytes) { buffer.append(bytes.data(), bytes.size()); }

    // The buffer itself, for a writer of long lists that appends each row
    // straight to it (after what the stream wrote) and then calls
    // appended(); nothing reaches the sink in between.
    std::string& pending() { return buffer.text(); }
    void appended() { buffer.deliverWhenFull(); }

    // Hands everything buffered to the sink.
    void flush();
    // Forgets everything buffered (the part of a response that must not
    // reach the client).
    void discard();
    // True as long as the sink has taken every piece.
    bool delivered() const { return buffer.sinkOpen; }

private:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(Sink sink);
        void deliver();
        void drop();
        void append(const char* data, std::size_t size);
        std::string& text() { return pending; }
        void deliverWhenFull();
        bool sinkOpen = true;

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* data, std::streamsize size) override;
        int sync() override { return 0; }

    private:
        static constexpr std::size_t kCapacity = 64 * 1024;
        // Room past the capacity for the piece that fills it (a result
        // row, most often), so that the buffer is not moved to grow.
        static constexpr std::size_t kOverflowRoom = 16 * 1024;
        Sink sink;
        std::string pending;
    };

    Buffer buffer;
    std::ostream out;
};

// The sink of a CGI run: standard output, written with write(2).
bool writeToStandardOutput(const char* data, std::size_t size);
