// The page frame written into a string by prepared requests: the page
// style decided from the PageType text (exactly, letter case included) and
// requests of different domains in one process that keep their own
// settings and style.

#include <string>

#include <gtest/gtest.h>

#include "PreparedRequest.h"
#include "render/PageFrame.h"

namespace {

using quorlex::test::PreparedRequest;

// These two lines open each configuration text here, ahead of its START line.
const std::string kHead = "program:quorlex\nversion:1.10\n";

// Returns a bare page frame, the header followed at once by the footer, for a section of domain
// test. The lines passed in must end with a newline, and each call prepares a fresh request, so no
// style carries over from an earlier one.
std::string header(const std::string& sectionLines)
{
    PreparedRequest prepared(kHead + "START:test\n" + sectionLines);
    writePageHeader(prepared.request(), "Title.", "card");
    writePageFooter(prepared.request());
    return prepared.output();
}

struct StyleCase {
    const char* pageType;
    const char* start; // the response starts so
    const char* end;   // and ends so
};

TEST(PageFrame, TheStyleComesFromThePageTypeTextExactly)
{
    // The name in lower case and the empty text both end in the plain text error, so neither falls
    // back to a style.
    const StyleCase cases[] = {
        {"HtmlExtra", "Content-Type: text/html; charset=UTF-8\n\n<!DOCTYPE HTML PUBLIC", "</body></html>"},
        {"HtmlMinimal", "Content-Type: text/html; charset=UTF-8\n\n<!DOCTYPE HTML PUBLIC", "</body></html>"},
        {"WmlMinimal",
         "Content-Type: text/vnd.wap.wml", "<card id=\"card\" title=\"Title.\" newcontext=\"true\">\n"
                                          "<p>Quorlex \"Community\" from Tovarin</p>\n</card>\n</wml>\n"},
        {"htmlextra", "Content-Type: text/plain\n\nNo PageType specified in Quorlex configuration file!\n",
         "No PageType specified in Quorlex configuration file!\n"},
        {"", "Content-Type: text/plain\n\n", "file!\n"},
    };
    for (const StyleCase& c : cases) {
        const std::string page = header(std::string("PageType:") + c.pageType + "\n");
        // substr stops at the end of a short page, so this line needs no length check. The
        // comparison at the end subtracts sizes, which would wrap on a page shorter than the
        // expected ending, hence the assertion between them.
        EXPECT_EQ(page.substr(0, std::string(c.start).size()), c.start) << c.pageType;
        ASSERT_GE(page.size(), std::string(c.end).size()) << c.pageType;
        EXPECT_EQ(page.substr(page.size() - std::string(c.end).size()), c.end) << c.pageType;
    }
    // A section without a PageType line gets HtmlExtra, unlike one whose PageType is empty. The
    // two HTML styles differ in the title: HtmlExtra adds the page's own text to it and
    // HtmlMinimal does not.
    EXPECT_NE(header("").find("<title>QUORLEX: Title.</title>"), std::string::npos) << "HtmlExtra by default";
    EXPECT_NE(header("PageType:HtmlMinimal\n").find("<title>QUORLEX</title>"), std::string::npos);
}

TEST(PageFrame, RequestsInOneProcessKeepTheirOwnSettings)
{
    PreparedRequest deck(kHead + "START:test\nPageType:WmlMinimal\nOrgName:Deck Org\n");
    PreparedRequest page(kHead + "START:other\nOrgName:Page Org\nTextColor:#123456\n", "", "other");
    // The calls alternate between the requests on purpose. If the style or settings were shared in
    // the process, the HTML page written in between would change the deck's second page.
    writeErrorPage(deck.request(), Message("first ").code("message"));
    writeErrorPage(page.request(), Message("second"));
    writePageHeader(deck.request(), "Title.", "card");
    // One request's output grows with each call, so both decks stand here in turn. The second is
    // left open after its first paragraph because no footer was written for it.
    EXPECT_EQ(deck.output(), "Content-Type: text/vnd.wap.wml; charset=UTF-8\n\n"
                             "<?xml version=\"1.0\"?>\n"
                             "<!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.3//EN\" "
                             "\"http://www.wapforum.org/DTD/wml13.dtd\">\n"
                             "<wml>\n<card id=\"error\" title=\"Quorlex configuration ERROR!\" newcontext=\"true\">\n"
                             "<p>Message: first message</p>\n</card>\n</wml>\n"
                             "Content-Type: text/vnd.wap.wml; charset=UTF-8\n\n"
                             "<?xml version=\"1.0\"?>\n"
                             "<!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.3//EN\" "
                             "\"http://www.wapforum.org/DTD/wml13.dtd\">\n"
                             "<wml>\n<card id=\"card\" title=\"Title.\" newcontext=\"true\">\n"
                             "<p>Quorlex \"Community\" from Tovarin</p>\n");
    const std::string other = page.output();
    // The text colour comes from this request's own section, while the background is not set there
    // and shows the default.
    EXPECT_NE(other.find("<body bgcolor=\"#d0d0d0\" text=\"#123456\""), std::string::npos) << other;
    EXPECT_NE(other.find("Message: second\n"), std::string::npos) << other;
    EXPECT_EQ(page.request().domain, "other");
    EXPECT_EQ(deck.request().settings.getOrgName(), "Deck Org");
}

} // namespace
