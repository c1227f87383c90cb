// The suggestions while typing and the downloads of a result list, read by
// the programs that their users read them with: the JSON answer by
// Python's json module, the CSV table by its csv module, the vCard file by
// python3-vobject; and the script the pages name.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CgiRun.h"
#include "Clients.h"
#include "Config.h"
#include "Expect.h"
#include "Process.h"

namespace quorlex::test {
namespace {

// Drives the CGI program through name suggestions, the script that pages load and the CSV and
// vCard downloads, then checks the answers with Python's own parsers. Each test builds a query
// with request(), which names the test domain, and passes a configuration from findingConfig(),
// where all three features are on. To test a feature switched off, a test copies that
// configuration and adds a second line for the same setting with F, which the expected results
// show taking effect over the first. Bodies go to python() or readVcards(), so the comparison is
// with what a reader of the format gets, while headers and pages are searched for fragments in
// order.
Config findingConfig()
{
    Config config;
    config.setting("PageType:Html5")
        .setting("SearchBase:ou=World,dc=example,dc=org")
        .setting("SortResultsBy:cn")
        .setting("QuickSearch:cn sn givenName mail telephoneNumber l")
        .setting("PhoneAttributes:telephoneNumber")
        .setting("SearchFolding:T")
        .setting("SearchSuggestions:T")
        .setting("ExportResults:T");
    return config;
}

CgiResult request(std::initializer_list<std::pair<std::string, std::string>> keys, const std::string& config)
{
    std::vector<std::pair<std::string, std::string>> all(keys);
    // The domain goes last, so it also ends the query strings that request() builds; callers must
    // not pass it themselves.
    all.emplace_back("quorlexdomain", Config::domain);
    std::string query;
    for (const auto& [key, value] : all) {
        // Only the first pair goes without a leading "&". Keys and values are both encoded, so
        // "All fields" or a quote in a value cannot break the query apart.
        query += (query.empty() ? "" : "&") + formEncode(key) + "=" + formEncode(value);
    }
    return get(query, config);
}

// Runs the Python program on the text; its standard output.
std::string python(const std::string& program, const std::string& input)
{
    ProcessCommand command;
    // The program text is an argument of its own with no shell between, so its quotes and line
    // breaks reach Python unchanged.
    command.argv = {"/usr/bin/python3", "-c", program};
    // The tests compare UTF-8 bytes such as those of "Bergström", so Python must read and write
    // UTF-8 whatever the locale of the test run.
    command.environment = {"PYTHONIOENCODING=utf-8", "LANG=C.UTF-8"};
    command.input = input;
    const ProcessResult result = runProcess(command);
    // A failed run is recorded here, but the output is still returned, so the caller's comparison
    // runs too and shows how far the program came.
    EXPECT_TRUE(result.exitedWith(0)) << result;
    return result.out;
}

TEST(Finding, SuggestionsAreJsonOfAtMostEightNames)
{
    const CgiResult result = request({{"suggest", "berg"}}, findingConfig());
    ASSERT_EQ(result.exitStatus, 0);
    EXPECT_IN_ORDER(result.headers(), {"Content-Type: application/json\n", "X-Content-Type-Options: nosniff\n",
                                       "Cache-Control: no-store"});
    const std::string read = python("import json,sys\n"
                                    "a = json.load(sys.stdin)\n"
                                    "print(a['query'])\n"
                                    "for s in a['suggestions']: print(s['name'] + '|' + s['href'])\n",
                                    result.body());
    // "berg" finds a whole surname and the beginning of a longer one. Each link leads to the
    // entry's information page, with a space as "+", the two bytes of "ö" percent-encoded, and the
    // domain kept.
    EXPECT_EQ(read, "berg\n"
                    "Anders Berg|/cgi-bin/quorlex.cgi?info=Anders+Berg&quorlexdomain=test\n"
                    "Lars Bergstr\xC3\xB6m|/cgi-bin/quorlex.cgi?info=Lars+Bergstr%C3%B6m&quorlexdomain=test\n");

    // A quote, a backslash and a control character stay inside the string.
    const CgiResult odd = request({{"suggest", "\"\\\x01z"}}, findingConfig());
    // Python's json module refuses a raw control character inside a string, so a successful parse
    // already shows that it was escaped. The expected text is Python's printed form of the
    // dictionary, where the backslash appears doubled and the byte 1 as \x01.
    EXPECT_EQ(python("import json,sys\nprint(json.load(sys.stdin))", odd.body()),
              "{'query': '\"\\\\\\x01z', 'suggestions': []}\n");

    // Every entry matches one letter: the answer stops at eight.
    const CgiResult many = request({{"suggest", "*"}}, findingConfig());
    EXPECT_EQ(python("import json,sys\nprint(len(json.load(sys.stdin)['suggestions']))", many.body()), "8\n");

    Config off = findingConfig();
    // Only this copy changes. With suggestions off, the key that answered with JSON above gets a
    // 404.
    off.setting("SearchSuggestions:F");
    EXPECT_IN_ORDER(request({{"suggest", "berg"}}, off).headers(), {"Status: 404"});
}

TEST(Finding, TheScriptComesFromTheProgramsOwnAddress)
{
    const CgiResult page = request({{"selectoption", "All fields"}, {"searchfor", "berg"}}, findingConfig());
    // The ampersand is written as &amp; because the address stands in an HTML attribute, and the
    // script must be the last element of the head.
    EXPECT_IN_ORDER(page.body(), {"<head>", "<script src=\"/cgi-bin/quorlex.cgi?quorlexscript=suggest&amp;"
                                            "quorlexdomain=test\" defer></script>\n</head>"});
    const CgiResult script = request({{"quorlexscript", "suggest"}}, findingConfig());
    // The script may be cached for an hour, unlike the suggestions themselves, which are sent with
    // no-store.
    EXPECT_IN_ORDER(script.headers(), {"Content-Type: text/javascript; charset=UTF-8\n", "Cache-Control: max-age=3600"});
    // The policy of the page allows scripts of the site and their requests
    // to it, and no more than before where the suggestions are off.
    EXPECT_IN_ORDER(page.headers(), {"script-src 'self'", "connect-src 'self'; "});
    EXPECT_IN_ORDER(script.body(), {"\"use strict\";", "role\", \"combobox\""});

    Config off = findingConfig();
    off.setting("SearchSuggestions:F");
    const CgiResult plain = request({{"selectoption", "All fields"}, {"searchfor", "berg"}}, off);
    // With the feature off, both the script element and the policy's permission for it must be
    // gone; either one left alone would fail here.
    EXPECT_TRUE(lacks(plain.body(), "<script"));
    EXPECT_TRUE(lacks(plain.headers(), "'self'; connect-src"));
    EXPECT_TRUE(lacks(plain.headers(), "script-src 'self'"));
}

TEST(Finding, CsvOfTheWholeSearch)
{
    const CgiResult page = request({{"selectoption", "All fields"}, {"searchfor", "Portland"}}, findingConfig());
    // The link repeats the search, not the entries found, so the download runs the same search
    // again. Its keys come in the program's order, with searchfor before selectoption, although
    // the request had them the other way round.
    EXPECT_IN_ORDER(page.body(), {"<ul class=\"downloads\"><li><a href=\"/cgi-bin/quorlex.cgi?export=vcard&amp;"
                                  "searchfor=Portland&amp;selectoption=All+fields&amp;quorlexdomain=test\">"
                                  "Download all as vCard</a></li>"});

    const CgiResult csv = request({{"export", "csv"}, {"selectoption", "All fields"}, {"searchfor", "Portland"}},
                                  findingConfig());
    ASSERT_EQ(csv.exitStatus, 0);
    // The file is named after the domain and the search value. The name is given twice: quoted,
    // and in the percent-encoded filename* form, where the space becomes %20.
    EXPECT_IN_ORDER(csv.headers(), {"Content-Type: text/csv; charset=UTF-8; header=present\n"
                                    "Content-Disposition: attachment; filename=\"test Portland.csv\"; "
                                    "filename*=UTF-8''test%20Portland.csv\n",
                                    "X-Content-Type-Options: nosniff"});
    const std::string body = csv.body();
    // The file starts with the UTF-8 byte order mark. The Python program below decodes with
    // utf-8-sig to drop it, otherwise it would stick to the first column's name.
    ASSERT_EQ(body.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(occurrences(body, "\r\n"), 4u); // the header and three people
    EXPECT_EQ(occurrences(body, "\n"), 4u);   // every line ends with CRLF
    // newline='' leaves the line ends to the csv module. The slices pick columns 0, 1, 4, 6 and
    // 11; a slice past the end of a short row gives an empty list instead of an error, so a
    // missing column shows up in the comparison.
    const std::string read = python("import csv,io,sys\n"
                                    "text = sys.stdin.buffer.read().decode('utf-8-sig')\n"
                                    "for row in csv.reader(io.StringIO(text, newline='')):\n"
                                    "    print('|'.join(row[0:2] + row[4:5] + row[6:7] + row[11:12]))\n",
                                    body);
    // Values that begin with "+" or "=" get an apostrophe in front, so a spreadsheet takes them as
    // text and not as a formula. "503.555.0199" begins with a digit and stays as it is.
    EXPECT_EQ(read, "Name|Surname|Telephone|City|Description\n"
                    "Heidi B\xC3\xBCrger|B\xC3\xBCrger|'+15035550177|Portland|\n"
                    "Karl Burg|Burg|503.555.0199|Portland|'=SUM(A1:A2)\n"
                    "Olivia Hart|Hart|'+1 503 555 0100|Portland|\n");
}

TEST(Finding, VcardFileOfEveryResult)
{
    const CgiResult vcard = request({{"export", "vcard"}, {"selectoption", "All fields"}, {"searchfor", "goteborg"}},
                                    findingConfig());
    ASSERT_EQ(vcard.exitStatus, 0);
    EXPECT_IN_ORDER(vcard.headers(), {"Content-Disposition: attachment; filename=\"test goteborg.vcf\""});
    const VcardReading reading = readVcards(VcardReader::vobject, vcard.body());
    ASSERT_TRUE(reading.parsed) << reading.error;
    // Each vCard closes with one END line, so counting them counts the cards.
    EXPECT_EQ(std::count(reading.lines.begin(), reading.lines.end(), "END"), 2);
    EXPECT_NE(std::find(reading.lines.begin(), reading.lines.end(), property("FN", {"Anders Berg"})),
              reading.lines.end());
    EXPECT_NE(std::find(reading.lines.begin(), reading.lines.end(), property("FN", {"Lars Bergstr\xC3\xB6m"})),
              reading.lines.end());
}

TEST(Finding, DownloadsThatCannotBe)
{
    Config off = findingConfig();
    off.setting("ExportResults:F");
    // Each row has its own reason to fail: downloads switched off, an unknown format, an unknown
    // search option, and a search that finds nobody.
    const struct {
        std::vector<std::pair<std::string, std::string>> keys;
        std::string config;
        std::string status;
    } cases[] = {
        {{{"export", "csv"}, {"selectoption", "All fields"}, {"searchfor", "berg"}}, off, "403"},
        {{{"export", "pdf"}, {"selectoption", "All fields"}, {"searchfor", "berg"}}, findingConfig(), "400"},
        {{{"export", "csv"}, {"selectoption", "shoe size"}, {"searchfor", "berg"}}, findingConfig(), "400"},
        {{{"export", "csv"}, {"selectoption", "All fields"}, {"searchfor", "nobody"}}, findingConfig(), "404"},
    };
    for (const auto& c : cases) {
        std::string query;
        // The keys are in a vector here, which request() cannot take as its initializer list, so
        // the query is put together by hand. Each pair ends with "&", ready for the domain.
        for (const auto& [key, value] : c.keys) {
            query += formEncode(key) + "=" + formEncode(value) + "&";
        }
        const CgiResult result = get(query + "quorlexdomain=test", c.config);
        EXPECT_IN_ORDER(result.headers(), {"Status: " + c.status}) << query;
        // A refusal must come as an HTML page, not under the type of the file that was asked for.
        EXPECT_IN_ORDER(result.headers(), {"Content-Type: text/html"}) << query;
    }
}

} // namespace
} // namespace quorlex::test
