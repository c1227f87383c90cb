// The response buffer: lines reach the client in large pieces, never at
// each std::endl, everything at flush, nothing after the client is gone.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/Response.h"

namespace {

// Stands in for the client: it records the pieces a Response hands over and answers with the open
// flag whether the client still takes more. Tests write to the response's stream, flush or
// discard, and then look at the recorded pieces. The callback holds a pointer to the Sink, so the
// Sink is declared before the Response and must outlive it.
struct Sink {
    std::vector<std::string> pieces;
    bool open = true;

    Response::Sink take()
    {
        return [this](const char* data, std::size_t size) {
            // Copies the bytes, and does so before answering, so a refused piece is recorded too.
            pieces.emplace_back(data, size);
            return open;
        };
    }
};

TEST(Response, LinesWaitForTheFlushAndGoOutAsOnePiece)
{
    Sink sink;
    Response response(sink.take());
    response.stream() << "Content-Type: text/html" << std::endl << std::endl << "<p>" << std::flush;
    EXPECT_TRUE(sink.pieces.empty());
    response.flush();
    // The second flush finds an empty buffer and must not produce an empty piece.
    response.flush();
    EXPECT_EQ(sink.pieces, std::vector<std::string>{"Content-Type: text/html\n\n<p>"});
}

TEST(Response, ALargeResponseGoesOutInPiecesOfTheBufferSizeWithEveryByteInOrder)
{
    Sink sink;
    Response response(sink.take());
    std::string written;
    for (int line = 0; line < 20000; ++line) {
        const std::string text = "<tr><td>row " + std::to_string(line) + "</td></tr>";
        response.stream() << text << std::endl;
        written += text + "\n";
    }
    // One write of 100000 bytes is larger than the 65536 byte buffer.
    response.stream() << std::string(100000, 'x');
    written += std::string(100000, 'x');
    response.flush();
    std::string received;
    for (const std::string& piece : sink.pieces) {
        received += piece;
    }
    EXPECT_EQ(received, written);
    // The text is 648890 bytes, so 9 full buffers and 2 more give a limit of 11 pieces.
    EXPECT_LE(sink.pieces.size(), written.size() / (64 * 1024) + 2);
    EXPECT_GT(sink.pieces.size(), 1u);
}

TEST(Response, NothingIsOfferedAfterTheClientIsGoneAndADiscardedPartNeverGoesOut)
{
    Sink sink;
    Response response(sink.take());
    response.stream() << "kept";
    response.discard();
    response.stream() << "first";
    response.flush();
    EXPECT_EQ(sink.pieces, std::vector<std::string>{"first"});
    EXPECT_TRUE(response.delivered());
    sink.open = false;
    response.stream() << "refused";
    response.flush();
    EXPECT_FALSE(response.delivered());
    response.stream() << "after";
    response.flush();
    // "refused" was offered once; "after" never reached the sink.
    EXPECT_EQ(sink.pieces, (std::vector<std::string>{"first", "refused"}));
}

} // namespace
